#pragma once
// CActModuleMotionInterEdit: the blending motion module of actors with an
// edit model (user-made characters). Before the blending module's own bone
// operations it adds the fixed rider-hand corrections of a held second
// motion and the edit model's per-bone offsets.

#include "game/actor/motion/act_module_motion_inter.h"

class CActModuleMotionInterEdit : public CActModuleMotionInter {
 public:
  CActModuleMotionInterEdit() = default;
  ~CActModuleMotionInterEdit() override;

  void CollectBoneOperations(ActorBoneOpList* list) override;

  // The edit model's offsets, wired by the owner; null: none.
  const ActorBoneEditOffsets* editOffsets = nullptr;

 private:
  // Bone `bone` of the second motion rotated by q and offset by the
  // character's rider-hand offset, as a set-translation operation.
  void AppendRiderHand(ActorBoneOpList* list, int32_t bone, const hxgl::S_VECTOR4& q, bool firstForm);
};

// The two rider-hand offsets of characters whose record flag is set.
extern hxgl::S_VECTOR4 gRiderHandOffsetA;
extern hxgl::S_VECTOR4 gRiderHandOffsetB;
