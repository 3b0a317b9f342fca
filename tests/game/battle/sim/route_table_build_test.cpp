// The route-node tables on small synthetic maps: link costs and link
// rules, shortest paths, the order of settling, the incremental build
// against the full build, restarts and the readers' copies, link edits,
// and a map of all 128 nodes.

#include "game/battle/sim/route_table_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

constexpr uint16_t kNoRoute = 0xFFFF;

uint16_t TableEntry(const BattleDataBlock& block, int32_t table, int32_t source, int32_t node) {
  return static_cast<uint16_t>(block.routeNodes[node].rows[table][source]);
}

class RouteTableBuildTest : public ::testing::Test {
 protected:
  void SetUp() override { state_.columnStart = kBattleRouteNodes; }
  // Runs the incremental build from a restart to its end; the number of
  // calls it took.
  int32_t StepToEnd() {
    RestartRouteTableBuild(&state_);
    int32_t calls = 0;
    while (!IsRouteTableBuildComplete(&state_) && calls < 1000000) {
      StepRouteTableBuild(data_.get(), &state_);
      ++calls;
    }
    return calls;
  }
  // Every node's two rows (or their backups), node by node.
  std::vector<int16_t> Rows(bool backups = false) const {
    std::vector<int16_t> rows;
    for (const BattleRouteNodeRecord& node : data_->routeNodes) {
      const auto& table = backups ? node.backupRows : node.rows;
      for (const auto& row : table) rows.insert(rows.end(), std::begin(row), std::end(row));
    }
    return rows;
  }
  void Place(int32_t node, float x, float z, int32_t state = 0) {
    BattleRouteNodeRecord& record = data_->routeNodes[node];
    record.position[0] = x;
    record.position[2] = z;
    record.state = state;
  }
  ScopedBattleData data_;
  RouteBuildState state_{};
};

// ------------------------------------------------------- one link's cost

TEST_F(RouteTableBuildTest, ALinkCostsItsDistanceInHundredsTimesTheEnteredNodesWeight) {
  struct Case {
    const char* name;
    float units;
    uint8_t open;
    uint8_t kind;
    int32_t toState;
    uint8_t barrier;
    uint16_t costA;
    uint16_t costB;
  };
  const Case cases[] = {
      {"open link", 1000, 2, 2, 0, 0, 100, 100},
      {"state 2 weighs 15", 1000, 2, 2, 2, 0, 150, 150},
      {"state 4 weighs 40", 1000, 2, 2, 4, 0, 400, 400},
      {"state 5 weighs 10", 1250, 2, 2, 5, 0, 120, 120},
      {"250 units into state 3", 250, 2, 2, 3, 0, 100, 100},
      {"99 units cost nothing", 99, 2, 2, 0, 0, 0, 0},
      {"closed link: table B only", 1000, 0, 2, 0, 0, kNoRoute, 100},
      {"closed link into state 3", 1000, 0, 2, 3, 0, 500, 500},
      {"plain link needs no open byte", 1000, 0, 1, 0, 0, 100, 100},
      {"no link kind: no route", 1000, 2, 0, 0, 0, kNoRoute, kNoRoute},
      {"barred node", 1000, 2, 2, 0, 3, kNoRoute, kNoRoute},
      {"closed node", 1000, 2, 2, 6, 0, kNoRoute, kNoRoute},
      {"capped below unreachable", 140000, 2, 2, 3, 0, 0xFFFE, 0xFFFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    Place(1, 10000, 10000);
    Place(2, 10000 + c.units, 10000, c.toState);
    data_->routeNodes[2].barrier = c.barrier;
    BattleRouteMap(data_.get()).Link(1, 2, /*oneWay=*/true);
    data_->routeNodes[1].links[0][2] = c.open;
    data_->routeNodes[1].links[0][3] = c.kind;
    RebuildRouteTables(data_.get(), &state_);
    EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 2), c.costA);
    EXPECT_EQ(TableEntry(*data_.get(), kRouteTableB, 1, 2), c.costB);
    // The link is one way: nothing leads back.
    EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 2, 1), kNoRoute);
    EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 2, 1), c.costA);
  }
}

// ------------------------------------------------------------ whole maps

// A square of nodes 1 (cell 0,0), 2 (1,0), 3 (1,1), 4 (0,1) linked round,
// node 3 of state 3; node 5 stands apart.
TEST_F(RouteTableBuildTest, EntriesHoldTheCheapestWayFromEachSource) {
  BattleRouteMap map(data_.get());
  map.Node(1, 0, 0).Node(2, 1, 0).Node(3, 1, 1, 3).Node(4, 0, 1).Node(5, 9, 9);
  map.Chain({1, 2, 3, 4, 1});
  RebuildRouteTables(data_.get(), &state_);
  // expected[s][n]: from source s to node n.
  const uint16_t expected[6][6] = {
      {},
      {0, 0, 100, 600, 100, kNoRoute},
      {0, 100, 0, 500, 200, kNoRoute},
      {0, 200, 100, 0, 100, kNoRoute},
      {0, 100, 200, 500, 0, kNoRoute},
      {0, kNoRoute, kNoRoute, kNoRoute, kNoRoute, 0},
  };
  for (int32_t s = 1; s <= 5; ++s) {
    for (int32_t n = 1; n <= 5; ++n) {
      EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, s, n), expected[s][n]) << s << " -> " << n;
      EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, n, s), expected[s][n]) << s << " -> " << n;
    }
  }
  // Node 0 keeps its own column apart from everything else.
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 0, 1), kNoRoute);
  // An index past the nodes reads node 0.
  EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 200, 0), 0);
  EXPECT_EQ(GetRouteNodeTableEntry(nullptr, &state_, 1, 1), kNoRoute);
}

// A node whose state is negative (damaged data) is as closed as state 6:
// nothing routes into or through it.
TEST_F(RouteTableBuildTest, ANegativeNodeStateIsClosed) {
  for (int32_t closed : {6, -1, -128}) {
    SCOPED_TRACE(closed);
    ScopedBattleData data;
    BattleRouteMap map(data.get());
    map.Node(1, 0, 0).Node(2, 1, 0, closed).Node(3, 2, 0);
    map.Chain({1, 2, 3});
    RouteBuildState state{};
    RebuildRouteTables(data.get(), &state);
    EXPECT_EQ(TableEntry(*data.get(), kRouteTableA, 1, 2), kNoRoute);
    EXPECT_EQ(TableEntry(*data.get(), kRouteTableA, 1, 3), kNoRoute);
    EXPECT_EQ(TableEntry(*data.get(), kRouteTableA, 1, 1), 0);
  }
}

// Source 50 with two equally long chains, 10..19 along x and 20..29 along
// z: the first call settles the source and 15 nodes, level by level, the
// lower index first among equals.
TEST_F(RouteTableBuildTest, NodesAtEqualCostAreSettledInIndexOrder) {
  BattleRouteMap map(data_.get());
  map.Node(50, 50, 50);
  for (int32_t i = 0; i < 10; ++i) {
    map.Node(10 + i, 51 + i, 50).Node(20 + i, 50, 51 + i);
    map.Link(i == 0 ? 50 : 9 + i, 10 + i).Link(i == 0 ? 50 : 19 + i, 20 + i);
  }
  EXPECT_FALSE(StepRouteColumnA(data_.get(), &state_, 50));
  EXPECT_EQ(state_.columnStart, kRouteBuildStepsPerCall);
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(state_.markers[10 + i], 1) << i;
    EXPECT_EQ(state_.markers[20 + i], 1) << i;
  }
  EXPECT_EQ(state_.markers[17], 1) << "the lower of two equal nodes";
  EXPECT_EQ(state_.markers[27], 0);
  while (!StepRouteColumnA(data_.get(), &state_, 50)) {
  }
  EXPECT_EQ(state_.rows[50], 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 50, 29), 1000);
}

// The on-demand column: a chain of 40 nodes (more than one incremental
// call settles) is built by one call and marked done, while the search
// the incremental build has under way for another source keeps its
// settled nodes and its step count; a done column is not built again.
TEST_F(RouteTableBuildTest, AColumnOnDemandIsBuiltAtOnceBesideTheSearchUnderWay) {
  BattleRouteMap map(data_.get());
  for (int32_t i = 0; i < 40; ++i) {
    map.Node(10 + i, 10 + i, 10);
    if (i > 0) map.Link(9 + i, 10 + i);
  }
  RestartRouteTableBuild(&state_);
  state_.row = 10;
  ASSERT_FALSE(StepRouteColumnA(data_.get(), &state_, 10));
  const std::vector<uint8_t> settled(std::begin(state_.markers), std::end(state_.markers));
  const uint8_t steps = state_.columnStart;

  BuildRouteColumnA(data_.get(), &state_, 49);
  EXPECT_EQ(state_.rows[49], 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 49, 10), 39 * 100);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 49, 49), 0);
  EXPECT_EQ(std::vector<uint8_t>(std::begin(state_.markers), std::end(state_.markers)), settled);
  EXPECT_EQ(state_.columnStart, steps);

  // Done: a later call leaves the column as it stands.
  data_->routeNodes[10].rows[kRouteTableA][49] = 5;
  BuildRouteColumnA(data_.get(), &state_, 49);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 49, 10), 5);

  // The interrupted search then ends as if nothing had happened.
  while (!StepRouteColumnA(data_.get(), &state_, 10)) {
  }
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 10, 49), 39 * 100);
  BuildRouteColumnB(data_.get(), &state_, 30);
  EXPECT_EQ(state_.columns[30], 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableB, 30, 49), 19 * 100);
}

// The two halves of one search step on their own: node 1 the source, node 2
// behind a closed link (table B only), node 3 behind an open one, node 4
// of state 4 behind node 3.
TEST_F(RouteTableBuildTest, RelaxAndSettleStepsWorkTheirOwnTable) {
  BattleRouteMap map(data_.get());
  map.Node(1, 10, 10).Node(2, 12, 10).Node(3, 10, 13).Node(4, 10, 14);
  map.Link(1, 2).Link(1, 3).Link(3, 4);
  data_->routeNodes[4].state = 4;
  // Node 1's link to node 2 closed (open byte 0, kind 2).
  const int32_t slot = FindSlotByKindByte(&data_->routeNodes[1], 2);
  ASSERT_LT(slot, kRouteNoLinkSlot);
  data_->routeNodes[1].links[slot][2] = 0;
  data_->routeNodes[1].links[slot][3] = 2;
  for (BattleRouteNodeRecord& node : data_->routeNodes) {
    node.rows[kRouteTableA][1] = node.rows[kRouteTableB][1] = -1;
  }
  data_->routeNodes[1].rows[kRouteTableA][1] = data_->routeNodes[1].rows[kRouteTableB][1] = 0;

  // Nothing is settled yet: a relax offers nothing.
  RelaxRouteLinksA(data_.get(), &state_, 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 3), kNoRoute);
  ASSERT_TRUE(SettleRouteNodeA(data_.get(), &state_, 1));
  EXPECT_EQ(state_.markers[1], 1) << "the source, at cost 0, first";
  RelaxRouteLinksA(data_.get(), &state_, 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 3), 300);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 2), kNoRoute) << "a closed link carries nothing in A";
  RelaxRouteLinksB(data_.get(), &state_, 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableB, 1, 2), 200) << "but does in B";
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 2), kNoRoute) << "B's relax leaves table A";

  ASSERT_TRUE(SettleRouteNodeA(data_.get(), &state_, 1));
  EXPECT_EQ(state_.markers[3], 1);
  RelaxRouteLinksA(data_.get(), &state_, 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 4), 300 + 10 * RouteStateWeight[4]);
  ASSERT_TRUE(SettleRouteNodeA(data_.get(), &state_, 1));
  // Node 2 has no cost in table A: it is never settled, and the source is
  // exhausted; from then on neither step does anything.
  EXPECT_FALSE(SettleRouteNodeA(data_.get(), &state_, 1));
  EXPECT_EQ(state_.markers[2], 0);
  EXPECT_EQ(state_.exhausted, 1);
  data_->routeNodes[4].rows[kRouteTableA][1] = 5000;
  RelaxRouteLinksA(data_.get(), &state_, 1);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 4), 5000);
  // Out-of-range sources and missing records are refused.
  EXPECT_FALSE(SettleRouteNodeA(data_.get(), &state_, 128));
  EXPECT_FALSE(SettleRouteNodeB(nullptr, &state_, 1));
  RelaxRouteLinksA(data_.get(), nullptr, 1);
}

// ------------------------------------------------------ incremental build

TEST_F(RouteTableBuildTest, TheIncrementalBuildMatchesTheFullBuildAndReadersKeepTheCopiesMeanwhile) {
  BattleRouteMap map(data_.get());
  map.Node(1, 0, 0).Node(2, 1, 0).Node(3, 1, 1, 3).Node(4, 0, 1);
  map.Chain({1, 2, 3, 4, 1});
  // Node 6 is closed: its column is skipped and keeps what it held.
  map.Node(6, 5, 5, 6).Link(6, 1);
  RebuildRouteTables(data_.get(), &state_);
  EXPECT_TRUE(IsRouteTableBuildComplete(&state_));
  const std::vector<int16_t> full = Rows();
  ASSERT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 2, 1), 100);

  // The link 1-2 closes both ways: a restart, and the readers see the last
  // complete build until the new one is through.
  const int32_t generation = state_.pendingStep;
  data_->routeNodes[1].links[0][2] = data_->routeNodes[2].links[0][2] = 0;
  data_->routeNodes[6].rows[kRouteTableA][6] = 77;
  RestartRouteTableBuild(&state_);
  EXPECT_EQ(state_.pendingStep, generation + 1);
  EXPECT_FALSE(IsRouteTableBuildComplete(&state_));
  int32_t calls = 0;
  while (state_.row < kBattleRouteNodes) {
    StepRouteTableBuild(data_.get(), &state_);
    ++calls;
    EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 2, 1), 100) << "call " << calls;
  }
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableA, 1, 2), 700) << "the table itself is built already";
  EXPECT_EQ(data_->routeNodes[6].rows[kRouteTableA][6], 77);
  EXPECT_EQ(state_.rows[6], 0) << "a closed source is never done";
  while (!IsRouteTableBuildComplete(&state_)) {
    StepRouteTableBuild(data_.get(), &state_);
    ++calls;
  }
  EXPECT_GE(calls, 2 * kBattleRouteNodes);
  EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 2, 1), 700);
  EXPECT_EQ(data_->routeNodes[2].backupRows[kRouteTableA][1], 700);
  EXPECT_EQ(TableEntry(*data_.get(), kRouteTableB, 1, 2), 100) << "table B still takes the closed link";

  // Reopened and rebuilt step by step, the tables equal the full build's.
  data_->routeNodes[1].links[0][2] = data_->routeNodes[2].links[0][2] = 2;
  data_->routeNodes[6].rows[kRouteTableA][6] = -1;
  StepToEnd();
  EXPECT_EQ(Rows(), full);
  EXPECT_EQ(Rows(/*backups=*/true), full);
  // Once complete, a step changes nothing.
  data_->routeNodes[3].backupRows[kRouteTableA][1] = 5;
  StepRouteTableBuild(data_.get(), &state_);
  EXPECT_EQ(data_->routeNodes[3].backupRows[kRouteTableA][1], 5);
}

TEST_F(RouteTableBuildTest, ARestartDuringPassBDropsThePartialWork) {
  BattleRouteMap map(data_.get());
  map.Node(1, 0, 0).Node(2, 3, 0).Link(1, 2);
  RebuildRouteTables(data_.get(), &state_);
  data_->routeNodes[1].links[0][2] = 0;
  data_->routeNodes[1].links[0][3] = 0;
  RestartRouteTableBuild(&state_);
  while (state_.column < 70) StepRouteTableBuild(data_.get(), &state_);
  EXPECT_EQ(state_.row, kBattleRouteNodes);
  EXPECT_EQ(state_.columns[69], 1);
  RestartRouteTableBuild(&state_);
  EXPECT_EQ(state_.row, 0);
  EXPECT_EQ(state_.column, 0);
  EXPECT_EQ(state_.columnStart, kBattleRouteNodes);
  EXPECT_EQ(state_.recomputed, 0);
  EXPECT_EQ(std::count(state_.rows, state_.rows + kBattleRouteNodes, 0), kBattleRouteNodes);
  EXPECT_EQ(std::count(state_.columns, state_.columns + kBattleRouteNodes, 0), kBattleRouteNodes);
  // The readers still have the build before the link closed.
  EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 2, 1), 300);
  StepToEnd();
  EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 2, 1), kNoRoute);
  EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 1, 2), 300);
}

// A map of all 128 nodes on a 16 x 8 grid of cells, each linked to its up
// to eight neighbours: the cost between two nodes is 140 a diagonal step
// and 100 a straight one. The search runs over every slot of every node
// and every entry of every row without leaving them.
TEST_F(RouteTableBuildTest, AFullMapOfAllNodesAndLinks) {
  constexpr int32_t kWide = 16;
  BattleRouteMap map(data_.get());
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) map.Node(n, n % kWide, n / kWide);
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
    for (int32_t dz = -1; dz <= 1; ++dz) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t x = n % kWide + dx;
        const int32_t z = n / kWide + dz;
        if ((dx == 0 && dz == 0) || x < 0 || x >= kWide || z < 0 || z >= kBattleRouteNodes / kWide) continue;
        map.Link(n, z * kWide + x, /*oneWay=*/true);
      }
    }
  }
  RebuildRouteTables(data_.get(), &state_);
  const std::vector<int16_t> full = Rows();
  for (int32_t s = 0; s < kBattleRouteNodes; ++s) {
    for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
      const int32_t dx = std::abs(s % kWide - n % kWide);
      const int32_t dz = std::abs(s / kWide - n / kWide);
      const int32_t expected = 140 * std::min(dx, dz) + 100 * (std::max(dx, dz) - std::min(dx, dz));
      ASSERT_EQ(TableEntry(*data_.get(), kRouteTableA, s, n), expected) << s << " -> " << n;
      ASSERT_EQ(TableEntry(*data_.get(), kRouteTableB, s, n), expected) << s << " -> " << n;
    }
  }
  for (BattleRouteNodeRecord& node : data_->routeNodes) {
    for (auto& row : node.rows) std::fill(std::begin(row), std::end(row), int16_t{0});
  }
  const int32_t calls = StepToEnd();
  EXPECT_GT(calls, 2 * kBattleRouteNodes * 8);
  EXPECT_EQ(Rows(), full);
}

// ------------------------------------------------------------ nearest base

TEST_F(RouteTableBuildTest, TheNearestBaseIsTheCheapestToReachTheNodeFrom) {
  // Nodes 1..5 in a row, 100 a link; base 0 on node 1, base 1 on node 5,
  // base 2 on node 3 but outside the world, base 3 alone on node 9.
  BattleRouteMap map(data_.get());
  for (int32_t n = 1; n <= 5; ++n) map.Node(n, n, 0);
  map.Chain({1, 2, 3, 4, 5}).Node(9, 9, 0);
  map.Base(0, 1, 0, 0, 0, {1}).Base(1, 5, 0, 0, 0, {5}).Base(2, 3, 0, 0, 0, {3}).Base(3, 9, 0, 0, 0, {9});
  data_->bases[2].position[0] = 128000.0f;
  RebuildRouteTables(data_.get(), &state_);
  struct Case {
    int32_t node;
    int32_t base;
  };
  const Case cases[] = {{4, 1}, {2, 0}, {3, 0}, {1, 0}, {9, 3}, {7, kBattleNoBase}, {200, kBattleNoBase}};
  for (const Case& c : cases) EXPECT_EQ(FindNearestBaseByRoute(data_.get(), &state_, c.node), c.base) << c.node;
  EXPECT_EQ(FindNearestBaseByRoute(nullptr, &state_, 4), kBattleNoBase);
}

// A chain of nodes 10..49 (100 a link), bases on its two ends. A query in
// the middle of a build answers from the table itself and leaves the build
// to finish with the same tables as a full build: the columns it needs are
// built whole, and the search under way for another source goes on.
TEST_F(RouteTableBuildTest, ANearestBaseQueryDuringABuildLeavesTheBuildWhole) {
  BattleRouteMap map(data_.get());
  for (int32_t n = 10; n < 50; ++n) {
    map.Node(n, n, 0);
    if (n > 10) map.Link(n - 1, n);
  }
  map.Base(0, 10, 0, 0, 0, {10}).Base(1, 49, 0, 0, 0, {49});
  RebuildRouteTables(data_.get(), &state_);
  const std::vector<int16_t> full = Rows();
  struct Case {
    const char* name;
    int32_t source;  // the build's source under way at the query
    int32_t node;
    int32_t base;
  };
  const Case cases[] = {
      {"another source under way", 20, 30, 1},
      {"the base's own column under way", 49, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartRouteTableBuild(&state_);
    for (BattleRouteNodeRecord& node : data_->routeNodes) node.rows[kRouteTableA][49] = 0;
    while (state_.row != c.source || state_.columnStart == 0 || state_.columnStart >= kBattleRouteNodes) {
      StepRouteTableBuild(data_.get(), &state_);
    }
    EXPECT_EQ(FindNearestBaseByRoute(data_.get(), &state_, c.node), c.base);
    EXPECT_EQ(state_.rows[49], 1);
    int32_t calls = 0;
    while (!IsRouteTableBuildComplete(&state_) && calls++ < 100000) StepRouteTableBuild(data_.get(), &state_);
    EXPECT_EQ(Rows(), full);
  }
}

// ------------------------------------------------------------ route cache

// The simulation's cached route answers are dropped whenever the tables
// they came from change: at a restart and when a build's tables are
// copied for the readers, but not by a step once the build is complete.
class RouteBuildCacheTest : public RouteTableBuildTest {
 protected:
  static constexpr uint32_t kRouteCacheArenaBytes = 8 * 1024 * 1024;
  void SetUp() override {
    RouteTableBuildTest::SetUp();
    ASSERT_TRUE(GetProgramHeap().heap.Init(RouteCacheArena(), kRouteCacheArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
  }
  void TearDown() override { FreeSimBlock(); }
  static uint8_t* RouteCacheArena() {
    alignas(16) static uint8_t arena[kRouteCacheArenaBytes];
    return arena;
  }
  // One answer cached in every list.
  static void Fill() {
    for (RouteCacheList& list : GetBattleSimBlock()->routeCache.lists) {
      list.from[0] = 1;
      list.to[0] = 2;
      list.distance[0] = 100;
      list.head = 0;
      list.freeHead = 1;
      list.count = 1;
    }
  }
  static bool Empty() {
    for (const RouteCacheList& list : GetBattleSimBlock()->routeCache.lists) {
      if (list.count != 0 || list.head != -1 || list.freeHead != 0) return false;
    }
    return true;
  }
};

TEST_F(RouteBuildCacheTest, RestartsAndFinishedBuildsEmptyTheSimulationsRouteCache) {
  BattleRouteMap map(data_.get());
  map.Node(1, 0, 0).Node(2, 3, 0).Link(1, 2);
  Fill();
  RestartRouteTableBuild(&state_);
  EXPECT_TRUE(Empty()) << "a restart";
  StepRouteTableBuild(data_.get(), &state_);
  Fill();
  while (!IsRouteTableBuildComplete(&state_)) StepRouteTableBuild(data_.get(), &state_);
  EXPECT_TRUE(Empty()) << "the copy for the readers";
  Fill();
  StepRouteTableBuild(data_.get(), &state_);
  EXPECT_FALSE(Empty()) << "a step of a complete build";
  // A link edit that closes a link restarts the build, and so the cache.
  const RouteLinkEdit close{1, 2, 0, 0};
  EXPECT_TRUE(ApplyRouteLinkEdits(data_.get(), &state_, &close, 1));
  EXPECT_TRUE(Empty()) << "a link edit";
  Fill();
  RebuildRouteTables(data_.get(), &state_);
  EXPECT_TRUE(Empty()) << "a full build";
}

// ------------------------------------------------------------ link edits

TEST_F(RouteTableBuildTest, LinkEditsSetBothEndsAndRestartOnlyWhenALinkOpensOrCloses) {
  BattleRouteMap map(data_.get());
  map.Link(4, 5).Link(4, 6, /*oneWay=*/true).Link(7, 8);
  struct Case {
    const char* name;
    RouteLinkEdit edit;
    bool changed;
    uint8_t forward[2];  // node a's open and kind bytes after the edit
  };
  const Case cases[] = {
      {"non-zero to non-zero is no change", {4, 5, 3, 1}, false, {3, 1}},
      {"both ends set crosswise", {4, 5, 0, 1}, true, {0, 1}},
      {"no link back: false though a's link changed", {4, 6, 0, 0}, false, {0, 0}},
      {"no link at all", {4, 9, 0, 0}, false, {}},
      {"node 255 skips the edit", {255, 5, 0, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RebuildRouteTables(data_.get(), &state_);
    const int32_t generation = state_.pendingStep;
    EXPECT_EQ(ApplyRouteLinkEdits(data_.get(), &state_, &c.edit, 1), c.changed);
    EXPECT_EQ(state_.pendingStep, generation + (c.changed ? 1 : 0));
    EXPECT_EQ(IsRouteTableBuildComplete(&state_), !c.changed);
    if (c.edit.a == 255 || c.edit.b == 9) continue;
    const uint8_t* forward = data_->routeNodes[c.edit.a].links[c.edit.b == 5 ? 0 : 1];
    EXPECT_EQ(forward[2], c.forward[0]);
    EXPECT_EQ(forward[3], c.forward[1]);
  }
  EXPECT_EQ(data_->routeNodes[5].links[0][2], 1) << "b's link takes d as its open byte";
  EXPECT_EQ(data_->routeNodes[5].links[0][3], 0) << "and c as its kind";
  EXPECT_EQ(data_->routeNodes[7].links[0][2], 2) << "other links untouched";
}

TEST_F(RouteTableBuildTest, AStageObjectSwitchSetsItsEventBitThenItsLinks) {
  BattleRouteMap map(data_.get());
  map.Link(4, 5).Link(7, 8);
  static StageObjectTable table;
  ClearStageObjectTable(&table);
  StageObjectTableEntry& entry = table.entries[0][0];
  entry.eventBit = 37;  // bit 5 of the word
  entry.on = 1;
  entry.links[2] = StageObjectLink{4, 5, {0, 1}};
  RebuildRouteTables(data_.get(), &state_);
  data_->eventBits = 0x1;
  EXPECT_TRUE(ApplyStageObjectSwitch(entry, data_.get(), &state_));
  EXPECT_EQ(data_->eventBits, 0x1u | 1u << 5);
  EXPECT_EQ(data_->routeNodes[4].links[0][2], 0);
  EXPECT_EQ(data_->routeNodes[5].links[0][2], 1);
  EXPECT_FALSE(IsRouteTableBuildComplete(&state_)) << "a changed link restarts the build";

  // Off clears the bit; links already so change nothing.
  entry.on = 0;
  RebuildRouteTables(data_.get(), &state_);
  EXPECT_FALSE(ApplyStageObjectSwitch(entry, data_.get(), &state_));
  EXPECT_EQ(data_->eventBits, 0x1u);
  EXPECT_TRUE(IsRouteTableBuildComplete(&state_));

  // An entry with no event bit leaves the word; no block, nothing.
  entry.eventBit = kNoEventBit;
  entry.on = 1;
  EXPECT_FALSE(ApplyStageObjectSwitch(entry, data_.get(), &state_));
  EXPECT_EQ(data_->eventBits, 0x1u);
  EXPECT_FALSE(ApplyStageObjectSwitch(entry, nullptr, &state_));
}

}  // namespace
