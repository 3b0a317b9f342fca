// The shop and facility rules: the facility counts of the side that holds
// the player's land, what each shop has to offer, the facility a command
// builds, the goals a deed counts against, the weapon types the side can
// use and the shops' stock, the shop lists' filters, the appointment
// window's lord test and the residence lists' counts.
//
// Influence 2 (ruler 30) holds lands 4 and 5, where the player (officer
// 40, a lord of influence 2) stands on land 5; influence 3 (ruler 50)
// holds land 9. Every land sells nothing and has no facility until a case
// puts one there.

#include "game/realm/realm_shop_rules.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/work_record24.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/weapon_index.h"
#include "tests/game/realm/realm_world.h"

namespace shop_rules_test {

constexpr int32_t kSide = 2;
constexpr int32_t kRuler = 30;
constexpr int32_t kPlayer = 40;
constexpr int32_t kOtherSide = 3;
constexpr int32_t kOtherRuler = 50;
constexpr int32_t kPlayerLand = 5;
constexpr int32_t kSideLand = 4;
constexpr int32_t kOtherLand = 9;

class ShopRules : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // Each land is emptied first, so what a test counts or finds on sale comes only from what that
    // test puts there.
    for (int32_t land = 0; land < kLandCount; ++land) {
      LandRecord* record = GetLandRecord(land);
      record->rulingOfficer = -1;
      record->stateBytes[0] = kLandStateNone;
      record->stateBytes[1] = kLandStateNone;
      RealmTable2Record* side = Side(land);
      // The array two lists the equipment items a land offers and words its stratagems; -1 marks
      // an empty entry in both.
      for (int8_t& item : side->two) item = -1;
      for (int16_t& stratagem : side->words) stratagem = -1;
    }
    realm_world::RuleFrom(kSide, kRuler, kSideLand);
    realm_world::RuleFrom(kOtherSide, kOtherRuler, kOtherLand);
    realm_world::JoinAs(kPlayer, kSide, 4, kPlayerLand, kRuler);
    // JoinAs places the player on the land but does not make him its holder. The shop rules look
    // at who holds the land the player stands on, so this has to be set separately.
    GetLandRecord(kPlayerLand)->rulingOfficer = kPlayer;
    SetPlayerOfficer(kPlayer);
    // A level of -1 keeps an item off sale, and clearing the flags removes bit 0x08, which would
    // sell it everywhere. Tests then open up just the item they need.
    for (EquipItemRecord& item : GetEquipItemTable()->records) {
      item.byte1 = -1;
      item.flags = 0;
    }
    for (StratagemRecord& stratagem : GetStratagemTable()->records) stratagem.bytes[0] = -1;
    // The weapon index is shared state that the shop rules read, so it must exist before a test
    // asks about weapons. TearDown destroys it ahead of the world it was built from.
    CreateWeaponIndex();
  }
  void TearDown() override {
    DestroyWeaponIndex();
    RealmWorld::TearDown();
  }

  static RealmTable2Record* Side(int32_t land) { return GetRealmTable2Record(GetRealmTable2(), land); }
  // Puts a facility kind into slot 0 or 1 of a land by writing the record directly, without the
  // checks and counters of BuildFacility.
  static void Facility(int32_t land, int32_t slot, int32_t kind) {
    GetLandRecord(land)->stateBytes[slot] = static_cast<uint8_t>(kind);
  }
  // Sets one of the player's goals: the kind, and how many deeds are still to be done. The count
  // runs down towards 0.
  static void Goal(int32_t slot, int32_t kind, int8_t count) {
    Player()->resources.choices[slot] = static_cast<int8_t>(kind);
    Player()->resources.bytesE[slot] = count;
  }
  static int32_t GoalCount(int32_t slot) { return Player()->resources.bytesE[slot]; }
};

TEST_F(ShopRules, FacilityCountsAreThoseOfTheSideHoldingThePlayersLand) {
  Facility(kSideLand, 0, 1);
  Facility(kSideLand, 1, 1);
  Facility(kPlayerLand, 0, 3);
  Facility(kOtherLand, 0, 1);
  EXPECT_EQ(GetPlayerShopInfluence(), kSide);
  // Land 4 has the kind in both of its slots and each slot counts, which makes two. The third
  // facility of this kind stands on land 9 and belongs to influence 3.
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(1), 2) << "the other side's facility does not count";
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(3), 1);
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(2), 0);
  // Facility kinds run from 0 to 15; a number outside them counts as 0 rather than matching the
  // byte of an empty slot.
  for (const int32_t kind : {-1, 16, 255}) EXPECT_EQ(CountLandItemsOfPlayerInfluence(kind), 0) << kind;

  // Standing in a land of the other side, its facilities open the shops.
  SetOfficerLand(kPlayer, kOtherLand);
  EXPECT_EQ(GetPlayerShopInfluence(), kOtherSide);
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(1), 1);

  // A land nobody holds belongs to no side: nothing counts.
  SetOfficerLand(kPlayer, 20);
  EXPECT_EQ(GetPlayerShopInfluence(), -1);
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(1), 0);
}

TEST_F(ShopRules, TheWeaponShopOffersAWeaponOfAMarkedTypeWithinItsFacilitiesThatThePlayerLacks) {
  constexpr int32_t kWeapon = 700;
  constexpr int32_t kType = 12;
  // The grade is the number of weapon shops the side needs: grade 3 with two shops is refused,
  // grade 0 passes with none. The two expected results part only for an owned weapon, which no
  // longer stocks the shop but still leaves its type offered.
  struct Case {
    const char* name;
    int8_t grade;
    int16_t type;
    int32_t facilities;
    bool marked;
    bool owned;
    bool stocked;
    // The type is sold at all, whoever owns the weapon.
    bool typeOffered;
  };
  for (const Case& c : {Case{"on sale", 2, kType, 2, true, false, true, true},
                        Case{"grade 0 needs no facility", 0, kType, 0, true, false, true, true},
                        Case{"too few facilities", 3, kType, 2, true, false, false, false},
                        Case{"never on sale", -1, kType, 2, true, false, false, false},
                        Case{"type not marked", 1, kType, 2, false, false, false, false},
                        Case{"already owned", 1, kType, 2, true, true, false, true},
                        Case{"type out of range", 1, 125, 2, true, false, false, false}}) {
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), kWeapon);
    weapon->grade = c.grade;
    weapon->type = c.type;
    // The wanted number of shops is spread over both slots of land 4, and both are written in
    // every case so that nothing remains from the case before.
    Facility(kSideLand, 0, c.facilities >= 1 ? kFacilityWeaponShop : 0);
    Facility(kSideLand, 1, c.facilities >= 2 ? kFacilityWeaponShop : 0);
    // The marker is set by hand, so this test does not depend on which weapon types the side's
    // officers use.
    GetWeaponIndex()->typeMarkers[kType] = c.marked ? 1 : 0;
    SetWeaponFlag(kWeapon, Player(), c.owned);
    EXPECT_EQ(IsShopStocked(kWeaponShopCommand), c.stocked) << c.name;
    EXPECT_EQ(IsWeaponTypeOffered(kType), c.typeOffered) << c.name;
    EXPECT_FALSE(IsWeaponTypeOffered(kType + 1)) << c.name << ": another type";
  }
  for (const int32_t type : {-1, 125}) EXPECT_FALSE(IsWeaponTypeOffered(type)) << type;
  // Without the weapon index no type is marked.
  SetWeaponFlag(kWeapon, Player(), false);
  // TearDown destroys the index again, so destroying it when there is none has to be allowed.
  DestroyWeaponIndex();
  EXPECT_FALSE(IsShopStocked(kWeaponShopCommand));
}

TEST_F(ShopRules, ALandNoInfluenceHoldsSellsOnlyWhatIsAlwaysOnSale) {
  // Everything here needs no facility (level 0) and is offered by every
  // land; the player stands on land 20, which nobody holds.
  constexpr int32_t kWeapon = 700;
  constexpr int32_t kType = 12;
  constexpr int32_t kItem = 20;
  constexpr int32_t kStratagem = 70;
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), kWeapon);
  weapon->grade = 0;
  weapon->type = kType;
  // The build sorts the weapons by the type they have now and clears the markers. It therefore
  // comes after the weapon is set up and before the marker is set.
  ASSERT_TRUE(BuildWeaponIndex(GetWeaponIndex()));
  GetWeaponIndex()->typeMarkers[kType] = 1;
  GetTable128Entry(GetEquipItemTable(), kItem)->byte1 = 0;
  GetStratagemRecord(GetStratagemTable(), kStratagem)->bytes[0] = 0;
  // Every land lists the goods, land 20 included, so a missing listing cannot be the reason for a
  // refusal; only the missing side can.
  for (int32_t land = 0; land < kLandCount; ++land) {
    Side(land)->two[0] = kItem;
    Side(land)->words[0] = kStratagem;
  }
  // Asks both the list filters and the shop test, since a shop that reports stock while its list
  // is empty, or the reverse, would mislead the player.
  auto nothingOnSale = [&](const char* where) {
    EXPECT_FALSE(UiFilteringFunc::IsWeaponPurchasable(kWeapon, 0)) << where;
    EXPECT_FALSE(UiFilteringFunc::IsShopStockWeaponType(kType, 0)) << where;
    EXPECT_FALSE(UiFilteringFunc::IsStratagemPurchasable(kStratagem, -1)) << where;
    EXPECT_FALSE(UiFilteringFunc::IsEuipItemPurchasable(kItem, 0)) << where;
    for (const int32_t shop : {kWeaponShopCommand, kEquipItemShopCommand, kStratagemShopCommand}) {
      EXPECT_FALSE(IsShopStocked(shop)) << where << ", shop " << shop;
    }
  };
  SetOfficerLand(kPlayer, 20);
  nothingOnSale("no side");

  // The side's shops sell level 0 without any facility.
  SetOfficerLand(kPlayer, kPlayerLand);
  EXPECT_TRUE(UiFilteringFunc::IsWeaponPurchasable(kWeapon, 0));
  EXPECT_TRUE(UiFilteringFunc::IsShopStockWeaponType(kType, 0));
  EXPECT_TRUE(UiFilteringFunc::IsStratagemPurchasable(kStratagem, -1));
  EXPECT_TRUE(UiFilteringFunc::IsEuipItemPurchasable(kItem, 0));
  for (const int32_t shop : {kWeaponShopCommand, kEquipItemShopCommand, kStratagemShopCommand}) {
    EXPECT_TRUE(IsShopStocked(shop)) << shop;
  }

  // Without a side the always-on-sale item still sells.
  SetOfficerLand(kPlayer, 20);
  // Bit 0x08 is tested ahead of the side, the level and the listing, so it sells the item even on
  // a land without an influence.
  GetTable128Entry(GetEquipItemTable(), kItem)->flags = 0x08;
  EXPECT_TRUE(UiFilteringFunc::IsEuipItemPurchasable(kItem, 0));
  EXPECT_TRUE(IsShopStocked(kEquipItemShopCommand));
}

TEST_F(ShopRules, TheItemShopsOfferWhatALandOfTheSideListsOrWhatIsAlwaysOnSale) {
  constexpr int32_t kItem = 20;
  constexpr int32_t kStratagem = 70;
  struct Case {
    const char* name;
    int8_t level;
    bool alwaysOnSale;
    int32_t offeringLand;  // -1: no land lists it
    bool lacking;
    bool stocked;
  };
  const Case cases[] = {
      {"listed by the player's land", 1, false, kPlayerLand, true, true},
      {"listed by another land of the side", 1, false, kSideLand, true, true},
      {"listed by the other side only", 1, false, kOtherLand, true, false},
      {"not listed", 1, false, -1, true, false},
      {"beyond the facilities", 2, false, kPlayerLand, true, false},
      {"never on sale", -1, false, kPlayerLand, true, false},
      {"already held", 1, false, kPlayerLand, false, false},
      {"always on sale", -1, true, -1, true, true},
      {"always on sale but held", -1, true, -1, false, false},
  };
  // Each of the two shops has exactly one facility, so level 1 is on sale and level 2 is not. They
  // stand on land 4 while the player is on land 5, which shows that the whole side's facilities
  // count.
  Facility(kSideLand, 0, kFacilityEquipItemShop);
  Facility(kSideLand, 1, kFacilityStratagemShop);
  OfficerRecord* player = GetRealmOfficer(kPlayer);
  for (const Case& c : cases) {
    // All lands are rewritten for each case, which removes the listing of the case before. Entries
    // 1 and 3 are used instead of the first, so the search has to go past empty entries.
    for (int32_t land = 0; land < kLandCount; ++land) {
      Side(land)->two[1] = land == c.offeringLand ? static_cast<int8_t>(kItem) : -1;
      Side(land)->words[3] = land == c.offeringLand ? static_cast<int16_t>(kStratagem) : -1;
    }
    EquipItemRecord* item = GetTable128Entry(GetEquipItemTable(), kItem);
    item->byte1 = c.level;
    item->flags = c.alwaysOnSale ? 0x08 : 0;
    SetEquipmentItemFlag(kItem, Player(), !c.lacking);
    EXPECT_EQ(IsShopStocked(kEquipItemShopCommand), c.stocked) << "item: " << c.name;

    if (c.alwaysOnSale) continue;  // stratagems have no such flag
    GetStratagemRecord(GetStratagemTable(), kStratagem)->bytes[0] = c.level;
    // Stratagems the player holds are kept as bits in his officer record, while equipment is kept
    // in the player record, so the two have to be set in different places.
    SetOfficerFlag128(&player->live, kStratagem, !c.lacking);
    EXPECT_EQ(IsShopStocked(kStratagemShopCommand), c.stocked) << "stratagem: " << c.name;
  }
  // The always-on-sale bit means nothing to the stratagem shop.
  GetStratagemRecord(GetStratagemTable(), kStratagem)->flags = 0x08;
  GetStratagemRecord(GetStratagemTable(), kStratagem)->bytes[0] = -1;
  SetOfficerFlag128(&player->live, kStratagem, false);
  EXPECT_FALSE(IsShopStocked(kStratagemShopCommand));
}

TEST_F(ShopRules, OnlyTheThreeItemShopsAreAskedAndNothingStocksWithoutAPlayer) {
  // One item that is always on sale makes the equipment shop report stock; the other ids must
  // still answer no, so that stock does not carry over to them.
  GetTable128Entry(GetEquipItemTable(), 3)->flags = 0x08;
  EXPECT_TRUE(IsShopStocked(kEquipItemShopCommand));
  for (const int32_t id : {kTradeShopCommand, 57, 62, -1, 100}) EXPECT_FALSE(IsShopStocked(id)) << id;
  SetPlayerOfficer(-1);
  Player()->playerOfficer = -1;
  EXPECT_FALSE(IsShopStocked(kStratagemShopCommand));
}

TEST_F(ShopRules, ABuiltFacilityIsWrittenOnlyWhereItFitsButAlwaysCounted) {
  struct Case {
    const char* name;
    int32_t kind, land, slot;
    bool written;
    bool counted;
  };
  // Writing needs a kind from 0 to 15, slot 0 or 1 and a land held for an influence. Counting
  // needs only the valid kind, so slot 2 or land 24 leaves the lands alone but still raises the
  // counter.
  for (const Case& c : {Case{"held by the side", 3, kPlayerLand, 1, true, true},
                        Case{"kind 15", 15, kSideLand, 0, true, true},
                        Case{"land nobody holds", 3, 20, 1, false, true},
                        Case{"slot 2", 3, kPlayerLand, 2, false, true},
                        Case{"land 24", 3, 24, 0, false, true},
                        Case{"kind 16", 16, kPlayerLand, 0, false, false},
                        Case{"no kind", -1, kPlayerLand, 0, false, false}}) {
    for (uint8_t& counter : Player()->counters16) counter = 0;
    // A snapshot is taken for each case because facilities from earlier cases stay: kind 3 remains
    // in slot 1 of land 5 after the first one.
    uint8_t before[kLandCount][2];
    for (int32_t land = 0; land < kLandCount; ++land) {
      before[land][0] = GetLandRecord(land)->stateBytes[0];
      before[land][1] = GetLandRecord(land)->stateBytes[1];
    }
    BuildFacility(c.kind, c.land, c.slot);
    // Every slot of every land is compared, so a write through slot 2 or land 24 that ended up in
    // another land's bytes would be noticed.
    for (int32_t land = 0; land < kLandCount; ++land) {
      for (int32_t slot = 0; slot < 2; ++slot) {
        const bool target = c.written && land == c.land && slot == c.slot;
        EXPECT_EQ(GetLandRecord(land)->stateBytes[slot], target ? c.kind : before[land][slot])
            << c.name << ": land " << land << " slot " << slot;
      }
    }
    // Adding up all counters shows that one build raises one counter by one and no other; looking
    // at the built kind alone would miss a second.
    int32_t counted = 0;
    for (int32_t kind = 0; kind < kFacilityKinds; ++kind) counted += GetCounter16(Player(), kind);
    EXPECT_EQ(counted, c.counted ? 1 : 0) << c.name;
    if (c.counted) {
      EXPECT_EQ(GetCounter16(Player(), c.kind), 1) << c.name;
    }
  }
  // A land whose holder serves no influence takes nothing.
  realm_world::JoinAs(60, -1, 9, 20, -1);
  GetLandRecord(20)->rulingOfficer = 60;
  BuildFacility(4, 20, 0);
  EXPECT_EQ(GetLandRecord(20)->stateBytes[0], kLandStateNone);
  EXPECT_EQ(GetCounter16(Player(), 4), 1);
  // The built counter stops at 255.
  Player()->counters16[3] = 255;
  // The counter is a single byte, so one more step from 255 would wrap to 0 and lose the whole
  // count.
  BuildFacility(3, kPlayerLand, 0);
  EXPECT_EQ(GetCounter16(Player(), 3), 255);
}

TEST_F(ShopRules, ABuiltFacilityCountsDeed23AgainstTheGoals) {
  WorkRecord24* row = GetWorkRecord24(GetWorkRecord24Table(), 14);
  // The row's deeds are cleared and the built deed is put in entry 4, so the goal has to search
  // the row and not just its first entry.
  for (int16_t& deed : row->links) deed = -1;
  row->links[4] = kFacilityBuiltDeed;
  Goal(0, 14, 2);
  Goal(1, 10, 2);  // counts detail 3: the kind built
  Goal(2, 9, 2);   // counts detail 1
  // One build is checked against all three goals at once: goal 14 matches by its listed deed and
  // goal 10 by the detail, so both drop from 2 to 1, while goal 9 stays at 2.
  BuildFacility(3, kPlayerLand, 0);
  EXPECT_EQ(GoalCount(0), 1);
  EXPECT_EQ(GoalCount(1), 1);
  EXPECT_EQ(GoalCount(2), 2);
}

TEST_F(ShopRules, EachGoalKindCountsItsOwnDeeds) {
  WorkRecord24* row = GetWorkRecord24(GetWorkRecord24Table(), 17);
  for (int16_t& deed : row->links) deed = -1;
  row->links[0] = 40;
  row->links[1] = 140;  // above 99: none
  struct Case {
    int32_t kind;
    int32_t deed, detail;
    bool counts;
  };
  // Kinds 9, 10 and 11 look only at the detail, 1, 3 and 2 in turn, whatever the deed. Kind 17
  // looks only at the deeds in its row: 40 counts, 41 is not listed, and 140 does not count
  // although it is.
  for (const Case& c : {Case{9, 0, 1, true}, Case{9, 0, 2, false}, Case{10, 5, 3, true}, Case{10, 5, 1, false},
                        Case{11, 7, 2, true}, Case{11, 7, 3, false}, Case{17, 40, 0, true}, Case{17, 41, 0, false},
                        Case{17, 140, 0, false}, Case{16, 40, 0, false}, Case{8, 0, 1, false}, Case{6, 0, 1, false},
                        Case{21, 40, 1, false}, Case{-1, 0, 1, false}}) {
    Goal(0, c.kind, 3);
    // The other two slots have no goal, so their counts must stay at 3 even when the deed matches
    // the first.
    Goal(1, -1, 3);
    Goal(2, -1, 3);
    AdvancePlayerGoals(c.deed, c.detail);
    EXPECT_EQ(GoalCount(0), c.counts ? 2 : 3) << "kind " << c.kind << " deed " << c.deed << " detail " << c.detail;
    EXPECT_EQ(GoalCount(1), 3);
  }
  // A count already at 0 stays there.
  Goal(0, 9, 0);
  AdvancePlayerGoals(0, 1);
  EXPECT_EQ(GoalCount(0), 0);
}

TEST_F(ShopRules, TheSideMarksTheWeaponTypesOfItsOfficers) {
  auto type = [](int32_t officer, int16_t weaponType) {
    // Each officer gets the character with his own number, so setting one weapon type cannot
    // change another officer's.
    SetRootOfficerCharacter(officer, officer);
    GetCharacterRecord(GetCharacterTable(), officer)->weaponType = weaponType;
  };
  type(kPlayer, 7);
  type(kRuler, 9);
  type(kOtherRuler, 11);
  realm_world::JoinAs(41, kSide, 5, kSideLand, kPlayer);  // officer 41 also marks type 86
  type(41, 200);  // outside the types: marks nothing
  MarkSideWeaponTypes(GetWeaponIndex());
  // Types 7 and 9 come from the player and his ruler. Type 11 belongs to the ruler of influence 3
  // and must stay unmarked.
  for (const int32_t t : {7, 9, 86}) EXPECT_TRUE(IsWeaponTypeMarked(t)) << t;
  for (const int32_t t : {11, 83, 0, -1, 125}) EXPECT_FALSE(IsWeaponTypeMarked(t)) << t;

  // A player without an influence is a side of one; the markers start again.
  realm_world::JoinAs(kPlayer, -1, 9, kPlayerLand, -1);
  MarkSideWeaponTypes(GetWeaponIndex());
  EXPECT_TRUE(IsWeaponTypeMarked(7));
  // Type 9 was marked by the call before, so this shows that old markers are cleared and not added
  // to.
  EXPECT_FALSE(IsWeaponTypeMarked(9));
  MarkSideWeaponTypes(nullptr);
}

TEST_F(ShopRules, ALordWithHoldingsHoldsTwoLandsOrLeadsSomebody) {
  EXPECT_FALSE(IsLeaderWithHoldings(kPlayer)) << "one land, no follower";
  GetLandRecord(6)->rulingOfficer = kPlayer;
  EXPECT_TRUE(IsLeaderWithHoldings(kPlayer));
  // The second land is taken away again, so that the follower added next is the only reason for
  // the answer.
  GetLandRecord(6)->rulingOfficer = -1;
  realm_world::JoinAs(41, kSide, 5, kSideLand, kPlayer);
  EXPECT_TRUE(IsLeaderWithHoldings(kPlayer));
  // The ruler holds land 4 and leads the player, which would be enough for a lord; only his
  // position rules him out.
  EXPECT_FALSE(IsLeaderWithHoldings(kRuler)) << "position 1 is no lord";
  for (const int32_t officer : {-1, 2103}) EXPECT_FALSE(IsLeaderWithHoldings(officer));
}

using UiFilteringFunc::IsEuipItemPurchasable;
using UiFilteringFunc::IsEuipItemPurchasableFromCommunityData;
using UiFilteringFunc::IsShopStockWeaponType;
using UiFilteringFunc::IsStratagemPurchasable;
using UiFilteringFunc::IsStratagemPurchasableFromCommunityData;
using UiFilteringFunc::IsWeaponPurchasable;

TEST_F(ShopRules, TheIndexStocksEachTypesFirstHundredWeapons) {
  for (WeaponRecord& weapon : GetWeaponTable()->records) weapon.type = -1;
  // There are 150 weapons of one type, ids 1000 to 1149, but a type's stock holds 100. The list
  // keeps the lowest ids and ends with 1099.
  for (int32_t id = 1000; id < 1150; ++id) GetWeaponRecord(GetWeaponTable(), id)->type = 30;
  GetWeaponRecord(GetWeaponTable(), 1005)->grade = 2;
  GetWeaponRecord(GetWeaponTable(), 1009)->grade = 2;
  GetWeaponRecord(GetWeaponTable(), 1007)->flags = 0x08;
  GetWeaponRecord(GetWeaponTable(), 3)->flags = 0x08;  // listed without a type
  GetWeaponRecord(GetWeaponTable(), 20)->type = 124;
  // The marker is set before the build so that its clearing can be seen afterwards.
  GetWeaponIndex()->typeMarkers[30] = 1;
  ASSERT_TRUE(BuildWeaponIndex(GetWeaponIndex()));
  const WeaponIndexBlock* index = GetWeaponIndex();
  EXPECT_FALSE(IsWeaponTypeMarked(30)) << "the build leaves the markers to MarkSideWeaponTypes";
  // The table has eight places per type, one for each grade, so type 30 and grade 2 are found at
  // 30 * 8 + 2 = 242. Weapons 1005 and 1009 both fit and the lower id is kept; place 243 stays at
  // -1 as no weapon of this type has grade 3.
  EXPECT_EQ(index->firstWeapon[30 * 8 + 2], 1005);
  EXPECT_EQ(index->firstWeapon[30 * 8 + 3], -1);
  ASSERT_EQ(index->listedCount, 2);
  // Weapons with flag 0x08 are listed in id order, whatever their type.
  EXPECT_EQ(index->listedWeapons[0], 3);
  EXPECT_EQ(index->listedWeapons[1], 1007);
  const int32_t* ids = nullptr;
  ASSERT_EQ(GetShopStock(30, index, &ids), kShopStockPerType);
  EXPECT_EQ(ids[0], 1000);
  EXPECT_EQ(ids[99], 1099);
  EXPECT_EQ(GetShopStock(124, index, &ids), 1);
  EXPECT_EQ(ids[0], 20);
  for (const int32_t type : {-1, 125, 0}) {
    EXPECT_EQ(GetShopStock(type, index, &ids), 0) << type;
  }
  // An outside type also sets the caller's pointer to null, so a list from an earlier call is not
  // mistaken for its stock.
  EXPECT_EQ(GetShopStock(125, index, &ids), 0);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(GetShopStock(30, nullptr, nullptr), 0);
  EXPECT_FALSE(BuildWeaponIndex(nullptr));
}

TEST_F(ShopRules, TheWeaponListsKeepWhatTheSideCanBuy) {
  for (WeaponRecord& weapon : GetWeaponTable()->records) weapon.type = -1;
  auto weapon = [](int32_t id, int16_t type, int8_t grade) {
    GetWeaponRecord(GetWeaponTable(), id)->type = type;
    GetWeaponRecord(GetWeaponTable(), id)->grade = grade;
  };
  // With one shop, weapon 200 is on sale and weapon 201 needs two more. Weapon 202 is never sold,
  // and weapon 203 needs no shop but its type is not marked.
  weapon(200, 40, 1);
  weapon(201, 40, 3);
  weapon(202, 41, -1);
  weapon(203, 42, 0);
  ASSERT_TRUE(BuildWeaponIndex(GetWeaponIndex()));
  for (const int32_t type : {40, 41}) GetWeaponIndex()->typeMarkers[type] = 1;
  Facility(kSideLand, 0, kFacilityWeaponShop);
  struct Case {
    int32_t weapon;
    bool kept;
  };
  for (const Case& c : {Case{200, true}, Case{201, false}, Case{202, false}, Case{203, false}, Case{-1, false},
                        Case{4944, false}}) {
    EXPECT_EQ(IsWeaponPurchasable(c.weapon, 0), c.kept) << c.weapon;
  }
  EXPECT_TRUE(IsShopStockWeaponType(40, 0));
  EXPECT_FALSE(IsShopStockWeaponType(41, 0)) << "its only weapon is never on sale";
  EXPECT_FALSE(IsShopStockWeaponType(42, 0)) << "not marked";
  SetWeaponFlag(200, Player(), true);
  EXPECT_TRUE(IsWeaponPurchasable(200, 0)) << "the weapon list shows owned weapons";
  EXPECT_FALSE(IsShopStockWeaponType(40, 0)) << "an owned weapon does not stock its type";
  Facility(kSideLand, 1, kFacilityWeaponShop);
  // This is the third shop: two on land 4 and one on land 5. Weapon 200 is owned by now, so only
  // weapon 201 with grade 3 can stock the type.
  Facility(kPlayerLand, 0, kFacilityWeaponShop);
  EXPECT_TRUE(IsShopStockWeaponType(40, 0)) << "weapon 201 is on sale with three facilities";
  for (const int32_t type : {-1, 125}) EXPECT_FALSE(IsShopStockWeaponType(type, 0)) << type;

  // On a land no influence holds there is no shop.
  SetOfficerLand(kPlayer, 20);
  EXPECT_FALSE(IsWeaponPurchasable(203, 0));
  // Type 40 is marked and grade 0 needs no shop, so this weapon would sell on the side's own land.
  // The missing side is the one reason left for refusing it.
  weapon(204, 40, 0);
  EXPECT_FALSE(IsWeaponPurchasable(204, 0)) << "not even grade 0, which needs no facility";
}

TEST_F(ShopRules, TheItemListsKeepWhatIsOnSaleOrOffered) {
  constexpr int32_t kItem = 30;
  EquipItemRecord* item = GetTable128Entry(GetEquipItemTable(), kItem);
  item->flags = 0x08;
  EXPECT_TRUE(IsEuipItemPurchasable(kItem, 0)) << "always on sale, whatever the facilities";
  EXPECT_TRUE(IsEuipItemPurchasableFromCommunityData(kItem, 0)) << "always on sale, offered nowhere";
  item->flags = 0;
  // Level 1 needs one shop and there is none yet, so both filters refuse the item until the
  // facility is placed.
  item->byte1 = 1;
  EXPECT_FALSE(IsEuipItemPurchasable(kItem, 0));
  EXPECT_FALSE(IsEuipItemPurchasableFromCommunityData(kItem, 0));
  Facility(kPlayerLand, 1, kFacilityEquipItemShop);
  // The shop stands on land 5 and the listing is on land 4: the two need only belong to the same
  // side, not to the same land.
  Side(kSideLand)->two[0] = kItem;
  EXPECT_TRUE(IsEuipItemPurchasable(kItem, 0));
  EXPECT_TRUE(IsEuipItemPurchasableFromCommunityData(kItem, 0));
  Side(kSideLand)->two[0] = -1;
  Side(kOtherLand)->two[0] = kItem;
  EXPECT_FALSE(IsEuipItemPurchasableFromCommunityData(kItem, 0)) << "offered by the other side only";
  // The table has 128 items, so 128 is the first number past its end.
  for (const int32_t bad : {-1, 128}) {
    EXPECT_FALSE(IsEuipItemPurchasable(bad, 0)) << bad;
    EXPECT_FALSE(IsEuipItemPurchasableFromCommunityData(bad, 0)) << bad;
  }
}

TEST_F(ShopRules, TheStratagemListsKeepTheirCategory) {
  constexpr int32_t kStratagem = 77;
  StratagemRecord* stratagem = GetStratagemRecord(GetStratagemTable(), kStratagem);
  stratagem->bytes[0] = 1;
  stratagem->bytes[1] = 4;
  Facility(kPlayerLand, 0, kFacilityStratagemShop);
  Facility(kSideLand, 0, kFacilityStratagemShop);
  Side(kPlayerLand)->words[2] = kStratagem;
  struct Case {
    int32_t category;
    bool kept;
  };
  // Category -1 accepts every stratagem; any other number must equal the stratagem's own category,
  // 4 here. Category 0 is a real category and not a second way to ask for all.
  for (const Case& c : {Case{-1, true}, Case{4, true}, Case{3, false}, Case{0, false}}) {
    EXPECT_EQ(IsStratagemPurchasable(kStratagem, c.category), c.kept) << c.category;
    EXPECT_EQ(IsStratagemPurchasableFromCommunityData(kStratagem, c.category), c.kept) << c.category;
  }
  // Here the two filters part: the plain one needs only the facilities, the other also needs a
  // land of the side that lists the stratagem.
  Side(kPlayerLand)->words[2] = -1;
  EXPECT_TRUE(IsStratagemPurchasable(kStratagem, 4));
  EXPECT_FALSE(IsStratagemPurchasableFromCommunityData(kStratagem, 4));
  stratagem->bytes[0] = 3;
  EXPECT_FALSE(IsStratagemPurchasable(kStratagem, -1)) << "three facilities needed, two built";
  SetOfficerLand(kPlayer, 20);
  // The level goes back to 1, which sold before, so the refusal comes from the land and not from
  // the level.
  stratagem->bytes[0] = 1;
  EXPECT_FALSE(IsStratagemPurchasable(kStratagem, -1)) << "no side: no facilities";
  for (const int32_t bad : {-1, 128}) {
    EXPECT_FALSE(IsStratagemPurchasable(bad, -1)) << bad;
    EXPECT_FALSE(IsStratagemPurchasableFromCommunityData(bad, -1)) << bad;
  }
}

TEST_F(ShopRules, TheInfluenceChoiceKeepsTheInfluencesOfItsType) {
  // Land 5 (the player's, held by influence 2) lies next to land 9, held
  // by influence 3; influence 4 (ruler 70) holds land 15, away from both.
  for (int8_t& neighbour : Side(kPlayerLand)->five) neighbour = -1;
  Side(kPlayerLand)->five[2] = kOtherLand;
  realm_world::RuleFrom(4, 70, 15);
  struct Case {
    int32_t type;
    bool side, other, far;
  };
  // Type 0 keeps only the player's side and type 1 adds the influence next door. Types 3 and 6
  // keep the other two influences, near or far, and type 4 keeps all three. Types 5, 7 and -1 keep
  // none.
  for (const Case& c : {Case{0, true, false, false}, Case{1, true, true, false}, Case{2, true, false, false},
                        Case{3, false, true, true}, Case{6, false, true, true}, Case{4, true, true, true},
                        Case{5, false, false, false}, Case{7, false, false, false}, Case{-1, false, false, false}}) {
    EXPECT_EQ(UiFilteringFunc::IsMatchInfluenceChoiseType(kSide, c.type), c.side) << c.type;
    EXPECT_EQ(UiFilteringFunc::IsMatchInfluenceChoiseType(kOtherSide, c.type), c.other) << c.type;
    EXPECT_EQ(UiFilteringFunc::IsMatchInfluenceChoiseType(4, c.type), c.far) << c.type;
  }
  // Without a ruler, or outside 0..39, no type keeps the influence.
  realm_world::InfluenceAt(4)->leader = -1;
  EXPECT_FALSE(UiFilteringFunc::IsMatchInfluenceChoiseType(4, 4));
  EXPECT_FALSE(UiFilteringFunc::IsMatchInfluenceChoiseType(40, 4));
}

TEST_F(ShopRules, TheSidesTraitsAreItsDistinctPersonalValues) {
  // Personal values in officer order: 30 has 7, the player 12 (from the
  // player record, not its officer record), 64 7 again, 65 120 (no value
  // below 100), 66 3; officer 67 is not in play.
  Player()->valueByte = 12;
  // The officer record gets a different value, 50, so that reading the wrong record would show up
  // in the list.
  GetRealmOfficer(kPlayer)->master.byteG = 50;
  struct Member {
    int32_t officer;
    int8_t value;
  };
  for (const Member& m : {Member{64, 7}, Member{65, 120}, Member{66, 3}, Member{67, 9}}) {
    realm_world::JoinAs(m.officer, kSide, 5, kSideLand, kRuler);
    GetRealmOfficer(m.officer)->master.byteG = m.value;
  }
  GetRealmOfficer(kRuler)->master.byteG = 7;
  // Officer 67 is taken out of play after joining, so his value 9 must be missing from the list.
  realm_world::OfficerAt(67)->live.state = 2;
  int32_t traits[kSideTraitCapacity];
  ASSERT_EQ(ListSideTraits(traits), 3);
  // Values stand in the order they are first met. Officer 64 repeats 7 and officer 65 has 120, so
  // neither adds an entry, and three values remain from five officers in play.
  EXPECT_EQ(traits[0], 7);
  EXPECT_EQ(traits[1], 12);
  EXPECT_EQ(traits[2], 3);

  realm_world::JoinAs(kPlayer, -1, 9, kPlayerLand, -1);
  ASSERT_EQ(ListSideTraits(traits), 1) << "without an influence: the player's value alone";
  EXPECT_EQ(traits[0], 12);
  EXPECT_EQ(ListSideTraits(nullptr), 0);
}

TEST_F(ShopRules, ABandsRulerLandIsWhereItsLeaderStands) {
  // Influence 4 is a band: its leader (officer 70, position 7) stands on
  // land 15 and holds no land.
  realm_world::JoinAs(70, 4, 7, 15, -1);
  // Joining with position 7 does not make officer 70 the leader; the influence has to name him
  // too.
  realm_world::InfluenceAt(4)->leader = 70;
  struct Case {
    int32_t influence;
    int32_t land;
  };
  // The rulers of influences 2 and 3 hold their lands as ordinary rulers, so they give -1 although
  // they stand somewhere. Influences -1 and 40 lie outside the table.
  for (const Case& c : {Case{4, 15}, Case{kSide, -1}, Case{kOtherSide, -1}, Case{-1, -1}, Case{40, -1}}) {
    EXPECT_EQ(GetInfluenceRulerLand(c.influence), c.land) << c.influence;
  }
  realm_world::InfluenceAt(4)->leader = -1;
  EXPECT_EQ(GetInfluenceRulerLand(4), -1) << "no ruler";
}

TEST_F(ShopRules, TheResidenceCountsReadLandsAndOfficers) {
  realm_world::JoinAs(60, -1, 9, kOtherLand, -1);
  realm_world::JoinAs(61, -1, 9, kOtherLand, -1);
  realm_world::JoinAs(62, -1, 9, kOtherLand, -1);
  realm_world::OfficerAt(62)->live.state = 2;  // not in play
  realm_world::JoinAs(63, kOtherSide, 5, kOtherLand, kOtherRuler);
  // Four officers were put on the land. Officer 62 is out of play and officer 63 serves influence
  // 3, which leaves 60 and 61.
  EXPECT_EQ(CountFreeOfficersInLand(kOtherLand), 2);
  for (const int32_t land : {-1, 24}) EXPECT_EQ(CountFreeOfficersInLand(land), 0) << land;
  EXPECT_EQ(CountPlayerInfluenceOfficers(), CountInfluenceOfficers(kSide));
  // These are the ruler and the player; officer 63 joined the other side and is not counted.
  EXPECT_EQ(CountPlayerInfluenceOfficers(), 2);

  // Land 4: the ruler holds it and stands in it; land 5: the player holds
  // it and stands in it; land 6: the ruler holds it from land 4.
  GetLandRecord(6)->rulingOfficer = kRuler;
  int32_t standing[kLandCount];
  // The result depends on the officer passed in. Land 5 is held by the player himself, land 4 by
  // somebody else who stands there, and land 6 by a holder who stands in land 4.
  ClassifyLandsForInfluence(standing, kSide, kPlayer);
  EXPECT_EQ(standing[kSideLand], kLandHeldOtherHolder);
  EXPECT_EQ(standing[kPlayerLand], kLandHeldWithOfficer);
  EXPECT_EQ(standing[6], kLandHeldHolderAway);
  EXPECT_EQ(standing[kOtherLand], kLandNotHeld);
  EXPECT_EQ(standing[20], kLandNotHeld);
  // An influence outside the table still fills the whole array, so the results of the call before
  // do not remain.
  ClassifyLandsForInfluence(standing, 40, kPlayer);
  EXPECT_EQ(standing[kPlayerLand], kLandNotHeld);

  realm_world::JoinAs(64, kSide, 5, kSideLand, kRuler);
  const OfficerHoldings ruler = BuildOfficerHoldings(kRuler);
  EXPECT_EQ(ruler.officer, kRuler);
  EXPECT_EQ(ruler.land, kSideLand);
  EXPECT_EQ(ruler.followers, 2) << "the player and officer 64";
  // The ruler's lands are 4 and 6. Land 5 belongs to his influence but is held by the player, so
  // it does not count as his.
  EXPECT_EQ(ruler.lands, 2);
  // An officer outside the table gives an empty record with -1 for officer and land, the same form
  // the influence summary uses for an empty place.
  for (const int32_t bad : {-1, 2103}) {
    const OfficerHoldings none = BuildOfficerHoldings(bad);
    EXPECT_EQ(none.officer, -1);
    EXPECT_EQ(none.land, -1);
    EXPECT_EQ(none.followers, 0);
    EXPECT_EQ(none.lands, 0);
  }
}

}  // namespace shop_rules_test
