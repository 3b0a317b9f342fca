#pragma once
// The shop's numbers, laid out as every other menu text is
// (QueueFontText).
//
// Threads: the thread that steps the options screen.

#include <cstdint>

class CPrimFont;

// Queues `value` written with "%d", right-aligned at (x, y) with square
// glyphs of `glyph` in `colour`.
void PlaceTradeNumber(CPrimFont* font, float x, float y, float glyph, int32_t colour, int32_t value);
