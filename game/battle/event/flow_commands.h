#pragma once
// The battle script's state and flow commands beyond the clock and the
// variables (event_commands.cpp): the players' tally, the setting word,
// the map image set, the stage objects, gimmicks and gimmick slots with
// the stage object table's entries, the stage environment, the event
// scene inside the battle, the tutorial's pages and switches and the
// special entries of the realm's special battles. What belongs to the
// stage, the maps, the HUD and the player records goes through
// BattleEventServices; the decoder hands them their records.
//
// Threads: the thread that steps the scene.

#include <cstdint>

struct BattleEventSystem;

// The stage environment level (0..2) of environment preset `preset`
// (0..20); -1 for a preset that has none.
int32_t StageEnvironmentLevel(int32_t preset);

// Runs flow command `kind` from `record` (its operands lie after the kind
// word; the decoder checked the record's size). False for a kind that is
// not a flow command.
bool RunFlowCommand(BattleEventSystem* system, int32_t kind, const uint8_t* record);
