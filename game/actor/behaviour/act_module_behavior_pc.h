#pragma once
// CActModuleBehaviorPc: the officer behaviour of the players (and of four
// officer kinds that share the player layout): the computer officer's climb
// and mount work, plus the nearest operable gimmick and a one-frame pending
// actor. Actor kinds hold it by value, so its size is part of their pool's
// block size.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/behaviour/act_module_behavior_npc.h"

class CActModuleBehaviorPc : public CActModuleBehaviorNpc {
 public:
  CActModuleBehaviorPc() = default;
  ~CActModuleBehaviorPc() override;

  void Start() override;
  void Reset() override;
  // A player may start up a ladder others are on.
  bool CanStartClimb() override { return climb.mode == kClimbApproaching; }
  bool IsSpecialMountReady() override { return (mount.flags & kMountSpecialReady) != 0; }
  bool HasNearGimmick() override { return nearGimmickIndex >= 0; }
  bool MustLeaveClimb() override { return climb.mode == kClimbOnLadder && (climb.flags & kClimbLadderGone) != 0; }
  int32_t GetNearGimmickIndex() override { return nearGimmickIndex; }
  int32_t GetNearGimmickValue() override { return nearGimmickValue; }
  bool HasPendingActor() override { return IsUnitIndex(pendingActor); }
  // The index lives for exactly one Think after it is set.
  void SetPendingActor(int32_t index) override {
    pendingActor = index;
    pendingFlags |= 0x1;
  }
  int32_t GetPendingActor() override { return pendingActor; }
  void SetUserValue(int32_t value) override { userValue = value; }
  int32_t GetUserValue() override { return userValue; }

  // The first gimmick in state 2 within reach of the player's reference
  // point (its view's camera on the screens that follow the camera, else
  // its actor).
  void ScanNearGimmick() override;
  void ExpirePendingActor() override;

  hxgl::S_VECTOR4 nearGimmickPoint{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t playerSide = -1;  // 0 or 1 from the first status flag word
  int32_t nearGimmickIndex = -1;
  int32_t nearGimmickValue = -1;
  uint32_t pendingFlags = 0;  // bit 0: set during this frame
  int32_t ownActor = -1;
  int32_t pendingActor = -1;  // valid when 0..149
  int32_t userValue = -1;

 private:
  static bool IsUnitIndex(int32_t index) { return index >= 0 && index <= 149; }
};
