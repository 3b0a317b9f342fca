#pragma once
// The title wipe: a band that opens from a line to a 200-unit strip across
// the screen, then an emblem that lands on it from full screen with a
// burst (kinds 0 and 2), or a title that drops into place (other kinds).
// The HUD update advances its counter while it is shown.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_quad.h"
#include "game/ui/prim_sprt.h"

struct TitleWipe {
  // Queued as one block: the band, the emblem or title, the burst copy and
  // its flash.
  CPrimSprt band;
  CPrimSprt emblem;
  CPrimSprt burst;
  CPrimQuad flash;
  uint8_t splitView = 0;
  uint8_t shown = 0;
  int32_t kind = 0;
  int32_t counter = 0;
};

inline void ResetTitleWipe(TitleWipe* wipe) {
  if (wipe == nullptr) return;
  wipe->shown = 0;
  wipe->kind = 0;
  wipe->counter = 0;
}

// A rectangle with its alpha.
struct WipeRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  int32_t alpha = 0;
};
WipeRect TitleWipeBand(int32_t t);
// The emblem, the burst copy, or for the other kinds the title, at t.
WipeRect TitleWipeEmblem(int32_t t);
WipeRect TitleWipeBurst(int32_t t);
WipeRect TitleWipeTitle(int32_t t);
// Nothing in a demo battle or while not shown.
void DrawTitleWipe(TitleWipe* wipe);
