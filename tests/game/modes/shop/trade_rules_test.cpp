// The shop's rules: prices, the refusal of goods too dear or owned, the
// list predicates, purchases that never go below zero nor pay twice, and
// the weapon price table.

#include "game/modes/shop/trade_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tests/game/modes/shop/shop_fixture.h"

namespace {

using TradeRulesTest = ShopFixture;

TEST_F(TradeRulesTest, PricesAreFivePercentTruncated) {
  // The price is value * 5 / 100 with the fraction dropped: 1999 gives 99.95, so 99, and 65535,
  // the largest table value, gives 3276.75, so 3276. Values below 20 cost nothing.
  struct Case {
    uint16_t value;
    int32_t price;
  } const cases[] = {{1999, 99}, {2000, 100}, {19, 0}, {20, 1}, {65535, 3276}};
  for (const Case& c : cases) {
    OfferStratagem(3, c.value);
    OfferEquipItem(4, c.value);
    MakeWeapon(5, 0, c.value);
    EXPECT_EQ(GetStratagemTradePrice(3), c.price) << c.value;
    EXPECT_EQ(GetEquipItemTradePrice(4), c.price) << c.value;
    EXPECT_EQ(GetWeaponTradePrice(5), c.price) << c.value;
  }
  // The first id past the end, or one below 0, is priced at 0 instead of reading outside the
  // table: stratagem ids end at 127 and weapon ids at 4943.
  EXPECT_EQ(GetStratagemTradePrice(128), 0);
  EXPECT_EQ(GetEquipItemTradePrice(-1), 0);
  EXPECT_EQ(GetWeaponTradePrice(4944), 0);
}

// Despite their names, IsStratagemEnoughPoint and IsWeaponEnoughPoint return true when the
// purchase is refused: 99 points against a price of 100 give true, 100 points give false.
TEST_F(TradeRulesTest, RefusalFollowsPointsAndPossession) {
  OfferStratagem(3, 2000);  // 100 points
  OfferEquipItem(4, 2000);
  MakeWeapon(5, 0, 2000);
  struct Case {
    uint32_t points;
    bool owned;
    bool refused;
  } const cases[] = {{99, false, true}, {100, false, false}, {500, true, true}, {0, false, true}};
  for (const Case& c : cases) {
    // Clears the owned flags an earlier case may have set. It also empties the goods tables, so
    // the three goods have to be offered again for each case.
    ClearGoods();
    OfferStratagem(3, 2000);
    OfferEquipItem(4, 2000);
    MakeWeapon(5, 0, 2000);
    SetPoints(c.points);
    if (c.owned) {
      SetProgressFlag(Live(), PROGRESS_SET_STRATAGEM, 3);
      SetProgressFlag(Live(), PROGRESS_SET_EQUIP_ITEM, 4);
    }
    EXPECT_EQ(IsStratagemEnoughPoint(3), c.refused) << c.points;
    EXPECT_EQ(IsEquipItemTradeRefused(4), c.refused) << c.points;
    // Owned weapons never reach the list: the weapon rule reads points only.
    if (!c.owned) {
      EXPECT_EQ(IsWeaponEnoughPoint(5), c.refused) << c.points;
    }
  }
  // Ids outside the table differ by kind: a weapon is refused, while stratagem 128 is not, its
  // price being 0.
  EXPECT_TRUE(IsWeaponEnoughPoint(-1));
  EXPECT_TRUE(IsWeaponEnoughPoint(4944));
  EXPECT_FALSE(IsStratagemEnoughPoint(128));
}

TEST_F(TradeRulesTest, ListPredicates) {
  OfferStratagem(1, 100, 2);
  GetStratagemRecord(GetStratagemTable(), 2)->word0 = 100;  // not tradable
  OfferEquipItem(7, 100);
  SetProgressFlag(Live(), PROGRESS_SET_STRATAGEM, 9);
  SetProgressFlag(Live(), PROGRESS_SET_EQUIP_ITEM, 8);
  // The second argument is the wanted category, and -1 accepts any: stratagem 1 is in category 2,
  // so -1 and 2 match and 3 does not.
  EXPECT_TRUE(UiFilteringFunc::IsStratagemTradable(1, -1));
  EXPECT_TRUE(UiFilteringFunc::IsStratagemTradable(1, 2));
  EXPECT_FALSE(UiFilteringFunc::IsStratagemTradable(1, 3));
  EXPECT_FALSE(UiFilteringFunc::IsStratagemTradable(2, -1));
  EXPECT_FALSE(UiFilteringFunc::IsStratagemTradable(128, -1));
  EXPECT_TRUE(UiFilteringFunc::IsStratagemTradableFromPossess(1, -1));
  EXPECT_FALSE(UiFilteringFunc::IsStratagemTradableFromPossess(9, -1));
  EXPECT_TRUE(UiFilteringFunc::IsEuipItemTradable(7, 0));
  EXPECT_FALSE(UiFilteringFunc::IsEuipItemTradable(6, 0));
  EXPECT_FALSE(UiFilteringFunc::IsEuipItemTradable(128, 0));
  EXPECT_TRUE(UiFilteringFunc::IsEuipItemTradableFromPossess(7, 0));
  EXPECT_FALSE(UiFilteringFunc::IsEuipItemTradableFromPossess(8, 0));
  EXPECT_FALSE(UiFilteringFunc::IsEuipItemTradableFromPossess(-1, 0));

  MakeWeapon(10, 3, 100);
  MakeWeapon(11, 3, 100, false);
  MakeWeapon(12, 4, 100);
  SetWeaponFlag(Live(), 12);
  EXPECT_TRUE(UiFilteringFunc::IsWeaponTradable(10, 0));
  EXPECT_FALSE(UiFilteringFunc::IsWeaponTradable(11, 0));
  // The type match ignores whether a weapon is offered: weapon 11 is not for sale but still counts
  // as type 3.
  EXPECT_TRUE(UiFilteringFunc::IsMatchWeaponType(11, 3));
  EXPECT_FALSE(UiFilteringFunc::IsMatchWeaponType(12, 3));
  EXPECT_TRUE(UiFilteringFunc::IsNotPossessWeapon(10, 0));
  EXPECT_FALSE(UiFilteringFunc::IsNotPossessWeapon(12, 0));
  EXPECT_FALSE(UiFilteringFunc::IsNotPossessWeapon(-1, 0)) << "no weapon below 0";
  EXPECT_FALSE(UiFilteringFunc::IsNotPossessWeapon(kTradeWeaponCount, 0)) << "nor past the last";
  EXPECT_FALSE(UiFilteringFunc::IsShopWeaponID(4944, 0));
  EXPECT_TRUE(UiFilteringFunc::IsTradableWeaponType(3, 0));
  EXPECT_FALSE(UiFilteringFunc::IsTradableWeaponType(4, 0));  // its one weapon is owned
  EXPECT_FALSE(UiFilteringFunc::IsTradableWeaponType(125, 0));
  // Unlike IsTradableWeaponType above, this ignores possession: type 4 still has weapons although
  // its only one is owned.
  EXPECT_TRUE(WeaponTradeTypeHasWeapons(4));
  EXPECT_FALSE(WeaponTradeTypeHasWeapons(5));
}

// The type list offers a type while one tradable weapon of it is still to
// be obtained, and offers nothing while the weapon-type table is missing.
TEST_F(TradeRulesTest, ATradableTypeNeedsAnUnobtainedWeaponAndTheTypeTable) {
  MakeWeapon(20, 6, 100);
  MakeWeapon(21, 6, 100);
  EXPECT_TRUE(UiFilteringFunc::IsTradableWeaponType(6, 0));
  SetWeaponFlag(Live(), 20);
  EXPECT_TRUE(UiFilteringFunc::IsTradableWeaponType(6, 0)) << "weapon 21 remains";
  SetWeaponFlag(Live(), 21);
  EXPECT_FALSE(UiFilteringFunc::IsTradableWeaponType(6, 0)) << "every tradable weapon obtained";

  MakeWeapon(22, 7, 100);
  // Asserted before the table is released, so the false that follows can only come from the
  // missing table.
  ASSERT_TRUE(UiFilteringFunc::IsTradableWeaponType(7, 0));
  ReleaseWeaponTypeTable();
  EXPECT_FALSE(UiFilteringFunc::IsTradableWeaponType(7, 0));
  // Restores the table for the fixture's TearDown, which releases it.
  ASSERT_TRUE(AllocateWeaponTypeTable());
}

// Without the progress data nothing can be told apart as not yet obtained:
// the lists of goods to obtain stay empty rather than offering everything.
TEST_F(TradeRulesTest, TheNotObtainedListsAreEmptyWithoutTheProgressData) {
  OfferStratagem(1, 100, 2);
  OfferEquipItem(7, 100);
  // Both goods must be listed while the progress data exists; otherwise the refusals below would
  // prove nothing about its absence.
  ASSERT_TRUE(UiFilteringFunc::IsStratagemTradableFromPossess(1, -1));
  ASSERT_TRUE(UiFilteringFunc::IsEuipItemTradableFromPossess(7, 0));
  ReleaseGameProgressData();
  EXPECT_FALSE(UiFilteringFunc::IsStratagemTradableFromPossess(1, -1));
  EXPECT_FALSE(UiFilteringFunc::IsStratagemTradableFromPossess(1, 2));
  EXPECT_FALSE(UiFilteringFunc::IsEuipItemTradableFromPossess(7, 0));
  // Puts back the progress data that the fixture's TearDown releases.
  ASSERT_TRUE(AllocateGameProgressData());
}

TEST_F(TradeRulesTest, APurchasePaysOnceAndNeverGoesBelowZero) {
  OfferEquipItem(4, 2000);  // 100
  SetPoints(100);
  EXPECT_TRUE(BuyEquipItem(4));
  EXPECT_EQ(GetSpecialPoints(), 0);
  EXPECT_TRUE(TestProgressFlag128(Live(), 4));
  SetPoints(500);
  // 500 points would cover the price of 100, so only possession can stop this second purchase.
  EXPECT_FALSE(BuyEquipItem(4));  // owned: nothing paid twice
  EXPECT_EQ(GetSpecialPoints(), 500);

  OfferStratagem(3, 2000);
  SetPoints(99);
  EXPECT_FALSE(BuyStratagem(3));
  EXPECT_EQ(GetSpecialPoints(), 99);
  // A purchase that cannot be paid must leave both sides alone: 99 points remain and the stratagem
  // stays unowned.
  EXPECT_FALSE(TestProgressFlag128B(Live(), 3));
  SetPoints(150);
  EXPECT_TRUE(BuyStratagem(3));
  // 150 points less the price of 100.
  EXPECT_EQ(GetSpecialPoints(), 50);
  EXPECT_TRUE(TestProgressFlag128B(Live(), 3));

  MakeWeapon(20, 1, 2000);
  SetPoints(100);
  EXPECT_TRUE(BuyWeapon(20));
  EXPECT_EQ(GetSpecialPoints(), 0);
  EXPECT_TRUE(IsWeaponPossessed(20));
  EXPECT_FALSE(BuyWeapon(4944));
}

TEST_F(TradeRulesTest, AnItemOutsideTheTableIsNeitherPaidNorOwned) {
  OfferEquipItem(4, 2000);
  SetPoints(500);
  // A full copy of the progress data, so that the comparison at the end catches a stray write
  // anywhere in it, not just in the points.
  const GameProgressCopy before = *Live();
  for (const int32_t item : {-1, 128, 1000, INT32_MIN}) {
    EXPECT_FALSE(BuyEquipItem(item)) << item;
    EXPECT_EQ(GetEquipItemTradePrice(item), 0) << item;
    // With a price of 0 an outside id is not refused here, so BuyEquipItem has to turn it away by
    // itself.
    EXPECT_FALSE(IsEquipItemTradeRefused(item)) << item;
    EXPECT_FALSE(UiFilteringFunc::IsEuipItemTradable(item, 0)) << item;
    EXPECT_FALSE(UiFilteringFunc::IsEuipItemTradableFromPossess(item, 0)) << item;
  }
  EXPECT_EQ(std::memcmp(&before, Live(), sizeof before), 0) << "no point and no owned bit moved";
}

// A save may carry a point word above the cap: the purchase must still be
// paid, from the capped points the player is shown.
TEST_F(TradeRulesTest, APointWordAboveTheCapIsPaidFromTheCap) {
  // A stored 5000000 counts as 999999, and less a price of 100 leaves 999899. UINT32_MAX with
  // value 65535 leaves 999999 - 3276 = 996723. The last row, below the cap, pays from the stored
  // number itself.
  struct Case {
    uint32_t stored;
    uint16_t value;
    int32_t balance;
  } const cases[] = {
      {1000000, 2000, 999899}, {5000000, 2000, 999899}, {UINT32_MAX, 65535, 996723}, {100, 2000, 0}};
  // The buy and owned functions of the three goods share one signature, so a single loop can run
  // the same cases on each.
  struct Good {
    const char* name;
    bool (*buy)(int32_t);
    bool (*owned)(int32_t);
  } const goods[] = {{"stratagem", &BuyStratagem, &IsStratagemPossessed},
                     {"equipment item", &BuyEquipItem, &IsEquipItemPossessed},
                     {"weapon", &BuyWeapon, &IsWeaponPossessed}};
  for (const Case& c : cases) {
    for (const Good& g : goods) {
      // The previous good or case left its purchase owned, and an owned good cannot be bought
      // again.
      ClearGoods();
      OfferStratagem(3, c.value);
      OfferEquipItem(3, c.value);
      MakeWeapon(3, 0, c.value);
      SetPoints(c.stored);
      EXPECT_TRUE(g.buy(3)) << g.name << " " << c.stored;
      EXPECT_TRUE(g.owned(3)) << g.name << " " << c.stored;
      // Reads the stored word itself, not the value the getter returns, to show that the balance
      // written back is already capped.
      EXPECT_EQ(Live()->count999999, static_cast<uint32_t>(c.balance)) << g.name << " " << c.stored;
    }
  }
}

TEST_F(TradeRulesTest, ThePriceTableHoldsTheFirstEightOfferedUnownedWeapons) {
  // Twelve weapons, 100 to 111. Without 101 and 102 ten remain, so the eight rows end at 109, and
  // 110 and 111 do not fit.
  for (int32_t w = 100; w < 112; ++w) MakeWeapon(w, 7, 100);
  MakeWeapon(101, 7, 100, false);  // not offered
  SetWeaponFlag(Live(), 102);       // owned
  // Its id is lower than those of type 7, so it would take the first row if the type were ignored.
  MakeWeapon(50, 8, 100);           // another type
  int32_t rows[kWeaponTradeLineRows];
  FillWeaponTradeLine(7, rows);
  const int32_t expected[kWeaponTradeLineRows] = {100, 103, 104, 105, 106, 107, 108, 109};
  for (int32_t r = 0; r < kWeaponTradeLineRows; ++r) EXPECT_EQ(rows[r], expected[r]) << r;
  FillWeaponTradeLine(8, rows);
  EXPECT_EQ(rows[0], 50);
  // The array is reused and held 103 here after the first call, so unused rows must be overwritten
  // with -1, not left as they were.
  EXPECT_EQ(rows[1], -1);
  FillWeaponTradeLine(125, rows);
  for (int32_t row : rows) EXPECT_EQ(row, -1);
}

}  // namespace
