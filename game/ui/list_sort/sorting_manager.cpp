/*
 * Puts an id array in order by running one merge sort per enabled key over it, each pass starting
 * from the order the previous one left. BindKeys must have filled the key array before Sort reads
 * it, and the passes all merge through one static work area.
 */
#include "game/ui/list_sort/sorting_manager.h"

#include <algorithm>

#include "game/ui/list_sort/merge_runs.h"

namespace {

// One area for every sort: the merge of a list never allocates.
int32_t g_sortWork[kSortWorkAreaIds];

}  // namespace

void MergeSortItems(uint32_t first, uint32_t last, int32_t* ids, SortComparator compare, bool descending) {
  if (ids == nullptr || compare == nullptr || first >= last) return;
  // The work area is indexed like ids, so the last index is limited, not the run's length: 9875 is
  // the highest accepted.
  if (last >= kSortWorkAreaIds) return;
  list_sort_detail::MergeRuns(first, last, ids, g_sortWork, compare, descending);
}

CUiSort::~CUiSort() = default;

CSortingManagerBase::~CSortingManagerBase() = default;

void CSortingManagerBase::BindKeys(CUiSort* const (&all)[kSortKeyCount]) noexcept {
  bool configured = true;
  for (int32_t i = 0; i < kSortKeyCount; ++i) {
    keys[i] = all[i];
    configured = configured && all[i]->compare != nullptr;
    // With comparators in keys 0, 1 and 3 only, keyCount grows by 2 and key 3 stays disabled.
    if (!configured) continue;
    all[i]->enabled = true;
    ++keyCount;
  }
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
