#pragma once
// The character model table of the actor resource set (its third table,
// one 22-byte entry per appearance row) as the motion modules read it: the
// height percentage (the entry's first signed 16-bit field) of a body
// entry. Without the running set no entry answers.

#include <cstdint>

inline constexpr int32_t kCharaModelEntryBytes = 22;

// The height percentage of body entry `index` (0..2,917); false, out
// untouched, without the set or for another index.
bool CharaModelHeightPercent(int32_t index, int16_t* out);
