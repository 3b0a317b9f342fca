// Sections: the fixture, side leaders, officer stats, rank bonus,
// side-leader stats, companions, battle level.
//
// No parameter file is loaded here, so every band threshold is 0 and every
// scaled stat takes the band-3 factors (0.7 for table A, 0.85 for B).

#include "game/data/state/side_leader_queries.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>

#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

using state_rules::Services;
using state_rules::TheServices;

// --------------------------------------------------------------- fixture

// Player-side leader 10 (slot 2, kind 1) and enemy leader 20 (slot 5,
// kind 2); officer 50 leads nothing. Officers 10 and 50 have W1 = 100,
// W2 = 100, W3 = 200.
class SideLeaderTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    InstallShell();
    InitFreeBattleSetup(0, GetBattleSetup());
    InitFreeBattleSetup(1, GetBattleSetup());
    PlaceSlot(2, 10, 1);
    PlaceSlot(5, 20, 2);
    for (int32_t officer : {10, 50}) {
      Live(officer)->statW1 = 100;
      Live(officer)->statW2 = 100;
      Live(officer)->statW3 = 200;
    }
  }
  static void Request(int16_t entry0, int16_t entry1) {
    TheServices().haveRequest = true;
    TheServices().request.sideEntries[0] = entry0;
    TheServices().request.sideEntries[1] = entry1;
  }
  // Items 3, 2, 0 and 4 raise factors 2, 3, 4 and 1 to 1.5, 2.0, 1.2, 1.1.
  static void EquipBoosts() {
    SetEquipValues(3, 50, 0);
    SetEquipValues(2, 100, 0);
    SetEquipValues(0, 20, 0);
    SetEquipValues(4, 10, 0);
    Equip({3, 2, 0, 4});
  }
};

// ----------------------------------------------------------- side leaders

TEST_F(SideLeaderTest, LeadersAreTheFirstSlotsOfTheirKind) {
  PlaceSlot(7, 30, 1);  // a later player-side slot leads nothing
  const struct {
    int32_t officer;
    bool leads;
  } cases[] = {{10, true}, {20, true}, {30, false}, {50, false}, {-1, false}, {2103, false}};
  for (const auto& c : cases) EXPECT_EQ(IsSideLeader(c.officer), c.leads) << c.officer;

  // An enemy slot without an officer comes first: that side has no leader.
  PlaceSlot(1, -1, 2);
  EXPECT_FALSE(IsSideLeader(20));
  EXPECT_FALSE(IsSideLeader(-1));
}

TEST_F(SideLeaderTest, RealmScreenLeaderIsThePlayersOfficer) {
  TheServices().runningMode = kRunningModeRealm;
  TheServices().gameModeFlags = kGameModeRealmScreen;
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 40);
  EXPECT_TRUE(IsSideLeader(40));
  EXPECT_FALSE(IsSideLeader(10));
  EXPECT_FALSE(IsSideLeader(20));  // no enemy leader on the realm screen
}

TEST_F(SideLeaderTest, BattleSideLeaderIsTheRequestEntryOfTheOtherIndex) {
  EXPECT_FALSE(IsBattleSideLeader(0, 3));  // no request
  Request(7, 3);
  const struct {
    int32_t side;
    int32_t officer;
    bool leads;
  } cases[] = {{0, 3, true}, {1, 7, true}, {0, 7, false}, {1, 3, false},
               {2, 3, false}, {-1, 7, false}, {0, 2103, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsBattleSideLeader(c.side, c.officer), c.leads) << c.side << ", " << c.officer;
  }
}

// ----------------------------------------------------------- officer stats

TEST_F(SideLeaderTest, LeadersTakeTheEquipmentFactors) {
  EquipBoosts();
  struct Case {
    int32_t officer;
    int32_t statA, statB, statC;
  };
  // Unscaled by equipment: 200 x 0.85, 100 x 0.7, 100 x 0.85.
  const Case cases[] = {{50, 170, 70, 85}, {10, 255, 140, 102}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetOfficerEffectiveStatA(c.officer, true, 0), c.statA) << c.officer;
    EXPECT_EQ(GetOfficerEffectiveStatB(c.officer, true, 0), c.statB) << c.officer;
    EXPECT_EQ(GetOfficerEffectiveStatC(c.officer, false, 30), c.statC) << c.officer;
  }
  EXPECT_EQ(GetOfficerEffectiveStatA(2103, true, 0), 0);
}

TEST_F(SideLeaderTest, OversizedFactorsStopAtTheLimitsOfTheResult) {
  // Items 26 and 27 with value words far beyond any percentage turn factor
  // 2 into about +-2e9 or -3e6; times the stat the product leaves 32 bits.
  struct Case {
    const char* name;
    std::initializer_list<int32_t> items;
    uint16_t statW3;
    int32_t statA;
  };
  const Case cases[] = {
      {"two cuts", {3, 10, 26, 27}, 200, INT32_MAX},
      {"one cut", {3, 10, 26}, 60000, INT32_MIN},
  };
  for (int32_t item : {3, 10, 26, 27}) SetEquipValues(item, 65535, 65535);
  for (const Case& c : cases) {
    Equip(c.items);
    Live(10)->statW3 = c.statW3;
    EXPECT_EQ(GetOfficerEffectiveStatA(10, true, 0), c.statA) << c.name;
  }
}

TEST_F(SideLeaderTest, CharacterStatOfALeaderTakesFactorOne) {
  EquipBoosts();
  for (int32_t officer : {10, 50}) {
    SetRootOfficerCharacter(officer, 100 + officer);
    SetCharacterStat(Character(100 + officer), 7, 300);
  }
  EXPECT_EQ(GetOfficerCharacterStat(10), 330);
  EXPECT_EQ(GetOfficerCharacterStat(50), 300);
  EXPECT_EQ(GetOfficerCharacterStat(51), 0);  // no character
  EXPECT_EQ(GetOfficerCharacterStat(-1), 0);
}

// -------------------------------------------------------------- rank bonus

TEST_F(SideLeaderTest, RankBonusIsTheCurvesRankPlusTheItem) {
  GrowthCurveBlock* curve = GetGrowthCurveBlock();
  curve->b[10] = 2;
  curve->b[20] = 5;  // reads as 3
  struct Case {
    const char* name;
    int32_t officer;
    uint8_t level;
    bool item1;
    int32_t bonus;
  };
  const Case cases[] = {
      {"no leader", 50, 10, true, 2},
      {"level above the curve", 50, 99, false, 1},
      {"leader without the item", 10, 20, false, 3},
      {"leader with the item goes past 3", 10, 20, true, 4},
      {"leader above the curve", 10, 99, true, 2},
  };
  for (const Case& c : cases) {
    Live(c.officer)->level = c.level;
    Equip({c.item1 ? 1 : 5});
    EXPECT_EQ(GetOfficerRankBonus(c.officer), c.bonus) << c.name;
  }
  EXPECT_EQ(GetOfficerRankBonus(2103), 1);
}

TEST_F(SideLeaderTest, SideLeaderRankBonusStopsAt3) {
  GrowthCurveBlock* curve = GetGrowthCurveBlock();
  curve->b[10] = 2;
  curve->b[20] = 3;
  EXPECT_EQ(GetSideLeaderRankBonus(0), 1);  // no request
  Request(60, 10);
  Live(10)->level = 20;
  Live(60)->level = 10;
  Equip({1});
  EXPECT_EQ(GetSideLeaderRankBonus(0), 3);
  EXPECT_EQ(GetSideLeaderRankBonus(1), 3);
  Equip({});
  EXPECT_EQ(GetSideLeaderRankBonus(1), 2);
  Live(60)->level = 99;
  EXPECT_EQ(GetSideLeaderRankBonus(1), 1);
  EXPECT_EQ(GetSideLeaderRankBonus(2), 1);
  Request(-1, 2103);
  EXPECT_EQ(GetSideLeaderRankBonus(0), 1);
}

// ------------------------------------------------------- side-leader stats

TEST_F(SideLeaderTest, SideLeaderStatsAreScaledStatsTimesFactors) {
  EquipBoosts();
  EXPECT_EQ(GetSideLeaderStatA(0), 0.0f);  // no request
  Request(50, 10);
  EXPECT_FLOAT_EQ(GetSideLeaderStatA(0), 255.0f);
  EXPECT_FLOAT_EQ(GetSideLeaderStatB(0), 140.0f);
  EXPECT_FLOAT_EQ(GetSideLeaderStatC(0), 102.0f);
  // The enemy's leader takes the realm player's equipment as well.
  EXPECT_FLOAT_EQ(GetSideLeaderStatC(1), 102.0f);
  Request(-1, 10);
  EXPECT_EQ(GetSideLeaderStatC(1), 0.0f);
}

TEST_F(SideLeaderTest, ApplySideLeaderStatsSetsTheLeaderUnit) {
  Request(50, 10);
  GetGrowthCurveBlock()->b[0] = 2;  // both leaders are at level 0
  EXPECT_FALSE(ApplySideLeaderStats(0));  // no battle data

  InstallBattleData();
  Services& battle = TheServices();
  battle.leaderUnits[0] = 12;
  battle.unitMaximum[12] = 50.0f;
  EXPECT_TRUE(ApplySideLeaderStats(0));
  EXPECT_EQ(battle.unitStat[12], 85.0f);
  EXPECT_EQ(battle.unitStrength[12], 50.0f);
  EXPECT_EQ(battle.rankBonus[0], 2);

  battle.unitMaximum[12] = 200.0f;
  EXPECT_TRUE(ApplySideLeaderStats(0));
  EXPECT_EQ(battle.unitStrength[12], 85.0f);

  // Side 1 has no leader unit: nothing for the unit, the rank bonus all the
  // same; a side record that does not exist takes no bonus.
  EXPECT_FALSE(ApplySideLeaderStats(1));
  EXPECT_EQ(battle.rankBonus[1], 2);
  battle.sideExists[0] = false;
  battle.rankBonus[0] = -1;
  EXPECT_TRUE(ApplySideLeaderStats(0));
  EXPECT_EQ(battle.rankBonus[0], -1);
  EXPECT_FALSE(ApplySideLeaderStats(2));
}

// -------------------------------------------------------------- companions

TEST_F(SideLeaderTest, CompanionsWhoLeadTheOtherSideAreRemoved) {
  GrowthLiveBlock* side0 = GetGrowthLiveBlock(GetGrowthRecord(GetGrowthTable(), 5));
  GrowthLiveBlock* side1 = GetGrowthLiveBlock(GetGrowthRecord(GetGrowthTable(), 9));
  const int32_t companions0[3] = {8, 9, 40};
  const int32_t companions1[3] = {5, 11, 2103};  // 2103 reads as -1
  for (int32_t k = 0; k < 3; ++k) {
    SetGrowthLiveField(side0, GROWTH_LIVE_COMPANION, companions0[k], k);
    side1->companions[k] = static_cast<int16_t>(companions1[k]);
  }
  InstallBattleData();
  EXPECT_FALSE(RemoveDuplicateCompanions());  // no request
  EXPECT_EQ(TheServices().companionWrites, 0);

  Request(9, 5);  // side 0 led by 5, side 1 by 9
  ASSERT_TRUE(RemoveDuplicateCompanions());
  const int16_t list0[3] = {8, -1, 40};
  const int16_t list1[3] = {-1, 11, -1};
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(TheServices().companions[0][k], list0[k]) << k;
    EXPECT_EQ(TheServices().companions[1][k], list1[k]) << k;
    EXPECT_EQ(GetGrowthLiveField(side0, GROWTH_LIVE_COMPANION, k), list0[k]) << k;
  }
  EXPECT_EQ(side1->companions[0], -1);
  EXPECT_EQ(side1->companions[2], 2103);  // not a companion: left as stored

  // A leader entry that names no growth record gives an empty list.
  Request(150, 5);
  ASSERT_TRUE(RemoveDuplicateCompanions());
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(TheServices().companions[1][k], -1);
  EXPECT_EQ(TheServices().companions[0][0], 8);
}

TEST_F(SideLeaderTest, CompanionsStayWhenTheBattleTakesNoList) {
  GrowthLiveBlock* side0 = GetGrowthLiveBlock(GetGrowthRecord(GetGrowthTable(), 5));
  SetGrowthLiveField(side0, GROWTH_LIVE_COMPANION, 9, 0);
  Request(9, 5);
  EXPECT_FALSE(RemoveDuplicateCompanions());
  EXPECT_EQ(GetGrowthLiveField(side0, GROWTH_LIVE_COMPANION, 0), 9);
}

// ------------------------------------------------------------ battle level

// Force 2 (in use, officers 10..13, side 0 fields 10 and 11, commander 10)
// against force 5 (in use, officers 20 and 21, side 1 fields 20, commander
// 20); three lands are ruled by force 2, two by force 5.
class BattleLevelTest : public SideLeaderTest {
 protected:
  void SetUp() override {
    SideLeaderTest::SetUp();
    InstallRealmData();
    for (int32_t officer : {10, 11, 12, 13}) JoinForce(officer, 2);
    for (int32_t officer : {20, 21}) JoinForce(officer, 5);
    InitFreeBattleSetup(0, GetBattleSetup());
    PlaceSlot(0, 10, 1, 0);
    PlaceSlot(1, 11, 1, 0);
    PlaceSlot(0, 20, 2, 1);
    SetSlotFlags(GetBattleSetup(), 0, 0, 0x2);
    SetSlotFlags(GetBattleSetup(), 1, 0, 0x2);
    InUse(2, true);
    InUse(5, true);
    const int16_t rulers[] = {12, 13, 13, 21, 20};
    for (int32_t land = 0; land < 5; ++land) GetLandRecord(land)->rulingOfficer = rulers[land];
  }
  static void JoinForce(int32_t officer, int8_t force) {
    GivePerson(officer);
    Live(officer)->influence = force;
  }
  static void InUse(int32_t influence, bool on) {
    GetInfluenceRecord(GetInfluenceTable(), influence)->leader = on ? 13 : -1;
  }
};

TEST_F(BattleLevelTest, LevelWeighsSidesLandsAndOfficers) {
  BattleSetup* block = GetBattleSetup();
  struct Case {
    const char* name;
    int32_t s0, s1;
    uint32_t base;
    bool force5InUse;
    uint8_t type;
    int32_t level;
  };
  const Case cases[] = {
      // A = 1000 + 3 x 500 + 2 x 300, B = 20000 + 2 x 500 + 1 x 300:
      // 106500 / 6200 = 17, + 4 / 4.
      {"both forces", 1000, 20000, 4, true, 255, 18},
      // A = 10000, B = 20000: 100000 / 20000 = 5, + 1.
      {"one force not in use", 10000, 20000, 4, false, 255, 6},
      // Type 11: e = d = 1, c = f = 0: 5 x 20500 / 11000 = 9, + 1; with the
      // forces counted instead it would be 106500 / 14200 = 7, + 1.
      {"type 11", 5000, 20000, 4, true, 11, 10},
      {"base level is the floor", 1000, 20000, 28, true, 255, 28},
      {"limited to 30", 1000, 100000, 0, true, 255, 30},
      {"both values 0 divide by 1", 0, 0, 0, false, 255, 0},
      // A = 2^31 would make 2A 0: it divides by 1 instead.
      {"2A wraps to 0", INT32_MIN, 1, 0, false, 255, 5},
  };
  for (const Case& c : cases) {
    SetSideValue(block, 0, c.s0);
    SetSideValue(block, 1, c.s1);
    TheServices().baseLevel = c.base;
    InUse(5, c.force5InUse);
    SetBattleType(block, c.type);
    EXPECT_EQ(ComputeBattleLevel(block), c.level) << c.name;
  }
  EXPECT_EQ(ComputeBattleLevel(nullptr), 0);
}

TEST_F(BattleLevelTest, OfficersWithoutAPersonCountForNoForce) {
  BattleSetup* block = GetBattleSetup();
  SetSideValue(block, 0, 10000);
  SetSideValue(block, 1, 20000);
  TheServices().baseLevel = 0;
  // The side-0 commander loses its person: force 0 is missing, and every
  // count stays 0 (100000 / 20000 = 5; with the forces, 106500 / 24200 = 4).
  SetRootOfficerPerson(10, -1);
  EXPECT_EQ(ComputeBattleLevel(block), 5);
}

}  // namespace
