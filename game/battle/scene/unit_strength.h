#pragma once
// The two operations through which a battle unit's strength changes: both
// record the strength before the change, keep the result at most the
// maximum (and, for a unit flagged capped, under its army's cap), and turn
// a remainder below 1 into 0, so a unit never holds a fraction of a man.
// Out-of-range units and units without a record change nothing.

#include <cstdint>

// Adds `amount` (signed) and returns the new strength; 0 for no unit.
float AddUnitStrength(int32_t unit, float amount);
// Sets the strength to `value` within the same bounds.
void SetUnitStrength(int32_t unit, float value);
// Takes `percent` of the maximum off the strength, in whole men (current
// and maximum truncated, the share truncated toward zero), never below a
// floor: 1 for a member, half the maximum for the unit in its group's
// leader slot (unit value 0). Only a real reduction is written, bounded by
// the maximum alone (not by the army's cap of a capped unit), the strength
// before kept as SetUnitStrength keeps it; a leader's reduction then runs
// the group's after-loss step. A negative percent or a unit without a
// record changes nothing.
void ReduceUnitStrengthByPercent(int32_t unit, int32_t percent);
