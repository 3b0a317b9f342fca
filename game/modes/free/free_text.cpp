/*
 * Lays one string out in a font primitive, with equal width and height and a fixed shadow colour,
 * and queues it on the 2D draw list.
 */
#include "game/modes/free/free_text.h"

#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr int32_t kShadowColour = 14;

}  // namespace

void QueueFreeText(CPrimFont* font, float x, float y, float size, int32_t colour, const char* text, float fitWidth) {
  if (font == nullptr) return;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{size, size}, colour, 0, kShadowColour);
  // Null text is laid out as an empty string.
  font->SetString(&context, text != nullptr ? text : "", true, fitWidth);
  font->SetHidden(false);
  PushDrawEntry(font, font + 1, kLayer);
}
