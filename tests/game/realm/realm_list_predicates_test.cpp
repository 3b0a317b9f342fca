// The realm officer lists' disable predicates and position key over a
// small realm: the player's circle, the rank rules and ids outside the
// officer table.

#include "game/realm/realm_list_predicates.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/list_sort/sorting_manager.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"

namespace {

class RealmListPredicates : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // The player (officer 10) and the circle: second officer 11, partners
    // 12 and 13, officer 1700; then officers 20..25 of positions 1..6.
    for (int32_t officer : {10, 11, 12, 13, kRealmOfficer1700}) Serve(officer, 0);
    for (int32_t p = 1; p <= 6; ++p) Place(19 + p, p);
    SetPlayerOfficer(10);
    SetSecondOfficer(Player(), 11);
    SetOfficerPairEntry(12, 0, Player());
    SetOfficerPairEntry(13, 1, Player());
    SetRootOfficerPerson(30, -1);  // officer 30 has no person
    SetRootOfficerPerson(40, -1);
  }
  static void Place(int32_t officer, int32_t position) {
    Serve(officer, 0);
    SetOfficerPosition(officer, position);
  }
};

TEST_F(RealmListPredicates, YuutaiGreysTheCircleAndOfficersRankedAboveThePlayer) {
  struct Case {
    int32_t playerPosition;
    int32_t officer;
    bool disabled;
  };
  const Case cases[] = {
      {4, 11, true},  {4, 12, true},  {4, 13, true},  {4, kRealmOfficer1700, true},
      {4, 21, true},  {4, 23, false}, {4, 24, false}, {4, 25, false},
      {2, 22, true},  {3, 21, true},  // 2 and 3 refuse each other both ways
      {3, 20, true},  {3, 24, false}, {1, 20, false}, {1, 22, false},
      {9, 25, true},  {4, -1, false}, {4, 2103, false},
      {4, 30, true},  // no person: its position byte (0) still ranks below
  };
  for (const Case& c : cases) {
    SetOfficerPosition(10, c.playerPosition);
    EXPECT_EQ(UiFilteringFunc::IsDisableYuutai(c.officer), c.disabled)
        << "player " << c.playerPosition << " officer " << c.officer;
  }
}

TEST_F(RealmListPredicates, YuutaiTakesPosition9ForAPlayerWithoutAPerson) {
  SetPlayerOfficer(40);  // no person: the player's position reads as 9
  EXPECT_TRUE(UiFilteringFunc::IsDisableYuutai(25));
  Place(40, 1);
  EXPECT_FALSE(UiFilteringFunc::IsDisableYuutai(25));
}

TEST_F(RealmListPredicates, FireBushouRefusesTheCircleAndLeadersOfAPosition4Player) {
  struct Case {
    int32_t playerPosition;
    int32_t officer;
    bool disabled;
  };
  const Case cases[] = {
      {1, 10, true},  {1, 11, true},  {1, 12, true},  {1, 13, true}, {1, kRealmOfficer1700, true},
      {1, 20, false}, {1, 23, false}, {1, 25, false},
      {4, 23, true},  {4, 20, true},  {4, 24, false}, {4, 25, false},
      {1, 30, true},  // no person
      {1, -1, true},  {1, 2103, true},
  };
  for (const Case& c : cases) {
    SetOfficerPosition(10, c.playerPosition);
    EXPECT_EQ(IsDisableFireBushou(c.officer), c.disabled)
        << "player " << c.playerPosition << " officer " << c.officer;
  }
  // A position byte that is no position counts as above 4.
  SetOfficerPosition(10, 4);
  SetOfficerPosition(22, -1);
  EXPECT_FALSE(IsDisableFireBushou(22));
}

// Allies: the player's own officer always; others only with a person in
// the player's influence, and only while the player has one.
TEST_F(RealmListPredicates, AllyTakesThePlayerAndOfficersOfThePlayersInfluence) {
  Serve(50, 1);
  Serve(51, 0, 0);  // not in play, still of the influence
  struct Case {
    int32_t playerInfluence;
    int32_t officer;
    bool ally, alive;
  };
  const Case cases[] = {
      {0, 10, true, true},  {0, 20, true, true},   {0, 51, true, false},  {0, 50, false, true},
      {0, 30, false, false},  // no person
      {-1, 10, true, true}, {-1, 20, false, true}, {0, -1, false, false}, {0, 2103, false, false},
  };
  for (const Case& c : cases) {
    SetOfficerInfluence(10, c.playerInfluence);
    EXPECT_EQ(UiFilteringFunc::Bushou::IsAlly(c.officer, 0), c.ally) << c.playerInfluence << "/" << c.officer;
    EXPECT_EQ(UiFilteringFunc::IsAliveBushou(c.officer, 0), c.alive) << c.officer;
  }
  SetPlayerOfficer(40);  // a player without a person has no allies but itself
  EXPECT_TRUE(UiFilteringFunc::Bushou::IsAlly(40, 0));
  EXPECT_FALSE(UiFilteringFunc::Bushou::IsAlly(20, 0));
}

TEST_F(RealmListPredicates, EveryoneButThePlayerIsListed) {
  SetPlayerOfficer(40);
  EXPECT_FALSE(UiFilteringFunc::IsNotPlayerBushou(40, 0));
  EXPECT_TRUE(UiFilteringFunc::IsNotPlayerBushou(20, 7));
  EXPECT_TRUE(UiFilteringFunc::IsNotPlayerBushou(-1, 0)) << "with a player, -1 is not the player";
}

// The officer steps' filters over the fixture's influence 0 (officers
// 20..25 in positions 1..6, 20 its ruler) and one officer elsewhere.
TEST_F(RealmListPredicates, OfficerStepFiltersReadPositionsInfluencesAndLands) {
  using namespace UiFilteringFunc;
  Serve(50, 1);
  Place(60, 9);
  SetOfficerLand(21, 5);
  struct Case {
    const char* name;
    bool (*predicate)(int32_t, int32_t);
    int32_t officer, parameter;
    bool passes;
  };
  const Case cases[] = {
      {"valid", &IsValidBushou, 20, 0, true},
      {"valid without a person", &IsValidBushou, 30, 0, false},
      {"valid outside the table", &IsValidBushou, 2103, 0, false},
      {"free in position 9", &IsFreeOfficer, 60, 0, true},
      {"free with a post", &IsFreeOfficer, 21, 0, false},
      {"free outside the table", &IsFreeOfficer, 5000, 0, true},
      {"land", &IsInLand, 21, 5, true},
      {"other land", &IsInLand, 21, 4, false},
      {"influence", &IsInInfluence, 50, 1, true},
      {"other influence", &IsInInfluence, 50, 0, false},
      {"no person has no influence", &IsInInfluence, 30, 0, false},
      {"ruler", &IsRuler, 20, 0, true},
      {"not a ruler", &IsRuler, 21, 0, false},
      {"ruler outside the table", &IsRuler, 5000, 0, false},
      {"posts 2", &IsMarshalOrStrategistOrPrefect, 21, 0, true},
      {"posts 4", &IsMarshalOrStrategistOrPrefect, 23, 0, true},
      {"posts 5", &IsMarshalOrStrategistOrPrefect, 24, 0, false},
      {"not the player", &IsNotPlayerBushou, 20, 0, true},
      {"the player", &IsNotPlayerBushou, 10, 0, false},
      {"same influence", &IsSameInfluence, 24, 10, true},
      {"another influence", &IsSameInfluence, 50, 10, false},
      {"same influence, no person", &IsSameInfluence, 30, 10, false},
      {"common officer", &IsNotCommonOfficerOrLieunant, 24, 0, false},
      {"lieutenant", &IsNotCommonOfficerOrLieunant, 25, 0, false},
      {"post holder", &IsNotCommonOfficerOrLieunant, 23, 0, true},
      {"invalid is not common", &IsNotCommonOfficerOrLieunant, -1, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.predicate(c.officer, c.parameter), c.passes) << c.name;
  }
}

// An officer without a person reads influence -1 whatever his record
// still holds, and stands in no land; the parameter picks who passes.
TEST_F(RealmListPredicates, InfluenceAndLandFiltersReadAnOfficerWithoutAPersonAsNowhere) {
  using namespace UiFilteringFunc;
  realm_world::OfficerAt(30)->live.influence = 0;  // officer 30 has no person
  realm_world::OfficerAt(30)->live.extra = 5;
  Serve(61, -1);  // in play, without influence
  Serve(62, 0);
  realm_world::OfficerAt(62)->live.extra = -1;
  struct Case {
    const char* name;
    bool (*predicate)(int32_t, int32_t);
    int32_t officer, parameter;
    bool passes;
  };
  const Case cases[] = {
      {"-1 keeps an officer without a person", &IsInInfluence, 30, -1, true},
      {"-1 keeps an officer without influence", &IsInInfluence, 61, -1, true},
      {"-1 drops a member", &IsInInfluence, 20, -1, false},
      {"a member of 0", &IsInInfluence, 20, 0, true},
      {"a stale influence byte is not read", &IsInInfluence, 30, 0, false},
      {"past the table, -1", &IsInInfluence, 2103, -1, false},
      {"below the table, -1", &IsInInfluence, -1, -1, false},
      {"editor: past the table counts as -1", &ScenarioEdit::IsInInfluence, 2103, -1, true},
      {"editor: no person, -1", &ScenarioEdit::IsInInfluence, 30, -1, true},
      {"editor: past the table, 0", &ScenarioEdit::IsInInfluence, 2103, 0, false},
      {"editor: a member of 0", &ScenarioEdit::IsInInfluence, 20, 0, true},
      {"a stale land byte is not read", &IsInLand, 30, 5, false},
      {"land -1 is no land", &IsInLand, 62, -1, false},
      {"land 24 is no land", &IsInLand, 62, 24, false},
      {"land past the table", &IsInLand, 2103, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.predicate(c.officer, c.parameter), c.passes) << c.name;
  }
}

TEST_F(RealmListPredicates, FollowersAreThoseTheLeaderCommands) {
  GetRealmInfluence(0)->leader = 20;
  Serve(50, 1);
  SetOfficerLinkOfficer(24, 23);
  struct Case {
    int32_t officer, leader;
    bool passes;
  };
  const Case cases[] = {
      {25, 25, true},   // himself, whatever his post
      {24, 20, true},   // the ruler (position 1) commands everybody
      {50, 20, false},  // but not another influence
      {20, 21, false},  // position 2 commands all but the ruler
      {24, 22, true},   // position 3 likewise
      {24, 23, true},   // position 4: those who follow him
      {25, 23, false},
      {23, 25, false},  // position 6 commands nobody
      {-1, 20, false},  {20, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiFilteringFunc::IsFollowerAndMyself(c.officer, c.leader), c.passes) << c.officer << "/" << c.leader;
  }
  SetOfficerPosition(20, 0);
  EXPECT_TRUE(UiFilteringFunc::IsFollowerAndMyself(25, 20)) << "position 0 commands as a ruler does";
  SetOfficerPosition(23, 7);
  EXPECT_TRUE(UiFilteringFunc::IsFollowerAndMyself(24, 23)) << "position 7 keeps his followers";
}

TEST_F(RealmListPredicates, RequestsAreNeverGreyed) {
  for (int32_t request : {-1, 0, 100, 191, 192}) EXPECT_FALSE(IsNotAcceptableRequest(request));
}

TEST_F(RealmListPredicates, BushouPositionOrdersByPositionAndLeavesPersonlessOfficersEqual) {
  EXPECT_TRUE(CUiSortFunc::BushouPosition(23, 21));
  EXPECT_FALSE(CUiSortFunc::BushouPosition(21, 23));
  EXPECT_FALSE(CUiSortFunc::BushouPosition(30, 21));  // 30 has no person
  EXPECT_FALSE(CUiSortFunc::BushouPosition(21, 30));
  EXPECT_FALSE(CUiSortFunc::BushouPosition(2103, 21));

  // Four officers of one position come out in the merge's tie order.
  for (int32_t officer : {50, 51, 52, 53}) Place(officer, 3);
  std::vector<int32_t> ids = {50, 51, 52, 53};
  MergeSortItems(0, 3, ids.data(), &CUiSortFunc::BushouPosition, false);
  EXPECT_EQ(ids, (std::vector<int32_t>{50, 51, 53, 52}));

  // The largest list, every officer present, sorts whole.
  std::vector<int32_t> all(2103);
  std::iota(all.begin(), all.end(), 0);
  for (int32_t officer = 0; officer < 2103; ++officer) Place(officer, (officer * 7) % 10);
  MergeSortItems(0, 2102, all.data(), &CUiSortFunc::BushouPosition, false);
  for (size_t i = 1; i < all.size(); ++i) {
    ASSERT_LE(GetOfficerPosition(all[i - 1]), GetOfficerPosition(all[i])) << i;
  }
}

// The scenario editor's land lists.
class ScenarioEditLandLists : public realm_world::RealmWorld {
 protected:
  static void Stand(int32_t officer, int32_t influence, int32_t land, int32_t position = 5) {
    Serve(officer, influence);
    SetOfficerPosition(officer, position);
    GetRealmOfficer(officer)->live.extra = static_cast<int8_t>(land);
  }
};

TEST_F(ScenarioEditLandLists, CommunityInfluenceListsTheHoldersOfficers) {
  Stand(1, 3, 6, 1);  // holder of land 6
  SetLandHolder(6, 1);
  Stand(2, 3, 6);
  Stand(3, 4, 6);   // another influence
  Stand(4, 3, 7);   // another land
  Stand(5, -1, 6);  // no influence
  Stand(6, 3, 6);
  SetRootOfficerPerson(6, -1);  // no person
  const std::pair<int32_t, bool> cases[] = {{1, true},  {2, true},  {3, false},  {4, false},
                                            {5, false}, {6, false}, {2103, false}, {-1, false}};
  for (const auto& [officer, listed] : cases) {
    EXPECT_EQ(UiFilteringFunc::ScenarioEdit::IsInCommunityInfluence(officer, 6), listed) << officer;
  }

  // Land 8 has no holder: those without influence or person pass.
  Stand(7, -1, 8);
  Stand(8, 3, 8);
  Stand(9, 3, 8);
  SetRootOfficerPerson(9, -1);
  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInCommunityInfluence(7, 8));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInCommunityInfluence(8, 8));
  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInCommunityInfluence(9, 8));
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInCommunityInfluence(7, 24));
}

TEST_F(ScenarioEditLandLists, CommunityVagavondListsBandsStandingInTheLand) {
  InfluenceTable* table = GetInfluenceTable();
  Stand(20, 5, 9, 7);  // leader of band 5, in land 9
  GetInfluenceRecord(table, 5)->leader = 20;
  Stand(21, 6, 9, 1);  // an ordinary ruler in land 9
  GetInfluenceRecord(table, 6)->leader = 21;
  Stand(22, 7, 10, 7);  // a band in land 10
  GetInfluenceRecord(table, 7)->leader = 22;
  GetInfluenceRecord(table, 8)->leader = -1;
  EXPECT_EQ(GetVagabondBandLand(5), 9);
  EXPECT_EQ(GetVagabondBandLand(6), -1);
  const std::pair<int32_t, bool> cases[] = {{5, true}, {6, false}, {7, false}, {8, false}, {40, false}, {-1, false}};
  for (const auto& [influence, listed] : cases) {
    EXPECT_EQ(UiFilteringFunc::ScenarioEdit::IsInCommunityVagavond(influence, 9), listed) << influence;
  }
  EXPECT_TRUE(UiFilteringFunc::ScenarioEdit::IsInCommunityVagavond(7, 10));
  SetRootOfficerPerson(22, -1);  // a leader without person leads no band
  EXPECT_FALSE(UiFilteringFunc::ScenarioEdit::IsInCommunityVagavond(7, 10));
}

TEST_F(RealmListPredicates, InfluenceListsKeepInfluencesWithARuler) {
  InfluenceTable* table = GetInfluenceTable();
  GetInfluenceRecord(table, 2)->leader = 0;
  GetInfluenceRecord(table, 3)->leader = 2102;
  GetInfluenceRecord(table, 4)->leader = -1;
  GetInfluenceRecord(table, 5)->leader = 2103;
  const std::pair<int32_t, bool> cases[] = {{2, true}, {3, true}, {4, false}, {5, false}, {40, false}, {-1, false}};
  for (const auto& [influence, listed] : cases) {
    EXPECT_EQ(UiFilteringFunc::Influence::IsValid(influence, 0), listed) << influence;
  }
}

// ------------------------------------------------------- the officer-cost lists

// Rows 192 and 193 hold 1,234.567 and 500.9: the costs scale by their
// whole parts. Officer 10 (way of life 1, traits summing to 4) costs 0.4
// of them; officer 11's traits sum past 10 and cost them whole.
class OfficerHireCosts : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    Start({{192, 1234567}, {193, 500900}});
    StrategyEventRecord* wayOne = &GetRealmTable0()->records[1];
    StrategyEventRecord* wayTwo = &GetRealmTable0()->records[2];
    const uint8_t one[4] = {1, 2, 1, 0};
    const uint8_t two[4] = {5, 5, 5, 5};
    for (int32_t i = 0; i < 4; ++i) {
      wayOne->bytes[i] = one[i];
      wayTwo->bytes[i] = two[i];
    }
    realm_world::Serve(10, 0);
    realm_world::OfficerAt(10)->master.byteG = 1;
    realm_world::Serve(11, 0);
    realm_world::OfficerAt(11)->master.byteG = 2;
  }
};

TEST_F(OfficerHireCosts, TheCostIsTheTraitRatioOfTheRowsWholePart) {
  struct Case {
    int32_t officer;
    bool flag;
    int32_t cost;
  };
  const Case cases[] = {
      {10, false, 493},  // 0.4 x 1234
      {10, true, 200},   // 0.4 x 500
      {11, false, 1234},
      {11, true, 500},
      {2103, true, 0},
      {-1, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleByRow192(c.officer, c.flag), c.cost) << c.officer << " " << c.flag;
    EXPECT_EQ(GetOfficerHireCost(c.officer, c.flag), c.cost) << c.officer << " " << c.flag;
  }
  // The lists grey an officer the player's amount 2 cannot pay.
  SetPlayerOfficer(11);
  *GetPlayerPurse() = CounterBlock{0, 0, 199};
  EXPECT_TRUE(IsOfficerCostOverFundsA(10));
  EXPECT_TRUE(IsOfficerCostOverFundsB(10));
  GetPlayerPurse()->counter2 = 200;
  EXPECT_FALSE(IsOfficerCostOverFundsA(10));
  EXPECT_TRUE(IsOfficerCostOverFundsB(10));
}

}  // namespace
