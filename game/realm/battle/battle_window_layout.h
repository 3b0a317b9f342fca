#pragma once
// What the realm's battle windows share in how they open and lay out
// their texts.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_font.h"

// The kinds a window opens and closes with: at once for one built without
// animation, else fading.
inline int32_t OpenKindOf(const CDominyWindowBase& w) {
  return w.instant != 0 ? kTransitionOpenAtOnce : kTransitionFadeIn;
}
inline int32_t CloseKindOf(const CDominyWindowBase& w) {
  return w.instant != 0 ? kTransitionCloseAtOnce : kTransitionFadeOut;
}

// `text` (the empty text for null) laid out into `font` at `at` with
// square glyphs and shown; where the pen ends.
float LayOutWindowText(CPrimFont* font, Point2D at, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                       const char* text);
