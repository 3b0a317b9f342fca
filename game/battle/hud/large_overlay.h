#pragma once
// The large overlay: a primitive block shown while its shown byte is set,
// with two texts set up at each battle start.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"

// How a HUD text is laid out when it is next set: its style, glyph size,
// origin, flag, capacity, width and line spacing; the text itself empty.
struct HudTextSetup {
  int32_t style = 0;
  float glyphWidth = 0.0f;
  float glyphHeight = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  int32_t flag = 0;
  int32_t capacity = 0;
  float width = 0.0f;
  float lineSpacing = 0.0f;
  int32_t length = 0;
};

struct LargeOverlay {
  CPrimSprt frame;
  CPrimFont texts[2];
  uint8_t splitView = 0;
  uint8_t shown = 0;
  int32_t ids[2] = {-1, -1};
  HudTextSetup textSetups[2];
};

// Nothing in a demo battle or while not shown.
inline void DrawLargeOverlay(LargeOverlay* overlay) {
  if (overlay == nullptr || overlay->shown == 0 || IsHudDemoBattle()) return;
  PushHudPrims(&overlay->frame, &overlay->texts[0] + 2);
}
