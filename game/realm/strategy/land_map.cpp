#include "game/realm/strategy/land_map.h"

#include "game/data/state/realm_table2_record.h"
#include "game/ui/ui_state.h"

namespace {

constexpr uint32_t kAllLands = (1u << kLandMapLands) - 1u;

}  // namespace

void InitLandMapViewData(LandMapViewData* view) {
  if (view == nullptr) return;
  *view = LandMapViewData{};
}

CLandMap::CLandMap() { InitLandMapViewData(&view); }

void CLandMap::SetUp() {
  cursorLand = 0;
  largeMap = 1;
  keepColours = 0;
  padBit3Enabled = 0;
  blinkEnabled = 1;
  cursorShown = 1;
  InitLandMapViewData(&view);
  padBit20Enabled = 0;
  markAdjacentToPlayer = 0;
  mode = 0;
  highlightMode = 0;
  trendMode = 0;
  view.showMarkers = 1;
  view.showLegend = 1;
}

void CLandMap::OnUpdate() {
  if (blinkEnabled != 0) blinkCounter = StepPhase(blinkCounter, kLandMapBlinkTicks);
  view.blinkCounter = blinkCounter;
  if (highlightMode == 0 && cursorLand >= -1 && cursorLand < kLandMapLands) {
    view.highlightLands = cursorLand >= 0 ? 1u << cursorLand : 0u;
  }
  const bool drawCursor = cursorShown != 0 && mode == 1 && (highlightMode == 0 || highlightMode == 1);
  view.cursorLandToDraw = drawCursor ? cursorLand : -1;
}

bool CLandMap::MoveCursor(int32_t direction) {
  if (cursorLand < 0 || cursorLand >= kLandMapLands) return false;
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), cursorLand);
  if (side == nullptr) return false;
  const int32_t next = side->four[direction];
  if (next < 0 || next >= kLandMapLands || next == cursorLand) return false;
  cursorLand = next;
  blinkCounter = 0;
  return true;
}

void SetLandMaskAll(CLandMap* map, bool on) {
  if (map != nullptr) map->view.highlightLands = on ? kAllLands : 0u;
}
