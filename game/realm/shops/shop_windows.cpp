#include "game/realm/shops/shop_windows.h"

// Sections: the shop base, the trade shop.

// ------------------------------------------------------------ the shop base

void CRealmShopWindow::Open(int32_t show, int32_t, int32_t) { opened = show != 0 ? 1 : 0; }

void CRealmShopWindow::Close() {
  const bool wasOpen = opened != 0;
  opened = 0;
  if (wasOpen) CallWindowCallback(this);
}

// ------------------------------------------------------------- the trade shop

void CTradeShopCtrlWindow::SetUp() {
  tradeWindow.maximum = 0;
  tradeWindow.count = 0;
  if (!IsChild(&tradeWindow)) (void)AddCtrlChild(&tradeWindow);
}

void CTradeShopCtrlWindow::TearDown() { RemoveChild(&tradeWindow); }
