#pragma once
// The battle's switches: the entries of the stage object table that the
// battle files fill (battle_table_readers.h, three groups of 200) and the
// pending set of the first 200. A switch refreshes a stage object, sets or
// clears one bit of the battle's event bit word and changes up to ten
// route links; the route preparation applies the pending ones
// (ApplyPendingSwitches).
//
// The table lives with the battle tables (GetBattleTables): each battle
// files' load clears and fills it, and the battle's release clears it.
//
// A switch's stage object (an object id below 200) is refreshed through
// BattleSceneServices::refreshSwitchObject, which waits for the stage
// set's objects: until they exist no object is refreshed.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_table_readers.h"

inline constexpr int32_t kSwitchPendingWords = kStageObjectEntries / 8;

// The battle's switch table: the battle tables' stage object table.
StageObjectTable* GetSwitchTable();

// Nothing without a table or a block, with game-mode flag 0x20000 (a
// resumed battle keeps the state it saved) or while the application is
// busy (TestAppBusyState: the set stays pending). Otherwise every pending entry,
// word by word and bit by bit from bit 0, is cleared from the pending set
// and applied to `block` (entry 8 x word + bit of the 600 read as one
// run): its stage object refreshed, its event bit (modulo 32) set or
// cleared, then its route link changes made on both ends of each link
// (ApplyRouteLinkEdits, which restarts the route tables' build when a link
// opened or closed).
void ApplyPendingSwitches(StageObjectTable* table, BattleDataBlock* block);

// The switches brought into the state the battle's files give them when
// the battle begins (the scene's begin step runs it, except in a resumed
// battle, which keeps what it saved, and while the application is busy).
// Each of the first 200 entries whose second byte is 1, in entry order:
// while game-mode flag 0x8000 (A) is set it is only marked pending (bit
// n mod 8 of pending word n / 8), for the route preparation to apply;
// otherwise it is applied at once as a pending one would be. Nothing
// without a table or a block.
void SyncSwitchStates(StageObjectTable* table, BattleDataBlock* block);

// Entry `entry` (0..199) of group `group` (0..2) switched on the battle
// data (GetBattleDataBlock): applied at once as a pending one would be, or,
// while game-mode flag 0x8000 (A) is set, only marked pending. The pending
// set holds the first group only, so an entry of a later group cannot wait
// there: under the flag it is refused. Without battle data (a realm event's
// stage, which loads this table too) an entry applied at once only
// refreshes its stage object. False without a table, for a group or an
// entry out of range, or a refused entry.
bool ApplyEventSwitch(int32_t group, StageObjectTable* table, int32_t entry);
