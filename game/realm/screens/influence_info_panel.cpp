/*
 * Draws a panel of one influence's figures from values its owner hands over, and fills the text of
 * a selection-list line. SetData stores the values and DrawContents later turns them into queued
 * sprites and texts, so the panel shows what was stored last, not the realm as it is now. Only the
 * fixed labels and the unit text are looked up while drawing.
 */
#include "game/realm/screens/influence_info_panel.h"

#include <cstdio>

#include "game/data/tables/text_tables.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = 0;
// The realm's first icon sheet: funds pictograms 12, 11, 10 for the words
// 0, 2, 1.
constexpr int32_t kRealmIconSheet = WINDOW_SHEET_COMMON;
constexpr int32_t kFundsIcons[3] = {12, 11, 10};
constexpr int32_t kLabelRows[4] = {731, 933, 733, 734};
constexpr int32_t kTermUnitRow = 722;
constexpr int32_t kDisabledColour = 5;
constexpr int32_t kInfluences = 40;

void PutText(CPrimFont* font, float x, float y, const char* text, float glyph, int32_t colour) {
  QueueFontText(font, x, y, glyph, colour, TEXT_ALIGN_LEFT, text, 0.0f);
}

// The digits are built in a local buffer that ends with this call, so QueueFontText must have
// taken the characters by the time it returns.
void PutNumber(CPrimFont* font, float x, float y, const char* format, int32_t value, float glyph, int32_t colour) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  PutText(font, x, y, text, glyph, colour);
}

}  // namespace

CDominyInfluenceInfo::CDominyInfluenceInfo() {
  x = kInfluenceInfoPanelX;
  y = kInfluenceInfoPanelY;
  showPart.pivotX = freezePart.pivotX = x;
  showPart.pivotY = freezePart.pivotY = y;
}

void CDominyInfluenceInfo::SetData(int32_t shown, const CounterBlock& shownFunds, const char* rulerText,
                                   int32_t count, int32_t allianceWord) {
  influence = shown;
  funds = shownFunds;
  // Only the pointer is kept, so the caller's string must stay alive as long as the panel draws
  // it. Null becomes an empty string, which gives the ruler's text a valid pointer.
  rulerName = rulerText != nullptr ? rulerText : "";
  officerCount = count;
  allianceTerm = allianceWord;
}

void CDominyInfluenceInfo::DrawContents() {
  if (influence != -1) DrawInfluenceInfoPanel();
}

void CDominyInfluenceInfo::DrawInfluenceInfoPanel() {
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{528.0f, 180.0f});
  PushDrawEntry(&frame, &frame + 1, kLayer);
  SetupSheetSprite142(&plate, Point2D{x + 16.0f, y + 16.0f}, Point2D{496.0f, 148.0f});
  PushDrawEntry(&plate, &plate + 1, kLayer);
  for (int32_t i = 0; i < 4; ++i) {
    PutText(&labels[i], x + 24.0f, y + 24.0f + 36.0f * static_cast<float>(i), GetSystemText(kLabelRows[i]), 22.0f, 2);
  }
  const int32_t words[3] = {funds.counter0, funds.counter2, funds.counter1};
  for (int32_t i = 0; i < 3; ++i) {
    // Columns lie 120 apart: the pictograms start at x + 156, 276 and 396, each amount 28 to the
    // right of its own.
    const float column = 120.0f * static_cast<float>(i);
    SetSheetSprite(&pictograms[i], kRealmIconSheet, kFundsIcons[i], Point2D{x + 156.0f + column, y + 19.0f}, 1.0f);
    PushDrawEntry(&pictograms[i], &pictograms[i] + 1, kLayer);
    PutNumber(&amounts[i], x + 184.0f + column, y + 26.0f, "%4d", words[i], 20.0f, 4);
  }
  PutText(&ruler, x + 158.0f, y + 60.0f, rulerName, 22.0f, 1);
  PutNumber(&officers, x + 158.0f, y + 96.0f, "%d", officerCount, 22.0f, 1);
  PutNumber(&term, x + 158.0f, y + 132.0f, "%2d", allianceTerm, 22.0f, 1);
  PutText(&termUnit, x + 193.0f, y + 132.0f, GetSystemText(kTermUnitRow), 22.0f, 1);
}

void CUiLineInfluence::Update() {
  const int32_t n = static_cast<int32_t>(item);
  if (n < 0 || n >= kInfluences) return;
  const char* source = FormatInfluenceName(n);
  // At most 63 characters and the terminator fit; a longer name is cut, and a null one leaves the
  // line blank.
  std::snprintf(name, sizeof(name), "%s", source != nullptr ? source : "");
  text = name;
  fitWidth = 0.0f;
  colour = disabled ? kDisabledColour : -1;
}
