#pragma once
// WorkCounter16: a 16-bit count that the realm rules keep below 9,999, so
// that it always fits the four digits it is shown with.

#include <cstdint>

inline constexpr int32_t kWorkCounter16Max = 9998;

struct WorkCounter16 {
  uint16_t value;
};
static_assert(sizeof(WorkCounter16) == 2);

// Stores 0..9,998; other values and a null counter ignored.
void SetWorkCounter16(WorkCounter16* counter, int32_t value);
// Unsigned, as stored; 0 for a null counter.
int32_t GetWorkCounter16(const WorkCounter16* counter);
