/*
 * Shows officers as named lines under a tab frame of fixed size. On reset the list takes its own
 * member as its tab control; the tab places itself from the list's corner, and each line turns the
 * officer id in its record into a laid-out name. A name's place and colour are fixed when the line
 * gets its data, and drawing only queues the result.
 */
#include "game/modes/infomenu/bushou_list.h"

#include <cstring>

#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr float kNameX = 41.0f;
constexpr float kNameY = 4.0f;
constexpr float kNameGlyph = 22.0f;
constexpr float kNameWidth = 66.0f;

}  // namespace

// ---------------------------------------------------------------- the tab ---

CBushouListTab::CBushouListTab() {
  tabWidth = kTabWidth;
  frameWidth = kFrameWidth;
  frameHeight = kFrameHeight;
}

Point2D CBushouListTab::GetTabSize() const { return Point2D{kFrameWidth, kFrameHeight}; }

Point2D CBushouListTab::GetStripSize() const { return Point2D{kFrameWidth, kStripHeight}; }

void CBushouListTab::PlaceAgainstList(CListBase* list) {
  if (list == nullptr) return;
  const float x = static_cast<float>(list->areaLeft);
  const float y = static_cast<float>(list->areaTop);
  // The frame stands where the tab of a list with an index does; the
  // names start at its left edge instead of being centred in it.
  frameX = x + kListTabBesideLeft;
  frameY = y - kListTabFrameAbove;
  frameWidth = kFrameWidth;
  frameHeight = kFrameHeight;
  // With the list's corner at (100, 200), the frame lands at (119, 160) and the strip at (119,
  // 167).
  MoveStrip(x + kListTabBesideLeft, y - kListTabBesideStripAbove);
  frames[0].SetHidden(false);
}

// --------------------------------------------------------------- the list ---

void CBushouList::Reset() {
  CListCtrl::Reset();
  // The pointer leads into this same object, so a copied list would still point at the first one's
  // tab.
  tab = &ownTab;
  ownTab.ClearColumns();
}

// --------------------------------------------------------------- the line ---

void LayoutListLineName(CPrimFont* font, float x, float y, uint32_t lineFlags, const char* text, float width,
                        int32_t colour) {
  if (font == nullptr) return;
  const int32_t shown = (lineFlags & kListLineFocused) != 0 ? kBushouLineFocusColour : colour;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kNameX, y + kNameY}, TextPoint{kNameGlyph, kNameGlyph}, shown, 0,
               kBushouLineOutlineColour);
  // A null text still goes through SetString, so a reused line loses its former name.
  font->SetString(&context, text != nullptr ? text : "", true, width);
  font->SetHidden(false);
}

void CBushouListLine::SetData(void* record) {
  if (record == nullptr) return;
  int32_t officer = -1;
  // Copies just the first four bytes, so the record may be of any type that starts with the id.
  std::memcpy(&officer, record, sizeof(officer));
  LayoutListLineName(&name, x, y, flags, GetOfficerNameAlt(officer), kNameWidth);
}

void CBushouListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&name, &name + 1, kDrawLayerAll);
}
