/*
 * Works out a lighting weight from a scene entry, and mixes six fog values in place with fixed
 * defaults by a weight the caller passes.
 */
#include "game/event/demo/demo_lighting_apply.h"

#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_track_records.h"

namespace {

constexpr float kFogNearDefault = 2000.0f;
constexpr float kFogFarDefault = 6000.0f;
constexpr float kFogDensityDefault = 0.0015f;
constexpr float kFogGap = 1000.0f;

float Blend(float value, float fallback, float x) {
  // With x 0.25, a value of 4000 against 2000 gives 1000 + 1500 = 2500.
  return value > 0.0f ? x * value + (1.0f - x) * fallback : fallback;
}

}  // namespace

float DemoLightingWeight(const DemoSceneEntry* entry) {
  if (entry == nullptr) return 0.0f;
  if (entry->lighting != nullptr && entry->lightingCount != 0 && entry->lighting[0].overrideByte != 0) {
    return entry->lighting[0].overrideWeight;
  }
  // With 15 frames left the weight is 0.25.
  const float left = entry->endPosition - entry->currentPosition;
  return left <= kDemoLightingHandBackFrames ? left / kDemoLightingHandBackFrames : 1.0f;
}

void BlendDemoFogDistances(float* near1, float* far1, float* far2, float* near2, float* limit, float* density,
                           float x) {
  *near1 = Blend(*near1, kFogNearDefault, x);
  *far1 = Blend(*far1, kFogFarDefault, x);
  // The order matters: near1 7000 over far1 6000 raises far1 to 8000, which then lifts a far2 of
  // 6000 to 9000 and a limit of 6000 to 10000.
  if (*near1 > *far1) *far1 = *near1 + kFogGap;
  *far2 = Blend(*far2, kFogFarDefault, x);
  if (*far1 > *far2) *far2 = *far1 + kFogGap;
  *near2 = Blend(*near2, kFogNearDefault, x);
  *limit = Blend(*limit, kFogFarDefault, x);
  if (*near2 > *limit) *limit = *near2 + kFogGap;
  if (*far2 > *limit) *limit = (*far2 > *near2 ? *far2 : *near2) + kFogGap;
  *density = Blend(*density, kFogDensityDefault, x);
}
