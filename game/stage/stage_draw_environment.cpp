// The drawing side's hand-over of the stage environment.
//
// Sections: 1. the deferred lighting  2. the post effects  3. the sky
//           4. the view's hand-over

#include "game/stage/stage_draw_environment.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/memory/dx9_critical_section.h"
#include "game/render/accessory/lighting_accessories.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/frame/render_queue.h"
#include "game/render/posteffect/hdr_params.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/stage/stage_env_ctrl.h"
#include "game/stage/stage_env_requests.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"

namespace {

// The HDR group's words (h3 and h7 are not read).
constexpr int32_t kHdrColourScale = 0;
constexpr int32_t kHdrSaturationScale = 4;
constexpr int32_t kHdrMiddleGrey = 8;
constexpr int32_t kHdrExposureMin = 9;
constexpr int32_t kHdrExposureMax = 10;
constexpr int32_t kHdrGamma = 11;
constexpr int32_t kHdrBloomThreshold = 12;
constexpr int32_t kHdrBloomWeight = 13;

// The sky group's words the sky record takes.
constexpr int32_t kSkySunEntry = 0;  // s0..s3
constexpr int32_t kSkyCover = 12;
constexpr int32_t kSkyFurther = 15;  // s15, s16
constexpr int32_t kSkySecondEntryX = 17;
constexpr int32_t kSkySecondEntryY = 18;

// The water group's values: w19 the second height, w20 the first, w21 the
// scroll, which stays above 0.
constexpr int32_t kWaterHeightB = 0;
constexpr int32_t kWaterHeightA = 1;
constexpr int32_t kWaterScroll = 2;
constexpr float kMinWaterScroll = 0.00001f;

bool ValidView(int32_t view) { return view >= 0 && view < kStageViewCount; }

// Ambient kinds of view 0 under which it rains (the rain overlay draws).
bool IsRainKind(int32_t kind) { return kind == 1 || kind == 2 || kind == 20; }

bool PostEffectsEnabled() {
  const CPostEffectManager* manager = GetPostEffectManager();
  return manager != nullptr && manager->pfx.enabled != 0;
}

void CopyColour(float* to, const float* from) { std::memcpy(to, from, 4 * sizeof(float)); }

}  // namespace

// ----------------------------------------------------- 1. the deferred lighting ---

void ApplyStageDeferredLight(const LightParamSet& set, const StageSettings* settings, int32_t view) {
  if (!ValidView(view)) return;
  // The deferred lighting keeps one sun record: the view being drawn hands
  // its own, so each view is lit and wetted by its own set.
  float sun[kSunLightRecordFloats];
  ConvertSunLight(set, sun);
  GetStageServices().submitSunLight(sun);
  if (settings != nullptr && IsRainKind(LoadViewAmbientKind(*settings, 0))) {
    DeferredSetOverlayParams(set.rainOverlay, std::bit_cast<uint32_t>(set.rainOverlay[4]),
                             std::bit_cast<uint32_t>(set.rainOverlay[5]));
  }
}

// ----------------------------------------------------------- 2. the post effects ---

void ApplyStagePostEffects(int32_t view, const LightParamSet& set) {
  if (!ValidView(view)) return;
  const float* h = set.hdr;
  // Each step asks again: a set-up failing on this thread's device would
  // turn the path off between two of them.
  if (!PostEffectsEnabled()) return;
  SetViewGamma(view, h[kHdrGamma] > 0.0f ? h[kHdrGamma] : kPfxDisplayGamma);
  if (!PostEffectsEnabled()) return;
  SetViewColorScale(view, h[kHdrColourScale], h[kHdrColourScale + 1], h[kHdrColourScale + 2]);
  if (!PostEffectsEnabled()) return;
  SetViewSaturationScale(view, h[kHdrSaturationScale], h[kHdrSaturationScale + 1], h[kHdrSaturationScale + 2]);
  if (!PostEffectsEnabled()) return;
  SetViewBloomThreshold(view, h[kHdrBloomThreshold]);
  if (!PostEffectsEnabled()) return;
  SetViewBloomWeight(view, std::max(h[kHdrBloomWeight], 0.0f));
  if (!PostEffectsEnabled()) return;
  SetViewMiddleGray(view, h[kHdrMiddleGrey]);
  if (!PostEffectsEnabled()) return;
  SetViewExposureRange(view, h[kHdrExposureMin], h[kHdrExposureMax]);
}

// ------------------------------------------------------------------- 3. the sky ---

void SetEnvRecordVector(int32_t n, const float vector[4], StageSky* record) {
  if (record == nullptr || vector == nullptr || n < 0 || n >= kStageSkyVectors) return;
  if (std::equal(vector, vector + 4, record->vectors[n])) return;
  CopyColour(record->vectors[n], vector);
}

bool GetStageSunRecord(int32_t view, float out[4]) {
  StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr || !ValidView(view) || out == nullptr) return false;
  LockOrGlobalScope lock(settings->envLock);
  if (settings->sky == nullptr) return false;
  CopyColour(out, settings->sky->vectors[2 * view]);
  return true;
}

// ----------------------------------------------------------- 4. the view's hand-over ---

void ApplyStageEnvironmentToView(int32_t view, StageSettings* settings) {
  if (settings == nullptr || !ValidView(view)) return;
  const LightParamSet* set = GetReadLightParams(static_cast<uint32_t>(view));
  if (set == nullptr) return;
  ApplyStageDeferredLight(*set, settings, view);

  // Colour 0 of the light-map pair is colour B, colour 1 colour A, for the
  // light-map shaders and for the stage colours others read.
  CopyColour(GetLightMapColourB(), set->lightMapColours);
  CopyColour(GetLightMapColourA(), set->lightMapColours + 4);
  SetStageColourB(set->lightMapColours);
  SetStageColourA(set->lightMapColours + 4);

  {
    LockOrGlobalScope lock(settings->envLock);
    std::memcpy(settings->viewRecords[view], set->planeValues, sizeof(settings->viewRecords[view]));
    if (StageSky* sky = settings->sky) {
      SetEnvRecordVector(2 * view, set->sky + kSkySunEntry, sky);
      const float second[4] = {set->sky[kSkySecondEntryX], set->sky[kSkySecondEntryY], 0.0f, 0.0f};
      SetEnvRecordVector(2 * view + 1, second, sky);
      sky->cover[view] = std::clamp(set->sky[kSkyCover], 0.0f, 1.0f);
      sky->further[view][0] = set->sky[kSkyFurther];
      sky->further[view][1] = set->sky[kSkyFurther + 1];
    }
  }

  if (GetActiveLayoutHeaderWord(kLayoutWaterWord) != 0 && settings->envResources != nullptr) {
    StageEnvResources* water = settings->envResources;
    SetEnvRecordColour(water, set->water.colours);
    SetWaterHeightA(water, set->water.values[kWaterHeightA]);
    SetWaterHeightB(water, set->water.values[kWaterHeightB]);
    SetWaterScroll(water, std::max(set->water.values[kWaterScroll], kMinWaterScroll));
  }

  ApplyStagePostEffects(view, *set);
}

void ApplyDrawStageEnvironment(int32_t view) {
  // A set still loading belongs to the loader: its records are not whole.
  if (!IsDrawStageSetLoaded()) return;
  ApplyStageEnvironmentToView(view, GetDrawStageSetSlot4());
}
