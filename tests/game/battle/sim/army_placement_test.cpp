// Army and group placement: the route node a group takes in a cell of
// neighbouring nodes, a moved group's units and players, the scatter
// points around an army, and the bases behind a side's front.

#include "game/battle/sim/army_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Links the tests with the stubbed services. A test sets playerArmy and succeedOnTry to steer the
// answers, then reads what the stubs recorded. One trace serves a whole test, so a loop over cases
// must reset the fields it compares before each call.
struct PlacementTrace {
  std::vector<int32_t> removed;
  std::vector<int32_t> placedPlayers;
  int32_t playerArmy = 250;
  int32_t freeTries = 0;
  int32_t succeedOnTry = -1;  // -1: never
  hxgl::S_VECTOR4 lastCandidate{};
};
// The stubs capture nothing, so they reach the running test's trace through this pointer; SetUp
// must set it before a stub can be called.
PlacementTrace* g_placement = nullptr;

class ArmyPlacementTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    g_placement = &trace_;
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    // The exchange clears the mode flags and keeps the old value in one step. TearDown stores it
    // back, which also undoes the flags a test sets itself.
    savedA_ = GetGameModeState()->flagsA.exchange(0);
    services_->removeUnitFromBattle = [](int32_t unit) { g_placement->removed.push_back(unit); };
    services_->placePlayerAt = [](int32_t player, const hxgl::S_VECTOR4&, float) {
      g_placement->placedPlayers.push_back(player);
    };
    // Player 0 alone can be put in an army of the test's choosing. The others answer 250, which
    // matches no army used here.
    services_->playerArmy = [](int32_t player) { return player == 0 ? g_placement->playerArmy : int32_t{250}; };
    services_->groundHeight = [](const hxgl::S_VECTOR4&) { return 42.0f; };
    services_->findFreePointFrom = [](const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* out,
                                      int32_t* outNode) {
      g_placement->lastCandidate = point;
      // The count is compared before it is raised, so succeedOnTry is zero-based: 2 lets the third
      // call succeed and leaves freeTries at 3.
      if (g_placement->freeTries++ != g_placement->succeedOnTry) return false;
      *out = point;
      *outNode = node;
      return true;
    };
  }
  void TearDown() override {
    FreeSimBlock();
    GetGameModeState()->flagsA.store(savedA_);
  }

  // Declared first and so destroyed last, after the battle data and the services have been put
  // away.
  ScopedProgramHeap heap_{kArenaBytes};
  uint32_t savedA_ = 0;
  PlacementTrace trace_;
  ScopedBattleData data_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
};

// Cells are 1000 units wide, so 20900 lies 900 into cell 20 and 900 + 900 reaches node 5's part,
// while 20100 gives 100 + 100 and falls to node 6. An x of 128000 would be cell 128, one past the
// last column. The answer 128 stands for no node.
TEST_F(ArmyPlacementTest, RouteNodeOfACellOfNeighbouringNodes) {
  // Preferred node 3 links to node 5 (slot 0 both ways). Cell (20, 20) is
  // cut between node 5 (its part, x' + z' >= 1000) and node 6; cell
  // (20, 19) of node 3 is the crossing toward both.
  struct Case {
    const char* name;
    float x, z;
    uint8_t partMask;  // the cell's link mask of node 5
    bool mainLinked;   // node 6 linked to node 3, its mask open
    int32_t preferred;
    int32_t expected;
  };
  const Case cases[] = {
      {"the part's node, entered from the preferred", 20900.0f, 20900.0f, 0x1, false, 3, 5},
      {"the part closed toward the preferred", 20900.0f, 20900.0f, 0x0, false, 3, 128},
      {"off the part: the main node", 20100.0f, 20100.0f, 0x1, true, 3, 6},
      {"off the part, main node not linked", 20100.0f, 20100.0f, 0x1, false, 3, 128},
      {"the preferred is the main node", 20100.0f, 20100.0f, 0x0, false, 6, 6},
      {"outside the battle", 128000.0f, 20100.0f, 0x1, true, 3, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilt for each case, or the link from 3 to 6 made by the third case would still be there
    // in the fourth, which expects none.
    ConstructBattleData(data_.get());
    BattleRouteMap map(data_.get());
    // Linked before node 6 so that it gets node 3's slot 0 and node 6 gets slot 1, the order the
    // masks below rely on.
    map.Link(3, 5);
    if (c.mainLinked) map.Link(3, 6);
    map.Cell(20, 20, 5, 6, 1).Cell(20, 19, kBattleNoRouteNode, 3);
    // Cells are indexed as second coordinate * 128 + first. Byte 0 holds the link mask of the
    // cell's part and byte 1 that of its main node, one bit per link slot.
    data_->grid[20 * 128 + 20].baseBytes[0] = c.partMask;
    data_->grid[20 * 128 + 20].baseBytes[1] = 0x1;  // node 6's slot 0 (toward 3 when linked)
    data_->grid[19 * 128 + 20].baseBytes[1] = 0x3;  // node 3's slots toward 5 and 6
    const float point[4] = {c.x, 0.0f, c.z, 1.0f};
    EXPECT_EQ(ChooseRouteNodeAt(point, c.preferred), c.expected);
  }
}

// The occupied mask 0x7 marks three soldiers and the bound mask 0x3 two of them with units, so two
// removals are expected, not three. When player 0 is in the group's army, the player is placed and
// no unit is removed.
TEST_F(ArmyPlacementTest, MovedGroupsSendTheirUnitsOutOrPlaceTheirPlayer) {
  struct Case {
    const char* name;
    uint32_t occupied;
    uint32_t bound;
    uint8_t flags;
    bool players;
    size_t removed;
    size_t placed;
  };
  const Case cases[] = {
      {"units leave to enter again", 0x7, 0x3, 0, false, 2, 0},
      {"soldiers without units stay", 0x7, 0x0, 0, false, 0, 0},
      {"a player's group places the player", 0x7, 0x3, 0, true, 0, 1},
      {"a group out of play is not moved", 0x7, 0x3, kGroupOut, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.removed.clear();
    trace_.placedPlayers.clear();
    BattleGroupRecord& group = data_->groups[40];
    SetupBattleGroupRecord(&group, 40);
    group.army = 9;
    group.occupiedMask = c.occupied;
    group.boundMask = c.bound;
    group.flags = c.flags;
    // Takes each entry off the group's free list and appends it to the index list, keeping the two
    // lists consistent as units 11 and 12 join.
    for (int32_t unit : {11, 12}) {
      const int32_t e = group.freeHead;
      group.freeHead = group.next[e];
      group.entries[e].words[0] = unit;
      group.indexEntries[group.indexCount++] = e;
    }
    trace_.playerArmy = c.players ? 9 : 250;
    const float point[4] = {5000.0f, 0.0f, 6000.0f, 1.0f};
    SetGroupTarget(point, 40, 200, 0.5f);
    EXPECT_EQ(trace_.removed.size(), c.removed);
    EXPECT_EQ(trace_.placedPlayers.size(), c.placed);
    // Checked for groups in play. The node asked for, 200, is out of range and is stored as 127.
    if (c.flags == 0) {
      EXPECT_FLOAT_EQ(group.position[2], 6000.0f);
      EXPECT_EQ(group.node, 127);  // no node: 127
    }
  }
}

TEST_F(ArmyPlacementTest, ScatterPointTriesEightDirectionsOrSixteenForAPlayer) {
  BattleArmyRecord& army = data_->armies[9];
  army.side = 1;
  army.position[0] = 50000.0f;
  army.position[2] = 60000.0f;
  struct Case {
    const char* name;
    bool player;
    int32_t succeedOnTry;
    bool found;
    int32_t tries;
  };
  const Case cases[] = {
      {"every direction blocked", false, -1, false, 8},
      {"a player's army every direction blocked", true, -1, false, 16},
      {"the third direction free", false, 2, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace_.freeTries = 0;
    trace_.succeedOnTry = c.succeedOnTry;
    trace_.playerArmy = c.player ? 9 : 250;
    // The same seed for each case makes a failure repeatable; the checks hold whichever direction
    // is drawn first.
    SetRandomSeed(1);
    hxgl::S_VECTOR4 out{};
    EXPECT_EQ(FindScatterPoint(9, &out), c.found);
    EXPECT_EQ(trace_.freeTries, c.tries);
    EXPECT_FLOAT_EQ(out.y, 42.0f);  // on the ground
    // A failed search still fills the output, with the army's own x and z at ground height.
    if (!c.found) {
      EXPECT_FLOAT_EQ(out.x, 50000.0f);
      EXPECT_FLOAT_EQ(out.z, 60000.0f);
    } else {
      // The direction is random, so the distance in the ground plane is checked instead of the
      // coordinates.
      const float d = std::hypot(out.x - 50000.0f, out.z - 60000.0f);
      EXPECT_NEAR(d, 1000.0f, 0.5f);
    }
  }
  // An army without a side scatters nowhere and asks nothing.
  army.side = kBattleNoSide;
  trace_.freeTries = 0;
  hxgl::S_VECTOR4 out{};
  EXPECT_FALSE(FindScatterPoint(9, &out));
  EXPECT_EQ(trace_.freeTries, 0);
}

TEST_F(ArmyPlacementTest, BasesBehindTheFront) {
  // Side 0 holds bases 0..3, side 1 holds base 4. Base 3 faces base 4;
  // bases 1 and 2 neighbour base 3 (base 1 twice), base 0 only base 1.
  BattleRouteMap map(data_.get());
  for (int32_t b = 0; b < 5; ++b) map.Base(b, b, b, 0, b == 4 ? 1 : 0, {});
  for (int32_t b = 0; b < 5; ++b) data_->bases[b].connected = 1;
  // Writes one direction only, so the facing bases 3 and 4 need two calls.
  const auto link = [&](int32_t a, int32_t b, int32_t slot) { data_->bases[a].neighbours[slot] = uint8_t(b); };
  link(3, 4, 0);
  link(4, 3, 0);
  link(1, 3, 0);
  link(1, 3, 1);
  link(2, 3, 0);
  link(0, 1, 0);

  int32_t list[kBattleBases];
  // Passing 1 lists the bases side 0 owns. With true the front base 3 is left out, giving three;
  // with false it counts, giving four.
  ASSERT_EQ(ListInPlayBasesOfSide(list, 1, true), 3);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[2], 2);
  EXPECT_EQ(ListInPlayBasesOfSide(list, 1, false), 4);

  // Bases 1 (twice) and 2 are behind the front.
  std::vector<int32_t> seen(kBattleBases, 0);
  // Base 1 fills two of the three neighbour entries that lead to base 3, so over 60 seeds it
  // should come up about 40 times against 20.
  for (uint32_t seed = 0; seed < 60; ++seed) {
    SetRandomSeed(seed);
    const int32_t b = ChooseBaseBehindFront(1);
    ASSERT_TRUE(b == 1 || b == 2) << b;
    ++seen[b];
  }
  EXPECT_GT(seen[1], seen[2]);

  // Only the front base left: it is taken without a draw.
  data_->bases[1].owner = data_->bases[2].owner = 1;
  // State 1 takes base 0 out of play. Bases 1 and 2 now belong to side 1, so base 3 is all that
  // side 0 has left.
  data_->bases[0].state = 1;
  // A draw would change the shared seed, so an equal seed afterwards shows that none was made.
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(ChooseBaseBehindFront(1), 3);
  EXPECT_EQ(GetRandomSeed(), seed);
  // No front at all: none, and no draw.
  data_->bases[4].owner = 0;
  data_->bases[1].owner = data_->bases[2].owner = 0;
  for (int32_t b = 0; b < 5; ++b) data_->bases[b].state = 1;
  EXPECT_EQ(ChooseBaseBehindFront(1), kBattleNoBase);
  EXPECT_EQ(GetRandomSeed(), seed);
}

// The stored offset is the target minus the surface's anchor: 5000 - 4000 = 1000 in x, and 1 - 1 =
// 0 in w. Without a surface the offset is x 0 and w 1. Riding needs both the 0x4000 mode flag and
// a node marked as moving ground.
TEST_F(ArmyPlacementTest, AGroupSentOntoMovingGroundKeepsItsOffsetFromTheSurface) {
  BattleRouteMap(data_.get()).Node(8, 5, 6, kRouteNodeMovingGround);
  services_->surfaceUnder = [](const hxgl::S_VECTOR4&) -> int32_t { return 4; };
  services_->surfaceAnchor = [](int32_t surface, hxgl::S_VECTOR4* out) {
    *out = {4000.0f, 100.0f, 5000.0f, 1.0f};
    return surface == 4;
  };
  // Set up once, outside the loop, so the later cases also check that a new target drops the
  // surface recorded by the first.
  SetupBattleGroupRecord(&data_->groups[40], 40);
  const float point[4] = {5000.0f, 150.0f, 6000.0f, 1.0f};
  struct Case {
    const char* name;
    uint32_t modeFlags;
    int32_t node;
    int32_t surface;
    float offsetX;
  };
  const Case cases[] = {
      {"rides the surface", 0x4000, 8, 4, 1000.0f},
      {"surfaces not in use", 0, 8, kGroupAiNoSurface, 0.0f},
      {"ordinary ground", 0x4000, 7, kGroupAiNoSurface, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGameModeState()->flagsA.store(c.modeFlags);
    SetGroupTarget(point, 40, c.node, 0.0f);
    const GroupAiRecord* ai = GetGroupAiRecord(40);
    EXPECT_EQ(ai->surface, c.surface);
    EXPECT_FLOAT_EQ(ai->sixthPoint.x, c.offsetX);
    EXPECT_FLOAT_EQ(ai->sixthPoint.w, c.surface == 4 ? 0.0f : 1.0f);
  }
}

}  // namespace
