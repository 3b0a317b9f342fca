#pragma once
// BossBushouCandidateFilter: the filter of the objection window's boss
// candidate list: the officers of the player's influence who may lead the
// proposed invasion from a land.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

// False unless `officer` is 0..2102 and `land` 0..23. True for the ruler
// of the player's influence and the holders of its positions 2 and 3; else
// true when one of the land's up to five neighbour lands (its land side
// record) is held by this officer for the player's influence.
bool BossBushouCandidateFilter(int32_t officer, int32_t land);
