/*
 * Cycles a fixed set of markers between two lists and a ring of free indexes. AddVisionMarker
 * takes an index from the ring's head and appends it to a list; UpdateVisionMarkers runs the
 * marker through its delay and its age, then puts the index back at the ring's tail and reports
 * first-list markers through the callbacks. The lists and the ring hold indexes only, so a
 * marker's data stays in place while its index moves.
 */
#include "game/battle/scene/vision_marker_pool.h"

#include <algorithm>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"

namespace {

VisionMarkerPool* g_visionMarkerPool = nullptr;

constexpr int32_t kEffectArgA = 3;
constexpr int32_t kEffectArgB = 100;

// The list's entry `at` out, the later ones moved down.
void RemoveListEntry(VisionMarkerList* list, int32_t at) {
  // Shifting keeps the order of age, so entry 0 stays the oldest, which AddVisionMarker relies on
  // when it drops one. The count falls unconditionally, so `at` must name an existing entry.
  for (int32_t i = at; i + 1 < list->count; ++i) list->entries[i] = list->entries[i + 1];
  --list->count;
}

void FreeMarker(VisionMarkerPool* pool, int32_t marker) {
  if (pool->freeCount >= kVisionMarkers) return;
  // The tail wraps: with head 58 and 5 free, the index goes to slot 63 % 60 = 3. The full test
  // above keeps this write off the head.
  pool->freeRing[(pool->freeHead + pool->freeCount) % kVisionMarkers] = static_cast<uint8_t>(marker);
  ++pool->freeCount;
}

int32_t TakeMarker(VisionMarkerPool* pool) {
  if (pool->freeCount <= 0) return -1;
  const int32_t marker = pool->freeRing[pool->freeHead];
  pool->freeHead = (pool->freeHead + 1) % kVisionMarkers;
  --pool->freeCount;
  return marker;
}

hxgl::S_VECTOR4 PositionOf(const VisionMarker& marker) {
  return hxgl::S_VECTOR4{marker.position[0], marker.position[1], marker.position[2], 1.0f};
}

// The subtraction is done in int and stops at 0, so a delay of 1 less 2 ticks gives 0.
int16_t Fall(int16_t value, int32_t ticks) { return static_cast<int16_t>(std::max(0, value - ticks)); }

}  // namespace

void InitVisionMarkerPool(VisionMarkerPool* pool) {
  if (pool == nullptr) return;
  *pool = VisionMarkerPool{};
  for (int32_t i = 0; i < kVisionMarkers; ++i) pool->freeRing[i] = static_cast<uint8_t>(i);
  pool->freeCount = kVisionMarkers;
}

VisionMarkerPool* AllocVisionMarkerPool() {
  if (g_visionMarkerPool == nullptr) {
    g_visionMarkerPool = NewOnProgramHeap<VisionMarkerPool>();
    InitVisionMarkerPool(g_visionMarkerPool);
  }
  return g_visionMarkerPool;
}

VisionMarkerPool* GetVisionMarkerPool() { return g_visionMarkerPool; }

void ReleaseMarkerPool() {
  if (g_visionMarkerPool == nullptr) return;
  DeleteOnProgramHeap(g_visionMarkerPool);
  g_visionMarkerPool = nullptr;
}

int32_t AddVisionMarker(VisionMarkerPool* pool, int32_t list, const VisionMarkerShot& shot) {
  if (pool == nullptr || list < 0 || list >= kVisionMarkerLists) return -1;
  VisionMarkerList& entries = pool->lists[list];
  entries.count = std::clamp(entries.count, 0, kVisionMarkerListCapacity);
  // Two lists of 40 can ask for more than the 60 markers. Only this list gives one up: if the ring
  // is empty and so is the list, TakeMarker fails and the result is -1.
  if ((pool->freeCount <= 0 || entries.count >= kVisionMarkerListCapacity) && entries.count > 0) {
    FreeMarker(pool, entries.entries[0]);
    RemoveListEntry(&entries, 0);
  }
  const int32_t index = TakeMarker(pool);
  if (index < 0) return -1;
  VisionMarker& marker = pool->markers[index];
  marker.delay = kVisionMarkerDelay;
  marker.age = 0;
  marker.duration = shot.duration;
  marker.sideFlag = shot.sideFlag ? 1 : 0;
  marker.position[0] = shot.position.x;
  marker.position[1] = shot.position.y;
  marker.position[2] = shot.position.z;
  marker.radius = shot.radius;
  entries.entries[entries.count++] = static_cast<uint8_t>(index);
  return index;
}

void UpdateVisionMarkers(VisionMarkerPool* pool, int32_t frameTicks, const VisionMarkerOps& ops) {
  if (pool == nullptr) return;
  // At least 1, because the lifetime below divides by it; the upper bound keeps that quotient from
  // reaching 0.
  const int32_t ticks = std::clamp(frameTicks, 1, kTicksPerSecond);
  for (int32_t l = 0; l < kVisionMarkerLists; ++l) {
    VisionMarkerList& list = pool->lists[l];
    list.count = std::clamp(list.count, 0, kVisionMarkerListCapacity);
    // Going backwards, a removal shifts only entries already handled, so none is skipped.
    for (int32_t i = list.count - 1; i >= 0; --i) {
      const int32_t index = list.entries[i];
      // Dropped without FreeMarker, which would put the bad index into the ring.
      if (index >= kVisionMarkers) {
        RemoveListEntry(&list, i);
        continue;
      }
      VisionMarker& marker = pool->markers[index];
      // Each call advances one stage only. At 1 tick a frame with duration 10, calls 1-24 use up
      // the delay, 25-34 the age, and call 35 expires the marker.
      if (marker.delay > 0) {
        marker.delay = Fall(marker.delay, ticks);
        continue;
      }
      if (marker.age < marker.duration) {
        marker.age = static_cast<int16_t>(std::min<int32_t>(marker.age + ticks, marker.duration));
        continue;
      }
      RemoveListEntry(&list, i);
      // Freeing touches only the ring, so `marker` can still be read below.
      FreeMarker(pool, index);
      if (l != 0) continue;
      const hxgl::S_VECTOR4 position = PositionOf(marker);
      if (ops.addInfluenceObject != nullptr) {
        ops.addInfluenceObject(position, marker.radius,
                               marker.sideFlag != 0 ? kVisionMarkerFlagsSet : kVisionMarkerFlagsClear,
                               kTicksPerSecond / ticks);
      }
      if (ops.spawnEffect != nullptr) ops.spawnEffect(kVisionMarkerEffect, position, kEffectArgA, kEffectArgB);
    }
  }
}
