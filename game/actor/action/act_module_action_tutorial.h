#pragma once
// CActModuleActionTutorial: the node machine of the player's officer in the
// tutorial battle. It keeps the lesson it watches for and the move events
// seen for it; the watches and the tally themselves are not built yet.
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

  // Forgets every pending event when the watched lesson changes.
  void WatchLesson(int32_t lesson);

  uint32_t lessonEvents = 0;  // moves seen, waiting to be counted
  uint32_t lessonMarks = 0;   // moves already counted or half-seen
  int32_t lesson = -1;        // 0..28, or -1 outside a lesson
};
