#pragma once
// CActModuleActionMotNodeUnMoved: the action of unit actors that stand in
// place (kinds 23, 24, 28 and 29). It keeps the node tables of the common
// class but makes no node decisions: it plays its current node's motion on
// the shared actor clock, so every such actor shows the same phase, turns
// with its Input, rides moving stage gimmicks and refreshes its ground
// height once every 50 time units, staggered by actor index. Actor kinds
// hold it by value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/action/act_module_action_mot_node_common.h"

inline constexpr int32_t kUnMovedHeightPeriod = 50;

class CActModuleActionMotNodeUnMoved : public CActModuleActionMotNodeCommon {
 public:
  CActModuleActionMotNodeUnMoved() = default;
  ~CActModuleActionMotNodeUnMoved() override;

  void AdvanceTime(float ticks) override;                                  // 6
  void Decide(bool) override {}                                            // 7
  // The request word only hides and shows the actor.
  bool BeginStep() override;                                               // 10
  void AfterTime() override;                                               // 11
  void AdvanceMotion(CActModuleMotionBase* motion) override;               // 12
  // The turn toward the Input's direction, also turning the motion around
  // the position (no timed turns: nothing asks an unmoved actor to face).
  void PositionStageA(CActModulePositionBase* position) override;          // 14
  void ApplyMotionToPosition(CActModulePositionBase* position, int32_t mode) override;  // 17
  // The current node's motion at the actor clock, looping; nothing while
  // held (mode 1).
  void UpdateMotion(CActModuleMotionBase* motion, int32_t mode) override;  // 18
  // The heights, ceiling and landing, only in the frame whose clock span
  // (mod 50) holds the actor's index mod 50.
  void AfterCollision(CActModulePositionBase* position) override;          // 19
  bool TestCondition(int32_t) override { return false; }                   // 65
  void LoadNodeTables() override;                                          // 66
};

// Whether an unmoved actor of `index` refreshes its heights in the frame
// that starts at `clock` and lasts `step`: c = clock mod 50, k = index mod
// 50, c <= k < c + step.
bool IsUnMovedHeightFrame(float clock, float step, int32_t index);
