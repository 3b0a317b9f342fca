// The weapon trade and the shop around the trades: the type list and its
// price table, the weapon list, buying the last weapon of a type, the skill
// view, and the shop's list opening a trade and getting the pad back.

#include "game/modes/shop/weapon_trade_window.h"

#include <gtest/gtest.h>

#include "game/modes/shop/goods_trade_win.h"
#include "game/modes/shop/privikege_point_window.h"
#include "tests/game/modes/shop/shop_fixture.h"

namespace {

class WeaponTradeTest : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    // Type 2: one offered weapon with a skill (100 points); type 5: ten
    // offered weapons without skills, one owned.
    MakeWeapon(30, 2, 2000, true, 4);
    for (int32_t w = 200; w < 210; ++w) MakeWeapon(w, 5, 4000);
    SetWeaponFlag(Live(), 201);
    closes_ = 0;
    SetWindowCallback(&trade_, this, [](void* test) { ++static_cast<WeaponTradeTest*>(test)->closes_; });
    trade_.SetUp();
    trade_.Open(1, 0, 0);
  }
  int32_t TypeCount() const { return trade_.typeList.Data()->count; }
  int32_t WeaponCount() const { return trade_.weaponList.Data()->count; }
  // Moves the type list's cursor onto `type` and decides it.
  void ChooseType(int32_t type) {
    while (trade_.typeList.GetCurrentItem() != type) ASSERT_TRUE(trade_.typeList.OnDown(true));
    trade_.OnWeaponTradeTypeEvent(14);
    trade_.OnWeaponTradeTypeEvent(1);
  }

  CUiWeaponTradeWindow trade_;
  int32_t closes_ = 0;
};

TEST_F(WeaponTradeTest, TheTypeListAndItsPriceTable) {
  EXPECT_EQ(TypeCount(), 2);
  EXPECT_EQ(trade_.typeList.GetCurrentItem(), 2);
  EXPECT_EQ(trade_.priceWindow.rows[0], 30);
  EXPECT_EQ(trade_.priceWindow.rows[1], -1);
  trade_.typeList.OnDown(true);
  trade_.OnWeaponTradeTypeEvent(14);
  // Nine offered weapons the player lacks: the table shows the first eight,
  // the weapon list all nine.
  const int32_t expected[kWeaponTradeLineRows] = {200, 202, 203, 204, 205, 206, 207, 208};
  for (int32_t r = 0; r < kWeaponTradeLineRows; ++r) EXPECT_EQ(trade_.priceWindow.rows[r], expected[r]);
  trade_.OnWeaponTradeTypeEvent(1);
  EXPECT_EQ(trade_.mode, kWeaponTradeModeWeapons);
  EXPECT_EQ(WeaponCount(), 9);
  EXPECT_EQ(trade_.detailWeapon, 200);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponTradeHelpPlain);
}

TEST_F(WeaponTradeTest, BuyingTheLastWeaponOfATypeGoesBackWithoutThatType) {
  SetPoints(100);
  ChooseType(2);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponTradeHelpSkills);
  trade_.OnWeaponTradeListEvent(1);
  EXPECT_STREQ(ShownText(), GetSystemText(kWeaponTradeQuestionText));
  Answer(kTradeAnswerYes);
  CUiWeaponTradeWindow::OnWeaponTradeAnswer(&trade_);
  EXPECT_EQ(GetSpecialPoints(), 0);
  EXPECT_TRUE(IsWeaponPossessed(30));
  EXPECT_EQ(trade_.purchases, 1);
  EXPECT_STREQ(ShownText(), GetSystemText(kWeaponTradeBoughtText));
  EXPECT_EQ(trade_.mode, kWeaponTradeModeTypes);
  EXPECT_EQ(TypeCount(), 1);
  EXPECT_EQ(trade_.typeList.GetCurrentItem(), 5);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponTradeHelpPlain);
}

TEST_F(WeaponTradeTest, TooFewPointsRefuseAndNoDeclines) {
  SetPoints(199);
  ChooseType(5);
  EXPECT_TRUE(trade_.weaponList.IsDecideRefused());
  trade_.OnWeaponTradeListEvent(0);
  EXPECT_STREQ(ShownText(), GetTradeNoPointsText());
  const char* before = ShownText();
  trade_.OnWeaponTradeListEvent(1);  // a plain decide asks nothing
  EXPECT_EQ(ShownText(), before);

  SetPoints(200);
  trade_.OnWeaponTradeListEvent(1);
  Answer(kTradeAnswerNo);
  CUiWeaponTradeWindow::OnWeaponTradeAnswer(&trade_);
  EXPECT_STREQ(ShownText(), GetSystemText(kWeaponTradeDeclinedText));
  EXPECT_EQ(GetSpecialPoints(), 200);
  EXPECT_EQ(trade_.purchases, 0);
  EXPECT_EQ(WeaponCount(), 9);
  trade_.OnWeaponTradeListEvent(2);
  EXPECT_EQ(trade_.mode, kWeaponTradeModeTypes);
  trade_.OnWeaponTradeTypeEvent(2);
  EXPECT_EQ(closes_, 1);
}

TEST_F(WeaponTradeTest, TheQuestionHoldsTheWeaponList) {
  SetPoints(1000);
  ChooseType(5);
  trade_.OnWeaponTradeListEvent(1);
  for (uint32_t buttons : {kPadDown, kDefaultButtonMaskB}) {
    Press(buttons);
    EXPECT_TRUE(trade_.Input()) << buttons;
    EXPECT_EQ(trade_.weaponList.GetCurrentItem(), 200) << buttons;
    EXPECT_EQ(trade_.mode, kWeaponTradeModeWeapons) << buttons;
  }
  Press(0);
  Answer(kTradeAnswerYes);
  CUiWeaponTradeWindow::OnWeaponTradeAnswer(&trade_);
  EXPECT_TRUE(IsWeaponPossessed(200));
  EXPECT_FALSE(IsWeaponPossessed(202));
  // The bought notice still holds the list: a cancel under it would leave
  // the weapon list behind the notice.
  for (uint32_t buttons : {kPadDown, kDefaultButtonMaskB}) {
    Press(buttons);
    EXPECT_TRUE(trade_.Input()) << buttons;
    EXPECT_EQ(trade_.weaponList.GetCurrentItem(), 202) << buttons;
    EXPECT_EQ(trade_.mode, kWeaponTradeModeWeapons) << buttons;
  }
  CUiWeaponTradeWindow::OnWeaponTradeNoticeClosed(&trade_);
  Press(kPadDown);
  trade_.Input();
  EXPECT_EQ(trade_.weaponList.GetCurrentItem(), 203);
}

TEST_F(WeaponTradeTest, TheSkillViewOpensOnlyForAWeaponWithSkills) {
  const uint32_t cancel = GetButtonMaskB(GetPadStateBlock());
  ChooseType(5);
  EXPECT_FALSE(trade_.StepSkillView(kWeaponTradeSkillButton, cancel));
  EXPECT_EQ(trade_.mode, kWeaponTradeModeWeapons);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponTradeHelpPlain);
  trade_.OnWeaponTradeListEvent(2);
  ChooseType(2);
  EXPECT_TRUE(trade_.StepSkillView(kWeaponTradeSkillButton, cancel));
  EXPECT_EQ(trade_.mode, kWeaponTradeModeSkills);
  EXPECT_EQ(trade_.skillWeapon, 30);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponTradeHelpSkillView);
  EXPECT_TRUE(trade_.StepSkillView(cancel, cancel));
  EXPECT_EQ(trade_.mode, kWeaponTradeModeWeapons);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWeaponTradeHelpSkills);
  EXPECT_EQ(trade_.inputChild, &trade_.weaponList);
}

using ShopTest = ShopFixture;

TEST_F(ShopTest, TheListOpensATradeAndGetsThePadBackWhenItCloses) {
  OfferEquipItem(4, 2000);
  COptPrivikegePointWindow shop;
  shop.SetUp();
  shop.Open(1, 0, 0);
  EXPECT_EQ(GetCurFrameGuideEntry(), kShopGuide);
  shop.list.Data()->cursor = 1;
  shop.OnListEvent(1);
  EXPECT_EQ(shop.trade, &shop.equipTrade);
  EXPECT_EQ(shop.inputChild, &shop.equipTrade);
  EXPECT_TRUE(shop.IsChild(&shop.equipTrade));
  EXPECT_EQ(GetCurFrameGuideEntry(), kShopTradeGuides[1]);
  shop.equipTrade.OnListEvent(kTradeEventCancel);
  EXPECT_EQ(shop.trade, nullptr);
  EXPECT_FALSE(shop.IsChild(&shop.equipTrade));
  EXPECT_EQ(shop.inputChild, &shop.list);
  EXPECT_EQ(GetCurFrameGuideEntry(), kShopGuide);
  EXPECT_TRUE(IsCurFrameFocusWindow(&shop.list));
  EXPECT_EQ(shop.HandleInput(), 0);
  shop.OnListEvent(2);
  EXPECT_EQ(shop.HandleInput(), 1);
}

// A good worth less than 20 costs nothing: the points stay as they were,
// yet the purchase has to reach the save. A declined one does not.
TEST_F(ShopTest, EveryPurchaseIsCountedEvenAFreeOne) {
  struct Case {
    int32_t answer;
    bool purchased;
  } const cases[] = {{kTradeAnswerYes, true}, {kTradeAnswerNo, false}};
  for (const Case& c : cases) {
    ClearGoods();
    OfferEquipItem(4, 19);
    SetPoints(10);
    COptPrivikegePointWindow shop;
    shop.SetUp();
    shop.Open(1, 0, 0);
    shop.list.Data()->cursor = 1;
    shop.OnListEvent(1);
    shop.equipTrade.OnListEvent(kTradeEventDecide);
    Answer(c.answer);
    CGoodsTradeWin::OnAnswer(&shop.equipTrade);
    EXPECT_EQ(GetSpecialPoints(), 10) << c.answer;
    EXPECT_EQ(TestProgressFlag128(Live(), 4), c.purchased) << c.answer;
    EXPECT_EQ(shop.MadePurchase(), c.purchased) << c.answer;
  }
}

}  // namespace
