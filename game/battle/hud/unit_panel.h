#pragma once
// The unit panel of a view, above the status panel: the player's unit as
// a name box, a count, a two-value gauge and up to six member icons. The
// unit panel step of the HUD update writes its fields.

#include <cstdint>

#include "game/battle/hud/hud_draw_push.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kHudNoUnit = 150;

struct UnitPanel {
  // The name box's three frames and the count sprite, the gauge, the
  // member icons; queued as one range.
  CPrimSprt prims[4];
  CPrimSprt gaugeBack;
  CPrimSprt gaugeFill;
  CPrimSprt members[6];
  int32_t view = 0;
  uint8_t splitView = 0;
  int32_t unit = kHudNoUnit;
  int32_t secondUnit = kHudNoUnit;
  int32_t id = -1;
  int32_t secondId = -1;
  int32_t word = 0;
  uint8_t hold = 0;
  int32_t words[2] = {-1, -1};
  int32_t count = 0;
  // The person shown in the name box.
  int32_t person = -1;
  // The two-value gauge: current and maximum.
  float gauge[2] = {};
};

inline void ResetUnitPanel(UnitPanel* panel) {
  if (panel == nullptr) return;
  panel->unit = panel->secondUnit = kHudNoUnit;
  panel->id = panel->secondId = -1;
  panel->word = 0;
  panel->hold = 0;
  panel->words[0] = panel->words[1] = -1;
  panel->count = 0;
  panel->person = -1;
}
// The panel's anchor: (90, 42), or (90, 362) for view 1 of two.
Point2D UnitPanelAnchor(bool split, int32_t view);
// The count's sprite entry of HUD sheet A: 22 + count (at most 5); -1 for
// no count.
int32_t UnitPanelCountEntry(int32_t count);
// Drawn while a unit is set, or while it is not held and has an id: the
// count and the gauge laid out, then the panel queued.
void DrawUnitPanel(UnitPanel* panel);
