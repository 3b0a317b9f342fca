// The equipment item and stratagem trades: what their lists hold, the
// purchase conversation (question, yes, no, refusals, the sold-out notice
// and the close report) and its writes.

#include "game/modes/shop/equip_item_trade_win.h"
#include "game/modes/shop/stratagem_trade_win.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/modes/shop/shop_fixture.h"

namespace {

// Plays the frame's part by hand. Goods and the close callback are in place before the window is
// set up and opened, so the list starts with items 4 and 7. A test then sends a list event, writes
// the player's answer into the shown message and calls OnAnswer, followed by OnNoticeClosed and,
// after the last item, OnSoldOutClosed. Each of these calls relies on the step before it, and
// closes_ counts how often the trade reports its closing.
class EquipTradeTest : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    OfferEquipItem(4, 2000);  // 100 points
    OfferEquipItem(5, 2000);
    SetProgressFlag(Live(), PROGRESS_SET_EQUIP_ITEM, 5);  // owned: never listed
    GetTable128Entry(GetEquipItemTable(), 6)->word0 = 2000;  // not tradable
    OfferEquipItem(7, 4000);  // 200 points
    closes_ = 0;
    SetWindowCallback(&trade_, this, [](void* test) { ++static_cast<EquipTradeTest*>(test)->closes_; });
    trade_.SetUp();
    trade_.Open(1, 0, 0);
  }
  // Reads the ids straight from the list data in display order; only the first count entries of
  // sequence are taken.
  std::vector<int32_t> Listed() const {
    std::vector<int32_t> items;
    const CUiListBase* data = trade_.list.Data();
    for (int32_t i = 0; i < data->count; ++i) items.push_back(data->sequence[i]);
    return items;
  }
  void Decide() { trade_.OnListEvent(kTradeEventDecide); }

  CUiEquipItemTradeWin trade_;
  int32_t closes_ = 0;
};

TEST_F(EquipTradeTest, TheListHoldsTradableItemsNotOwned) {
  EXPECT_EQ(Listed(), (std::vector<int32_t>{4, 7}));
  EXPECT_EQ(trade_.explain.item, 4);
  EXPECT_EQ(GetCurFrameMessageOwner(), kTradeMessageOwner);
  // Where the shop puts the two: the list on the left, the panel beside it.
  EXPECT_EQ((std::vector<float>{trade_.list.x, trade_.list.y, trade_.list.width, trade_.list.height}),
            (std::vector<float>{97.0f, 136.0f, 300.0f, 429.0f}));
  EXPECT_EQ((std::vector<float>{trade_.explain.x, trade_.explain.y, trade_.explain.width, trade_.explain.height}),
            (std::vector<float>{480.0f, 158.0f, 320.0f, 150.0f}));
}

TEST_F(EquipTradeTest, BuyingWithExactlyThePointsLeavesZeroAndTheItemLeaves) {
  SetPoints(100);
  // The price is 2000 * 5% = 100, and a balance equal to the price is enough.
  EXPECT_FALSE(trade_.list.IsDecideRefused());
  Decide();
  EXPECT_STREQ(ShownText(), GetSystemText(kEquipTradeQuestionText));
  EXPECT_FALSE(IsCurFrameFocusWindow(&trade_.list));
  Answer(kTradeAnswerYes);
  // OnAnswer reads the result stored in the message window, so Answer has to come first.
  CGoodsTradeWin::OnAnswer(&trade_);
  EXPECT_EQ(GetSpecialPoints(), 0);
  EXPECT_TRUE(TestProgressFlag128(Live(), 4));
  EXPECT_STREQ(ShownText(), GetSystemText(kEquipTradeBoughtText));
  // The list is rebuilt during OnAnswer, before the notice closes, so cursor and explanation
  // already point at item 7 here.
  EXPECT_EQ(Listed(), (std::vector<int32_t>{7}));
  EXPECT_EQ(trade_.list.GetCurrentItem(), 7);  // the cursor stays in range
  EXPECT_EQ(trade_.explain.item, 7);
  CGoodsTradeWin::OnNoticeClosed(&trade_);
  EXPECT_TRUE(IsCurFrameFocusWindow(&trade_.list));
  // Item 7 is still for sale, so closing the notice returns focus to the list instead of ending
  // the trade.
  EXPECT_EQ(closes_, 0);
}

TEST_F(EquipTradeTest, AnsweringNoChangesNothing) {
  SetPoints(300);
  Decide();
  Answer(kTradeAnswerNo);
  CGoodsTradeWin::OnAnswer(&trade_);
  EXPECT_STREQ(ShownText(), GetSystemText(kEquipTradeDeclinedText));
  EXPECT_EQ(GetSpecialPoints(), 300);
  EXPECT_FALSE(TestProgressFlag128(Live(), 4));
  EXPECT_EQ(Listed(), (std::vector<int32_t>{4, 7}));
  CGoodsTradeWin::OnNoticeClosed(&trade_);
  EXPECT_TRUE(IsCurFrameFocusWindow(&trade_.list));
}

TEST_F(EquipTradeTest, TooFewPointsRefuseTheLineAndSaySo) {
  SetPoints(99);
  // 99 points against a price of 100: one point short is the nearest refused case.
  EXPECT_TRUE(trade_.list.IsDecideRefused());
  trade_.OnListEvent(kTradeEventRefused);
  EXPECT_STREQ(ShownText(), GetTradeNoPointsText());
  // Without this check the comparison above would also pass if both texts were empty.
  EXPECT_STRNE(GetTradeNoPointsText(), "");
}

TEST_F(EquipTradeTest, AYesThatCanNoLongerPayBuysNothing) {
  SetPoints(100);
  Decide();
  SetPoints(50);  // spent elsewhere while the question was open
  Answer(kTradeAnswerYes);
  CGoodsTradeWin::OnAnswer(&trade_);
  // The balance is checked again when the answer arrives. With 50 points left against a price of
  // 100, a yes ends like a no: same text, no points taken, no item given.
  EXPECT_EQ(GetSpecialPoints(), 50);
  EXPECT_FALSE(TestProgressFlag128(Live(), 4));
  EXPECT_STREQ(ShownText(), GetSystemText(kEquipTradeDeclinedText));
}

TEST_F(EquipTradeTest, BuyingTheLastItemSaysSoldOutThenCloses) {
  SetProgressFlag(Live(), PROGRESS_SET_EQUIP_ITEM, 7);
  // Item 7 became owned after the list was built, so the list must be rebuilt to leave item 4 as
  // the last one.
  trade_.list.RebuildList();
  SetPoints(1000);
  Decide();
  Answer(kTradeAnswerYes);
  CGoodsTradeWin::OnAnswer(&trade_);
  EXPECT_STREQ(ShownText(), GetSystemText(kEquipTradeBoughtText));
  EXPECT_TRUE(Listed().empty());
  CGoodsTradeWin::OnNoticeClosed(&trade_);
  EXPECT_STREQ(ShownText(), GetSystemText(kEquipTradeSoldOutText));
  // The trade must not report its closing while the sold-out notice is still open; that waits for
  // OnSoldOutClosed.
  EXPECT_EQ(closes_, 0);
  CGoodsTradeWin::OnSoldOutClosed(&trade_);
  EXPECT_EQ(closes_, 1);
  // A decide on the empty list is taken, and asks nothing.
  EXPECT_FALSE(trade_.list.IsDecideRefused());
  const char* before = ShownText();
  Decide();
  // This compares the addresses, not the characters: the same pointer as before means no new
  // message text was put up.
  EXPECT_EQ(ShownText(), before);
}

// The list keeps running under the frame's question: without the hold a
// cursor moved meanwhile would change what "yes" buys, and a cancel would
// close the trade under its question.
TEST_F(EquipTradeTest, TheQuestionHoldsTheListUntilItsLastNoticeCloses) {
  SetPoints(1000);
  Decide();
  for (uint32_t buttons : {kPadDown, kDefaultButtonMaskB}) {
    Press(buttons);
    // Input returns true while the question is open, yet neither the cursor move nor the cancel
    // reaches the list.
    EXPECT_TRUE(trade_.Input()) << buttons;
    EXPECT_EQ(trade_.list.GetCurrentItem(), 4) << buttons;
  }
  EXPECT_EQ(closes_, 0);
  Press(0);
  Answer(kTradeAnswerYes);
  CGoodsTradeWin::OnAnswer(&trade_);
  EXPECT_TRUE(TestProgressFlag128(Live(), 4));
  // Item 7 is where the down press would have put the cursor, so this shows that the yes bought
  // the item the question was asked for.
  EXPECT_FALSE(TestProgressFlag128(Live(), 7));
  Press(kDefaultButtonMaskB);
  trade_.Input();  // the notice is still open
  EXPECT_EQ(closes_, 0);
  CGoodsTradeWin::OnNoticeClosed(&trade_);
  // The B press is still in the pad record, so no new Press is needed: with the hold gone, it now
  // reaches the list and closes the trade.
  trade_.Input();
  EXPECT_EQ(closes_, 1);
}

TEST_F(EquipTradeTest, CancelReportsTheClosingAndMovesUpdateTheExplanation) {
  trade_.list.OnDown(true);
  // Moving the cursor directly does not go through the trade, so the test sends the event that
  // makes the explanation follow it to item 7.
  trade_.OnListEvent(14);
  EXPECT_EQ(trade_.explain.item, 7);
  trade_.OnListEvent(kTradeEventCancel);
  EXPECT_EQ(closes_, 1);
}

// Offers stratagem 1 in category 0 and stratagem 2 in category 3, while stratagem 3, also in
// category 3, is already possessed. The prices of 99 and 100 lie on either side of a one-point
// difference, which the refusal test uses.
class StratagemTradeTest : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    OfferStratagem(1, 1999, 0);  // 99 points
    OfferStratagem(2, 2000, 3);  // 100 points
    OfferStratagem(3, 100, 3);
    SetProgressFlag(Live(), PROGRESS_SET_STRATAGEM, 3);
    trade_.SetUp();
    trade_.Open(1, 0, 0);
  }
  int32_t Count() const { return trade_.list.Data()->count; }

  CUiStratagemTradeWin trade_;
};

TEST_F(StratagemTradeTest, TheTabPicksACategoryAndPossessedOnesStayOut) {
  EXPECT_EQ(Count(), 2);
  trade_.list.SetFilterParam(3);
  // Category 3 holds stratagems 2 and 3, but 3 is possessed, so one line remains.
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(trade_.list.GetCurrentItem(), 2);
  trade_.list.SetFilterParam(5);
  // A category with nothing to sell gives an empty list, with no fallback to the others.
  EXPECT_EQ(Count(), 0);
}

TEST_F(StratagemTradeTest, NinetyNinePointsAgainstAPriceOfAHundred) {
  SetPoints(99);
  trade_.list.RebuildList();
  EXPECT_EQ(GetStratagemTradePrice(1), 99);
  trade_.list.OnDown(true);
  ASSERT_EQ(trade_.list.GetCurrentItem(), 2);
  EXPECT_TRUE(trade_.list.IsDecideRefused());
  trade_.OnListEvent(kTradeEventRefused);
  EXPECT_STREQ(ShownText(), GetTradeNoPointsText());

  trade_.list.OnUp(true);
  // The same 99 points that could not pay for stratagem 2 exactly cover stratagem 1, so refusal
  // depends on the line under the cursor.
  EXPECT_FALSE(trade_.list.IsDecideRefused());
  trade_.OnListEvent(kTradeEventDecide);
  EXPECT_STREQ(ShownText(), GetSystemText(kStratagemTradeQuestionText));
  Answer(kTradeAnswerYes);
  CGoodsTradeWin::OnAnswer(&trade_);
  EXPECT_STREQ(ShownText(), GetSystemText(kStratagemTradeBoughtText));
  EXPECT_EQ(GetSpecialPoints(), 0);
  // Possessed stratagems are read with TestProgressFlag128B, equipment items with
  // TestProgressFlag128; the two kinds keep separate flags.
  EXPECT_TRUE(TestProgressFlag128B(Live(), 1));
  EXPECT_EQ(Count(), 1);
}

TEST_F(StratagemTradeTest, ThePanelBesideTheListFollowsTheCursor) {
  EXPECT_TRUE(trade_.IsChild(&trade_.info));
  EXPECT_EQ(trade_.info.x, 571.0f);
  EXPECT_EQ(trade_.info.y, 136.0f);
  EXPECT_EQ(trade_.info.width, 616.0f);
  EXPECT_EQ(trade_.info.height, 208.0f);
  EXPECT_TRUE(trade_.info.IsShown());
  EXPECT_EQ(trade_.info.stratagem, 1);

  trade_.list.OnDown(true);
  trade_.OnListEvent(14);
  EXPECT_EQ(trade_.info.stratagem, 2);

  // Buying the stratagem under the cursor moves the panel to the one left.
  trade_.OnListEvent(kTradeEventDecide);
  Answer(kTradeAnswerYes);
  CGoodsTradeWin::OnAnswer(&trade_);
  EXPECT_EQ(trade_.info.stratagem, trade_.list.GetCurrentItem());
  EXPECT_EQ(trade_.info.stratagem, 1);
}

}  // namespace
