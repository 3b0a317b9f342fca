// Route graphs started from the map layout's node and link tables, then
// built: the costs and link rules each graph gives, the column built at
// once on demand while a build runs, and the paired-slot search.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "game/battle/mode/route_node_setup.h"
#include "game/battle/sim/battle_point_queries.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/scoped_battle_data.h"

namespace {

constexpr uint16_t kLayoutUnreached = 0xFFFF;

// The two layout tables of a small graph: nodes by (state, x cell, z
// cell), links by (a, b, flag A, flag B) set on both ends.
class LayoutGraph {
 public:
  LayoutGraph() : nodes_(kRouteNodeLayoutBytes, 0), links_(kRouteLinkLayoutBytes, 0) {
    // Every slot empty, every node closed, unless the graph says otherwise.
    for (uint32_t i = 0; i < kRouteLinkLayoutBytes; i += 3) links_[i] = 0x80;
    for (uint32_t i = 0; i < kRouteNodeLayoutBytes; i += 5) nodes_[i] = 6;
  }
  LayoutGraph& Node(int32_t n, int32_t state, int32_t x, int32_t z) {
    uint8_t* e = &nodes_[n * 5];
    e[0] = static_cast<uint8_t>(state);
    e[1] = static_cast<uint8_t>(x);
    e[2] = static_cast<uint8_t>(z);
    return *this;
  }
  LayoutGraph& Link(int32_t a, int32_t b, int32_t flagA, int32_t flagB) {
    Add(a, b, flagA, flagB);
    Add(b, a, flagA, flagB);
    return *this;
  }
  void Load(BattleDataBlock* block) const {
    ASSERT_TRUE(InitRouteNodesFromLayout(block, nodes_.data(), kRouteNodeLayoutBytes));
    ASSERT_TRUE(InitRouteLinksFromLayout(block, links_.data(), kRouteLinkLayoutBytes));
  }

 private:
  void Add(int32_t from, int32_t to, int32_t flagA, int32_t flagB) {
    for (int32_t slot = 0; slot < kRouteNodeLinks; ++slot) {
      uint8_t* t = &links_[from * 24 + slot * 3];
      if (t[0] < 0x80) continue;
      t[0] = static_cast<uint8_t>(to);
      t[1] = static_cast<uint8_t>(flagA);
      t[2] = static_cast<uint8_t>(flagB);
      return;
    }
  }
  std::vector<uint8_t> nodes_;
  std::vector<uint8_t> links_;
};

uint16_t LayoutEntry(const BattleDataBlock& block, int32_t table, int32_t source, int32_t node) {
  return static_cast<uint16_t>(block.routeNodes[node].rows[table][source]);
}

class RouteGraphLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { state_.columnStart = kBattleRouteNodes; }
  ScopedBattleData data_;
  RouteBuildState state_{};
};

// Nodes 1 (cell 0,0) and 2 (cell 1,0) are 1,000 units apart; node 3 (cell
// 2,0) follows node 2.
TEST_F(RouteGraphLayoutTest, EachGraphGivesItsCostsInBothTables) {
  struct Case {
    const char* name;
    int32_t state2;
    int32_t flagA;
    int32_t flagB;
    bool node2NeverEntered;
    uint16_t a12;  // table A, source 1, node 2
    uint16_t b12;
    uint16_t a13;
  };
  const Case cases[] = {
      {"flag B 1 carries both tables", 0, 0, 1, false, 100, 100, 200},
      {"entering state 3 costs five times as much", 3, 0, 1, false, 500, 500, 600},
      {"flag B 0 never carries a route", 0, 2, 0, false, kLayoutUnreached, kLayoutUnreached, kLayoutUnreached},
      {"flag A 0, B 2: a B route only", 0, 0, 2, false, kLayoutUnreached, 100, kLayoutUnreached},
      {"flag A 0, B 2 into state 3: both", 3, 0, 2, false, 500, 500, 600},
      {"flags 2, 2: both", 0, 2, 2, false, 100, 100, 200},
      {"a node of type 3 is never entered", 0, 2, 2, true, kLayoutUnreached, kLayoutUnreached, kLayoutUnreached},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConstructBattleData(data_.get());
    LayoutGraph graph;
    graph.Node(1, 0, 0, 0).Node(2, c.state2, 1, 0).Node(3, 0, 2, 0);
    graph.Link(1, 2, c.flagA, c.flagB).Link(2, 3, 2, 2);
    graph.Load(data_.get());
    if (c.node2NeverEntered) data_->routeNodes[2].barrier = 3;
    RebuildRouteTables(data_.get(), &state_);
    EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 1, 2), c.a12);
    EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableB, 1, 2), c.b12);
    EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 1, 3), c.a13);
    EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 1, 1), 0);
    // A node of type 3 still has its own column: it leaves, it is never
    // entered.
    EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 2, 2), 0);
    // Closed nodes of the layout are never reached.
    EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 1, 4), kLayoutUnreached);
  }
}

// The on-demand column: built whole at once while the incremental build
// runs, after which the build skips it; a closed target changes nothing.
TEST_F(RouteGraphLayoutTest, AColumnAskedForDuringABuildIsBuiltAtOnce) {
  LayoutGraph graph;
  graph.Node(1, 0, 0, 0).Node(2, 0, 1, 0).Node(3, 0, 2, 0).Node(4, 6, 3, 0);
  graph.Link(1, 2, 2, 2).Link(2, 3, 2, 2).Link(3, 4, 2, 2);
  graph.Load(data_.get());
  RebuildRouteTables(data_.get(), &state_);
  ASSERT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 1, 3), 200);
  // The graph changes (node 2 now weighs 50) and the build restarts.
  data_->routeNodes[2].state = 3;
  RestartRouteTableBuild(&state_);
  ASSERT_FALSE(IsRouteTableBuildComplete(&state_));

  ResetRouteNodeColumn(data_.get(), &state_, 3);
  EXPECT_EQ(state_.rows[3], 1);
  // Column 3 (every node's cost from source 3) is the new one at once.
  EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 3, 1), 600);
  EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 1, 3), 200) << "column 1 is not built yet: the old cost";
  EXPECT_EQ(state_.rows[1], 0);

  // A closed target: its column stays as it was.
  const int16_t before = data_->routeNodes[3].rows[kRouteTableA][4];
  ResetRouteNodeColumn(data_.get(), &state_, 4);
  EXPECT_EQ(data_->routeNodes[3].rows[kRouteTableA][4], before);
  // Out-of-range columns are refused.
  ResetRouteNodeColumn(data_.get(), &state_, 128);
  ResetRouteNodeColumn(data_.get(), &state_, -1);

  while (!IsRouteTableBuildComplete(&state_)) StepRouteTableBuild(data_.get(), &state_);
  EXPECT_EQ(LayoutEntry(*data_.get(), kRouteTableA, 1, 3), 600);
  EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 3, 1), 600);
}

// A closed target's column: the search reports it finished at once, leaves
// its column as it stood and its done flag clear, in both tables.
TEST_F(RouteGraphLayoutTest, AClosedTargetsColumnIsLeftAsItStood) {
  LayoutGraph graph;
  graph.Node(1, 0, 0, 0).Node(2, 6, 1, 0).Link(1, 2, 2, 2);
  graph.Load(data_.get());
  data_->routeNodes[1].rows[kRouteTableA][2] = 77;
  data_->routeNodes[1].rows[kRouteTableB][2] = 78;
  RestartRouteTableBuild(&state_);
  EXPECT_TRUE(StepRouteColumnA(data_.get(), &state_, 2));
  EXPECT_TRUE(StepRouteColumnB(data_.get(), &state_, 2));
  BuildRouteColumnA(data_.get(), &state_, 2);
  BuildRouteColumnB(data_.get(), &state_, 2);
  EXPECT_EQ(state_.rows[2], 0);
  EXPECT_EQ(state_.columns[2], 0);
  EXPECT_EQ(data_->routeNodes[1].rows[kRouteTableA][2], 77);
  EXPECT_EQ(data_->routeNodes[1].rows[kRouteTableB][2], 78);
  // Indices outside the nodes are finished with nothing done.
  EXPECT_TRUE(StepRouteColumnA(data_.get(), &state_, 128));
  EXPECT_TRUE(StepRouteColumnB(data_.get(), &state_, -1));
  const RouteBuildState before = state_;
  BuildRouteColumnA(data_.get(), &state_, 128);
  BuildRouteColumnB(data_.get(), &state_, -1);
  EXPECT_TRUE(std::equal(std::begin(before.rows), std::end(before.rows), std::begin(state_.rows)));
  EXPECT_TRUE(std::equal(std::begin(before.columns), std::end(before.columns), std::begin(state_.columns)));
  EXPECT_EQ(state_.row, before.row);
  EXPECT_EQ(state_.column, before.column);
  EXPECT_EQ(data_->routeNodes[1].rows[kRouteTableA][2], 77);
  EXPECT_EQ(data_->routeNodes[1].rows[kRouteTableB][2], 78);
}

TEST(RoutePairedSlotTest, OnlyTheFirstSlotWithTheKeyIsExamined) {
  BattleRouteNodeRecord record{};
  for (auto& link : record.links) link[0] = kBattleNoRouteNode;
  struct Case {
    const char* name;
    uint8_t first[3];
    uint8_t second[3];
    int32_t slot;
  };
  const Case cases[] = {
      {"(2, 1) first, (2, 2) later", {5, 2, 1}, {5, 2, 2}, kRouteNodeLinks},
      {"(2, 2) first", {5, 2, 2}, {5, 2, 1}, 0},
      {"the key only later", {6, 2, 2}, {5, 2, 2}, 1},
      {"no slot with the key", {6, 2, 2}, {7, 2, 2}, kRouteNodeLinks},
  };
  for (const Case& c : cases) {
    record.links[0][0] = c.first[0];
    record.links[0][2] = c.first[1];
    record.links[0][3] = c.first[2];
    record.links[1][0] = c.second[0];
    record.links[1][2] = c.second[1];
    record.links[1][3] = c.second[2];
    EXPECT_EQ(FindPairedSlot(record, 5), c.slot) << c.name;
  }
}

}  // namespace
