/*
 * Turns a battle set-up into a rank by one of two routes: a stored byte looked up by the set-up's
 * first parameter word, or a weighted ratio of the two sides. Both halve their result and end in
 * the same clamp.
 */
#include "game/data/state/setup_strength_rank.h"

#include <algorithm>

#include "game/data/state/battle_setup.h"
#include "game/data/state/stage_info_record.h"

namespace {

constexpr int32_t kRankByteLast = 31;
constexpr int32_t kRankByteNone = 255;

int32_t ClampRank(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kStrengthRankMax)); }

int64_t CountSideOfficers(const BattleSetup* setup, int32_t side) {
  int64_t count = 0;
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) count += HasSlotOfficer(setup, side, slot) ? 1 : 0;
  return count;
}

}  // namespace

int32_t GetScenarioStrengthRank(const BattleSetup* setup, const StageInfoTable* table) {
  if (setup == nullptr || table == nullptr) return 0;
  const StageInfoRecord* record = GetStageInfoRecord(table, GetSetupParamFirstWord(setup));
  if (record == nullptr) return 0;
  int32_t rank = static_cast<uint8_t>(record->byte3);
  // Byte 31 gives 15, while 32 becomes 255, halves to 127 and is clamped to 30, so ranks 16 to 29
  // never come from here.
  if (rank > kRankByteLast) rank = kRankByteNone;
  return ClampRank(rank / 2);
}

int32_t GetScenarioStrengthRank(const BattleSetup* setup) {
  return GetScenarioStrengthRank(setup, GetStageInfoTable());
}

int32_t GetSetupStrengthRank(const BattleSetup* setup) {
  if (setup == nullptr) return 0;
  // Widened first because a side value above 429,496,729 times 5 would leave 32 bits.
  const int64_t enemy = static_cast<int64_t>(GetSideValue(setup, 1)) * 5 + CountSideOfficers(setup, 1) * 10000;
  const int64_t own = static_cast<int64_t>(GetSideValue(setup, 0)) * 2 + CountSideOfficers(setup, 0) * 4000;
  if (own <= 0) return enemy > 0 ? kStrengthRankMax : 0;
  // Both divisions truncate: enemy 100,000 over own 18,000 gives 5, then rank 2.
  return ClampRank(enemy / own / 2);
}
