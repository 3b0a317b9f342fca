// The shop and facility rules: the facility counts of the side that holds
// the player's land, what each shop has to offer, the facility a command
// builds, the goals a deed counts against, the weapon types the side can
// use and the appointment window's lord test.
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
    for (int32_t land = 0; land < kLandCount; ++land) {
      LandRecord* record = GetLandRecord(land);
      record->rulingOfficer = -1;
      record->stateBytes[0] = kLandStateNone;
      record->stateBytes[1] = kLandStateNone;
      RealmTable2Record* side = Side(land);
      for (int8_t& item : side->two) item = -1;
      for (int16_t& stratagem : side->words) stratagem = -1;
    }
    realm_world::RuleFrom(kSide, kRuler, kSideLand);
    realm_world::RuleFrom(kOtherSide, kOtherRuler, kOtherLand);
    realm_world::JoinAs(kPlayer, kSide, 4, kPlayerLand, kRuler);
    GetLandRecord(kPlayerLand)->rulingOfficer = kPlayer;
    SetPlayerOfficer(kPlayer);
    for (EquipItemRecord& item : GetEquipItemTable()->records) {
      item.byte1 = -1;
      item.flags = 0;
    }
    for (StratagemRecord& stratagem : GetStratagemTable()->records) stratagem.bytes[0] = -1;
    CreateWeaponIndex();
  }
  void TearDown() override {
    DestroyWeaponIndex();
    RealmWorld::TearDown();
  }

  static RealmTable2Record* Side(int32_t land) { return GetRealmTable2Record(GetRealmTable2(), land); }
  static void Facility(int32_t land, int32_t slot, int32_t kind) {
    GetLandRecord(land)->stateBytes[slot] = static_cast<uint8_t>(kind);
  }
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
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(1), 2) << "the other side's facility does not count";
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(3), 1);
  EXPECT_EQ(CountLandItemsOfPlayerInfluence(2), 0);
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
  struct Case {
    const char* name;
    int8_t grade;
    int16_t type;
    int32_t facilities;
    bool marked;
    bool owned;
    bool stocked;
  };
  for (const Case& c : {Case{"on sale", 2, kType, 2, true, false, true},
                        Case{"grade 0 needs no facility", 0, kType, 0, true, false, true},
                        Case{"too few facilities", 3, kType, 2, true, false, false},
                        Case{"never on sale", -1, kType, 2, true, false, false},
                        Case{"type not marked", 1, kType, 2, false, false, false},
                        Case{"already owned", 1, kType, 2, true, true, false},
                        Case{"type out of range", 1, 125, 2, true, false, false}}) {
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), kWeapon);
    weapon->grade = c.grade;
    weapon->type = c.type;
    Facility(kSideLand, 0, c.facilities >= 1 ? kFacilityWeaponShop : 0);
    Facility(kSideLand, 1, c.facilities >= 2 ? kFacilityWeaponShop : 0);
    GetWeaponIndex()->typeMarkers[kType] = c.marked ? 1 : 0;
    SetWeaponFlag(kWeapon, Player(), c.owned);
    EXPECT_EQ(IsShopStocked(kWeaponShopCommand), c.stocked) << c.name;
  }
  // Without the weapon index no type is marked.
  SetWeaponFlag(kWeapon, Player(), false);
  DestroyWeaponIndex();
  EXPECT_FALSE(IsShopStocked(kWeaponShopCommand));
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
  Facility(kSideLand, 0, kFacilityEquipItemShop);
  Facility(kSideLand, 1, kFacilityStratagemShop);
  OfficerRecord* player = GetRealmOfficer(kPlayer);
  for (const Case& c : cases) {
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
  for (const Case& c : {Case{"held by the side", 3, kPlayerLand, 1, true, true},
                        Case{"kind 15", 15, kSideLand, 0, true, true},
                        Case{"land nobody holds", 3, 20, 1, false, true},
                        Case{"slot 2", 3, kPlayerLand, 2, false, true},
                        Case{"land 24", 3, 24, 0, false, true},
                        Case{"kind 16", 16, kPlayerLand, 0, false, false},
                        Case{"no kind", -1, kPlayerLand, 0, false, false}}) {
    for (uint8_t& counter : Player()->counters16) counter = 0;
    uint8_t before[kLandCount][2];
    for (int32_t land = 0; land < kLandCount; ++land) {
      before[land][0] = GetLandRecord(land)->stateBytes[0];
      before[land][1] = GetLandRecord(land)->stateBytes[1];
    }
    BuildFacility(c.kind, c.land, c.slot);
    for (int32_t land = 0; land < kLandCount; ++land) {
      for (int32_t slot = 0; slot < 2; ++slot) {
        const bool target = c.written && land == c.land && slot == c.slot;
        EXPECT_EQ(GetLandRecord(land)->stateBytes[slot], target ? c.kind : before[land][slot])
            << c.name << ": land " << land << " slot " << slot;
      }
    }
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
  BuildFacility(3, kPlayerLand, 0);
  EXPECT_EQ(GetCounter16(Player(), 3), 255);
}

TEST_F(ShopRules, ABuiltFacilityCountsDeed23AgainstTheGoals) {
  WorkRecord24* row = GetWorkRecord24(GetWorkRecord24Table(), 14);
  for (int16_t& deed : row->links) deed = -1;
  row->links[4] = kFacilityBuiltDeed;
  Goal(0, 14, 2);
  Goal(1, 10, 2);  // counts detail 3: the kind built
  Goal(2, 9, 2);   // counts detail 1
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
  for (const Case& c : {Case{9, 0, 1, true}, Case{9, 0, 2, false}, Case{10, 5, 3, true}, Case{10, 5, 1, false},
                        Case{11, 7, 2, true}, Case{11, 7, 3, false}, Case{17, 40, 0, true}, Case{17, 41, 0, false},
                        Case{17, 140, 0, false}, Case{16, 40, 0, false}, Case{8, 0, 1, false}, Case{6, 0, 1, false},
                        Case{21, 40, 1, false}, Case{-1, 0, 1, false}}) {
    Goal(0, c.kind, 3);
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
    SetRootOfficerCharacter(officer, officer);
    GetCharacterRecord(GetCharacterTable(), officer)->weaponType = weaponType;
  };
  type(kPlayer, 7);
  type(kRuler, 9);
  type(kOtherRuler, 11);
  realm_world::JoinAs(41, kSide, 5, kSideLand, kPlayer);  // officer 41 also marks type 86
  type(41, 200);  // outside the types: marks nothing
  MarkSideWeaponTypes(GetWeaponIndex());
  for (const int32_t t : {7, 9, 86}) EXPECT_TRUE(IsWeaponTypeMarked(t)) << t;
  for (const int32_t t : {11, 83, 0, -1, 125}) EXPECT_FALSE(IsWeaponTypeMarked(t)) << t;

  // A player without an influence is a side of one; the markers start again.
  realm_world::JoinAs(kPlayer, -1, 9, kPlayerLand, -1);
  MarkSideWeaponTypes(GetWeaponIndex());
  EXPECT_TRUE(IsWeaponTypeMarked(7));
  EXPECT_FALSE(IsWeaponTypeMarked(9));
  MarkSideWeaponTypes(nullptr);
}

TEST_F(ShopRules, ALordWithHoldingsHoldsTwoLandsOrLeadsSomebody) {
  EXPECT_FALSE(IsLeaderWithHoldings(kPlayer)) << "one land, no follower";
  GetLandRecord(6)->rulingOfficer = kPlayer;
  EXPECT_TRUE(IsLeaderWithHoldings(kPlayer));
  GetLandRecord(6)->rulingOfficer = -1;
  realm_world::JoinAs(41, kSide, 5, kSideLand, kPlayer);
  EXPECT_TRUE(IsLeaderWithHoldings(kPlayer));
  EXPECT_FALSE(IsLeaderWithHoldings(kRuler)) << "position 1 is no lord";
  for (const int32_t officer : {-1, 2103}) EXPECT_FALSE(IsLeaderWithHoldings(officer));
}

}  // namespace shop_rules_test
