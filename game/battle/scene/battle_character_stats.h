#pragma once
// The battle's character stats: before the soldier resources are asked
// for, the character rows are put back to their defaults, the realm
// officers' own stats copied into their rows (not in demo battles), and
// the battle's rows scaled by the difficulty.
//
// Runs in the resource load job on background reader 0, before the
// battle's first frame; nothing else touches the character table then.

#include <cstdint>

struct CharacterTable;

inline constexpr int32_t kBattleDifficultyLevels = 6;
// The three difficulty factors the scaled rows' stats take (stat 1, 2, 3):
// (bonus + table[level])^2 / 1000 in single precision. A level outside
// 0..5 reads as 0.
struct BattleStatFactors {
  float attack = 0.0f;
  float defence = 0.0f;
  float third = 0.0f;
};
BattleStatFactors BattleDifficultyFactors(int32_t level, int32_t bonus);

// The scaled row sets beside rows 0..849: the fixed battle characters.
inline constexpr int32_t kScaledFixedRows = 850;
inline constexpr int32_t kScaledRowsA[2] = {2060, 2110};
inline constexpr int32_t kScaledRowSingle = 2126;
inline constexpr int32_t kScaledRowsB[2] = {2258, 2296};
// Rows whose class byte is kRaisedClass first gain level x 50 on their
// third and fourth stats.
inline constexpr int32_t kRaisedClassRows[2] = {2111, 2125};
inline constexpr int32_t kRaisedClass = 9;
inline constexpr int32_t kRaisedClassStep = 50;
inline constexpr int32_t kRealmCharacterSlots = 1200;

// The parts of other owners the step asks. A null member is a part not
// built: its rows are left as the defaults give them.
struct BattleCharacterStatOps {
  // The game-mode state's difficulty level (0..5) and bonus word. Null
  // or false: the stats step does not run and the rows keep what they
  // hold.
  bool (*difficulty)(int32_t* level, int32_t* bonus) = nullptr;
  // The realm officers in play (person below 2,270, presence 1) copy their
  // own stats into their character rows.
  void (*copyOfficerStats)(CharacterTable* table) = nullptr;
  // The character rows of the realm characters in use whose officer is
  // below 2,103, written to `rows` (at most kRealmCharacterSlots); the
  // count.
  int32_t (*realmCharacterRows)(int32_t* rows) = nullptr;
};

// The whole step on the character table with difficulty `level` (0..5)
// and `bonus`: defaults, the officers' stats unless `demo`, then the
// scaling of rows 0..849, the realm characters' rows, 2060..2110, 2126,
// 2258..2296 and 2111..2125 (a row of the raised class, the byte that
// runs 0..9, gains first). Nothing without a character table.
void ApplyBattleCharacterStats(int32_t level, int32_t bonus, bool demo, const BattleCharacterStatOps& ops);
