#pragma once
// The battle data block's life in a battle scene: made on the program heap
// and published when the scene is entered (AllocBattleData,
// SetupBattleData), its work objects returned (ReleaseBattleWork) and the
// block freed (ReleaseBattleSystems) when the scene is left.
//
// Runs on the thread that steps the scene while the battle does not run;
// the program heap's lock is held only around each single allocation.
//
// The simulation block is made (when absent) and made ready for a new
// battle by SetupBattleData and freed by ReleaseBattleWork
// (game/battle/sim/battle_sim_block.h), so every set-up has one; when the
// heap has no room for it the battle carries on without it. The battle event system is taken and
// set up afresh by SetupBattleData and released by ReleaseBattleWork; the
// vision map set (game/battle/ai/vision_map_set.h), the vision marker pool
// and the emplacement and reinforcement tables live from
// AllocBattleSystems to ReleaseBattleSystems, and so do the sort worker's
// shared record and its "SortGroupUnit" thread and the node action table
// (node_action_table.h). SetupBattleData fills the
// unit queue with all 150 unit indices, the free-group ring with every
// group and the army pool with the reinforcement armies. The static
// message table (battle_message_table.h) is built and stood on its cleared
// static buffer by every set-up, and an owned table of it given back by
// ReleaseBattleWork. The other battle work
// objects (the status table and the auxiliary record) are not built: the
// set-up and release make and free none of them. The switch table is the battle
// tables' stage object table (switch_table.h): the battle files' load
// clears and fills it, ReleaseBattleWork clears it with the battle tables.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/sim/base_route_work.h"
#include "game/battle/sim/route_table_build.h"

// The work buffers' sizes.
inline constexpr uint32_t kBattleWorkBufferBytes[3] = {10272, 30752, 204832};
inline constexpr uint32_t kBattleSmallWorkBytes = 1;
inline constexpr uint32_t kBattleWorkBlockBytes = 32;
inline constexpr int32_t kBattlePermutationCount = 2;

// Null (nothing done) when a block exists already, and when the program
// heap has too little room (the pointer then stays null). Otherwise the
// constructed block, published as the battle data pointer.
BattleDataBlock* AllocBattleData();
// The block prepared for a new battle: the seed stored, the work buffers
// taken (a pointer stays null when the heap has no room), the static player
// block made current, the simulation block made when absent and set up
// (its player slots' two draws are the set-up's first), the message table
// and the battle event system set up afresh, the map record's run-time
// part and the records set up, the route-table state, the base hop and
// distance tables and the 32-byte work block taken when absent, and in a
// resumed battle (game-mode flag 0x20000) the simulation given its saved
// records (RestoreSimBlock).
void SetupBattleData(BattleDataBlock* block);
// Returns what SetupBattleData took, last made first: the scratch blocks
// and route state, the event system with its queues, the message table's
// owned table, the simulation block, the current player block (forgotten),
// then the block's tables and its own buffers. Tolerates absent objects,
// so a set-up the heap cut short at any step is released whole, once.
void ReleaseBattleWork(BattleDataBlock* block);
// The block's allocation and the set-up (the simulation block with it), then
// the sort worker's record, the node action table, the vision map set
// (made and initialised), the emplacement and reinforcement tables, the
// vision marker pool, the stratagem board, the battle object table and the
// event slot table, as the scene's enter runs them.
void AllocBattleSystems();
// The event slot table, the battle object table, the stratagem board, the
// vision marker pool, the reinforcement and emplacement tables, the vision
// map set and the node action table released, the sort worker stopped and
// its record freed, then ReleaseBattleDataBlock(true).
void ReleaseBattleSystems();
// The battle data block freed on the program heap and its pointer cleared,
// its tables and its own buffers released first; with `withWork`,
// ReleaseBattleWork runs first instead (it releases them too). Nothing
// without a block, but ReleaseBattleWork still runs.
void ReleaseBattleDataBlock(bool withWork);

// The route-table state (route_table_build.h), the base hop and distance
// tables and the 32-byte work block; null outside a set-up.
RouteBuildState* GetRouteTableState();
BaseRouteWork* GetBaseRouteWork();
void* GetBattleWorkBlock();

// The battle's work objects on the program heap, each made when absent
// (true when it exists after the call; a heap without room leaves it
// absent) and freed when present (a second release does nothing): the
// route-table state, the 32-byte work block (the small scratch) and the
// players' 128-byte scratch. The set-up makes the first two and
// ReleaseBattleWork frees all three; the players' scratch is made by
// whoever first needs it.
inline constexpr uint32_t kPlayerScratchBytes = 128;
bool CreateRouteBuildState();
void ReleaseRouteBuildState();
bool CreateSmallScratch();
void ReleaseSmallScratch();
bool CreatePlayerScratch();
void ReleasePlayerScratch();
void* GetPlayerScratch();
