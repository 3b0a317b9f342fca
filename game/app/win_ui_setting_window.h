#pragma once
// CWINUISettingWindow: what the platform's three settings windows share:
// the window state word and its frame counters, the pad they read, the
// settings-window Open and the transition test.

#include <cstdint>

#include "game/ui/ui_state.h"
#include "game/ui/window.h"

class CWINUISettingWindow : public CUIWindow {
 public:
  // Slot 9 (show, instant, notify): 1 or 3 shown, 2 or 0 hidden, counter 0;
  // with notify, OnMessageState (show, 1).
  void Open(int32_t show, int32_t instant, int32_t notify) override {
    OpenUiRecord(&windowState, &timer, show != 0, instant != 0);
    if (notify != 0) OnMessageState(show, 1);
  }
  // States 1, 2, 5, 6, 8 and 9.
  bool IsInTransition() override { return IsUiInTransition(windowState); }

  int32_t windowState = 0;  // 0 closed, 1 opening, 2 closing, 3 open
  int32_t timer = 0;        // frames in the state
  int32_t cycle = 0;        // modulo 60, for blinking
  int32_t pad = 0;          // the pad whose input the window reads
};
