// A curve resource as the event, demo and effect code will meet it: the
// table built from it, every row evaluated across and beyond its keys, and
// the table released.
//
// Input: the resource.

#include <cstdint>

#include "game/data/state/curve_table.h"
#include "tests/support/test_allocator.h"

namespace {

constexpr float kProbes[] = {-1.0e30f, -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 100.0f, 1.0e30f};
constexpr uint32_t kMostRows = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  TestAllocator allocator;
  CurveTable table;
  table.allocator = &allocator;
  if (InitCurveTable(&table, data, static_cast<uint32_t>(size))) {
    volatile float sink = 0;
    for (int32_t r = -1; r <= static_cast<int32_t>(table.rowCount) && r < static_cast<int32_t>(kMostRows); ++r) {
      for (const float x : kProbes) sink = sink + GetCurveValue(r, &table, x);
    }
  }
  ReleaseCurveTable(&table);
  // A failed build allocates nothing, a release gives everything back.
  if (allocator.LiveBlocks() != 0 || allocator.BadFrees() != 0) __builtin_trap();
  return 0;
}
