// The trade shop: how far the money lets the count go, what one trade
// moves between the purse's amounts (and never more than the purse
// holds), and the visit: the greeting, the notice after a trade whose
// close ends the visit, and a cancel that trades nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"

#include "game/realm/shops/shop_windows.h"
#include "tests/game/realm/shops/shop_world.h"

namespace shop_world::trade_shop_test {

// Drives a trade window and its controller directly, without a dispatcher: the fixture sets the
// purse, opens the shop, and the cases call the window's update, step and apply functions. An
// update has to run before any step, since it derives the maximum from the current money. One
// count stands for 1000 of money, so 2500 allows a count of 2. Purse, window and controller share
// state through the player record, and the number of closes reported to the fixture shows when a
// visit has ended.
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;

class TradeShop : public ShopWorld {
 protected:
  // The callback is installed before the shop opens so that a close is counted from the start. The
  // maximum is not worked out here; a case that steps the count calls OnUpdate first.
  void OpenShop() {
    SetWindowCallback(&shop_, this, [](void* test) { ++static_cast<TradeShop*>(test)->closes_; });
    shop_.SetUp();
    shop_.Open(1, 0, 0);
  }
  // The 77 in the second amount is a sentinel: a trade that touched it would show up as another
  // value.
  static void SetPurse(int32_t first, int32_t money) {
    GetPlayerPurse()->counter0 = first;
    GetPlayerPurse()->counter1 = 77;
    GetPlayerPurse()->counter2 = money;
  }
  static int32_t First() { return GetPlayerPurse()->counter0; }
  CTradeWindow& Window() { return shop_.tradeWindow; }
  // `n` presses of right, the last one's acceptance.
  bool StepUp(int32_t n) {
    bool accepted = false;
    for (int32_t i = 0; i < n; ++i) accepted = Window().OnRight(true);
    return accepted;
  }

  CTradeShopCtrlWindow shop_;
  int32_t closes_ = 0;
};

TEST_F(TradeShop, TheMoneyBoundsTheCount) {
  struct Case {
    int32_t money;
    int32_t maximum;
  };
  for (const Case c : {Case{2500, 2}, Case{999, 0}, Case{1000, 1}, Case{0, 0}, Case{-5000, 0}, Case{999999, 999}}) {
    SCOPED_TRACE(c.money);
    SetPurse(0, c.money);
    OpenShop();
    Window().OnUpdate();
    EXPECT_EQ(Window().maximum, c.maximum);
    // One press more than the maximum. For 2500 the three presses give 1, 2 and 2, and the third
    // is still reported as taken; for 999 the single press finds a maximum of 0 and is refused.
    const bool accepted = StepUp(c.maximum + 1);
    EXPECT_EQ(Window().count, c.maximum) << "a step past the maximum leaves the count there";
    EXPECT_EQ(accepted, c.maximum != 0) << "with nothing to trade the step is not taken";
  }
}

TEST_F(TradeShop, StepsDownStopAtZeroAndAreTakenOnlyAboveIt) {
  SetPurse(0, 3000);
  OpenShop();
  Window().OnUpdate();
  StepUp(2);
  EXPECT_TRUE(Window().OnLeft(true));
  EXPECT_EQ(Window().count, 1);
  // The result speaks of the count after the step: going from 2 to 1 gives true, while going from
  // 1 to 0 gives false although the count did move.
  EXPECT_FALSE(Window().OnLeft(true));
  EXPECT_EQ(Window().count, 0);
  EXPECT_FALSE(Window().OnLeft(false));
  EXPECT_EQ(Window().count, 0);
}

TEST_F(TradeShop, TheBlinkTimerWrapsEverySixtyTicks) {
  OpenShop();
  // 200 updates cross the end of the blink period several times, so both the wrap and the restart
  // from 0 are covered.
  for (int32_t i = 0; i < 200; ++i) {
    Window().OnUpdate();
    ASSERT_GE(Window().blinkTimer, 0);
    ASSERT_LT(Window().blinkTimer, kTradeBlinkTicks);
  }
}

TEST_F(TradeShop, ATradeMovesWholeThousandsFromTheMoneyToTheFirstAmount) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t money;
    int32_t steps;
    int32_t firstAfter;
    int32_t moneyAfter;
  };
  // In the cap case 999500 + 1000 would be 1000500, so the first amount stops at 999999, yet the
  // money still pays the full 1000 and falls from 5000 to 4000.
  const Case cases[] = {
      {"two steps", 100, 2500, 2, 2100, 500},
      {"nothing chosen", 100, 2500, 0, 100, 2500},
      {"the first amount stops at its cap", 999500, 5000, 1, 999999, 4000},
      {"a negative first amount", -3000, 1000, 1, -2000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPurse(c.first, c.money);
    OpenShop();
    Window().OnUpdate();
    StepUp(c.steps);
    int32_t now[kTradeRows];
    int32_t after[kTradeRows];
    // Read before the trade is applied, so the preview and the real result are held to the same
    // numbers. Row 1 is the money (counter2), not the second amount.
    Window().GetRowAmounts(now, after);
    EXPECT_EQ(after[0], c.firstAfter) << "the row shows what the trade will give";
    EXPECT_EQ(after[1], c.moneyAfter);
    ApplyTrade(&Window());
    EXPECT_EQ(First(), c.firstAfter);
    EXPECT_EQ(Money(), c.moneyAfter);
    EXPECT_EQ(GetPlayerPurse()->counter1, 77) << "the second amount takes no part";
    // A trade leaves the count and the maximum at 0, so the same choice cannot be applied twice;
    // the next OnUpdate restores the maximum.
    EXPECT_EQ(Window().count, 0);
    EXPECT_EQ(Window().maximum, 0);
  }
}

TEST_F(TradeShop, ACountChosenAgainstMoreMoneyTradesOnlyWhatIsLeft) {
  SetPurse(0, 5000);
  OpenShop();
  Window().OnUpdate();
  StepUp(4);
  // No OnUpdate follows, so the window still holds a count of 4 from the time of 5000. ApplyTrade
  // has to limit it again by the purse: 1500 allows 1, which leaves 500.
  SetMoney(1500);  // spent elsewhere before the decide
  ApplyTrade(&Window());
  EXPECT_EQ(First(), 1000);
  EXPECT_EQ(Money(), 500);

  // The window is used again without reopening, which works because the previous trade cleared its
  // count.
  SetPurse(0, 4000);
  Window().OnUpdate();
  StepUp(3);
  SetMoney(-10);
  ApplyTrade(&Window());
  EXPECT_EQ(First(), 0) << "nothing is traded from debt";
  EXPECT_EQ(Money(), -10);
}

TEST_F(TradeShop, WithoutAPurseATradeOnlyClearsTheCount) {
  OpenShop();
  Window().maximum = 3;
  Window().count = 3;
  // Taken away after the opening, so the window meets a purse that vanishes during the visit.
  GetRealmPlayerRecord()->playerOfficer = -1;  // no player officer: no purse
  ASSERT_EQ(GetPlayerPurse(), nullptr);
  Window().OnUpdate();
  EXPECT_EQ(Window().maximum, 0);
  // Set again because the update has just cleared it; otherwise the zero checked below would prove
  // nothing about ApplyTrade.
  Window().maximum = 3;
  ApplyTrade(&Window());
  EXPECT_EQ(Window().count, 0);
  EXPECT_EQ(Window().maximum, 0);
}

TEST_F(TradeShop, TheWindowShowsTheAmountAndEachRowBeforeAndAfter) {
  // DrawContents writes its texts into the arena and its primitives into the draw list, so both
  // must exist before it runs.
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  SetPurse(999500, 2500);
  OpenShop();
  Window().OnUpdate();
  StepUp(2);
  Window().blinkTimer = 0;
  Window().DrawContents();
  auto text = [](const CPrimFont& font) { return std::string(font.string != nullptr ? font.string : ""); };
  EXPECT_EQ(text(Window().amountText), "2000");
  // Rows in the order of amounts 0, 2 and 1.
  EXPECT_EQ(text(Window().rows[0].now), "999500");
  EXPECT_EQ(text(Window().rows[0].after), "999999");
  EXPECT_EQ(text(Window().rows[1].now), "2500");
  EXPECT_EQ(text(Window().rows[1].after), "500");
  EXPECT_EQ(text(Window().rows[2].now), "77");
  EXPECT_EQ(text(Window().rows[2].after), "77");
  EXPECT_FALSE(Window().arrows[0].IsHidden());
  EXPECT_FALSE(Window().arrows[1].IsHidden());
  Window().blinkTimer = 30;
  Window().DrawContents();
  EXPECT_TRUE(Window().arrows[0].IsHidden()) << "the arrows blink off for the second half";
  EXPECT_TRUE(Window().arrows[1].IsHidden());
  DestroyDrawList();
  ReleaseTextArena();

  struct Case {
    int32_t now;
    int32_t after;
    int32_t colour;
  };
  // Equal amounts give colour 1, a rise 3 and a fall 10; the pair of -5 shows that the change
  // decides, not the sign.
  for (const Case c : {Case{5, 5, 1}, Case{5, 6, 3}, Case{5, 4, 10}, Case{-5, -5, 1}}) {
    EXPECT_EQ(GetTradeChangeColour(c.now, c.after), c.colour) << c.now << " -> " << c.after;
  }
}

TEST_F(TradeShop, OpeningGreetsAndDecidingTellsThenClosesOnTheNoticesClose) {
  SetPurse(0, 2500);
  OpenShop();
  EXPECT_EQ(ShownText(), Row(kTradeShopOpenText));
  EXPECT_TRUE(shop_.IsOpen());
  EXPECT_TRUE(Window().IsShown());
  EXPECT_TRUE(IsCurFrameFocusWindow(&Window()));
  EXPECT_EQ(shop_.inputChild, &Window());
  EXPECT_EQ(Window().eventTarget, &shop_);
  EXPECT_EQ(Window().x, 200.0f);
  EXPECT_EQ(Window().y, 200.0f);

  Window().OnUpdate();
  StepUp(2);
  EXPECT_FALSE(shop_.OnInput());
  // Sent through the handler and target stored in the window, so the link made by the set-up is
  // tested along with the decide itself.
  Window().eventHandler(Window().eventTarget, kDecide);
  EXPECT_EQ(ShownText(), Row(kTradeShopDoneText));
  EXPECT_TRUE(shop_.OnInput()) << "the window takes no input under the notice";
  EXPECT_EQ(First(), 2000) << "the trade is made at once";
  EXPECT_EQ(Money(), 500);
  EXPECT_EQ(closes_, 0) << "the visit ends with the notice";
  // Stands for the player closing the notice; the shop hangs its own close on this callback.
  screen_.CurrentMessageWindow().CallCallback();
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(shop_.IsOpen());
  shop_.Open(1, 0, 0);
  EXPECT_FALSE(shop_.OnInput()) << "the next visit takes input again";
}

TEST_F(TradeShop, DecidingNothingStillTellsAndCloses) {
  SetPurse(10, 2500);
  OpenShop();
  Window().OnUpdate();
  OnTradeInput(&shop_, kDecide);
  EXPECT_EQ(ShownText(), Row(kTradeShopDoneText));
  screen_.CurrentMessageWindow().CallCallback();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(First(), 10);
  EXPECT_EQ(Money(), 2500);
}

TEST_F(TradeShop, CancelClosesWithoutATradeAndOtherCodesDoNothing) {
  SetPurse(0, 2500);
  OpenShop();
  Window().OnUpdate();
  StepUp(2);
  // Codes that are neither decide nor cancel must leave the chosen count alone as well as the
  // visit.
  for (const int32_t code : {0, 13, 15, 16}) OnTradeInput(&shop_, code);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(Window().count, 2);
  OnTradeInput(&shop_, kCancel);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(First(), 0);
  EXPECT_EQ(Money(), 2500);
  OnTradeInput(nullptr, kCancel);  // no controller: nothing to close
  EXPECT_EQ(closes_, 1);
}

TEST_F(TradeShop, WithoutAFrameADecideTradesAndClosesAtOnce) {
  SetPurse(0, 1000);
  OpenShop();
  Window().OnUpdate();
  StepUp(1);
  // Removed only after the opening. With no message window there is no notice whose close could
  // end the visit, so the decide has to close the shop itself.
  GetGameSystem()->currentFrame.store(nullptr);
  OnTradeInput(&shop_, kDecide);
  EXPECT_EQ(First(), 1000);
  EXPECT_EQ(Money(), 0);
  EXPECT_EQ(closes_, 1);
}

TEST_F(TradeShop, ClosingDeactivatesAndTearDownTakesTheWindowOut) {
  OpenShop();
  // A first argument of 0 closes the shop, and the focus must leave the window with it.
  shop_.Open(0, 0, 0);
  EXPECT_FALSE(IsCurFrameFocusWindow(&Window()));
  shop_.TearDown();
  EXPECT_FALSE(shop_.IsChild(&Window()));
  EXPECT_EQ(shop_.inputChild, nullptr);
  shop_.SetUp();
  shop_.SetUp();
  int32_t entries = 0;
  for (CWindow* child : shop_.children) entries += child == &Window() ? 1 : 0;
  EXPECT_EQ(entries, 1) << "a second set-up adds no second entry";
}

}  // namespace shop_world::trade_shop_test
