// The base hop and distance tables on small synthetic base graphs, and the
// search's open-list choice and neighbour relaxation.

#include "game/battle/sim/base_route_work.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class BaseRouteWorkTest : public ::testing::Test {
 protected:
  // Base b on node b at cell (x, 0), with its neighbour bases.
  void Base(int32_t b, int32_t x, std::initializer_list<int32_t> neighbours) {
    BattleRouteMap(data_.get()).Node(b, x, 0).Base(b, x, 0, 0, 0, {b});
    int32_t slot = 0;
    for (int32_t n : neighbours) data_->bases[b].neighbours[slot++] = static_cast<uint8_t>(n);
  }
  void Build() { BuildBaseHopTables(work_.get(), *data_.get(), &routes_); }
  ScopedBattleData data_;
  RouteBuildState routes_{};
  std::unique_ptr<BaseRouteWork> work_ = std::make_unique<BaseRouteWork>();
};

TEST_F(BaseRouteWorkTest, HopsCountNeighbourLinksAndDistancesReadTheRouteTable) {
  // Bases 0 - 1 - 2 - 3 on a line of nodes; base 4 names base 3 as its
  // neighbour but nobody names base 4; base 5 stands outside the world.
  Base(0, 0, {1});
  Base(1, 2, {0, 2});
  Base(2, 4, {1, 3});
  Base(3, 6, {2});
  Base(4, 8, {3});
  Base(5, 10, {0});
  data_->bases[5].position[0] = 128000.0f;
  BattleRouteMap(data_.get()).Chain({0, 1, 2, 3});
  RebuildRouteTables(data_.get(), &routes_);
  for (auto& row : work_->hops) row[0] = 99;
  Build();
  const int32_t hops[5][5] = {
      {0, 1, 2, 3, 0},
      {1, 0, 1, 2, 0},
      {2, 1, 0, 1, 0},
      {3, 2, 1, 0, 0},
      {4, 3, 2, 1, 0},
  };
  for (int32_t i = 0; i < 5; ++i) {
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(work_->hops[i][k], hops[i][k]) << i << " -> " << k;
  }
  // 2,000 units a link: 200 each; node 4 has no link at all.
  EXPECT_EQ(work_->distance[0][3], 600);
  EXPECT_EQ(work_->distance[3][1], 400);
  EXPECT_EQ(work_->distance[0][4], 0xFFFF);
  for (int32_t b = 0; b < kBattleBases; ++b) {
    EXPECT_EQ(work_->hops[5][b], 0);
    EXPECT_EQ(work_->hops[b][5], 0);
    EXPECT_EQ(work_->distance[5][b], 0);
    EXPECT_EQ(work_->distance[b][5], 0);
  }
}

TEST_F(BaseRouteWorkTest, OneValidBaseLeavesBothTablesZero) {
  Base(7, 3, {8});
  Base(8, 5, {7});
  data_->bases[8].position[2] = -1.0f;
  for (auto& row : work_->distance) row[7] = 5;
  Build();
  for (int32_t i = 0; i < kBattleBases; ++i) {
    for (int32_t k = 0; k < kBattleBases; ++k) {
      EXPECT_EQ(work_->hops[i][k], 0);
      EXPECT_EQ(work_->distance[i][k], 0);
    }
  }
}

TEST_F(BaseRouteWorkTest, TheOpenBaseWithTheSmallestUnsignedEstimateIsPickedFirstListedAmongEquals) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> open;
    std::initializer_list<uint32_t> estimates;
    int32_t picked;
  };
  const Case cases[] = {
      {"empty", {}, {}, kBattleNoBase},
      {"equal: first appended", {5, 3}, {7, 7}, 5},
      {"smaller later", {5, 3, 9}, {7, 7, 6}, 9},
      {"unsigned: -1 is the largest", {2, 4}, {0xFFFFFFFFu, 1}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work_->open.count = 0;
    auto estimate = c.estimates.begin();
    for (int32_t base : c.open) {
      work_->open.keys[work_->open.count++] = base;
      work_->estimate[base] = *estimate++;
    }
    EXPECT_EQ(PickOpenBase(*work_), c.picked);
  }
}

TEST_F(BaseRouteWorkTest, ANeighbourIsOpenedLoweredOrReopenedThroughTheCurrentBase) {
  Base(0, 0, {1, 2, 3, kBattleNoBase});
  FindBaseRoute(work_.get(), *data_.get(), 0, 19);  // resets the work; 19 is never reached
  EXPECT_EQ(work_->previous[1], 0);
  // The rest estimate is never lowered: it stays in every estimate.
  EXPECT_EQ(work_->estimate[1], 0xFFFFu + 1);
  // A closed neighbour with a larger estimate comes back to the open list.
  work_->open.count = 0;
  work_->closed.count = 0;
  work_->closed.keys[work_->closed.count++] = 4;
  work_->closed.keys[work_->closed.count++] = 2;
  work_->closed.keys[work_->closed.count++] = 6;
  work_->estimate[0] = 0xFFFF + 3;
  work_->estimate[2] = 0xFFFF + 9;
  work_->previous[2] = 6;
  RelaxBaseNeighbour(1, data_->bases[0], work_.get(), 0);
  EXPECT_EQ(work_->cost[0], 3u);
  EXPECT_EQ(work_->estimate[2], 0xFFFFu + 4);
  EXPECT_EQ(work_->previous[2], 0);
  ASSERT_EQ(work_->open.count, 1);
  EXPECT_EQ(work_->open.keys[0], 2);
  ASSERT_EQ(work_->closed.count, 2);
  EXPECT_EQ(work_->closed.keys[0], 4);
  EXPECT_EQ(work_->closed.keys[1], 6) << "the later entry moved up";
  // An open neighbour only ever gets lower.
  RelaxBaseNeighbour(1, data_->bases[0], work_.get(), 0);
  EXPECT_EQ(work_->estimate[2], 0xFFFFu + 4);
  // An empty slot and a slot past the eight change nothing.
  RelaxBaseNeighbour(3, data_->bases[0], work_.get(), 0);
  RelaxBaseNeighbour(8, data_->bases[0], work_.get(), 0);
  EXPECT_EQ(work_->open.count, 1);
}

TEST(BaseKeyListTest, RemoveKeyTakesTheFirstEqualKey) {
  BaseKeyList list{{4, 7, 4, 9}, 4};
  EXPECT_TRUE(RemoveKey(&list, 4));
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.keys[0], 7);
  EXPECT_EQ(list.keys[1], 4);
  EXPECT_EQ(list.keys[2], 9);
  EXPECT_FALSE(RemoveKey(&list, 5));
  EXPECT_EQ(list.count, 3);
}

}  // namespace
