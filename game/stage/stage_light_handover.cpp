#include "game/stage/stage_light_handover.h"

#include <bit>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

namespace {

constexpr float kSlotIntensity[3] = {1.0f, 0.4f, 0.2f};

void SetSlot(DirectionalSlot* slot, const LightParamDirectional& light, float intensity) {
  if (slot == nullptr || slot->active == 0) return;
  hxgl::S_VECTOR4 direction;
  hxgl::DirFromAnglesDeg(&direction, light.yaw, light.pitch);
  slot->light.direction[0] = direction.x;
  slot->light.direction[1] = direction.y;
  slot->light.direction[2] = direction.z;
  slot->light.direction[3] = 0.0f;
  for (int32_t c = 0; c < 4; ++c) slot->light.colour[c] = light.colour[c];
  slot->base = slot->light;
  slot->intensity = intensity;
}

}  // namespace

void ApplyLightSetToLightManager(const LightParamSet& set, int32_t view) {
  LightManager* lights = GetLightManager();
  if (lights == nullptr || view < 0 || view >= static_cast<int32_t>(kFrameLightViews)) return;
  const auto v = static_cast<uint32_t>(view);
  if (float* ambient = lights->GetAmbient(v)) {
    for (int32_t c = 0; c < 4; ++c) ambient[c] = set.ambient[c];
  }
  const LightParamDirectional* sources[3] = {&set.light0, &set.light1, &set.light2};
  for (uint32_t i = 0; i < 3; ++i) SetSlot(lights->GetDirectionalSlot(v, i), *sources[i], kSlotIntensity[i]);
  if (ViewLightRecord* record = lights->GetViewLightRecord(v, 0)) {
    // The first four values fill the record's leading words, the kind
    // word follows, then the last two values.
    for (int32_t i = 0; i < 4; ++i) record->words[i] = std::bit_cast<uint32_t>(set.viewRecord0[i]);
    record->words[4] = kViewRecordSetKind;
    record->values[0] = set.viewRecord0[4];
    record->values[1] = set.viewRecord0[5];
  }
  if (ViewLightRecord* record = lights->GetViewLightRecord(v, 2)) {
    const float* s = set.sky;
    const float values[11] = {s[22], s[23], 0.0f, s[4], s[5], s[6], s[20], s[8], s[9], s[10], s[21]};
    record->words[4] = kViewRecordSkyKind;
    for (int32_t i = 0; i < 11; ++i) record->values[i] = values[i];
  }
}

void ApplyViewLightSet(int32_t view) {
  const StageSettings* settings = GetCurStageSetSlot4();
  if (settings == nullptr || view < 0 || view >= kStageViewCount) return;
  ApplyLightSetToLightManager(settings->views[view].baseSet, view);
}
