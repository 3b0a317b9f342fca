#pragma once
// The battle's missions: once a frame, every running mission of the map
// record is measured against its counter, the sides' strengths or the
// battle tick counter and marked achieved or failed; its current value
// follows what it counts.
//
// Runs on the thread that steps the scene, inside the battle records' step
// (UpdateBattleData), after the map record's objectives.

#include <cstdint>

struct BattleMapRecord;

inline constexpr int32_t kMissionRunning = 0;
inline constexpr int32_t kMissionAchieved = 1;
inline constexpr int32_t kMissionFailed = 2;

struct MissionRuleInputs {
  uint32_t tick = 0;        // the battle tick counter
  int32_t battleKind = -1;  // 0..11 ordinary battles, 12 special; -1 none
  // A side's strength in percent of its opening strength. Null: the
  // missions on the sides' strengths (kinds 4, 8 and 20) wait.
  int32_t (*sideStrengthPercent)(int32_t side) = nullptr;
  // The mission end step, handed the mission's argument and the state it
  // ends in. Null: the missions that end through it (kinds 21 and 22) wait.
  void (*missionEnd)(int32_t argument, int32_t state) = nullptr;
};

// The army flags (first word) the objective tables give: an objective
// army of side 1's table, and one of the first player's own side's.
inline constexpr uint32_t kArmyFlagObjective = 0x40u;
inline constexpr uint32_t kArmyFlagOwnObjective = 0x80u;
// The armies a page may name, and those an active page without armies
// stands for.
inline constexpr int32_t kObjectiveArmyLimit = 120;
inline constexpr int32_t kObjectiveDefaultArmies = 100;

// The two objective tables of `map`, each on the page its index picks
// (a table whose index names no page is left alone); `firstPlayerSide` is
// the first player's side (2 none). Table 0 is side 1's objectives with
// kArmyFlagObjective, table 1 the first player's own side's with
// kArmyFlagOwnObjective:
// - an active page clears its flag and map mark (SetArmyHold off) from
//   each listed army 0..119 that is on a side and not excluded (second
//   flags 0x100), or from armies 0..99 when it lists none; when exactly
//   one of them is of the table's side kind (another side than the first
//   player's for table 0, the first player's for table 1) and not out, it
//   gets the flag and the mark back; the table's side (side 1, the first
//   player's) has its five key armies cleared to 250;
// - an inactive page gives each listed army 0..119 the flag and the mark,
//   and the listed armies become the table side's key armies, the rest of
//   the five 250.
// The mark goes only to armies in play (SetArmyHold). Nothing for a null
// map.
void UpdateMapObjectives(BattleMapRecord* map, int32_t firstPlayerSide);

// Every mission of `map` whose kind is 0..22 and whose state is neither
// achieved nor failed. Nothing for a null map.
void UpdateMissions(BattleMapRecord* map, const MissionRuleInputs& inputs);

// The missions of `map` whose kind word is 0..99 (an entry the battle set
// up): a battle that has one starts from its preparation without asking
// first. 0 for a null map.
int32_t CountMapRecordEntries(const BattleMapRecord* map);
