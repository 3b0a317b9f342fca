/*
 * Fills a text primitive with a styled string and unhides it, sends numbers down the same path
 * after formatting, and reads 32-bit values from the head of a land side record.
 */
#include "game/realm/strategy/land_info_text.h"

#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/state/realm_table2_record.h"
#include "game/ui/prim_font.h"

void PlaceLandInfoText(CPrimFont* font, Point2D at, int32_t colour, const char* text, TEXT_ALIGN_ID align,
                       float glyph) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{at.x, at.y}, TextPoint{glyph, glyph}, colour, 0, 0);
  context.alignment = align;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

void PlaceLandInfoNumber(CPrimFont* font, Point2D at, int32_t colour, int32_t value) {
  char number[16];
  FormatText(number, sizeof number, "%d", value);
  PlaceLandInfoText(font, at, colour, number);
}

int32_t ReadLandValueWord(const RealmTable2Record* side, int32_t word) {
  if (side == nullptr || word < 0 || word >= 3) return 0;
  int32_t value = 0;
  // The value is copied out rather than read through a cast pointer, so it needs no alignment;
  // word 2 starts at offset 8.
  std::memcpy(&value, side->head + 4 * word, sizeof value);
  return value;
}
