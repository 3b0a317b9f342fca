#pragma once
// CActModuleMotionStill: the motion module of still-pose actors. It plays
// a motion like the simple module but never moves its actor (the position
// is always the motion origin), its flags cannot be set through the
// operations, and it can carry an edit model's per-bone offsets into the
// pose.
//
// It shares the simple module's fields and playback by deriving from it;
// the slots that differ are overridden here.

#include "game/actor/motion/act_module_motion_simple.h"

class CActModuleMotionStill : public CActModuleMotionSimple {
 public:
  CActModuleMotionStill() = default;
  ~CActModuleMotionStill() override;

  void ApplyToPosition(CActModulePositionBase* position) override { PlaceAtOrigin(position); }
  void SetModelFlag(bool) override {}
  void SetBodyScaleHeight(bool) override {}
  void SetRootLock(bool) override {}
  void CollectBoneOperations(ActorBoneOpList* list) override;

  // The edit model's offsets, wired by the owner; null: none.
  const ActorBoneEditOffsets* editOffsets = nullptr;
};
