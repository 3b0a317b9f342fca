#pragma once
// CStrengthInfoWindow: the plate of the battle officer selection that
// shows the troops still to hand out. The selection controllers copy their
// counts into it every frame.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr float kStrengthPlateWidth = 130.0f;
inline constexpr float kStrengthInnerWidth = 118.0f;
inline constexpr float kStrengthPlateHeight = 40.0f;
inline constexpr int32_t kStrengthTextColour = 4;

struct StrengthPlatePrims {
  CPrimStretch9 plate;
  CPrimStretch9 inner;
  CPrimSprt icon;
  CPrimFont troops;
};

class CStrengthInfoWindow : public CDominyWindowBase {
 public:
  // Slot 19: the plate, its inner frame and the troops (the troop icon
  // stays hidden).
  void DrawContents() override;

  StrengthPlatePrims prims;
  int32_t shownTroops = 0;
  int32_t shownPool = 0;
};
