/*
 * Runs the special-point shop as a small state machine between its menu list and one trade at a
 * time. A decide on the list hides it, makes the chosen trade a child and hands it the input; the
 * trade's window callback later undoes this and gives the input back to the list. SetUp has to run
 * before the first Open, since it connects the list's listener and sets up the trades. The field
 * closed carries a cancel from the list's event to HandleInput's answer.
 */
#include "game/modes/shop/privikege_point_window.h"

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/shop/trade_rules.h"
#include "game/modes/shop/trade_text.h"
#include "game/ui/prim_font.h"
#include "game/ui/shared_ui_records.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr float kPanelGlyph = 24.0f;
constexpr float kPanelTextX = 24.0f;
constexpr float kPanelTextY = 14.0f;
constexpr float kPanelPointsX = 280.0f;

void ListEvent(void* target, int32_t event) { static_cast<COptPrivikegePointWindow*>(target)->OnListEvent(event); }

}  // namespace

// -------------------------------------------------------------- the panel ---

void CPrivikegePointWindow::DrawContents() {
  QueueFontText(&caption, x + kPanelTextX, y + kPanelTextY, kPanelGlyph, 0, TEXT_ALIGN_LEFT,
                GetSystemText(kShopPointsCaptionText), 0.0f);
  PlaceTradeNumber(&points, x + kPanelPointsX, y + kPanelTextY, kPanelGlyph, 0, GetSpecialPoints());
}

// --------------------------------------------------------------- the shop ---

void COptPrivikegePointWindow::SetUp() {
  list.x = 97.0f;
  list.y = 136.0f;
  list.eventTarget = this;
  list.eventHandler = &ListEvent;
  list.SetUp();
  panel.x = 861.0f;
  panel.y = 76.0f;
  // Emptied first, so that a repeated set-up does not add the list and the panel a second time.
  ClearChildren();
  AddChild(&list);
  AddChild(&panel);
  SetInputChild(&list);
  stratagemTrade.SetUp();
  equipTrade.SetUp();
  weaponTrade.SetUp();
  trade = nullptr;
  closed = 0;
}

void COptPrivikegePointWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    closed = 0;
    UpdateScreenGuide(kShopGuide, 0);
    list.Activate(kTransitionFadeIn);
    list.SetFocusWindow(true);
    SetInputChild(&list);
    panel.Activate(kTransitionFadeIn);
  } else {
    list.Deactivate(kTransitionFadeOut);
    panel.Deactivate(kTransitionFadeOut);
  }
}

int32_t COptPrivikegePointWindow::HandleInput() {
  // Tested before the input, so a closed shop takes none, and again after it, so the frame of the
  // cancel already answers 1. Opening the shop sets the flag back to 0.
  if (closed != 0) return 1;
  Input();
  return closed != 0 ? 1 : 0;
}

CCtrlWindow* COptPrivikegePointWindow::TradeOfItem(int32_t item) {
  switch (item) {
    case 0: return &weaponTrade;
    case 1: return &equipTrade;
    case 2: return &stratagemTrade;
    default: return nullptr;
  }
}

// Reopening the shop does not run SetUp, so purchases from an earlier opening still count.
bool COptPrivikegePointWindow::MadePurchase() const {
  return stratagemTrade.purchases > 0 || equipTrade.purchases > 0 || weaponTrade.purchases > 0;
}

void COptPrivikegePointWindow::OnListEvent(int32_t event) {
  if (event == kEventDecide) {
    const int32_t item = list.GetCurrentItem();
    CCtrlWindow* chosen = TradeOfItem(item);
    // Past this test the item is 0..2, which the index into kShopTradeGuides below relies on.
    if (chosen == nullptr) return;
    list.Deactivate(kTransitionFadeOut);
    trade = chosen;
    AddCtrlChild(chosen);
    // Connected before the trade opens, so that its closing report finds the shop; without it the
    // list would stay hidden and never get the input back.
    SetWindowCallback(chosen, this, &OnTradeClosed);
    SetInputChild(chosen);
    UpdateScreenGuide(kShopTradeGuides[item], 0);
    chosen->Open(1, 0, 0);
    return;
  }
  if (event == kEventCancel) {
    Open(0, 0, 0);
    list.SetFocusWindow(false);
    closed = 1;
  }
}

void COptPrivikegePointWindow::OnTradeClosed(void* object) {
  auto* shop = static_cast<COptPrivikegePointWindow*>(object);
  // The trade is closed and taken out of the children before the list gets the input. The trades
  // are members of the shop, so the same one can be chosen again.
  if (shop->trade != nullptr) {
    shop->trade->Open(0, 0, 0);
    shop->RemoveChild(shop->trade);
    shop->trade = nullptr;
  }
  UpdateScreenGuide(kShopGuide, 0);
  shop->list.Activate(kTransitionFadeIn);
  shop->list.SetFocusWindow(true);
  shop->SetInputChild(&shop->list);
}
