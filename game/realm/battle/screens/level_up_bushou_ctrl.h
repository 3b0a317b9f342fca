#pragma once
// CDominyLevelUpBushouCtrl: the level-up announcement of the residence's
// turn start (and, through its window, of the council): the player
// officer's detail panel with a level-up banner. The control opens it on
// the player's officer, and the decide on it closes the window and calls
// the owner's accept listener; the owner takes the focus back.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/modes/infomenu/bushou_info_detail.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/window.h"

// A banner of the common sheet at `at`; hidden when the sheet has no such
// record.
void PlaceBanner(CPrimSprt* banner, int32_t entry, Point2D at);

// The officer window: the detail panel in its level-up view and a banner.
class CDominyLevelUpBushouWindow : public CBushouInfoDetail {
 public:
  CDominyLevelUpBushouWindow();

  // Slot 16: the level-up sound (10), on every activation.
  void OnActivate() override;
  // Slot 19: the officer detail, then the banner 149 right of and 53
  // above the window's origin.
  void DrawContents() override;

  CPrimSprt banner;
  // Set once the sound has played for an activation.
  uint8_t soundPlayed = 0;
};

inline constexpr int32_t kLevelUpSound = 10;
inline constexpr float kLevelUpWindowX = 363.0f;
inline constexpr float kLevelUpWindowY = 171.0f;
inline constexpr int32_t kLevelUpBannerEntry = 4162;
inline constexpr float kLevelUpBannerDx = 149.0f;
inline constexpr float kLevelUpBannerDy = -53.0f;
inline constexpr int32_t kLevelUpMessageOwner = 2;

class CDominyLevelUpBushouCtrl : public CCtrlWindow {
 public:
  // Slot 14: the window placed and made the input child, with LevelUpInput
  // as its listener.
  void SetUp() override;
  // Slot 15: the window taken out of the child table, its listener and
  // the input child cleared.
  void TearDown() override;
  // Slot 9: with `show` the window shows the player's officer (left as it
  // was without one), opens and the frame's help owner becomes 2; without
  // it the window closes.
  void Open(int32_t show, int32_t, int32_t) override;

  // The window's listener: a decide (1) closes the open window and calls
  // the owner's accept listener; other codes do nothing.
  static void LevelUpInput(void* control, int32_t code);

  CDominyLevelUpBushouWindow window;
  // The officer and the two panel words the last open asked for.
  int32_t shownOfficer = -1;
  int32_t panelMode = 0;
  int32_t panelPage = 0;
};
