#pragma once
// The side task: what each side does once a second while it has a
// commander and armies in play, and the return of its withdrawn armies.
//
// Threads: the thread that steps the scene, inside the battle task
// schedule.
//
// The side's own steps of other owners (rating, counter, strength, level,
// decay and income, the army record reset) run through BattleTaskOps.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The task of side `side` (a schedule value) on the battle data block.
void SideTask(uint32_t side);

// For each army of the side's regular list: a withdrawn army 0..41 whose
// entry gave up (state 1 or 2) comes back; other withdrawn armies with a
// pending order wait their turn, and the side's redeploy counter climbs
// towards its limit; at the limit one of them is drawn and returned (250
// none) and redeployed; the counter returns to 0 when that succeeds.
int32_t RedeployWithdrawnArmies(BattleDataBlock* block, int32_t side);
// The army disbanded (unless it is already) and deployed again from its
// order entry, marked redeployed and on the regular list, then placed at
// its area's start point. False, nothing done, without a free group for
// each of its order's slots or for an army without an order entry.
bool RedeployArmy(BattleDataBlock* block, int32_t army);
// A side whose armies in the field are all idle sends them on their alert
// order; armies deep in the other side's ground retreat instead (see the
// source).
void UpdateSideAlerts(BattleDataBlock* block, int32_t side);
