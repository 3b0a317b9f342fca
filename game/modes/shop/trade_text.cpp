/*
 * Formats an integer as decimal text in a local buffer and queues it right-aligned through
 * QueueFontText.
 */
#include "game/modes/shop/trade_text.h"

#include <cstdio>

#include "game/ui/prim_font.h"

void PlaceTradeNumber(CPrimFont* font, float x, float y, float glyph, int32_t colour, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  QueueFontText(font, x, y, glyph, colour, TEXT_ALIGN_RIGHT, text, 0.0f);
}
