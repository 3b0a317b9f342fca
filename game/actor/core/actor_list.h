#pragma once
// The null-terminated pointer lists of the actor core: filled only at the
// first empty entry, compacted by shifting on removal, so a walk from the
// front stops at the first null.

#include <cstdint>

// Puts the item at the first empty of the first `limit` entries; false when
// they are all taken. The list has limit + 1 entries.
template <typename T>
bool AddToNullTerminatedList(T** list, int32_t limit, T* item) {
  for (int32_t i = 0; i < limit; ++i) {
    if (list[i] == nullptr) {
      list[i] = item;
      return true;
    }
  }
  return false;
}

// Finds the item from the front (up to the limit or the first null) and
// shifts the following entries forward; false, list unchanged, when absent.
template <typename T>
bool RemoveFromNullTerminatedList(T** list, int32_t limit, const T* item) {
  int32_t i = 0;
  while (i < limit && list[i] != nullptr && list[i] != item) ++i;
  if (i >= limit || list[i] == nullptr) return false;
  for (; i < limit && list[i] != nullptr; ++i) list[i] = list[i + 1];
  list[limit] = nullptr;
  return true;
}
