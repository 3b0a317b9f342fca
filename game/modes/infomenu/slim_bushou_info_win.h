#pragma once
// CSlimBushouInfoWin: the compact officer panel of the options' growth
// reset window. The window owns only a place and the primitives; its owner
// lays the primitives out and queues them, so the window can be placed and
// given the focus like any other without drawing anything itself.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

inline constexpr int32_t kSlimBushouInfoTexts = 12;

struct SlimBushouInfoPrims {
  CPrimStretch9 frame;
  CPrimStretch9 panels[3];
  CPrimSprt sprites[2];
  CPrimFont texts[kSlimBushouInfoTexts];
};

class CSlimBushouInfoWin : public CUIWindow {
 public:
  void Update() override {}                             // slot 1
  void Draw() override {}                               // slot 2
  void DrawLate() override {}                           // slot 3
  bool IsInTransition() override { return false; }      // slot 4
  void Open(int32_t, int32_t, int32_t) override {}      // slot 9

  int32_t x = 0;
  int32_t y = 0;
  SlimBushouInfoPrims prims;
};
