#pragma once
// The battle data preparation: the one-time step that brings the battle
// data block from its set-up state to the opening of the requested battle
// (PrepareBattleData), and the players' binding that follows it
// (PlaceBattleCameras). Run by the stage load job on background reader 0
// through CBattleMain::StepBattleData; the AI thread and the sort worker
// are idle then.
//
// The seeded steps run in a seed window: the shared generator's state is
// saved, replaced by the battle request's seed and put back afterwards, so
// one request prepares one opening whatever the generator held before.
//
// Built so far: the player records' reset, set-up and officer binding, the
// sides' set-up (with their hostile-side masks), the armies' deployment
// into the side lists, the kind-11 base owners, the side control flags and
// the level adjustment. The steps whose owners are not built are skipped
// where the sequence names them: the battle files' load (which today
// always fails, so a game's preparation ends after the player reset), the
// grid, area and route preparation, the ordering of base owners by route
// distance, the opening events, the simulation block and blocked cells,
// the garrisons, items, gate states and the resume; the cameras.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"

// Model rows of the two players.
inline constexpr int32_t kBattlePlayerModelRow1 = 2309;
// Values AssignPlayerOfficer gives a bound officer's counters.
inline constexpr int32_t kBoundOfficerCounters[2] = {500, 100};
inline constexpr int32_t kBoundOfficerLargeCounter = 100000;
// AdjustForModeLevel's rating step.
inline constexpr int32_t kModeLevelRatingStep = 75;

// The whole preparation on `block` (the current block when null).
void PrepareBattleData(BattleDataBlock* block);
// Steps 3 onward, once the battle files are in the block.
void PrepareLoadedBattleData(BattleDataBlock* block);

// Each side's six set-up values from the battle set-up's side header (its
// three id pairs); nothing without a battle set-up.
void CopySetupSideValues(BattleDataBlock* block);
// The player count (2 with game-mode flag 0x800000 or 0x1, else 1), each
// record's officer part reset, its player index and model row.
void SetupBattlePlayers(BattlePlayerBlock* players);
// Binds officer `officer` to player 0 or 1 (see the rules in the source).
void AssignPlayerOfficer(BattleDataBlock* block, BattlePlayerBlock* players, int32_t player,
                         int32_t officer);
// Player i (below the request's player count, 1 or 2) takes army i, its
// side and its group.
void BindPlayersToGroups(BattleDataBlock* block, BattlePlayerBlock* players, int32_t fromPlayer);
// Side 0's rating by the mode level and the flags, and at levels 3..5 the
// raised grades of a share of side 0's enemy armies (shared generator).
void AdjustForModeLevel(BattleDataBlock* block);
// Unless the current frame ended with 2, 4 or 5: the players bound to
// their groups and officers; with one player (and game-mode bit 23 clear)
// army 1 leaves play.
void PlaceBattleCameras(BattleDataBlock* block);
