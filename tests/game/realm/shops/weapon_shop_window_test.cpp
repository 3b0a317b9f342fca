// The weapon shop: the type list and its preview, the weapon list of a
// type with its disabled lines for the player's position, the skill
// panel, the purchase (yes, no, refused under the question), the return
// to the type list when a type runs out, and the sold-out close.

#include "game/realm/shops/weapon_shop_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/shops/goods_buy_windows.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "tests/game/realm/shops/shop_world.h"

namespace shop_world::weapon_shop_window_test {

// Plays visits to the weapon shop by calling the window's handlers in the order a player would
// cause them: choose a type, choose a weapon, answer the question, close the message. The window's
// mode tells which list or panel is active, and ownership and money are read back from the realm
// records. A purchase runs over several calls, because the answer and the closing of the message
// arrive separately. Only the closing of a message checks whether anything is left to buy, and the
// shop's next update acts on that.
constexpr int32_t kRefused = 0;
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kDown = 14;
// Answers of the message window, a separate set of codes from the list events above: 2 means yes
// here but cancel there.
constexpr int32_t kYes = 2;
constexpr int32_t kNo = 3;
constexpr int16_t kType = 4;
constexpr int16_t kOtherType = 6;

class WeaponShop : public ShopWorld {
 protected:
  // Weapon 100 keeps 50 in each skill slot and so counts as having no skill; the 3 in the first
  // slot of weapon 101 gives it one. Type 6 has a single weapon, so one purchase empties it.
  void SetUp() override {
    ShopWorld::SetUp();
    SellWeapon(100, kType, 400);
    SellWeapon(101, kType, 600, /*skill=*/3);
    SellWeapon(300, kOtherType, 50);
  }
  void OpenShop() {
    closes_ = 0;
    SetWindowCallback(&shop_, this, [](void* test) { ++static_cast<WeaponShop*>(test)->closes_; });
    shop_.SetUp();
    shop_.Open(1, 0, 0);
  }
  CWeaponShopPurchaseWindow& Window() { return shop_.purchaseWindow; }
  std::vector<int32_t> Types() { return Listed(Window().typeList.Data()); }
  std::vector<int32_t> Weapons() { return Listed(Window().weaponList.Data()); }
  // A copy of the whole fixed array, in which -1 marks an unused place.
  std::vector<int32_t> Preview() {
    return std::vector<int32_t>(Window().preview.ids, Window().preview.ids + kShopPreviewWeapons);
  }
  // The type list's cursor onto `type`, then its decide.
  void EnterType(int16_t type) {
    CUiListBase* types = Window().typeList.Data();
    // The loop is bounded by the line count, so a type missing from the list ends in the assertion
    // below and not in an endless scroll.
    for (int32_t i = 0; i < types->count && Window().typeList.GetCurrentItem() != type; ++i) {
      ASSERT_TRUE(ListScrollDownLine(types, false));
      // A scroll takes several steps, and the current item is dependable only once StepScroll
      // reports the end.
      while (!UiListBase::StepScroll(types)) {
      }
    }
    ASSERT_EQ(Window().typeList.GetCurrentItem(), type);
    Window().OnWeaponTypeInput(kDecide);
    ASSERT_EQ(Window().mode, kWeaponShopModeWeapons);
  }
  // A direct call bypasses the list's own refusal, so the code is chosen here: a disabled line
  // sends the refused code, which leads to the message about money and not to the question.
  void DecideWeapon() {
    Window().OnShopWeaponInput(Window().weaponList.IsDecideRefused() ? kRefused : kDecide);
  }
  // Stops after the answer with the result message still showing. A case that needs the sold-out
  // check calls OnShopMessageClosed itself.
  void BuyCurrent() {
    DecideWeapon();
    ASSERT_EQ(ShownText(), Row(kWeaponShopConfirmText));
    Answer(kYes);
    CWeaponShopPurchaseWindow::OnWeaponPurchaseAnswer(&Window());
  }
  static bool Owns(int32_t w) { return TestOwnedWeapon(GetRealmPlayerRecord(), w); }

  CWeaponShopWin shop_;
  int32_t closes_ = 0;
};

TEST_F(WeaponShop, TheTypeListShowsTypesOnSaleWithTheirFirstWeaponsInThePreview) {
  // Weapon 300 is owned and 301 takes its place on sale before the shop opens, so type 6 stays in
  // the list through 301 alone.
  SetWeaponFlag(300, GetRealmPlayerRecord(), true);
  SellWeapon(301, kOtherType, 50);
  OpenShop();
  EXPECT_TRUE(shop_.IsOpen());
  EXPECT_EQ(Window().mode, kWeaponShopModeTypes);
  EXPECT_EQ(Types(), (std::vector<int32_t>{kType, kOtherType}));
  EXPECT_EQ(Preview(), (std::vector<int32_t>{100, 101, -1, -1, -1, -1, -1, -1}));
  CUiListBase* types = Window().typeList.Data();
  ASSERT_TRUE(ListScrollDownLine(types, false));
  while (!UiListBase::StepScroll(types)) {
  }
  // Scrolling the data does not refresh the preview; the window does that when it receives the
  // move event.
  Window().OnWeaponTypeInput(kDown);
  EXPECT_EQ(Preview(), (std::vector<int32_t>{301, -1, -1, -1, -1, -1, -1, -1})) << "the owned weapon is left out";
}

// The type list's decide is refused on a type the shop sells nothing of;
// while a one-line scroll runs, the type it moves to is the one asked.
TEST_F(WeaponShop, TheTypeListRefusesATypeWithNothingOnSale) {
  OpenShop();
  CShopWeaponTypeListWin& list = Window().typeList;
  CUiListBase* types = list.Data();
  ASSERT_EQ(Types(), (std::vector<int32_t>{kType, kOtherType}));
  EXPECT_FALSE(list.IsDecideRefused());
  // Type 6's only weapon taken off sale after the list was built.
  GetWeaponRecord(GetWeaponTable(), 300)->grade = -1;
  EXPECT_TRUE(HasShopWeaponOfType(types)) << "the cursor is still on type 4";
  ASSERT_TRUE(ListScrollDownLine(types, false));
  EXPECT_FALSE(HasShopWeaponOfType(types)) << "mid-scroll the next line is asked";
  EXPECT_TRUE(list.IsDecideRefused());
  while (!UiListBase::StepScroll(types)) {
  }
  EXPECT_EQ(list.GetCurrentItem(), kOtherType);
  EXPECT_TRUE(list.IsDecideRefused());
  // An owned weapon still counts: the type is sold, only not to him.
  GetWeaponRecord(GetWeaponTable(), 300)->grade = 0;
  SetWeaponFlag(300, GetRealmPlayerRecord(), true);
  EXPECT_FALSE(list.IsDecideRefused());
  // A null list has no current type and is answered with false.
  EXPECT_FALSE(HasShopWeaponOfType(nullptr));
}

TEST_F(WeaponShop, APositionEightPlayerPaysDoubleAndALineHeCannotPayIsRefused) {
  // At position 8 the prices 400 and 600 become 800 and 1200, so with 1000 in the purse only the
  // first line can be paid.
  SetPosition(8);
  SetMoney(1000);
  OpenShop();
  EnterType(kType);
  EXPECT_EQ(Weapons(), (std::vector<int32_t>{100, 101}));
  EXPECT_EQ(Window().shownPerson, kShopRuler) << "the link word of the player's officer";
  EXPECT_EQ(Window().detail.weapon, 100);
  EXPECT_EQ(Window().detail.officer, kShopRuler);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponShopHelpPlain) << "weapon 100 has no skill";
  const CUiListBase* data = Window().weaponList.Data();
  EXPECT_FALSE(TestListBit(*data, data->disabledBits, 100)) << "800 of 1000";
  EXPECT_TRUE(TestListBit(*data, data->disabledBits, 101)) << "1200 of 1000";
  ASSERT_TRUE(ListScrollDownLine(Window().weaponList.Data(), false));
  while (!UiListBase::StepScroll(Window().weaponList.Data())) {
  }
  // The detail window and the help text follow the cursor through this event, so it must come
  // after the scroll has ended.
  Window().OnShopWeaponInput(kDown);
  EXPECT_EQ(Window().detail.weapon, 101);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponShopHelpSkills);
  DecideWeapon();
  EXPECT_EQ(ShownText(), Row(kShopShortOfMoneyText));
  EXPECT_EQ(Money(), 1000);
  EXPECT_FALSE(Owns(101));
  // Closing the refusal runs the same check as closing a purchase message; with weapons still on
  // sale it must not mark the shop as sold out.
  CWeaponShopPurchaseWindow::OnShopMessageClosed(&Window());
  EXPECT_EQ(Window().soldOut, 0);
  EXPECT_EQ(Window().asking, 0);
}

TEST_F(WeaponShop, NegativeMoneyDisablesEveryLine) {
  SetMoney(-10);
  // A price of 0 is the sharp case: even a free weapon is disabled in debt. Prices are unsigned,
  // and comparing them with -10 as an unsigned number would make every line payable.
  SellWeapon(102, kType, 0);
  OpenShop();
  EnterType(kType);
  const CUiListBase* data = Window().weaponList.Data();
  for (const int32_t w : {100, 101, 102}) EXPECT_TRUE(TestListBit(*data, data->disabledBits, w)) << w;
}

TEST_F(WeaponShop, BuyingChargesOnceAndTheLastOfATypeReturnsToTheTypeList) {
  SetMoney(1500);
  OpenShop();
  EnterType(kType);
  BuyCurrent();
  EXPECT_EQ(ShownText(), Row(kWeaponShopBoughtText));
  EXPECT_EQ(Money(), 1100);
  EXPECT_TRUE(Owns(100));
  EXPECT_EQ(GetRealmCalendarBlock()->flagWord & kWeaponBoughtFlag, kWeaponBoughtFlag);
  // The list is rebuilt without the weapon just bought, and the cursor and the detail window land
  // on 101. The second purchase below relies on that and moves no cursor.
  EXPECT_EQ(Weapons(), (std::vector<int32_t>{101}));
  EXPECT_EQ(Window().detail.weapon, 101);
  EXPECT_EQ(Window().mode, kWeaponShopModeWeapons);
  CWeaponShopPurchaseWindow::OnShopMessageClosed(&Window());
  EXPECT_EQ(Window().soldOut, 0);

  BuyCurrent();
  // 1100 less 600. Ordinary positions pay the plain price, once for each yes.
  EXPECT_EQ(Money(), 500);
  EXPECT_TRUE(Owns(101));
  EXPECT_EQ(Window().mode, kWeaponShopModeTypes) << "the type ran out";
  EXPECT_EQ(Types(), (std::vector<int32_t>{kOtherType}));
  EXPECT_EQ(ShownText(), Row(kWeaponShopBoughtText));
  CWeaponShopPurchaseWindow::OnShopMessageClosed(&Window());
  EXPECT_EQ(Window().soldOut, 0) << "weapon 300 is still on sale";
  EXPECT_EQ(closes_, 0);
}

TEST_F(WeaponShop, BuyingTheLastWeaponOnSaleClosesTheShopAfterTheMessages) {
  SetWeaponFlag(100, GetRealmPlayerRecord(), true);
  SetWeaponFlag(101, GetRealmPlayerRecord(), true);
  // Exactly the price of weapon 300, so having just enough must count as enough.
  SetMoney(50);
  OpenShop();
  EnterType(kOtherType);
  BuyCurrent();
  EXPECT_EQ(Money(), 0);
  CWeaponShopPurchaseWindow::OnShopMessageClosed(&Window());
  // Closing the message only sets the mark. The update after it clears the mark and shows the
  // sold-out text, and the shop stays open until that text is closed too.
  EXPECT_EQ(Window().soldOut, 1);
  shop_.OnUpdate();
  EXPECT_EQ(Window().soldOut, 0);
  EXPECT_EQ(ShownText(), Row(kWeaponShopSoldOutText));
  EXPECT_EQ(closes_, 0);
  // Called directly in place of closing the sold-out message.
  CloseWeaponShop(&shop_);
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(shop_.IsOpen());
}

TEST_F(WeaponShop, AWeaponOfTypeZeroNeverKeepsTheShopOpen) {
  // Type 0 has no price, so its weapon is never sold: it is not shown as
  // on sale and does not hold off the sold-out close.
  SellWeapon(400, 0, 80);
  SetWeaponFlag(100, GetRealmPlayerRecord(), true);
  SetWeaponFlag(101, GetRealmPlayerRecord(), true);
  SetMoney(500);
  OpenShop();
  EXPECT_FALSE(TypeHasPurchasableWeapon(0));
  int32_t ids[kShopPreviewWeapons];
  // The line filler must agree with the purchase check: weapon 400 has a record and a price, yet
  // the first place stays -1.
  FillShopWeaponLine(0, ids);
  EXPECT_EQ(ids[0], -1);
  EnterType(kOtherType);
  BuyCurrent();
  ASSERT_TRUE(Owns(300));
  CWeaponShopPurchaseWindow::OnShopMessageClosed(&Window());
  EXPECT_FALSE(AnyWeaponLeftToBuy());
  EXPECT_EQ(Window().soldOut, 1);
  EXPECT_FALSE(Owns(400));
  EXPECT_EQ(Money(), 450);
}

TEST_F(WeaponShop, WithoutAFrameNothingWaitsForAMessage) {
  SetMoney(1000);
  OpenShop();
  EnterType(kType);
  // Taken away once the weapon list is open. The question cannot be shown, and a decide without an
  // answer must neither buy nor leave the window waiting.
  GetGameSystem()->currentFrame.store(nullptr);
  DecideWeapon();
  EXPECT_EQ(Window().asking, 0);
  EXPECT_FALSE(Owns(100));
  // Sold out with no frame to tell it on: the shop closes at once.
  Window().soldOut = 1;
  shop_.OnUpdate();
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(shop_.IsOpen());
}

TEST_F(WeaponShop, NoOrMoneyLostUnderTheQuestionBuysNothing) {
  SetMoney(400);
  OpenShop();
  EnterType(kType);
  DecideWeapon();
  EXPECT_TRUE(Window().OnInput()) << "no input under the question";
  Answer(kNo);
  CWeaponShopPurchaseWindow::OnWeaponPurchaseAnswer(&Window());
  EXPECT_EQ(ShownText(), Row(kWeaponShopNotBoughtText));
  CWeaponShopPurchaseWindow::OnShopMessageClosed(&Window());
  DecideWeapon();
  // The line was payable when the question opened, at 400 for 400. The price is checked again on
  // the answer, so a yes with 399 ends like a no: no charge, no ownership and no bought flag.
  SetMoney(399);
  Answer(kYes);
  CWeaponShopPurchaseWindow::OnWeaponPurchaseAnswer(&Window());
  EXPECT_EQ(ShownText(), Row(kWeaponShopNotBoughtText));
  EXPECT_EQ(Money(), 399);
  EXPECT_FALSE(Owns(100));
  EXPECT_EQ(GetRealmCalendarBlock()->flagWord & kWeaponBoughtFlag, 0u);
  EXPECT_EQ(Weapons(), (std::vector<int32_t>{100, 101}));
}

TEST_F(WeaponShop, TheSkillPanelOpensOnlyForAWeaponWithSkills) {
  // With no money both lines are disabled, which must not keep the player from moving over them or
  // reading their skills.
  SetMoney(0);
  OpenShop();
  EnterType(kType);
  // Weapon 100: every slot 50 or above.
  EXPECT_FALSE(Window().StepSkillPanel(kWeaponShopSkillShowBit));
  EXPECT_EQ(Window().mode, kWeaponShopModeWeapons);
  ASSERT_TRUE(ListScrollDownLine(Window().weaponList.Data(), false));
  while (!UiListBase::StepScroll(Window().weaponList.Data())) {
  }
  ASSERT_EQ(Window().weaponList.GetCurrentItem(), 101);
  EXPECT_FALSE(Window().StepSkillPanel(kWeaponShopSkillHideBit)) << "hiding needs the panel open";
  EXPECT_TRUE(Window().StepSkillPanel(kWeaponShopSkillShowBit));
  EXPECT_EQ(Window().mode, kWeaponShopModeSkills);
  EXPECT_EQ(Window().skillPanel.weapon, 101);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponShopHelpSkillPanel);
  // While the panel is open no child takes input, so the list's cursor cannot move away from the
  // weapon shown; hiding the panel hands input back to the list.
  EXPECT_EQ(Window().inputChild, nullptr);
  EXPECT_TRUE(Window().StepSkillPanel(kWeaponShopSkillHideBit));
  EXPECT_EQ(Window().mode, kWeaponShopModeWeapons);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponShopHelpSkills);
  EXPECT_EQ(Window().inputChild, &Window().weaponList);
}

TEST_F(WeaponShop, CancelLeavesTheWeaponListThenTheShop) {
  OpenShop();
  EnterType(kType);
  // The first cancel only goes back one level, from weapons to types; the second, on the type
  // list, ends the visit.
  Window().OnShopWeaponInput(kCancel);
  EXPECT_EQ(Window().mode, kWeaponShopModeTypes);
  EXPECT_EQ(closes_, 0);
  Window().OnWeaponTypeInput(kCancel);
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(shop_.IsOpen());
}

// The preview and the weapon lines show each weapon's rank icon (ranks
// 0..5 only) and its grade label beside the name and the price.
TEST_F(WeaponShop, LinesAndPreviewShowTheRankIconAndTheGradeLabel) {
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  OpenShop();
  CShopWeaponLineWindow& preview = Window().preview;
  ASSERT_EQ(Preview()[0], 100);
  ASSERT_EQ(Preview()[1], 101);
  // Drawn from the records as they are now.
  GetWeaponRecord(GetWeaponTable(), 100)->grade = 2;
  GetWeaponRecord(GetWeaponTable(), 101)->grade = 6;
  GetWeaponRecord(GetWeaponTable(), 101)->flags = 0x02;
  // All icons are made visible first, so one found hidden afterwards was hidden by DrawContents
  // and did not merely start that way.
  for (CPrimSprt& icon : preview.rankIcons) icon.SetHidden(false);
  preview.DrawContents();
  EXPECT_FALSE(preview.rankIcons[0].IsHidden()) << "rank 2";
  EXPECT_TRUE(preview.rankIcons[1].IsHidden()) << "rank 6 has no icon";
  EXPECT_TRUE(preview.rankIcons[2].IsHidden()) << "an empty entry";
  ASSERT_NE(preview.grades[0].string, nullptr);
  // The label does not depend on the rank: weapon 100 without the flag reads row 20, and weapon
  // 101 with flag value 0x02 reads row 21.
  EXPECT_EQ(std::string(preview.grades[0].string), Row(20));
  ASSERT_NE(preview.grades[1].string, nullptr);
  EXPECT_EQ(std::string(preview.grades[1].string), Row(21)) << "flag bit 1";

  // A line on its own, outside any list; the item is all it needs to find the weapon's record.
  CShopWeaponListLine line;
  line.item = 100;
  line.Draw();
  EXPECT_FALSE(line.rankIcon.IsHidden());
  ASSERT_NE(line.grade.string, nullptr);
  EXPECT_EQ(std::string(line.grade.string), Row(20));
  // The same line is used again, so its icon is still visible from weapon 100 and Draw has to hide
  // it for rank 6.
  line.item = 101;
  line.Draw();
  EXPECT_TRUE(line.rankIcon.IsHidden());
  EXPECT_EQ(std::string(line.grade.string), Row(21));
  ReleaseTextArena();
}

}  // namespace shop_world::weapon_shop_window_test
