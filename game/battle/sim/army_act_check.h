#pragma once
// Whether an army may be handed a task (a stratagem's order, a gathering):
// the battle data's act test over the army record and its AI record.
//
// Reads the battle data block and the simulation block on the thread of
// its caller.

#include <cstdint>

struct BattleSideRecord;

// False for an army outside 0..249, one without a side (0 or 1), one whose
// flag word has any of 0x7 (off the field), 0x8 or 0x40000 (blocked), or a
// player's army (second flag word 0x100); then false while its AI order is
// 13..17 or 21 (busy with a task of its own), or 7 when `orderSeven` is
// set. With `sideCheck`, also false for an army (below 100) that holds one
// of the five leader slots of its side's record: a side's leaders are
// never handed another's task.
bool CanArmyAct(int32_t army, bool sideCheck, bool orderSeven);

// Whether `army` stands in one of the five leader slots of side record
// `side`.
bool IsSideKeyArmy(const BattleSideRecord& side, int32_t army);
