/*
 * Lets the player pay counter 2 of the purse in fixed steps to raise counter 0, and holds the open
 * and close logic shared by the shop windows. OnUpdate refreshes the limit from the purse, left
 * and right move the count, and the drawing previews the result without writing the purse. The
 * window's events reach OnTradeInput, where a decide applies the trade and a cancel only closes.
 * The owner's callback runs from Close, and only after an Open.
 */
#include "game/realm/shops/shop_windows.h"

// Sections: the shop base, the trade window, the trade, the trade shop.

#include <algorithm>

#include "game/app/frame.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/shop/trade_text.h"
#include "game/realm/player_purse.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kTradeFrameWidth = 520.0f;
constexpr float kTradeFrameHeight = 238.0f;
constexpr float kTradeInnerX = 30.0f;
constexpr float kTradeAmountY = 24.0f;
constexpr float kTradeAmountWidth = 460.0f;
constexpr float kTradeAmountHeight = 40.0f;
constexpr float kTradeGlyph = 24.0f;
constexpr float kTradeTextDown = 8.0f;
constexpr float kTradeAmountIconX = 12.0f;
constexpr float kTradeAmountNumberX = 300.0f;
constexpr float kTradeLeftArrowX = 190.0f;
constexpr float kTradeRightArrowX = 420.0f;
constexpr float kTradeArrowDown = 6.0f;
constexpr float kTradeFirstRowY = 84.0f;
// The last of the three rows starts at 84 + 2 * 42 = 168 and ends at 168 + 38 = 206, inside the
// frame height of 238.
constexpr float kTradeRowPitch = 42.0f;
constexpr float kTradeRowHeight = 38.0f;
constexpr float kTradeRowIconX = 12.0f;
constexpr float kTradeRowNowX = 240.0f;
constexpr float kTradeRowAfterX = 440.0f;
// The arrows show for the first half of each blink period.
constexpr int32_t kTradeArrowShownTicks = kTradeBlinkTicks / 2;

// The common sheet's step arrows and the icons of purse amounts 0, 2, 1.
constexpr int32_t kTradeLeftArrowRecord = 4;
constexpr int32_t kTradeRightArrowRecord = 5;
constexpr int32_t kTradeRowIcons[kTradeRows] = {196, 180, 164};
constexpr int32_t kTradeMoneyIcon = 180;

constexpr int32_t kTradeColourSame = 1;
constexpr int32_t kTradeColourHigher = 3;
constexpr int32_t kTradeColourLower = 10;

// Purse amount 0 after a trade of `amount`: a sum above 999,999 becomes
// 999,999.
int32_t TradeFirstAfter(int32_t first, int32_t amount) {
  // The sum is taken in 64 bits so that it cannot overflow before the cap: 999,990 + 100 gives
  // 1,000,090 and then 999,999.
  return static_cast<int32_t>(std::min<int64_t>(int64_t{first} + amount, kCounterMax));
}

// The shop's close to its owner, when the notice after a trade closes.
void CloseTradeShop(void* controller) {
  if (controller != nullptr) static_cast<CTradeShopCtrlWindow*>(controller)->Close();
}

}  // namespace

// ------------------------------------------------------------ the shop base

void CRealmShopWindow::Open(int32_t show, int32_t, int32_t) { opened = show != 0 ? 1 : 0; }

void CRealmShopWindow::Close() {
  const bool wasOpen = opened != 0;
  // Cleared before the callback runs, so a Close from inside the callback finds the shop closed
  // and does not call the owner again. The child windows are not deactivated here; Open with show
  // 0 does that.
  opened = 0;
  if (wasOpen) CallWindowCallback(this);
}

// ----------------------------------------------------------- the trade window

int32_t GetTradeChangeColour(int32_t now, int32_t after) {
  if (after > now) return kTradeColourHigher;
  return after < now ? kTradeColourLower : kTradeColourSame;
}

int32_t GetTradeMaximum(const CounterBlock* purse) {
  if (purse == nullptr || purse->counter2 < 0) return 0;
  // The division drops the remainder, so money below one step gives 0, and a count within this
  // limit never costs more than the money.
  return purse->counter2 / kTradeStepMoney;
}

void CTradeWindow::OnUpdate() {
  // Read from the purse at every update, so OnRight's limit follows the money. After SetUp or
  // ApplyTrade it is 0 until the next update, and OnRight cannot raise the count.
  maximum = GetTradeMaximum(GetPlayerPurse());
  blinkTimer = StepPhase(blinkTimer, kTradeBlinkTicks);
}

bool CTradeWindow::OnLeft(bool) {
  count = std::max(count - 1, 0);
  return count != 0;
}

bool CTradeWindow::OnRight(bool) {
  // Also pulls a count above the limit back down: count 5 with maximum 2 becomes 2. The result
  // tells whether the count is above 0, not whether it moved.
  count = std::min(count + 1, maximum);
  return count != 0;
}

void CTradeWindow::GetRowAmounts(int32_t now[kTradeRows], int32_t after[kTradeRows]) const {
  const CounterBlock* purse = GetPlayerPurse();
  const int32_t amount = count * kTradeStepMoney;
  // The row order is counter 0, 2, 1, matching kTradeRowIcons. The trade leaves counter 1 alone,
  // so the last row shows the same amount twice.
  now[0] = purse != nullptr ? purse->counter0 : 0;
  now[1] = purse != nullptr ? purse->counter2 : 0;
  now[2] = purse != nullptr ? purse->counter1 : 0;
  // The same capped sum as in ApplyTrade, so the preview agrees with what a decide writes to
  // counter 0.
  after[0] = TradeFirstAfter(now[0], amount);
  after[1] = now[1] - amount;
  after[2] = now[2];
}

void CTradeWindow::DrawContents() {
  SetupSheetSprite152(&frame, {x, y}, {kTradeFrameWidth, kTradeFrameHeight});
  PushDrawEntry(&frame, &frame + 1, 0);
  const float innerX = x + kTradeInnerX;
  const float amountY = y + kTradeAmountY;
  SetupSheetSprite142(&amountFrame, {innerX, amountY}, {kTradeAmountWidth, kTradeAmountHeight});
  PushDrawEntry(&amountFrame, &amountFrame + 1, 0);
  SetSheetSprite(&amountIcon, WINDOW_SHEET_COMMON, kTradeMoneyIcon, {innerX + kTradeAmountIconX, amountY + kTradeArrowDown},
                 1.0f);
  PushDrawEntry(&amountIcon, &amountIcon + 1, 0);
  PlaceTradeNumber(&amountText, innerX + kTradeAmountNumberX, amountY + kTradeTextDown, kTradeGlyph, kTradeColourSame,
                   count * kTradeStepMoney);
  SetSheetSprite(&arrows[0], WINDOW_SHEET_COMMON, kTradeLeftArrowRecord,
                 {innerX + kTradeLeftArrowX, amountY + kTradeArrowDown}, 1.0f);
  SetSheetSprite(&arrows[1], WINDOW_SHEET_COMMON, kTradeRightArrowRecord,
                 {innerX + kTradeRightArrowX, amountY + kTradeArrowDown}, 1.0f);
  if (blinkTimer >= kTradeArrowShownTicks) HideSprites(arrows, 2);
  PushDrawEntry(&arrows[0], arrows + 2, 0);

  int32_t now[kTradeRows];
  int32_t after[kTradeRows];
  GetRowAmounts(now, after);
  for (int32_t i = 0; i < kTradeRows; ++i) {
    TradeRowPrims& row = rows[i];
    const float rowY = y + kTradeFirstRowY + kTradeRowPitch * static_cast<float>(i);
    DrawLayoutSprite149(&row.frame, {innerX, rowY}, {kTradeAmountWidth, kTradeRowHeight});
    PushDrawEntry(&row.frame, &row.frame + 1, 0);
    SetSheetSprite(&row.icon, WINDOW_SHEET_COMMON, kTradeRowIcons[i], {innerX + kTradeRowIconX, rowY + kTradeArrowDown},
                   1.0f);
    PushDrawEntry(&row.icon, &row.icon + 1, 0);
    PlaceTradeNumber(&row.now, innerX + kTradeRowNowX, rowY + kTradeTextDown, kTradeGlyph, kTradeColourSame, now[i]);
    PlaceTradeNumber(&row.after, innerX + kTradeRowAfterX, rowY + kTradeTextDown, kTradeGlyph,
                     GetTradeChangeColour(now[i], after[i]), after[i]);
  }
}

// ------------------------------------------------------------------ the trade

void ApplyTrade(CTradeWindow* window) {
  if (window == nullptr) return;
  if (CounterBlock* purse = GetPlayerPurse()) {
    // Limited again by the purse as it is now, since the money may have changed after the count
    // was chosen: a count of 5 with money for 2 steps trades 2.
    const int32_t steps = std::clamp(window->count, 0, GetTradeMaximum(purse));
    if (steps > 0) {
      const int32_t amount = steps * kTradeStepMoney;
      (void)AddClampedCounterThird(purse, -amount);
      purse->counter0 = TradeFirstAfter(purse->counter0, amount);
    }
  }
  // Cleared even when nothing was traded or there is no purse, so a second decide does not repeat
  // the trade.
  window->count = 0;
  window->maximum = 0;
}

// -------------------------------------------------------------- the trade shop

void OnTradeInput(void* controller, int32_t code) {
  auto* shop = static_cast<CTradeShopCtrlWindow*>(controller);
  if (shop == nullptr) return;
  switch (code) {
    case kTradeEventDecide:
      if (CFrame* frame = CurrentFrame()) {
        shop->closing = 1;
        frame->OpenMessageAndWait(GetSystemText(kTradeShopDoneText), 0, 0, nullptr);
        SetCurFrameMessageCallback(shop, &CloseTradeShop);
        // The purse changes at once, while the notice is still up; only the close waits for the
        // notice, through CloseTradeShop.
        ApplyTrade(&shop->tradeWindow);
      } else {
        ApplyTrade(&shop->tradeWindow);
        shop->Close();
      }
      return;
    case kTradeEventCancel:
      shop->Close();
      return;
    default:
      return;
  }
}

void CTradeShopCtrlWindow::Open(int32_t show, int32_t a, int32_t b) {
  CRealmShopWindow::Open(show, a, b);
  closing = 0;
  if (show == 0) {
    tradeWindow.Deactivate(kTransitionFadeOut);
    tradeWindow.SetFocusWindow(false);
    return;
  }
  tradeWindow.Activate(kTransitionFadeIn);
  tradeWindow.SetFocusWindow(true);
  if (CFrame* frame = CurrentFrame()) frame->OpenMessageAndWait(GetSystemText(kTradeShopOpenText), 0, 0, nullptr);
}

void CTradeShopCtrlWindow::SetUp() {
  PlaceDominyWindow(&tradeWindow, kTradeWindowX, kTradeWindowY);
  tradeWindow.width = kTradeFrameWidth;
  tradeWindow.height = kTradeFrameHeight;
  tradeWindow.SetUp();
  tradeWindow.maximum = 0;
  tradeWindow.count = 0;
  // OnTradeInput casts this pointer back from void, so the target must be a CTradeShopCtrlWindow.
  tradeWindow.eventTarget = this;
  tradeWindow.eventHandler = &OnTradeInput;
  if (!IsChild(&tradeWindow)) (void)AddChild(&tradeWindow);
  SetInputChild(&tradeWindow);
}

void CTradeShopCtrlWindow::TearDown() {
  // Input is released before the child is removed, and only when it still points at this window,
  // so another input child keeps it.
  if (inputChild == &tradeWindow) ClearInputChild();
  RemoveChild(&tradeWindow);
}
