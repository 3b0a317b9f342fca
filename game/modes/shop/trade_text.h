#pragma once
// The texts the shop's lines and panels lay out: one helper so that every
// line of the shop uses the same glyphs, shadow and layer.
//
// Threads: the thread that steps the options screen.

#include <cstdint>

#include "game/ui/font_system.h"

class CPrimFont;

// Lays `text` out at (x, y) with square glyphs of `glyph`, colour `colour`,
// the alignment given, fitted to `fitWidth` (0: not fitted), and queues it.
void PlaceTradeText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                    const char* text, float fitWidth);
// The same for a number written with "%d".
void PlaceTradeNumber(CPrimFont* font, float x, float y, float glyph, int32_t colour, int32_t value);
