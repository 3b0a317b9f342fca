#pragma once
// The battle records' constructors and resets: the none values every other
// part of the battle tests for (army 250, group 600, unit 150, base 20,
// route node 128, area entry 24, side 2, officer and person -1, unused
// positions at x = z = 128000).
//
// A constructor writes a record the battle has not used yet; a reset puts a
// used record back for a new battle or when it is released, keeping what
// its argument says it keeps.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The keep-id argument of ResetSideRecord: the id word is left as it is.
inline constexpr int32_t kKeepSideId = 2;

// A side record back to its defaults: no main base, no key armies, empty
// lists, factor 1.0, unit words and the set-up's id pairs -1. `id` becomes
// the side's id word unless it is kKeepSideId.
void ResetSideRecord(BattleSideRecord* side, int32_t id);
// A cleared side record, reset, with the id word 2 (no side).
void ConstructSideRecord(BattleSideRecord* side);
// A cleared army record reset (ResetArmyRecord) with no officer (-1: an
// officer id of 250 would pass for a character).
void ConstructArmyRecord(BattleArmyRecord* army);
// A group's member pool emptied: every entry free, linked in order, no
// member counted.
void EmptyGroupPool(BattleGroupRecord* group);
// A group record back to its defaults with its pool emptied; `index` 600
// keeps the index it has.
void ResetGroupRecord(BattleGroupRecord* group, int32_t index);
// A group record reset with the index 600.
void ConstructGroupRecord(BattleGroupRecord* group);
// A base outside the world: no neighbours, nodes, area, side, state or
// kind; start side -1, defence count 0.
void ConstructBaseRecord(BattleBaseRecord* base);
// A route node with no links, no area, no base and no reachable node.
void ConstructRouteNode(BattleRouteNodeRecord* node);
// A side set-up entry with no army, deadline, target or home base and its
// six item slots empty (their bound bases none). The entry's place in the
// table is its index; it keeps no index word of its own.
void ResetSetupEntry(SideSetupEntry* entry);
void ConstructSetupEntry(SideSetupEntry* entry);
// The map record and its set-up part (picture 850, no purposes, no slot
// choices, not placed) back to their defaults; the officer bit sets are
// cleared (the caller fills the first again, BuildOfficerRowBits). The
// stage layout's parts of the set-up records (map slots, level table, base
// roles) and the sides' first order entries are kept.
void ResetMapRecord(BattleDataBlock* block);
// The map record cleared, then reset, the stage layout's parts with it.
void ConstructMapRecord(BattleDataBlock* block);
// The set-up part of the map record alone (battle_setup_records.h).
void ResetRequestSetupRecords(BattleRequestSetupRecords* records);
// The entry block (the six index rings): every ring emptied and not set
// up, then the free unit-index queue (ring 0) filled with the unit indices
// 0 .. unitLimit - 1 in order, its capacity the limit. A limit outside
// 1..150 (the battle request names none) fills all 150.
void ConstructEntryBlock(BattleUnitIndexQueues* queues, int32_t unitLimit);
