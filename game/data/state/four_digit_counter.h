#pragma once
// FourDigitCounter: a 16-bit count that the realm rules keep below 9,999, so
// that it always fits the four digits it is shown with.

#include <cstdint>

inline constexpr int32_t kFourDigitCounterMax = 9998;

struct FourDigitCounter {
  uint16_t value;
};
static_assert(sizeof(FourDigitCounter) == 2);

// Stores 0..9,998; other values and a null counter ignored.
void SetFourDigitCounter(FourDigitCounter* counter, int32_t value);
// Unsigned, as stored; 0 for a null counter.
int32_t GetFourDigitCounter(const FourDigitCounter* counter);
