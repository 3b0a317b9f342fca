#pragma once
// One step of a cursor-like counter within 0..limit - 1: up (StepCounterWrap)
// or down (StepCounterDownWrap). At an end the counter wraps to the other
// end only when `wrap` is set (the screens pass "pressed this frame", so a
// held key stops at the ends). True when the counter changed; a limit below
// 1 leaves it alone.

#include <cstdint>

inline bool StepCounterWrap(int32_t* counter, int32_t limit, bool wrap) {
  if (counter == nullptr || limit < 1) return false;
  const int32_t before = *counter;
  if (*counter < limit - 1) {
    *counter = *counter < 0 ? 0 : *counter + 1;
  } else if (wrap) {
    *counter = 0;
  }
  return *counter != before;
}

inline bool StepCounterDownWrap(int32_t* counter, int32_t limit, bool wrap) {
  if (counter == nullptr || limit < 1) return false;
  const int32_t before = *counter;
  if (*counter > 0) {
    *counter = *counter >= limit ? limit - 1 : *counter - 1;
  } else if (wrap) {
    *counter = limit - 1;
  }
  return *counter != before;
}
