#pragma once
// The sliding panel: a panel with a slide transform. The record and its
// battle-start values; its slide joins with its owner.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_vs_trans_2d.h"

struct SlidingPanel {
  CPrimVSTrans2D transform;
  CPrimSprt sprite;
  uint8_t splitView = 0;
  int32_t state = 3;
  int32_t counter = 0;
};

inline void DrawSlidingPanel(SlidingPanel* panel) {
  if (panel != nullptr) PushHudPrims(&panel->transform, &panel->sprite + 1);
}
