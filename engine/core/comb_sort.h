#pragma once
// Comb sort over an array of pointers with a caller's predicate, used by list
// and battle routines that order records by rules of their own.
//
// The gap sequence (shrink by 10/13, 9 and 10 raised to 11, then passes of
// gap 1 until one swaps nothing) is part of the result: the sort is not
// stable, so equal elements end up wherever this sequence leaves them.

#include <cstdint>
#include <utility>

namespace comb_sort_detail {

inline int32_t NextGap(int64_t gap) {
  gap = gap * 10 / 13;
  return static_cast<int32_t>(gap);
}

inline int32_t NormaliseGap(int32_t gap) {
  if (gap < 1) return 1;
  if (gap == 9 || gap == 10) return 11;
  return gap;
}

}  // namespace comb_sort_detail

// `mustSwap(a, b)` gets two elements, a standing before b, and returns true
// when they must trade places. False (nothing done) for a null array or a
// count below 1.
template <typename T, typename Predicate>
bool CombSort(T** items, int32_t count, Predicate mustSwap) {
  if (items == nullptr || count < 1) return false;

  int32_t gap = comb_sort_detail::NormaliseGap(comb_sort_detail::NextGap(count));
  bool swapped = false;
  for (;;) {
    swapped = false;
    for (int32_t i = 0; i < count - gap; ++i) {
      if (mustSwap(items[i], items[i + gap])) {
        std::swap(items[i], items[i + gap]);
        swapped = true;
      }
    }
    const int32_t next = comb_sort_detail::NextGap(gap);
    if (next <= 0) break;
    gap = comb_sort_detail::NormaliseGap(next);
  }
  // The gap has run down to 0 after a pass of gap 1.
  while (swapped) {
    swapped = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      if (mustSwap(items[i], items[i + 1])) {
        std::swap(items[i], items[i + 1]);
        swapped = true;
      }
    }
  }
  return true;
}
