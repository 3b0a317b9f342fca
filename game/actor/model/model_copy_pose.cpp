/*
 * Moves stored pose entries into an object's bone matrices and manages the slot that holds them.
 * Taking a slot sets the copy's slot number, entry pointer and zero count through the caller's
 * field pointers, and returning it resets them together. The write functions trust the entries and
 * count they are given and never look at the slot, so the count has to be bounded before it
 * reaches them.
 */
#include "game/actor/model/model_copy_pose.h"

#include "engine/core/math/matrix44.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pose_slots.h"
#include "game/actor/model/act_module_model_parts.h"

namespace {

constexpr int32_t kLastLargePoseBody = 99;

ActorPoseSlots* PoseStore() {
  ActorManager* manager = GetActorManager();
  return manager != nullptr ? &manager->poseSlots : nullptr;
}

}  // namespace

void TakeCopyPoseSlot(CActModuleModelCommon* model, const ModelCopyPoseFields& fields) {
  ActorPoseSlots* store = PoseStore();
  if (store == nullptr || model->status == nullptr) return;
  // A copy set up twice keeps the slot it has.
  if (*fields.slot >= 0) return;
  const int32_t body = model->status->GetModelId();
  const bool large = body >= 0 && body <= kLastLargePoseBody;
  const int32_t slot = TakePoseSlot(store, large);
  if (slot < 0) {
    // A copy that finds no slot leaves play: the status bits of an actor
    // queued for deletion, without the queue's mark.
    model->status->SetFlags(kStatusUnlockedDeletionSet, 0);
    return;
  }
  *fields.slot = slot;
  *fields.pose = PoseSlotEntries(store, slot);
  *fields.count = 0;
}

int32_t StoredPoseEntries(int32_t slot, int32_t count) {
  // A count of 120 in a slot that holds 93 entries gives 93.
  const int32_t held = PoseSlotEntryCount(slot);
  if (count < 0) return 0;
  return count < held ? count : held;
}

void ReturnCopyPoseSlot(const ModelCopyPoseFields& fields) {
  if (*fields.slot >= 0) ReleasePoseSlot(PoseStore(), *fields.slot);
  *fields.slot = -1;
  *fields.pose = nullptr;
  *fields.count = 0;
  // The cloth is the clone's reference to its source's; it owns nothing.
  *fields.cloth = nullptr;
}

int32_t WriteStoredPose(CActModelObjectBase* object, const PoseEntry* pose, int32_t first, int32_t count,
                        int32_t limit) {
  if (object == nullptr || pose == nullptr || first < 0) return 0;
  hxgl::S_MATRIX44* bones = object->GetBoneMatrices();
  if (bones == nullptr) return 0;
  // Goes negative once first has passed count; the loop then does not run and the return turns the
  // result into 0.
  int32_t n = count - first;
  if (n > limit) n = limit;
  if (n > object->GetBoneCount()) n = object->GetBoneCount();
  for (int32_t k = 0; k < n; ++k) {
    const PoseEntry& entry = pose[first + k];
    hxgl::QuatToMatrix(&bones[k], &entry.rotation);
    // The translation row is set after the conversion, so nothing the conversion put there
    // survives.
    bones[k].m[3][0] = entry.translation.x;
    bones[k].m[3][1] = entry.translation.y;
    bones[k].m[3][2] = entry.translation.z;
    bones[k].m[3][3] = entry.translation.w;
  }
  return n < 0 ? 0 : n;
}

void WriteStoredPartsPose(CActModuleModelParts* model, const PoseEntry* pose, int32_t count) {
  // The number of body bones written is the index of the first part's entry: with 30 body bones,
  // the first drawn part takes entry 30. A skipped part uses up no entry, so the parts after it
  // move up by one.
  int32_t used = WriteStoredPose(model->GetDrawModelObject(), pose, 0, count, count);
  for (int32_t part = 1; part < kModelPartCount; ++part) {
    CActMainModelObject* object = model->PartObject(part);
    if (object == nullptr || model->partDrawn[part] == 0) continue;
    used += WriteStoredPose(object, pose, used, count, 1);
  }
}
