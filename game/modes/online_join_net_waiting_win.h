#pragma once
// COnlineJoinNetWaitingWin: the online lobby's network waiting window,
// which the realm's online battle window opens while it waits for the
// other side. Its counter restarts with its set-up and runs by the frame
// step; the spinning icon it times is drawn by the shared waiting-icon
// drawer, which the program does not have yet, so the window draws
// nothing.
//
// Threads: the thread that steps the owning screen.

#include <climits>
#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_quad.h"
#include "game/ui/ui_state.h"

class COnlineJoinNetWaitingWin : public CDominyWindowBase {
 public:
  COnlineJoinNetWaitingWin() : CDominyWindowBase(false) { quad.SetHidden(true); }

  // Slot 14: the counter back to 0.
  void SetUp() override { iconCounter = 0; }
  // Slot 18: the counter on by the frame step; it starts again at 0
  // rather than running past the largest count.
  void OnUpdate() override {
    const int32_t ticks = GetStepTicks();
    iconCounter = iconCounter > INT32_MAX - ticks ? 0 : iconCounter + ticks;
  }

  CPrimQuad quad;
  int32_t iconCounter = 0;
};
