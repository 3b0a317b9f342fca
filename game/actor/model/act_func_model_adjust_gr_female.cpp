/*
 * Edits a character's pose in two independent ways, both only in mode 1, which Setup derives from
 * the character's body type. The motion difference runs from SetAdjustMotions, which stores two
 * handles and raises flags, through CaptureDelta, which turns them into rotations in a slot shared
 * through the actor manager, to ApplyDelta, which blends those into the saved pose. The jiggle
 * works on world matrices in Apply and carries its positions and velocities from one call to the
 * next. Reset returns the slot and puts the mode back to -1, so Setup has to run again before
 * either takes effect.
 */
#include "game/actor/model/act_func_model_adjust_gr_female.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/adjust_delta_slots.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "game/data/state/character_record.h"
#include "game/data/state/officer_record.h"

namespace {

// Checks the handle, its data and the frame count in that order, since a handle can exist without
// motion data.
bool HasFrames(const void* handle) {
  const auto* motion = static_cast<const ActorMotionData*>(handle);
  return motion != nullptr && motion->data != nullptr && motion->data->frameCount != 0;
}

const hxgl::CMotionData2* MotionOf(const void* handle) {
  return handle != nullptr ? static_cast<const ActorMotionData*>(handle)->data : nullptr;
}

AdjustDeltaSlots* DeltaSlots() {
  ActorManager* manager = GetActorManager();
  return manager != nullptr ? &manager->deltaSlots : nullptr;
}

// A pose of the object's skeleton in a block of the program heap, reset to
// the bind pose and sampled from `motion` at time 0.
struct WorkPose {
  hxgl::S_POSE_BUFFER buffer{};
  void* block = nullptr;
};

// On failure nothing is allocated and the block stays null, so GiveBackWorkPose may be called
// either way. A null motion leaves the plain bind pose.
bool TakeWorkPose(const CActModelObjectBase* object, const hxgl::CMotionData2* motion, uint32_t bones, WorkPose* out) {
  out->block = GetProgramHeap().heap.AllocAligned(bones * static_cast<uint32_t>(sizeof(hxgl::S_POSE_RECORD)), 16);
  if (out->block == nullptr) return false;
  out->buffer = hxgl::S_POSE_BUFFER{object, static_cast<hxgl::S_POSE_RECORD*>(out->block)};
  hxgl::ResetPoseToBind(&out->buffer);
  if (motion != nullptr) hxgl::CMotionData2::ApplyToPose(&out->buffer, motion, 0.0f);
  return true;
}

void GiveBackWorkPose(WorkPose* pose) {
  if (pose->block != nullptr) GetProgramHeap().heap.Free(pose->block);
  pose->block = nullptr;
}

}  // namespace

void CActFuncModelAdjustGrFemale::Reset() {
  mode = -1;
  for (int32_t i = 0; i < 2; ++i) {
    jigglePrevious[i] = hxgl::S_VECTOR4{};
    jiggleVelocity[i] = hxgl::S_VECTOR4{};
  }
  motionA = nullptr;
  motionB = nullptr;
  // The slot goes back before its index is lost, and the index must not outlive it, or this
  // adjuster could write into a slot since taken by another.
  if (deltaSlot >= 0) GiveBackAdjustDeltaSlot(DeltaSlots(), deltaSlot);
  deltaSlot = -1;
  capturePending = 0;
  deltaActive = 0;
  weight = 0.0f;
  resetRequest = 0;
  CActFuncModelAdjustGrip::Reset();
}

void CActFuncModelAdjustGrFemale::CaptureDelta(CActModelObjectBase* object) {
  if (mode != kJiggleMode || capturePending == 0) return;
  AdjustDeltaSlots* slots = DeltaSlots();
  // A slot already held is reused, so a second capture overwrites the first one's rotations.
  if (deltaSlot < 0) deltaSlot = TakeAdjustDeltaSlot(slots);
  hxgl::S_VECTOR4* delta = AdjustDeltaRotations(slots, deltaSlot);
  if (delta == nullptr) return;
  // The poses are as large as the skeleton wants (the bind reset writes
  // every active bone); bones the skeleton does not have get no delta.
  const hxgl::S_MODEL_SKELETON* skeleton = object != nullptr ? object->GetSkeleton() : nullptr;
  const uint32_t posed = skeleton != nullptr ? std::min<uint32_t>(skeleton->activeBoneCount, skeleton->boneCount) : 0;
  // The larger count wins: 80 posed bones still get 111 records, while 130 get 130, so the bind
  // reset stays inside the block.
  const uint32_t bones = std::max(kWorkPoseBones, posed);
  WorkPose a;
  WorkPose b;
  // If the first pose fails the second is never tried; both are handed back all the same, and the
  // pending flag stays set so that a later call tries again.
  if (!TakeWorkPose(object, MotionOf(motionA), bones, &a) || !TakeWorkPose(object, MotionOf(motionB), bones, &b)) {
    GiveBackWorkPose(&a);
    GiveBackWorkPose(&b);
    return;
  }
  const int32_t covered = std::min<int32_t>(kAdjustDeltaBones, static_cast<int32_t>(posed));
  for (int32_t bone = 0; bone < kAdjustDeltaBones; ++bone) {
    if (bone >= covered) {
      // The identity rotation clears whatever an earlier capture left in the slot. With 40 posed
      // bones, entries 40 to 58 are filled this way.
      delta[bone] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
      continue;
    }
    const hxgl::S_VECTOR4& qa = a.buffer.records[bone].rotation;
    // For a unit quaternion the conjugate is the inverse, so the product holds only the difference
    // between the poses; equal rotations give identity.
    const hxgl::S_VECTOR4 conjugate{-qa.x, -qa.y, -qa.z, qa.w};
    hxgl::S_VECTOR4 q;
    hxgl::QuatMul(&q, &conjugate, &b.buffer.records[bone].rotation);
    hxgl::Vec4Normalize(&delta[bone], &q);
  }
  GiveBackWorkPose(&a);
  GiveBackWorkPose(&b);
  capturePending = 0;
  motionA = nullptr;
  motionB = nullptr;
}

void CActFuncModelAdjustGrFemale::ApplyDelta(void* savedPose, int32_t boneCount) {
  if (mode != kJiggleMode || deltaSlot < 0 || deltaActive == 0 || savedPose == nullptr) return;
  // A weight that is no number fails the test as 0 does: it would turn
  // every covered bone of the saved pose into no number.
  if (!(weight > 0.0f)) {
    // Once ended here, raising the weight alone does not bring the delta back; SetAdjustMotions
    // has to make it active again.
    deltaActive = 0;
    return;
  }
  const hxgl::S_VECTOR4* delta = AdjustDeltaRotations(DeltaSlots(), deltaSlot);
  if (delta == nullptr) return;
  auto* records = static_cast<hxgl::S_POSE_RECORD*>(savedPose);
  const hxgl::S_VECTOR4 identity{0.0f, 0.0f, 0.0f, 1.0f};
  const int32_t bones = std::min(kAdjustDeltaBones, boneCount);
  for (int32_t bone = 0; bone < bones; ++bone) {
    hxgl::S_VECTOR4 turn;
    hxgl::QuatSlerp(&delta[bone], &identity, &turn, weight);
    hxgl::S_VECTOR4 q;
    hxgl::QuatMul(&q, &turn, &records[bone].rotation);
    hxgl::Vec4Normalize(&records[bone].rotation, &q);
  }
}

// The handles are kept as pointers and read later by CaptureDelta, so they must stay valid until
// then.
void CActFuncModelAdjustGrFemale::SetAdjustMotions(const void* a, const void* b) {
  if (mode != kJiggleMode) return;
  if (HasFrames(a) && HasFrames(b)) {
    motionA = a;
    motionB = b;
    capturePending = 1;
    deltaActive = 1;
    return;
  }
  motionA = nullptr;
  motionB = nullptr;
  capturePending = 0;
  // With a positive weight the rotations captured earlier stay in use, so the pose does not jump
  // when the motions go away.
  deltaActive = weight > 0.0f ? 1 : 0;
}

// Frames are not checked here: a null handle, or one without data, makes the capture use the bind
// pose for that side.
void CActFuncModelAdjustGrFemale::ReplaceAdjustMotions(const void* a, const void* b) {
  if (mode != kJiggleMode || capturePending == 0) return;
  motionA = a;
  motionB = b;
}

int32_t CActFuncModelAdjustGrFemale::BodyTypeOfCharacter(int32_t id) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), id);
  // The character leads to an officer and the officer to the body type; a break in either step
  // gives -1, which never equals the jiggle mode.
  if (row == nullptr || !IsOfficer(row->officer)) return -1;
  const OfficerRecord* body = GetOfficerRecord(GetOfficerTable(), row->officer);
  return body != nullptr ? body->master.byteD : -1;
}

// The slot, motions and weight are left alone here; only Reset clears them.
void CActFuncModelAdjustGrFemale::Setup(CActModuleStatusBase* s, int32_t c) {
  CActFuncModelAdjustGrip::Setup(s, c);
  for (int32_t i = 0; i < 2; ++i) {
    jigglePrevious[i] = hxgl::S_VECTOR4{};
    jiggleVelocity[i] = hxgl::S_VECTOR4{};
  }
  mode = -1;
  jiggleOff = 0;
  // A template set up again for another character must not keep the
  // nodes of the one before.
  alternativeNodes = 0;
  if (s != nullptr && ((s->kind >= 0 && s->kind <= 90) || (s->kind >= 127 && s->kind <= 130))) {
    mode = BodyTypeOfCharacter(s->GetCharaId());
  }
  // A linked value of -1, or one from 1200 up, keeps nodes 81 and 82 with the jiggle on; 0 to 1199
  // select 82 and 83.
  if (c >= 0 && c <= kLastJiggleLinkedValue) {
    alternativeNodes = 1;
    if (!GetActorServices().hasJiggleNodes(c)) jiggleOff = 1;
  }
}

void CActFuncModelAdjustGrFemale::StepJiggleNode(hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* previous,
                                                 hxgl::S_VECTOR4* velocity) {
  float d[3] = {position->x - previous->x, position->y - previous->y, position->z - previous->z};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Limits the spring's pull after a large move. From x 10 to x 15 the distance is 5, the scale
  // 0.5, and the previous position becomes 12.5. The division is reached only for a length above
  // the reach, so never for zero.
  if (length > kJiggleReach) {
    const float scale = kJiggleReach / length;
    for (float& v : d) v *= scale;
    previous->x = position->x - d[0];
    previous->y = position->y - d[1];
    previous->z = position->z - d[2];
  }
  const float lift[3] = {0.0f, 1.0f, 0.0f};
  float* v[3] = {&velocity->x, &velocity->y, &velocity->z};
  float* p[3] = {&previous->x, &previous->y, &previous->z};
  float* out[3] = {&position->x, &position->y, &position->z};
  for (int32_t axis = 0; axis < 3; ++axis) {
    // Continuing that example, the x force is 6.25, the velocity 0.625 and the new x 13.125. The
    // constant lift acts on y alone: a node whose animated position holds still settles 0.04 above
    // it, where 25 times the gap cancels the lift.
    const float force = (25.0f * d[axis] + lift[axis]) * 0.1f;
    *v[axis] = (*v[axis] + force) * 0.1f;
    *p[axis] += *v[axis];
    *out[axis] = *p[axis];
  }
}

void CActFuncModelAdjustGrFemale::Apply(CActModelObjectBase* object, int32_t) {
  if (mode != kJiggleMode || jiggleOff != 0 || object == nullptr) return;
  const int32_t first = alternativeNodes != 0 ? kJiggleNodeAlternative : kJiggleNode;
  hxgl::S_MATRIX44* nodes[2] = {AdjustNodeMatrix(object, first), AdjustNodeMatrix(object, first + 1)};
  // Both nodes are needed before either moves, so a model with just one of them is left as it was.
  if (nodes[0] == nullptr || nodes[1] == nullptr) return;
  const hxgl::S_VECTOR4& seen = jigglePrevious[0];
  // An all-zero first position means nothing is recorded yet, as after Setup or Reset. Starting
  // the spring from there would drag the nodes toward the world origin.
  if ((seen.x == 0.0f && seen.y == 0.0f && seen.z == 0.0f) || resetRequest != 0) {
    for (int32_t i = 0; i < 2; ++i) {
      jigglePrevious[i] = hxgl::S_VECTOR4{nodes[i]->m[3][0], nodes[i]->m[3][1], nodes[i]->m[3][2], 0.0f};
    }
    resetRequest = 0;
    return;
  }
  for (int32_t i = 0; i < 2; ++i) {
    hxgl::S_VECTOR4 position{nodes[i]->m[3][0], nodes[i]->m[3][1], nodes[i]->m[3][2], 0.0f};
    StepJiggleNode(&position, &jigglePrevious[i], &jiggleVelocity[i]);
    nodes[i]->m[3][0] = position.x;
    nodes[i]->m[3][1] = position.y;
    nodes[i]->m[3][2] = position.z;
  }
  // The palette is built from the node matrices, so it must follow both moves for the skin to show
  // them.
  RebuildAdjustedPalette(object);
}
