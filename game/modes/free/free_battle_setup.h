#pragma once
// What the free battle sheets write into the battle set-up and share: the
// set-up header of a free battle, the empty set-up a sheet starts from, the
// officer level choices and the troop formula.
//
// The header's named values land in the set-up's parameter record: the
// scenario id in the first word, the stage in the second, the word after
// the stage in the third, the land and the difficulty where
// free_battle_setup_bytes.h keeps them, the control bytes in byte A and
// byte B. Per side the commander is the side officer, the two side
// attributes the two colour bytes and the side mode the small byte.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

struct BattleSetup;

inline constexpr int32_t kFreeLastStage = 179;
inline constexpr int32_t kFreeTroopCap = 10000;
inline constexpr int32_t kFreeLevelChoices = 7;  // six levels and "random"
inline constexpr int32_t kFreeRandomLevelChoice = 6;
inline constexpr int32_t kFreeDifficulties = 5;
inline constexpr int32_t kFreeBalances = 5;  // troop balances

inline constexpr bool IsFreeStage(int32_t stage) { return stage >= 0 && stage <= kFreeLastStage; }

// The sheets' value rows step round their choices 0..last.
inline constexpr int32_t StepFreeChoiceUp(int32_t value, int32_t last) { return value >= last ? 0 : value + 1; }
inline constexpr int32_t StepFreeChoiceDown(int32_t value, int32_t last) { return value <= 0 ? last : value - 1; }
inline constexpr int32_t StepFreeChoice(int32_t value, int32_t last, bool up) {
  return up ? StepFreeChoiceUp(value, last) : StepFreeChoiceDown(value, last);
}

// A sheet's cursor one row up or down among `rows` rows; past either end it
// wraps only when asked, else it stays.
inline constexpr int32_t MoveFreeSheetRow(int32_t row, int32_t rows, bool up, bool wrap) {
  if (up) return row > 0 ? row - 1 : (wrap ? rows - 1 : row);
  return row < rows - 1 ? row + 1 : (wrap ? 0 : row);
}

// The value rows every free sheet opens with, stepped one choice up or
// down: 0 the difficulty, 1 the ally level, 2 the enemy level. The battle
// request carries the difficulty from the moment it is chosen, so the
// menu's preview agrees with the sheet. False on any other row.
struct FreeLevelRows {
  int32_t* difficulty;
  int32_t* allyLevel;
  int32_t* enemyLevel;
};
bool StepFreeLevelRow(int32_t row, bool up, const FreeLevelRows& values);

// The officer level value of a level choice: 0, 4, 9, 19, 54, 98 for 0..5
// (levels 1, 5, 10, 20, 55, 99 as shown), a random one of those six for 6
// (one generator step), 10 for any other choice.
int32_t GetFreeLevelValue(int32_t choice);

// The whole set-up cleared, its side pair initialised, its pending flag
// cleared and both sides' slots emptied. Nothing without a set-up.
void ResetFreeBattleSetup();

struct FreeSetupHeader {
  int32_t scenarioId = 0;
  int32_t battleKind = 0;
  int32_t wordAfterStage = -1;
  bool writeLand = true;  // request battles leave the land byte alone
  int32_t land = 255;
  int32_t stageId = -1;  // written only when 0..179
  int32_t control = 0;
  int32_t secondControl = 0;
  int32_t sideMode[2] = {0, 0};
  int32_t difficulty = 0;
};
// Written through the set-up's own setters, so a value outside a field's
// range there (a scenario id from 256, a side mode from 127) leaves that
// field as it was; the screens only write values inside them.
void WriteFreeSetupHeader(BattleSetup* setup, const FreeSetupHeader& header);
// The named header values read back (the inverse of the write), for the
// screens after the battle and for tests.
FreeSetupHeader ReadFreeSetupHeader(const BattleSetup* setup);

// The troops of one officer: (base + level x (10 for a general, else 4))
// x percent x 10 / 100, truncated towards zero and capped at 10,000.
int32_t FreeOfficerTroops(int32_t base, int32_t level, bool general, int32_t percent);
// The troop base of an officer: the second word of its record; 0 for no
// officer.
int32_t FreeOfficerTroopBase(int32_t officer);

// Every person 0..2102 that may take part, shuffled with the shared
// generator; returns the count.
int32_t ListShuffledFreePersons(int32_t* ids);

// The two armies of an army battle as the army sheet and the position
// window hold them: eight officer ids per army (-1 empty) and each army's
// general slot (-1 none). The player's army is side 0 of the set-up.
struct FreeArmyColumns {
  int32_t* armyA;
  int32_t* armyB;
  int32_t* generalA;
  int32_t* generalB;
};
// Army A from side 0 when the player leads it, else from side 1; army B
// from the other: the first eight slots' officers, the general the last of
// them with the general bit. False, changing nothing, without a set-up.
bool ReadFreeArmiesFromSetup(bool playerInArmyA, const FreeArmyColumns& columns);
// Both armies as member records with the given troops: the player mark 1
// on slot 0 of the player's army (2 on its slot 1 with `twoPlayers`), 0 on
// the other set slots, -1 on empty ones; the general's role on each
// army's general slot; the player's army as side 0.
void WriteFreeArmyColumnsToSetup(const int32_t* armyA, const int32_t* armyB, int32_t generalA, int32_t generalB,
                                 bool playerInArmyA, bool twoPlayers, const int32_t* troopsA,
                                 const int32_t* troopsB);
