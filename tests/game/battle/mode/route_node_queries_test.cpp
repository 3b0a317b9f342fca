// The route-node queries of the battle data block: the link type test,
// the node state tests and a node's grid cell.

#include "game/battle/mode/route_node_queries.h"

#include <gtest/gtest.h>

#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// The queries take no block argument and read the current one, so data_ is a member: it keeps a
// battle data block in place for the whole test. Of a link slot, byte 0 names the neighbour and
// byte 2 holds the link type.
class RouteNodeQueriesTest : public ::testing::Test {
 protected:
  // Node 1's link slots: 0 names node 2 with link type 1, 1 names node 2
  // again with type 2, 2 names node 3 with type 2, 3 names node 4 with
  // type 0.
  void SetUp() override {
    BattleRouteNodeRecord& node = data_->routeNodes[1];
    const uint8_t slots[][3] = {{2, 1, 1}, {2, 1, 2}, {3, 1, 2}, {4, 1, 0}};
    for (int32_t i = 0; i < 4; ++i) {
      node.links[i][0] = slots[i][0];
      node.links[i][1] = slots[i][1];
      node.links[i][2] = slots[i][2];
    }
    // Node 0 gets a link of its own because the link test reads node numbers from 128 up as node
    // 0.
    data_->routeNodes[0].links[0][0] = 5;
    data_->routeNodes[0].links[0][2] = kRouteLinkTypeShared;
  }

  ScopedBattleData data_;
};

TEST_F(RouteNodeQueriesTest, OnlyTheFirstSlotNamingTheNodeCounts) {
  struct Case {
    const char* name;
    int32_t a;
    int32_t b;
    bool linked;
  };
  // The search stops at the first slot naming the neighbour: node 2 is found in slot 0 with type
  // 1, and the type 2 in slot 1 does not count. Node 200 reads node 0 and so finds its link to 5.
  const Case cases[] = {
      {"first slot of type 1, second of type 2", 1, 2, false},
      {"a slot of type 2", 1, 3, true},
      {"a slot of type 0", 1, 4, false},
      {"no slot names the node", 1, 9, false},
      {"a node of 128 or more reads node 0", 200, 5, true},
      {"node 0 itself", 0, 5, true},
      {"the empty slots' value is no node", 1, kBattleNoRouteNode, false},
  };
  for (const Case& c : cases) EXPECT_EQ(FindRouteNodeLink(c.a, c.b), c.linked) << c.name;
}

TEST_F(RouteNodeQueriesTest, TheFirstSlotNamingAnAreaIsItsSlot) {
  const BattleRouteNodeRecord* node = &data_->routeNodes[1];
  EXPECT_EQ(FindSlotByKindByte(node, 2), 0);
  EXPECT_EQ(FindSlotByKindByte(node, 3), 2);
  EXPECT_EQ(FindSlotByKindByte(node, 4), 3);
  EXPECT_EQ(FindSlotByKindByte(node, 9), kRouteNoLinkSlot);
  EXPECT_EQ(FindSlotByKindByte(nullptr, 2), kRouteNoLinkSlot);
}

TEST_F(RouteNodeQueriesTest, StateTestsAnswerFalseOutsideTheNodes) {
  data_->routeNodes[0].state = 4;
  data_->routeNodes[6].state = 3;
  data_->routeNodes[7].state = 4;
  data_->routeNodes[8].state = 5;
  struct Case {
    int32_t node;
    bool state5;
    bool state3Or4;
  };
  const Case cases[] = {
      {6, false, true},
      {7, false, true},
      {8, true, false},
      {9, false, false},
      // Node 0 is in state 4, but an index outside the nodes is not read
      // as node 0 by these tests.
      {0, false, true},
      {128, false, false},
      {200, false, false},
      {-1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRouteNodeState5(c.node), c.state5) << c.node;
    EXPECT_EQ(IsRouteNodeState3Or4(c.node), c.state3Or4) << c.node;
  }
}

TEST_F(RouteNodeQueriesTest, ANodesCellIsTheCellOfItsReferencePoint) {
  BattleRouteMap(data_.get()).Node(5, 12, 34).Node(0, 3, 4);
  // A cell is 1000 units wide: x 127999 falls in cell 127, the last one, and z -10 ends in cell 0
  // rather than -1. Node 200 has no record of its own and reads node 0, placed at (3, 4).
  data_->routeNodes[6].position[0] = 127999.0f;
  data_->routeNodes[6].position[2] = -10.0f;
  struct Case {
    int32_t node;
    int32_t x;
    int32_t z;
  };
  const Case cases[] = {{5, 12, 34}, {6, 127, 0}, {200, 3, 4}};
  for (const Case& c : cases) {
    int32_t x = -1;
    int32_t z = -1;
    GetRouteNodeCell(c.node, &x, &z);
    EXPECT_EQ(x, c.x) << c.node;
    EXPECT_EQ(z, c.z) << c.node;
  }
}

// Cell (3, 4) is shared along a line by nodes 7 (first byte) and 9
// (second); cell (0, 0) is an ordinary cell of node 2 beside node 6.
TEST_F(RouteNodeQueriesTest, ACellsNodeByteIsItsFirstOnlyForASharedCellWhenAsked) {
  // Cells lie row by row along z, so (3, 4) is entry 4 x 128 + 3 = 515.
  BattleGridCell& shared = data_->grid[4 * kBattleGridSide + 3];
  shared.routeNodes[0] = 7;
  shared.routeNodes[1] = 9;
  shared.kind = kRouteCellKindShared;
  BattleGridCell& plain = data_->grid[0];
  plain.routeNodes[0] = 6;
  plain.routeNodes[1] = 2;
  plain.kind = 0;
  struct Case {
    const char* name;
    int32_t x;
    int32_t z;
    bool useSharedKind;
    uint8_t node;
  };
  // The second byte is the normal answer; the first is given only when the cell's kind is shared
  // and the caller asks for it. The coordinates outside the grid read cell (0, 0) here; they do
  // not answer none.
  const Case cases[] = {
      {"shared cell, asked", 3, 4, true, 7},
      {"shared cell, not asked", 3, 4, false, 9},
      {"plain cell, asked", 0, 0, true, 2},
      {"x 128 reads 0", 128, 0, true, 2},
      {"z 200 reads 0", 0, 200, false, 2},
      {"negative x reads 0", -1, 0, true, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(GetCellNodeByte(c.x, c.z, c.useSharedKind), c.node) << c.name;
}

TEST_F(RouteNodeQueriesTest, ANodeIsFirmlyHeldFromBalance85OnItsSidesWay) {
  struct Case {
    int8_t front;
    int32_t side;
    bool held;
  };
  // The sign of the balance tells the side: side 0 holds from 85 up, side 1 from -85 down, and 84
  // or -84 is not enough. -128 is included because its positive counterpart does not fit in
  // int8_t.
  const Case cases[] = {
      {85, 0, true}, {84, 0, false}, {127, 0, true}, {-85, 0, false},
      {-85, 1, true}, {-84, 1, false}, {-128, 1, true}, {85, 1, false},
  };
  BattleRouteNodeRecord& node = data_->routeNodes[12];
  for (const Case& c : cases) {
    node.front = c.front;
    EXPECT_EQ(IsNodeBalanceAbove84(&node, c.side), c.held) << int{c.front} << " side " << c.side;
  }
  EXPECT_FALSE(IsNodeBalanceAbove84(nullptr, 0));
}

TEST(RouteNodeQueriesNoBlockTest, WithoutABattleEveryQueryAnswersNone) {
  const BattleDataBlock* before = GetBattleDataBlock();
  // The block pointer is global, so it is saved first and put back at the end; a test running
  // later could otherwise find no battle.
  SetBattleDataBlock(nullptr);
  // Starting at -1 shows that the query writes 0 to both outputs even without a block.
  int32_t x = -1;
  int32_t z = -1;
  GetRouteNodeCell(5, &x, &z);
  EXPECT_FALSE(FindRouteNodeLink(1, 3));
  EXPECT_FALSE(IsRouteNodeState3Or4(6));
  EXPECT_FALSE(IsRouteNodeState5(8));
  EXPECT_EQ(GetCellNodeByte(1, 1, true), kBattleNoRouteNode);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 0);
  SetBattleDataBlock(const_cast<BattleDataBlock*>(before));
}

}  // namespace

TEST_F(RouteNodeQueriesTest, ANodeIsUsableInAStateBelowSixAndNotClosed) {
  data_->routeNodes[5].state = 5;
  data_->routeNodes[6].state = 6;
  data_->routeNodes[7].barrier = kRouteNodeClosed;
  struct Case {
    int32_t node;
    bool usable;
    bool closed;
  };
  // State and barrier are separate tests: node 6 fails by its state without being closed, node 7
  // by its barrier. Node 0 answers false to both, as do the numbers outside the nodes.
  const Case cases[] = {{5, true, false}, {6, false, false}, {7, false, true},
                        {0, false, false}, {128, false, false}, {-1, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsRouteNodeUsable(c.node), c.usable) << c.node;
    EXPECT_EQ(IsRouteNodeClosed(c.node), c.closed) << c.node;
  }
}

TEST_F(RouteNodeQueriesTest, ABaseBordersASideByANeighbourItOwnsInTheWorld) {
  BattleRouteMap(data_.get()).Base(3, 10, 10, 0, 1, {}).Base(4, 12, 10, 0, 0, {});
  // The link is stored only on base 3 and in slot 2, so the search has to go past the slots before
  // it.
  data_->bases[3].neighbours[2] = 4;
  EXPECT_TRUE(BordersSideBase(3, 0));
  EXPECT_FALSE(BordersSideBase(3, 1));
  data_->bases[4].position[0] = -5.0f;  // out of the battle world
  EXPECT_FALSE(BordersSideBase(3, 0));
  // Back to the middle of cell 12, so that the next false comes from the neighbour number alone.
  data_->bases[4].position[0] = 12500.0f;
  data_->bases[3].neighbours[2] = 200;  // a slot naming no base
  EXPECT_FALSE(BordersSideBase(3, 0));
  EXPECT_FALSE(BordersSideBase(20, 0));
  EXPECT_FALSE(BordersSideBase(3, 2));
}
