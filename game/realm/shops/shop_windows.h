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
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

struct CounterBlock;

// ------------------------------------------------------------- the trade shop
// The player's money (purse amount 2, the money every shop takes) turned
// into purse amount 0 in steps of 1,000. The trade window shows the amount
// chosen and the three amounts before and after; left and right step the
// count, decide trades, cancel leaves without a trade.

inline constexpr int32_t kTradeStepMoney = 1000;
// System text rows: the greeting when the shop opens, the notice after a
// trade (its close ends the visit).
inline constexpr int32_t kTradeShopOpenText = 2228;
inline constexpr int32_t kTradeShopDoneText = 2229;
inline constexpr float kTradeWindowX = 200.0f;
inline constexpr float kTradeWindowY = 200.0f;
inline constexpr int32_t kTradeRows = 3;
// The blink period of the step arrows, in ticks.
inline constexpr int32_t kTradeBlinkTicks = 60;

// The steps the purse's money allows: amount 2 / 1,000, truncated; 0 for
// negative money or without a purse.
int32_t GetTradeMaximum(const CounterBlock* purse);

// The colour of a row's amount after the trade: 1 unchanged, 3 higher, 10
// lower than the amount now.
int32_t GetTradeChangeColour(int32_t now, int32_t after);

// One row of the trade window: its frame, the amount now, the amount after
// the trade and the amount's icon.
struct TradeRowPrims {
  CPrimStretch9 frame;
  CPrimFont now;
  CPrimFont after;
  CPrimSprt icon;
};

class CTradeWindow : public CDominyWindowBase {
 public:
  // Slot 18: the maximum from the player's money now; the blink timer on
  // by the frame's ticks (0..59).
  void OnUpdate() override;
  // Slot 19: the frame (520 x 238), the amount frame (460 x 40) with the
  // amount (count x 1,000) between the two blinking arrows, then the rows
  // of purse amounts 0, 2 and 1 (42 apart), each with its icon (common
  // sheet records 196, 180, 164), its amount now and its amount after the
  // trade in colour 1 unchanged, 3 higher, 10 lower.
  void DrawContents() override;
  // Decide (code 1) and cancel (code 2) are always taken.
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  // Left (code 15) steps the count down to 0, right (code 16) up to the
  // maximum. A step is reported (and its sound played) while the new
  // count is not 0.
  bool OnLeft(bool fresh) override;
  bool OnRight(bool fresh) override;

  // The amount of each row after a trade of the current count, in the
  // rows' order; the current amounts without a purse are 0.
  void GetRowAmounts(int32_t now[kTradeRows], int32_t after[kTradeRows]) const;

  CPrimStretch9 frame;
  CPrimStretch9 amountFrame;
  CPrimSprt amountIcon;
  CPrimFont amountText;
  CPrimSprt arrows[2];
  TradeRowPrims rows[kTradeRows];
  int32_t maximum = 0;
  int32_t count = 0;  // 0..maximum
  int32_t blinkTimer = 0;
};

// The trade of the window's count: amount 2 of the player's purse loses
// count x 1,000 (the clamped adder of amount 2) and amount 0 gains it, a
// sum above 999,999 becoming 999,999. The count is first held to what the
// money allows now, so a count chosen against more money never trades
// money the purse no longer holds. Count and maximum become 0, also
// without a purse (which changes nothing else).
void ApplyTrade(CTradeWindow* window);

class CTradeShopCtrlWindow : public CRealmShopWindow {
 public:
  // Slot 9: opening activates the trade window, makes it the focus window
  // and greets with system text row 2228 (a waiting message on the
  // current frame); closing deactivates it and takes the focus away.
  void Open(int32_t show, int32_t a, int32_t b) override;
  // Slot 14: the trade window placed at (200, 200), set up, its listener
  // OnTradeInput on this controller, made a child and the input child; its
  // count and maximum 0.
  void SetUp() override;
  // Slot 15: the trade window taken out again.
  void TearDown() override;
  // Slot 16: from a decide until the shop closes the trade window gets no
  // input: the window keeps running under the frame's notice, and a second
  // decide or a cancel there would end the visit twice.
  bool OnInput() override { return closing != 0; }

  CTradeWindow tradeWindow;
  // Set by a decide, cleared when the shop opens again.
  uint8_t closing = 0;
};

// The trade window's listener (`controller`: its CTradeShopCtrlWindow).
// Decide (1): the notice of system text row 2229, whose close closes the
// shop to its owner (at once without a current frame, where no close would
// come), and the trade applied at once. Cancel (2): the shop closed to its
// owner without a trade. Other codes: nothing.
void OnTradeInput(void* controller, int32_t code);
