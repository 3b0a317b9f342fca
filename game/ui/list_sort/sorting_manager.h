#pragma once
// The sorting manager that puts a list's sequence in order after the
// filter pass, its sort keys and the merge sort they all use.
//
// A key wraps one comparator (a, b) -> whether a goes after b in ascending
// order, and a direction. The manager applies its enabled keys in order,
// each one re-sorting the whole array, so the last enabled key decides the
// main order. The merge is not stable: equal items come out in the order
// its tie rules give (see MergeSortItems), and lists show them so.
//
// Threads: the thread that steps the screens or the realm rules. The merge
// works in one shared area, so sorts must never overlap and a comparator
// must not sort.

#include <cstdint>

using SortComparator = bool (*)(int32_t a, int32_t b);

inline constexpr int32_t kSortKeyCount = 8;
// The longest sequence the merge can take: the largest list (the gallery's
// weapons). Longer ranges are left as they are.
inline constexpr uint32_t kSortWorkAreaIds = 9876;

class CUiSort {
 public:
  CUiSort() = default;
  // Starts disabled: the manager that owns the key enables it.
  CUiSort(SortComparator compare_, bool descending_) noexcept : compare(compare_), descending(descending_) {}
  // Out of line, as the manager's: the virtual table is compiled once.
  virtual ~CUiSort();

  SortComparator compare = nullptr;
  bool descending = false;
  bool enabled = false;
};

class CSortingManagerBase {
 public:
  CSortingManagerBase() = default;
  virtual ~CSortingManagerBase();

  // Sorts ids[0 .. n - 1] in place with each enabled key of keys[0 ..
  // keyCount - 1] in turn. Nothing happens (and no comparator is asked)
  // with fewer than two ids, null ids, no key or only disabled keys; a
  // null key pointer or an enabled key without comparator is passed over.
  void Sort(int32_t* ids, uint32_t n) const;

  CUiSort* keys[kSortKeyCount] = {};
  uint8_t keyCount = 0;

 protected:
  // Points the key array at `all`, a configuration's own. Every leading
  // key with a comparator counts as configured and starts enabled; the
  // first empty key ends the configured ones.
  void BindKeys(CUiSort* const (&all)[kSortKeyCount]) noexcept;
};

// Sorts ids[first .. last] (inclusive) in place: a top-down merge sort that
// sorts both halves (mid = (first + last) >> 1), copies the left run in
// order and the right run reversed into the work area, and merges from
// both ends, taking the right end's item whenever compare(left end, right
// end) holds (inverted when `descending`). Each merge asks the comparator
// last - first + 1 times. Ties therefore go to the left run ascending and
// to the right run descending, and four equal items A B C D come out
// A B D C ascending and D C A B descending.
// Nothing happens for first >= last, null ids or a null comparator, or a
// range longer than the work area.
void MergeSortItems(uint32_t first, uint32_t last, int32_t* ids, SortComparator compare, bool descending);
