#pragma once
// The strength rank (0..30) a free battle hands the battle: how much
// stronger the enemy side is than the player's, from the battle set-up, or
// for a request battle from its scenario's stage information record.
//
// Threads: the thread that prepares the battle.

#include <cstdint>

struct BattleSetup;
struct StageInfoTable;

inline constexpr int32_t kStrengthRankMax = 30;

// The rank byte (byte 3) of the stage information record of the set-up's
// scenario; a byte above 31 counts as 255; halved and kept within 0..30.
// 0 without a set-up, a table or a record for the scenario.
int32_t GetScenarioStrengthRank(const BattleSetup* setup, const StageInfoTable* table);
int32_t GetScenarioStrengthRank(const BattleSetup* setup);
// (side 1's unit sum x 5 + its officers x 10,000) / (side 0's unit sum x 2
// + its officers x 4,000), halved and kept within 0..30; officers counted
// over the 20 slots of each side. A side 0 with neither units nor officers
// gives 30 against any enemy and 0 against none (rather than a division by
// zero). 0 without a set-up.
int32_t GetSetupStrengthRank(const BattleSetup* setup);
