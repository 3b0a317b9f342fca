// The shops' money rules and purchases: the prices for the player's
// position, the lines a list disables, the possess filters, the weapon
// shop's preview and stock lookups, and the three purchases: each charges
// the purse once, and a refused one (money short, owned, off sale, an id
// outside its table, no purse) changes nothing at all.

#include "game/realm/shop_purchases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/state/game_progress_data.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "tests/game/realm/shops/shop_world.h"

namespace shop_world::shop_purchases_test {

using command_world::kPlayer;

class ShopPurchases : public ShopWorld {
 protected:
  // Reads one counter from the progress copy picked with false. Tests take it before and after a
  // purchase and compare the two, so its starting value does not matter.
  static int32_t PurchaseCount() { return GetProgressCountB(SelectProgressCopy(GetGameProgressData(), false)); }
};

// Each good costs 300, so positions 0, 4 and 6 pay 300 and positions 7, 8 and 9 pay 600.
TEST_F(ShopPurchases, PositionsSevenToNinePayDouble) {
  SellWeapon(10, 4, 300);
  SellStratagem(3, 300);
  SellItem(5, 300);
  for (const int8_t position : {0, 4, 6, 7, 8, 9}) {
    SetPosition(position);
    const int32_t expected = position >= 7 ? 600 : 300;
    EXPECT_EQ(GetPlayerPosition(), position);
    EXPECT_EQ(GetPlayerWeaponPrice(10), expected) << int{position};
    EXPECT_EQ(GetPlayerStratagemPrice(3), expected) << int{position};
    EXPECT_EQ(GetPlayerEquipItemPrice(5), expected) << int{position};
  }
  // Stratagem and item ids run from 0 to 127 and weapon ids from 0 to 4943. An id outside its
  // table is priced at 0 instead of being read.
  for (const int32_t id : {-1, 128, 4944, 1 << 30}) {
    EXPECT_EQ(GetPlayerStratagemPrice(id), 0) << id;
    EXPECT_EQ(GetPlayerEquipItemPrice(id), 0) << id;
  }
  EXPECT_EQ(GetPlayerWeaponPrice(4944), 0);
  // A stored officer outside 0..2102 has no position and no purse.
  SetMoney(700);
  for (const int16_t stored : {-1, 2103, 32767}) {
    // The loop above left the officer at position 9, where the weapon cost 600. With no valid
    // officer the position is -1, which is below 7, so the plain price of 300 comes back.
    GetRealmPlayerRecord()->playerOfficer = stored;
    EXPECT_EQ(GetPlayerPosition(), -1) << stored;
    EXPECT_EQ(GetPlayerShopMoney(), 0) << stored;
    EXPECT_EQ(GetPlayerWeaponPrice(10), 300) << stored;
  }
}

// Despite their names, IsWeaponEnoughMoney and IsStratagemEnoughMoney return true when the line is
// disabled, that is when the money does not suffice or the good cannot be bought. Callers have to
// read them as refusals.
TEST_F(ShopPurchases, ALineIsDisabledWhenTheMoneyCannotPayOrTheGoodIsOwned) {
  SellWeapon(10, 4, 300);
  SellStratagem(3, 300);
  SellItem(5, 300);
  struct Case {
    const char* name;
    int32_t money;
    int8_t position;
    bool disabled;
  };
  // The limit is inclusive: 300 pays a price of 300 and 299 does not. Position doubles the price
  // before the comparison, so 500 fails at position 9 while 600 passes at position 8.
  for (const Case& c : {Case{"exactly enough", 300, 4, false}, Case{"one short", 299, 4, true},
                        Case{"plenty", 999999, 4, false}, Case{"in debt", -1, 4, true},
                        Case{"position 9 pays 600 of 500", 500, 9, true},
                        Case{"position 8 with 600", 600, 8, false}}) {
    SetPosition(c.position);
    SetMoney(c.money);
    EXPECT_EQ(IsWeaponEnoughMoney(10), c.disabled) << c.name;
    EXPECT_EQ(IsStratagemEnoughMoney(3), c.disabled) << c.name;
    EXPECT_EQ(IsEquipItemDecideRefused(5), c.disabled) << c.name;
  }
  SetPosition(4);
  // 1000 covers every price here, so the refusals that follow come from ownership and not from
  // money.
  SetMoney(1000);
  SetOfficerFlag128(&Rec(kPlayer)->live, 3, true);
  SetEquipmentItemFlag(5, GetRealmPlayerRecord(), true);
  EXPECT_TRUE(IsStratagemEnoughMoney(3)) << "known";
  EXPECT_TRUE(IsEquipItemDecideRefused(5)) << "owned";
  // Ids outside the tables: a weapon line is disabled, the goods' tests
  // answer false (no line to refuse).
  for (const int32_t id : {-1, 4944, 70000}) EXPECT_TRUE(IsWeaponEnoughMoney(id)) << id;
  EXPECT_TRUE(IsWeaponEnoughMoney(11)) << "a weapon of no type is not in use";
  // Type 0 has no price (the price table reads it as unused): its weapon
  // would cost nothing, so it is disabled and never sold.
  SellWeapon(12, 0, 300);
  EXPECT_EQ(GetPlayerWeaponPrice(12), 0);
  EXPECT_TRUE(IsWeaponEnoughMoney(12));
  EXPECT_FALSE(BuyShopWeapon(12));
  EXPECT_EQ(Money(), 1000);
  EXPECT_FALSE(TestOwnedWeapon(GetRealmPlayerRecord(), 12));
  // The opposite of the weapon rule above: a caller cannot take false from these two as proof that
  // the id exists.
  for (const int32_t id : {-1, 128, 500}) {
    EXPECT_FALSE(IsStratagemEnoughMoney(id)) << id;
    EXPECT_FALSE(IsEquipItemDecideRefused(id)) << id;
  }
}

// The second argument of the stratagem filter is the category, and -1 accepts any. Stratagem 3 is
// in category 2, so it passes for -1 and 2 but not for 1.
TEST_F(ShopPurchases, ThePossessFiltersKeepWhatThePlayerLacks) {
  SellStratagem(3, 10, 2);
  SetOfficerFlag128(&Rec(kPlayer)->live, 4, true);
  SetEquipmentItemFlag(6, GetRealmPlayerRecord(), true);
  EXPECT_TRUE(UiFilteringFunc::IsStratagemPurchasableFromPossess(3, -1));
  EXPECT_TRUE(UiFilteringFunc::IsStratagemPurchasableFromPossess(3, 2));
  EXPECT_FALSE(UiFilteringFunc::IsStratagemPurchasableFromPossess(3, 1)) << "another category";
  EXPECT_FALSE(UiFilteringFunc::IsStratagemPurchasableFromPossess(4, -1)) << "known";
  EXPECT_TRUE(UiFilteringFunc::IsEuipItemPurchasableFromPossess(5, 0));
  EXPECT_FALSE(UiFilteringFunc::IsEuipItemPurchasableFromPossess(6, 0)) << "owned";
  for (const int32_t id : {-1, 128}) {
    EXPECT_FALSE(UiFilteringFunc::IsStratagemPurchasableFromPossess(id, -1)) << id;
    EXPECT_FALSE(UiFilteringFunc::IsEuipItemPurchasableFromPossess(id, 0)) << id;
  }
}

TEST_F(ShopPurchases, ThePreviewHoldsTheFirstEightWeaponsForSaleOfTheType) {
  // Ten of type 4 (one owned, one never on sale), one of type 5.
  for (int32_t w = 100; w < 110; ++w) SellWeapon(w, 4, 50);
  SellWeapon(200, 5, 50);
  SetWeaponFlag(101, GetRealmPlayerRecord(), true);
  // A grade of -1 takes weapon 103 off sale. With 101 owned, exactly eight of the ten remain,
  // enough to fill the preview.
  GetWeaponRecord(GetWeaponTable(), 103)->grade = -1;
  // The array starts uninitialised and is reused for each type, so the fill has to write every
  // slot. The -1 padding is what clears the eight ids left from type 4.
  int32_t ids[kShopPreviewWeapons];
  FillShopWeaponLine(4, ids);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + kShopPreviewWeapons),
            (std::vector<int32_t>{100, 102, 104, 105, 106, 107, 108, 109}));
  FillShopWeaponLine(5, ids);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + kShopPreviewWeapons),
            (std::vector<int32_t>{200, -1, -1, -1, -1, -1, -1, -1}));
  for (const int32_t type : {-1, 6, 125}) {
    FillShopWeaponLine(type, ids);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + kShopPreviewWeapons), std::vector<int32_t>(kShopPreviewWeapons, -1))
        << type;
  }
  EXPECT_TRUE(TypeHasPurchasableWeapon(5));
  EXPECT_FALSE(TypeHasPurchasableWeapon(6));
  // Owning weapon 200 empties type 5, but type 4 still has weapons for sale, so the shop as a
  // whole is not sold out yet.
  SetWeaponFlag(200, GetRealmPlayerRecord(), true);
  EXPECT_FALSE(TypeHasPurchasableWeapon(5)) << "its only weapon is owned";
  EXPECT_TRUE(AnyWeaponLeftToBuy());
  for (int32_t w = 100; w < 110; ++w) SetWeaponFlag(w, GetRealmPlayerRecord(), true);
  EXPECT_FALSE(AnyWeaponLeftToBuy());
}

// Only values 0 to 49 count as a skill, so 50, 51 and -1 are all empty slots.
TEST_F(ShopPurchases, AWeaponsSkillsAreItsSlotsHoldingZeroToFortyNine) {
  SellWeapon(10, 4, 1);
  WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), 10);
  struct Case {
    int16_t slots[kWeaponSkillSlots];
    int32_t count;
  };
  // A lone 49 in the last slot still counts, so empty slots do not end the count early. In the
  // fourth case 0 and 49 count while 50, -1 and 51 do not, which gives 2.
  for (const Case& c : {Case{{50, 50, 50, 50, 50, 50}, 0}, Case{{51, 50, 50, 50, 50, -1}, 0},
                        Case{{50, 50, 50, 50, 50, 49}, 1}, Case{{0, 50, 49, 50, -1, 51}, 2},
                        Case{{1, 2, 3, 4, 5, 6}, 6}}) {
    for (int32_t s = 0; s < kWeaponSkillSlots; ++s) record->skills[s] = c.slots[s];
    EXPECT_EQ(CountShopWeaponSkills(10), c.count) << c.count;
    EXPECT_EQ(HasWeaponSkills(10), c.count > 0) << c.count;
  }
  for (const int32_t id : {-1, 4944}) {
    EXPECT_EQ(CountShopWeaponSkills(id), 0) << id;
    EXPECT_FALSE(HasWeaponSkills(id)) << id;
  }
}

// One good of each kind on sale for 100; each purchase is tried in turn.
enum class Kind { kWeapon, kStratagem, kItem };

// Pairs an id with its kind because the three tables number their goods separately, so an id means
// nothing on its own.
struct Purchase {
  Kind kind;
  int32_t id;
};

// Puts the three purchases behind one interface, so that the same cases run against each kind of
// good. A new kind needs a branch in Buy, Owned and Flag and an entry in kAll.
class ShopPurchaseOutcomes : public ShopPurchases {
 protected:
  void SetUp() override {
    ShopPurchases::SetUp();
    SellWeapon(kWeapon, 4, 100);
    SellStratagem(kStratagem, 100);
    SellItem(kItem, 100);
  }
  // Each kind has its own return, so the false after the switch is there only for a value outside
  // the enum.
  static bool Buy(Purchase p) {
    switch (p.kind) {
      case Kind::kWeapon: return BuyShopWeapon(p.id);
      case Kind::kStratagem: return BuyShopStratagem(p.id);
      case Kind::kItem: return BuyShopEquipItem(p.id);
    }
    return false;
  }
  // Weapons and items are recorded on the realm player record, stratagems on the officer's own
  // record. The refusal test therefore has to snapshot both.
  static bool Owned(Purchase p) {
    switch (p.kind) {
      case Kind::kWeapon: return TestOwnedWeapon(GetRealmPlayerRecord(), p.id);
      case Kind::kStratagem: return TestOfficerFlag128(&Rec(kPlayer)->live, p.id);
      case Kind::kItem: return TestOwnedEquipItem(GetRealmPlayerRecord(), p.id);
    }
    return false;
  }
  // The calendar flag that a purchase of this kind sets, and the only one it may set.
  static uint32_t Flag(Kind kind) {
    switch (kind) {
      case Kind::kWeapon: return kWeaponBoughtFlag;
      case Kind::kStratagem: return kStratagemBoughtFlag;
      case Kind::kItem: return kEquipItemBoughtFlag;
    }
    return 0;
  }
  // The id after each of these is left unstocked, and the off-sale checks use it as id + 1.
  static constexpr int32_t kWeapon = 700;
  static constexpr int32_t kStratagem = 9;
  static constexpr int32_t kItem = 20;
  static constexpr Purchase kAll[] = {{Kind::kWeapon, kWeapon}, {Kind::kStratagem, kStratagem}, {Kind::kItem, kItem}};
};

// Runs four purses against three kinds. At position 8 the price of 100 becomes 200, so a purse of
// 200 ends at 0.
TEST_F(ShopPurchaseOutcomes, APurchaseChargesOnceAndRecordsTheGood) {
  struct Case {
    int32_t money;
    int8_t position;
    int32_t left;
  };
  for (const Case& c : {Case{100, 4, 0}, Case{250, 4, 150}, Case{999999, 4, 999899}, Case{200, 8, 0}}) {
    for (const Purchase p : kAll) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(p.kind) << " money " << c.money);
      SetPosition(c.position);
      // The previous pass bought one of these goods. Without clearing ownership, the next case for
      // that kind would be refused as already owned.
      SetWeaponFlag(kWeapon, GetRealmPlayerRecord(), false);
      SetOfficerFlag128(&Rec(kPlayer)->live, kStratagem, false);
      SetEquipmentItemFlag(kItem, GetRealmPlayerRecord(), false);
      GetRealmCalendarBlock()->flagWord = 0;
      realm_world::PostedEvents().clear();
      SetMoney(c.money);
      const int32_t purchases = PurchaseCount();
      ASSERT_TRUE(Buy(p));
      EXPECT_EQ(Money(), c.left);
      EXPECT_TRUE(Owned(p));
      // Compares the whole flag word, so a purchase that also set another kind's flag would fail
      // here.
      EXPECT_EQ(GetRealmCalendarBlock()->flagWord, Flag(p.kind));
      // Bought once: a second try is refused and charges nothing more.
      EXPECT_FALSE(Buy(p));
      EXPECT_EQ(Money(), c.left);
      if (p.kind == Kind::kWeapon) {
        EXPECT_EQ(PurchaseCount(), purchases + 1);
        // Checked after the refused second try, so it also shows that the refusal posted nothing.
        // The order matters: 17 comes before 10.
        EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{17, 10}));
      } else if (p.kind == Kind::kItem) {
        EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{11}));
        EXPECT_EQ(PurchaseCount(), purchases);
      }
    }
  }
}

// Covers the refusals for money and for ownership. The owned case has 1000 to spend, so ownership
// alone has to stop it.
TEST_F(ShopPurchaseOutcomes, ARefusedPurchaseChangesNothing) {
  struct Case {
    const char* name;
    int32_t money;
    int8_t position;
    bool owned;
  };
  for (const Case& c : {Case{"one short", 99, 4, false}, Case{"in debt", -100, 4, false},
                        Case{"position 9 pays 200", 150, 9, false}, Case{"already owned", 1000, 4, true}}) {
    for (const Purchase p : kAll) {
      SCOPED_TRACE(testing::Message() << c.name << " kind " << static_cast<int>(p.kind));
      SetPosition(c.position);
      SetWeaponFlag(kWeapon, GetRealmPlayerRecord(), c.owned);
      SetOfficerFlag128(&Rec(kPlayer)->live, kStratagem, c.owned);
      SetEquipmentItemFlag(kItem, GetRealmPlayerRecord(), c.owned);
      SetMoney(c.money);
      GetRealmCalendarBlock()->flagWord = 0;
      realm_world::PostedEvents().clear();
      // Both snapshots are taken after the setters above, otherwise the comparison would report
      // the test's own changes.
      const RealmPlayerRecord player = *GetRealmPlayerRecord();
      const OfficerRecord officer = *Rec(kPlayer);
      const int32_t purchases = PurchaseCount();
      EXPECT_FALSE(Buy(p));
      // The purse is checked apart from the two records because it is reached through the
      // influence the officer serves.
      EXPECT_EQ(Money(), c.money);
      // Comparing the whole record catches a stray write to any field, not only to the owned
      // flags.
      EXPECT_EQ(std::memcmp(&player, GetRealmPlayerRecord(), sizeof player), 0);
      EXPECT_EQ(std::memcmp(&officer, Rec(kPlayer), sizeof officer), 0);
      EXPECT_EQ(GetRealmCalendarBlock()->flagWord, 0u);
      EXPECT_EQ(PurchaseCount(), purchases);
      EXPECT_TRUE(realm_world::PostedEvents().empty());
    }
  }
}

TEST_F(ShopPurchaseOutcomes, OutOfRangeOrOffSaleIdsAndAMissingPurseAreRefused) {
  SetMoney(1000);
  const RealmPlayerRecord player = *GetRealmPlayerRecord();
  // The ids cover just below zero, far below, the first one past the table and a very large one.
  for (const int32_t id : {-1, -70000, 4944, 1 << 30}) EXPECT_FALSE(BuyShopWeapon(id)) << id;
  for (const int32_t id : {-1, 128, 129, 1 << 30}) {
    EXPECT_FALSE(BuyShopStratagem(id)) << id;
    EXPECT_FALSE(BuyShopEquipItem(id)) << id;
  }
  // On the table but not for sale: no type, never sold, not offered here.
  EXPECT_FALSE(BuyShopWeapon(kWeapon + 1));
  EXPECT_FALSE(BuyShopStratagem(kStratagem + 1));
  EXPECT_FALSE(BuyShopEquipItem(kItem + 1));
  EXPECT_EQ(Money(), 1000);
  EXPECT_EQ(std::memcmp(&player, GetRealmPlayerRecord(), sizeof player), 0);

  // The player's officer serves no influence: no purse to charge.
  Rec(kPlayer)->live.influence = -1;
  ASSERT_EQ(GetPlayerPurse(), nullptr);
  for (const Purchase p : kAll) EXPECT_FALSE(Buy(p)) << static_cast<int>(p.kind);
  EXPECT_TRUE(IsWeaponEnoughMoney(kWeapon)) << "without a purse a priced weapon is disabled";
  EXPECT_EQ(std::memcmp(&player, GetRealmPlayerRecord(), sizeof player), 0);
}

}  // namespace shop_world::shop_purchases_test
