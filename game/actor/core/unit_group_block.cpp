#include "game/actor/core/unit_group_block.h"

#include <cstring>

#include "game/actor/core/actor_services.h"

namespace {

void SetUpOutline(GroupOutline* outline) {
  outline->word = 0;
  outline->shapeClass = -1;
  outline->scale = 1.0f;
  memset(outline->cornerNodes, 0, sizeof outline->cornerNodes);
  outline->corners.Init(outline->cornerNodes, outline->cornerRing, kOutlineCorners);
}

}  // namespace

void SetUpUnitGroupBlock(UnitGroupBlock* block) {
  memset(block->counters, 0, sizeof block->counters);
  memset(block->unitSlots, 0xFF, sizeof block->unitSlots);
  memset(block->indexTables, 0xFF, sizeof block->indexTables);
  for (UnitGroupOutlines& kind : block->kinds) {
    memset(kind.edgeEffects, 0, sizeof kind.edgeEffects);
    for (int32_t g = 0; g < kUnitGroupCount; ++g) {
      SetUpOutline(&kind.current[g]);
      SetUpOutline(&kind.previous[g]);
      SetUpOutline(&kind.passing[g]);
    }
  }
  for (GroupOutline& outline : block->spare) SetUpOutline(&outline);
}

void ResetUnitGroupBlock(UnitGroupBlock* block) {
  memset(block->indexTables, 0xFF, sizeof block->indexTables);
  const ActorServices& services = GetActorServices();
  for (UnitGroupOutlines& kind : block->kinds) {
    for (auto& group : kind.edgeEffects) {
      for (uint32_t& handle : group) {
        if (handle != 0) services.stopEffect(handle);
        handle = 0;
      }
    }
  }
}

void ClearActorGroupSlot(UnitGroupBlock* block, int32_t actorIndex) {
  if (actorIndex < 0 || actorIndex >= kGroupUnitSlots) return;
  for (int32_t family = 0; family < kGroupSlotFamilies; ++family) {
    int16_t& entry = block->unitSlots[3 * family][actorIndex];
    const int32_t slot = entry;
    if (slot == -1) continue;
    if (slot >= 0 && slot < kUnitGroupCount) {
      SetUpOutline(&block->kinds[family].current[slot]);
      const int32_t row = (family * kUnitGroupCount + slot) * 2;
      memset(block->indexTables[row], 0xFF, sizeof block->indexTables[row]);
      memset(block->indexTables[row + 1], 0xFF, sizeof block->indexTables[row + 1]);
    }
    entry = -1;
    if (block->counters[family] > 0) --block->counters[family];
  }
}
