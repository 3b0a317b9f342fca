#pragma once
// The officer-list steps of the events about the player's bonds: the
// filters by an officer's leader, by gender and by the refusal list, and
// the pair test of a proposal.
//
// Threads: the thread that steps the residence.

#include <cstdint>

// The officers whose linked officer is an officer 0..2102 holding
// position 4; whose linked officer is one with a friendship byte at most
// the low byte of `friendship` (unsigned).
void FilterOfficersWhoseLinkedOfficerIsPrefect(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
void FilterOfficersByLinkedOfficerFriendshipAtMost(int32_t* out, int32_t* outCount, int32_t friendship,
                                                   const int32_t* in, int32_t count);

// Gender byte equal to `gender`.
void FilterOfficersByGender(int32_t* out, int32_t* outCount, int32_t gender, const int32_t* in, int32_t count);
// For each officer 0..2102 of the realm player record's refusal list in
// turn, its first occurrence leaves the list; nothing without the record.
void RemoveRefusalListOfficers(int32_t* list, int32_t* count);
// `officer` is of the other gender than the player's officer and the two
// are not a pair: for a player of gender 0, the player's pair word naming
// the officer while the officer's names an officer; for any other gender,
// the officer's pair word naming the player while the player's names an
// officer. False without a player's officer 0..2102 or for an officer
// outside 0..2102.
bool IsOppositeGenderUnpaired(int32_t officer);
