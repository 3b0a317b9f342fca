#pragma once
// Whether the 2D draw list holds an entry for exactly the primitives from
// `first` up to `end`: a block queued as one range, not piece by piece.

#include <cstdint>

#include "game/ui/draw_list_2d.h"

inline bool IsRangeQueued(const void* first, const void* end) {
  for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
    const DrawEntry2D* entry = Get2DDrawEntry(i);
    if (entry->first == first && entry->end == end) return true;
  }
  return false;
}
