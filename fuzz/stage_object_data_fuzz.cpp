// Stage object data files ("DJBO") as a set load reads them: read into the
// object data record, the groups and parts built, every part's collision
// arrays and effect placements walked, then everything detached. A refused
// file must leave nothing loaded, and a detached set must give every byte
// back to its allocator.
//
// Input: the object data file image.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "fuzz/support/fuzz_world.h"
#include "game/stage/stage_object_data.h"
#include "game/stage/stage_object_set.h"

namespace {

constexpr size_t kLargestFile = 1u << 20;

struct SetUnderTest {
  std::vector<uint8_t> arena = std::vector<uint8_t>(32u << 20);
  hxgl::CMemoryAllocator allocator;
  StageObjectData data;
  StageObjectSet set;
  uint32_t emptyUsed = 0;
};

SetUnderTest& Set() {
  static SetUnderTest* state = [] {
    fuzz::EnsureWorld();
    auto* made = new SetUnderTest;
    if (!made->allocator.InitOver(made->arena.data(), static_cast<uint32_t>(made->arena.size()))) std::abort();
    InitObjectDataRecord(&made->data, &made->allocator);
    made->set.objectData = &made->data;
    made->set.allocator = &made->allocator;
    made->emptyUsed = made->allocator.GetUsedSize();
    return made;
  }();
  return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestFile) return 0;
  SetUnderTest& state = Set();
  StageObjectSet& set = state.set;
  if (LoadStageObjects(&set, data, static_cast<uint32_t>(size)) != OBJECT_DATA_OK) {
    if (set.groups != nullptr || set.entries != nullptr || IsObjectDataValid(&state.data) ||
        state.allocator.GetUsedSize() != state.emptyUsed) {
      __builtin_trap();
    }
    return 0;
  }
  volatile float sink = 0.0f;
  for (int32_t g = 0; g < set.groupCount; ++g) {
    const StageObjectGroup& group = set.groups[g];
    sink = sink + group.definition->referencePoint.x + static_cast<float>(group.placement->index);
    for (int32_t i = 0; i < group.entryCount; ++i) {
      const StageObjectEntry& part = group.firstEntry[i];
      for (int32_t s = 0; s < part.collisionSlots; ++s) {
        sink = sink + static_cast<float>(part.collisionIds[s]) + part.collisionLocal[s].m[3][3] +
               part.collisionData->shapes[s].offset.x;
      }
      for (int32_t b = 0; b < part.collisionData->boxCount; ++b) sink = sink + part.collisionData->boxes[b].size.x;
      if (part.effectDefinition->placements != nullptr) {
        for (int32_t e = 0; e < part.effectDefinition->effectSlotCount; ++e) {
          sink = sink + part.effectDefinition->placements[e].position.y;
        }
      }
    }
    uint8_t runs[8];
    CountGroupSubEntryRuns(runs, GetObjectGroupRecord(&state.data, g));
    sink = sink + runs[7];
  }
  set.DetachObjects();
  if (state.allocator.GetUsedSize() != state.emptyUsed) __builtin_trap();
  return 0;
}
