#include "game/modes/infomenu/title_explain_window.h"

#include <cstdint>

#include "engine/core/format_text.h"
#include "game/data/state/work_record28.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr Point2D kText{30.0f, 58.0f};
constexpr Point2D kPlate{10.0f, 10.0f};
constexpr float kTextGlyph = 22.0f;
constexpr int32_t kTextColour = 1;
constexpr float kLineSpacing = 6.0f;
// The text keeps the frame's margin on both sides.
constexpr float kTextWidth = kTitleExplainWidth - 2.0f * kText.x;

}  // namespace

CDominyTitleExplainWindow::CDominyTitleExplainWindow() {
  width = kTitleExplainWidth;
  height = kTitleExplainHeight;
}

void CDominyTitleExplainWindow::SetUp() {
  title = -1;
  condition = "";
  formatted[0] = '\0';
}

void CDominyTitleExplainWindow::SetTitle(int32_t id) { title = id >= 0 && id < kHonourListItems ? id : 0; }

void CDominyTitleExplainWindow::OnUpdate() {
  // The text getter gives the empty text for an id without a row.
  condition = GetMainTextRow22030(title);
}

void CDominyTitleExplainWindow::DrawContents() {
  const WorkRecord28* record = GetWorkRecord28(GetWorkRecord28Table(), title);
  const int32_t numbers[2] = {record != nullptr ? record->valueA : 0, record != nullptr ? record->valueB : 0};
  // The condition is a row of the text table: it may ask for anything, so
  // it only ever gets these two numbers.
  FormatTextWithValues(formatted, sizeof formatted, condition, numbers, 2);
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{kTitleExplainWidth, kTitleExplainHeight});
  PushDrawEntry(&frame, &frame + 1, kDrawLayerAll);
  PanelTextStyle style;
  style.glyph = kTextGlyph;
  style.colour = kTextColour;
  style.wrapWidth = kTextWidth;
  style.lineSpacing = kLineSpacing;
  LayoutPanelText(&text, x + kText.x, y + kText.y, formatted, style);
  PushDrawEntry(&text, &text + 1, kDrawLayerAll);
  if (title < 0) {
    plate.Hide();
    return;
  }
  DrawTitlePlate(&plate, Point2D{x + kPlate.x, y + kPlate.y}, title, true, false, 0);
}
