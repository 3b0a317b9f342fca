#pragma once
// The battle data block and the battle HUD's unit operations, as the game
// data's battle rules (side-leader stats, item effects, unit stats) reach
// them. Both subsystems sit above this library, so the battle code gives one
// table of its operations, the StateServices member `battleData`
// (state_services.h); it answers while a battle's data exists.
//
// Sections: the table, side records, units, items and the tally, the battle
// request's companion list.
//
// With a member of the table left null, that part of the battle does not
// exist: queries answer their "nothing" value (no leader unit, no
// character, 0.0) and operations report false without changing anything,
// so a rule never counts an effect that was not applied.

#include <cstdint>

inline constexpr int32_t kBattleUnitCount = 150;
inline constexpr int32_t kBattleCompanionCount = 3;

// The gauge of a side record: the stored and current level bytes and the
// float counter that fills the gauge.
struct BattleSideGauge {
  uint8_t storedLevel;
  uint8_t currentLevel;
  float counter;
};

// ---------------------------------------------------------------- the table
// Sides are 0 (player) and 1 (enemy); units 0..149. The wrappers below
// check sides and units before they call a member, so a member is only
// ever asked about a side 0..1 and a unit 0..149.
struct BattleDataServices {
  // The unit that leads the side; anything outside 0..149 means none.
  int32_t (*getLeaderUnit)(int32_t side);
  // Side records; each false when the side does not exist.
  bool (*readGauge)(int32_t side, BattleSideGauge* gauge);
  bool (*writeGauge)(int32_t side, const BattleSideGauge* gauge);
  bool (*runGauge)(int32_t side, int32_t amount);
  bool (*setSideRankBonus)(int32_t side, int32_t bonus);
  float (*getSideItemFactor)(int32_t side);
  // Units: the character the unit carries (any value; 0..2359 names one),
  // its maximum, its stat, and its current strength (the adder clamps the
  // sum to the unit's maximum).
  int32_t (*getUnitCharacter)(int32_t unit);
  float (*getUnitMaximum)(int32_t unit);
  void (*setUnitStat)(int32_t unit, float value);
  void (*addUnitStrength)(int32_t unit, float amount);
  void (*setUnitStrength)(int32_t unit, float value);
  // Items: the weapon of items 29..48 given to a side; the item registered
  // on a side's effect list (false when the side has none); the
  // additional-content item hook of items 53..82.
  bool (*grantWeapon)(int32_t side, int32_t weapon);
  bool (*registerItemEffect)(int32_t side, int32_t item, int32_t unit);
  void (*runDlcItemHook)(int32_t item, int32_t unit);
  // The battle tally and the index that selects what it counts.
  int32_t (*getTallyIndex)();
  void (*incrementTally)();
  // The battle request's companion list: three officers (or -1) per side.
  bool (*writeCompanions)(int32_t side, const int16_t* companions);
};

// ------------------------------------------------------------ side records
// Side 0 or 1; -1 without a leader unit 0..149.
int32_t GetBattleLeaderUnit(int32_t side);
// 0 when the unit leads side 0, 1 when it leads side 1 (side 0 is asked
// first); -1 when it leads neither or is outside 0..149.
int32_t GetBattleUnitSide(int32_t unit);
bool ReadBattleSideGauge(int32_t side, BattleSideGauge* gauge);
bool WriteBattleSideGauge(int32_t side, const BattleSideGauge& gauge);
bool RunBattleSideGauge(int32_t side, int32_t amount);
// Copies the stored level into the current level and clears the counter.
bool RefillBattleSideGauge(int32_t side);
bool SetBattleSideRankBonus(int32_t side, int32_t bonus);
// The side's item factor; 1.0 without one.
float GetBattleSideItemFactor(int32_t side);

// ------------------------------------------------------------------- units
// The unit's character as the battle data holds it; -1 without one.
int32_t GetBattleUnitCharacter(int32_t unit);
// False, nothing changed, for a unit outside 0..149 or a missing operation.
bool GetBattleUnitMaximum(int32_t unit, float* maximum);
bool SetBattleUnitStat(int32_t unit, float value);
bool AddBattleUnitStrength(int32_t unit, float amount);
bool SetBattleUnitStrength(int32_t unit, float value);

// --------------------------------------------------------- items and tally
bool GrantBattleWeapon(int32_t side, int32_t weapon);
bool RegisterBattleItemEffect(int32_t side, int32_t item, int32_t unit);
bool RunBattleDlcItemHook(int32_t item, int32_t unit);
// -1 without a tally.
int32_t GetBattleTallyIndex();
bool IncrementBattleTally();

// -------------------------------------------- the request's companion list
bool WriteBattleCompanions(int32_t side, const int16_t (&companions)[kBattleCompanionCount]);
