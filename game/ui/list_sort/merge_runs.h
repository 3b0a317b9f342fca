#pragma once
// The one merge that every sort of ids and records shares: top-down, the
// left run copied in order and the right run reversed into the work area,
// then merged from both ends. Internal to the list sorts; callers use
// MergeSortItems (sorting_manager.h) or MergeSortIds and the record sorts
// (list_sort.h).

#include <cstdint>
#include <limits>

namespace list_sort_detail {

// No list or record array comes near 2^31 elements, so a larger last index
// is a caller's count - 1 taken from an empty list; it is refused rather
// than walked, and it also keeps first + last from wrapping in the midpoint.
inline constexpr uint32_t kMergeLastIndexLimit = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

// Sorts a[first .. last] in place through work[first .. last]; `after`
// (left, right) answers whether left goes after right in ascending order.
// The caller checks the arrays and the comparator.
template <class T, class After>
void MergeRuns(uint32_t first, uint32_t last, T* a, T* work, After after, bool descending) {
  if (first >= last || last > kMergeLastIndexLimit) return;
  const uint32_t mid = (first + last) >> 1;
  MergeRuns(first, mid, a, work, after, descending);
  MergeRuns(mid + 1, last, a, work, after, descending);
  for (uint32_t k = first; k <= mid; ++k) work[k] = a[k];
  for (uint32_t k = mid + 1; k <= last; ++k) work[k] = a[last - (k - (mid + 1))];
  // The right run lies reversed, so each cursor that uses up its own run
  // walks on into the far end of the other: no end tests are needed.
  uint32_t i = first;
  uint32_t j = last;
  for (uint32_t k = first; k <= last; ++k) {
    bool goesAfter = after(work[i], work[j]);
    if (descending) goesAfter = !goesAfter;
    if (goesAfter) {
      a[k] = work[j];
      --j;
    } else {
      a[k] = work[i];
      ++i;
    }
  }
}

}  // namespace list_sort_detail
