#pragma once
// The decimal digits the HUD's counters draw, units first.

#include <cstdint>

// The digits of n >= 0 without leading zeros (at least 1, at most `most`).
inline int32_t HudDigitCount(int32_t n, int32_t most) {
  int32_t digits = 1;
  while (n >= 10 && digits < most) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Digit k of n >= 0 (k = 0 the units).
inline int32_t HudDigitAt(int32_t n, int32_t k) {
  for (int32_t i = 0; i < k; ++i) n /= 10;
  return n % 10;
}
