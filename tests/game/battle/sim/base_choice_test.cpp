// The choice of a side's base near a point: which bases take part (side,
// world, closed flag, in play, the link test), the headquarters shortcut,
// the random scaling of the distance with one draw per scored base, and
// the reference base's pull.

#include "game/battle/sim/base_choice.h"

#include <gtest/gtest.h>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// A line of nodes 1..6 a cell apart (100 a hop); bases 0..3 of side 0 on
// nodes 2, 3, 5 and 6, all in play; base 4 of side 1 on node 4.
class BaseChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFlags_ = GetGameModeState()->flagsA.exchange(0);
    savedSeed_ = GetRandomSeed();
    BattleRouteMap map(data_.get());
    for (int32_t n = 1; n <= 6; ++n) map.Node(n, 10 + n, 10).Cell(10 + n, 10, kBattleNoRouteNode, n);
    map.Chain({1, 2, 3, 4, 5, 6});
    const int32_t nodes[] = {2, 3, 5, 6, 4};
    for (int32_t b = 0; b < 5; ++b) {
      map.Base(b, 10 + nodes[b], 10, 0, b == 4 ? 1 : 0, {nodes[b]});
      data_->bases[b].routeNode = static_cast<uint8_t>(nodes[b]);
      data_->bases[b].connected = 1;
    }
    state_.columnStart = kBattleRouteNodes;
    RebuildRouteTables(data_.get(), &state_);
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(savedFlags_);
    SetRandomSeed(savedSeed_);
  }
  // The point at node `node`.
  BaseChoiceQuery At(int32_t side, int32_t node) const {
    BaseChoiceQuery query;
    query.side = side;
    const float* p = data_->routeNodes[node].position;
    query.point = hxgl::S_VECTOR4{p[0], 0.0f, p[2], 1.0f};
    return query;
  }
  static void Neighbours(BattleBaseRecord& base, std::initializer_list<uint8_t> list) {
    for (uint8_t& n : base.neighbours) n = kBattleNoBase;
    int32_t i = 0;
    for (uint8_t n : list) base.neighbours[i++] = n;
  }

  ScopedBattleData data_;
  RouteBuildState state_{};
  uint32_t savedFlags_ = 0;
  uint32_t savedSeed_ = 0;
};

}  // namespace

TEST_F(BaseChoiceTest, TheNearestBaseWinsAndEachScoredBaseDrawsOnce) {
  SetRandomSeed(7);
  uint16_t distance = 0;
  EXPECT_EQ(ChooseBaseNearPosition(&state_, At(0, 1), &distance), 0);
  EXPECT_EQ(distance, 100);
  uint32_t expected = 7;
  for (int32_t i = 0; i < 4; ++i) expected = expected * 1103515245u + 12345u;
  EXPECT_EQ(GetRandomSeed(), expected) << "one draw for each of side 0's four bases";
}

TEST_F(BaseChoiceTest, BasesOutOfTheGameTakeNoPart) {
  struct Case {
    const char* name;
    void (*change)(BattleDataBlock*);
    bool allowNotInPlay;
    int32_t base;
  };
  const Case cases[] = {
      {"closed", [](BattleDataBlock* d) { d->bases[0].baseFlags |= 0x8u; }, false, 1},
      {"outside the world", [](BattleDataBlock* d) { d->bases[0].position[1] = -1.0f; }, false, 1},
      {"not in play", [](BattleDataBlock* d) { d->bases[0].connected = 0; }, false, 1},
      {"not in play but allowed", [](BattleDataBlock* d) { d->bases[0].connected = 0; }, true, 0},
      {"unreachable", [](BattleDataBlock* d) { d->bases[0].routeNode = 7; }, false, 1},
      {"another side's", [](BattleDataBlock* d) { d->bases[0].owner = 1; }, false, 1},
  };
  for (const Case& c : cases) {
    ScopedBattleData fresh;
    *fresh.get() = *data_.get();
    c.change(fresh.get());
    BaseChoiceQuery query = At(0, 1);
    query.allowNotInPlay = c.allowNotInPlay;
    // On this line the nearer base wins whatever the draws.
    SetRandomSeed(0);
    EXPECT_EQ(ChooseBaseNearPosition(&state_, query, nullptr), c.base) << c.name;
  }
  uint16_t distance = 0;
  EXPECT_EQ(ChooseBaseNearPosition(&state_, At(2, 1), &distance), kBattleNoBase) << "no side";
  EXPECT_EQ(distance, 0xFFFF);
}

TEST_F(BaseChoiceTest, TheLinkTestKeepsBasesBesideAnotherSide) {
  Neighbours(data_->bases[0], {1});
  Neighbours(data_->bases[1], {0, 4});
  Neighbours(data_->bases[2], {4, 3});
  BaseChoiceQuery query = At(0, 1);
  query.linkTest = true;
  SetRandomSeed(0);
  EXPECT_EQ(ChooseBaseNearPosition(&state_, query, nullptr), 1);
  // The other side's neighbour must be in play under the linked flag.
  data_->bases[4].connected = 0;
  query.linkedInPlay = true;
  EXPECT_EQ(ChooseBaseNearPosition(&state_, query, nullptr), kBattleNoBase);
}

TEST_F(BaseChoiceTest, TheHeadquartersShortcutAndTheReferenceBase) {
  // A main base lost to the other side is the answer at once, without a draw.
  data_->sides[0].homeBase = 0;
  data_->bases[0].owner = 1;
  BaseChoiceQuery query = At(0, 6);
  query.headquarters = true;
  SetRandomSeed(99);
  uint16_t distance = 0;
  EXPECT_EQ(ChooseBaseNearPosition(&state_, query, &distance), 0);
  EXPECT_EQ(distance, 400);
  EXPECT_EQ(GetRandomSeed(), 99u);
  // From node 3 with bases 0 (node 2) and 2 (node 5) taking part: the
  // nearer base 0 wins whatever the draws; with the reference base 5 on
  // node 1, half its distance from there (50 against 200) outweighs any
  // draw and base 2 wins.
  data_->bases[0].owner = 0;
  data_->bases[1].baseFlags |= 0x8u;
  data_->bases[3].baseFlags |= 0x8u;
  BattleRouteMap(data_.get()).Base(5, 11, 10, 0, 1, {1});
  data_->bases[5].routeNode = 1;
  query = At(0, 3);
  for (uint32_t seed : {0u, 12345u, 777u}) {
    SetRandomSeed(seed);
    query.referenceBase = kBattleNoBase;
    EXPECT_EQ(ChooseBaseNearPosition(&state_, query, nullptr), 0) << seed;
    query.referenceBase = 5;
    EXPECT_EQ(ChooseBaseNearPosition(&state_, query, &distance), 2) << seed;
    EXPECT_EQ(distance, 200);
  }
}
