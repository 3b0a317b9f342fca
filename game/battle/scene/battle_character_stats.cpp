/*
 * Rebuilds the character table's stats for one battle. ApplyBattleCharacterStats restores the
 * defaults, lets the officers' own stats replace them, then scales chosen rows by three factors
 * from BattleDifficultyFactors. The order matters: defaults applied later would wipe the copied
 * stats, and stats copied after the scaling would miss it.
 */
#include "game/battle/scene/battle_character_stats.h"

#include "game/battle/scene/officer_stat_scaling.h"
#include "game/data/state/character_record.h"

namespace {

// Levels 4 and 5 share the same bases in all three tables, so they give equal factors.
constexpr int32_t kAttackBase[kBattleDifficultyLevels] = {16, 20, 24, 34, 40, 40};
constexpr int32_t kDefenceBase[kBattleDifficultyLevels] = {25, 31, 36, 45, 50, 50};
constexpr int32_t kThirdBase[kBattleDifficultyLevels] = {10, 16, 22, 28, 34, 34};
// The raised class gains on stats 3 and 4 (indexes 2 and 3).
constexpr int32_t kRaisedStats[2] = {2, 3};

float Factor(int32_t bonus, int32_t base) {
  // Level 3 with bonus 0 gives an attack factor of 34 * 34 / 1000 = 1.156 and a third factor of 28
  // * 28 / 1000 = 0.784.
  const float sum = static_cast<float>(bonus) + static_cast<float>(base);
  return sum * sum / 1000.0f;
}

void ScaleRows(int32_t first, int32_t last, const BattleStatFactors& f) {
  // The last row is included, which is why the fixed rows are passed as 0 to kScaledFixedRows - 1.
  for (int32_t row = first; row <= last; ++row) ScaleOfficerStats(row, f.attack, f.defence, f.third);
}

}  // namespace

BattleStatFactors BattleDifficultyFactors(int32_t level, int32_t bonus) {
  const int32_t d = level >= 0 && level < kBattleDifficultyLevels ? level : 0;
  return BattleStatFactors{Factor(bonus, kAttackBase[d]), Factor(bonus, kDefenceBase[d]), Factor(bonus, kThirdBase[d])};
}

void ApplyBattleCharacterStats(int32_t level, int32_t bonus, bool demo, const BattleCharacterStatOps& ops) {
  CharacterTable* table = GetCharacterTable();
  if (table == nullptr) return;
  Character::RestoreDefaults(table);
  if (!demo && ops.copyOfficerStats != nullptr) ops.copyOfficerStats(table);
  const BattleStatFactors f = BattleDifficultyFactors(level, bonus);
  ScaleRows(0, kScaledFixedRows - 1, f);
  if (ops.realmCharacterRows != nullptr) {
    int32_t rows[kRealmCharacterSlots];
    const int32_t count = ops.realmCharacterRows(rows);
    // The second bound keeps the loop inside the array even if the returned count is larger.
    for (int32_t i = 0; i < count && i < kRealmCharacterSlots; ++i) {
      if (rows[i] >= 0 && rows[i] < kCharacterCount) ScaleOfficerStats(rows[i], f.attack, f.defence, f.third);
    }
  }
  ScaleRows(kScaledRowsA[0], kScaledRowsA[1], f);
  ScaleRows(kScaledRowSingle, kScaledRowSingle, f);
  ScaleRows(kScaledRowsB[0], kScaledRowsB[1], f);
  const int32_t d = level >= 0 && level < kBattleDifficultyLevels ? level : 0;
  for (int32_t row = kRaisedClassRows[0]; row <= kRaisedClassRows[1]; ++row) {
    CharacterRecord* record = GetCharacterRecord(table, row);
    if (record == nullptr) continue;
    if (record->byte36 == kRaisedClass) {
      for (const int32_t s : kRaisedStats) {
        // Level 3 adds 3 * 50 = 150 and level 0 adds nothing. The gain comes before the row's
        // scaling, so it is in the stats when they are scaled.
        const int32_t raised = record->stats[s] + d * kRaisedClassStep;
        // A sum outside the stat range keeps the stat as it was.
        if (raised >= kScaledStatLowest && raised <= kScaledStatHighest) record->stats[s] = static_cast<int16_t>(raised);
      }
    }
    ScaleOfficerStats(row, f.attack, f.defence, f.third);
  }
}
