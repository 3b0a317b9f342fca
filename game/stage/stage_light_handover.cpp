#include "game/stage/stage_light_handover.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/light_param_set.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_lighting.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"

namespace {

constexpr float kSlotIntensity[3] = {1.0f, 0.4f, 0.2f};

void SetSlot(DirectionalSlot* slot, float yaw, float pitch, const LightParamDirectional& light, float intensity) {
  if (slot == nullptr || slot->active == 0) return;
  hxgl::S_VECTOR4 direction;
  hxgl::DirFromAnglesDeg(&direction, yaw, pitch);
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
  // The main light stands in the world; the two secondary lights turn with
  // the view's camera (behind it at their own yaw 0), so the side of a
  // figure the camera sees keeps its fill light however the camera turns.
  SetSlot(lights->GetDirectionalSlot(v, 0), set.light0.yaw, set.light0.pitch, set.light0, kSlotIntensity[0]);
  // Unlike the frame block's camera-relative entries
  // (SetLightDirectionEntry), which add the camera's pitch, these take it
  // away.
  float cameraPitch = 0.0f;
  float cameraYaw = 0.0f;
  GetViewCameraAnglesDeg(view, &cameraPitch, &cameraYaw);
  const LightParamDirectional* secondary[2] = {&set.light1, &set.light2};
  for (uint32_t i = 0; i < 2; ++i) {
    const LightParamDirectional& light = *secondary[i];
    const float yaw = WrapLightDegrees(light.yaw + WrapLightDegrees(cameraYaw + 180.0f));
    const float pitch = std::clamp(light.pitch - cameraPitch, -90.0f, 90.0f);
    SetSlot(lights->GetDirectionalSlot(v, i + 1), yaw, pitch, light, kSlotIntensity[i + 1]);
  }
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
