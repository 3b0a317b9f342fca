#pragma once
// The model resource rows of the actor resource set (its eighth table, one
// 104-byte row per resource id, GetResourceId of the Status module) as the
// pairs read them: the eight seat nodes at bytes 82..89. Without the
// running set no row answers.

#include <cstdint>

inline constexpr int32_t kModelRscRowBytes = 104;
inline constexpr int32_t kModelRscRowCount = 3600;
inline constexpr int32_t kModelRscSeatCount = 8;

// Seat node `seat` (0..7) of row `row` (0..3,599): a signed byte, negative
// for a missing seat. False, out untouched, without the set or outside.
bool ModelRscSeatNode(int32_t row, int32_t seat, int8_t* out);
