#include "game/modes/shop/trade_text.h"

#include <cstdio>

#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr int32_t kShadowColour = 14;

}  // namespace

void PlaceTradeText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                    const char* text, float fitWidth) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, kShadowColour);
  context.alignment = align;
  font->SetString(&context, text != nullptr ? text : "", true, fitWidth);
  font->SetHidden(false);
  PushDrawEntry(font, font + 1, kLayer);
}

void PlaceTradeNumber(CPrimFont* font, float x, float y, float glyph, int32_t colour, int32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  PlaceTradeText(font, x, y, glyph, colour, TEXT_ALIGN_RIGHT, text, 0.0f);
}
