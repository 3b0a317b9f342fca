#include "game/realm/battle/strength_info_window.h"

#include "engine/core/format_text.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

// Where the plate's pieces sit.
constexpr float kInnerDx = (kStrengthPlateWidth - kStrengthInnerWidth) / 2.0f;
constexpr float kInnerDy = 4.0f;
constexpr float kTroopsRight = 120.0f;
constexpr float kTroopsDy = 9.0f;
constexpr float kGlyph = 22.0f;

}  // namespace

void CStrengthInfoWindow::DrawContents() {
  StrengthPlatePrims& p = prims;
  SetupPlateFrame35(&p.plate, Point2D{x, y}, Point2D{kStrengthPlateWidth, kStrengthPlateHeight});
  SetupSheetSprite141(&p.inner, Point2D{x + kInnerDx, y + kInnerDy},
                      Point2D{kStrengthInnerWidth, kStrengthPlateHeight - 2.0f * kInnerDy});
  // No sheet record of the troop icon is known: the plate shows the count
  // alone rather than a wrong picture.
  p.icon.SetHidden(true);
  char number[16];
  FormatText(number, sizeof number, "%d", shownTroops);
  (void)LayOutWindowText(&p.troops, Point2D{x + kTroopsRight, y + kTroopsDy}, kGlyph, kStrengthTextColour,
                         TEXT_ALIGN_RIGHT, number);
  if (!Is2DDrawListFull()) PushDrawEntry(&p.plate, &p + 1, kDrawLayerAll);
}
