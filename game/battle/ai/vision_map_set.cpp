/*
 * Owns the single set of three influence maps and carries it through its life. AllocVisionMapSet
 * constructs and publishes the set, InitVisionMapSet then has to size the maps before they are
 * used, RefreshVisionMapSet updates them and ReleaseVisionMapSet tears everything down. The last
 * two functions read a flag cell and add a marked object; they take the map as an argument and do
 * not depend on the published pointer.
 */
#include "game/battle/ai/vision_map_set.h"

#include <new>

#include "engine/core/memory/program_heap.h"

namespace {

VisionMapSet* g_visionMapSet = nullptr;

}  // namespace

// ------------------------------------------------------------------ its life

void ConstructVisionMapSet(VisionMapSet* set) {
  // Constructs in place in memory the caller already has, which is why release runs the destructor
  // explicitly and then returns the block to the heap.
  if (set != nullptr) new (set) VisionMapSet();
}

VisionMapSet* AllocVisionMapSet() {
  if (g_visionMapSet != nullptr) return g_visionMapSet;
  static_assert(alignof(VisionMapSet) <= 16, "program heap blocks are 16-byte aligned");
  void* memory = GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(sizeof(VisionMapSet)));
  if (memory == nullptr) return nullptr;
  auto* set = static_cast<VisionMapSet*>(memory);
  ConstructVisionMapSet(set);
  g_visionMapSet = set;
  return set;
}

VisionMapSet* GetVisionMapSet() { return g_visionMapSet; }

void InitVisionMapSet(VisionMapSet* set) {
  if (set == nullptr) return;
  set->visionMap.Init(kVisionMapCellSize, kVisionMapCellSize, kVisionMapSide, kVisionMapSide, kVisionMapObjects);
  set->influenceLayer.Init(kVisionMapCellSize, kVisionMapCellSize, kVisionMapSide, kVisionMapSide,
                           kVisionLayerObjects);
  set->objectLayer.Init(kVisionMapCellSize, kVisionMapCellSize, kVisionMapSide, kVisionMapSide, kVisionLayerObjects);
}

void DestroyVisionMapSet(VisionMapSet* set) {
  if (set != nullptr) set->~VisionMapSet();
}

void ReleaseVisionMapSet() {
  VisionMapSet* set = g_visionMapSet;
  if (set == nullptr) return;
  // Cleared first, so GetVisionMapSet already answers null while the maps are being released.
  g_visionMapSet = nullptr;
  set->objectLayer.Release();
  set->influenceLayer.Release();
  set->visionMap.Release();
  DestroyVisionMapSet(set);
  GetProgramHeap().heap.Free(set);
}

// ----------------------------------------------------------------- the frame

void RefreshVisionMapSet(VisionMapSet* set) {
  if (set == nullptr) return;
  set->visionMap.Refresh();
  set->influenceLayer.Refresh();
  set->objectLayer.Refresh();
}

// ------------------------------------------------------- reading and marking

uint64_t ReadGridCell64(const CBattleFlagInfluenceMap* map, const hxgl::S_VECTOR4& position) {
  return map != nullptr ? map->ReadCell64(position) : 0;
}

int32_t AddMaskedGridObject(CBattleInfluenceMap* map, const hxgl::S_VECTOR4& position, int32_t width, int32_t height,
                            uint32_t mask, int32_t lifetime) {
  if (map == nullptr) return -1;
  // The returned id cannot show a refusal, so the count decides: 12 growing to 13 means a new
  // object, 40 staying at 40 means none was added.
  const int32_t before = map->ObjectCount();
  const int32_t id = map->AddGridObject(position.x, position.y, position.z, position.w, width, height);
  // A full pool answers 0 too: only a new object, the last of the list,
  // takes the mask and lifetime.
  if (map->ObjectCount() == before || map->LastObject() == nullptr) return -1;
  map->LastObject()->mask = mask;
  map->LastObject()->lifetime = lifetime;
  return id;
}
