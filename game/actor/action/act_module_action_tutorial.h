#pragma once
// CActModuleActionTutorial: the node machine of the player's officer in the
// tutorial battle. It follows the battle's current lesson, notes the moves
// of the transitions the player takes and counts them in the battle's
// tally. Still to come: the ability locks, the gauge watch, the node watch
// of a reset request and the tally's gauge-use lesson (they need status
// slots the status base does not declare yet).
// Actor kinds hold it by value, so its size is part of their pool's block
// size.

#include <cstdint>

#include "game/actor/action/act_module_action_mot_node.h"

// The lesson (0..28) a tutorial step type counts for; -1 for a type that
// counts for none.
int32_t LessonOfStepType(int32_t stepType);

class CActModuleActionTutorial : public CActModuleActionMotNode {
 public:
  CActModuleActionTutorial() = default;
  ~CActModuleActionTutorial() override;

  void Reset() override;  // 2
  void Decide(bool eventControl) override;                    // 7
  void AdvanceMotion(CActModuleMotionBase* motion) override;  // 12
  void TakeTransition(const MotNodeTransition* t, bool keepFlag) override;  // 72

  // Forgets every pending event when the watched lesson changes.
  void WatchLesson(int32_t lesson);
  // Notes the moves that entering the current node from the previous one
  // by `t` makes.
  void WatchTransition(const MotNodeTransition* t, bool keepFlag);
  // Counts the pending move events of the watched lesson once each and
  // clears them; a lesson other than the watched one counts nothing.
  void CountLessonEvents();

  uint32_t lessonEvents = 0;  // moves seen, waiting to be counted
  uint32_t lessonMarks = 0;   // moves already counted or half-seen
  int32_t lesson = -1;        // 0..28, or -1 outside a lesson
};
