#include "game/modes/infomenu/left_exp_list.h"

#include <cstdio>

#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/bushou_list.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"

namespace {

constexpr float kLeftExpNameWidth = 180.0f;
// The number's right edge, from the line's x.
constexpr float kLeftExpValueRight = 340.0f;
constexpr float kLeftExpValueY = 4.0f;
constexpr float kLeftExpGlyph = 22.0f;

}  // namespace

void CLeftExpList::Reset() {
  CListCtrl::Reset();
  tab = &ownTab;
  ownTab.ClearColumns();
}

void CLeftExpListLine::SetData(void* record) {
  if (record == nullptr) return;
  const auto* entry = static_cast<const LeftExpEntry*>(record);
  LayoutListLineName(&name, x, y, flags, GetOfficerNameAlt(entry->officer), kLeftExpNameWidth);
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%d", entry->experience);
  const int32_t colour = (flags & kListLineFocused) != 0 ? kBushouLineFocusColour : kBushouLineColour;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kLeftExpValueRight, y + kLeftExpValueY}, TextPoint{kLeftExpGlyph, kLeftExpGlyph},
               colour, 0, kBushouLineOutlineColour);
  context.alignment = TEXT_ALIGN_RIGHT;
  value.SetString(&context, digits, true, 0.0f);
  value.SetHidden(false);
}

void CLeftExpListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&name, &name + 1, kDrawLayerAll);
  PushDrawEntry(&value, &value + 1, kDrawLayerAll);
}
