#pragma once
// The officer-list filters, list edits, shuffles, orderings and plain
// picks that the realm rules and the strategy events build their candidate
// lists with, and the selection of unlock records. Lists are arrays of
// indices with a count; a filter keeps the input order and may write over
// its input (it never writes ahead of the entry it reads). A negative
// count reads as 0 and a count above 2,103 as 2,103. Every draw steps the
// shared generator itself, one step per draw, so a replay from the same
// generator state gives the same lists.
//
// The filters read the field of every listed officer as stored, without a
// person test; entries outside 0..2102 never pass.
//
// Threads: the thread that steps the realm.

#include <cstdint>

#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"

// A list count read as 0..2103.
inline int32_t BoundedOfficerCount(int32_t count) {
  if (count < 0) return 0;
  return count < kOfficerCount ? count : kOfficerCount;
}

// Keeps, in order, the listed officers 0..2102 whose record passes
// keep(officer, record); `out` may be `in`. The filters below and those of
// the event rules are built on it.
template <typename Keep>
void KeepListedOfficers(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count, Keep keep) {
  if (out == nullptr || outCount == nullptr) return;
  int32_t kept = 0;
  if (in != nullptr) {
    for (int32_t i = 0; i < BoundedOfficerCount(count); ++i) {
      const int32_t officer = in[i];
      const OfficerRecord* record = GetRealmOfficer(officer);
      if (record != nullptr && keep(officer, *record)) out[kept++] = officer;
    }
  }
  *outCount = kept;
}

// -1 for an empty list; the only entry without a draw; else one step of
// the shared generator and the entry at draw mod count.
int32_t PickRandomFromList(const int32_t* list, int32_t count);

// Influence byte (sign-extended: -1 keeps the officers without one),
// land byte, or position byte equal to the key.
void FilterOfficersByInfluence(int32_t* out, int32_t* outCount, int32_t influence, const int32_t* in, int32_t count);
void FilterOfficersByLand(int32_t* out, int32_t* outCount, int32_t land, const int32_t* in, int32_t count);
void FilterOfficersByPosition(int32_t* out, int32_t* outCount, int32_t position, const int32_t* in, int32_t count);
// Position equal to one of the `positionCount` positions.
void FilterOfficersByPositions(int32_t* out, int32_t* outCount, const int32_t* positions, int32_t positionCount,
                               const int32_t* in, int32_t count);
// Land byte equal to one of the first `landCount` (at most 24) lands;
// entries outside 0..23 match nobody. An officer is written once for every
// key it matches (a land listed twice lists its officers twice), at most
// 2,103 entries in all; `out` may be `in`.
void FilterOfficersByLands(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count, const int32_t* lands,
                           int32_t landCount);
// Linked officer 0..2102 and equal to `officer`.
void FilterOfficersLinkedTo(int32_t* out, int32_t* outCount, int32_t officer, const int32_t* in, int32_t count);
// Influence byte (sign-extended) other than `influence`: -1 drops the
// officers without an influence.
void ExcludeOfficersOfInfluence(int32_t* out, int32_t* outCount, int32_t influence, const int32_t* in,
                                int32_t count);
// Level byte (the friendship the events test) at least the low byte of
// `level`, both unsigned.
void FilterOfficersByMinLevel(int32_t* out, int32_t* outCount, int32_t level, const int32_t* in, int32_t count);
// Influence byte none (a stored 255).
void FilterOfficersWithoutInfluence(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
// Linked officer outside 0..2102 (nobody to follow).
void FilterOfficersWithoutLinkedOfficer(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
// A person in an influence 0..39 whose purse holds at least `amount` of its
// first (third) resource.
void FilterByInfluenceResourceFirst(int32_t* out, int32_t* outCount, int32_t amount, const int32_t* in,
                                    int32_t count);
void FilterByInfluenceResourceThird(int32_t* out, int32_t* outCount, int32_t amount, const int32_t* in,
                                    int32_t count);
// Appends an officer 0..2102 not yet listed; a list of distinct officers
// never outgrows 2,103 entries, and a count already there adds nothing.
void AppendOfficerOnce(int32_t* list, int32_t* count, int32_t officer);
// Influence byte (sign-extended) other than both `a` and `b`.
void ExcludeOfficersOfTwoInfluences(int32_t* out, int32_t* outCount, int32_t a, int32_t b, const int32_t* in,
                                    int32_t count);

// Removes the first occurrence of `value`, closing the gap and leaving -1
// in the freed last place; the count falls by one only when it was found.
void RemoveFromIndexList(int32_t* list, int32_t* count, int32_t value);
// Writes into `destination`, a fresh officer list (all 2,103 entries -1),
// the first `sourceCount` entries of `source` that do not occur among the
// first `excludedCount` of `excluded`, in order, and sets `*countOut`.
// `destination` may be `source`.
void RemoveListedValues(int32_t* countOut, int32_t* destination, const int32_t* source, int32_t sourceCount,
                        const int32_t* excluded, int32_t excludedCount);
// Removes officer 1700, the player's companion officer and the two partner
// officers, keeping the order of the rest.
void FilterOutPlayerCircle(int32_t* list, int32_t* count);
// The officer is the linked officer of the companion, of officer 1700 or
// of a partner officer, each in play; false without the realm player
// record or for an officer outside 0..2102.
bool IsLinkedFromPlayerCircle(int32_t officer);

// --------------------------------------------------- ordering and draws

// Copies the whole officer list (2,103 entries, unless `destination` is
// `source`) and shuffles its first `count` forward: for i = 0 .. count-1
// entry i swaps with entry i + (x >> 16) mod (count - i), one generator
// step only when count - i is 2 or more. A count below 2 draws nothing. An
// in-place shuffle touches only the first `count` entries, so it serves
// shorter lists too.
void ShuffleIndexList(const int32_t* source, int32_t* destination, int32_t count);
// Copies the whole officer list (unless `destination` is `source`) and, for
// a count of 2 or more, orders the first `count` by officer group, keeping
// the order within a group: officers 0..99, then 850..2049, then all others.
void SortOfficerGroups(int32_t* destination, const int32_t* source, int32_t count);

// ------------------------------------------------------- unlock records

inline constexpr int32_t kUnlockSelectionRoom = 5;
// The unlock records a selection offers, into `list` (room for 5): 16; 0
// and 1 when flagged; then, until four are listed, one drawn among the
// flagged records of 2, 4..15, 18 not yet listed; 3 when flagged once no
// such candidate is left before that; finally 17. Returns the count.
int32_t BuildUnlockedSelection(int32_t* list);
