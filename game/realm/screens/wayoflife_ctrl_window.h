#pragma once
// CDominyWayoflifeCtrlWindow: the control of the way-of-life screen. It
// shows the player's way of life and, the first time that way of life is
// presented in this game progress, awards special points and shows them
// with the new balance; decide hands back to the screen's owner.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/battle/battle_result_windows.h"
#include "game/realm/screens/wayoflife_disp_window.h"
#include "game/ui/window.h"

inline constexpr float kWayoflifePointWindowX = 255.0f;
inline constexpr float kWayoflifePointWindowY = 462.0f;
inline constexpr int32_t kWayoflifeOpenKind = 0;
inline constexpr int32_t kWayoflifeCloseKind = 13;
inline constexpr int32_t kWayoflifeConfirmed = 1;
inline constexpr int32_t kSpecialPointCap = 999999;

// The special points for presenting a way of life of `grade` at
// difficulty 0..5: trunc(factor x 100 x (grade + 2) + 1000) with the
// factors 1.0, 1.2, 1.4, 1.8, 2.5, 2.5; another difficulty counts as 0.
int32_t GetWayoflifeSpecialPoints(int32_t difficulty, int32_t grade);

class CDominyWayoflifeCtrlWindow : public CCtrlWindow {
 public:
  // Slot 14: the display window (this control its listener, and its
  // input child) and the special-point window at (255, 462), hidden.
  void SetUp() override;
  // Slot 15: removes the display window.
  void TearDown() override;

  // Shows the current way of life and awards its points when it has not
  // been presented yet (its bit of the progress data's presented set).
  void StartWayoflifeScreen();
  // The display window's listener (code 1 only): both windows close and
  // the owner's listener (acceptListener) runs.
  void OnWayoflifeConfirmed(int32_t code);

  CDominyWayoflifeDispWindow display;
  CDominyBattleResultPrivikegePointWindow points;
  uint8_t pointsShown = 0;
};
