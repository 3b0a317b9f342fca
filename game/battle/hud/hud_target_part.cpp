/*
 * Claims a free marker for a new target point and sets each view's panel flags from the display
 * setting. Every refusal returns before the first write, so a false result leaves the part as it
 * was.
 */
#include "game/battle/hud/hud_target_part.h"

#include <algorithm>

#include "game/battle/hud/hud_reset.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr uint32_t kModeDemoBattle = 0x2u;

int32_t TargetDisplaySetting() {
  const auto setting = GetHudServices().targetDisplaySetting;
  // A missing service reads as hide.
  const int32_t value = setting != nullptr ? setting() : kTargetDisplayHide;
  return value >= kTargetDisplayHide && value <= kTargetDisplayKeep ? value : kTargetDisplayHide;
}

}  // namespace

bool AddHudTargetPoint(HudTargetPart* part, float x, float z) {
  const HudServices& services = GetHudServices();
  if (part == nullptr || TestGameModeFlags(kModeDemoBattle, 0)) return false;
  if (services.appBusy != nullptr && services.appBusy()) return false;
  // The markers draw from HUD sheet A: without it nothing could show.
  if (GetHudSheetA() == nullptr) return false;
  HudTargetMarker* marker = nullptr;
  for (HudTargetMarker& m : part->markers) {
    if (m.state > 1) {
      marker = &m;
      break;
    }
  }
  if (marker == nullptr) return false;
  marker->state = kHudTargetMarkerAdded;
  marker->x = x;
  marker->z = z;
  marker->timer = kHudTargetMarkerFrames;
  part->markerCount = std::clamp(part->markerCount + 1, 0, kHudTargetMarkers);
  part->alpha = 255;
  const int32_t setting = TargetDisplaySetting();
  // The view count is held to 1..2 because panels has two entries; a count of 3 would index past
  // its end.
  const int32_t views = std::clamp(GetHudViewCount(), 1, kHudTargetViews);
  for (int32_t view = 0; view < views; ++view) {
    HudTargetPanelFlags& panel = part->panels[view];
    if (setting == kTargetDisplayKeep) continue;
    panel.highlight = 0;
    // Hide and blink both drop the highlight, but blink leaves visibility alone: a hidden panel
    // stays hidden and its blink byte is untouched.
    if (setting != kTargetDisplayBlink) {
      panel.visible = 0;
    } else if (panel.visible != 0) {
      panel.blink = 1;
    }
  }
  return true;
}
