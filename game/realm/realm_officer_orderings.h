#pragma once
// The orderings the realm rules rank officer (and influence) ids by: the
// battle member selections, the computer-battle and AI candidate choices,
// the command targets and the officers a message names sort their candidate
// arrays with the shared sorts (MergeSortIds, StableSortIds) under these,
// often after a ShuffleIds so that the ties fall in random order.
//
// Each is a greater-than test on one key (true: the left id goes after the
// right one in ascending order) and a strict weak order over every id, so
// a rule may sort by several of them in turn. The officer keys rank only
// officers 0..2102 with a person; any other id goes behind all of them
// (and ties with its like), so a stray entry never splits the officers
// around it. With the descending flag of the sorts every answer flips.
//
// Officer fields read: the position byte (GetOfficerPosition), counters A
// and B, the second purse amount, the level byte that GetOfficerRankStep
// grades, the fourth stat word and the band byte that scales it.
//
// Threads: the caller's; they read the realm records and keep no state.

#include <cstdint>

#include "game/data/state/list_model_hook.h"

// (100 - band byte / 100) x the fourth stat word, in floating point; 0 for
// an id outside 0..2102.
float GetOfficerWeightedStat(int32_t officer);

// Counter B, smallest first (unsigned).
bool CompareOfficerCounterB(const int32_t* a, const int32_t* b);
// Counter A + counter B, smallest first (unsigned, without wrapping).
bool CompareOfficerCountersAB(const int32_t* a, const int32_t* b);
// Position byte, smallest first (signed).
bool CompareOfficerPosition(const int32_t* a, const int32_t* b);
// Officers in position 4 (3, 2) before all others.
bool ComparePreferPosition4(const int32_t* a, const int32_t* b);
bool ComparePreferPosition3(const int32_t* a, const int32_t* b);
bool ComparePreferPosition2(const int32_t* a, const int32_t* b);
// Level byte, largest first.
bool CompareOfficerRankValue(const int32_t* a, const int32_t* b);
// The officer's standing (the rank byte, 0..10, that the life titles and
// the scene partners read), highest first (unsigned).
bool CompareOfficersByLevel(const int32_t* a, const int32_t* b);
// Fourth stat word, largest first.
bool CompareOfficerStat(const int32_t* a, const int32_t* b);
// GetOfficerWeightedStat, largest first.
bool CompareOfficerWeightedStat(const int32_t* a, const int32_t* b);
// Ten times the band-scaled stat (GetOfficerBandedValue10), largest first.
bool CompareOfficerScaledStat(const int32_t* a, const int32_t* b);
// Second purse amount, largest first (signed).
bool CompareOfficerSecondResource(const int32_t* a, const int32_t* b);

// The shared comparators that read the officer and land tables straight
// (an id outside 0..2102 reads as a zero key; callers pass officers only).
// Lands 0..23 held (the land record's holder), counted unsigned: true when
// the left officer holds more. Ranked with the descending flag, the officer
// holding most lands comes first.
bool CompareLandsHeld(const int32_t* left, const int32_t* right);
// Priority 3 for officers 0..99 whatever their post; otherwise 4 for the
// ruler (position 1), 2 for position 2, 1 for position 3, 0 for the rest.
// True when the left priority is lower: ascending puts the highest first.
int32_t GetOfficerPositionPriority(int32_t officer);
bool ComparePositionPriority(const int32_t* left, const int32_t* right);
// The signed 16-bit band score of the officer record, true when the left
// one is greater: ascending puts the lowest score first.
bool CompareBandedScore(const int32_t* left, const int32_t* right);

// Influence ids: the vagabond bands (IsRulerPosition7 of an influence
// 0..39) before every other id.
bool ComparePreferVagavondInfluence(const int32_t* a, const int32_t* b);

// The list order of the game data's officer picks (StateServices member
// `officerIdSort`): the whole list merged (MergeSortIds, not descending) by
// position for the class order and by the sum of the two counters for the
// counter order. False, ids untouched, for a null array, a negative count,
// more ids than there are officers or another order; a list of 0 or 1 ids
// is in order already.
bool SortOfficerIdsInListOrder(int32_t* ids, int32_t count, OFFICER_ORDER_ID order);
