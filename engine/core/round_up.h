#pragma once
// Rounding helpers for sizes and counts. Both return 0 when the rounded value
// does not fit in 32 bits.

#include <bit>
#include <cstdint>

// The smallest power of two >= n (1 for n = 0); 0 above 2^31, rather than
// the small value that 2n - 1 would wrap to.
constexpr uint32_t RoundUpToPowerOfTwo(uint32_t n) {
  if (n == 0) return 1;
  if (n > 0x80000000u) return 0;
  return std::bit_floor(2 * n - 1);
}

// n rounded up to a multiple of 4; 0 above 0xFFFFFFFC, where n + 3 wraps.
constexpr uint32_t RoundUpTo4(uint32_t n) { return (n + 3) & ~3u; }
