#include "game/ui/choice_box.h"

#include <algorithm>

#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/text_layout.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;
constexpr float kMeasureLimit = 1280.0f;
constexpr int32_t kBoxPadding = 88;
constexpr int32_t kBoxBorder = 44;
constexpr float kHighlightInset = 22.0f;
constexpr float kHighlightPadding = 44.0f;
constexpr float kTextInset = 44.0f;
constexpr float kTextTop = 36.0f;
constexpr int32_t kSelectedColour = 0;
constexpr int32_t kRowColour = 4;

const char* TextOf(const char* const* texts, int32_t i) {
  return texts != nullptr && texts[i] != nullptr ? texts[i] : "";
}

}  // namespace

ChoiceBoxRect GetChoiceBoxRect(int32_t glyphs, int32_t count) {
  ChoiceBoxRect rect{};
  rect.width = static_cast<int32_t>(kChoiceBoxGlyph) * glyphs + kBoxPadding;
  rect.height = static_cast<int32_t>(kChoiceBoxRowHeight) * count + kBoxBorder;
  rect.x = (kScreenWidth - rect.width) / 2;
  rect.y = (kScreenHeight - rect.height) / 2;
  return rect;
}

bool DrawChoiceBox(ChoiceBoxPrims* prims, const char* const* texts, int32_t count, int32_t selected,
                   int32_t blink) {
  if (prims == nullptr || count < 0 || count > kChoiceBoxRows) return false;
  int32_t glyphs = 0;
  for (int32_t i = 0; i < count; ++i) {
    TextSize size{0.0f, 0.0f};
    glyphs = std::max(glyphs, MeasureText(TextOf(texts, i), TextPoint{kChoiceBoxGlyph, kChoiceBoxGlyph}, 0.0f,
                                          kMeasureLimit, &size));
  }
  const ChoiceBoxRect rect = GetChoiceBoxRect(glyphs, count);
  const float x = static_cast<float>(rect.x);
  const float y = static_cast<float>(rect.y);
  const float textWidth = kChoiceBoxGlyph * static_cast<float>(glyphs);
  SetupSheetSprite141(&prims->frame, Point2D{x, y},
                      Point2D{static_cast<float>(rect.width), static_cast<float>(rect.height)});
  for (int32_t i = 0; i < count; ++i) {
    const float rowY = y + kChoiceBoxRowHeight * static_cast<float>(i);
    DrawBlinkRowFrame(prims->highlights[i], blink, Point2D{x + kHighlightInset, rowY + kHighlightInset},
                      Point2D{textWidth + kHighlightPadding, kChoiceBoxRowHeight}, i == selected);
  }
  for (int32_t i = 0; i < count; ++i) {
    LayFontText(&prims->fonts[i], x + kTextInset + textWidth / 2.0f, y + kTextTop + kChoiceBoxRowHeight * static_cast<float>(i),
                kChoiceBoxGlyph, i == selected ? kSelectedColour : kRowColour, TEXT_ALIGN_CENTRE, TextOf(texts, i));
  }
  const int32_t layer = std::max(Get2DLayerOverride(), kDrawLayerAll);
  return PushDrawEntry(&prims->frame, prims + 1, layer);
}
