/*
 * Turns frames into sampler time and reads root and bone transforms from motion data, giving
 * neutral values when a motion is not loaded. Planar root movement and root height are sampled
 * apart, so that callers can move the actor with one and correct the body with the other. The body
 * height factor comes from a character's master row and a percentage table, with 1 as the
 * fallback.
 */
#include "game/actor/motion/motion_sampling.h"

#include "engine/core/frame_timer.h"
#include "engine/scene/motion_data.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_model_table.h"
#include "game/actor/skeleton/bone_operation_list.h"

namespace {

constexpr float kFrameStep = 1.0f / 60.0f;

}  // namespace

float ScaleByFrameStep(float frames) {
  float seconds = frames * kFrameStep;
  const int32_t demo = GetActorServices().demoEventType();
  // 30 frames give 0.5; in these demo types, at 2 ticks per frame, they give 1.0.
  if (demo == 6 || demo == 7) seconds *= static_cast<float>(static_cast<uint32_t>(GetBaseTicksPerFrame()));
  return seconds;
}

float WrapFrame(float frame, float length, bool loop) {
  // Written as a negation so that a NaN length also ends here, ahead of the division.
  if (!(length > 0.0f)) return 0.0f;
  if (!loop) return frame < length ? frame : length;
  const float ratio = frame / length;
  // A count that is not positive (or does not fit) leaves the frame.
  if (!(ratio >= 1.0f) || ratio >= 4294967296.0f) return frame;
  // The range test above keeps this conversion defined. Frame 130 at length 60 has a ratio of
  // about 2.17, so n is 2 and 10 remains.
  const uint32_t n = static_cast<uint32_t>(ratio);
  return frame - static_cast<float>(n) * length;
}

float ClampFrame(const ActorMotionData* motion, float frame) {
  const float length = MotionLength(motion);
  return frame < 0.0f || frame > length ? length : frame;
}

bool SampleRootTrack(hxgl::S_VECTOR4* out, const ActorMotionData* motion, float frame) {
  bool found = false;
  if (IsMotionLoaded(motion)) {
    found = hxgl::CMotionData2::SampleRootTrack(motion->data, out, ScaleByFrameStep(frame > 0.0f ? frame : 0.0f));
  }
  if (!found) *out = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  // Height is left out on purpose of this result; SampleRootHeightAt delivers it.
  out->y = 0.0f;
  return found;
}

float SampleRootHeightAt(const ActorMotionData* motion, float frame) {
  hxgl::S_VECTOR4 root{0.0f, 0.0f, 0.0f, 1.0f};
  // Unlike SampleRootTrack, this passes a negative frame on as it is.
  if (!IsMotionLoaded(motion) || !hxgl::CMotionData2::SampleRootTrack(motion->data, &root, ScaleByFrameStep(frame))) {
    return 0.0f;
  }
  return root.y;
}

void SampleBoneTransform(const ActorMotionData* motion, int32_t bone, hxgl::S_POSE_RECORD* out, float frame) {
  out->scale = hxgl::S_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f};
  out->translation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  if (!IsMotionLoaded(motion)) return;
  const hxgl::CMotionData2* data = motion->data;
  uint32_t track = 0;
  for (uint32_t i = 0; i < data->trackCount; ++i) {
    // The bone number sits in bits 4 to 15 of the track word: 0x03B0 gives 59.
    if (static_cast<int32_t>((data->tracks[i] & 0xFFFFu) >> 4) == bone) {
      track = i;
      break;
    }
  }
  hxgl::CMotionData2::SampleTrackRecord(track, data, out, hxgl::MotionTimeToFixed(data, ScaleByFrameStep(frame)));
}

void CollectMotionBoneOps(CActModuleMotionBase* motion, ActorBoneOpList* list) {
  // Capacity is tested once, on entry, not between the two calls.
  if (motion == nullptr || list->count >= kBoneOpCapacity) return;
  motion->AddMotionBoneOps(list);
  motion->CollectBoneOperations(list);
}

int32_t BodyCodeIndex(int32_t code) {
  static constexpr int16_t kIndexFromS[] = {29, 39, 40, 41, 48, 55, 57, 60, 63, 2,  4,  6,  9,  18,
                                            22, 27, 62, 36, 44, 47, 51, 8,  19, 21, 25, 35, 40, 43,
                                            46, 52, 54, 59, 62, 318, 318, 318, 318, 318};
  // The 38 codes from 'S' to 'x' match the table's 38 entries, so range and table must change
  // together.
  if (code < 'S' || code > 'x') return code;
  return kIndexFromS[code - 'S'];
}

namespace {

float InversePercent(int16_t percent) {
  if (percent <= 0) return 1.0f;
  // A percentage of 80 gives 1.25.
  return 1.0f / (static_cast<float>(percent) / 100.0f);
}

}  // namespace

float BodyHeightScale(int32_t kind, int32_t nodeId, int32_t characterId) {
  if (kind < 0 || kind > 4) return 1.0f;
  if (kind == 0 && (nodeId < 1500 || nodeId > 1540)) return 1.0f;
  int16_t row[36] = {};
  if (!GetActorServices().officerMasterWords(characterId, row)) return 1.0f;
  int16_t percent = 0;
  if (kind == 0) {
    if (!CharaModelHeightPercent(BodyCodeIndex(static_cast<uint16_t>(row[14])), &percent)) return 1.0f;
    return InversePercent(percent);
  }
  // Kinds 1 to 4 read words 8 to 11. The unsigned cast turns -1 into 65535, which the limit below
  // rejects.
  const int32_t index = static_cast<uint16_t>(row[7 + kind]);
  if (index > 467) return 1.0f;
  if (!GetActorServices().bodyScalePercent(index, &percent)) return 1.0f;
  return InversePercent(percent);
}
