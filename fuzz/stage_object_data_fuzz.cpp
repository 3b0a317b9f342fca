// Stage object data files ("DJBO") as a set load reads them: the header
// and blocks read into the object data record, the sub-entry map marked,
// the groups' sub-entry runs counted, then the set built (a file that names
// groups is refused until its group records can be decoded) and detached.
// A refused file must leave nothing loaded, and a detached set must give
// every byte back to its allocator.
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
  std::vector<uint8_t> arena = std::vector<uint8_t>(8u << 20);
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
  const OBJECT_DATA_RESULT read = ReadObjectData(data, static_cast<uint32_t>(size), &state.data);
  if (read != OBJECT_DATA_OK) {
    if (IsObjectDataValid(&state.data) || state.allocator.GetUsedSize() != state.emptyUsed) __builtin_trap();
    return 0;
  }
  volatile uint32_t sink = 0;
  for (int32_t g = 0; g < GetObjectDataHeaderWord(&state.data, 8); ++g) {
    const uint8_t* record = GetObjectGroupRecord(&state.data, g);
    if (record == nullptr) __builtin_trap();  // the reader promised every counted record
    uint8_t runs[8];
    CountGroupSubEntryRuns(runs, record);
    sink = sink + runs[7] + (TestObjectSubEntryBit(&state.data, runs[4]) ? 1u : 0u);
  }
  StageObjectSet& set = state.set;
  if (LoadStageObjects(&set, data, static_cast<uint32_t>(size)) != OBJECT_DATA_OK &&
      (set.groups != nullptr || set.entries != nullptr)) {
    __builtin_trap();
  }
  set.DetachObjects();
  if (state.allocator.GetUsedSize() != state.emptyUsed) __builtin_trap();
  return 0;
}
