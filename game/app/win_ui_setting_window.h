#pragma once
// CWINUISettingWindow: what the platform's three settings windows share:
// the window state word and its frame counters, the pad they read, the
// settings-window Open and the transition test; and the row stepping and
// message claim their controls share.

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "engine/core/step_counter.h"
#include "game/app/frame.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"

// Up and down by the repeat bits over `rows`, wrapping only on a fresh
// press; the cursor sound when the cursor moved.
inline void StepSettingRows(int32_t* cursor, int32_t rows, uint32_t pressed, uint32_t repeat) {
  bool moved = false;
  if ((repeat & kPadUp) != 0) {
    moved = StepCounterDownWrap(cursor, rows, (pressed & kPadUp) != 0);
  } else if ((repeat & kPadDown) != 0) {
    moved = StepCounterWrap(cursor, rows, (pressed & kPadDown) != 0);
  }
  if (moved) PlayUiSe(kUiSeCursor);
}

// The frame's message for `owner`, unless it already has it.
inline void ClaimSettingMessage(int32_t owner, bool immediate) {
  if (!IsCurFrameMessageOwned() || GetCurFrameMessageOwner() != owner) SetCurFrameMessageOwner(owner, immediate);
}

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
