// The route, area and cell preparation on small synthetic maps: the route
// nodes' cell lists and the zones' node lists cut from the block's pools,
// the route tables' reset and when it is skipped, the areas' and bases'
// marks on the route nodes, and the blocked-cell bitmap.

#include "game/battle/scene/route_preparation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/switch_table.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Zeroes the three game-mode words the tests below touch or read. They belong to shared state, so
// the fixtures run this around their tests; otherwise a resume or keep flag stored by one test
// would change which steps the next one's preparation performs.
void ClearRouteModeWords() {
  GameModeState* mode = GetGameModeState();
  mode->flagsA.store(0);
  mode->flagsB.store(0);
  mode->setRequestA.store(0);
}

// Copies exactly cellCount entries from the start of the node's list, leaving the capacity out. A
// node whose list is null and whose count is zero yields an empty vector.
std::vector<uint16_t> CellsOf(const BattleRouteNodeRecord& node) {
  return std::vector<uint16_t>(node.cells, node.cells + node.cellCount);
}

class RouteCellListTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearRouteModeWords(); }
  void TearDown() override { ClearRouteModeWords(); }
  // GoogleTest builds a new fixture object for each test, so each one starts on its own battle
  // data.
  ScopedBattleData data_;
};

TEST_F(RouteCellListTest, CellsEnterTheirNodesListsRowByRowAndOutsideCellsNone) {
  // Each call gives a cell's x and z, its two route nodes and optionally its kind; 128 stands for
  // no node. The cells are entered out of grid order, (5, 0) before (0, 0), so the sorted result
  // has to come from the build's own scan.
  BattleRouteMap(data_.get())
      .Cell(5, 0, 3, 4)
      .Cell(0, 0, 3, 128)
      .Cell(1, 1, 4, 3, kCellKindOutside)
      .Cell(2, 2, 7, 128)
      .Cell(3, 3, 128, 3, kCellKindSpecial);
  // Cell (2, 2) names node 7, so without this state the node would be due a list. That separates
  // it from node 9, which has none simply because no cell names it.
  data_->routeNodes[7].state = kRouteNodeUnwalkable;
  BuildRouteCellLists(data_.get());

  const BattleRouteNodeRecord& three = data_->routeNodes[3];
  // A cell is listed as z x 128 + x, so (3, 3) becomes 387. Cell (1, 1) would be 129, but it is of
  // the outside kind and is missing from the lists of both its nodes, 3 and 4.
  EXPECT_EQ(CellsOf(three), (std::vector<uint16_t>{0, 5, 3 * 128 + 3}));
  EXPECT_EQ(three.cellCapacity, 3);
  // The list is a slice of the block's cell pool, so the record must not claim it as its own.
  EXPECT_EQ(three.cellsOwned, 0);
  EXPECT_EQ(CellsOf(data_->routeNodes[4]), (std::vector<uint16_t>{5}));
  // Node 7 is not walkable, node 9 has no cell: no list.
  EXPECT_EQ(data_->routeNodes[7].cells, nullptr);
  EXPECT_EQ(data_->routeNodes[9].cells, nullptr);
  // Cut from the pool front to back, by node.
  EXPECT_EQ(three.cells, &data_->cellPool[0]);
  // Node 3 took entries 0 to 2, so node 4 starts at entry 3.
  EXPECT_EQ(data_->routeNodes[4].cells, &data_->cellPool[3]);
  // Cell (3, 3) is of the special kind and still raises nothing: the mode bit follows the nodes'
  // states, not the cells' kinds.
  EXPECT_EQ(GetGameModeState()->setRequestA.load() & kModeSpecialRouteNodes, 0u);

  // Node 100 has no cell on this map, so its state alone is enough to raise the mode bit.
  data_->routeNodes[100].state = kRouteNodeSpecial;
  BuildRouteCellLists(data_.get());
  EXPECT_NE(GetGameModeState()->setRequestA.load() & kModeSpecialRouteNodes, 0u);
  // A second build lists the same cells again rather than adding to them.
  EXPECT_EQ(CellsOf(data_->routeNodes[3]).size(), 3u);
}

TEST_F(RouteCellListTest, ZonesListTheirWalkableNodesInOrderAndEmptyZonesStayInactive) {
  // Takes all nodes out first, so that only the six set below can enter a zone's list.
  for (BattleRouteNodeRecord& node : data_->routeNodes) node.state = kRouteNodeUnwalkable;
  struct NodeZone {
    int32_t node;
    int32_t state;
    uint8_t zone;
  };
  // State 5 still counts as walkable while state 6 does not, so node 6 must be missing from zone
  // 2. The nodes are given out of order, 9 before 4 and 120 before 30, yet the lists must come out
  // ascending.
  const NodeZone nodes[] = {{9, 0, 2}, {4, 5, 2}, {6, 6, 2}, {1, 0, 0}, {120, 0, 4}, {30, 0, 4}};
  for (const NodeZone& n : nodes) {
    data_->routeNodes[n.node].state = n.state;
    data_->routeNodes[n.node].zone = n.zone;
  }
  // A leftover mark on a zone that gets no node: the build has to clear it, not merely set the
  // marks of the zones it fills.
  data_->routeZones[3].active = 1;
  BuildRouteCellLists(data_.get());

  struct Expected {
    uint8_t active;
    std::vector<uint8_t> nodes;
  };
  const Expected expected[kBattleRouteZones] = {{1, {1}}, {0, {}}, {1, {4, 9}}, {0, {}}, {1, {30, 120}}};
  for (int32_t z = 0; z < kBattleRouteZones; ++z) {
    SCOPED_TRACE(z);
    const RouteZoneList& zone = data_->routeZones[z];
    EXPECT_EQ(zone.active, expected[z].active);
    if (expected[z].active == 0) {
      EXPECT_EQ(zone.list, nullptr);
      continue;
    }
    EXPECT_EQ(std::vector<uint8_t>(zone.list, zone.list + zone.count), expected[z].nodes);
    // A slice is cut to the exact number of nodes, which is what lets the next zone's list start
    // right behind it.
    EXPECT_EQ(zone.capacity, zone.count);
  }
  // The zones' lists follow each other in the zone pool.
  EXPECT_EQ(data_->routeZones[0].list, &data_->zonePool[0]);
  // Zone 0 uses one entry and zone 2 uses two, so the starts are 0, 1 and 3. The empty zones 1 and
  // 3 take no room in the pool.
  EXPECT_EQ(data_->routeZones[2].list, &data_->zonePool[1]);
  EXPECT_EQ(data_->routeZones[4].list, &data_->zonePool[3]);
}

TEST_F(RouteCellListTest, AMapNeedingMoreCellsThanThePoolGetsEmptyListsRatherThanOverrunning) {
  // Every cell on two nodes: 32,768 entries for a pool of 19,660.
  for (int32_t z = 0; z < kBattleGridSide; ++z) {
    for (int32_t x = 0; x < kBattleGridSide; ++x) {
      // Row z names nodes z and z + 1, wrapping at 128, so each node is named by two full rows: 2
      // x 128 = 256 cells.
      BattleRouteMap(data_.get()).Cell(x, z, z, (z + 1) % kBattleGridSide);
    }
  }
  BuildRouteCellLists(data_.get());
  const uint16_t* poolEnd = data_->cellPool + kBattleCellPoolEntries;
  int32_t listed = 0;
  for (const BattleRouteNodeRecord& node : data_->routeNodes) {
    if (node.cells == nullptr) continue;
    ++listed;
    // The bound is tested on the capacity rather than the count, since the capacity is the room
    // the node may regard as its own.
    EXPECT_LE(node.cells + node.cellCapacity, poolEnd);
    EXPECT_EQ(node.cellCount, 256);
  }
  // 19,660 / 256 gives 76 whole lists, which use 19,456 entries. The 204 left over are not handed
  // out as a shortened list: a node gets all its cells or none.
  EXPECT_EQ(listed, kBattleCellPoolEntries / 256);
  // The pool is dealt out in node order, so the last node is among those that go without.
  EXPECT_EQ(data_->routeNodes[127].cells, nullptr);
}

// ------------------------------------------------------------- route tables

class RouteTableResetTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kRouteHeapBytes = 8u << 20;
  // The program heap gets its arena before the battle systems are allocated. The block pointer is
  // cleared first, so the block fetched afterwards can only be one installed during this setup. A
  // failed ASSERT here keeps the test body from running, though TearDown still runs.
  void SetUp() override {
    ClearRouteModeWords();
    ASSERT_TRUE(GetProgramHeap().heap.Init(RouteArena(), kRouteHeapBytes));
    SetBattleDataBlock(nullptr);
    UseStaticPlayerBlock();
    AllocBattleSystems();
    block_ = GetBattleDataBlock();
    ASSERT_NE(block_, nullptr);
    ASSERT_NE(GetRouteTableState(), nullptr);
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  }
  // Undoes the setup in reverse: the setup singleton goes before the battle systems, and the block
  // pointer is cleared last so that it does not outlive them.
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    ReleaseBattleSystems();
    SetBattleDataBlock(nullptr);
    ClearRouteModeWords();
  }
  // The arena is a function-local static, so the 8 MiB stay off the stack and each test
  // initialises its heap over the same memory again.
  static uint8_t* RouteArena() {
    alignas(16) static uint8_t arena[kRouteHeapBytes];
    return arena;
  }
  // Plants values a reset cannot leave behind: 42 where it writes -1, a columnStart of 0 where it
  // writes 128, and a set marker and recomputed mark where it writes 0. What survives a build
  // therefore shows what the build skipped.
  void Scribble() {
    for (BattleRouteNodeRecord& node : block_->routeNodes) node.rows[0][5] = node.rows[1][9] = 42;
    RouteBuildState* state = GetRouteTableState();
    state->pendingStep = 3;
    state->columnStart = 0;
    state->recomputed = 1;
    state->markers[7] = 1;
  }
  BattleDataBlock* block_ = nullptr;
};

TEST_F(RouteTableResetTest, TheTablesAreResetAndBackedUpUnlessKeptOrResumed) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t kind;
    bool reset;
    bool rebuilt;
    int32_t pendingAfter;
  };
  // Reset and rebuild are separate decisions. The two flags prevent both, while kind 12 wipes the
  // tables but does not compute them, so the scribbled pendingStep of 3 survives in every case
  // except the ordinary battle.
  const Case cases[] = {
      {"ordinary battle", 0, 3, true, true, 0},
      {"resumed battle", kModeResume, 3, false, false, 3},
      {"tables kept", kModeKeepRouteTables, 3, false, false, 3},
      {"kind 12 resets but schedules nothing", 0, 12, true, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetGameModeState()->flagsA.store(c.flags);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.kind);
    // Emptied before each build so that the count below sees only the tasks this build adds, not
    // those of the previous case.
    ResetBattleTaskSchedule(GetBattleTaskSchedule());
    Scribble();
    BuildRouteCellLists(block_);
    const RouteBuildState* state = GetRouteTableState();
    const BattleRouteNodeRecord& node = block_->routeNodes[17];
    EXPECT_EQ(node.rows[0][5], c.reset ? -1 : 42);
    EXPECT_EQ(node.rows[1][9], c.reset ? -1 : 42);
    EXPECT_EQ(state->pendingStep, c.pendingAfter);
    // The route task joins the schedule with every recompute, at once and
    // once a second; kind 12 and kept tables schedule nothing.
    const BattleTaskSchedule* schedule = GetBattleTaskSchedule();
    int32_t routeTasks = 0;
    for (int32_t t = 0; t < schedule->count; ++t) {
      const BattleTaskEntry& entry = schedule->entries[t];
      if (entry.countdown == 0 && entry.period == kBattleTaskPeriod) ++routeTasks;
    }
    // pendingAfter is 0 only in the ordinary battle, the one case that recomputes, so it doubles
    // as the sign that a route task is expected.
    EXPECT_EQ(routeTasks, c.pendingAfter == 0 ? 1 : 0);
    ResetBattleTaskSchedule(GetBattleTaskSchedule());
    if (c.reset) {
      // The backup was never scribbled on, so -1 here shows that the reset reached the copy too
      // and not just the live rows.
      EXPECT_EQ(node.backupRows[1][9], -1);
      EXPECT_EQ(state->row, 128);
      EXPECT_EQ(state->column, 128);
      EXPECT_EQ(state->columnStart, 128);
      EXPECT_EQ(state->markers[7], 0);
      // A rebuild at once gives each node its own entry 0 and marks the
      // tables complete; the reset alone leaves every entry unreachable.
      EXPECT_EQ(state->recomputed, c.rebuilt ? 1 : 0);
      // Node 17 has no links on this map. A rebuild therefore reaches only the node itself, at
      // distance 0, while its entry 9 checked above stays -1 in either case.
      EXPECT_EQ(node.rows[0][17], c.rebuilt ? 0 : -1);
      EXPECT_EQ(node.backupRows[1][17], c.rebuilt ? 0 : -1);
    }
  }
}

// Linking the areas rebuilds the route tables and the base tables from the
// links as they stand, except in a resumed battle, which keeps its saved
// tables.
TEST_F(RouteTableResetTest, TheAreasLinksRebuildTheTablesUnlessTheBattleResumes) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool rebuilt;
  };
  const Case cases[] = {{"fresh battle", 0, true}, {"resumed battle", kModeResume, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleRouteMap map(block_);
    // Nodes 1 and 2 stand at x 0 and 4 and are linked, with one base on each. The expected
    // distance of 400 thus works out at 100 for each step of x, and the two bases are one hop
    // apart.
    map.Node(1, 0, 0).Node(2, 4, 0).Link(1, 2).Base(0, 0, 0, 0, 0, {1}).Base(1, 4, 0, 0, 0, {2});
    block_->bases[0].neighbours[0] = 1;
    block_->bases[1].neighbours[0] = 0;
    // These entries are spoiled anew in each case because both cases share one block: the fresh
    // battle fills in 400 and 1, which would otherwise still be there when the resumed one is
    // checked.
    block_->routeNodes[2].rows[0][1] = -1;
    GetBaseRouteWork()->hops[0][1] = GetBaseRouteWork()->distance[1][0] = 0;
    GetGameModeState()->flagsA.store(c.flags);
    LinkAreasToRouteNodes(block_);
    EXPECT_EQ(block_->routeNodes[2].rows[0][1], c.rebuilt ? 400 : -1);
    EXPECT_EQ(GetBaseRouteWork()->hops[0][1], c.rebuilt ? 1 : 0);
    EXPECT_EQ(GetBaseRouteWork()->distance[1][0], c.rebuilt ? 400 : 0);
  }
}

// --------------------------------------------------------------- switches

TEST_F(RouteTableResetTest, PendingSwitchesSetEventBitsAndChangeLinksOnceEach) {
  StageObjectTable* table = GetSwitchTable();
  ASSERT_NE(table, nullptr);
  ClearStageObjectTable(table);  // every link change none
  // Node 4 gets node 5 in its first link slot and node 6 in its second. The map leaves bytes 2 and
  // 3 of a link at 2, the value that later marks a link as untouched.
  BattleRouteMap(block_).Link(4, 5).Link(4, 6);
  block_->eventBits = 1u << 10;
  StageObjectTableEntry& first = table->entries[0][3];
  first.eventBit = 9;
  first.on = 1;
  first.links[0] = {4, 6, {0, 1}};
  // A change whose first node is kNoLinkNode is an unused slot and must be passed over, even
  // though its second node and its bytes are filled in.
  first.links[1] = {kNoLinkNode, 4, {7, 7}};
  // A pending word covers eight entries, so entry 199 is bit 7 of word 24, and entry 3 is bit 3 of
  // word 0.
  StageObjectTableEntry& second = table->entries[0][8 * 24 + 7];  // the last entry the pending set covers
  second.eventBit = 42;  // bit 10: the word has 32
  second.on = 0;
  // A change naming a link node 4 does not have changes nothing.
  second.links[3] = {4, 9, {5, 5}};
  // Switched on but not in the pending set. Had it been applied, event bit 0 would show up in the
  // exact comparison of eventBits below.
  StageObjectTableEntry& notPending = table->entries[0][4];
  notPending.eventBit = 0;
  notPending.on = 1;
  table->pending[0] = 1u << 3;
  table->pending[24] = 1u << 7;

  GetGameModeState()->flagsA.store(kModeResume | kModeKeepRouteTables);
  BuildRouteCellLists(block_);
  EXPECT_EQ(table->pending[0], 1u << 3) << "a resumed battle applies no switch";

  // Keeping the tables stops this build from restarting pendingStep itself, so the step of one
  // checked below can only come from the switches. The second switch changes no link and adds
  // nothing to it.
  GetGameModeState()->flagsA.store(kModeKeepRouteTables);
  const int32_t generation = GetRouteTableState()->pendingStep;
  BuildRouteCellLists(block_);
  EXPECT_EQ(GetRouteTableState()->pendingStep, generation + 1) << "a link that closed restarts the build";
  EXPECT_EQ(table->pending[0], 0u);
  EXPECT_EQ(table->pending[24], 0u);
  EXPECT_EQ(block_->eventBits, 1u << 9);  // bit 9 set, bit 10 cleared
  const auto& links = block_->routeNodes[4].links;
  // 4 -> 5 untouched; 4 -> 6 gets open byte 0 and kind 1, and its far end
  // 6 -> 4 the two crosswise.
  EXPECT_EQ(links[0][2], 2);
  EXPECT_EQ(links[0][3], 2);
  EXPECT_EQ(links[1][2], 0);
  EXPECT_EQ(links[1][3], 1);
  // The change from node 4 to node 9 must not create a link either: the third slot stays empty.
  EXPECT_EQ(links[2][0], kBattleNoRouteNode);
  EXPECT_EQ(block_->routeNodes[6].links[0][2], 1);
  EXPECT_EQ(block_->routeNodes[6].links[0][3], 0);
}

// While the application is busy the pending switches wait: the set keeps
// them and the next preparation that is not busy applies them.
TEST_F(RouteTableResetTest, ABusyApplicationLeavesTheSwitchesPending) {
  StageObjectTable* table = GetSwitchTable();
  ASSERT_NE(table, nullptr);
  ClearStageObjectTable(table);
  block_->eventBits = 0;
  table->entries[0][3].eventBit = 9;
  table->entries[0][3].on = 1;
  table->pending[0] = 1u << 3;
  // Static because the callback is a lambda without captures, which can read a static local but
  // not an automatic one.
  static bool s_busy;
  s_busy = true;  // a repeated run finds it false
  BattleSceneServices services;
  services.appBusy = [] { return s_busy; };
  // The services object is declared before this guard and so is destroyed after it, which keeps
  // the installed pointer valid for the guard's whole life.
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> installed;
  InstallBattleSceneServices(&services);
  ApplyPendingSwitches(table, block_);
  EXPECT_EQ(table->pending[0], 1u << 3);
  EXPECT_EQ(block_->eventBits, 0u);
  s_busy = false;
  ApplyPendingSwitches(table, block_);
  EXPECT_EQ(table->pending[0], 0u);
  EXPECT_EQ(block_->eventBits, 1u << 9);
}

// The stage objects the switches refresh, in order, while it lives.
class RecordedSwitchRefreshes {
 public:
  // The list outlives the recorder, so it is emptied here; otherwise the refreshes recorded by an
  // earlier test would still be in it.
  RecordedSwitchRefreshes() {
    Objects().clear();
    services_->refreshSwitchObject = [](int32_t object) { Objects().push_back(object); };
  }
  // One list shared by every recorder. It is static so that the captureless callback can reach it,
  // and it is returned by reference so that a test can hold on to it and clear it between cases.
  static std::vector<int32_t>& Objects() {
    static std::vector<int32_t> objects;
    return objects;
  }

 private:
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services_;
};

// The begin step's sync takes only the entries marked for it (second byte
// 1) among the first 200: applied at once (stage object refreshed, event
// bit, links), or only marked pending while game-mode flag 0x8000 defers
// them to the route preparation.
TEST_F(RouteTableResetTest, TheBeginSyncAppliesOrDefersOnlyTheMarkedSwitches) {
  StageObjectTable* table = GetSwitchTable();
  ASSERT_NE(table, nullptr);
  RecordedSwitchRefreshes refreshes;
  std::vector<int32_t>& refreshed = RecordedSwitchRefreshes::Objects();
  struct Case {
    const char* name;
    uint32_t flagsA;
    bool applied;
  };
  const Case cases[] = {{"now", 0, true}, {"deferred", 0x8000u, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refreshed.clear();
    ClearStageObjectTable(table);
    BattleRouteMap(block_).Link(4, 6);
    // Bit 2 starts set so that the clearing switch has a visible effect when applied, and so that
    // the deferred case can show it left alone.
    block_->eventBits = 1u << 2;
    StageObjectTableEntry& marked = table->entries[0][11];
    marked.byte1 = 1;
    marked.object = 17;
    marked.eventBit = 35;  // bit 3 of the 32-bit word
    marked.on = 1;
    marked.links[0] = {4, 6, {0, 1}};
    StageObjectTableEntry& clearing = table->entries[0][199];  // the last the sync reads
    clearing.byte1 = 1;
    // Applying this entry must still clear its event bit, but must not add 200 to the refreshed
    // objects.
    clearing.object = 200;  // no stage object
    clearing.eventBit = 2;
    clearing.on = 0;
    StageObjectTableEntry& unmarked = table->entries[0][12];
    // The mark has to be exactly 1, not merely non-zero. If this entry were taken, bit 7 and
    // object 5 would appear in the results.
    unmarked.byte1 = 2;
    unmarked.object = 5;
    unmarked.eventBit = 7;
    unmarked.on = 1;
    StageObjectTableEntry& laterGroup = table->entries[1][0];  // past the first 200
    laterGroup.byte1 = 1;
    laterGroup.eventBit = 8;
    laterGroup.on = 1;
    GetGameModeState()->flagsA.store(c.flagsA);

    SyncSwitchStates(table, block_);

    if (c.applied) {
      // Event bit 35 wraps to 35 - 32 = 3. Bits 7 and 8 must be missing, because their entries are
      // unmarked or lie beyond the first group.
      EXPECT_EQ(block_->eventBits, 1u << 3);
      EXPECT_EQ(refreshed, std::vector<int32_t>{17});
      EXPECT_EQ(block_->routeNodes[4].links[0][2], 0);
      EXPECT_EQ(block_->routeNodes[4].links[0][3], 1);
      for (uint64_t word : table->pending) EXPECT_EQ(word, 0u);
    } else {
      EXPECT_EQ(block_->eventBits, 1u << 2);
      EXPECT_TRUE(refreshed.empty());
      // Entry 11 falls in word 11 / 8 = 1 at bit 11 % 8 = 3.
      EXPECT_EQ(table->pending[1], uint64_t{1} << 3);   // entry 11
      EXPECT_EQ(table->pending[24], uint64_t{1} << 7);  // entry 199
      EXPECT_EQ(table->pending[0], 0u);
    }
  }
  // Nothing without a table or a block.
  SyncSwitchStates(nullptr, block_);
  SyncSwitchStates(table, nullptr);
}

// An event switch names its group and entry: applied at once on the
// battle data, or, under game-mode flag 0x8000, only marked pending, which
// only the first group can be.
TEST_F(RouteTableResetTest, AnEventSwitchAppliesItsGroupsEntryOrOnlyMarksItPending) {
  StageObjectTable* table = GetSwitchTable();
  ASSERT_NE(table, nullptr);
  RecordedSwitchRefreshes refreshes;
  std::vector<int32_t>& refreshed = RecordedSwitchRefreshes::Objects();
  struct Case {
    const char* name;
    uint32_t flagsA;
    int32_t group;
    int32_t entry;
    bool accepted;
    uint32_t eventBits;  // starting from bit 2
    int32_t pendingWord;  // -1: nothing pending
    uint64_t pendingBit;
    bool objectRefreshed;
  };
  // Only groups 0 to 2 and entries 0 to 199 are accepted. Group 1's switch is off and clears the
  // starting bit 2, leaving 0; group 2's event bit 37 wraps to 5 and joins it. A refused switch
  // leaves the event bits, the pending set and the objects as they were.
  const Case cases[] = {
      {"group 0 now", 0, 0, 11, true, (1u << 2) | (1u << 3), -1, 0, true},
      {"group 1 now", 0, 1, 11, true, 0u, -1, 0, false},
      {"group 2 last entry", 0, 2, 199, true, (1u << 2) | (1u << 5), -1, 0, false},
      {"group 0 deferred", 0x8000u, 0, 11, true, 1u << 2, 1, uint64_t{1} << 3, false},
      {"group 1 deferred", 0x8000u, 1, 11, false, 1u << 2, -1, 0, false},
      {"group 3", 0, 3, 0, false, 1u << 2, -1, 0, false},
      {"entry 200", 0, 0, 200, false, 1u << 2, -1, 0, false},
      {"entry -1", 0x8000u, 0, -1, false, 1u << 2, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refreshed.clear();
    ClearStageObjectTable(table);
    block_->eventBits = 1u << 2;
    StageObjectTableEntry& zero = table->entries[0][11];
    zero.object = 17;
    zero.eventBit = 3;
    zero.on = 1;
    StageObjectTableEntry& one = table->entries[1][11];  // clears bit 2, sets none
    one.object = 200;
    one.eventBit = 2;
    one.on = 0;
    StageObjectTableEntry& two = table->entries[2][199];
    two.object = 250;
    two.eventBit = 37;  // bit 5
    two.on = 1;
    GetGameModeState()->flagsA.store(c.flagsA);

    EXPECT_EQ(ApplyEventSwitch(c.group, table, c.entry), c.accepted);

    EXPECT_EQ(block_->eventBits, c.eventBits);
    EXPECT_EQ(refreshed.empty(), !c.objectRefreshed);
    // A pendingWord of -1 matches no index, so in those cases every word has to be zero.
    for (int32_t k = 0; k < kSwitchPendingWords; ++k) {
      EXPECT_EQ(table->pending[k], k == c.pendingWord ? c.pendingBit : 0u) << "word " << k;
    }
  }
  // The last case left the deferring flag set. Clearing it makes the refusal of a null table
  // belong to the immediate path.
  GetGameModeState()->flagsA.store(0);
  EXPECT_FALSE(ApplyEventSwitch(0, nullptr, 11));

  // A realm event's stage fills the same table but runs without battle
  // data: its entries still refresh their stage objects, while the event
  // bits and links, which live in the battle data, are left alone.
  ClearStageObjectTable(table);
  table->entries[0][11].object = 17;
  table->entries[0][11].eventBit = 3;
  table->entries[0][11].on = 1;
  refreshed.clear();
  // The block is taken away only for the one call and put back before the checks, so the rest of
  // the test and TearDown find it installed again.
  SetBattleDataBlock(nullptr);
  const bool taken = ApplyEventSwitch(0, table, 11);
  SetBattleDataBlock(block_);
  EXPECT_TRUE(taken);
  EXPECT_EQ(refreshed, std::vector<int32_t>{17});
  EXPECT_EQ(block_->eventBits, 1u << 2) << "the battle's block is not the one switched";
}

// ---------------------------------------------------- areas and base links

class RouteLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearRouteModeWords(); }
  ScopedBattleData data_;
};

TEST_F(RouteLinkTest, AreasMarkTheirNodesAndBasesTheNodesTheirNodesLinkTo) {
  // The codes differ from the indices: area 0 with code 1 marks node 0, and area 2 with code 5
  // marks node 2. The index picks the node, and nodes 1 and 5 get no mark from the codes.
  data_->areas[0].code = 1;
  data_->areas[2].code = 5;
  BattleRouteMap map(data_.get());
  map.Link(5, 6).Link(5, 7);
  // Base 3 lists only node 5, whose links lead to 6 and 7, so the base mark lands one link away
  // from the base's own node.
  map.Base(3, 10, 10, 0, 0, {5});
  LinkAreasToRouteNodes(data_.get());
  EXPECT_EQ(data_->routeNodes[0].area, 0);
  EXPECT_EQ(data_->routeNodes[1].area, kBattleAreas);
  EXPECT_EQ(data_->routeNodes[2].area, 2);
  EXPECT_EQ(data_->routeNodes[6].base, 3);
  EXPECT_EQ(data_->routeNodes[7].base, 3);
  // The base's own node is reached from neither link of its own.
  EXPECT_EQ(data_->routeNodes[5].base, kBattleNoBase);
  EXPECT_EQ(data_->routeNodes[8].base, kBattleNoBase);
}

TEST_F(RouteLinkTest, TheNodeUnderABaseMovesToTheFrontOfItsList) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t second;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    bool busy = false;
  };
  // The node is exchanged with the front entry, not pushed in before it: {8, 2, 9} becomes {9, 2,
  // 8} and not {9, 8, 2}. The cell's second node is used when the first, here 4, is not in the
  // list.
  const Case cases[] = {
      {"first node of the cell", 9, 128, {8, 2, 9}, {9, 2, 8}},
      {"already first", 8, 128, {8, 9}, {8, 9}},
      {"the cell's second node", 4, 9, {8, 9}, {9, 8}},
      {"not in the list", 4, 128, {8, 9}, {8, 9}},
      {"a busy application moves nothing", 9, 128, {8, 2, 9}, {8, 2, 9}, true},
  };
  static bool s_busy = false;
  BattleSceneServices services;
  services.appBusy = [] { return s_busy; };
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> installed;
  InstallBattleSceneServices(&services);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_busy = c.busy;
    BattleRouteMap map(data_.get());
    map.Cell(12, 40, c.first, c.second);
    // The base stands on the cell just set, (12, 40), which is how its list meets the cell's
    // nodes. It starts without nodes because the list under test is written straight into the
    // record below.
    map.Base(0, 12, 40, 0, 0, {});
    BattleBaseRecord& base = data_->bases[0];
    base.routeNodeCount = static_cast<int32_t>(c.before.size());
    for (size_t i = 0; i < c.before.size(); ++i) base.routeNodes[i] = c.before[i];
    LinkBasesToRouteNodes(data_.get());
    EXPECT_EQ(std::vector<uint8_t>(base.routeNodes, base.routeNodes + base.routeNodeCount), c.after);
  }
}

// ------------------------------------------------------- stage object slots

struct SlotObject {
  bool present;
  float at[3];
  float size;
};
// Kept at namespace scope because the lookup below is handed over as a plain function pointer. Its
// contents last from test to test, so each user clears it first.
SlotObject g_slotObjects[kBattleMapSlots];

// Returns false and leaves both outputs untouched for a slot that is out of range or has no
// object.
bool SlotObjectOf(int32_t slot, float outPosition[3], float* outSize) {
  if (slot < 0 || slot >= kBattleMapSlots || !g_slotObjects[slot].present) return false;
  for (int32_t i = 0; i < 3; ++i) outPosition[i] = g_slotObjects[slot].at[i];
  *outSize = g_slotObjects[slot].size;
  return true;
}

TEST_F(RouteLinkTest, StageObjectSlotsTakeTheirObjectsPlaceCellAreaAndNode) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t first;
    int32_t second;
    int32_t node;
  };
  // Cell (3, 7) under the object at (3,400, 0, 7,300).
  const Case cases[] = {
      {"an open cell: its node under the point", 0, 11, 128, 128},
      {"an open cell with one node on each byte", 0, 11, 12, 12},
      {"a passage: its first node", 5, 11, 12, 11},
      {"a passage without a first node: its second", 5, 128, 12, 12},
      {"a passage without nodes: none", 5, 128, 128, 128},
  };
  BattleSceneServices services;
  services.stageSlotObject = &SlotObjectOf;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> installed;
  InstallBattleSceneServices(&services);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the block for each case, so that a node or cell found by the previous case cannot
    // pass for this one's result.
    ConstructBattleData(data_.get());
    for (SlotObject& object : g_slotObjects) object = {};
    g_slotObjects[5] = {true, {3400.0f, 20.0f, 7300.0f}, 250.0f};
    BattleRouteMap map(data_.get());
    // On an open cell the point, 400 and 300 into it, selects the second node byte, and a 128
    // there stands even though the first byte holds 11. The passage takes its first byte and turns
    // to the second only when the first is 128.
    map.Cell(3, 7, c.first, c.second, c.kind);
    data_->grid[7 * kBattleGridSide + 3].value = 9;
    BuildStageObjectSlots(data_.get());
    const BattleMapSlotRecord& slot = data_->mapSlots[5];
    EXPECT_EQ(slot.first, 5);
    EXPECT_FLOAT_EQ(slot.position[0], 3400.0f);
    EXPECT_FLOAT_EQ(slot.position[1], 20.0f);
    EXPECT_FLOAT_EQ(slot.position[2], 7300.0f);
    EXPECT_FLOAT_EQ(slot.position[3], 1.0f);
    EXPECT_FLOAT_EQ(slot.size, 250.0f);
    // The position is divided by a cell side of 1,000: 3,400 gives x 3 and 7,300 gives z 7, so the
    // index is 7 x 128 + 3 = 899.
    EXPECT_EQ(slot.cell, 7 * kBattleGridSide + 3);
    EXPECT_EQ(slot.area, 9);
    EXPECT_EQ(slot.node, c.node);
    // A slot without an object keeps its place; it still learns its index.
    const BattleMapSlotRecord& empty = data_->mapSlots[6];
    EXPECT_EQ(empty.first, 6);
    EXPECT_EQ(empty.node, kBattleNoRouteNode);
    EXPECT_EQ(empty.cell, -1);
    EXPECT_EQ(empty.area, kBattleAreas);
  }
}

TEST_F(RouteLinkTest, TheBaseLinksFillTheStageObjectSlotsFirstUnlessBusy) {
  static bool s_busy = false;
  BattleSceneServices services;
  services.appBusy = [] { return s_busy; };
  services.stageSlotObject = &SlotObjectOf;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> installed;
  InstallBattleSceneServices(&services);
  for (SlotObject& object : g_slotObjects) object = {};
  g_slotObjects[0] = {true, {1500.0f, 0.0f, 1500.0f}, 1.0f};
  for (bool busy : {true, false}) {
    SCOPED_TRACE(busy ? "busy" : "not busy");
    ConstructBattleData(data_.get());
    s_busy = busy;
    LinkBasesToRouteNodes(data_.get());
    // 64 is the value a freshly constructed slot holds, so a busy application skips the slots
    // altogether: they do not even learn their index.
    EXPECT_EQ(data_->mapSlots[0].first, busy ? 64 : 0);
    // The object at 1,500 on both axes lies in cell (1, 1), index 128 + 1 = 129.
    EXPECT_EQ(data_->mapSlots[0].cell, busy ? -1 : kBattleGridSide + 1);
  }
  s_busy = false;
}

// ------------------------------------------------------------ blocked cells

int g_steepPoints[kBattleGridCells];

// Splits a cell into 4 x 4 points spaced 250 apart, numbers them row by row and calls the first
// g_steepPoints of them steep. With a count of 10, the point at offset (250, 500) is number 9 and
// steep, while (500, 500) is number 10 and not. The table index is unchecked, so the point must
// lie on the grid.
bool SteepByTable(float x, float z) {
  const int32_t cx = static_cast<int32_t>(x / 1000.0f);
  const int32_t cz = static_cast<int32_t>(z / 1000.0f);
  const int32_t i = static_cast<int32_t>((x - static_cast<float>(cx) * 1000.0f) / 250.0f);
  const int32_t j = static_cast<int32_t>((z - static_cast<float>(cz) * 1000.0f) / 250.0f);
  return j * 4 + i < g_steepPoints[cz * kBattleGridSide + cx];
}

bool ExcludeCellTwoThree(int32_t x, int32_t z) { return x == 2 && z == 3; }

TEST(BlockedCellBitmapTest, CellsAreBlockedByKindOrBySteepGround) {
  ScopedBattleData data;
  for (int& points : g_steepPoints) points = 0;
  struct Case {
    int32_t x;
    int32_t z;
    uint8_t kind;
    int steep;
    bool blocked;
  };
  // Of the 16 points, 10 steep ones leave an open cell free and 11 block it. Kind 3 blocks without
  // any steep ground, and the exclusion of cell (2, 3) overrides both reasons at once.
  const Case cases[] = {
      {0, 0, kCellKindOpen, 0, false},  {1, 0, kCellKindOpen, 10, false}, {2, 0, kCellKindOpen, 11, true},
      {3, 0, kCellKindSpecial, 16, true}, {4, 0, 3, 0, true},               {2, 3, 3, 16, false},
      {127, 127, kCellKindOutside, 0, true},
  };
  for (BattleGridCell& cell : data->grid) cell.kind = kCellKindOpen;
  for (const Case& c : cases) {
    data->grid[c.z * kBattleGridSide + c.x].kind = c.kind;
    g_steepPoints[c.z * kBattleGridSide + c.x] = c.steep;
  }
  BlockedCellBitmap bitmap;
  // Starts with every bit set, so a free cell reads as free only if the build clears its bit,
  // including cells such as (50, 60) that no case mentions.
  for (uint64_t& word : bitmap.words) word = ~uint64_t{0};
  BuildBlockedCellBitmap(*data.get(), {ExcludeCellTwoThree, SteepByTable}, &bitmap);
  for (const Case& c : cases) {
    EXPECT_EQ(bitmap.IsBlocked(c.x, c.z), c.blocked) << c.x << ", " << c.z;
  }
  EXPECT_FALSE(bitmap.IsBlocked(50, 60));
}

// Reads the plane as bytes with the lowest bit first: cell (5, 70) is bit 70 x 128 + 5 = 8,965,
// which is bit 5 of byte 1,120.
bool PlaneBit(const BattleSimBlock& sim, int32_t x, int32_t z) {
  const int32_t bit = z * kBattleGridSide + x;
  return (sim.cellSets[0][bit / 8] >> (bit % 8) & 1u) != 0;
}

// The preparation's plane is the one the simulation's cell searches read
// (bit z x 128 + x of cellSets[0]); without both tests it stays as the
// reset left it rather than marking cells on a made-up answer.
TEST(BlockedCellBitmapTest, PreparationWritesTheSimulationPlaneOnlyWithBothTests) {
  ScopedBattleData data;
  for (int& points : g_steepPoints) points = 0;
  for (BattleGridCell& cell : data->grid) cell.kind = kCellKindOpen;
  data->grid[0 * kBattleGridSide + 9].kind = 3;
  data->grid[70 * kBattleGridSide + 5].kind = 3;
  data->grid[3 * kBattleGridSide + 2].kind = 4;  // excluded
  // Twelve steep points are above the limit, so this open cell is blocked by the ground alone and
  // shows that the steepness test reaches the plane.
  g_steepPoints[127 * kBattleGridSide + 126] = 12;
  auto sim = std::make_unique<BattleSimBlock>();

  struct Case {
    bool excluded;
    bool steep;
    bool prepared;
  };
  const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const Case& c : cases) {
    std::memset(sim->cellSets, 0, sizeof sim->cellSets);
    // A marker in the neighbouring cell set, which has to survive because the preparation may
    // write only to set 0.
    sim->cellSets[1][0] = 0x5a;
    BattleSceneServices services;
    if (c.excluded) services.blockedCellExcluded = &ExcludeCellTwoThree;
    if (c.steep) services.groundTooSteep = &SteepByTable;
    ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> installed;
    InstallBattleSceneServices(&services);
    EXPECT_EQ(PrepareBlockedCells(*data.get(), sim.get()), c.prepared);
    EXPECT_EQ(PlaneBit(*sim, 9, 0), c.prepared);
    EXPECT_EQ(PlaneBit(*sim, 5, 70), c.prepared);
    EXPECT_EQ(PlaneBit(*sim, 126, 127), c.prepared);
    EXPECT_FALSE(PlaneBit(*sim, 2, 3));
    // Cell (70, 5) mirrors the blocked (5, 70); a set bit here would mean that x and z had been
    // swapped.
    EXPECT_FALSE(PlaneBit(*sim, 70, 5));
    EXPECT_EQ(sim->cellSets[1][0], 0x5a);
  }
  BattleSceneServices services;
  services.blockedCellExcluded = &ExcludeCellTwoThree;
  services.groundTooSteep = &SteepByTable;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> installed;
  InstallBattleSceneServices(&services);
  // Both tests are installed at this point, so the refusal can only be due to the null simulation
  // block.
  EXPECT_FALSE(PrepareBlockedCells(*data.get(), nullptr));
}

}  // namespace
