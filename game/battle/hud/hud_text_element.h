#pragma once
// A HUD text element: two primitives and the text they show.

#include "game/battle/hud/large_overlay.h"
#include "game/ui/prim_font.h"

struct HudTextElement {
  CPrimFont prims[2];
  HudTextSetup setup;
};

// Both primitives hidden; a style-14 text of glyph size 22 x 22 at (0, 0),
// flag 1, empty, of capacity 32.
void ResetHudTextElement(HudTextElement* element);
