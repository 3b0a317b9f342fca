// The stratagem and equipment item shops: what their lists hold and
// refuse, and the purchase conversation: the short-of-money notice, the
// confirmation, yes and no, a purchase refused under the question, the
// sold-out notice and the close to the owner.

#include "game/realm/shops/goods_buy_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/format_text.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "game/ui/texture_slots.h"
#include "tests/game/realm/shops/shop_world.h"

namespace shop_world::goods_buy_windows_test {

using command_world::kPlayer;

// The first three are event codes given to OnListEvent and the last two are replies given to
// Answer. kCancel and kYes are both 2, so only the call they go to tells them apart.
constexpr int32_t kRefused = 0;
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kYes = 2;
constexpr int32_t kNo = 3;

// Shop is the window under test. It must offer SetUp, Open, OnListEvent and a list member, since
// the helpers here are written against those names alone.
template <class Shop>
class GoodsShop : public ShopWorld {
 protected:
  // Opens the shop with a fresh close count. The callback goes in before Open, so a close at any
  // later point is counted. Open takes 1 to open and 0 to close.
  void OpenShop() {
    closes_ = 0;
    // The lambda captures nothing and gets the fixture back through the void pointer, so the
    // pointer handed over has to be the GoodsShop itself for the cast to hold.
    SetWindowCallback(&shop_, this, [](void* test) { ++static_cast<GoodsShop*>(test)->closes_; });
    shop_.SetUp();
    shop_.Open(1, 0, 0);
  }
  // This overload hides the base one of the same name, so the base call has to be qualified.
  std::vector<int32_t> Listed() const { return ShopWorld::Listed(shop_.list.Data()); }
  // The list's decide as the window base reports it.
  void Decide() { shop_.OnListEvent(shop_.list.IsDecideRefused() ? kRefused : kDecide); }

  Shop shop_;
  // How often the shop has reported its close to the owner. Tests expect exactly 1 after a close
  // and 0 while a notice is still up.
  int32_t closes_ = 0;
};

// --------------------------------------------------------------- stratagems

class StratagemShop : public GoodsShop<CUiStratagemBuyWin> {
 protected:
  // Stocks five cases that leave two lines: 3 costs 300 in category 0, 5 costs 100 in category 2,
  // 7 is known and 8 is not offered. Tests count on the list being 3 then 5, and on 300 + 100 =
  // 400 emptying it.
  void SetUp() override {
    systemRows_[kDurationRow] = "%d sec";
    GoodsShop::SetUp();
    SellStratagem(3, 300, 0);
    SellStratagem(5, 100, 2);
    SellStratagem(7, 50, 0);
    SetOfficerFlag128(&Rec(kPlayer)->live, 7, true);  // known: never listed
    GetStratagemRecord(GetStratagemTable(), 8)->bytes[0] = 0;  // on sale but not offered here
  }
  static bool Knows(int32_t s) { return TestOfficerFlag128(&Rec(kPlayer)->live, s); }
  // The stratagem's effect row: its cost and its duration in seconds.
  static void Effect(int32_t s, int16_t cost, int16_t duration) {
    // A fatal assertion leaves only this helper, not the calling test. It still keeps the two
    // writes below from going through a null row.
    StratagemEffectRecord* row = GetStratagemEffectRecord(GetStratagemEffectTable(), s);
    ASSERT_NE(row, nullptr);
    row->pair[0] = cost;
    row->pair[1] = duration;
  }
  // The buffer is not cleared first, so the formatter has to terminate it even when the result is
  // blank, as for id -1.
  static std::string Cost(int32_t s) {
    char text[32];
    FormatStratagemCost(text, sizeof text, s);
    return text;
  }
  static std::string Duration(int32_t s) {
    char text[64];
    FormatStratagemDuration(text, sizeof text, s);
    return text;
  }

  // The system text row that holds the duration format. With "%d sec" in it, a duration of 30
  // reads "30 sec".
  static constexpr int32_t kDurationRow = 779;
};

// The panel starts on the first listed good without any cursor move, which is why 3 is expected
// right after opening.
TEST_F(StratagemShop, TheListHoldsStratagemsOfferedHereThatTheOfficerDoesNotKnow) {
  OpenShop();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(shop_.panel.stratagem, 3);
  EXPECT_EQ(GetCurFrameMessageOwner(), kGoodsShopMessageOwner);
  EXPECT_TRUE(shop_.IsOpen());
  // The category tab: 2 keeps stratagem 5 alone.
  shop_.list.SetFilterParam(2);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{5}));
}

// The arena, the draw list and the texture slots must exist before DrawContents runs, and they are
// freed in the reverse order at the end.
TEST_F(StratagemShop, ThePanelBesideTheListShowsTheCurrentStratagemAndAsksForItsPicture) {
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextureSlotTableObject());
  Effect(3, 12, 30);
  OpenShop();
  const CUiStratagemInfoWin& panel = shop_.panel;
  EXPECT_TRUE(shop_.IsChild(&panel));
  EXPECT_TRUE(panel.IsShown());
  EXPECT_EQ((std::vector<float>{panel.x, panel.y, panel.width, panel.height}),
            (std::vector<float>{571.0f, 136.0f, 616.0f, 208.0f}));
  ASSERT_EQ(panel.stratagem, 3);
  shop_.panel.DrawContents();
  // Drawing only requests the picture: stratagem 3 puts resource 28476 + 3 = 28479 in the slot.
  // The picture primitive stays hidden until that slot is ready.
  EXPECT_EQ(GetTextureSlotTable()->slots[kStratagemDetailPictureSlot].resourceId, 28476 + 3);
  EXPECT_FALSE(panel.prims.description.IsHidden());
  ASSERT_NE(panel.prims.description.string, nullptr);
  EXPECT_EQ(std::string(panel.prims.description.string), "M" + std::to_string(21134 + 3)) << "its explanation";
  EXPECT_TRUE(panel.prims.picture.IsHidden()) << "not shown before the slot is ready";
  // No stratagem: the frame alone.
  shop_.panel.stratagem = -1;
  shop_.panel.DrawContents();
  EXPECT_TRUE(panel.prims.cost.IsHidden());
  EXPECT_TRUE(panel.prims.description.IsHidden());
  EXPECT_TRUE(panel.prims.picture.IsHidden());
  // Closing the shop takes the panel away with the list.
  shop_.Open(0, 0, 0);
  // The panel hides over several updates rather than at once. The limit of 120 frames makes a
  // panel that never hides fail the next check instead of looping forever.
  for (int32_t frame = 0; frame < 120 && panel.IsShown(); ++frame) shop_.panel.Update();
  EXPECT_FALSE(panel.IsShown());
  FreeTextureSlotTableObject();
  DestroyDrawList();
  ReleaseTextArena();
}

TEST_F(StratagemShop, ThePanelsCostAndDurationComeFromTheEffectRow) {
  char twelve[32];
  // The expected text for 12 is built with the same number format, so the test does not depend on
  // how %w renders digits.
  FormatText(twelve, sizeof twelve, "%w", 12);
  Effect(3, 12, 30);
  Effect(4, 0, -1);   // lasts
  Effect(5, -1, 30);  // no stratagem: blank
  struct Case {
    int32_t stratagem;
    std::string cost;
    std::string duration;
  };
  // Stratagem 4 shows the fixed text of row 402 in place of seconds, because its duration is -1. A
  // cost of -1 blanks both texts even though the duration is 30. The last two ids lie just past
  // the table's end and just before its start.
  for (const Case& c : {Case{3, twelve, "30 sec"}, Case{4, Cost(4), Row(402)}, Case{5, "", ""},
                        Case{kStratagemEffectCount, "", ""}, Case{-1, "", ""}}) {
    EXPECT_EQ(Cost(c.stratagem), c.cost) << c.stratagem;
    EXPECT_EQ(Duration(c.stratagem), c.duration) << c.stratagem;
  }
  // The loop compares the cost of 4 with itself, so this line is what shows that 0 is printed
  // rather than blanked.
  EXPECT_FALSE(Cost(4).empty()) << "a cost of 0 is shown";
}

// The header is two entries: the first draws only its frame as the plate, the second carries the
// caption from row 762.
TEST_F(StratagemShop, TheHeaderIsAPlateUnderTheCaption) {
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  CUiIndexStratagemBuy index;
  index.SetUp();
  DrawListIndex(&index);
  EXPECT_FALSE(index.entryStore[0].frame.IsHidden());
  EXPECT_TRUE(index.entryStore[0].label.IsHidden());
  EXPECT_FALSE(index.entryStore[1].label.IsHidden());
  EXPECT_EQ(std::string(index.entryStore[1].text), Row(762));
  DestroyDrawList();
  ReleaseTextArena();
}

// Categories 0 to 7 take row 787 plus the category, so 2 gives 789 and 7 gives 794. Category -1
// has row 70 of its own, and -2 and 8 fall outside and get no title.
TEST_F(StratagemShop, TheTabNamesTheCategory) {
  struct Case {
    int32_t category;
    std::string title;
  };
  for (const Case& c : {Case{-1, Row(70)}, Case{0, Row(787)}, Case{2, Row(789)}, Case{7, Row(794)}, Case{8, ""},
                        Case{-2, ""}}) {
    CUiSimpleTabStratagemBuy tab;
    tab.value = c.category;
    tab.Update();
    // A missing title counts as empty, because building a std::string from a null pointer is
    // undefined.
    EXPECT_EQ(std::string(tab.title != nullptr ? tab.title : ""), c.title) << c.category;
  }
}

// Where the list and the panel sit, read back as a box each.
struct GoodsShopBox {
  float x, y, width, height;
  // Compares the four floats exactly. That works here because the positions are whole numbers,
  // which a float holds without rounding.
  bool operator==(const GoodsShopBox&) const = default;
};
GoodsShopBox BoxOf(const CDominyWindowBase& window) {
  return GoodsShopBox{window.x, window.y, window.width, window.height};
}

// Moving the list's cursor and reporting the event are separate steps here, so the test does both
// by hand. The panel is expected to follow on the event.
TEST_F(StratagemShop, TheListAndThePanelSitSideBySideAndThePanelFollowsTheCursor) {
  OpenShop();
  EXPECT_EQ(shop_.list.x, 97.0f);
  EXPECT_EQ(shop_.list.y, 136.0f);
  EXPECT_EQ(BoxOf(shop_.panel), (GoodsShopBox{571.0f, 136.0f, 616.0f, 208.0f}));
  EXPECT_TRUE(shop_.IsChild(&shop_.list));
  EXPECT_TRUE(shop_.IsChild(&shop_.panel));
  // The tab's steps, the cursor's and the page's each show the good the
  // cursor now rests on (or is carried to).
  for (const int32_t code : {5, 6, 13, 14, 15, 16}) {
    // Each code moves down to 5 and back up to 3, so every pass starts from the same line and no
    // code leans on the one before it.
    ASSERT_EQ(shop_.list.GetCurrentItem(), 3);
    ASSERT_TRUE(shop_.list.OnDown(false));
    shop_.OnListEvent(code);
    EXPECT_EQ(shop_.panel.stratagem, 5) << code;
    ASSERT_TRUE(shop_.list.OnUp(false));
    shop_.OnListEvent(code);
    EXPECT_EQ(shop_.panel.stratagem, 3) << code;
  }
  EXPECT_EQ(closes_, 0);
}

// The price of 300 doubles to 600 at position 9, so 500 is short. The line is disabled, Decide
// therefore reports kRefused, and the shop shows the notice without opening a question.
TEST_F(StratagemShop, APositionNinePlayerCannotPayADoubledPriceAndIsToldSo) {
  SetPosition(9);
  SetMoney(500);
  OpenShop();
  ASSERT_EQ(shop_.list.GetCurrentItem(), 3);
  EXPECT_TRUE(TestListBit(*shop_.list.Data(), shop_.list.Data()->disabledBits, 3)) << "600 > 500: disabled";
  Decide();
  EXPECT_EQ(ShownText(), Row(kShopShortOfMoneyText));
  EXPECT_EQ(shop_.asking, 0);
  EXPECT_EQ(Money(), 500);
  EXPECT_FALSE(Knows(3));
}

// Walks the purse from 400 to 100 to 0. OnAnswer buys and shows the bought notice, OnNoticeClosed
// returns the focus or goes on to the sold-out notice, and only OnSoldOutClosed closes the shop.
TEST_F(StratagemShop, BuyingTheLastStratagemTellsBoughtThenSoldOutThenCloses) {
  SetMoney(400);
  OpenShop();
  Decide();
  EXPECT_EQ(ShownText(), Row(kStratagemTradeQuestionText));
  EXPECT_FALSE(IsCurFrameFocusWindow(&shop_.list));
  EXPECT_TRUE(shop_.OnInput()) << "the list takes no input under the question";
  // The reply has to be in place before OnAnswer runs, since OnAnswer acts on it.
  Answer(kYes);
  CRealmGoodsShopWindow::OnAnswer(&shop_);
  EXPECT_EQ(ShownText(), Row(kStratagemTradeBoughtText));
  EXPECT_EQ(Money(), 100);
  EXPECT_TRUE(Knows(3));
  EXPECT_EQ(GetRealmCalendarBlock()->flagWord & kStratagemBoughtFlag, kStratagemBoughtFlag);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{5}));
  EXPECT_EQ(shop_.panel.stratagem, 5);
  CRealmGoodsShopWindow::OnNoticeClosed(&shop_);
  EXPECT_TRUE(IsCurFrameFocusWindow(&shop_.list));
  EXPECT_EQ(closes_, 0);

  // Stratagem 5 with exactly the money left.
  Decide();
  Answer(kYes);
  CRealmGoodsShopWindow::OnAnswer(&shop_);
  EXPECT_EQ(Money(), 0);
  EXPECT_TRUE(Listed().empty());
  // With the list now empty, the same call that gave the focus back earlier shows the sold-out
  // notice. The owner hears nothing until that one closes too.
  CRealmGoodsShopWindow::OnNoticeClosed(&shop_);
  EXPECT_EQ(ShownText(), Row(kStratagemTradeSoldOutText));
  EXPECT_EQ(closes_, 0);
  CRealmGoodsShopWindow::OnSoldOutClosed(&shop_);
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(shop_.IsOpen());
}

TEST_F(StratagemShop, AnsweringNoOrLeavingTheQuestionBuysNothing) {
  SetMoney(1000);
  OpenShop();
  // A plain no is followed by the declined notice, which must be closed before the focus returns.
  // Leaving with 0 shows none, so the focus is back straight after OnAnswer.
  for (const int32_t answer : {kNo, 0}) {
    Decide();
    Answer(answer);
    CRealmGoodsShopWindow::OnAnswer(&shop_);
    if (answer == kNo) {
      EXPECT_EQ(ShownText(), Row(kStratagemTradeDeclinedText));
      CRealmGoodsShopWindow::OnNoticeClosed(&shop_);
    }
    EXPECT_EQ(Money(), 1000) << answer;
    EXPECT_FALSE(Knows(3)) << answer;
    EXPECT_EQ(shop_.asking, 0) << answer;
    EXPECT_TRUE(IsCurFrameFocusWindow(&shop_.list)) << answer;
  }
  EXPECT_EQ(Listed(), (std::vector<int32_t>{3, 5}));
  shop_.OnListEvent(kCancel);
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(shop_.IsOpen());
}

// The question needs a current frame to be shown in. Without one, asking stays 0, so OnInput does
// not hold back input for a question that never appeared.
TEST_F(StratagemShop, WithoutAFrameADecideAsksNothing) {
  SetMoney(1000);
  OpenShop();
  GetGameSystem()->currentFrame.store(nullptr);
  shop_.OnListEvent(kDecide);
  EXPECT_EQ(shop_.asking, 0);
  EXPECT_FALSE(shop_.OnInput());
  EXPECT_FALSE(Knows(3));
}

// ---------------------------------------------------------- equipment items

class EquipItemShop : public GoodsShop<CUiEquipItemBuyWin> {
 protected:
  // Leaves items 4 at 100 and 6 at 250 on the list. The posted events are cleared last, so tests
  // compare only what their own purchase posts.
  void SetUp() override {
    GoodsShop::SetUp();
    SellItem(4, 100);
    SellItem(6, 250);
    SellItem(9, 10);
    SetEquipmentItemFlag(9, GetRealmPlayerRecord(), true);  // owned: never listed
    GetTable128Entry(GetEquipItemTable(), 12)->word0 = 10;  // not on sale
    realm_world::PostedEvents().clear();
  }
  static bool Owns(int32_t item) { return TestOwnedEquipItem(GetRealmPlayerRecord(), item); }
};

// Spends exactly 100 on item 4. OnAnswer has already rebuilt the list and moved both shownItem and
// the panel to 6 while the bought notice is still up.
TEST_F(EquipItemShop, BuyingAnItemUnlocksItsAchievementAndTheItemLeavesTheList) {
  SetMoney(100);
  OpenShop();
  EXPECT_EQ(Listed(), (std::vector<int32_t>{4, 6}));
  EXPECT_EQ(shop_.shownItem, 4);
  Decide();
  EXPECT_EQ(ShownText(), Row(kEquipTradeQuestionText));
  Answer(kYes);
  CRealmGoodsShopWindow::OnAnswer(&shop_);
  EXPECT_EQ(ShownText(), Row(kEquipTradeBoughtText));
  EXPECT_EQ(Money(), 0) << "money 100, price 100";
  EXPECT_TRUE(Owns(4));
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{11}));
  EXPECT_EQ(GetRealmCalendarBlock()->flagWord & kEquipItemBoughtFlag, kEquipItemBoughtFlag);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{6}));
  EXPECT_EQ(shop_.shownItem, 6);
  EXPECT_EQ(shop_.panel.item, 6);
  CRealmGoodsShopWindow::OnNoticeClosed(&shop_);
  EXPECT_EQ(closes_, 0);

  // Item 6 costs 250 of 0: refused and explained.
  Decide();
  EXPECT_EQ(ShownText(), Row(kShopShortOfMoneyText));
  EXPECT_FALSE(Owns(6));
}

// The cursor moves from item 4 to 6, and after the event shownItem and the panel's own item have
// to agree.
TEST_F(EquipItemShop, TheListAndThePanelSitSideBySideAndThePanelFollowsTheCursor) {
  OpenShop();
  EXPECT_EQ(BoxOf(shop_.list), (GoodsShopBox{97.0f, 136.0f, 300.0f, 429.0f}));
  EXPECT_EQ(BoxOf(shop_.panel), (GoodsShopBox{480.0f, 158.0f, 320.0f, 150.0f}));
  EXPECT_TRUE(shop_.IsChild(&shop_.panel));
  ASSERT_TRUE(shop_.list.OnDown(false));
  shop_.OnListEvent(14);
  EXPECT_EQ(shop_.shownItem, 6);
  EXPECT_EQ(shop_.panel.item, 6);
}

// The question opens with 300 in the purse, which then drops to 99 against a price of 100. The
// purchase checks the money again at yes, so it fails and the declined text is shown.
TEST_F(EquipItemShop, MoneyLostUnderTheQuestionIsToldAsNotBoughtAndChargesNothing) {
  SetMoney(300);
  OpenShop();
  Decide();
  ASSERT_EQ(ShownText(), Row(kEquipTradeQuestionText));
  SetMoney(99);
  Answer(kYes);
  CRealmGoodsShopWindow::OnAnswer(&shop_);
  EXPECT_EQ(ShownText(), Row(kEquipTradeDeclinedText));
  EXPECT_EQ(Money(), 99);
  EXPECT_FALSE(Owns(4));
  EXPECT_TRUE(realm_world::PostedEvents().empty());
  EXPECT_EQ(GetRealmCalendarBlock()->flagWord & kEquipItemBoughtFlag, 0u);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{4, 6}));
  CRealmGoodsShopWindow::OnNoticeClosed(&shop_);
  EXPECT_TRUE(IsCurFrameFocusWindow(&shop_.list));
}

TEST_F(EquipItemShop, AnOwnedItemIsRefusedWithoutAWordAndAnEmptyListAsksNothing) {
  SetMoney(1000);
  OpenShop();
  // Owned behind the list's back: the decide is refused, silently.
  SetEquipmentItemFlag(4, GetRealmPlayerRecord(), true);
  EXPECT_TRUE(shop_.list.IsDecideRefused());
  // Clears the message left in the window, so the empty text below shows that nothing new was
  // said.
  screen_.CurrentMessageWindow().text = nullptr;
  shop_.OnListEvent(kRefused);
  EXPECT_EQ(ShownText(), "");
  // Nothing on sale at all: the list is empty and a decide asks nothing.
  SetEquipmentItemFlag(6, GetRealmPlayerRecord(), true);
  // Setting the owned flag does not touch the list by itself. Only a rebuild drops items 4 and 6.
  shop_.list.RebuildList();
  ASSERT_TRUE(Listed().empty());
  EXPECT_FALSE(shop_.list.IsDecideRefused()) << "the empty list's decide is taken, and buys nothing";
  shop_.OnListEvent(kDecide);
  EXPECT_EQ(ShownText(), "");
  EXPECT_EQ(shop_.asking, 0);
}

}  // namespace shop_world::goods_buy_windows_test
