// The battle's start preparation on small synthetic maps: the base
// control spread from the bases over their nodes and the nodes linked to
// them, its gate on the route tables' recomputation, the route nodes' and
// bases' set-up, and slot 44's run on a set-up battle.

#include "game/battle/scene/battle_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/base_garrison.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/route_preparation.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_engine_allocator.h"
#include "tests/support/scoped_services.h"

namespace {

// The second flags word's bit that keeps an army out of the lost-ground
// report.
constexpr uint32_t kLostGroundUnreportedForTest = 0x100u;

void ClearStartModeWords() {
  GameModeState* mode = GetGameModeState();
  mode->flagsA.store(0);
  mode->flagsB.store(0);
  mode->setRequestA.store(0);
}

// A base inside the world on its own route node (node = 10 + index).
void PlaceStartBase(BattleDataBlock* block, int32_t b, int32_t owner, bool active) {
  BattleBaseRecord& base = block->bases[b];
  base.position[0] = 1500.0f + 2000.0f * static_cast<float>(b);
  base.position[1] = 0.0f;
  base.position[2] = 1500.0f;
  base.owner = owner;
  base.connected = active ? 1 : 0;
  base.routeNode = static_cast<uint8_t>(10 + b);
}

// A state whose tables are complete and whose last recomputation has not
// been spread yet.
RouteBuildState SpreadReadyState(BattleDataBlock* block) {
  RouteBuildState state{};
  RebuildRouteTables(block, &state);
  state.active = 1;
  return state;
}

class BaseControlSpreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStartModeWords();
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->players[0].side = 0;
  }
  void TearDown() override { ClearStartModeWords(); }
  ScopedBattleData data_;
  BattlePlayerBlock* players_ = nullptr;
};

struct OwnNodeCase {
  const char* name;
  int32_t owner;
  bool active;
  // Up to three linked bases: owner and active, or owner -1 for none.
  int32_t linked[3][2];
  int32_t control;
};

// The base's own node: its side, and its control by the linked bases'
// sides (active base) or by whether an active neighbour differs
// (inactive base).
TEST_F(BaseControlSpreadTest, EachBasesOwnNodeTakesItsSideAndControl) {
  const OwnNodeCase cases[] = {
      {"active side 1 among one side-0 and one side-1 active", 1, true, {{0, 1}, {1, 1}, {0, 0}}, 33},
      {"active side 0 alone", 0, true, {{-1, 0}, {-1, 0}, {-1, 0}}, -100},
      {"active side 2 alone counts as not side 0", 2, true, {{-1, 0}, {-1, 0}, {-1, 0}}, 100},
      {"active side 0 against one active side 1", 0, true, {{1, 1}, {1, 0}, {-1, 0}}, 0},
      {"active side 0 with two side-0 and one side-1 active", 0, true, {{0, 1}, {0, 1}, {1, 1}}, -50},
      {"inactive side 1 beside an active side 0", 1, false, {{1, 1}, {0, 1}, {-1, 0}}, -100},
      {"inactive side 0 beside an active side 1", 0, false, {{1, 1}, {-1, 0}, {-1, 0}}, 100},
      {"inactive side 0 beside active side 0 only", 0, false, {{0, 1}, {0, 1}, {-1, 0}}, 0},
      {"inactive side 0 beside an inactive side 1", 0, false, {{1, 0}, {-1, 0}, {-1, 0}}, 0},
  };
  for (const OwnNodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedBattleData data;
    PlaceStartBase(data.get(), 0, c.owner, c.active);
    for (int32_t i = 0; i < 3; ++i) {
      if (c.linked[i][0] < 0) continue;
      PlaceStartBase(data.get(), i + 1, c.linked[i][0], c.linked[i][1] != 0);
      data->bases[0].neighbours[i] = static_cast<uint8_t>(i + 1);
    }
    data->routeNodes[10].control = 77;
    RouteBuildState state = SpreadReadyState(data.get());
    SpreadBaseControl(data.get(), &state);
    EXPECT_EQ(data->routeNodes[10].control, c.control);
    EXPECT_EQ(data->routeNodes[10].owner, c.owner);
    EXPECT_EQ(state.active, 0);
  }
}

// A base outside the battle world takes no part: its node keeps what it
// had and it counts for no neighbour.
TEST_F(BaseControlSpreadTest, ABaseOutsideTheWorldTakesNoPart) {
  PlaceStartBase(data_.get(), 0, 1, true);
  PlaceStartBase(data_.get(), 1, 0, true);
  data_->bases[1].position[1] = -1.0f;
  data_->bases[0].neighbours[0] = 1;
  data_->routeNodes[11].control = 42;
  data_->routeNodes[11].owner = 7;
  RouteBuildState state = SpreadReadyState(data_.get());
  SpreadBaseControl(data_.get(), &state);
  EXPECT_EQ(data_->routeNodes[11].control, 42);
  EXPECT_EQ(data_->routeNodes[11].owner, 7);
  // Nor does it count as base 0's active side-0 neighbour: base 0 stands
  // alone on side 1.
  EXPECT_EQ(data_->routeNodes[10].control, 100);
}

// A node linked to bases averages their nodes' control; its side follows
// the sign, seen from the first player's side.
TEST_F(BaseControlSpreadTest, LinkedNodesAverageTheirBasesControlAndTakeASideBySign) {
  // Base 0: active side 1 alone (+100); base 1: active side 0 alone (-100);
  // base 2: inactive side 0 beside nothing (0).
  PlaceStartBase(data_.get(), 0, 1, true);
  PlaceStartBase(data_.get(), 1, 0, true);
  PlaceStartBase(data_.get(), 2, 0, false);
  // Base 3 stands outside the world: its node's value is not averaged.
  PlaceStartBase(data_.get(), 3, 1, true);
  data_->bases[3].position[2] = -1.0f;
  data_->routeNodes[13].control = -100;
  struct LinkedCase {
    int32_t node;
    uint8_t bases[4];
    int32_t state;
    int32_t control;  // after the spread
    int32_t owner;    // with the first player on side 0
  };
  const LinkedCase cases[] = {
      {40, {0, 20, 20, 20}, 0, 100, 1},
      {41, {1, 20, 20, 20}, 0, -100, 0},
      {42, {0, 1, 20, 20}, 0, 0, 9},
      {43, {0, 2, 20, 20}, 0, 50, 1},
      {44, {1, 2, 2, 20}, 0, -33, 0},
      {47, {0, 3, 20, 20}, 0, 100, 1},
      // Not walkable, or without a first base (none, or one outside the
      // world): untouched.
      {45, {0, 20, 20, 20}, kRouteNodeUnwalkable, 5, 9},
      {46, {20, 0, 20, 20}, 0, 5, 9},
      {48, {3, 0, 20, 20}, 0, 5, 9},
  };
  for (const LinkedCase& c : cases) {
    BattleRouteNodeRecord& node = data_->routeNodes[c.node];
    for (int32_t i = 0; i < 4; ++i) node.linkedBases[i] = c.bases[i];
    node.state = c.state;
    node.control = 5;
    node.owner = 9;
  }
  // The first base's own node is the node itself: it is a base node, not
  // a linked one, and keeps the base's values.
  data_->routeNodes[10].linkedBases[0] = 0;
  data_->routeNodes[10].linkedBases[1] = 1;
  RouteBuildState state = SpreadReadyState(data_.get());
  SpreadBaseControl(data_.get(), &state);
  for (const LinkedCase& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(data_->routeNodes[c.node].control, c.control);
    EXPECT_EQ(data_->routeNodes[c.node].owner, c.owner);
  }
  EXPECT_EQ(data_->routeNodes[10].control, 100);

  // With the first player on side 1 the signs give the other sides.
  players_->players[0].side = 1;
  state.active = 1;
  SpreadBaseControl(data_.get(), &state);
  EXPECT_EQ(data_->routeNodes[40].owner, 0);
  EXPECT_EQ(data_->routeNodes[41].owner, 1);
}

// The spread runs once per finished recomputation: not while a build is
// under way (each call steps it), once on the call that finishes it, and
// not again until the next recomputation.
TEST_F(BaseControlSpreadTest, TheSpreadWaitsForTheRecomputationAndRunsOncePerBuild) {
  PlaceStartBase(data_.get(), 0, 1, true);
  RouteBuildState state = SpreadReadyState(data_.get());
  state.active = 0;
  SpreadBaseControl(data_.get(), &state);
  EXPECT_EQ(data_->routeNodes[10].control, 0) << "no recomputation finished since the last spread";

  RestartRouteTableBuild(&state);
  SpreadBaseControl(data_.get(), &state);
  EXPECT_FALSE(IsRouteTableBuildComplete(&state));
  EXPECT_EQ(data_->routeNodes[10].control, 0);
  int32_t calls = 1;
  while (!IsRouteTableBuildComplete(&state) && calls < 1000) {
    SpreadBaseControl(data_.get(), &state);
    ++calls;
  }
  ASSERT_TRUE(IsRouteTableBuildComplete(&state));
  EXPECT_EQ(data_->routeNodes[10].control, 100);
  EXPECT_EQ(state.active, 0);
  data_->routeNodes[10].control = 3;
  SpreadBaseControl(data_.get(), &state);
  EXPECT_EQ(data_->routeNodes[10].control, 3);
}

// A link change in the running battle restarts the build, which the
// algorithm worker's steps then finish: the next spread runs on the new
// tables, not only when the spread's own call happened to finish them.
TEST_F(BaseControlSpreadTest, ABuildFinishedByTheWorkersStepsLetsTheNextSpreadRun) {
  PlaceStartBase(data_.get(), 0, 1, true);
  RouteBuildState state = SpreadReadyState(data_.get());
  SpreadBaseControl(data_.get(), &state);
  ASSERT_EQ(state.active, 0);
  data_->routeNodes[10].control = 3;

  RestartRouteTableBuild(&state);
  int32_t steps = 0;
  while (!IsRouteTableBuildComplete(&state) && steps < 1000) {
    StepRouteTableBuild(data_.get(), &state);
    ++steps;
  }
  ASSERT_TRUE(IsRouteTableBuildComplete(&state));
  SpreadBaseControl(data_.get(), &state);
  EXPECT_EQ(data_->routeNodes[10].control, 100);
  EXPECT_EQ(state.active, 0);
}

std::vector<std::vector<int32_t>> g_reports;
void RecordReport(int32_t kind, int32_t value, int32_t army, int32_t a, int32_t b) {
  g_reports.push_back({kind, value, army, a, b});
}

// Side 0's armies on a node that falls to -20 or below in a spread: after
// the first minute and with two or more of them, one that may be reported
// is given to the battle report and the report bit is set.
TEST_F(BaseControlSpreadTest, GroundLostByTwoArmiesAfterTheFirstMinuteIsReported) {
  struct Case {
    const char* name;
    uint32_t seconds;
    int32_t previous;        // node 10's control before the spread
    bool secondOnLostNode;   // army 4 on node 10 (else on node 30)
    uint32_t army3FlagsB;
    int32_t reported;        // the army reported, -1 none
  };
  const Case cases[] = {
      {"two armies lose ground: the one that may be reported", 60, 0, true, 0, 4},
      {"not yet a minute", 59, 0, true, 0, -1},
      {"only one army lost ground", 60, 0, false, 0, -1},
      {"the node was lost before", 60, -20, true, 0, -1},
  };
  GameModeState* mode = GetGameModeState();
  const uint32_t framesBefore = mode->frameCounter.load();
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->battleReport = &RecordReport;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedBattleData data;
    PlaceStartBase(data.get(), 0, 0, true);  // node 10 goes to -100
    data->routeNodes[10].control = c.previous;
    data->routeNodes[30].control = 0;
    const int32_t nodes[3] = {10, c.secondOnLostNode ? 10 : 30, 10};
    const int32_t armies[3] = {3, 4, 50};  // army 50 is past the first 42
    for (int32_t i = 0; i < 3; ++i) {
      BattleArmyRecord& army = data->armies[armies[i]];
      army.side = 0;
      army.flags = 0;
      army.flagsB = 0;
      army.group = 100 + i;
      data->groups[100 + i].node = nodes[i];
      data->sides[0].regularArmies.Add(armies[i]);
    }
    // Army 3 may not be reported: army 4 is the only choice, no draw.
    data->armies[3].flagsB = kLostGroundUnreportedForTest | c.army3FlagsB;
    mode->frameCounter.store(c.seconds * 60);
    mode->battleReport.store(0);
    g_reports.clear();
    SetRandomSeed(99);
    RouteBuildState state = SpreadReadyState(data.get());
    SpreadBaseControl(data.get(), &state);
    ASSERT_EQ(data->routeNodes[10].control, -100);
    if (c.reported < 0) {
      EXPECT_TRUE(g_reports.empty());
      EXPECT_EQ(mode->battleReport.load() & 0x8u, 0u);
    } else {
      EXPECT_EQ(g_reports, (std::vector<std::vector<int32_t>>{{2, 1000, c.reported, 1, 0}}));
      EXPECT_EQ(mode->battleReport.load() & 0x8u, 0x8u);
      EXPECT_EQ(GetRandomSeed(), 99u) << "a single choice takes no draw";
    }
  }
  mode->frameCounter.store(framesBefore);
  mode->battleReport.store(0);
}

class RouteNodesAndBasesSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStartModeWords();
    ResetBattleTaskSchedule(GetBattleTaskSchedule());
  }
  void TearDown() override {
    ResetBattleTaskSchedule(GetBattleTaskSchedule());
    ClearStartModeWords();
  }
  ScopedBattleData data_;
};

TEST_F(RouteNodesAndBasesSetupTest, TheRecordsTakeTheirResetValues) {
  BattleRouteNodeRecord& special = data_->routeNodes[3];
  special.state = kRouteNodeSpecial;
  special.attrition[0] = 0;
  special.attrition[1] = 1;
  BattleGridCell& open = data_->grid[5];
  open.kind = kCellKindOpen;
  for (uint8_t& spread : open.spread) spread = 2;
  BattleGridCell& outside = data_->grid[6];
  outside.kind = kCellKindOutside;
  for (uint8_t& spread : outside.spread) spread = 2;
  // Base 0 inside the world with a garrison army, base 1 outside it.
  PlaceStartBase(data_.get(), 0, 0, true);
  data_->bases[0].guardArmy = 160;
  data_->bases[0].boundStratagem = 4;
  data_->bases[0].boundCaster = 5;
  PlaceStartBase(data_.get(), 1, 1, true);
  data_->bases[1].position[0] = 128000.0f;
  data_->bases[1].guardArmy = 161;
  data_->bases[1].boundStratagem = 4;
  RouteBuildState state{};

  SetupRouteNodesAndBases(data_.get(), &state);

  EXPECT_EQ(special.attrition[0], kRouteNodeNoAttrition);
  EXPECT_EQ(special.attrition[1], kRouteNodeNoAttrition);
  EXPECT_NE(GetGameModeState()->setRequestA.load() & kModeSpecialRouteNodes, 0u);
  EXPECT_EQ(std::vector<uint8_t>(open.spread, open.spread + 4), std::vector<uint8_t>(4, kBattleNoBase));
  EXPECT_EQ(std::vector<uint8_t>(outside.spread, outside.spread + 4), std::vector<uint8_t>(4, 2));
  EXPECT_EQ(data_->bases[0].boundStratagem, -1);
  EXPECT_EQ(data_->bases[0].boundCaster, kBattleNoArmy);
  EXPECT_EQ(data_->bases[1].boundStratagem, 4);
  EXPECT_EQ(data_->armies[160].flags & 0x1u, 0x1u);
  EXPECT_EQ(data_->armies[161].flags & 0x1u, 0u);
  const BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  // Base 0's garrison army, then base 0 itself; base 1, outside the world,
  // gets no task.
  ASSERT_EQ(schedule->count, 3);
  EXPECT_EQ(schedule->entries[0].function, &ArmyTask);
  EXPECT_EQ(schedule->entries[0].value, 160u);
  EXPECT_EQ(schedule->entries[1].function, &BaseTask);
  EXPECT_EQ(schedule->entries[1].value, 0u);
  // The route tables' reset schedules the route task: at once, then once a
  // second.
  EXPECT_EQ(schedule->entries[2].countdown, 0u);
  EXPECT_EQ(schedule->entries[2].period, kBattleTaskPeriod);
  // The route tables were reset and recomputed: the next spread runs.
  EXPECT_TRUE(IsRouteTableBuildComplete(&state));
  EXPECT_EQ(state.active, 1);
}

TEST_F(RouteNodesAndBasesSetupTest, WithoutSpecialNodesTheModeFlagStaysClear) {
  SetupRouteNodesAndBases(data_.get(), nullptr);
  EXPECT_EQ(GetGameModeState()->setRequestA.load() & kModeSpecialRouteNodes, 0u);
  SetupRouteNodesAndBases(nullptr, nullptr);
}

// Slot 44 on a set-up battle: the opening run under the request's seed
// + 123 with the group change, and the spread done before the start; in
// a kind-12 battle no spread.
class PrepareBattleStartTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kStartHeapBytes = 8u << 20;
  void SetUp() override {
    ClearStartModeWords();
    ASSERT_TRUE(GetProgramHeap().heap.Init(StartArena(), kStartHeapBytes));
    SetBattleDataBlock(nullptr);
    AllocBattleSystems();
    ASSERT_NE(GetBattleDataBlock(), nullptr);
    ASSERT_NE(GetRouteTableState(), nullptr);
    savedSeed_ = GetBattleRequest()->seed;
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  }
  void TearDown() override {
    GetBattleRequest()->seed = savedSeed_;
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    ReleaseBattleSystems();
    SetBattleDataBlock(nullptr);
    ClearStartModeWords();
  }
  static uint8_t* StartArena() {
    alignas(16) static uint8_t arena[kStartHeapBytes];
    return arena;
  }
  // An opening event that asks for event group `group`.
  static BattleEventSystem* PostGroupChange(int32_t group) {
    BattleEventSystem* events = GetBattleEventSystem();
    if (events == nullptr) return nullptr;
    const std::vector<uint8_t> record = RuntimeEventBytes(10000, {{280, group}});
    return PostBattleEvent(events, record.data(), uint32_t(record.size())) ? events : nullptr;
  }
  int32_t savedSeed_ = 0;
};

// The battle systems hold the vision map set, set up over the battle
// grid, from their allocation to their release, which gives every block
// of its maps back.
TEST_F(PrepareBattleStartTest, TheBattleSystemsHoldTheVisionMapSetUntilTheirRelease) {
  ReleaseBattleSystems();
  EXPECT_EQ(GetVisionMapSet(), nullptr);
  {
    ScopedEngineAllocator engine;
    AllocBattleSystems();
    const VisionMapSet* set = GetVisionMapSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->visionMap.PoolCapacity(), 1);
    EXPECT_EQ(set->influenceLayer.PoolCapacity(), 40);
    EXPECT_EQ(set->objectLayer.Width(), 128);
    EXPECT_EQ(engine->LiveBlocks(), 9);
    ReleaseBattleSystems();
    EXPECT_EQ(GetVisionMapSet(), nullptr);
    EXPECT_EQ(engine->LiveBlocks(), 0);
  }
  AllocBattleSystems();
}

TEST_F(PrepareBattleStartTest, TheOpeningRunThenTheSpreadBeforeTheStart) {
  BattleDataBlock* block = GetBattleDataBlock();
  PlaceStartBase(block, 0, 1, true);
  GetBattleSetup()->params.battleType = 3;
  ResetRouteTables(block, GetRouteTableState());
  // The opening run's seed window is the preparation's own (its tests
  // draw in it); here the run's group change and the generator put back.
  BattleEventSystem* events = PostGroupChange(2);
  ASSERT_NE(events, nullptr);
  SetRandomSeed(777);

  PrepareBattleStart();

  EXPECT_EQ(events->script->phase, 2);
  EXPECT_EQ(events->script->flagWord & kEventBeginRun, 0u);
  EXPECT_EQ(GetRandomSeed(), 777u);
  EXPECT_EQ(block->routeNodes[10].control, 100);
  EXPECT_EQ(block->routeNodes[10].owner, 1);
  EXPECT_EQ(GetRouteTableState()->active, 0);
}

TEST_F(PrepareBattleStartTest, AKindTwelveBattleStopsBeforeTheSpread) {
  BattleDataBlock* block = GetBattleDataBlock();
  PlaceStartBase(block, 0, 1, true);
  GetBattleSetup()->params.battleType = 3;
  ResetRouteTables(block, GetRouteTableState());
  ASSERT_EQ(GetRouteTableState()->active, 1);
  GetBattleSetup()->params.battleType = kBattleKindOwnPath;
  BattleEventSystem* events = PostGroupChange(3);
  ASSERT_NE(events, nullptr);
  PrepareBattleStart();
  // The opening run comes before the kind's stop.
  EXPECT_EQ(events->script->phase, 3);
  EXPECT_EQ(block->routeNodes[10].control, 0);
  EXPECT_EQ(GetRouteTableState()->active, 1);
}

struct PlacedMarker {
  float x, y, z;
  int32_t kind, side;
};
std::vector<PlacedMarker> g_markers;

// The base markers of an ordinary battle: each base inside the world at
// its ground, or at the stage's deploy height where it gives one, with
// its kind and side; none in kind-12 battles, none without a set-up.
TEST_F(PrepareBattleStartTest, BasesInsideTheWorldGetTheirMarkersOnTheGround) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  scene->registerBaseMarker = [](const hxgl::S_VECTOR4& at, int32_t kind, int32_t side) {
    g_markers.push_back({at.x, at.y, at.z, kind, side});
  };
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  // The stage's deploy height stands only over x below 3,000.
  actors->deployHeightAt = [](const hxgl::S_VECTOR4* at) { return at->x < 3000.0f ? 250.0f : -1.0f; };
  BattleDataBlock* block = GetBattleDataBlock();
  PlaceStartBase(block, 0, 1, true);  // x 1,500
  PlaceStartBase(block, 1, 0, true);  // x 3,500
  block->bases[1].kind = 3;
  PlaceStartBase(block, 2, 1, true);
  block->bases[2].position[1] = -1.0f;  // below the world
  PlaceStartBase(block, 3, 1, true);
  block->bases[3].position[2] = 128000.0f;  // past its edge
  block->bases[0].kind = 1;

  struct KindCase {
    int32_t kind;
    size_t markers;
  };
  for (const KindCase c : {KindCase{0, 2}, KindCase{11, 2}, KindCase{kBattleKindOwnPath, 0}, KindCase{255, 0}}) {
    SCOPED_TRACE(c.kind);
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.kind);
    g_markers.clear();
    PlaceBaseMarkers(block);
    EXPECT_EQ(g_markers.size(), c.markers);
  }
  GetBattleSetup()->params.battleType = 3;
  g_markers.clear();
  PlaceBaseMarkers(block);
  ASSERT_EQ(g_markers.size(), 2u);
  EXPECT_EQ(g_markers[0].x, 1500.0f);
  EXPECT_EQ(g_markers[0].y, 250.0f);
  EXPECT_EQ(g_markers[0].z, 1500.0f);
  EXPECT_EQ(g_markers[0].kind, 1);
  EXPECT_EQ(g_markers[0].side, 1);
  // Without a stage the ground reads 0, and no deploy height here.
  EXPECT_EQ(g_markers[1].x, 3500.0f);
  EXPECT_EQ(g_markers[1].y, 0.0f);
  EXPECT_EQ(g_markers[1].kind, 3);
  EXPECT_EQ(g_markers[1].side, 0);

  // The start places them after the spread; without a set-up, none.
  g_markers.clear();
  PrepareBattleStart();
  EXPECT_EQ(g_markers.size(), 2u);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  g_markers.clear();
  PlaceBaseMarkers(block);
  EXPECT_TRUE(g_markers.empty());
  PlaceBaseMarkers(nullptr);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
}

std::vector<std::string> g_startCalls;

// The start message: the officer handed over and the marked army cleared
// in every case; the message itself only outside the modes that hold it;
// the notice and the actors' marks only outside the preparation. Slot 44
// shows message 23 in kind-4 battles only, outside a resumed battle.
TEST_F(PrepareBattleStartTest, TheStartMessageShowsOnlyWhereTheModesAllowIt) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  scene->hideBattleNotice = [] { g_startCalls.push_back("hide"); };
  scene->markUnitActor = [](int32_t unit, int32_t value) {
    g_startCalls.push_back("mark " + std::to_string(unit) + " " + std::to_string(value));
  };
  scene->setEventSceneOfficer = [](int32_t officer) { g_startCalls.push_back("officer " + std::to_string(officer)); };
  scene->showEventSceneMessage = [](int32_t message) { g_startCalls.push_back("show " + std::to_string(message)); };
  const BattleRequest savedRequest = *GetBattleRequest();
  GetBattleRequest()->playerOfficer[0] = 321;
  BattleSimBlock* simulation = GetBattleSimBlock();
  ASSERT_NE(simulation, nullptr);
  simulation->units[4].flags |= kUnitRuntimeActive;
  BattleDataBlock* block = GetBattleDataBlock();

  struct MessageCase {
    const char* name;
    uint32_t flagsA;
    bool closeNotice, preparing;
    std::vector<std::string> calls;
  };
  const std::vector<MessageCase> cases = {
      {"plain", 0, false, false, {"mark 4 196758", "officer 321", "show 9"}},
      {"closing the notice", 0, true, false, {"hide", "mark 4 196758", "officer 321", "show 9"}},
      {"preparing", 0, true, true, {"officer 321", "show 9"}},
      {"held", 0x40000u, false, true, {"officer 321"}},
      {"resumed", 0x20000u, false, true, {"officer 321"}},
      {"quiet", 0x80000000u, false, true, {"officer 321"}},
      {"quiet but allowed", 0x80000000u | 0x20000u, false, true, {"officer 321"}},
      {"quiet beside other flags", 0x80000000u | 0x100000u, false, true, {"officer 321"}},
      {"other flags only", 0x100000u | 0x40000000u, false, true, {"officer 321", "show 9"}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    GetGameModeState()->flagsA.store(c.flagsA);
    block->map.markedArmy = 17;
    g_startCalls.clear();
    ShowBattleStartMessage(9, c.closeNotice, c.preparing);
    EXPECT_EQ(g_startCalls, c.calls);
    EXPECT_EQ(block->map.markedArmy, kBattleNoArmy);
  }
  GetGameModeState()->flagsA.store(0);

  // The event scene takes an officer or none: a request word outside the
  // officers hands over none.
  struct OfficerCase {
    int16_t requested;
    const char* handed;
  };
  for (const OfficerCase c : {OfficerCase{0, "officer 0"}, OfficerCase{2102, "officer 2102"},
                              OfficerCase{2103, "officer -1"}, OfficerCase{-1, "officer -1"},
                              OfficerCase{-7, "officer -1"}, OfficerCase{32767, "officer -1"}}) {
    SCOPED_TRACE(c.requested);
    GetBattleRequest()->playerOfficer[0] = c.requested;
    g_startCalls.clear();
    ShowBattleStartMessage(9, false, true);
    EXPECT_EQ(std::count(g_startCalls.begin(), g_startCalls.end(), std::string(c.handed)), 1);
  }
  GetBattleRequest()->playerOfficer[0] = 321;

  struct KindCase {
    int32_t kind;
    uint32_t flagsA;
    bool shown;
  };
  for (const KindCase c : {KindCase{4, 0, true}, KindCase{3, 0, false}, KindCase{4, 0x20000u, false},
                           KindCase{4, 0x2u, false}}) {
    SCOPED_TRACE(c.kind * 1000 + static_cast<int32_t>(c.flagsA));
    GetBattleSetup()->params.battleType = static_cast<uint8_t>(c.kind);
    GetGameModeState()->flagsA.store(c.flagsA);
    g_startCalls.clear();
    PrepareBattleStart();
    const bool shown = std::find(g_startCalls.begin(), g_startCalls.end(), "show 23") != g_startCalls.end();
    EXPECT_EQ(shown, c.shown);
    // The start's message comes in the preparation: no actor is marked.
    EXPECT_EQ(std::count(g_startCalls.begin(), g_startCalls.end(), "mark 4 196758"), 0);
  }
  GetGameModeState()->flagsA.store(0);
  *GetBattleRequest() = savedRequest;
}

}  // namespace
