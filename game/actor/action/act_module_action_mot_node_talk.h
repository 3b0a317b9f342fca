#pragma once
// CActModuleActionMotNodeTalk: the node machine of the actors of the
// conversation and event scenes (kinds 32-38 and 57-66): one node table,
// its own condition vocabulary and the event scene's cue for the actor.
// Actor kinds hold it by value, so its size is part of their pool's block
// size.

#include <cstdint>

#include "game/actor/action/act_module_action_mot_node_common.h"

// The talk action's own bits of the action flags.
inline constexpr uint64_t kTalkMotionEnded = 0x1;
inline constexpr uint64_t kTalkNodeEntered = 0x2;
inline constexpr uint64_t kTalkBlending = 0x4;
inline constexpr uint64_t kTalkShow = 0x8;          // the hide flags go at the next AdvanceMotion
inline constexpr uint64_t kTalkSceneDriven = 0x10;
inline constexpr uint64_t kTalkFar = 0x20;          // the viewer at most 500 away
inline constexpr uint64_t kTalkAway = 0x40;         // at least 550
inline constexpr uint64_t kTalkNear = 0x80;         // at most 80
inline constexpr uint64_t kTalkRefreshed = 0x100;
inline constexpr uint64_t kTalkFacingLook = 0x200;
inline constexpr uint64_t kTalkModelMark = 0x1000;

class CActModuleActionMotNodeTalk : public CActModuleActionMotNodeCommon {
 public:
  CActModuleActionMotNodeTalk() = default;
  ~CActModuleActionMotNodeTalk() override;
  // The common reset, the cue, the viewer distance, the tables and the
  // effect records.
  void Reset() override;
  void AdvanceTime(float ticks) override;
  // The node end, the times, the blend and distance marks, a pending show.
  void AdvanceMotion(CActModuleMotionBase* motion) override;
  // The common entry, then the entered mark.
  void EnterNode(int32_t id) override;
  // Codes 0..222 are the talk vocabulary.
  bool IsConditionCodeUsed(const MotNodeTransition* transition, int32_t index) override;
  bool TestCondition(int32_t code) override;
  // Table 0 stays the one the spawn gave; then the start.
  void LoadNodeTables() override;
  // Enters the target with its blend and start frame and keeps the chain
  // count by the transition's flags.
  void TakeTalkTransition(const MotNodeTransition* t);

  int32_t cue = -1;             // the scene's cue for the actor; codes 19-222 compare with it
  float viewDistance = 0.0f;    // ground distance to the viewer
  const void* currentEffect = nullptr;
  const void* previousEffect = nullptr;
  const void* tableEffects[kMotNodeTableCount] = {};
};
