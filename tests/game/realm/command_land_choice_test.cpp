// The land step's rules over a ring of 24 lands (each next to the one
// before and after it): the campaign fronts and their lists, the lands
// each mode lets the player choose and the reason each refusal gives.

#include "game/realm/command_land_choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

constexpr int32_t kLands = 24;
constexpr int32_t kOrderLimit = 2;

std::set<int32_t> Lands(uint32_t set) {
  std::set<int32_t> lands;
  for (int32_t land = 0; land < kLands; ++land) {
    if ((set >> land & 1u) != 0) lands.insert(land);
  }
  return lands;
}

// Influence 0 (ruler 20): the player 10 (standing on land 6) holds land
// 5, 20 holds 4 and stands on it, 21 holds 6 and stands on land 0.
// Influence 1 (ruler 40): 41 holds 7 and stands on 12, 40 holds 8.
// Influence 2 (ruler 50), to which influence 0 is related: 50 holds 3 and
// stands on it. No campaign is under way.
class LandChoice : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Rows 154..156: a front's siege step divides by 50 / 100 whatever
    // the land, so 4000 troops under a leader without force take a level.
    // Row 153: land levels run 0..5.
    Start({{28, kOrderLimit * 1000}, {153, 6000}, {154, 50000}, {155, 50000}, {156, 50000}});
    LinkLandsInARing();
    struct Officer {
      int32_t officer, influence, position, land;
    };
    for (const Officer& o : {Officer{10, 0, 1, 6}, Officer{20, 0, 1, 4}, Officer{21, 0, 2, 0},
                             Officer{40, 1, 1, 8}, Officer{41, 1, 5, 12}, Officer{50, 2, 1, 3}}) {
      Serve(o.officer, o.influence);
      SetOfficerPosition(o.officer, o.position);
      SetOfficerLand(o.officer, o.land);
    }
    SetPlayerOfficer(10);
    for (auto [influence, ruler] : {std::pair{0, 20}, std::pair{1, 40}, std::pair{2, 50}}) {
      SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), influence), ruler);
      Front(influence, -1, -1, 0, 0);
    }
    for (auto [land, holder] : {std::pair{5, 10}, std::pair{4, 20}, std::pair{6, 21}, std::pair{7, 41},
                                std::pair{8, 40}, std::pair{3, 50}}) {
      SetLandHolder(land, holder);
    }
    SetRelationValue(GetInfluenceRelation(GetInfluenceRecord(GetInfluenceTable(), 0), 2), 1);
  }
  // The campaign of an influence: from, target, month and flag.
  static void Front(int32_t influence, int32_t from, int32_t target, int32_t month, int32_t flag) {
    InfluenceState* state = GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), influence));
    SetInfluenceLandByte(state, 0, from);
    SetInfluenceLandByte(state, 1, target);
    SetInfluenceCount(state, 0, month);
    SetInfluenceCount(state, 1, flag);
  }
  static std::set<int32_t> Choice(int32_t mode, int32_t previous = -1, uint32_t current = 0) {
    return Lands(GetCommunityLands(mode, previous, current));
  }
};

TEST_F(LandChoice, FrontsAreFoundByTheirLandsAndTheirState) {
  Front(1, 7, 5, 0, 1);
  Front(2, 3, 4, 2, 1);
  EXPECT_EQ(FindInfluenceTargetingLand(5), 1);
  EXPECT_EQ(FindInfluenceTargetingLand(9), -1);
  EXPECT_TRUE(IsFrontAgainstLandOpen(5));
  EXPECT_FALSE(IsFrontAgainstLandOpen(4)) << "not due yet";
  EXPECT_TRUE(IsFrontFromLandOpen(7));
  EXPECT_FALSE(IsFrontFromLandOpen(3));
  EXPECT_FALSE(IsFrontAgainstLandOpen(24));
  EXPECT_TRUE(IsInfluenceFrontActive(1));
  EXPECT_FALSE(IsInfluenceFrontActive(5)) << "an unused influence";
  int32_t list[24];
  ASSERT_EQ(ListTargetedLandsOf(0, list), 2);
  EXPECT_EQ(list[0], 5);
  EXPECT_EQ(list[1], 4);
  EXPECT_EQ(FindTargetedLandOf(0), 4) << "the first land in land order";
  EXPECT_EQ(FindTargetedLandOf(1), -1);
  EXPECT_EQ(ListLandsHeldBy(10, list), 1);
  EXPECT_EQ(ListLandsOfInfluence(0, list), 3);
  int32_t influences[40];
  EXPECT_EQ(ListRelatedInfluences(0, influences), 1);
  EXPECT_EQ(influences[0], 2);
  EXPECT_TRUE(IsNeighbourLand(0, 23));
  EXPECT_FALSE(IsNeighbourLand(0, 2));
}

TEST_F(LandChoice, EachModeOffersItsLands) {
  std::set<int32_t> all;
  for (int32_t land = 0; land < kLands; ++land) all.insert(land);
  auto without = [&all](std::initializer_list<int32_t> lands) {
    std::set<int32_t> rest = all;
    for (int32_t land : lands) rest.erase(land);
    return rest;
  };
  struct Case {
    int32_t mode;
    std::set<int32_t> lands;
  };
  const Case cases[] = {
      {0, {6}},       {1, {5, 6, 7}},          {2, {5, 7}},   {3, {5}},       {4, {7}},
      {5, {4, 5, 6}}, {6, {4, 5, 6}},          {7, {4, 5}},   {8, all},       {9, without({4, 5, 6})},
      {10, {7}},  // 3 is held by a related influence
      {11, {}},       {13, {7}},  // 3's holder stands on it
      {15, without({6})},
      {16, {5, 6}},  // 20 stands on land 4
      {17, {4, 5, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(Choice(c.mode), c.lands) << "mode " << c.mode;
  EXPECT_EQ(Choice(14, 1), (std::set<int32_t>{9})) << "around influence 1, neither its nor the player's";
  EXPECT_EQ(Choice(99, -1, 0b101), (std::set<int32_t>{0, 2})) << "an unknown mode keeps what the map held";
}

TEST_F(LandChoice, ThePlayersPositionNarrowsItsModes) {
  SetOfficerPosition(10, 4);
  EXPECT_EQ(Choice(5), (std::set<int32_t>{5})) << "a lord chooses among his own lands";
  SetOfficerPosition(10, 7);
  EXPECT_EQ(Choice(5), (std::set<int32_t>{}));
  EXPECT_EQ(Choice(17, -1, 0b11), (std::set<int32_t>{0, 1})) << "left as it was";
  SetOfficerPosition(10, 9);
  EXPECT_EQ(Choice(17, -1, 0b11), (std::set<int32_t>{0, 1}));
}

TEST_F(LandChoice, CampaignsShapeTheFrontModes) {
  // Influence 1 raises a front from land 7 against land 5.
  Front(1, 7, 5, 0, 1);
  EXPECT_EQ(Choice(10), (std::set<int32_t>{})) << "land 7 starts a front";
  EXPECT_EQ(Choice(11), (std::set<int32_t>{5}));
  EXPECT_EQ(Choice(17), (std::set<int32_t>{4, 6}));
  SetOfficerPosition(10, 4);
  EXPECT_EQ(Choice(11), (std::set<int32_t>{5})) << "the lord's own land";
  // A lord supports the front of a related influence next to his land.
  Front(1, -1, -1, 0, 0);
  Front(2, 3, 4, 0, 1);
  EXPECT_EQ(Choice(12), (std::set<int32_t>{4}));
  SetOfficerPosition(10, 3);
  EXPECT_EQ(Choice(12), (std::set<int32_t>{})) << "positions 0..3 support nothing";
}

TEST_F(LandChoice, TheOrderModeRefusesByHolderBorderAndValue) {
  GetLandRecord(7)->adjustment = kOrderLimit + 1;
  EXPECT_EQ(Choice(13), (std::set<int32_t>{}));
  struct Case {
    int32_t land, text;
  };
  for (const Case& c : {Case{5, 2379}, Case{3, 2358}, Case{10, 2360}, Case{7, 2357}}) {
    EXPECT_EQ(ExplainCommunityLandRefusal(13, c.land), c.text) << c.land;
  }
  GetLandRecord(3)->adjustment = -30;
  EXPECT_EQ(ExplainCommunityLandRefusal(13, 3), 2358) << "its holder stands on it, whatever its value";
}

TEST_F(LandChoice, RefusalsNameTheirReason) {
  struct Case {
    int32_t mode, position, land, text;
  };
  const Case cases[] = {
      {0, 1, 3, 2369},  {1, 1, 3, 2370},  {5, 1, 3, 2361},  {5, 4, 3, 2376},  {5, 9, 3, 2369},
      {10, 1, 3, 2374}, {10, 1, 4, 2379}, {10, 7, 9, 2372}, {10, 1, 9, 2375}, {11, 1, 3, 2377},
      {12, 4, 3, 2364}, {14, 1, 3, 2309}, {15, 1, 6, 2356}, {16, 1, 4, 2381}, {17, 1, 4, 2383},
      {17, 1, 3, 2361}, {17, 4, 5, 2383}, {17, 4, 4, 2376}, {17, 9, 4, 2369}, {8, 1, 3, -1},
      {18, 1, 3, -1},
  };
  for (const Case& c : cases) {
    SetOfficerPosition(10, c.position);
    EXPECT_EQ(ExplainCommunityLandRefusal(c.mode, c.land), c.text) << "mode " << c.mode << " land " << c.land;
  }
  Front(1, 9, 10, 0, 1);
  SetOfficerPosition(10, 1);
  EXPECT_EQ(ExplainCommunityLandRefusal(10, 9), 2362) << "a land a front starts from";
}

TEST_F(LandChoice, TheGaugesShowTheLevelNowAndAfterTheCommand) {
  GetLandRecord(5)->bytes[0] = 3;
  struct Case {
    int32_t gain, after;
  };
  for (const Case& c : {Case{2, 5}, Case{-1, 2}, Case{-7, 0}, Case{4, 5}}) {
    const CommunityLandLevels levels = GetCommunityLandLevels(5, c.gain);
    EXPECT_EQ(levels.now, 3) << c.gain;
    EXPECT_EQ(levels.after, c.after) << "gain " << c.gain << ", within 0..5 as the change itself";
  }
  EXPECT_EQ(GetCommunityLandLevels(5, 0).after, 3) << "a command without a change and no front against the land";
  // Influence 1 raises a front against land 5 with 4000 troops: the gauge
  // shows the level its next step would leave.
  Front(1, 7, 5, 0, 1);
  GetInfluenceState(GetInfluenceRecord(GetInfluenceTable(), 1))->value = 4000;
  EXPECT_EQ(GetCommunityLandLevels(5, 0).after, 4);
  EXPECT_EQ(GetCommunityLandLevels(5, 0).after, ProjectedLandLevel(5));
  EXPECT_EQ(GetCommunityLandLevels(5, 2).after, 5) << "the command's own change comes first";
  for (const int32_t land : {-1, 24}) {
    const CommunityLandLevels none = GetCommunityLandLevels(land, 2);
    EXPECT_EQ(none.now, 0);
    EXPECT_EQ(none.after, 0);
  }
}

}  // namespace
