// The IK definition file read from outside bytes into the actors' full-body
// IK work area: entry count and offsets checked against the file, rows
// converted into records of the work area's main allocator. The tear-down
// must give the program heap back every byte the set-up took.
//
// Input: the definition file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/actor/core/fb_ik_work_area.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  fuzz::EnsureWorld();
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  auto area = std::make_unique<FbIkWorkArea>();
  SetUpFbIkWorkAreaFromBytes(area.get(), data, static_cast<uint32_t>(size));
  for (int32_t i = 0; i < kFbIkDefinitionTables; ++i) {
    for (int32_t r = 0; r < area->definitionCounts[i]; ++r) {
      if (area->definitions[i][r].zero[0] != 0) std::abort();
    }
  }
  TearDownFbIkWorkArea(area.get());
  if (GetProgramHeap().heap.GetFreeBytes() != before) {
    std::fprintf(stderr, "fuzz: the IK work area kept program heap bytes\n");
    std::abort();
  }
  return 0;
}
