#pragma once
// CActModuleActionMotNodeOnlyMove: the action of unit actors that only walk
// (kinds 25 and 30). It keeps the node tables of the common class but makes
// no node decisions: it turns toward and walks along its Input's
// direction, rides moving stage gimmicks and answers the control queries.
// Actor kinds hold it by value, so its size is part of their pool's block
// size.

#include <cstdint>

#include "game/actor/action/act_module_action_mot_node_common.h"

class CActModuleActionMotNodeOnlyMove : public CActModuleActionMotNodeCommon {
 public:
  CActModuleActionMotNodeOnlyMove() = default;
  ~CActModuleActionMotNodeOnlyMove() override;

  void AdvanceTime(float ticks) override;                                  // 6
  void Decide(bool) override {}                                            // 7
  // The request word only hides and shows the actor.
  bool BeginStep() override;                                               // 10
  void AfterTime() override;                                               // 11
  void AdvanceMotion(CActModuleMotionBase* motion) override;               // 12
  // The turn toward the Input's direction, then the timed turns.
  void PositionStageA(CActModulePositionBase* position) override;          // 14
  // The walk along the yaw at the Status speed, then the face-point step.
  void PositionStageC(CActModulePositionBase* position) override;          // 16
  void ApplyMotionToPosition(CActModulePositionBase* position, int32_t mode) override;  // 17
  void UpdateCollision(CActModuleCollisionBase* collision) override;       // 21
  void PlaceAfterSetup(CActModulePositionBase*) override {}                // 22
  // 5: the Input does not report control; 6: it does; every other code
  // false.
  bool TestActionState(int32_t code) override;                             // 48
  bool TestCondition(int32_t) override { return false; }                   // 65
  void LoadNodeTables() override;                                          // 66
};
