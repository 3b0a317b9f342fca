#include "game/battle/hud/unit_panel.h"

#include <algorithm>

#include "game/battle/hud/hud_sheet_sprite.h"
#include "game/battle/hud/hud_sheets.h"

namespace {

constexpr int32_t kCountEntryBase = 22;
constexpr int32_t kCountMax = 5;
// The gauge under the name box (its primitive is the panel's own).
constexpr float kGaugeX = 40.0f;
constexpr float kGaugeY = 36.0f;
constexpr float kGaugeWidth = 140.0f;
constexpr float kGaugeHeight = 6.0f;

}  // namespace

Point2D UnitPanelAnchor(bool split, int32_t view) { return Point2D{90.0f, split && view == 1 ? 362.0f : 42.0f}; }

int32_t UnitPanelCountEntry(int32_t count) { return count <= 0 ? -1 : kCountEntryBase + std::min(count, kCountMax); }

void DrawUnitPanel(UnitPanel* panel) {
  if (panel == nullptr) return;
  if (panel->unit >= kHudNoUnit && (panel->hold != 0 || panel->id == -1)) return;
  const Point2D a = UnitPanelAnchor(panel->splitView != 0, panel->view);
  const int32_t entry = UnitPanelCountEntry(panel->count);
  CPrimSprt& count = panel->prims[3];
  if (entry < 0 || !SetHudSheetSprite(&count, GetHudSheetA(), 0, entry, Point2D{a.x + 4.0f, a.y + 9.0f})) {
    count.SetHidden(true);
  }
  const float maximum = panel->gauge[1];
  // A value that is not a number leaves the gauge empty rather than
  // giving its fill a width that is not one.
  const float ratio = maximum > 0.0f ? panel->gauge[0] / maximum : 0.0f;
  const float fill = ratio > 0.0f ? std::min(ratio, 1.0f) : 0.0f;
  SetHudPlainGauge(&panel->gaugeBack, &panel->gaugeFill, Point2D{a.x + kGaugeX, a.y + kGaugeY},
                   Point2D{kGaugeWidth, kGaugeHeight}, fill, PrimColor{255, 255, 255, 255});
  // The member icons wait for the members' portrait kinds.
  HideSprites(panel->members, 6);
  PushHudPrims(&panel->prims[0], &panel->members[0] + 6);
}
