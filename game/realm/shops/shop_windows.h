#pragma once
// The realm's four shop windows as the shop command sees them: each is a
// controller that its owner sets up (slot 14), attaches to the frame,
// gives its callback pair (CUIWindow::userData, callback) and opens; the
// purchases happen inside it; its close hands back to the callback pair
// once. The trade shop holds its trade window, the weapon shop its menu
// and its purchase window.
//
// Sections: the shop base, the four shops.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/ui/command_menus.h"
#include "game/ui/window.h"

// ------------------------------------------------------------ the shop base
class CRealmShopWindow : public CCtrlWindow {
 public:
  // Slot 9: open with `show`, closed without; the callback pair is not run.
  void Open(int32_t show, int32_t, int32_t) override;
  // Closes and, when it was open, runs the owner's callback pair once (a
  // pair without an object or a function is not called).
  void Close();
  bool IsOpen() const { return opened != 0; }

  uint8_t opened = 0;
};

// -------------------------------------------------------------- the four shops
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

class CUiStratagemBuyWin : public CRealmShopWindow {};
class CUiEquipItemBuyWin : public CRealmShopWindow {};

class CWeaponShopPurchaseWindow : public CCtrlWindow {};

class CWeaponShopWin : public CRealmShopWindow {
 public:
  // Slot 14: the purchase window made a child.
  void SetUp() override;
  void TearDown() override;

  // Built and destroyed with the shop, never opened.
  CWeaponShopMenu menu;
  CWeaponShopPurchaseWindow purchaseWindow;
};
