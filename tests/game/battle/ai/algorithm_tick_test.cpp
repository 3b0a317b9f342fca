// The battle AI's tick: which base records and route nodes each step
// visits at 1 and 2 ticks a frame (the xor-1 rule, an odd restored
// counter), the steps skipped while suspended, the presence and threat
// scans on a small battle, the node side masks, the group count grid, the
// spawn spots' census, the escort steps and the requests' expiry.

#include "game/battle/ai/algorithm_tick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/battle/ai/ai_messages.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr float kTickTestNaN = std::numeric_limits<float>::quiet_NaN();
// The fixture's base 7 stands on node 3, in cell (10, 10).
constexpr int32_t kTickBase = 7;
constexpr int32_t kTickNode = 3;
constexpr float kTickCellX = 10500.0f;
constexpr float kTickCellZ = 10500.0f;

class AlgoTickTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(TickArena(), kArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    sim_ = GetBattleSimBlock();
    GameModeState* mode = GetGameModeState();
    savedA_ = mode->flagsA.exchange(0);
    savedB_ = mode->flagsB.exchange(0);
    ResetAiMessageQueue(GetAiMessageQueue());
    // No route between nodes unless a test gives one.
    for (BattleRouteNodeRecord& node : data_->routeNodes) {
      for (auto& row : node.rows) std::fill(std::begin(row), std::end(row), int16_t{-1});
      for (auto& row : node.backupRows) std::fill(std::begin(row), std::end(row), int16_t{-1});
      node.state = 0;
    }
  }
  void TearDown() override {
    FreeSimBlock();
    ResetAiMessageQueue(GetAiMessageQueue());
    GetGameModeState()->flagsA.store(savedA_);
    GetGameModeState()->flagsB.store(savedB_);
  }

  static uint8_t* TickArena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // Army `army` in play on `side` at the fixture's base cell, its AI record
  // active in node `node`.
  void PlaceArmy(int32_t army, int32_t side, int32_t node = kTickNode) {
    BattleArmyRecord& record = data_->armies[army];
    record.index = army;
    record.side = side;
    record.flags = 0;
    record.position[0] = kTickCellX;
    record.position[2] = kTickCellZ;
    ArmyAiRecord& ai = sim_->armies[army];
    ai.flags |= kArmyAiActive;
    ai.army = army;
    ai.node = static_cast<uint8_t>(node);
  }
  // The fixture's base: cell (10, 10) names nodes (128, 3) with bases
  // (20, 7) and link masks (0, 0); base AI record 7 watches node 3.
  void MakeBase() {
    BattleRouteMap(data_.get()).Cell(10, 10, kBattleNoRouteNode, kTickNode);
    BattleGridCell& cell = data_->grid[10 * kBattleGridSide + 10];
    cell.baseBytes[0] = cell.baseBytes[1] = 0;
    cell.pair[0] = kBattleNoBase;
    cell.pair[1] = kTickBase;
    sim_->bases[kTickBase].base = kTickBase;
    sim_->bases[kTickBase].node = kTickNode;
  }
  // Group `group` active, of army `army`, standing in `node`.
  GroupAiRecord& PlaceGroup(int32_t group, int32_t army, int32_t node) {
    GroupAiRecord& ai = sim_->groups[group];
    ai.flags |= kGroupAiActive;
    ai.army = &sim_->armies[army];
    ai.node = static_cast<uint8_t>(node);
    data_->groups[group].army = army;
    return ai;
  }
  UnitRuntimeRecord& PlaceUnit(int32_t unit, int32_t kind, float x, float z) {
    UnitRuntimeRecord& record = sim_->units[unit];
    record.flags |= kUnitRuntimeActive;
    record.kind = kind;
    record.position = {x, 0.0f, z, 1.0f};
    return record;
  }

  ScopedBattleData data_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
  BattleSimBlock* sim_ = nullptr;
  uint32_t savedA_ = 0;
  uint32_t savedB_ = 0;
};

// ------------------------------------------------------------------ cadence

struct CadenceCase {
  int32_t ticksPerFrame;
  uint32_t tick;
  std::set<int32_t> bases;  // base AI records scanned
  std::set<int32_t> nodes;  // side masks rebuilt
  bool gridRefilled;
  uint32_t nextTick;
};

TEST_F(AlgoTickTest, EachStepVisitsTheRecordsOfItsTicks) {
  const CadenceCase cases[] = {
      {1, 59, {19}, {59}, false, 60},
      {1, 60, {0}, {60}, true, 61},
      {2, 40, {0, 1}, {40, 41}, false, 42},
      // An odd counter restored from a save: one base, both nodes, and the
      // counter brought down to even before 2 is added.
      {2, 41, {1}, {41, 40}, false, 42},
      {2, 126, {6, 7}, {126, 127}, false, 128},
      {2, 120, {0, 1}, {120, 121}, true, 122},
      {3, 9, {9, 10, 11}, {9}, false, 12},
      // Above 20 ticks every base is visited once; below 1 reads as 1.
      {25, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {0}, true, 25},
      {0, 5, {5}, {5}, false, 6},
  };
  for (const CadenceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ticks " << c.ticksPerFrame << " tick " << c.tick);
    for (int32_t i = 0; i < kSimBases; ++i) {
      sim_->bases[i].node = 5;  // scanned; nothing is present, so the mask drops to 0
      sim_->bases[i].presenceMask = 0xFF;
    }
    std::memset(sim_->nodeSideMasks, 0xFF, sizeof sim_->nodeSideMasks);
    sim_->groupCountGrid[0] = 9;
    sim_->tick = c.tick;
    UpdateAlgoTick(sim_, nullptr, c.ticksPerFrame);
    std::set<int32_t> scanned;
    for (int32_t i = 0; i < kSimBases; ++i) {
      if (sim_->bases[i].presenceMask == 0) scanned.insert(i);
    }
    std::set<int32_t> rebuilt;
    for (int32_t n = 0; n < kSimRouteNodes; ++n) {
      if (sim_->nodeSideMasks[n] == 0) rebuilt.insert(n);
    }
    EXPECT_EQ(scanned, c.bases);
    EXPECT_EQ(rebuilt, c.nodes);
    EXPECT_EQ(sim_->groupCountGrid[0] == 0, c.gridRefilled);
    EXPECT_EQ(sim_->tick, c.nextTick);
  }
}

TEST_F(AlgoTickTest, BaseRecordsWithoutANodeAreNeverScanned) {
  for (uint8_t node : {uint8_t{0}, uint8_t{128}, uint8_t{200}}) {
    sim_->bases[3].node = node;
    sim_->bases[3].presenceMask = 0xFF;
    sim_->tick = 3;
    UpdateAlgoTick(sim_, nullptr, 1);
    EXPECT_EQ(sim_->bases[3].presenceMask, 0xFF) << int{node};
  }
}

TEST_F(AlgoTickTest, PhasesAcceptTheXorNeighbourOnlyAtTwoTicks) {
  EXPECT_TRUE(IsPhaseDue(120, 0, 60, 1));
  EXPECT_FALSE(IsPhaseDue(120, 1, 60, 1));
  EXPECT_TRUE(IsPhaseDue(120, 1, 60, 2));
  EXPECT_TRUE(IsPhaseDue(121, 0, 60, 2));
  EXPECT_FALSE(IsPhaseDue(120, 2, 60, 2));
  EXPECT_FALSE(IsPhaseDue(5, 5, 0, 1));
}

// -------------------------------------------------------------- suspension

TEST_F(AlgoTickTest, SuspensionSkipsTheAiStepsButNotTheCensusOrTheCounter) {
  struct Case {
    uint32_t a;
    uint32_t b;
  };
  for (const Case c : {Case{0x80000, 0}, Case{0x100000, 0}, Case{0, 0x1000}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b);
    GetGameModeState()->flagsA.store(c.a);
    GetGameModeState()->flagsB.store(c.b);
    sim_->bases[0].node = 5;
    sim_->bases[0].presenceMask = 0xFF;
    sim_->nodeSideMasks[0] = 0xFF;
    sim_->groupCountGrid[0] = 9;
    sim_->escorts.stepCounter = 0;
    sim_->requests.requests[0].status = 1;
    sim_->requests.requests[0].lifetime = 0;
    AiMessageQueue* queue = GetAiMessageQueue();
    ASSERT_TRUE(AddArmyRequest(5, queue, 5, 250));
    // A spawn spot of phase 0 with no unit near it.
    SpawnSpot& spot = sim_->spawnSpots[0];
    spot.area = 4;
    spot.stageObject = 0;
    spot.secondRequestCount = 0;
    sim_->tick = 0;

    UpdateAlgoTick(sim_, nullptr, 1);
    EXPECT_EQ(sim_->bases[0].presenceMask, 0xFF);
    EXPECT_EQ(sim_->nodeSideMasks[0], 0xFF);
    EXPECT_EQ(sim_->groupCountGrid[0], 9);
    EXPECT_EQ(sim_->escorts.stepCounter, 0u);
    EXPECT_EQ(sim_->requests.requests[0].status, 1);
    EXPECT_EQ(queue->entries[0].kind, 5);
    EXPECT_EQ(spot.secondRequestCount, 1);
    EXPECT_EQ(sim_->tick, 1u);
    ResetAiMessageQueue(queue);
  }
  // Running again, the same step does it all.
  GetGameModeState()->flagsA.store(0);
  GetGameModeState()->flagsB.store(0);
  sim_->tick = 0;
  UpdateAlgoTick(sim_, nullptr, 1);
  EXPECT_EQ(sim_->bases[0].presenceMask, 0);
  EXPECT_EQ(sim_->nodeSideMasks[0], 0);
  EXPECT_EQ(sim_->groupCountGrid[0], 0);
  EXPECT_EQ(sim_->escorts.stepCounter, 1u);
  EXPECT_EQ(sim_->requests.requests[0].status, kAiRequestEmpty);
}

// ------------------------------------------------------------- base scans

TEST_F(AlgoTickTest, PresenceScanMarksTheSideOfTheFirstArmyAtTheBase) {
  MakeBase();
  PlaceArmy(5, 0);
  data_->sides[0].regularArmies.Add(5);
  PlaceArmy(105, 1);
  data_->sides[1].specialArmies.Add(105);
  ScanBasePresence(&sim_->bases[kTickBase]);
  EXPECT_EQ(sim_->bases[kTickBase].presenceMask, 0x3);

  services_->playerArmy = [](int32_t player) { return player == 0 ? int32_t{105} : int32_t{250}; };
  ScanBasePresence(&sim_->bases[kTickBase]);
  EXPECT_EQ(sim_->bases[kTickBase].presenceMask, 0x3 | kBasePresencePlayer);
}

TEST_F(AlgoTickTest, PresenceScanFindsSummonedArmiesOfTheSide) {
  MakeBase();
  PlaceArmy(244, 1);
  ScanBasePresence(&sim_->bases[kTickBase]);
  EXPECT_EQ(sim_->bases[kTickBase].presenceMask, 0x2);
}

TEST_F(AlgoTickTest, TheBaseOfAnArmysNodeIsTheCellsBaseOfThatPartNotItsLinkMask) {
  // The link masks of a cell are small bit sets that look like base
  // numbers; only the parts' base bytes say which base the ground is.
  BattleRouteMap(data_.get()).Cell(10, 10, kTickNode - 1, kTickNode, 1);
  BattleGridCell& cell = data_->grid[10 * kBattleGridSide + 10];
  cell.baseBytes[0] = 0;
  cell.baseBytes[1] = kTickBase;
  cell.pair[0] = kTickBase;
  cell.pair[1] = kBattleNoBase;
  sim_->bases[kTickBase].base = kTickBase;
  PlaceArmy(5, 0);
  const uint8_t list[] = {5};
  EXPECT_FALSE(FindArmyAtBase(&sim_->bases[kTickBase], list, 1)) << "node 3's part has no base";
  sim_->armies[5].node = kTickNode - 1;
  EXPECT_TRUE(FindArmyAtBase(&sim_->bases[kTickBase], list, 1)) << "node 2's part lies in base 7";
}

TEST_F(AlgoTickTest, ArmiesThatDoNotStandAtTheBaseAreNotFound) {
  struct Case {
    const char* name;
    void (*spoil)(BattleDataBlock*, BattleSimBlock*);
  };
  const Case cases[] = {
      {"inactive", [](BattleDataBlock*, BattleSimBlock* s) { s->armies[5].flags = 0; }},
      {"held back", [](BattleDataBlock* d, BattleSimBlock*) { d->armies[5].flags = 0x2; }},
      {"retreating", [](BattleDataBlock* d, BattleSimBlock*) { d->armies[5].flags = 0x8; }},
      {"named army retreating",
       [](BattleDataBlock* d, BattleSimBlock* s) {
         s->armies[5].army = 9;
         d->armies[9].flags = 0x8;
       }},
      {"other node", [](BattleDataBlock*, BattleSimBlock* s) { s->armies[5].node = 4; }},
      {"node none", [](BattleDataBlock*, BattleSimBlock* s) { s->armies[5].node = 128; }},
      {"other cell",
       [](BattleDataBlock* d, BattleSimBlock*) {
         d->armies[5].position[0] = 20500.0f;
       }},
      {"position not a number", [](BattleDataBlock* d, BattleSimBlock*) { d->armies[5].position[0] = kTickTestNaN; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeBase();
    PlaceArmy(5, 0);
    sim_->armies[9] = ArmyAiRecord{};
    data_->armies[9].flags = 0;
    c.spoil(data_.get(), sim_);
    const uint8_t list[] = {5};
    sim_->bases[kTickBase].presenceMask = 0;
    EXPECT_FALSE(FindArmyAtBase(&sim_->bases[kTickBase], list, 1));
    EXPECT_EQ(sim_->bases[kTickBase].presenceMask, 0);
  }
}

TEST_F(AlgoTickTest, GarrisonArmiesCountOnlyWithUnitsInTheirCurrentGroup) {
  MakeBase();
  PlaceArmy(150, 0);
  BattleArmyRecord& army = data_->armies[150];
  army.groupList[0] = 40;
  army.groupCount = 1;
  army.groupPosition = 0;
  const uint8_t list[] = {150};
  data_->groups[40].unitCount = 0;
  EXPECT_FALSE(FindArmyAtBase(&sim_->bases[kTickBase], list, 1));
  data_->groups[40].unitCount = 3;
  EXPECT_TRUE(FindArmyAtBase(&sim_->bases[kTickBase], list, 1));
  army.groupPosition = 1;  // past the count: no current group
  EXPECT_FALSE(FindArmyAtBase(&sim_->bases[kTickBase], list, 1));
}

TEST_F(AlgoTickTest, ThreatScanClearsTheWordOfWatchedBasesOnly) {
  struct Case {
    int32_t owner;
    int32_t entrance;
    uint32_t expected;
  };
  for (const Case c : {Case{0, 5, 0}, Case{1, 63, 0}, Case{0, 64, 77}, Case{2, 5, 77}}) {
    data_->bases[kTickBase].owner = c.owner;
    data_->bases[kTickBase].entrances[0] = c.entrance;
    sim_->bases[kTickBase].base = kTickBase;
    sim_->bases[kTickBase].threatWord = 77;
    ScanBaseThreat(&sim_->bases[kTickBase]);
    EXPECT_EQ(sim_->bases[kTickBase].threatWord, c.expected) << c.owner << " " << c.entrance;
  }
}

// --------------------------------------------------------- node side masks

TEST_F(AlgoTickTest, NodesAreNearByIdentityOpenLinkOrShortRoute) {
  BattleRouteMap(data_.get()).Link(4, 3);
  data_->routeNodes[6].backupRows[0][3] = 1499;
  data_->routeNodes[7].backupRows[0][3] = 1500;
  data_->routeNodes[8].links[0][0] = 3;  // a slot toward 3 that is closed
  data_->routeNodes[8].links[0][2] = 0;
  data_->routeNodes[8].links[0][3] = 1;
  struct Case {
    int32_t m;
    bool near;
  };
  for (const Case c : {Case{3, true}, Case{4, true}, Case{6, true}, Case{7, false}, Case{8, false}, Case{9, false},
                       Case{200, false}}) {
    EXPECT_EQ(IsNodeNear(data_.get(), nullptr, 3, c.m), c.near) << c.m;
  }
}

TEST_F(AlgoTickTest, SideMaskMarksTheSidesOfGroupsAndUnitsNearTheNode) {
  BattleRouteMap(data_.get()).Link(4, 3);
  PlaceArmy(5, 0);
  PlaceArmy(6, 1);
  PlaceGroup(10, 5, 4);   // side 0 next door
  PlaceGroup(11, 6, 20);  // side 1 far away
  UpdateNodeSideMask(sim_, nullptr, 3);
  EXPECT_EQ(sim_->nodeSideMasks[3], 0x1);

  // A side-1 unit in the node itself.
  UnitRuntimeRecord& unit = PlaceUnit(2, 0, 0.0f, 0.0f);
  unit.node = 3;
  unit.group = &sim_->groups[11];
  data_->units[2].side = 1;
  UpdateNodeSideMask(sim_, nullptr, 3);
  EXPECT_EQ(sim_->nodeSideMasks[3], 0x3);

  // Armies in order 9 do not mark.
  sim_->armies[5].order = kArmyOrderNotMarking;
  sim_->armies[6].order = kArmyOrderNotMarking;
  UpdateNodeSideMask(sim_, nullptr, 3);
  EXPECT_EQ(sim_->nodeSideMasks[3], 0);

  // A closed node keeps its mask.
  sim_->armies[5].order = 0;
  data_->routeNodes[3].state = 6;
  UpdateNodeSideMask(sim_, nullptr, 3);
  EXPECT_EQ(sim_->nodeSideMasks[3], 0);
}

// ------------------------------------------------------ the count grid

TEST_F(AlgoTickTest, CountGridCountsGoalsOfComputerGroupsInsideTheField) {
  services_->isPlayerGroup = [](int32_t group) { return group == 3; };
  auto goal = [&](int32_t group, float x, float z) {
    sim_->groups[group].flags |= kGroupAiActive;
    sim_->groups[group].goalPoint = {x, 0.0f, z, 1.0f};
  };
  goal(1, 2500.0f, 7999.0f);  // cell (2, 7)
  goal(2, 2000.0f, 7000.0f);  // cell (2, 7)
  goal(3, 2500.0f, 7500.0f);  // a player's group
  goal(4, 127999.0f, 0.0f);   // cell (127, 0)
  goal(5, -1.0f, 500.0f);     // outside
  goal(6, 128000.0f, 500.0f);
  goal(7, kTickTestNaN, 500.0f);
  goal(8, 3.0e38f, 500.0f);
  sim_->groups[9].goalPoint = {500.0f, 0.0f, 500.0f, 1.0f};  // inactive
  RefillGroupCountGrid(sim_);
  EXPECT_EQ(sim_->groupCountGrid[2 * 128 + 7], 2);
  EXPECT_EQ(sim_->groupCountGrid[127 * 128 + 0], 1);
  uint32_t total = 0;
  for (uint8_t count : sim_->groupCountGrid) total += count;
  EXPECT_EQ(total, 3u);
}

TEST_F(AlgoTickTest, CountGridCellsSaturateAt255) {
  for (int32_t g = 0; g < 300; ++g) {
    sim_->groups[g].flags |= kGroupAiActive;
    sim_->groups[g].goalPoint = {500.0f, 0.0f, 500.0f, 1.0f};
  }
  RefillGroupCountGrid(sim_);
  EXPECT_EQ(sim_->groupCountGrid[0], 255);
}

// ------------------------------------------------------ the spawn census

TEST_F(AlgoTickTest, CensusCountsUnitsNearASpotAtItsPhase) {
  SpawnSpot& spot = sim_->spawnSpots[2];
  spot.area = 4;
  spot.stageObject = 67;  // phase 7
  spot.position = {1000.0f, 0.0f, 1000.0f, 1.0f};
  PlaceUnit(0, 15, 1000.0f, 1500.0f);  // exactly 500 away
  PlaceUnit(1, 21, 1300.0f, 1400.0f);
  PlaceUnit(2, 16, 1000.0f, 1000.0f);
  PlaceUnit(3, 4, 900.0f, 900.0f);
  PlaceUnit(4, 18, 1000.0f, 1501.0f);  // just too far
  PlaceUnit(5, 5, 1000.0f, 1000.0f);   // a kind not counted
  PlaceUnit(6, 19, 1000.0f, 1000.0f).flags = 0;  // inactive
  PlaceUnit(7, 16, kTickTestNaN, 1000.0f);       // nowhere

  sim_->tick = 66;  // phase 6: not yet
  CensusSpawnSpots(sim_, 1);
  EXPECT_EQ(spot.firstRequestCount, 0);
  sim_->tick = 67;
  CensusSpawnSpots(sim_, 1);
  EXPECT_EQ(spot.nearCountA, 2);
  EXPECT_EQ(spot.nearCountB, 1);
  EXPECT_EQ(spot.nearCountC, 1);
  EXPECT_EQ(spot.firstRequestCount, 5);
  EXPECT_EQ(spot.firstRequestValue, 50);
  EXPECT_EQ(spot.secondRequestCount, 0);  // a unit of the second family is near
  EXPECT_EQ(spot.secondRequestValue, -1);
}

TEST_F(AlgoTickTest, CensusPhasesCoverEveryTickOfTheFrame) {
  struct Case {
    int32_t area;
    int32_t stageObject;
    int32_t ticksPerFrame;
    uint32_t tick;
    bool counted;
  };
  const Case cases[] = {
      {4, -1, 1, 15, true},   // 0xFFFFFFFF mod 60 = 15
      {4, -1, 1, 14, false},
      {4, -1, 2, 14, true},   // the frame's second tick
      {4, 59, 2, 58, true},
      {4, 0, 2, 59, false},   // no wrap past 59 within a frame
      {128, 15, 1, 15, false},
      {200, 15, 1, 15, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area << " " << c.stageObject << " " << c.tick);
    SpawnSpot& spot = sim_->spawnSpots[0];
    spot.area = static_cast<uint8_t>(c.area);
    spot.stageObject = c.stageObject;
    spot.secondRequestCount = 0;
    sim_->tick = c.tick;
    CensusSpawnSpots(sim_, c.ticksPerFrame);
    EXPECT_EQ(spot.secondRequestCount == 1, c.counted);
  }
}

// ---------------------------------------------------------------- escorts

TEST_F(AlgoTickTest, EscortStepsExamineOneRecordEverySixTicks) {
  EscortTable& table = sim_->escorts;
  StartEscortRecord(&table, 0);  // army 100
  table.records[1].kind = 2;     // army 101, running
  table.records[1].progress = 90;
  data_->armies[100].flags = 0;

  StepEscortRecords(&table, 2);
  StepEscortRecords(&table, 2);
  StepEscortRecords(&table, 2);
  EXPECT_EQ(table.stepCounter, 6u);
  EXPECT_EQ(table.records[0].kind, 1);
  EXPECT_EQ(table.cursor, 0);

  StepEscortRecords(&table, 2);  // record 0 starts running; both gain 16
  EXPECT_EQ(table.records[0].kind, 2);
  EXPECT_EQ(table.records[0].progress, 16);
  EXPECT_EQ(table.records[1].progress, 100);
  EXPECT_EQ(table.stepCounter, 2u);
  EXPECT_EQ(table.cursor, 1);

  // Record 1's army is out of play when its turn comes: reset.
  data_->armies[101].flags = 0x4;
  table.stepCounter = 6;
  StepEscortRecords(&table, 1);
  EXPECT_EQ(table.records[1].kind, 0);
  EXPECT_EQ(table.records[1].progress, 0);
  EXPECT_EQ(table.records[1].slots[0].group, kBattleNoGroup);
  EXPECT_EQ(table.records[0].progress, 32);
  EXPECT_EQ(table.stepCounter, 1u);

  // A free record at the cursor changes nothing but the cursor.
  table.stepCounter = 7;
  StepEscortRecords(&table, 1);
  EXPECT_EQ(table.records[0].progress, 32);
  EXPECT_EQ(table.stepCounter, 2u);
  EXPECT_EQ(table.cursor, 3);
}

TEST_F(AlgoTickTest, EscortCursorComesRoundEvery240Ticks) {
  EscortTable& table = sim_->escorts;
  table.cursor = 39;
  table.stepCounter = 6;
  StepEscortRecords(&table, 1);
  EXPECT_EQ(table.cursor, 0);
  // Record 0 is examined when the cursor moves from 0 to 1: count the
  // ticks between two such moves.
  std::vector<int32_t> examined;
  for (int32_t tick = 0; tick < 600; ++tick) {
    const int32_t before = table.cursor;
    StepEscortRecords(&table, 1);
    if (before == 0 && table.cursor == 1) examined.push_back(tick);
  }
  ASSERT_GE(examined.size(), 2u);
  EXPECT_EQ(examined[1] - examined[0], 240);
}

// ---------------------------------------------------------------- requests

TEST_F(AlgoTickTest, RequestsAgeUntilTheirLifetimeThenEmpty) {
  AiRequestArea& area = sim_->requests;
  AiRequestRecord& shortLived = area.requests[0];
  shortLived.status = 0;
  shortLived.lifetime = 0;
  shortLived.army = 12;
  AiRequestRecord& twoSteps = area.requests[19];
  twoSteps.status = 1;
  twoSteps.lifetime = 2;
  twoSteps.order = 7;
  area.firstSecondary[99].status = 0;
  area.firstSecondary[99].lifetime = 5;
  area.secondSecondary[0].status = 0;
  area.secondSecondary[0].lifetime = 5;
  area.secondSecondary[100].status = 0;  // past the aged records
  area.secondSecondary[100].lifetime = 5;
  area.requests[5].age = 9;  // empty: left alone

  ExpireAiRequests(&area);
  EXPECT_EQ(shortLived.status, kAiRequestEmpty);
  EXPECT_EQ(shortLived.army, kBattleNoArmy);
  EXPECT_EQ(twoSteps.age, 1);
  EXPECT_EQ(area.firstSecondary[99].age, 1);
  EXPECT_EQ(area.secondSecondary[0].age, 1);
  EXPECT_EQ(area.secondSecondary[100].age, 0);
  EXPECT_EQ(area.requests[5].age, 9);

  ExpireAiRequests(&area);
  EXPECT_EQ(twoSteps.age, 2);
  EXPECT_EQ(twoSteps.status, 1);
  ExpireAiRequests(&area);
  EXPECT_EQ(twoSteps.status, kAiRequestEmpty);
  EXPECT_EQ(twoSteps.order, kSimNoRequestOrder);
  EXPECT_EQ(twoSteps.bidder, kBattleNoArmy);
  EXPECT_EQ(twoSteps.age, 0);
}

TEST_F(AlgoTickTest, TickDispatchesAndEmptiesTheMessageQueue) {
  AiMessageQueue* queue = GetAiMessageQueue();
  ASSERT_TRUE(AddArmyRequest(5, queue, 5, 250));
  sim_->tick = 1;
  UpdateAlgoTick(sim_, nullptr, 1);
  EXPECT_EQ(queue->entries[0].kind, kAiMessageFree);
}

TEST_F(AlgoTickTest, WithoutABlockNothingIsDispatched) {
  AiMessageQueue* queue = GetAiMessageQueue();
  ASSERT_TRUE(AddArmyRequest(5, queue, 5, 250));
  UpdateAlgoTick(nullptr, nullptr, 1);
  EXPECT_EQ(queue->entries[0].kind, 5);
}

}  // namespace

namespace {

// The tick drives the army and group AI: each active army AI record's step
// timer falls once a step and each active group's countdown once a step,
// both only while the tick is not suspended.
TEST_F(AlgoTickTest, TheArmyAndGroupDriversRunEachStepUnlessSuspended) {
  PlaceArmy(7, 0);
  ArmyAiRecord& army = sim_->armies[7];
  army.stepTimer = 3;
  GroupAiRecord& group = sim_->groups[40];
  group.flags |= kGroupAiActive;
  group.army = &army;
  group.stepCountdown = 30;
  sim_->tick = 1;
  UpdateAlgoTick(sim_, nullptr, 1);
  EXPECT_EQ(army.stepTimer, 2);
  EXPECT_EQ(group.stepCountdown, 29);
  GetGameModeState()->flagsA.store(0x80000);
  UpdateAlgoTick(sim_, nullptr, 1);
  EXPECT_EQ(army.stepTimer, 2) << "no army driver while suspended";
  EXPECT_EQ(group.stepCountdown, 29) << "no group driver while suspended";
}


// While suspended only the engagement step, the census and the counter
// run: a player's group still mirrors its place into its army's record.
TEST_F(AlgoTickTest, SuspendedTickStillMirrorsThePlayersGroup) {
  services_->isPlayerGroup = [](int32_t group) { return group == 40; };
  PlaceArmy(7, 0);
  GroupAiRecord& group = PlaceGroup(40, 7, 9);
  group.group = 40;
  group.position = {4200.0f, 3.0f, 5100.0f, 1.0f};
  group.heading = 1.25f;
  GetGameModeState()->flagsA.store(0x80000);
  sim_->tick = 5;
  UpdateAlgoTick(sim_, nullptr, 1);
  const ArmyAiRecord& army = sim_->armies[7];
  EXPECT_EQ(army.node, 9);
  EXPECT_FLOAT_EQ(army.position.x, 4200.0f);
  EXPECT_FLOAT_EQ(army.position.z, 5100.0f);
  EXPECT_FLOAT_EQ(army.heading, 1.25f);
  EXPECT_EQ(sim_->tick, 6u);
}

}  // namespace
