#pragma once
// The text drawing the free mode's lines and sheets share: one text in one
// font primitive, laid out and queued on the 2D draw list.
//
// Threads: the thread that draws the free menu.

#include <cstdint>

#include "game/ui/prim_font.h"

// The text colours of the free menu: the line or row under the cursor,
// the others, and a start row whose battle cannot start.
inline constexpr int32_t kFreeTextCursorColour = 0;
inline constexpr int32_t kFreeTextColour = 4;
inline constexpr int32_t kFreeTextRefusedColour = 5;
inline constexpr float kFreeTextSize = 24.0f;

inline int32_t FreeTextColour(bool cursor) { return cursor ? kFreeTextCursorColour : kFreeTextColour; }

// Lays `text` (null: the empty text) out left-aligned at (x, y) with
// square glyphs of `size` in `colour`, squeezed into `fitWidth` when that
// is above 0, shows the primitive and queues it.
void QueueFreeText(CPrimFont* font, float x, float y, float size, int32_t colour, const char* text, float fitWidth);
