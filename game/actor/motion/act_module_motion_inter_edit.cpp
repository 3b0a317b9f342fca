/*
 * Builds the bone operation list of user-made characters. With the second motion loaded, a status
 * flag or a kind from 49 to 66 selects fixed rotations for certain bones, and for some of these
 * also a translation sampled from that motion, turned by the same rotation and shifted by a hand
 * offset. The edit model's offsets follow, and the blending module's own operations are appended
 * last.
 */
#include "game/actor/motion/act_module_motion_inter_edit.h"

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

hxgl::S_VECTOR4 gRiderHandOffsetA{-0.83732f, 3.972935f, 0.0f, 0.0f};
hxgl::S_VECTOR4 gRiderHandOffsetB{-0.83732f, 3.972935f, 0.0f, 0.0f};

namespace {

constexpr uint32_t kStatusSecondRiderHand = 0x2000000;

hxgl::S_VECTOR4 QuatOf(float x, float y, float z) {
  const hxgl::S_VECTOR4 angles{x, y, z, 0.0f};
  hxgl::S_VECTOR4 q;
  hxgl::QuatFromEuler(&q, &angles);
  return q;
}

// The record flag of the character behind an edit actor; the record number
// comes from user files, so one outside the table reads as clear.
bool RecordFlagOf(CActModuleStatusBase* status) {
  // The sign test comes first, so a negative record number never reaches the lookup.
  const int32_t record = status->GetSpawnParam();
  return record >= 0 && GetActorServices().characterRecordFlag(record);
}

}  // namespace

CActModuleMotionInterEdit::~CActModuleMotionInterEdit() = default;

void CActModuleMotionInterEdit::AppendRiderHand(ActorBoneOpList* list, int32_t bone, const hxgl::S_VECTOR4& q,
                                                bool firstForm) {
  hxgl::S_VECTOR4 rotation;
  hxgl::S_VECTOR4 translation;
  SampleBone(&rotation, &translation, secondMotion, secondFrame, bone);
  hxgl::S_VECTOR4 t;
  // The translation is turned by the same q that the caller appends as the bone's rotation, which
  // keeps the hand's place and orientation matched.
  hxgl::QuatRotateVec3(&t, &translation, &q);
  hxgl::S_VECTOR4 offset = firstForm ? hxgl::S_VECTOR4{-0.880193f, 2.3285329f, 0.0f, 0.0f}
                                     : hxgl::S_VECTOR4{-0.91013f, 2.3329f, 0.0f, 0.0f};
  // The flagged offset replaces the default chosen above; the two are not summed.
  if (RecordFlagOf(status)) offset = firstForm ? gRiderHandOffsetA : gRiderHandOffsetB;
  t.x += offset.x;
  t.y += offset.y;
  t.z += offset.z;
  AppendBoneOperation(list, t, bone, kBoneOpSetTranslation);
}

void CActModuleMotionInterEdit::CollectBoneOperations(ActorBoneOpList* list) {
  if (status != nullptr && IsMotionLoaded(secondMotion)) {
    // The flag wins over the kind test: a flagged actor of kind 50 gets the bone 59 correction in
    // its first form and none of the second branch.
    if ((status->SecondFlags() & kStatusSecondRiderHand) != 0) {
      AppendBoneOperation(list, hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f}, 59, kBoneOpSetTranslation);
      const hxgl::S_VECTOR4 q = QuatOf(hxgl::kPi, -hxgl::kHalfPi, 0.0f);
      AppendBoneOperation(list, q, 59, kBoneOpRotation);
      AppendRiderHand(list, 59, q, true);
    } else if (status->kind >= 49 && status->kind <= 66) {
      const hxgl::S_VECTOR4 qa = QuatOf(hxgl::kPi, -hxgl::kHalfPi, 0.0f);
      const hxgl::S_VECTOR4 qb = QuatOf(-hxgl::kHalfPi, -hxgl::kHalfPi, -hxgl::kHalfPi);
      AppendBoneOperation(list, qa, 59, kBoneOpRotation);
      AppendRiderHand(list, 59, qa, false);
      AppendBoneOperation(list, qa, 61, kBoneOpRotation);
      AppendBoneOperation(list, qa, 62, kBoneOpRotation);
      AppendBoneOperation(list, qb, 60, kBoneOpRotation);
      AppendBoneOperation(list, qb, 80, kBoneOpRotation);
      AppendRiderHand(list, 80, qb, false);
      AppendBoneOperation(list, qa, 79, kBoneOpRotation);
      AppendRiderHand(list, 79, qa, false);
    }
  }
  // Independent of the block above, so the edit offsets apply even without a status or a loaded
  // second motion.
  if (editOffsets != nullptr) AppendBoneEditOffsets(list, *editOffsets);
  CActModuleMotionInter::CollectBoneOperations(list);
}
