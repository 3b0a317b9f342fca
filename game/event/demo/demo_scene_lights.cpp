/*
 * Turns the first lighting record of the current entry into live lights of the light manager and
 * gives them back later. RegisterDemoLights builds each light through PointHandle or SpotHandle
 * and stores the returned index in the scene's handle table for that entry; UnregisterDemoLights
 * walks the same tables, frees what they name and marks the slots empty. Both find the tables
 * through scene->currentEntry, so it must not change between the two calls.
 */
#include "game/event/demo/demo_scene_lights.h"

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_play.h"
#include "game/event/demo/demo_track_records.h"
#include "game/render/light/light_manager.h"

namespace {

// The empty mark 0xFFFF lies above this limit, so the one range test in UnregisterDemoLights also
// skips point slots without a light.
constexpr uint32_t kPointHandleLimit = 256;
constexpr uint16_t kNoLightHandle = 0xFFFF;

// The current entry's first lighting record and its handle tables.
struct EntryLights {
  DemoLightingTrack* lighting = nullptr;
  uint16_t* points = nullptr;
  uint16_t* spots = nullptr;
};

// On false, out keeps its null members. On true, either handle table may still be null, so the
// callers test each one before using it.
bool FindEntryLights(DemoEventScene* scene, EntryLights* out) {
  DemoSceneEntry* entry = DemoSceneCurrentEntry(scene);
  if (entry == nullptr || entry->lighting == nullptr || entry->lightingCount == 0) return false;
  out->lighting = &entry->lighting[0];
  out->points = scene->pointLightHandles[scene->currentEntry];
  out->spots = scene->spotLightHandles[scene->currentEntry];
  return true;
}

void Vector(float out[4], const float xyz[3], float w) {
  out[0] = xyz[0];
  out[1] = xyz[1];
  out[2] = xyz[2];
  out[3] = w;
}

uint16_t PointHandle(LightManager* manager, const DemoPointLightDefinition& light) {
  float position[4];
  float colour[4];
  Vector(position, light.position, 1.0f);
  Vector(colour, light.colour, 1.0f);
  StageLightDesc desc{};
  FillLightRecord(desc.constants, position, colour, light.range, light.scale, light.falloff);
  // Written after FillLightRecord, so these four values stand whatever it put there.
  desc.constants[8] = 0.0f;
  desc.constants[9] = 0.0f;
  desc.constants[10] = 0.0f;
  desc.constants[11] = 1.0f;
  desc.region = nullptr;
  const uint32_t index = manager->AddStageLight(desc, -1);
  // The manager's "none" value is mapped explicitly, because the handle tables hold only 16 bits.
  return index == kPointLightNone ? kNoLightHandle : static_cast<uint16_t>(index);
}

// Without a state the light is still registered, at the origin with a zero direction and black
// colour. The w parts of a state are dropped: position and colour get 1, direction 0. The
// definition's angles are in degrees, so 90 is passed on as about 1.571 radians.
uint16_t SpotHandle(LightManager* manager, const DemoSpotLightDefinition& light, const DemoSpotLightState* state) {
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 direction{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 colour{0.0f, 0.0f, 0.0f, 1.0f};
  if (state != nullptr) {
    position = state->position;
    direction = state->direction;
    colour = state->colour;
  }
  const float p[4] = {position.x, position.y, position.z, 1.0f};
  const float d[4] = {direction.x, direction.y, direction.z, 0.0f};
  const float c[4] = {colour.x, colour.y, colour.z, 1.0f};
  const uint32_t index = manager->AddSpotLight(p, d, c, light.range, light.scale, light.falloff,
                                               light.outerAngle * hxgl::kDegToRad,
                                               light.innerAngle * hxgl::kDegToRad);
  return index == kSpotLightNone ? kNoLightHandle : static_cast<uint16_t>(index);
}

}  // namespace

void RegisterDemoLights(DemoEventScene* scene) {
  LightManager* manager = GetLightManager();
  EntryLights lights;
  if (manager == nullptr || !FindEntryLights(scene, &lights)) return;
  const DemoLightingTrack& track = *lights.lighting;
  if (lights.points != nullptr && track.pointLights != nullptr) {
    for (uint32_t i = 0; i < track.pointLightCount; ++i) lights.points[i] = PointHandle(manager, track.pointLights[i]);
  }
  if (lights.spots != nullptr && track.spotLights != nullptr) {
    for (uint32_t i = 0; i < track.spotLightCount; ++i) {
      // States run parallel to the definitions: state i belongs to spot light i.
      const DemoSpotLightState* state = track.spotStates != nullptr ? &track.spotStates[i] : nullptr;
      lights.spots[i] = SpotHandle(manager, track.spotLights[i], state);
    }
  }
}

void UnregisterDemoLights(DemoEventScene* scene) {
  LightManager* manager = GetLightManager();
  EntryLights lights;
  if (manager == nullptr || !FindEntryLights(scene, &lights)) return;
  const DemoLightingTrack& track = *lights.lighting;
  for (uint32_t i = 0; lights.points != nullptr && i < track.pointLightCount; ++i) {
    const uint32_t handle = lights.points[i];
    if (handle < kPointHandleLimit && manager->PointLiveCount() != 0) manager->RemovePointLight(0, handle);
    // Cleared even when nothing was removed, so a second call finds no handle to free twice.
    lights.points[i] = kNoLightHandle;
  }
  for (uint32_t i = 0; lights.spots != nullptr && i < track.spotLightCount; ++i) {
    if (lights.spots[i] != kNoLightHandle) manager->FreeSpotLight(lights.spots[i]);
    lights.spots[i] = kNoLightHandle;
  }
}
