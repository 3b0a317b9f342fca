#pragma once
// FillPositionValueInfo: the value and stat additions that the battle
// preparation gives an officer fielded at a position and level. The battle
// preparation code owns those tables and sits above this library; its query
// is the StateServices member `positionValue` (state_services.h). Without it
// there is no answer: FillPositionValueInfo reports false and callers apply
// nothing that depends on it.

#include <cstdint>

struct PositionValueInfo {
  int32_t value;       // the officer's total at that position and level
  int32_t statAdd[3];  // additions to stats W1, W2 and W3
};

// Fills `out` for (position, level) and returns true, or returns false.
using PositionValueQuery = bool (*)(int32_t position, int32_t level, PositionValueInfo* out);

// The query's answer; false, with `out` untouched, for a null
// `out`, without a query or when the query has no answer.
bool FillPositionValueInfo(int32_t position, int32_t level, PositionValueInfo* out);
