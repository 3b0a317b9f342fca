#pragma once
// The campaign fronts of the influences as the command steps read them,
// and the land and influence lists they are built from. An influence is
// used while its ruler is an officer 0..2102; its campaign is the state
// part of its record: the front's starting land (land byte 0), its target
// land (land byte 1), its month (count 0: 0 = the front is due) and its
// flag (count 1: not 0 = the front is raised).
//
// Lists are arrays of 24 lands (or 40 influences) that the builders clear
// to -1 before they write; they return the count.
//
// Threads: the thread that steps the realm.

#include <cstdint>

// The first used influence, in index order, whose target is `land`; -1
// when none.
int32_t FindInfluenceTargetingLand(int32_t land);
// The front of the first used influence aiming at `land` is due and
// raised; false for a land outside 0..23 or when nobody aims at it.
bool IsFrontAgainstLandOpen(int32_t land);
// The front of the first used influence starting from `land` is due and
// raised.
bool IsFrontFromLandOpen(int32_t land);
// The influence's front is under way: for the player's influence its
// month equals the calendar's month counter, for any other its flag is
// raised. False outside 0..39 or for an unused influence.
bool IsInfluenceFrontActive(int32_t influence);
// Every influence b (0..39, ascending) towards which influence a has a
// relation value; 0 for an a outside 0..39.
int32_t ListRelatedInfluences(int32_t a, int32_t* list);
// Keeps, in order, the first `*count` candidates towards which influence
// a's relation value is 0 (and any entry outside 0..39) and updates the
// count; nothing for an a outside 0..39 or a null list.
void DropRelatedInfluences(int32_t a, int32_t* list, int32_t* count);
// The lands whose holder is `officer`, ascending.
int32_t ListLandsHeldBy(int32_t officer, int32_t* list);
// The lands whose holder serves `influence`, ascending.
int32_t ListLandsOfInfluence(int32_t influence, int32_t* list);
// For every used influence in index order whose target is a land held in
// `influence`, that land (twice when two aim at it); nothing for an
// influence outside 0..39.
int32_t ListTargetedLandsOf(int32_t influence, int32_t* list);
// The first land whose holder is in play in `influence` and that some
// used influence aims at; -1 when none or for an influence outside 0..39.
int32_t FindTargetedLandOf(int32_t influence);
