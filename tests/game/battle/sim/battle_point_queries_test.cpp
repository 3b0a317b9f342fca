/*
 * Tests the lookups that turn a battle-space point into route nodes, an allowed placement or a
 * ground-snapped spawn, plus the rings that hand out free unit, army, detachment and group
 * indices. The tests lay a small route map over scoped battle data, run a query and compare its
 * return value with what it wrote to its out parameters. Route cells are 1,000 units wide and
 * walk-map cells 100, so both scales appear in the sample points. The spawn tests also replace
 * engine services with lambdas that read one global stage description, which has to be filled in
 * before the query runs.
 */
#include "game/battle/sim/battle_point_queries.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/scoped_services.h"

#include "game/battle/sim/sort_group_unit_work.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// A diagonal splits the route cell. The kind picks the diagonal and the side that belongs to the
// first node; the rest of the cell belongs to the second node.
struct HalfCase {
  int32_t kind;
  float x, z;  // inside cell (0, 0)
  bool inHalf;
};

// The second node is reported on both sides of the diagonal, while the first is reported only
// inside its half. Callers can therefore prefer the first and fall back to the second.
TEST(BattlePointQueriesTest, TheCellHalfChoosesTheFirstRouteNode) {
  ScopedBattleData data;
  // Several samples sit on or next to the diagonal. For kind 1, 600 + 400 = 1000 is in and 500 +
  // 499 = 999 is out. Kinds 0 and 6 have no half, so even the cell centre is refused.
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
    // Starting at -1 makes a second node that was not written fail the check against 9.
    int32_t second = -1;
    int32_t first = -1;
    GetPointRouteNodes(point, &second, &first);
    EXPECT_EQ(second, 9);
    EXPECT_EQ(first, c.inHalf ? 7 : kBattleNoRouteNode);
  }
}

// A placement takes the node of the cell under the point: x 3500 and z 4500 fall in cell (3, 4),
// whose sole node is 12. A cell without nodes refuses the point just as a cell off the network
// does.
TEST(BattlePointQueriesTest, PlacementNeedsTheBattleBoundsAndARoutedCell) {
  ScopedBattleData data;
  BattleRouteMap(data.get()).Cell(3, 4, kBattleNoRouteNode, 12).Cell(5, 4, 20, 21, 5).Cell(6, 4, kBattleNoRouteNode,
                                                                                          kBattleNoRouteNode);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The bounds are half-open: 128000 is already outside. The value -1 needs a real bounds check,
  // because -1 / 1000 truncates to column 0, and NaN fails every ordered comparison, so a test
  // written as "x < 0" would let it through.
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
    // A refused point must leave the caller with -1, not with the node of some neighbouring cell.
    int32_t node = -1;
    float adjusted[4] = {};
    EXPECT_EQ(TestPointPlacement(point, &node, adjusted), c.placed);
    EXPECT_EQ(node, c.node);
    // The adjusted point keeps x but is put on height 0: the first case goes in with y 70 and
    // comes back with 0.
    if (c.placed) {
      EXPECT_EQ(adjusted[0], c.x);
      EXPECT_EQ(adjusted[1], 0.0f);
    }
  }
}

// The ring is first in, first out. Indices come out from the head and returned ones join behind
// those still waiting.
TEST(BattlePointQueriesTest, TheUnitQueueHandsOutAndTakesBackIndicesInRingOrder) {
  ScopedBattleData data;
  BattleUnitIndexQueues* queues = &data->unitQueues;
  *queues = BattleUnitIndexQueues{};
  EXPECT_EQ(PopUnitRing(queues), kBattleNoUnit) << "not set up";
  // A zeroed queue has no room, so the push is dropped and the count stays 0.
  PushUnitRing(queues, 3);
  EXPECT_EQ(CountFreeUnits(queues), 0);

  QueueUnitIndices(queues, 3);
  EXPECT_EQ(CountFreeUnits(queues), 3);
  EXPECT_EQ(PopUnitRing(queues), 0);
  EXPECT_EQ(PopUnitRing(queues), 1);
  // Index 2 is still waiting here, so the returned 0 comes out after it. The two invalid pushes
  // below must not take up an entry, or the third pop would not find the ring empty.
  PushUnitRing(queues, 0);
  PushUnitRing(queues, kBattleUnits);  // not a unit
  PushUnitRing(queues, -1);
  EXPECT_EQ(PopUnitRing(queues), 2);
  EXPECT_EQ(PopUnitRing(queues), 0);
  EXPECT_EQ(PopUnitRing(queues), kBattleNoUnit);
  PushUnitRing(queues, 1);
  PushUnitRing(queues, 2);
  PushUnitRing(queues, 0);
  // With three entries waiting in a ring of three, a further push is dropped and does not
  // overwrite the oldest one.
  PushUnitRing(queues, 5);  // full
  EXPECT_EQ(CountFreeUnits(queues), 3);

  // A damaged ring (a saved head or capacity out of range) hands out
  // nothing outside its entries: a head past the ring starts again at its
  // first entry.
  queues->rings[kUnitQueueRing].head = 999;
  // In proper order 1 would come next, as it was pushed first. The answer 0 shows that the read
  // fell back to the first entry, where the last push had wrapped round to.
  EXPECT_EQ(PopUnitRing(queues), 0);
  // A capacity beyond the entry array makes the whole ring count as empty, for the pop as well as
  // for the count.
  queues->rings[kUnitQueueRing].capacity = 1000;
  EXPECT_EQ(PopUnitRing(queues), kBattleNoUnit);
  EXPECT_EQ(CountFreeUnits(queues), 0);

  // Setting up again rebuilds the ring completely, so the damaged capacity above does not survive
  // it.
  QueueUnitIndices(queues, 0);
  EXPECT_EQ(CountFreeUnits(queues), kBattleUnits) << "no unit count means all 150";
}

// One set-up call fills the army and detachment rings along with the unit ring. Each starts at its
// own first index, so a popped value is already a table index and needs no offset.
TEST(BattlePointQueriesTest, FreshBattleRingsHandOutTheirArmiesAndGroupsInOrder) {
  ScopedBattleData data;
  BattleUnitIndexQueues* queues = &data->unitQueues;
  QueueUnitIndices(queues, kBattleUnits);
  struct Case {
    int32_t ring;
    int32_t first;
  };
  for (const Case& c : {Case{kFirstArmyRing, 120}, Case{kSideZeroDetachmentRing, 182},
                        Case{kSideOneDetachmentRing, 202}}) {
    SCOPED_TRACE(c.ring);
    // The last argument is the value to answer with when the ring is empty, which lets one pop
    // function serve rings of different index types.
    for (int32_t i = 0; i < kArmyRingCapacity; ++i) EXPECT_EQ(PopIndexRing(queues, c.ring, kBattleNoArmy), c.first + i);
    EXPECT_EQ(PopIndexRing(queues, c.ring, kBattleNoArmy), kBattleNoArmy);
    // After the ring has been drained, a single returned index must be the next one handed out.
    PushIndexRing(queues, c.ring, c.first + 5);
    EXPECT_EQ(PopIndexRing(queues, c.ring, kBattleNoArmy), c.first + 5);
  }
  EXPECT_EQ(PopIndexRing(queues, 1, kBattleNoArmy), kBattleNoArmy) << "the groups have their own ring";
  EXPECT_EQ(PopIndexRing(queues, kUnitIndexQueues, kBattleNoArmy), kBattleNoArmy);
  // Group indices live in a separate ring that the unit set-up does not fill, so it has its own
  // reset.
  ResetFreeGroupRing(data.get());
  for (int32_t g = 0; g < 3; ++g) EXPECT_EQ(data->freeGroups.Pop(), g);
}

// The setter checks the point, the army index and the army's state before writing, and a refusal
// leaves position and angle both as they were.
TEST(BattlePointQueriesTest, AnArmysTargetMustLieInsideTheBattle) {
  ScopedBattleData data;
  BattleArmyRecord& army = data->armies[9];
  army.side = 1;
  // Both horizontal axes end before 128000. A height below zero is refused too, and so is NaN.
  const float outside[][4] = {
      {-50.0f, 0.0f, 200.0f, 1.0f},  {128000.0f, 0.0f, 200.0f, 1.0f}, {200.0f, 0.0f, 128000.0f, 1.0f},
      {200.0f, -3.0f, 200.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 200.0f, 1.0f},
  };
  for (const auto& point : outside) {
    SetArmyTargetPosition(point, 9, 0.5f);
    EXPECT_EQ(army.position[0], 0.0f) << "a point outside the battle moves nothing";
    EXPECT_EQ(army.angle, 0.0f);
  }
  // The w of 0 is deliberate: the stored position must get w 1 whatever the caller passed. Unlike
  // a placement, the height 5 is kept.
  const float near[4] = {127999.0f, 5.0f, 20.0f, 0.0f};
  SetArmyTargetPosition(near, 9, 0.5f);
  EXPECT_EQ(army.position[0], 127999.0f);
  EXPECT_EQ(army.position[1], 5.0f);
  EXPECT_EQ(army.position[3], 1.0f);
  EXPECT_EQ(army.angle, 0.5f);

  // A valid point, so the refusals below come from the army's state alone; x must stay 127999 and
  // not become 10.
  const float other[4] = {10.0f, 0.0f, 20.0f, 1.0f};
  army.flags = 0x4;  // withdrawn
  SetArmyTargetPosition(other, 9, 0.0f);
  EXPECT_EQ(army.position[0], 127999.0f);
  army.flags = 0;
  army.side = kBattleNoSide;
  SetArmyTargetPosition(other, 9, 0.0f);
  EXPECT_EQ(army.position[0], 127999.0f);
  SetArmyTargetPosition(other, kBattleArmies, 0.0f);  // no such army: nothing
}

// The tables are filled with wrong values first, since a freshly made object could pass some of
// these checks by chance.
TEST(SortGroupUnitWorkTest, ConstructionIndexesTheEntriesAndEmptiesTheLists) {
  auto work = std::make_unique<SortGroupUnitWork>();
  work->groupResults[0] = 5;
  work->unitResults[0] = 5;
  ConstructPositionTables(work.get());
  // A group entry knows its own index from the start, while a unit entry begins without a group.
  EXPECT_EQ(work->groups[599].groupIndex, 599);
  EXPECT_EQ(work->groups[0].slotState, 0);
  EXPECT_EQ(work->units[149].groupIndex, kBattleNoGroup);
  // A result list ends at its first end marker, so a marker in entry 0 is what makes it empty.
  EXPECT_EQ(work->groupResults[0], kSortResultEnd);
  EXPECT_EQ(work->unitResults[0], kSortResultEnd);
}

}  // namespace

// ------------------------------------------------------------ spawn point checks

namespace {

// The stage the spawn checks see: walk-map marks per 100-unit cell, one
// closed cell class in one 1,000-unit column, fixed heights.
struct SpawnStage {
  // A mark on map 0 lets the spawn take the collision height; a mark on map 1 refuses it unless
  // map 0 is marked as well.
  std::vector<std::array<int32_t, 3>> marks;  // map, x cell, z cell
  // The default -1 matches no column for points with x at or above 0.
  int32_t closedColumn = -1;                   // x / 1000 whose class is 13
  // A height of 0 stands for no surface found, which is how the snap tests switch to the terrain.
  float collision = 300.0f;
  float terrain = 40.0f;
  float deploy = 800.0f;
  // Records the height the last collision query was made from; -1 means no query was made.
  float lastCollisionProbeY = -1.0f;
};
// Global because the service lambdas capture nothing and have no other way to reach the test's
// data.
SpawnStage g_spawnStage;

// Gives every spawn test the same route network and replaced services. A test varies only the
// stage description, the mode flags and the battle type.
class SpawnPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stage outlives a test, so marks or heights left by the previous one have to go first.
    g_spawnStage = SpawnStage{};
    GetGameModeState()->flagsA.store(0);
    services_->stageWalkMapMarked = [](int32_t map, int32_t x, int32_t z) {
      for (const auto& mark : g_spawnStage.marks) {
        if (mark[0] == map && mark[1] == x && mark[2] == z) return true;
      }
      return false;
    };
    services_->collisionHeightAt = [](const hxgl::S_VECTOR4* p) {
      g_spawnStage.lastCollisionProbeY = p->y;
      return g_spawnStage.collision;
    };
    services_->terrainHeightAt = [](const hxgl::S_VECTOR4*) { return g_spawnStage.terrain; };
    services_->deployHeightAt = [](const hxgl::S_VECTOR4*) { return g_spawnStage.deploy; };
    // Closes a whole 1,000-unit column whatever z is: with closedColumn 1, any x from 1000 up to
    // 2000 answers 13.
    services_->stageCellClass = [](const hxgl::S_VECTOR4* p) -> int32_t {
      return static_cast<int32_t>(p->x / 1000.0f) == g_spawnStage.closedColumn ? 13 : 0;
    };
    // Node 1 is the spawn's own node, linked open to 2, with a half-open
    // link (2, 1) to 6; node 2 lies in a closed zone; node 7 is special;
    // node 8 is base 0's node.
    BattleRouteMap(data_.get())
        .Link(1, 2)
        .Cell(1, 1, kBattleNoRouteNode, 1)
        .Cell(2, 1, kBattleNoRouteNode, 2)
        .Cell(3, 1, kBattleNoRouteNode, 3)
        .Cell(4, 1, 2, 3, 1)
        .Cell(5, 1, 3, 1, 5)
        .Cell(6, 1, 2, 3, 5)
        .Cell(7, 1, kBattleNoRouteNode, 7)
        .Cell(8, 1, kBattleNoRouteNode, 8)
        .Cell(9, 1, kBattleNoRouteNode, 6)
        .Cell(10, 1, kBattleNoRouteNode, 0)
        .Node(7, 7, 1, 5);
    // Slot 0 is the link to 2; then 6 half open, 7 and 8 open.
    BattleRouteNodeRecord& one = data_->routeNodes[1];
    // Each row is the linked node followed by the two values that decide how open the link is: 2
    // and 2 is open, 2 and 1 only half open.
    const uint8_t slots[3][3] = {{6, 2, 1}, {7, 2, 2}, {8, 2, 2}};
    // Writing starts at slot 1 so the link to node 2 in slot 0 survives.
    for (int32_t i = 0; i < 3; ++i) {
      one.links[i + 1][0] = slots[i][0];
      one.links[i + 1][2] = slots[i][1];
      one.links[i + 1][3] = slots[i][2];
    }
    // The zone matters when node 2 is the spawn's own node. As the target of node 1's link it can
    // still be chosen.
    data_->routeNodes[2].zone = 3;
    data_->routeNodes[8].base = 0;
    // The base stands at (8600, 1600), which shares route cell (8, 1) with the test point (8500,
    // 1500).
    data_->bases[0].position[0] = 8600.0f;
    data_->bases[0].position[2] = 1600.0f;
  }
  // The mode flags are process-wide, so a leftover 0x4000 would change the special-node rule for
  // later tests.
  void TearDown() override { GetGameModeState()->flagsA.store(0); }

  ScopedBattleData data_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

// The cell proposes a node, and the spawn's own node must be that node or have an open link to it.
// At (4900, 1900) the offsets 900 + 900 pass the kind 1 diagonal and give linked node 2; at (4100,
// 1100) they fall short and give node 3, which node 1 does not reach.
TEST_F(SpawnPointTest, TheCellAndTheNodesReachDecideWhichNodeTakesTheSpawn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float x, y, z;
    int32_t node;
    bool accepted;
    int32_t chosen;  // -1: left as it was
    float height;
  } const cases[] = {
      {"own node's cell, terrain, cell centre", 1234.0f, 0.0f, 1111.0f, 1, true, 1, 40.0f},
      {"an open link's node", 2500.0f, 0.0f, 1500.0f, 1, true, 2, 40.0f},
      {"an unlinked node", 3500.0f, 0.0f, 1500.0f, 1, false, -1, 0.0f},
      {"a half-open link does not reach", 9500.0f, 0.0f, 1500.0f, 1, false, -1, 0.0f},
      {"kind 1 in the half: first node", 4900.0f, 0.0f, 1900.0f, 1, true, 2, 40.0f},
      {"kind 1 outside the half: unlinked second", 4100.0f, 0.0f, 1100.0f, 1, false, -1, 0.0f},
      {"kind 5, second is the own node: no collision", 5500.0f, 0.0f, 1500.0f, 1, true, 1, 40.0f},
      {"kind 5 first node: no terrain fallback", 6500.0f, 0.0f, 1500.0f, 1, false, 2, 0.0f},
      {"own node 200 reads as 0", 10500.0f, 0.0f, 1500.0f, 200, true, 0, 40.0f},
      {"own node in a closed zone", 2500.0f, 0.0f, 1500.0f, 2, false, -1, 0.0f},
      {"x at the world's edge", 128000.0f, 0.0f, 1500.0f, 1, false, -1, 0.0f},
      {"negative x", -1.0f, 0.0f, 1500.0f, 1, false, -1, 0.0f},
      {"negative y", 1500.0f, -1.0f, 1500.0f, 1, false, -1, 0.0f},
      {"NaN x", nan, 0.0f, 1500.0f, 1, false, -1, 0.0f},
      {"NaN z", 1500.0f, 0.0f, nan, 1, false, -1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float point[4] = {c.x, c.y, c.z, 1.0f};
    int32_t chosen = -1;
    EXPECT_EQ(ValidateSpawnPoint(point, c.node, false, &chosen, false), c.accepted);
    // The chosen node can be written even on a refusal. At x 6500 node 2 is reachable and
    // reported, but no collision height is available there and this cell allows no terrain
    // fallback.
    EXPECT_EQ(chosen, c.chosen);
    if (c.accepted) {
      EXPECT_EQ(point[1], c.height);
    }
  }
  // Without keeping its place the point moves to the centre of its 100-unit cell: 1234 is in cell
  // 12, so x becomes 12 * 100 + 50 = 1250, and 1111 becomes 1150. The chosen-node pointer may be
  // null.
  float point[4] = {1234.0f, 0.0f, 1111.0f, 1.0f};
  ASSERT_TRUE(ValidateSpawnPoint(point, 1, false, nullptr, false));
  EXPECT_EQ(point[0], 1250.0f);
  EXPECT_EQ(point[2], 1150.0f);
}

TEST_F(SpawnPointTest, StageMarksClassesSpecialNodesAndBasesRefuseOrRedirect) {
  // Static, because the process-wide heap keeps using this memory after the function's stack frame
  // is gone.
  alignas(16) static uint8_t spawnArena[64 * 1024];
  // The battle set-up is created right after this, so the heap has to be ready first.
  ASSERT_TRUE(GetProgramHeap().heap.Init(spawnArena, sizeof(spawnArena)));
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  // Marks use 100-unit cells, so x 1550 is cell 15. The two kind 5 rows differ in the node taken:
  // at 6550 it is linked node 2, which uses the mark's 300, while at 5550 it is the own node 1,
  // which stays on terrain at 40.
  struct Case {
    const char* name;
    float x, z;
    int32_t node;
    bool force;
    uint32_t mode;
    int32_t battleKind;
    std::vector<std::array<int32_t, 3>> marks;
    int32_t closedColumn;
    bool accepted;
    float height;
  } const cases[] = {
      {"first walk map gives the collision height", 1550.0f, 1550.0f, 1, false, 0, 3, {{0, 15, 15}}, -1, true, 300.0f},
      {"refuse bit", 1550.0f, 1550.0f, 1, false, 0, 3, {{1, 15, 15}}, -1, false, 0.0f},
      {"collision mark wins over the refuse bit", 1550.0f, 1550.0f, 1, false, 0, 3, {{0, 15, 15}, {1, 15, 15}}, -1,
       true, 300.0f},
      {"kind 5 first node on a marked cell", 6550.0f, 1550.0f, 1, false, 0, 3, {{0, 65, 15}}, -1, true, 300.0f},
      {"kind 5 own node ignores the collision mark", 5550.0f, 1550.0f, 1, false, 0, 3, {{0, 55, 15}}, -1, true,
       40.0f},
      {"closed cell class", 1550.0f, 1550.0f, 1, false, 0, 3, {}, 1, false, 0.0f},
      {"closed cell class even forced", 1550.0f, 1550.0f, 1, true, 0, 3, {}, 1, false, 0.0f},
      {"special node without its flag", 7500.0f, 1500.0f, 1, false, 0, 3, {{1, 75, 15}}, -1, false, 0.0f},
      {"special node deploys under flag 0x4000", 7500.0f, 1500.0f, 1, false, 0x4000, 3, {{1, 75, 15}}, -1, true,
       800.0f},
      {"base's own cell in an ordinary battle", 8500.0f, 1500.0f, 1, false, 0, 3, {}, -1, false, 0.0f},
      {"base's own cell in a kind-12 battle", 8500.0f, 1500.0f, 1, false, 0, 12, {}, -1, true, 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_spawnStage.marks = c.marks;
    g_spawnStage.closedColumn = c.closedColumn;
    GetGameModeState()->flagsA.store(c.mode);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.battleKind);
    float point[4] = {c.x, 0.0f, c.z, 1.0f};
    int32_t chosen = -1;
    EXPECT_EQ(ValidateSpawnPoint(point, c.node, false, &chosen, c.force), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(point[1], c.height);
    }
  }
  // The last table row left the flags at 0 and no marks, so the flag is set again and the negative
  // deploy height is the one thing that can refuse this point.
  g_spawnStage.deploy = -1.0f;
  GetGameModeState()->flagsA.store(0x4000);
  float point[4] = {7500.0f, 0.0f, 1500.0f, 1.0f};
  EXPECT_FALSE(ValidateSpawnPoint(point, 1, false, nullptr, false)) << "no deploy height";
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// When a surface is found the point moves to the cell centre; without one it stays where it is and
// takes the terrain height. Neither path may mix the two results.
TEST_F(SpawnPointTest, KeepingThePositionMovesThePointOnlyOntoAFoundSurface) {
  struct Case {
    const char* name;
    bool useCollision;
    bool marked;
    float collision;
    bool noTerrain;
    bool acceptUnmarked;
    bool accepted;
    // The refused, unmarked row still expects x 1250: the move to the centre happens before the
    // mark is checked, so a caller must not reuse the point after a refusal.
    float x, y;
  } const cases[] = {
      {"marked surface", true, true, 300.0f, false, false, true, 1250.0f, 300.0f},
      {"unmarked, accepted", true, false, 300.0f, false, true, true, 1250.0f, 300.0f},
      {"unmarked, refused", true, false, 300.0f, false, false, false, 1250.0f, 0.0f},
      {"no surface: terrain, unmoved", true, true, 0.0f, false, false, true, 1234.5f, 40.0f},
      {"no surface, no terrain", true, true, 0.0f, true, false, false, 1234.5f, 0.0f},
      {"without collision: terrain, unmoved", false, true, 300.0f, false, false, true, 1234.5f, 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_spawnStage.marks = c.marked ? std::vector<std::array<int32_t, 3>>{{0, 12, 11}} : std::vector<std::array<int32_t, 3>>{};
    g_spawnStage.collision = c.collision;
    // Cleared per case, so a probe from the previous case cannot satisfy the check below.
    g_spawnStage.lastCollisionProbeY = -1.0f;
    float point[4] = {1234.5f, 0.0f, 1111.0f, 1.0f};
    EXPECT_EQ(SnapToGround(c.useCollision, point, true, c.noTerrain, true, false, c.acceptUnmarked), c.accepted);
    EXPECT_EQ(point[0], c.x);
    EXPECT_EQ(point[1], c.y);
    if (c.useCollision) {
      // The probe starts from a fixed height far above the stage, not from the point's own y of 0.
      EXPECT_EQ(g_spawnStage.lastCollisionProbeY, 30000.0f);
    }
  }
}

// A point off the walk maps has no cell: it is refused where a cell is
// needed (instead of being moved onto a cell made from an undefined
// conversion) and keeps its place where none is.
TEST_F(SpawnPointTest, PointsOffTheWalkMapsAreRefusedWhereTheyNeedACell) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float x, z;
    bool keepPosition;
    bool accepted;
  } const cases[] = {
      {"NaN x", nan, 1500.0f, false, false},
      {"NaN z", 1500.0f, nan, false, false},
      {"infinite x", inf, 1500.0f, false, false},
      {"far beyond the world", 1.0e12f, 1500.0f, false, false},
      {"negative x", -250.0f, 1500.0f, false, false},
      {"at the world's edge", 128000.0f, 1500.0f, false, false},
      {"kept, a surface found off the maps", 1.0e12f, 1500.0f, true, false},
      {"kept, NaN with a surface", nan, 1500.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float point[4] = {c.x, 0.0f, c.z, 1.0f};
    // Unmarked cells are accepted here, so a missing mark is not what refuses these points. Even a
    // kept position needs a cell once a surface is found, as the last two rows show.
    EXPECT_EQ(SnapToGround(true, point, true, false, c.keepPosition, false, true), c.accepted);
    EXPECT_EQ(point[1], 0.0f) << "a refused point gets no height";
  }
  // Kept in place without a surface, the terrain answers as before.
  g_spawnStage.collision = 0.0f;
  // The same x was refused in the table. With no surface and the position kept, no cell is needed,
  // so the terrain height is taken even outside the world.
  float kept[4] = {-250.0f, 0.0f, 1500.0f, 1.0f};
  EXPECT_TRUE(SnapToGround(true, kept, true, false, true, false, false));
  EXPECT_EQ(kept[0], -250.0f);
  EXPECT_EQ(kept[1], 40.0f);
}

}  // namespace
