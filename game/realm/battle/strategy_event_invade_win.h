#pragma once
// CDominyStrategyEventInvadeWin: the invasion notice of the residence's
// computer phase. The invasion event fills its per-land arrays and its
// damage prediction; the computer phase opens it, waits while it is busy
// (until the player confirms it) and then hides its windows at once.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/battle/damage_prediction_window.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/window.h"

inline constexpr int32_t kInvadeLands = 24;
inline constexpr float kInvadeMapX = 364.0f;
inline constexpr float kInvadeMapY = 100.0f;
inline constexpr float kInvadePredictionY = 380.0f;
inline constexpr float kInvadeLandInfoY = 136.0f;
// The state word while the notice waits for the player.
inline constexpr int32_t kInvadeShown = 1;

class CDominyStrategyEventInvadeWin : public CCtrlWindow {
 public:
  // The damage prediction of the notice: it takes the decide and the
  // cancel that confirm the notice.
  class CNoticePrediction : public CDominyDamagePredictionWindow {
   public:
    bool OnDecide() override { return true; }
    bool OnCancel() override { return true; }
  };

  CDominyStrategyEventInvadeWin();

  // Slot 14: the land map at (364, 100), the damage prediction at y 380
  // and the land information at y 136 set up and added; the per-land
  // arrays (flags -1, values 0) and the state word cleared.
  void SetUp() override;
  // Slot 15: the three children taken out of the child table.
  void TearDown() override;
  // Slot 9: with `show` the three windows open (the land information on
  // `selectedLand`, which the opener sets), the damage prediction
  // takes the input (its decide or cancel confirms the notice) and the
  // notice is busy; without it they close.
  void Open(int32_t show, int32_t, int32_t) override;

  // Waiting for the player's confirmation.
  bool IsBusy() const { return state == kInvadeShown; }
  // Each window's OnClose, then closed at once (kind 17, or 24 for a
  // window without animation); the notice is no longer busy.
  void HideAtOnce();

  // The prediction's listener: a decide (1) or cancel (2) confirms the
  // notice: it stops being busy and the owner's accept listener runs.
  static void NoticeInput(void* notice, int32_t code);

  int32_t state = 0;
  int32_t landFlags[kInvadeLands];
  int32_t landValuesA[kInvadeLands] = {};
  int32_t landValuesB[kInvadeLands] = {};
  CLandMap landMap;
  CNoticePrediction prediction;
  CDominyLandInfoAWindow landInfo;
  int32_t selectedLand = -1;
};
