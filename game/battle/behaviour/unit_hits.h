#pragma once
// Hit bookkeeping between two units' runtime records: who hit whom last,
// when a hit makes the struck unit choose its target again, the battle
// frame of an army's first hit against a player, and a unit's record taken
// out of and put back into the unit buckets.
//
// Threads: the thread that steps the battle frame (the actors' damage
// step and the simulation phase).

#include <cstdint>

struct UnitRuntimeRecord;

// Unit `a` (0..149) hit by unit `b` (0..149): a's last attacker becomes b.
// A hit by an active player-bound unit makes a choose again when its
// target is not b and stamps a's army's first hit; a hit by any other unit
// on an active player-bound unit stamps b's. Then, unless a or b has
// second flag bit 8, a chooses again, except when a has second flag bit 3
// and keeps its target (that target active with second flag bit 3).
// Nothing for an index outside 0..149 or without a simulation block.
void RecordUnitHit(int32_t a, int32_t b);
// For a leader unit (unit flag bit 4) of a side other than 0 whose army
// has no first hit yet (-1): the army's first hit becomes the game-mode
// frame counter.
void RecordArmyFirstHit(int32_t unit);
// The record's targets released, then the record moved to the bucket its
// position falls in now.
void TouchUnitRuntime(UnitRuntimeRecord* record);
void TouchUnitRuntimeByIndex(int32_t unit);
