#pragma once
// The realm's four shop windows as the shop command sees them: each is a
// controller that its owner sets up (slot 14), attaches to the frame,
// gives its callback pair (CUIWindow::userData, callback) and opens; the
// purchases happen inside it; its close hands back to the callback pair
// once. The trade shop holds its trade window, the weapon shop its menu
// and its purchase window.
//
// Sections: the trade shop; the stratagem and equipment item windows are
// goods_buy_windows.h's, the weapon shop weapon_shop_window.h's.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/shops/goods_buy_windows.h"
#include "game/realm/shops/shop_window_base.h"
#include "game/realm/shops/weapon_shop_window.h"
#include "game/ui/window.h"

// ------------------------------------------------------------- the trade shop
// The trade shop's inner window: its maximum and count start at 0.
class CTradeWindow : public CCtrlWindow {
 public:
  int32_t maximum = 0;
  int32_t count = 0;
};

class CTradeShopCtrlWindow : public CRealmShopWindow {
 public:
  // Slot 14: the trade window set up and made a child.
  void SetUp() override;
  // Slot 15: the trade window taken out again.
  void TearDown() override;

  CTradeWindow tradeWindow;
};
