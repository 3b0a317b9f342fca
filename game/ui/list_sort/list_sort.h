#pragma once
// The shared orderings of id lists. Callers collect candidates into a
// local array, shuffle it, then sort it with their comparators; the
// shuffle decides the order among candidates no sort separates.
//
// The shuffle steps the one shared random generator (engine/core) and
// reads and writes its seed without a lock, like every other user: it
// runs on the thread of its caller (realm rules, screens, the battle
// frame's step).

#include <cstdint>

// Shuffles `count` 32-bit values of `ids` in place, Fisher-Yates from the
// top down: for n = count .. 2 one generator step, j = (seed >> 16) mod n,
// element n - 1 swapped with element j. The generator advances exactly
// count - 1 times; with a count below 2 (or null ids) nothing changes and
// the seed is left alone.
void ShuffleIds(int32_t count, int32_t* ids);
