#include "game/battle/sim/battle_point_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "game/battle/sim/sort_group_unit_work.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

struct HalfCase {
  int32_t kind;
  float x, z;  // inside cell (0, 0)
  bool inHalf;
};

TEST(BattlePointQueriesTest, TheCellHalfChoosesTheFirstRouteNode) {
  ScopedBattleData data;
  const HalfCase cases[] = {
      {1, 600.0f, 400.0f, true},  {1, 500.0f, 499.0f, false}, {2, 500.0f, 500.0f, true},
      {2, 499.0f, 500.0f, false}, {3, 100.0f, 100.0f, true},  {3, 600.0f, 400.0f, false},
      {4, 100.0f, 200.0f, true},  {4, 200.0f, 200.0f, false}, {5, 999.0f, 0.0f, true},
      {0, 500.0f, 500.0f, false}, {6, 500.0f, 500.0f, false},
  };
  for (const HalfCase& c : cases) {
    SCOPED_TRACE(c.kind);
    BattleRouteMap(data.get()).Cell(0, 0, 7, 9, c.kind);
    const float point[4] = {c.x, 0.0f, c.z, 1.0f};
    EXPECT_EQ(IsPointInCellHalf(point, data->grid[0]), c.inHalf);
    int32_t second = -1;
    int32_t first = -1;
    GetPointRouteNodes(point, &second, &first);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(first, c.inHalf ? 7 : kBattleNoRouteNode);
  }
}

TEST(BattlePointQueriesTest, PlacementNeedsTheBattleBoundsAndARoutedCell) {
  ScopedBattleData data;
  BattleRouteMap(data.get()).Cell(3, 4, kBattleNoRouteNode, 12).Cell(5, 4, 20, 21, 5).Cell(6, 4, kBattleNoRouteNode,
                                                                                          kBattleNoRouteNode);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y, z;
    bool placed;
    int32_t node;
  } const cases[] = {
      {3500.0f, 70.0f, 4500.0f, true, 12},  {5500.0f, 0.0f, 4500.0f, true, 20},  // the first node's half
      {6500.0f, 0.0f, 4500.0f, false, -1},  {7500.0f, 0.0f, 4500.0f, false, -1},  // no node; off the network
      {-1.0f, 0.0f, 4500.0f, false, -1},    {128000.0f, 0.0f, 10.0f, false, -1},
      {nan, 0.0f, 4500.0f, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const float point[4] = {c.x, c.y, c.z, 1.0f};
    int32_t node = -1;
    float adjusted[4] = {};
    EXPECT_EQ(TestPointPlacement(point, &node, adjusted), c.placed);
    EXPECT_EQ(node, c.node);
    if (c.placed) {
      EXPECT_EQ(adjusted[0], c.x);
      EXPECT_EQ(adjusted[1], 0.0f);
    }
  }
}

TEST(BattlePointQueriesTest, TheUnitQueueHandsOutAndTakesBackIndicesInRingOrder) {
  ScopedBattleData data;
  BattleUnitIndexQueues* queues = &data->unitQueues;
  EXPECT_EQ(PopUnitRing(queues), kBattleNoUnit) << "not set up";
  PushUnitRing(queues, 3);
  EXPECT_EQ(CountFreeUnits(queues), 0);

  QueueUnitIndices(queues, 3);
  EXPECT_EQ(CountFreeUnits(queues), 3);
  EXPECT_EQ(PopUnitRing(queues), 0);
  EXPECT_EQ(PopUnitRing(queues), 1);
  PushUnitRing(queues, 0);
  PushUnitRing(queues, kBattleUnits);  // not a unit
  PushUnitRing(queues, -1);
  EXPECT_EQ(PopUnitRing(queues), 2);
  EXPECT_EQ(PopUnitRing(queues), 0);
  EXPECT_EQ(PopUnitRing(queues), kBattleNoUnit);
  PushUnitRing(queues, 1);
  PushUnitRing(queues, 2);
  PushUnitRing(queues, 0);
  PushUnitRing(queues, 5);  // full
  EXPECT_EQ(CountFreeUnits(queues), 3);

  // A damaged ring (a saved head or capacity out of range) hands out
  // nothing outside its entries: a head past the ring starts again at its
  // first entry.
  queues->rings[kUnitQueueRing].head = 999;
  EXPECT_EQ(PopUnitRing(queues), 0);
  queues->rings[kUnitQueueRing].capacity = 1000;
  EXPECT_EQ(PopUnitRing(queues), kBattleNoUnit);
  EXPECT_EQ(CountFreeUnits(queues), 0);

  QueueUnitIndices(queues, 0);
  EXPECT_EQ(CountFreeUnits(queues), kBattleUnits) << "no unit count means all 150";
}

TEST(BattlePointQueriesTest, AnArmysTargetStaysInsideTheBattle) {
  ScopedBattleData data;
  BattleArmyRecord& army = data->armies[9];
  army.side = 1;
  const float far[4] = {-50.0f, -3.0f, 200000.0f, 0.0f};
  SetArmyTargetPosition(far, 9, 0.5f);
  EXPECT_EQ(army.position[0], 0.0f);
  EXPECT_EQ(army.position[1], 0.0f);
  EXPECT_EQ(army.position[2], 127999.0f);
  EXPECT_EQ(army.position[3], 1.0f);
  EXPECT_EQ(army.angle, 0.5f);

  const float near[4] = {10.0f, 5.0f, 20.0f, 1.0f};
  army.flags = 0x4;  // withdrawn
  SetArmyTargetPosition(near, 9, 0.0f);
  EXPECT_EQ(army.position[0], 0.0f);
  army.flags = 0;
  army.side = kBattleNoSide;
  SetArmyTargetPosition(near, 9, 0.0f);
  EXPECT_EQ(army.position[0], 0.0f);
  SetArmyTargetPosition(near, kBattleArmies, 0.0f);  // no such army: nothing
}

TEST(SortGroupUnitWorkTest, ConstructionIndexesTheEntriesAndEmptiesTheLists) {
  auto work = std::make_unique<SortGroupUnitWork>();
  work->groupResults[0] = 5;
  work->unitResults[0] = 5;
  ConstructSortWorkerBlock(work.get());
  EXPECT_EQ(work->groups[599].groupIndex, 599);
  EXPECT_EQ(work->groups[0].slotState, 0);
  EXPECT_EQ(work->units[149].groupIndex, kBattleNoGroup);
  EXPECT_EQ(work->groupResults[0], kSortResultEnd);
  EXPECT_EQ(work->unitResults[0], kSortResultEnd);
}

}  // namespace
