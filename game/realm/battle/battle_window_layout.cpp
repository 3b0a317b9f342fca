/*
 * Lays one string out through a fresh text context and returns the pen's x, so a caller can place
 * further text behind it.
 */
#include "game/realm/battle/battle_window_layout.h"

float LayOutWindowText(CPrimFont* font, Point2D at, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                       const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{at.x, at.y}, TextPoint{glyph, glyph}, colour, 0, 0);
  context.alignment = align;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
  return context.penX;
}
