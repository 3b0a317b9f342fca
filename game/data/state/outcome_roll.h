#pragma once
// The three-flag outcome kind of the battle result screens and its random
// roll. A kind is a + 2b + 4c of three yes/no flags; each kind 0..7 rolls
// once on the shared random generator (r = next mod 100) and answers 0 or
// 1, with an out flag that marks the less likely answer of the uneven
// kinds.
//
// Threads: the thread that steps the screens; the generator is shared
// with every other roll, so the order of calls decides the outcomes.

#include <cstdint>

inline constexpr int32_t kOutcomeKindCount = 8;

// a + 2b + 4c, or -1 when any flag is neither 0 nor 1.
int32_t OutcomeKindFromFlags(int32_t a, int32_t b, int32_t c);

// One roll for kind 0..7:
//   kinds 0, 3, 4, 7: 1 when r >= 50; out flag 0;
//   kinds 1, 6: 1 when r >= 80; out flag 1 when the answer is 1;
//   kinds 2, 5: 1 when r >= 20; out flag 1 when the answer is 0.
// Another kind answers 0 with out flag 0 and leaves the generator alone.
// `outFlag` is written first (0) and may be null.
int32_t RollOutcomeByKind(uint8_t* outFlag, uint32_t kind);
