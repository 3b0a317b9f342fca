/*
 * Queues translations and rotations for single bones of an actor, to be applied with its motion
 * this frame. Each operation stores its value and its request at the same index of the manager's
 * shared pool, and the motion module's list only points at that request. A rotation travels as a
 * quaternion in the same four floats a translation uses, and the kind tells them apart.
 */
#include "game/actor/pairs/pair_bone_ops.h"

#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/skeleton/bone_operation_list.h"

namespace {

constexpr int32_t kTransformBone = 1;

// The free slot is looked for before the pool is touched, so a full list uses up no pool entry.
// The bone number is stored in 8 signed bits and must fit them.
bool AddBoneOperation(CActModuleMotionBase* motion, const hxgl::S_VECTOR4& value, int32_t bone, uint8_t kind) {
  ActorManager* manager = GetActorManager();
  if (motion == nullptr || manager == nullptr) return false;
  const ActorBoneOpRequest** slot = nullptr;
  for (const ActorBoneOpRequest*& candidate : motion->requests) {
    if (candidate == nullptr) {
      slot = &candidate;
      break;
    }
  }
  // All ten taken this frame: the list has no room, the operation waits
  // for no one and is dropped.
  if (slot == nullptr) return false;
  ActorOperationPool* pool = &manager->operations;
  const int32_t taken = TakeOperationEntry(pool);
  if (taken < 0) {
    *slot = nullptr;
    return false;
  }
  pool->values[taken] = value;
  ActorBoneOpRequest* request = &pool->boneRequests[taken];
  *request = ActorBoneOpRequest{&pool->values[taken], static_cast<int8_t>(kind), static_cast<int8_t>(bone)};
  *slot = request;
  return true;
}

}  // namespace

bool AddBoneTranslation(CActModuleMotionBase* motion, const hxgl::S_VECTOR4& vector, int32_t bone) {
  return AddBoneOperation(motion, vector, bone, kBoneOpAddVector);
}

bool AddBoneRotation(CActModuleMotionBase* motion, const hxgl::S_MATRIX44& rotation, int32_t bone) {
  hxgl::S_VECTOR4 quaternion;
  hxgl::MatrixToQuat(&quaternion, &rotation);
  return AddBoneOperation(motion, quaternion, bone, kBoneOpRotation);
}

bool AddRootTransform(CActModuleMotionBase* motion, const hxgl::S_MATRIX44& transform) {
  const bool turned = AddBoneRotation(motion, transform, kTransformBone);
  const hxgl::S_VECTOR4 translation{transform.m[3][0], transform.m[3][1], transform.m[3][2], 0.0f};
  // The translation is tried even when the rotation failed, because it stands left of the &&. With
  // one free slot left, the rotation takes it and the result is false.
  return AddBoneTranslation(motion, translation, kTransformBone) && turned;
}
