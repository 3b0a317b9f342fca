#pragma once
// The war and frontier events: the last campaign of a realm down to two
// influences, when the player's influence marches on the other one's seat
// (114, phase type 0: slot 0 the player's officer, 1 a companion-in-arms,
// 2 the player's ruler, 3 the enemy ruler); the proposal that the ruling
// player attack a neighbouring land (262, phase type 1: slot 0 the officer
// who proposes it, 10 the land); a foreign ruler eyeing a weakly held land
// of the player's influence (320) or of a third influence (321), both
// phase type 2 with slot 0 that ruler and 10 the land; and a war between
// two neighbouring computer-run influences of clearly different size (331,
// phase type 2: slot 0 an officer of the larger side, 1 the other ruler).
//
// A land is weakly held while its value is at most realm parameter 28 and
// its holder, an officer, is not stationed in it.
//
// Event 114 is offered at its plain priority, the others with the way of
// life of the officer in slot 0. Each handler tests its conditions in
// order and stops at the first that fails; draws made before that stay
// made.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

void HandleLastCampaignEvent(StrategyEventContext* context);
void HandleAttackNeighbourLandEvent(StrategyEventContext* context);
void HandlePlayerLandCovetedEvent(StrategyEventContext* context);
void HandleThirdLandCovetedEvent(StrategyEventContext* context);
void HandleNeighbourWarEvent(StrategyEventContext* context);

// Land 0..23 whose value is at most `valueLimit` and whose holder is an
// officer 0..2102 standing in another land.
bool IsWeaklyHeldLand(int32_t land, int32_t valueLimit);
