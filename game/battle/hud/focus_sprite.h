#pragma once
// A view's focus sprite: one sprite at the view's focus point.

#include <cstdint>

#include "game/ui/prim_sprt.h"

struct FocusSprite {
  CPrimSprt sprite;
  uint8_t splitView = 0;
  uint8_t shown = 0;
  int32_t view = 0;
  int32_t countdown = 0;
  // The point last given to the sprite (screen x, y and depth).
  float screen[3] = {};
};
