#pragma once
// CWINUIGraphicSetting and CWINUIDetailSetting: the platform's graphics
// settings window (window mode, resolution, texture filter, vertical sync,
// movie mode, and the way into the detail settings) and the detail window it
// holds (the quality preset and seven detail levels).
//
// Every change is applied at once, so the player sees it; leaving with
// close writes the registry, leaving with cancel restores the values the
// window found at Reset. A new resolution is only kept once the player
// confirms it within 16 seconds.
//
// Sections: constants, the detail window, the graphics window.

#include <cstdint>

#include "game/app/window_mode.h"
#include "game/app/win_ui_setting_window.h"

// --------------------------------------------------------------- constants ---

// Window states beyond the shared open/close ones.
inline constexpr int32_t kGraphicReturning = 5;
inline constexpr int32_t kGraphicLeaving = 6;
inline constexpr int32_t kGraphicDetailShown = 7;
inline constexpr int32_t kGraphicConfirming = 11;

inline constexpr int32_t kGraphicRows = 8;
inline constexpr int32_t kGraphicDetailRow = 5;
inline constexpr int32_t kGraphicDefaultsRow = 6;
inline constexpr int32_t kGraphicCloseRow = 7;
inline constexpr int32_t kDetailRows = 10;
inline constexpr int32_t kDetailDefaultsRow = 8;
inline constexpr int32_t kDetailCloseRow = 9;

inline constexpr int32_t kResolutionNone = 11;
inline constexpr int32_t kResolutionConfirmFrames = 960;
inline constexpr int32_t kGraphicGuide = 219;
inline constexpr int32_t kSettingValueMessage = 41;
inline constexpr int32_t kSettingButtonMessage = 17;

// ---------------------------------------------------------- the detail window ---

class CWINUIDetailSetting : public CWINUISettingWindow {
 public:
  // 1 once the window has finished (close or cancel on the last row).
  int32_t HandleInput() override;
  // The values and the opening values from the settings; cursor and
  // counters back to 0.
  void Reset() override;
  void Update() override;
  void OnMessageState(int32_t show, int32_t immediate) override;

  DetailChoice values;
  DetailChoice opening;
  int32_t cursor = 0;

 private:
  void StepValue(int32_t step);
};

// -------------------------------------------------------- the graphics window ---

struct GraphicValues {
  int32_t windowMode = 0;
  int32_t resolution = 0;
  int32_t filter = 0;
  int32_t vsync = 0;
  int32_t movieMode = 0;
};

class CWINUIGraphicSetting : public CWINUISettingWindow {
 public:
  int32_t HandleInput() override;
  // The values and opening values from the settings, no previous
  // resolution, cursor and counters 0.
  void Reset() override;
  // The open/close steps, the detail window's way in and out, and the
  // resolution question's countdown.
  void Update() override;
  void OnMessageState(int32_t show, int32_t immediate) override;

  // Each value that differs from the window's is applied.
  void RestoreGraphicSettings(const GraphicValues& target);
  // The next available resolution type below or above the current one;
  // nothing when there is none.
  void StepResolutionDown();
  void StepResolutionUp();
  void StartResolutionConfirm();
  void StepResolutionConfirm();

  GraphicValues opening;
  int32_t windowMode = 0;
  int32_t filter = 0;
  int32_t vsync = 0;
  int32_t movieMode = 0;
  ResolutionChoice resolution;
  int32_t countdown = 0;
  int32_t cursor = 0;
  // The question as last laid out ("%s\n%s" of its two rows).
  char question[512] = {};
  CWINUIDetailSetting detail;

 private:
  void StepResolution(int32_t step);
  void LayOutQuestion();
  void SetState(int32_t state);
};
