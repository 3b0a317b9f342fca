/*
 * Chooses the light set for the frame block being filled and writes it, or a single directional
 * light, into that block's records. Each gap in the selection ends at one constant default set, so
 * a caller gets a usable reference without testing for null. Both writers address the block
 * through the queue's write index and store a light twice, in the view's light table and in its
 * registered slot. Camera-relative lights first pass through the angle helpers, which work in
 * degrees.
 */
#include "game/stage/stage_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector4.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_services.h"

namespace {

// The frame blocks' own defaults (frame_light_sets.cpp): a frame without a
// stage is lit as a block that nobody wrote.
constexpr StageLightSet kDefaultLightSet = {
    {0.4f, 0.47f, 0.55f, 1.0f},
    {0.0f, -0.7071f, 0.7071f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
};

}  // namespace

// The reference points at the selector's own set, not a copy, so that set must outlive its use.
const StageLightSet& GetStageRecordLightSet(const StageSetSelector* selector, int32_t record) {
  if (selector == nullptr || record < 0 || record >= static_cast<int32_t>(kStageSetRecords)) {
    return kDefaultLightSet;
  }
  const StageLightSet* set = selector->lightSets[record];
  return set != nullptr ? *set : kDefaultLightSet;
}

const StageLightSet& GetDefaultStageLightSet() { return kDefaultLightSet; }

const StageLightSet& SelectStageLightSet(const StageSetSelector* selector, const RenderQueue* queue) {
  if (selector == nullptr) return kDefaultLightSet;
  if (queue != nullptr) {
    const int32_t word = selector->blockRecord[queue->GetWriteIndex()];
    // An in-range word settles the choice even when its record names no set: with word 2, a null
    // lightSets[2] and defaultRecord 1, the result is the built-in default, not record 1.
    if (word >= 0 && word < static_cast<int32_t>(kStageSetRecords)) return GetStageRecordLightSet(selector, word);
  }
  return GetStageRecordLightSet(selector, selector->defaultRecord);
}

void ApplyStageLighting(const StageLightSet& lightSet, int32_t view, RenderQueue* queue) {
  if (queue == nullptr || view < 0 || view >= static_cast<int32_t>(kFrameLightViews)) return;
  FrameLightBlock* block = GetFrameLightBlock(queue->GetWriteIndex());
  std::memcpy(block->ambient[view], lightSet.ambient, sizeof(lightSet.ambient));
  DirectionalLight& sun = block->directional.lights[view][0];
  std::memcpy(sun.direction, lightSet.sunDirection, sizeof(lightSet.sunDirection));
  std::memcpy(sun.colour, lightSet.sunColour, sizeof(lightSet.sunColour));
  // The registered sun slot follows, so a rebuild of the view's lights
  // keeps the stage's sun rather than the one before.
  DirectionalSlot& slot = block->directional.slots[view][0];
  // Only the light and its base are replaced; the slot's intensity and active mark stay as they
  // were.
  slot.light = sun;
  slot.base = sun;
}

float WrapLightDegrees(float a) {
  // fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction is
  // enough: 540 becomes 180 and stays, -190 becomes 170, and -180 becomes 180.
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) {
    a -= 360.0f;
  } else if (a <= -180.0f) {
    a += 360.0f;
  }
  return a;
}

void GetViewCameraAnglesDeg(int32_t view, float* pitch, float* yaw) {
  float p = 0.0f;
  float y = 0.0f;
  // A camera angle that is no number would pass the wrap and the clamp
  // into the light: such a camera lights as one at rest.
  if (!GetStageServices().viewCameraAngles(view, &p, &y) || !std::isfinite(p) || !std::isfinite(y)) p = y = 0.0f;
  // The service answers in radians.
  if (pitch != nullptr) *pitch = p * hxgl::kRadToDeg;
  if (yaw != nullptr) *yaw = y * hxgl::kRadToDeg;
}

void TurnLightWithCamera(int32_t view, float* yaw, float* pitch) {
  float cameraPitch = 0.0f;
  float cameraYaw = 0.0f;
  GetViewCameraAnglesDeg(view, &cameraPitch, &cameraYaw);
  // A light yaw of 10 with a camera yaw of 30 sums to 220 and wraps to -140.
  if (yaw != nullptr) *yaw = WrapLightDegrees(*yaw + cameraYaw + 180.0f);
  // Pitch stops at the pole instead of wrapping: 60 plus a camera pitch of 45 gives 90.
  if (pitch != nullptr) *pitch = std::clamp(*pitch + cameraPitch, -90.0f, 90.0f);
}

void SetLightDirectionEntry(int32_t view, const LightParamDirectional* record, int32_t slot, bool cameraRelative,
                            float value, RenderQueue* queue) {
  if (queue == nullptr || record == nullptr || view < 0 || view >= static_cast<int32_t>(kFrameLightViews) ||
      slot < 0 || slot >= static_cast<int32_t>(kDirectionalLightsPerView)) {
    return;
  }
  float yaw = record->yaw;
  float pitch = record->pitch;
  // Turns the local copies, so the shared record keeps its own angles and the camera is not added
  // again on the next call.
  if (cameraRelative) TurnLightWithCamera(view, &yaw, &pitch);
  hxgl::S_VECTOR4 direction;
  hxgl::DirFromAnglesDeg(&direction, yaw, pitch);
  FrameLightBlock* block = GetFrameLightBlock(queue->GetWriteIndex());
  DirectionalLight& light = block->directional.lights[view][slot];
  light.direction[0] = direction.x;
  light.direction[1] = direction.y;
  light.direction[2] = direction.z;
  light.direction[3] = value;
  std::memcpy(light.colour, record->colour, sizeof(light.colour));
  DirectionalSlot& registered = block->directional.slots[view][slot];
  registered.light = light;
  registered.base = light;
}
