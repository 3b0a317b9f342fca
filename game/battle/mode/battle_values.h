#pragma once
// Small checks and values every battle folder shares: side numbers, closed
// ranges, finite float runs and the army flags read across the battle.

#include <cmath>
#include <cstdint>

#include "game/battle/mode/battle_none_values.h"

// A side number: 0 or 1.
inline constexpr bool IsSide(int32_t side) { return side == 0 || side == 1; }

// `v` within [low, high], both ends included.
inline constexpr bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Every one of the `n` floats at `v` is finite.
inline bool Finite(const float* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// An army's flag bits 0..2: any of them keeps the army out of play (gone,
// withdrawn or held off the field).
inline constexpr uint32_t kArmyOutOfPlay = 0x7u;
// An army's second flag word bit 8: a player leads the army.
inline constexpr uint32_t kPlayersArmy = 0x100u;

// A base's garrison army: kFirstGarrisonArmy + base for the first side (or
// camp), kSecondGarrisonArmy + base for the other.
inline constexpr int32_t kFirstGarrisonArmy = 142;
inline constexpr int32_t kSecondGarrisonArmy = 162;
inline constexpr int32_t kFirstGarrisonArmies[2] = {kFirstGarrisonArmy, kSecondGarrisonArmy};
// The garrison armies of one side: one per base.
inline constexpr int32_t kGarrisonArmiesPerSide = 20;
// The base whose garrison army `army` is, for either side (142..161 and
// 162..181 both give 0..19); 20 (no base) for any other army.
// Counted unsigned, so an army far below 142 cannot wrap into the range.
inline constexpr int32_t BaseIndexFromArmy(int32_t army) {
  const uint32_t index = static_cast<uint32_t>(army) - static_cast<uint32_t>(kFirstGarrisonArmy);
  return index < 2u * kGarrisonArmiesPerSide ? static_cast<int32_t>(index % kGarrisonArmiesPerSide)
                                             : kGarrisonArmiesPerSide;
}
