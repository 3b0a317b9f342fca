#pragma once
// CWINUIButtonSetting: the platform's button-assignment window for one
// logical pad, which the controller settings open from their button row.
// It follows the settings-window contract: Open (show, instant, notify),
// HandleInput returning 1 once the player leaves it.
//
// This form carries the window's pad, mode and capture row and its leave
// step; its binding list (the 23 lines over the live input map) and the
// capture of a new binding are still to come, so the window is left with
// cancel without changing a binding.

#include <cstdint>

#include "game/ui/window.h"

inline constexpr int32_t kButtonSettingBrowse = 0;
inline constexpr int32_t kButtonSettingCapture = 1;
// The capture row outside capture mode.
inline constexpr int32_t kButtonSettingRestRow = 8;

class CWINUIButtonSetting : public CUIWindow {
 public:
  CWINUIButtonSetting() = default;

  // Browse mode: cancel (the pad block's cancel mask, fresh press) plays
  // sound 5 and finishes (1). Nothing while opening or closing.
  int32_t HandleInput() override;
  // Slot 9 (show, instant, notify): 1 or 3 shown, 2 or 0 hidden, timer 0.
  void Open(int32_t show, int32_t instant, int32_t notify) override;
  void Update() override;
  bool IsInTransition() override;

  int32_t pad = 0;
  int32_t mode = kButtonSettingBrowse;
  int32_t captureRow = kButtonSettingRestRow;
  uint8_t waitRelease = 0;
  uint8_t listLocked = 0;
  int32_t windowState = 0;  // 0 closed, 1 opening, 2 closing, 3 open
  int32_t timer = 0;
};

// Prepares `window` for pad 0 or 1: browse mode, rest row, no waits.
// Nothing for null or another pad.
void InitButtonSettingWindow(CWINUIButtonSetting* window, int32_t pad);
