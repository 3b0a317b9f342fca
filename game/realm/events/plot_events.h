#pragma once
// The strategy events of loyalty inside the player's influence: officers
// whose virtue band lies too far from their ruler's gather behind a
// marshal or strategist (77: slot 0 the leader, 1 the ruler, 2..7 the
// followers, 10 the ruler's land) or behind a prefect (75: slot 0 the
// prefect, 1 the ruler, 10 the prefect's land, 11 a neighbouring land of
// the influence); another ruler invites the player, a prefect, to change
// sides (105: slot 0 that ruler, 1 the player's linked officer); a friend
// at court seeks the player, a marshal or strategist (106: slot 0 the
// friend, 1 the player's linked officer word as stored).
//
// Every handler offers with the way of life of the officer it names in
// slot 0.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

// A land of the list: none (-1) for an empty list, the only one without a
// draw, else the one at draw mod count.
int32_t PickLandFromList(const int32_t* list, int32_t count);

void HandleStrategyEvent75(StrategyEventContext* context);
void HandleStrategyEvent77(StrategyEventContext* context);
void HandleStrategyEvent105(StrategyEventContext* context);
void HandleStrategyEvent106(StrategyEventContext* context);
