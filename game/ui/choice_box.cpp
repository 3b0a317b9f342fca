/*
 * Draws a centred box of text choices with one row highlighted. The longest text, counted in
 * glyphs, sets the width and the number of rows the height; frame, highlights and texts are then
 * placed from that one rectangle and queued as a single draw entry. The caller owns the primitives
 * and passes the selection and blink phase on each call.
 */
#include "game/ui/choice_box.h"

#include <algorithm>

#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/text_layout.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kChoiceScreenWidth = 1280;
constexpr int32_t kChoiceScreenHeight = 720;
constexpr float kChoiceMeasureLimit = 1280.0f;
// Twice the text inset of 44, which leaves equal margins left and right of the text area.
constexpr int32_t kChoiceBoxPadding = 88;
constexpr int32_t kChoiceBoxBorder = 44;
constexpr float kChoiceHighlightInset = 22.0f;
constexpr float kChoiceHighlightPadding = 44.0f;
constexpr float kChoiceTextInset = 44.0f;
constexpr float kChoiceTextTop = 36.0f;
constexpr int32_t kChoiceSelectedColour = 0;
constexpr int32_t kChoiceRowColour = 4;

const char* ChoiceText(const char* const* texts, int32_t i) {
  return texts != nullptr && texts[i] != nullptr ? texts[i] : "";
}

}  // namespace

ChoiceBoxRect GetChoiceBoxRect(int32_t glyphs, int32_t count) {
  ChoiceBoxRect rect{};
  rect.width = static_cast<int32_t>(kChoiceBoxGlyph) * glyphs + kChoiceBoxPadding;
  rect.height = static_cast<int32_t>(kChoiceBoxRowHeight) * count + kChoiceBoxBorder;
  // A text area 600 wide gives a box of 688 and x = (1280 - 688) / 2 = 296.
  rect.x = (kChoiceScreenWidth - rect.width) / 2;
  rect.y = (kChoiceScreenHeight - rect.height) / 2;
  return rect;
}

bool DrawChoiceBox(ChoiceBoxPrims* prims, const char* const* texts, int32_t count, int32_t selected,
                   int32_t blink) {
  // The upper bound keeps the row index inside the per-row primitives. A count of 0 passes and
  // draws an empty box.
  if (prims == nullptr || count < 0 || count > kChoiceBoxRows) return false;
  int32_t glyphs = 0;
  for (int32_t i = 0; i < count; ++i) {
    TextSize size{0.0f, 0.0f};
    glyphs = std::max(glyphs, MeasureText(ChoiceText(texts, i), TextPoint{kChoiceBoxGlyph, kChoiceBoxGlyph}, 0.0f,
                                          kChoiceMeasureLimit, &size));
  }
  const ChoiceBoxRect rect = GetChoiceBoxRect(glyphs, count);
  const float x = static_cast<float>(rect.x);
  const float y = static_cast<float>(rect.y);
  const float textWidth = kChoiceBoxGlyph * static_cast<float>(glyphs);
  SetupSheetSprite141(&prims->frame, Point2D{x, y},
                      Point2D{static_cast<float>(rect.width), static_cast<float>(rect.height)});
  for (int32_t i = 0; i < count; ++i) {
    const float rowY = y + kChoiceBoxRowHeight * static_cast<float>(i);
    // Inset by 22 and 44 wider than the text, the highlight reaches 22 past the text area on both
    // sides. A `selected` outside the rows highlights none.
    DrawBlinkRowFrame(prims->highlights[i], blink, Point2D{x + kChoiceHighlightInset, rowY + kChoiceHighlightInset},
                      Point2D{textWidth + kChoiceHighlightPadding, kChoiceBoxRowHeight}, i == selected);
  }
  // Each text is centred over the middle of the text area.
  const float textX = x + kChoiceTextInset + textWidth / 2.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float textY = y + kChoiceTextTop + kChoiceBoxRowHeight * static_cast<float>(i);
    const int32_t colour = i == selected ? kChoiceSelectedColour : kChoiceRowColour;
    LayFontText(&prims->fonts[i], textX, textY, kChoiceBoxGlyph, colour, TEXT_ALIGN_CENTRE, ChoiceText(texts, i));
  }
  // An override can raise the layer but not lower it below the default.
  const int32_t layer = std::max(Get2DLayerOverride(), kDrawLayerAll);
  // The range runs from the frame to the end of the struct, so a member placed ahead of `frame`
  // would not be queued.
  return PushDrawEntry(&prims->frame, prims + 1, layer);
}
