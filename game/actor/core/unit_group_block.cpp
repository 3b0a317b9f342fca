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
