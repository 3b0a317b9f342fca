#pragma once
// The land lists of the realm rules and the draw from two officer pools:
// plain arrays of indices that the rules build, narrow, shuffle and draw
// from. Every draw steps the shared generator itself, one step per draw,
// so a replay from the same generator state gives the same lists.
//
// A land list has room for 24 entries and an officer list for 2,103; the
// builders clear a land list to -1 before they write and return the count.
// Lands are 0..23; a neighbour byte above 23 is none.

#include <cstdint>

struct RealmTable2Record;

inline constexpr int32_t kRealmLandListRoom = 24;
inline constexpr int32_t kRealmLandNeighbours = 5;

// The static side record of land 0..23 (its facility count, neighbours and
// the bytes the land windows read); null otherwise or without the table.
const RealmTable2Record* GetLandSide(int32_t land);
// Neighbour n (0..4) of land 0..23; -1 for a stored byte above 23 and for
// any other land or n.
int32_t GetNeighbourLand(int32_t land, int32_t n);

// The lands whose holder is outside 0..2102, ascending.
int32_t ListFreeLands(int32_t* list);
// The valid neighbours of `land`, once each, in neighbour order.
int32_t ListNeighbourLands(int32_t* list, int32_t land);
// Land b is one of the valid neighbours of land a.
bool IsNeighbourLand(int32_t a, int32_t b);
// A neighbour of `land` is held by an officer of `influence`; with
// influence -1, a neighbour held by nobody counts instead.
bool HasNeighbourOfInfluence(int32_t land, int32_t influence);
// Some land of influence a has a neighbour held by influence b.
bool InfluenceBordersInfluence(int32_t a, int32_t b);
// The land is its holder's influence's capital: the holder is not in
// position 4 and the land is where that influence's ruler stands.
bool IsInfluenceCapitalLand(int32_t land);
// Officers in play standing in `land` who serve its holder's influence; 0
// for a land outside 0..23, a land without a holder or a holder outside an
// influence.
int32_t CountLandInfluenceOfficers(int32_t land);
// Officers in play standing in `land` without an influence (position 9);
// 0 for a land outside 0..23.
int32_t CountLandFreeOfficers(int32_t land);
// The neighbours of `land`, once each in neighbour order, that occur among
// the first `candidateCount` entries of `candidates`.
int32_t FindAdjacentLand(int32_t* list, int32_t land, const int32_t* candidates, int32_t candidateCount);
// For every land of `influence` (its holder serves it), ascending, its
// neighbours that do not belong to the influence, once each in order of
// discovery; a land held by nobody is foreign unless the influence is -1.
int32_t ListAdjacentForeignLands(int32_t* list, int32_t influence);
// The other influences 0..39 that hold a neighbour of one of the
// influence's lands (the holders of those foreign neighbours), once each in
// order of discovery; `list` needs room for 40 and is set to -1 first. None
// for an influence outside 0..39.
int32_t ListAdjacentInfluences(int32_t* list, int32_t influence);
// The first land, in land order, that `officer` holds when the officer is
// a lord (position 4); -1 otherwise.
int32_t FindLordLand(int32_t officer);
// Removes the first `value` from a land list, moving later entries down;
// the count drops by one when it was found.
void RemoveFromLandList(int32_t* list, int32_t* count, int32_t value);
// Copies the whole land list (24 entries) and shuffles its first `count`
// (at most 24) forward, as ShuffleIndexList does. `source` may be
// `destination`.
void ShuffleLandList(const int32_t* source, int32_t* destination, int32_t count);
// Draws from pool B when `preferB`, else from pool A; an empty chosen pool
// gives way to the other, and both empty give -1. One generator step and
// entry (x >> 16) mod count, no step for a pool of one; the drawn officer
// leaves its pool.
int32_t PickRandomFromEitherPool(int32_t* poolA, int32_t* countA, bool preferB, int32_t* poolB, int32_t* countB);
