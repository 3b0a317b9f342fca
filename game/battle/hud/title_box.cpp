/*
 * Draws a translucent plate with one centred title from the main text table, at a place chosen by
 * the view layout. Position and text are worked out again on each draw, so a changed title or view
 * shows at once.
 */
#include "game/battle/hud/title_box.h"

#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/data/tables/text_tables.h"

namespace {

constexpr int32_t kTitleFirstRow = 21262;
constexpr int32_t kTitles = 128;
constexpr float kBoxWidth = 516.0f;
constexpr float kBoxHeight = 54.0f;
constexpr float kGlyph = 22.0f;
// Leaves 16 units free on each side of the 516 wide box.
constexpr float kFitWidth = 484.0f;

}  // namespace

Point2D TitleBoxAnchor(bool split, int32_t view) {
  if (!split) return Point2D{382.0f, 534.0f};
  return Point2D{359.0f, view == 1 ? 564.0f : 244.0f};
}

const char* TitleBoxText(int32_t index) {
  if (index < 0 || index >= kTitles) return "";
  return GetMainText(kTitleFirstRow + index);
}

void DrawTitleBox(TitleBox* box) {
  if (box == nullptr || box->shown == 0) return;
  const Point2D a = TitleBoxAnchor(box->splitView != 0, box->view);
  // A plain translucent plate behind the text.
  SetHudPlainRect(&box->prims[0], a, Point2D{kBoxWidth, kBoxHeight}, PrimColor{0, 0, 0, 160});
  box->prims[1].SetHidden(true);
  TextLayoutContext context{};
  // The anchor is the box's top left corner. Starting 16 down centres the 22 high glyphs in the
  // box: 16 + 22 + 16 = 54.
  SetTextStyle(&context, TextPoint{a.x + kBoxWidth / 2.0f, a.y + 16.0f}, TextPoint{kGlyph, kGlyph}, 0, 0, 0);
  context.alignment = TEXT_ALIGN_CENTRE;
  box->text.SetString(&context, TitleBoxText(box->title), false, kFitWidth);
  PushHudPrims(&box->prims[0], &box->text + 1);
}
