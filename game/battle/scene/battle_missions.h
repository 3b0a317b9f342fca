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

// Every mission of `map` whose kind is 0..22 and whose state is neither
// achieved nor failed. Nothing for a null map.
void UpdateMissions(BattleMapRecord* map, const MissionRuleInputs& inputs);

// The missions of `map` whose kind word is 0..99 (an entry the battle set
// up): a battle that has one starts from its preparation without asking
// first. 0 for a null map.
int32_t CountMapRecordEntries(const BattleMapRecord* map);
