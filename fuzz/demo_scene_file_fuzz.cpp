// The demo scene file as the demo loader meets it: read into an entry
// (once as an ordinary demo, once as demo 20 on battlefield 29, which
// leaves an effect out), every key of every table walked, the actor
// resources linked, the objects attached to actors, the camera and
// lighting tracks stepped, then the tables returned.
// A read must give back every block it took, whether it succeeded or not.
//
// Input: the scene file.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/actor/resource/actor_rsc_tables.h"
#include "game/event/demo/demo_camera_track.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_lighting_track.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_file.h"
#include "tests/support/test_allocator.h"

namespace {

// Blocks larger than a scene could need are refused, as the demo heap
// would refuse them.
class BoundedAllocator : public TestAllocator {
 public:
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    if (size > (64u << 20)) return nullptr;
    return TestAllocator::AllocAligned(size, alignment, tag);
  }
};

class CountingFade : public IDemoFadeCues {
 public:
  void Start(float) override { ++cues; }
  void StartFadeIn(float) override { ++cues; }
  uint32_t cues = 0;
};

template <class Key>
float SumKeys(const Key* keys, uint32_t count) {
  float sum = 0.0f;
  for (uint32_t k = 0; k < count; ++k) sum += static_cast<float>(keys[k].start) + static_cast<float>(keys[k].end);
  return sum;
}

float Walk(DemoSceneEntry* e) {
  float sum = e->length;
  for (uint32_t i = 0; i < e->viewPlacementCount; ++i) sum += SumKeys(e->viewPlacements[i].keys, e->viewPlacements[i].keyCount);
  for (uint32_t i = 0; i < e->cameraMotionCount; ++i) sum += SumKeys(e->cameraMotions[i].keys, e->cameraMotions[i].keyCount);
  for (uint32_t i = 0; i < e->actorCount; ++i) {
    sum += SumKeys(e->actors[i].keys, e->actors[i].keyCount) + SumKeys(e->actors[i].keyHeads, e->actors[i].keyCount);
  }
  for (uint32_t i = 0; i < e->actorResourceCount; ++i) {
    sum += SumKeys(e->actorResources[i].keys, e->actorResources[i].keyCount);
  }
  for (uint32_t i = 0; i < e->objectCount; ++i) sum += SumKeys(e->objects[i].keyHeads, e->objects[i].keyCount);
  for (uint32_t i = 0; i < e->secondObjectCount; ++i) {
    sum += SumKeys(e->secondObjects[i].keys, e->secondObjects[i].keyCount);
  }
  for (uint32_t i = 0; i < e->effectCount; ++i) sum += SumKeys(e->effects[i].keys, e->effects[i].keyCount);
  for (uint32_t i = 0; i < e->lightingCount; ++i) {
    const DemoLightingTrack& l = e->lighting[i];
    sum += SumKeys(l.tintTrack.keys, l.tintTrack.keyCount) + SumKeys(l.fogTrack.keys, l.fogTrack.keyCount);
    for (const auto& d : l.directionalTracks) sum += SumKeys(d.keys, d.keyCount);
    sum += SumKeys(l.vectorETrack.keys, l.vectorETrack.keyCount) + SumKeys(l.vectorFTrack.keys, l.vectorFTrack.keyCount);
    sum += SumKeys(l.channelTrack.keys, l.channelTrack.keyCount);
    for (uint32_t p = 0; p < l.pointLightCount; ++p) {
      sum += SumKeys(l.pointLights[p].keys, l.pointLights[p].keyCount) + l.pointLightOverride[p];
    }
    for (uint32_t p = 0; p < l.spotLightCount; ++p) sum += SumKeys(l.spotLights[p].keys, l.spotLights[p].keyCount);
  }
  for (uint32_t i = 0; i < e->voiceCount; ++i) sum += SumKeys(e->voices[i].keys, e->voices[i].keyCount);
  for (uint32_t i = 0; i < e->gimmickCount; ++i) sum += SumKeys(e->gimmicks[i].keys, e->gimmicks[i].keyCount);
  for (uint32_t i = 0; i < e->distanceCount; ++i) sum += SumKeys(e->distances[i].keys, e->distances[i].keyCount);
  for (uint32_t i = 0; i < e->bgmCount; ++i) {
    for (uint32_t k = 0; k < e->bgms[i].keyCount; ++k) sum += e->bgms[i].keys[k].fadeOutTime;
  }
  for (uint32_t r = 0; r < e->curves.rowCount; ++r) sum += GetCurveValue(static_cast<int32_t>(r), &e->curves, 1.0f);
  return sum;
}

void ReadOnce(const std::vector<uint8_t>& image, int32_t demoId, int16_t battlefield) {
  BoundedAllocator allocator;
  DemoSceneEntry entry;
  ResetDemoSceneEntry(&entry, &allocator, 1.0f);
  DemoSceneReadContext context;
  context.demoId = demoId;
  context.battlefieldWord = battlefield;
  // Actors on, so that their records are read and resolved.
  static DemoEventTable table = [] {
    DemoEventTable t;
    for (DemoEventRow& row : t.rows) row.values[2] = 1;
    return t;
  }();
  context.eventTable = &table;
  // Cleared tables: every weapon-part row holds part 0, so objects of
  // model 0 find a place.
  static const std::unique_ptr<ActorRscTables> tables = [] {
    auto t = std::make_unique<ActorRscTables>();
    ClearActorRscTables(t.get());
    return t;
  }();
  context.actorTables = tables.get();
  volatile float sink = 0.0f;
  if (ReadDemoSceneImage(&entry, image.data(), static_cast<uint32_t>(image.size()), context)) {
    sink = sink + Walk(&entry);
    LinkDemoActorResources(&entry);
    CountingFade fade;
    for (uint32_t i = 0; i < entry.cameraCount; ++i) {
      float scale = 0.0f;
      for (float t = 0.0f; t < 64.0f; t += 16.0f) {
        UpdateDemoCameraTrack(&entry.cameras[i], &entry.curves, t, 16.0f, &fade, &scale);
      }
      if (!(scale > 0.0f) && scale == scale) __builtin_trap();
    }
    sink = sink + static_cast<float>(fade.cues);
    for (uint32_t i = 0; i < entry.lightingCount; ++i) {
      for (float t = 0.0f; t < 64.0f; t += 16.0f) UpdateDemoLightingTrack(&entry.lighting[i], &entry.curves, t, 16.0f);
      sink = sink + entry.lighting[i].overrideWeight;
    }
  }
  FreeDemoSceneTables(&entry);
  if (allocator.LiveBlocks() != 0) __builtin_trap();
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  const std::vector<uint8_t> image(data, data + size);
  ReadOnce(image, 0, -1);
  ReadOnce(image, 20, 29);
  return 0;
}
