#pragma once
// The side task: what each side does once a second while it has a
// commander and armies in play, and the return of its withdrawn armies.
//
// Threads: the thread that steps the scene, inside the battle task
// schedule.
//
// Not built, for their owners, so they are not run: the rating
// comparison, the counter, strength, level, decay and income steps of the
// side (the battle rules), the side alerts (the army runtime records of
// the battle simulation), the record reset of an army brought back and
// the redeployment of a drawn army (DeployArmyAt of the battle
// simulation).

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// The task of side `side` (a schedule value) on the battle data block.
void SideTask(uint32_t side);

// For each army of the side's regular list: a withdrawn army 0..41 whose
// entry gave up (state 1 or 2) comes back; other withdrawn armies with a
// pending order wait their turn, and the side's redeploy counter climbs
// towards its limit; at the limit one of them is drawn and returned (250
// none).
int32_t RedeployWithdrawnArmies(BattleDataBlock* block, int32_t side);
