/*
 * Shuffles and sorts id and record arrays, and supplies comparators for those sorts. To
 * StableSortIds a comparator answers true when its left item belongs after its right one in
 * ascending order, the opposite of the less-than that the standard library expects.
 */
#include "game/ui/list_sort/list_sort.h"

#include <algorithm>
#include <utility>

#include "engine/core/shared_random.h"
#include "game/ui/list_sort/merge_runs.h"

void ShuffleIds(int32_t count, int32_t* ids) {
  if (ids == nullptr || count < 2) return;
  for (int32_t n = count; n >= 2; --n) {
    // Position n - 1 is drawn from the n entries not yet placed, itself included, and is then
    // final. Four ids take three draws; n never falls below 2, so the modulo is never by zero.
    const int32_t j = static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(n));
    std::swap(ids[n - 1], ids[j]);
  }
}

// ------------------------------------------------------ the shared merges

void MergeSortIds(uint32_t first, uint32_t last, int32_t* ids, int32_t* work, IdOrder compare, bool descending) {
  if (ids == nullptr || work == nullptr || compare == nullptr || first >= last) return;
  list_sort_detail::MergeRuns(
      first, last, ids, work, [compare](const int32_t& a, const int32_t& b) { return compare(&a, &b); },
      descending);
}

void StableSortIds(int32_t* ids, int32_t count, IdOrder compare, bool descending) {
  if (ids == nullptr || compare == nullptr || count < 2) return;
  std::stable_sort(ids, ids + count, [compare, descending](int32_t left, int32_t right) {
    // Swapping the arguments turns "goes after" into less-than. Negating the answer instead would
    // make ties compare true both ways, which std::stable_sort does not allow; as it stands, tied
    // ids keep their order in both directions.
    return descending ? compare(&left, &right) : compare(&right, &left);
  });
}

void MergeSortRecords20(uint32_t first, uint32_t last, SortRecord20* records, SortRecord20* work,
                        Record20Order compare, bool descending) {
  if (records == nullptr || work == nullptr || compare == nullptr || first >= last) return;
  list_sort_detail::MergeRuns(
      first, last, records, work,
      [compare](const SortRecord20& a, const SortRecord20& b) { return compare(&a, &b); }, descending);
}

void MergeSortRecords32(uint32_t first, uint32_t last, SortRecord32* records, SortRecord32* work,
                        Record32Order compare, bool descending) {
  if (records == nullptr || work == nullptr || compare == nullptr || first >= last) return;
  list_sort_detail::MergeRuns(
      first, last, records, work,
      [compare](const SortRecord32& a, const SortRecord32& b) { return compare(&a, &b); }, descending);
}

// ------------------------------------------------- the shared comparators

int32_t OfficerIdClass(int32_t officer) {
  if (officer >= 0 && officer <= 99) return 0;
  if (officer >= 850 && officer <= 2049) return 1;
  // Negative ids, the gap 100 to 849 and everything from 2050 up land here.
  return 2;
}

bool CompareOfficerIdClass(const int32_t* left, const int32_t* right) {
  return OfficerIdClass(*left) > OfficerIdClass(*right);
}

// The realm rules' second name for the same order.
bool CompareOfficerIdClassB(const int32_t* left, const int32_t* right) { return CompareOfficerIdClass(left, right); }

bool CompareRecordLowerScore(const SortRecord20* left, const SortRecord20* right) {
  return left->words[3] < right->words[3];
}

bool CompareRecordFlagged(const SortRecord20* left, const SortRecord20* /*right*/) {
  return (left->words[2] & 0xffu) != 0;
}

int32_t RecordKindRank(uint32_t kind) {
  static constexpr int32_t kRanks[6] = {3, 2, 1, 0, 4, 5};
  // Kinds 3, 2, 1, 0, 4, 5 rank 0 to 5 in that order; a negative kind converted to unsigned is
  // large and ranks 100.
  return kind < 6 ? kRanks[kind] : 100;
}

bool CompareRecordKindRank(const SortRecord20* left, const SortRecord20* right) {
  return RecordKindRank(left->words[0]) > RecordKindRank(right->words[0]);
}

// ------------------------------------------------------ list sort keys

namespace CUiSortFunc {

bool BushouRuby(int32_t a, int32_t b) {
  const bool aCreated = OfficerIdClass(a) == 1;
  const bool bCreated = OfficerIdClass(b) == 1;
  // Class 1 ids go ahead of the others, by rising id among themselves, while the others tie.
  // Through an ascending StableSortIds, 5, 900, 860, 3 becomes 860, 900, 5, 3.
  if (aCreated != bCreated) return bCreated;
  return aCreated && a > b;
}

}  // namespace CUiSortFunc
