/*
 * Draws one row of an officer list, placing the name and the position icon relative to the row's
 * own corner. Both primitives belong to the row and are set again at each draw from the officer
 * number in its item.
 */
#include "game/realm/screens/line_dominy_bushou.h"

#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLineLastPosition = 9;
constexpr int32_t kLineFirstPositionRecord = 6;
constexpr float kLineNameGlyph = 24.0f;
constexpr int32_t kLineNameShadow = 14;
constexpr int32_t kLineRefusedColour = 5;
constexpr int32_t kLineCursorColour = 0;
constexpr int32_t kLinePlainColour = 4;

}  // namespace

int32_t CUiLineDominyBushou::NameColour() const {
  // Refusal wins over the cursor: a refused line keeps colour 5 even under the cursor.
  if (disabled) return kLineRefusedColour;
  return cursor ? kLineCursorColour : kLinePlainColour;
}

void CUiLineDominyBushou::Draw() {
  const int32_t officer = static_cast<int32_t>(item);
  if (!IsOfficer(officer)) return;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + 110.0f, y + 12.0f}, TextPoint{kLineNameGlyph, kLineNameGlyph}, NameColour(), 0,
               kLineNameShadow);
  name.SetString(&context, GetOfficerNameAlt(officer), false, 0.0f);
  name.SetHidden(false);
  const int32_t rank = GetOfficerPosition(officer);
  if (rank >= 0 && rank <= kLineLastPosition) {
    // Position 3, for example, takes record 9.
    SetSheetSprite(&position, WINDOW_SHEET_MARK, kLineFirstPositionRecord + rank, Point2D{x + 40.0f, y + 8.0f}, 1.0f);
  } else {
    // The range below includes the icon in either case, so one left from an earlier officer must
    // be hidden.
    position.SetHidden(true);
  }
  // The range relies on name and position being neighbours in the class, in this order.
  if (!Is2DDrawListFull()) PushDrawEntry(&name, &position + 1, 0);
}
