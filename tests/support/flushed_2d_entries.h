#pragma once
// Counting what a screen queued on the 2D draw list. Include only from
// tests that link game_ui.

#include <cstdint>

#include "game/ui/draw_list_2d.h"

// The number of entries of `layer` waiting on the 2D draw list, which the
// count flushes.
inline int32_t CountFlushed2DEntries(int32_t layer = 0) {
  static int32_t drawn = 0;
  drawn = 0;
  Flush2DDrawList(layer, [](const DrawEntry2D&) { ++drawn; });
  return drawn;
}
