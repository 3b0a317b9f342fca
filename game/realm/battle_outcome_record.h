#pragma once
// BattleOutcomeRecord: what a realm battle hands back per side: for each of
// the 20 member entries the officer and the signed amount the battle moved
// for him (troops won or lost), which the realm settles into the funds.

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kBattleOutcomeSides = 2;
inline constexpr int32_t kBattleOutcomeEntries = 20;

struct BattleOutcomeEntry {
  int16_t officer;  // 0..2102, anything else: no member
  int16_t amount;
};
static_assert(sizeof(BattleOutcomeEntry) == 4);

struct BattleOutcomeRecord {
  BattleOutcomeEntry sides[kBattleOutcomeSides][kBattleOutcomeEntries];
};
static_assert(sizeof(BattleOutcomeRecord) == 160);
static_assert(offsetof(BattleOutcomeRecord, sides[1]) == 80);
