#pragma once
// A HUD block drawn as one range: the draw list walks it from its first
// primitive with Next until the address after its last, so a member out
// of order or of the wrong size breaks the walk.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/ui/prim.h"

// The kinds of the primitives met walking from `first` with Next while
// below `end`; the walk must land exactly on `end`. A walk that never gets
// there stops after kMostRangePrims primitives.
inline constexpr size_t kMostRangePrims = 100000;
inline std::vector<uint32_t> PrimRangeKinds(const void* first, const void* end) {
  std::vector<uint32_t> kinds;
  const void* at = first;
  while (reinterpret_cast<uintptr_t>(at) < reinterpret_cast<uintptr_t>(end) && kinds.size() < kMostRangePrims) {
    CPrim* prim = const_cast<CPrim*>(static_cast<const CPrim*>(at));
    kinds.push_back(prim->header & kPrimKindMask);
    at = prim->Next();
  }
  EXPECT_EQ(at, end) << "the walk must land on the range's end";
  return kinds;
}
