#pragma once
// The battle script's army, side and battlefield commands: placements of
// armies (where they stand, on a cell, at another army), the AI requests
// that send an army somewhere or give it a policy or order, the AI route
// word with the release of its groups' units, the army switches, speed,
// item, officer and formation words, the deployment entries' points,
// levels, hold, behaviour pair and stance level, an officer's army given a
// person, the officer row's marker, the mode-gated flag, the sides' flags and stratagem sets, the leader's
// strength and the army's damage, items on a group, item drops, guides,
// map record entries, area links, an item slot's stratagem cast and a
// side's dispatch requests. They write the battle data block
// and the simulation block; what belongs to the battle rules above
// (PlaceArmy, RedeployArmy, the request table, the ground height, the
// units' release) goes through BattleEventServices.
//
// Threads: the thread that steps the scene.

#include <cstdint>

struct BattleEventSystem;

// The area of cell (x, z) (an index of 128 or more reads as 0): its second
// route-node byte, or its first when `layer` is 1 on a cell of kind 5; 128
// without a battle.
int32_t EventCellArea(int32_t x, int32_t z, int32_t layer);
// The same byte in *out; false (out untouched) without a battle.
bool EventCellAreaByte(int32_t x, int32_t z, int32_t layer, uint8_t* out);

// Runs army command `kind` from `record` (its operands lie after the kind
// word; the decoder checked the record's size) for `playerSlot`. False for
// a kind that is not an army command.
bool RunArmyCommand(BattleEventSystem* system, int32_t playerSlot, int32_t kind, const uint8_t* record);
