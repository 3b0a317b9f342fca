#include "game/ui/list_sort/sorting_manager.h"

#include <algorithm>

namespace {

// One area for every sort: the merge of a list never allocates.
int32_t g_sortWork[kSortWorkAreaIds];

void MergeRange(uint32_t first, uint32_t last, int32_t* ids, SortComparator compare, bool descending) {
  if (first >= last) return;
  const uint32_t mid = (first + last) >> 1;
  MergeRange(first, mid, ids, compare, descending);
  MergeRange(mid + 1, last, ids, compare, descending);
  for (uint32_t k = first; k <= mid; ++k) g_sortWork[k] = ids[k];
  for (uint32_t k = mid + 1; k <= last; ++k) g_sortWork[k] = ids[last - (k - (mid + 1))];
  // The right run lies reversed, so each cursor that uses up its own run
  // walks on into the far end of the other: no end tests are needed.
  uint32_t i = first;
  uint32_t j = last;
  for (uint32_t k = first; k <= last; ++k) {
    bool after = compare(g_sortWork[i], g_sortWork[j]);
    if (descending) after = !after;
    if (after) {
      ids[k] = g_sortWork[j];
      --j;
    } else {
      ids[k] = g_sortWork[i];
      ++i;
    }
  }
}

}  // namespace

void MergeSortItems(uint32_t first, uint32_t last, int32_t* ids, SortComparator compare, bool descending) {
  if (ids == nullptr || compare == nullptr || first >= last) return;
  if (last >= kSortWorkAreaIds) return;
  MergeRange(first, last, ids, compare, descending);
}

void CSortingManagerBase::Sort(int32_t* ids, uint32_t n) const {
  if (ids == nullptr || n < 2) return;
  const int32_t count = std::min<int32_t>(keyCount, kSortKeyCount);
  for (int32_t i = 0; i < count; ++i) {
    const CUiSort* key = keys[i];
    if (key == nullptr || !key->enabled || key->compare == nullptr) continue;
    MergeSortItems(0, n - 1, ids, key->compare, key->descending);
  }
}
