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

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_table_readers.h"

inline constexpr int32_t kSwitchPendingWords = kStageObjectEntries / 8;

// The battle's switch table: the battle tables' stage object table.
StageObjectTable* GetSwitchTable();

// Nothing without a table or a block, or with game-mode flag 0x20000 (a
// resumed battle keeps the state it saved). Otherwise every pending entry,
// word by word and bit by bit from bit 0, is cleared from the pending set
// and applied to `block` (entry 8 x word + bit of the 600 read as one
// run): its event bit (modulo 32) set or cleared, then its route link
// changes made on both ends of each link (ApplyRouteLinkEdits, which
// restarts the route tables' build when a link opened or closed). The
// stage object of an entry is not refreshed: the stage
// set's objects are not built.
void ApplyPendingSwitches(StageObjectTable* table, BattleDataBlock* block);
