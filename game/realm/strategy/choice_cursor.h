#pragma once
// The cursor of the small choice windows: one step up or down over
// `count` entries, wrapping past either end only on a fresh press.
//
// Threads: any.

#include <cstdint>

// True when the cursor moved.
inline bool MoveChoiceCursor(int32_t* cursor, int32_t count, int32_t step, bool fresh) {
  if (cursor == nullptr || count <= 0) return false;
  int32_t next = *cursor + step;
  if (next < 0 || next >= count) {
    if (!fresh) return false;
    next = next < 0 ? count - 1 : 0;
  }
  if (next == *cursor) return false;
  *cursor = next;
  return true;
}
