/*
 * Shows one earned title in a framed panel, with a second frame for the stat it raises. Opening
 * reads the stat's figures once and requests the picture; each draw then lays the primitives out
 * again from those stored figures and the window's position, and queues them as one range. The
 * title must be set before the window is activated, because the draw takes the name from the title
 * but the figures from the opening.
 */
#include "game/realm/screens/lifetitle_report_window.h"

// Sections: layout, opening, drawing.

#include <algorithm>
#include <cstdint>

#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/screens/life_title_rules.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"

namespace {

// ------------------------------------------------------------------ layout ---

constexpr int32_t kHeadingRow = 2240;
constexpr int32_t kTotalUnitRow = 437;
constexpr int32_t kBonusUnitRow = 438;
constexpr float kTitleGlyph = 22.0f;
constexpr float kStatGlyph = 22.0f;
constexpr int32_t kTextColour = 1;
// 289 is half the window's width of 578, so the heading and the name are centred in the frame.
constexpr Point2D kHeading{289.0f, 25.0f};
constexpr Point2D kPicture{11.0f, 54.0f};
constexpr Point2D kName{289.0f, 163.0f};
constexpr float kNameLineSpacing = 6.0f;
constexpr float kNameWidth = 440.0f;
// The main frame is 262 high, so the stat frame starts 2 below it and reaches down to 330, past
// the window's own height.
constexpr Point2D kStatFrame{0.0f, 264.0f};
constexpr Point2D kStatFrameSize{578.0f, 66.0f};
constexpr Point2D kLabel{188.0f, 282.0f};
constexpr Point2D kGauge{189.0f, 305.0f};
constexpr Point2D kGaugeSize{208.0f, 8.0f};
constexpr Point2D kTotal{400.0f, 281.0f};
constexpr Point2D kTotalUnit{402.0f, 282.0f};
constexpr Point2D kBonus{421.0f, 281.0f};

// Answers where the text ends (the pen after its last glyph).
float LayOut(CPrimFont* font, Point2D at, float glyph, TEXT_ALIGN_ID align, const char* text, float width = 0.0f,
             float lineSpacing = 0.0f) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{at.x, at.y}, TextPoint{glyph, glyph}, kTextColour, 0, 0);
  context.alignment = align;
  context.lineSpacing = lineSpacing;
  // Without a width the text gets neither a limit nor wrapping; in this window the name alone
  // passes one.
  if (width > 0.0f) {
    context.widthLimit = width;
    context.wrap = 1;
  }
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
  return context.penX;
}

// A bar needs no sheet: with the texture cleared and the untextured mode set, the colour alone
// fills the rectangle.
void PlaceBar(CPrimSprt* bar, float x0, float y0, float x1, float y1, PrimColor colour) {
  bar->header = WithShaderMode(bar->header, kPrimShaderModeUntextured);
  bar->texture = nullptr;
  bar->x0 = x0;
  bar->y0 = y0;
  bar->x1 = x1;
  bar->y1 = y1;
  bar->colour = colour;
  bar->SetHidden(false);
}

// The gauge's fill for value / cap, kept inside the gauge.
float Fill(int32_t value, int32_t cap) {
  // The cap must not be 0, which DrawContents checks before it calls. With a cap of 200, a value
  // of 120 before and a bonus of 30, the fills are 208 x 0.6 = 124.8 and 208 x 0.75 = 156; a sum
  // above the cap stops at 208.
  return kGaugeSize.x * std::clamp(static_cast<float>(value) / static_cast<float>(cap), 0.0f, 1.0f);
}

}  // namespace

CDominyLifetitleReportWindow::CDominyLifetitleReportWindow() {
  width = kLifetitleReportWidth;
  height = kLifetitleReportHeight;
}

// ----------------------------------------------------------------- opening ---

void CDominyLifetitleReportWindow::OnActivate() {
  PlayUiSe(kLifetitleReportSound);
  // The figures are copied, so the draws go on showing the stat as it stood at the opening.
  const LifeTitleReportValues values = GetLifeTitleReportValues(title);
  before = values.before;
  bonus = values.bonus;
  cap = values.cap;
  // A negative row means the title has no stat name to show, and the label stays empty.
  label = values.label >= 0 ? GetSystemText(values.label) : "";
  SetLifeTitlePicture(title);
}

// ----------------------------------------------------------------- drawing ---

void CDominyLifetitleReportWindow::DrawContents() {
  if (title < 0 || title > 255) return;
  LifetitleReportPrims& p = prims;
  SetupSheetSprite141(&p.frame, Point2D{x, y}, Point2D{kLifetitleReportWidth, kLifetitleReportHeight});
  LayOut(&p.heading, {x + kHeading.x, y + kHeading.y}, kTitleGlyph, TEXT_ALIGN_CENTRE, GetSystemText(kHeadingRow));
  // Hidden first, so that a picture placed by an earlier draw does not stay up while the slot is
  // not ready.
  p.picture.SetHidden(true);
  SpriteSheetRecord sheet;
  if (IsResourceSlotReady(kLifeTitlePictureSlot)) {
    if (const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kLifeTitlePictureSlot)) {
      p.picture.SetSprite(context, sheet, x + kPicture.x, y + kPicture.y);
      p.picture.SetHidden(false);
    }
  }
  // Names are rows of outside data: they get no values to format.
  FormatTextWithValues(formattedName, sizeof formattedName, GetMainTextRow22030(title), nullptr, 0);
  LayOut(&p.name, {x + kName.x, y + kName.y}, kTitleGlyph, TEXT_ALIGN_CENTRE, formattedName, kNameWidth,
         kNameLineSpacing);
  SetupSheetSprite141(&p.statFrame, Point2D{x + kStatFrame.x, y + kStatFrame.y}, kStatFrameSize);
  LayOut(&p.label, {x + kLabel.x, y + kLabel.y}, kStatGlyph, TEXT_ALIGN_LEFT, label);
  // A cap of 0 means no gauge, and the branch keeps Fill from dividing by zero. The bars keep
  // their state between draws, so they have to be hidden outright.
  if (cap != 0) {
    const float gx = x + kGauge.x;
    const float gy = y + kGauge.y;
    PlaceBar(&p.gaugeBack, gx, gy, gx + kGaugeSize.x, gy + kGaugeSize.y, ToLinearColor(32, 32, 32, 255));
    PlaceBar(&p.gaugeAdded, gx, gy, gx + Fill(before + bonus, cap), gy + kGaugeSize.y,
             ToLinearColor(255, 200, 64, 255));
    PlaceBar(&p.gaugeBefore, gx, gy, gx + Fill(before, cap), gy + kGaugeSize.y, ToLinearColor(96, 160, 255, 255));
  } else {
    p.gaugeBack.SetHidden(true);
    p.gaugeAdded.SetHidden(true);
    p.gaugeBefore.SetHidden(true);
  }
  char total[16];
  char gain[16];
  // 16 bytes hold even the longest results: a sign and ten digits, with the plus in front for the
  // gain.
  FormatText(total, sizeof total, "%4d", before + bonus);
  FormatText(gain, sizeof gain, "+%4d", bonus);
  // Aligned right at 400, the total ends just before its unit at 402 whatever its number of
  // digits.
  LayOut(&p.total, {x + kTotal.x, y + kTotal.y}, kStatGlyph, TEXT_ALIGN_RIGHT, total);
  LayOut(&p.totalUnit, {x + kTotalUnit.x, y + kTotalUnit.y}, kStatGlyph, TEXT_ALIGN_LEFT,
         GetSystemText(kTotalUnitRow));
  // The gain grows to the right, so its unit starts where the pen stopped; the extra 1 puts that
  // unit at 282, level with the total's unit.
  const float gainEnd = LayOut(&p.bonus, {x + kBonus.x, y + kBonus.y}, kStatGlyph, TEXT_ALIGN_LEFT, gain);
  LayOut(&p.bonusUnit, {gainEnd, y + kBonus.y + 1.0f}, kStatGlyph, TEXT_ALIGN_LEFT, GetSystemText(kBonusUnitRow));
  // The range runs from the first member to the end of the struct, so frame must stay first and
  // the struct may hold nothing but primitives.
  if (!Is2DDrawListFull()) PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}
