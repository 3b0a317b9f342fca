#pragma once
// The player's personal bonds: a proposal to the unpaired officer of the
// other gender who is fondest of the player (the handler at 20 offers 20
// or one of 107..113 by the two officers' posts), a partnership offered to
// a friend of the player's influence (19), and a match between a friend of
// the player and an officer of the other gender in the friend's land (17).
//
// 19 and 20 offer at the plain priority, 17 with its officer's way of
// life. 20 writes slot 0 = the officer proposed to and slot 1 = the
// player's officer; 19 slot 0 = the picked friend; 17 slot 0 = the friend
// and slot 1 = the partner.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

void HandleStrategyEvent17(StrategyEventContext* context);
void HandleStrategyEvent19(StrategyEventContext* context);
void HandleStrategyEvent20(StrategyEventContext* context);

// The proposal event for a player in `playerPosition` proposing to an
// officer in `position`; `sameInfluence` when both serve one influence.
// -1 when the posts give none.
int32_t GetProposalEvent(int32_t playerPosition, int32_t position, bool sameInfluence);
