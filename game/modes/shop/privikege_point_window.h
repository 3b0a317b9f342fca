#pragma once
// COptPrivikegePointWindow: the options screen's special-point shop. Its
// list offers the three trades (0 weapons, 1 equipment items, 2
// stratagems); the point panel CPrivikegePointWindow shows the points the
// player has. A chosen trade runs over the shop until it reports its
// closing; cancelling the list closes the shop.
//
// The options screen runs the shop through its sub-window cycle: reset,
// opened with the pad, HandleInput once a frame until it answers 1.
//
// Threads: the thread that steps the options screen.

#include <cstdint>

#include "game/modes/shop/equip_item_trade_win.h"
#include "game/modes/shop/stratagem_trade_win.h"
#include "game/modes/shop/weapon_trade_window.h"
#include "game/modes/shop/privikege_point_list.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/window.h"

inline constexpr int32_t kShopGuide = 218;
inline constexpr int32_t kShopPointsCaptionText = 982;
// Screen guides of the trades, by menu item.
inline constexpr int32_t kShopTradeGuides[3] = {29, 26, 0};

// The point panel: the caption and the player's points.
class CPrivikegePointWindow : public CDominyWindowBase {
 public:
  void DrawContents() override;

  CPrimFont caption;
  CPrimFont points;
};

class COptPrivikegePointWindow : public CCtrlWindow {
 public:
  // Slot 14: list and panel placed and children, the trades set up.
  void SetUp() override;
  // Slot 9: opening takes guide 218, opens the list with the pad and shows
  // the panel; closing closes both.
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Once a frame while the options screen runs the shop: the input of the
  // list or of the running trade; 1 once the shop has closed.
  int32_t HandleInput() override;

  // The list's reports and a trade's close report.
  void OnListEvent(int32_t event);
  static void OnTradeClosed(void* object);
  // The trade of menu item 0..2; null for another item.
  CCtrlWindow* TradeOfItem(int32_t item);
  // Some good was bought since set-up: the progress data must be saved.
  bool MadePurchase() const;

  CPrivikegePointListWin list;
  CPrivikegePointWindow panel;
  CUiStratagemTradeWin stratagemTrade;
  CUiEquipItemTradeWin equipTrade;
  CUiWeaponTradeWindow weaponTrade;
  // The trade running over the shop, null while the list has the pad.
  CCtrlWindow* trade = nullptr;
  uint8_t closed = 0;
};
