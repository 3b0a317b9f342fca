#pragma once
// The shared orderings of id lists. Callers collect candidates into a
// local array, shuffle it, then sort it with their comparators; the
// shuffle decides the order among candidates no sort separates.
//
// The shuffle steps the one shared random generator (engine/core) and
// reads and writes its seed without a lock, like every other user: it
// runs on the thread of its caller (realm rules, screens, the battle
// frame's step).

#include <cstdint>

// Shuffles `count` 32-bit values of `ids` in place, Fisher-Yates from the
// top down: for n = count .. 2 one generator step, j = (seed >> 16) mod n,
// element n - 1 swapped with element j. The generator advances exactly
// count - 1 times; with a count below 2 (or null ids) nothing changes and
// the seed is left alone.
void ShuffleIds(int32_t count, int32_t* ids);

// ------------------------------------------------------ the shared merges

// The records the realm rules rank their candidates in: five or eight
// 32-bit words whose meaning is the caller's; the sorts move them whole and
// look into them only through the comparator.
struct SortRecord20 {
  uint32_t words[5];
};
struct SortRecord32 {
  uint32_t words[8];
};
static_assert(sizeof(SortRecord20) == 20 && sizeof(SortRecord32) == 32);

// Whether the left element goes after the right one in ascending order (a
// greater-than test on the key the comparator computes). Must not change
// the elements and must not sort.
using IdOrder = bool (*)(const int32_t* left, const int32_t* right);
using Record20Order = bool (*)(const SortRecord20* left, const SortRecord20* right);
using Record32Order = bool (*)(const SortRecord32* left, const SortRecord32* right);

// Sorts elements first .. last (inclusive) in place through `work`, which
// is addressed with the same indices and so holds at least last + 1
// elements; its contents afterwards are of no use. The merge is the list
// sort's (MergeSortItems): not stable, ties go to the left run ascending
// (four equal A B C D give A B D C) and to the right run descending (D C A
// B); `descending` inverts every answer. Nothing happens for first >= last,
// a null array, work area or comparator. Reentrant: all state is the
// caller's.
void MergeSortIds(uint32_t first, uint32_t last, int32_t* ids, int32_t* work, IdOrder compare, bool descending);
// The rules that rank candidates by several keys sort once per key, the
// last key deciding first: that needs a sort that leaves equal elements
// where the earlier keys put them, which the shared merge does not. Sorts
// `count` ids in place by `compare` (as above; `descending` inverts it),
// keeping the order of equal ones. Nothing happens for a count below 2, a
// null array or comparator.
void StableSortIds(int32_t* ids, int32_t count, IdOrder compare, bool descending);
void MergeSortRecords20(uint32_t first, uint32_t last, SortRecord20* records, SortRecord20* work,
                        Record20Order compare, bool descending);
void MergeSortRecords32(uint32_t first, uint32_t last, SortRecord32* records, SortRecord32* work,
                        Record32Order compare, bool descending);

// ------------------------------------------------- the shared comparators

// The class of an officer id: 0 for the main officers 0..99, 1 for the
// created officers 850..2049, 2 for every other id.
int32_t OfficerIdClass(int32_t officer);
// Class of the left id above the right one's: ascending puts 0..99 first,
// then 850..2049, then the rest. The second is the same test kept apart for
// the computer-battle member picks.
bool CompareOfficerIdClass(const int32_t* left, const int32_t* right);
bool CompareOfficerIdClassB(const int32_t* left, const int32_t* right);

// Candidate records of one realm rule: word 0 the kind, the low byte of
// word 2 a flag, word 3 the score. It sorts by lower score, then flagged,
// then kind rank, the last deciding the main order.
// Word 3 of the left below the right's (unsigned): the largest score first.
bool CompareRecordLowerScore(const SortRecord20* left, const SortRecord20* right);
// The left record is flagged (the right one is not looked at): flagged
// records move behind unflagged ones.
bool CompareRecordFlagged(const SortRecord20* left, const SortRecord20* right);
// The rank of a kind 0..15: 3, 2, 1, 0, 4, 5 for kinds 0..5 and 100 for
// kinds 6..15, so that kind 3 comes first, then 2, 1, 0, 4, 5 and the rest.
// Kinds outside 0..15 rank with the rest (100).
int32_t RecordKindRank(uint32_t kind);
// Rank of the left record's kind above the right one's.
bool CompareRecordKindRank(const SortRecord20* left, const SortRecord20* right);

// ------------------------------------------------------ list sort keys

namespace CUiSortFunc {

// The character selection lists' key: the created officers 850..2049 come
// first, in id order; every other officer after them, in the order the
// merge leaves them (two of them compare equal).
bool BushouRuby(int32_t a, int32_t b);

}  // namespace CUiSortFunc
