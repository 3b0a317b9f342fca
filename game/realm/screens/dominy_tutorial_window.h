#pragma once
// CDominyTutorialWindow: the tutorial reference (topics in four tabs beside
// a page). The realm's system window and the info menu's configuration
// command each own one and open it over their menus; it tells its owner
// through the owner callback (userData, callback) when the player leaves it.
//
// This form carries the window's open state, the per-pad viewer bytes and
// the leave step; the topic list, its tabs and the page are still to come,
// so the window shows nothing and is left with cancel.

#include <cstdint>

#include "game/ui/window.h"

class CDominyTutorialWindow : public CCtrlWindow {
 public:
  CDominyTutorialWindow() = default;

  // Slot 14: closed, timer 0, no viewer pad.
  void SetUp() override;
  // Slot 9 (show, instant, notify): 1 or 3 shown, 2 or 0 hidden, timer 0.
  void Open(int32_t show, int32_t instant, int32_t notify) override;
  // Slot 4: opening or closing.
  bool IsInTransition() override;
  // The open and close animation (12 and 8 ticks), then the controller's
  // own update of its children.
  void OnUpdate() override;
  // While open and at rest: cancel (fresh press) from a pad whose viewer
  // byte is set plays sound 5 and calls the owner callback. True when it
  // took the input.
  bool OnInput() override;

  // Per pad: the pad reads this window.
  uint8_t viewer[2] = {};
  int32_t windowState = 0;  // 0 closed, 1 opening, 2 closing, 3 open
  int32_t timer = 0;
};
