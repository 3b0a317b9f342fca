// Route steps over the route-node tables: the next node toward a goal,
// the node-join test, the closed-passage walk, the record state tests and
// the table readers with and without a column reset during a build.

#include "game/battle/sim/route_node_steps.h"

#include <gtest/gtest.h>

#include <utility>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/route_node_queries.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

constexpr uint16_t kStepsNoRoute = 0xFFFF;

// A line of nodes 1-2-3-4 a cell apart, node 7 on its own.
class RouteNodeStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.columnStart = kBattleRouteNodes;
    BattleRouteMap(data_.get()).Node(1, 10, 10).Node(2, 11, 10).Node(3, 12, 10).Node(4, 13, 10).Node(7, 40, 40);
    BattleRouteMap(data_.get()).Chain({1, 2, 3, 4});
    savedFlags_ = GetGameModeState()->flagsA.exchange(0);
  }
  void TearDown() override { GetGameModeState()->flagsA.store(savedFlags_); }

  uint8_t* LinkOf(int32_t from, int32_t to) {
    for (auto& link : data_->routeNodes[from].links) {
      if (link[0] == to) return link;
    }
    return nullptr;
  }
  int32_t Next(int32_t a, int32_t g, int32_t table = kRouteTableA, bool noBuild = false) {
    return NextAreaToward(data_.get(), &state_, a, g, table, noBuild);
  }

  ScopedBattleData data_;
  RouteBuildState state_{};
  uint32_t savedFlags_ = 0;
};

TEST_F(RouteNodeStepsTest, TheNextNodeLiesOnTheCheapestWay) {
  RebuildRouteTables(data_.get(), &state_);
  struct Case {
    const char* name;
    int32_t a;
    int32_t g;
    int32_t next;
  };
  const Case cases[] = {
      {"at the goal", 3, 3, 3},
      {"a direct link", 1, 2, 2},
      {"two nodes on", 1, 4, 2},
      {"the other way", 4, 1, 3},
      {"an unreachable goal", 1, 7, kBattleNoRouteNode},
      {"from an unreachable node", 7, 1, kBattleNoRouteNode},
      {"a start outside the nodes", 200, 1, kBattleNoRouteNode},
      {"a goal outside the nodes", 1, 200, kBattleNoRouteNode},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Next(c.a, c.g), c.next) << c.name;
    EXPECT_EQ(Next(c.a, c.g, kRouteTableB), c.next) << c.name << " (table B)";
  }
}

TEST_F(RouteNodeStepsTest, DuringABuildAnUnbuiltGoalHasNoNextNodeUnlessTheCheckIsWaived) {
  RebuildRouteTables(data_.get(), &state_);
  RestartRouteTableBuild(&state_);
  EXPECT_EQ(Next(1, 4), kBattleNoRouteNode);
  // A direct link needs no table.
  EXPECT_EQ(Next(1, 2), 2);
  // Waived, the goal's column is built at once and read.
  EXPECT_EQ(Next(1, 4, kRouteTableA, true), 2);
  EXPECT_NE(state_.rows[4], 0);
  EXPECT_EQ(Next(1, 4), 2);
  EXPECT_EQ(Next(1, 4, kRouteTableB), kBattleNoRouteNode);
}

TEST_F(RouteNodeStepsTest, OfEqualWaysTheFirstLinkSlotWinsAndTableAWantsALinkKind) {
  // A diamond: node 10 reaches node 13 through 11 or 12 at the same cost;
  // 10's first slot leads to 11.
  BattleRouteMap(data_.get()).Node(10, 20, 10).Node(11, 21, 9).Node(12, 21, 11).Node(13, 22, 10);
  BattleRouteMap(data_.get()).Link(10, 11).Link(10, 12).Link(11, 13).Link(12, 13);
  RebuildRouteTables(data_.get(), &state_);
  ASSERT_EQ(data_->routeNodes[11].rows[kRouteTableA][13], data_->routeNodes[12].rows[kRouteTableA][13]);
  EXPECT_EQ(Next(10, 13), 11);
  EXPECT_EQ(Next(10, 13, kRouteTableB), 11);
  // The slots swapped, the other way is the first.
  auto& links = data_->routeNodes[10].links;
  for (int32_t i = 0; i < kRouteLinkBytes; ++i) std::swap(links[0][i], links[1][i]);
  EXPECT_EQ(Next(10, 13), 12);
  // A link of no kind is only walked by table B.
  LinkOf(10, 12)[kRouteLinkKindByte] = 0;
  EXPECT_EQ(Next(10, 13), 11);
  EXPECT_EQ(Next(10, 13, kRouteTableB), 12);
  // A closed link is walked by neither.
  LinkOf(10, 12)[kRouteLinkOpenByte] = 0;
  EXPECT_EQ(Next(10, 13, kRouteTableB), 11);
}

TEST_F(RouteNodeStepsTest, AGateOnStageGroundIsOnlyASecondChoiceUnderStageSurfaces) {
  // Goal 3; node 2 is a gate right next to it, node 5 farther but
  // ordinary; both are cheaper from the goal than the start, node 1.
  auto place = [this](int32_t node, float x, float z, int32_t state) {
    BattleRouteNodeRecord& record = data_->routeNodes[node];
    record.position[0] = x;
    record.position[2] = z;
    record.state = state;
  };
  place(3, 10500.0f, 500.0f, 0);
  place(2, 10700.0f, 500.0f, kRouteNodeGateState);
  place(5, 10500.0f, 2500.0f, 0);
  place(1, 10600.0f, 6500.0f, 0);
  BattleRouteMap(data_.get()).Link(1, 5).Link(5, 3);
  // The gate's point stands on a cell of node 8, in state 5.
  BattleRouteMap(data_.get()).Cell(10, 0, kBattleNoRouteNode, 8);
  data_->routeNodes[8].state = kRouteNodeState5;
  RebuildRouteTables(data_.get(), &state_);
  EXPECT_EQ(Next(1, 3), 2);
  GetGameModeState()->flagsA.store(0x4000);
  EXPECT_EQ(Next(1, 3), 5);
  // Only a gate or wall node is put back.
  place(2, 10700.0f, 500.0f, 0);
  RebuildRouteTables(data_.get(), &state_);
  EXPECT_EQ(Next(1, 3), 2);
}

TEST_F(RouteNodeStepsTest, TheWayIsSearchedForAClosedPassage) {
  LinkOf(2, 3)[2] = 1;
  RebuildRouteTables(data_.get(), &state_);
  struct Case {
    const char* name;
    int32_t a;
    int32_t b;
    bool crosses;
  };
  const Case cases[] = {
      {"through the closed passage", 1, 4, true},
      {"ending before it", 1, 2, false},
      {"starting after it", 3, 4, false},
      {"the passage is closed one way only", 4, 1, false},
      {"no way", 1, 7, false},
      {"node 0", 0, 4, false},
      {"the same node", 2, 2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouteCrossesOpenLink(data_.get(), &state_, c.a, c.b, kRouteTableB), c.crosses) << c.name;
  }
}

TEST_F(RouteNodeStepsTest, NodesAreJoinedByALinkOpenAndSharedBothWays) {
  LinkOf(2, 3)[3] = 1;
  struct Case {
    const char* name;
    int32_t a;
    int32_t b;
    bool joined;
  };
  const Case cases[] = {
      {"the same node", 4, 4, true}, {"a shared link", 1, 2, true},        {"its kind byte is 1", 2, 3, false},
      {"no link", 1, 3, false},      {"outside the nodes", 1, 200, false}, {"the same node outside", 128, 128, false},
  };
  for (const Case& c : cases) EXPECT_EQ(AreAreasLinked(c.a, c.b), c.joined) << c.name;
}

TEST_F(RouteNodeStepsTest, NodesAreNearByIdentityPassableLinkOrShortRoute) {
  // Node 5 links to 6 with one of its link bytes clear; node 8 has a second
  // slot toward 3 that is passable behind a closed one.
  BattleRouteMap(data_.get()).Link(5, 6, true).Link(8, 9, true).Link(8, 3, true).Link(8, 3, true);
  LinkOf(5, 6)[kRouteLinkKindByte] = 0;
  data_->routeNodes[8].links[1][kRouteLinkOpenByte] = 0;
  for (auto& node : data_->routeNodes) {
    for (auto& entry : node.backupRows[kRouteTableA]) entry = -1;
  }
  data_->routeNodes[10].backupRows[kRouteTableA][3] = 1499;
  data_->routeNodes[11].backupRows[kRouteTableA][3] = 1500;
  data_->routeNodes[3].backupRows[kRouteTableA][12] = 10;  // only the other way round
  data_->routeNodes[0].backupRows[kRouteTableA][3] = 20;   // what indices out of range read
  struct Case {
    const char* name;
    int32_t n;
    int32_t m;
    bool near;
  };
  const Case cases[] = {
      {"the same node", 3, 3, true},
      {"a passable link from m", 2, 1, true},
      {"a link with its kind byte clear", 6, 5, false},
      {"no link from m, though n links to it", 5, 6, false},
      {"a passable slot behind a closed one", 3, 8, true},
      {"a route distance of 1499", 3, 10, true},
      {"a route distance of 1500", 3, 11, false},
      {"the distance is entry n of m's row", 3, 12, false},
      {"m out of range reads node 0's row", 3, 200, true},
      {"equal indices out of range read node 0", 128, 128, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNodeNear(data_.get(), &state_, c.n, c.m), c.near) << c.name;
  }
  EXPECT_TRUE(IsNodeNear(nullptr, &state_, 4, 4)) << "identity needs no block";
  EXPECT_FALSE(IsNodeNear(nullptr, &state_, 4, 3));
}

TEST_F(RouteNodeStepsTest, AOneWayLinkMakesTheTablesAsymmetric) {
  // Node 7 links to 1 and 1 does not link back: the search from source 7
  // reaches 1 (entry 7 of node 1's row), the one from source 1 never
  // reaches 7 (entry 1 of node 7's row).
  BattleRouteMap(data_.get()).Link(7, 1, true);
  RebuildRouteTables(data_.get(), &state_);
  const uint16_t intoOne = GetRouteNodeTableEntry(data_.get(), &state_, 1, 7);
  EXPECT_LT(intoOne, kStepsNoRoute);
  EXPECT_EQ(intoOne, static_cast<uint16_t>(data_->routeNodes[1].rows[kRouteTableA][7]));
  EXPECT_EQ(GetRouteNodeTableEntry(data_.get(), &state_, 7, 1), kStepsNoRoute);
  EXPECT_EQ(GetRouteNodeTableEntryIn(data_.get(), &state_, kRouteTableB, 1, 7),
            static_cast<uint16_t>(data_->routeNodes[1].rows[kRouteTableB][7]));
  EXPECT_EQ(GetRouteNodeTableEntryIn(data_.get(), &state_, kRouteTableB, 7, 1), kStepsNoRoute);
  EXPECT_EQ(GetRouteNodeTableEntryIn(data_.get(), &state_, 2, 1, 7), kStepsNoRoute) << "no third table";
}

TEST_F(RouteNodeStepsTest, RecordsOnGateOrWallNodes) {
  data_->routeNodes[6].state = kRouteNodeGateState;
  data_->routeNodes[9].state = kRouteNodeWallState;
  struct Case {
    uint8_t node;
    bool gateOrWall;
  };
  const Case cases[] = {{6, true}, {9, true}, {1, false}, {kBattleNoRouteNode, false}, {250, false}};
  for (const Case& c : cases) {
    GroupAiRecord group{};
    group.node = c.node;
    UnitRuntimeRecord unit{};
    unit.node = c.node;
    EXPECT_EQ(IsTargetRouteNodeState3Or4(&group), c.gateOrWall) << int{c.node};
    EXPECT_EQ(IsUnitRouteNodeState3Or4(&unit), c.gateOrWall) << int{c.node};
  }
  EXPECT_FALSE(IsTargetRouteNodeState3Or4(nullptr));
  EXPECT_FALSE(IsUnitRouteNodeState3Or4(nullptr));
}

TEST_F(RouteNodeStepsTest, TableReadersTakeTheCopyDuringABuildUnlessAskedToReset) {
  RebuildRouteTables(data_.get(), &state_);
  const BattleRouteNodeRecord* four = &data_->routeNodes[4];
  const uint16_t built = ReadFirstRouteTableEntry(data_.get(), &state_, four, 1, false);
  const uint16_t builtB = ReadSecondRouteTableEntry(data_.get(), &state_, 1, four, false);
  ASSERT_NE(built, kStepsNoRoute);
  ASSERT_NE(builtB, kStepsNoRoute);
  // Node 4 loses its link; the build starts over.
  LinkOf(3, 4)[3] = 0;
  LinkOf(4, 3)[3] = 0;
  RestartRouteTableBuild(&state_);
  EXPECT_EQ(ReadFirstRouteTableEntry(data_.get(), &state_, four, 1, false), built);
  EXPECT_EQ(ReadSecondRouteTableEntry(data_.get(), &state_, 1, four, false), builtB);
  EXPECT_EQ(ReadFirstRouteTableEntry(data_.get(), &state_, four, 1, true), kStepsNoRoute);
  EXPECT_EQ(ReadSecondRouteTableEntry(data_.get(), &state_, 1, four, true), kStepsNoRoute);
  EXPECT_NE(state_.rows[1], 0);
  EXPECT_NE(state_.columns[1], 0);
  // Once complete the tables themselves are read; no record reads none.
  RebuildRouteTables(data_.get(), &state_);
  EXPECT_EQ(ReadFirstRouteTableEntry(data_.get(), &state_, four, 1, false), kStepsNoRoute);
  EXPECT_EQ(ReadFirstRouteTableEntry(data_.get(), &state_, &data_->routeNodes[2], 200, false),
            static_cast<uint16_t>(data_->routeNodes[2].rows[kRouteTableA][0]));
  EXPECT_EQ(ReadFirstRouteTableEntry(data_.get(), &state_, nullptr, 1, false), kStepsNoRoute);
}

}  // namespace

// The withdrawal test of the army AI: side 0 walking the line 1-2-3-4,
// with node 3 holding a base.
TEST_F(RouteNodeStepsTest, AWayIsBlockedByAHostileBaseAClosedPassageOrNoWay) {
  data_->sides[0].relationMask = 0x2;
  data_->routeNodes[3].base = 6;
  data_->routeNodes[3].owner = 1;
  RebuildRouteTables(data_.get(), &state_);
  struct Case {
    const char* name;
    int32_t a;
    int32_t b;
    uint8_t baseOwner;
    bool closePassage;
    bool blocked;
  };
  const Case cases[] = {
      {"through the enemy's base", 1, 4, 1, false, true},
      {"into the enemy's base", 2, 3, 1, false, true},
      {"through an own base", 1, 4, 0, false, false},
      {"through a base of no side", 1, 4, 2, false, false},
      {"a closed passage", 1, 2, 1, true, true},
      {"no way", 1, 7, 1, false, true},
      {"node 0", 0, 4, 1, false, false},
      {"the same node", 3, 3, 1, false, false},
      {"a goal out of range", 1, 200, 1, false, true},
  };
  for (const Case& c : cases) {
    data_->routeNodes[3].owner = c.baseOwner;
    LinkOf(1, 2)[2] = c.closePassage ? 1 : 2;
    EXPECT_EQ(IsRouteBlocked(data_.get(), &state_, 0, c.a, c.b, 0), c.blocked) << c.name;
  }
  EXPECT_FALSE(IsRouteBlocked(nullptr, &state_, 0, 1, 4, 0));
}

// A base node whose owner no step of the battle's start gave (its base
// outside the world, say) holds no side: side 1's way through it is open,
// as side 0's is.
TEST_F(RouteNodeStepsTest, ABaseNodeNoStepGaveAnOwnerBlocksNeitherSide) {
  data_->sides[0].relationMask = 0x2;
  data_->sides[1].relationMask = 0x1;
  data_->routeNodes[3].base = 6;
  RebuildRouteTables(data_.get(), &state_);
  EXPECT_EQ(data_->routeNodes[3].owner, kBattleNoSide);
  EXPECT_FALSE(IsRouteBlocked(data_.get(), &state_, 1, 1, 4, 0));
  EXPECT_FALSE(IsRouteBlocked(data_.get(), &state_, 0, 1, 4, 0));
}

TEST_F(RouteNodeStepsTest, AWayEntersAnEnemyBaseOnlyThroughItsClosedGate) {
  // The crossing 2 -> 3 passes the gate of map slot 5, which stands at base
  // 6 on node 3.
  data_->sides[0].relationMask = 0x2;
  data_->routeNodes[3].base = 6;
  data_->mapSlots[5].base = 6;
  RebuildRouteTables(data_.get(), &state_);
  struct Case {
    const char* name;
    int32_t a;
    int32_t b;
    int32_t baseOwner;
    uint8_t gateOpenByte;
    bool enters;
  };
  const Case cases[] = {
      {"through the enemy's closed gate", 1, 4, 1, 1, true},
      {"into the enemy's closed gate", 2, 3, 1, 1, true},
      {"the gate open", 1, 4, 1, 2, false},
      {"an own base", 1, 4, 0, 1, false},
      {"a base of no side", 1, 4, 2, 1, false},
      {"no way at all", 1, 7, 1, 1, false},
      {"node 0", 0, 4, 1, 1, false},
      {"the same node", 3, 3, 1, 1, false},
      {"a goal out of range", 1, 200, 1, 1, false},
  };
  for (const Case& c : cases) {
    data_->bases[6].owner = c.baseOwner;
    LinkOf(2, 3)[1] = 5;
    LinkOf(2, 3)[2] = c.gateOpenByte;
    EXPECT_EQ(RouteEntersEnemyBase(data_.get(), &state_, c.a, c.b, 0), c.enters) << c.name;
  }
  // A side without a hostility mask fights nobody.
  data_->bases[6].owner = 1;
  EXPECT_FALSE(RouteEntersEnemyBase(data_.get(), &state_, 1, 4, 2));
  EXPECT_FALSE(RouteEntersEnemyBase(nullptr, &state_, 1, 4, 0));
}

namespace {

// Side 1's base 0 stands on node 3; sides 0 and 1 fight each other.
class RetreatNodeTest : public RouteNodeStepsTest {
 protected:
  void SetUp() override {
    RouteNodeStepsTest::SetUp();
    data_->sides[0].relationMask = 0x2;
    data_->sides[1].relationMask = 0x1;
    data_->routeNodes[3].base = 0;
    data_->bases[0].owner = 1;
    data_->routeNodes[3].owner = 1;
  }
};

}  // namespace

TEST_F(RetreatNodeTest, TheRetreatNodeIsTheCheapestOpenEntryOfTheSide) {
  // Entries: 0 names node 4 (past side 1's base for side 0), 1 node 2 for
  // side 1 only, 2 node 7 (no way), 3 none.
  for (BattleAreaEntry& entry : data_->areas) entry = BattleAreaEntry{0x80, 20, {0, 0}};
  data_->areas[0] = BattleAreaEntry{4, 20, {0, 0}};
  data_->areas[1] = BattleAreaEntry{2, 20, {1, 0}};
  data_->areas[2] = BattleAreaEntry{7, 20, {2, 2}};
  RebuildRouteTables(data_.get(), &state_);
  const hxgl::S_VECTOR4 fallback{1.0f, 2.0f, 3.0f, 1.0f};
  hxgl::S_VECTOR4 point;
  int32_t node = -1;
  // Side 0 from node 1: node 2 is barred to it, node 4 lies past an enemy
  // base but is still the only reachable choice.
  EXPECT_TRUE(ChooseRetreatNode(data_.get(), &state_, 0, fallback, 1, &point, &node));
  EXPECT_EQ(node, 4);
  EXPECT_FLOAT_EQ(point.x, data_->routeNodes[4].position[0]);
  // Side 1 may use node 2, which is cheaper and open.
  EXPECT_TRUE(ChooseRetreatNode(data_.get(), &state_, 1, fallback, 1, &point, &node));
  EXPECT_EQ(node, 2);
  // An entry whose base is the other side's, or closed, takes no part.
  data_->areas[0].base = 0;
  EXPECT_FALSE(ChooseRetreatNode(data_.get(), &state_, 0, fallback, 1, &point, &node));
  EXPECT_EQ(node, 1);
  EXPECT_FLOAT_EQ(point.y, 2.0f);
  EXPECT_FALSE(ChooseRetreatNode(data_.get(), &state_, 2, fallback, 1, &point, &node)) << "no side";
  EXPECT_FALSE(ChooseRetreatNode(data_.get(), &state_, 0, fallback, 128, &point, &node)) << "no node";
  EXPECT_EQ(node, 128);
}
