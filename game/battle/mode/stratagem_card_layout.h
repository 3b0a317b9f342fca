#pragma once
// Where the battle screen's stratagem display puts its cards: one row of
// six large cards, or two rows of six smaller ones with a band between
// them, as the battle state's rows byte says. The battle HUD aims its
// effects at a card's centre.

#include <cstdint>

struct StratagemCardRect {
  int32_t x, y, width, height;
};

inline constexpr int32_t kStratagemCardSlots = 6;
inline constexpr int32_t kStratagemTwoRowEntries = 13;
// The one-row layout: six 128 x 180 cards at y = 373.
extern const StratagemCardRect kStratagemOneRowCards[kStratagemCardSlots];
// The two-row layout: entries 0..5 the upper cards (y = 98), entry 6 the
// band between the rows, entries 7..12 the lower cards (y = 418).
extern const StratagemCardRect kStratagemTwoRowCards[kStratagemTwoRowEntries];

// The battle state byte that selects the two-row layout (0 one row), set
// by the stratagem display.
uint8_t& StratagemCardRowsFlag();

// The centre (x + width / 2, y + height / 2, halved in integers) of card
// slot 0..5: from the one-row layout while the rows byte is clear, else
// from the upper row (lower 0) or the lower row. False, `out` untouched,
// for a slot outside 0..5.
bool GetStratagemCardCentre(int32_t slot, float out[2], int32_t lower);
