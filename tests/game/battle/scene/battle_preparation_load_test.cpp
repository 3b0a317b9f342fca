// The battle data preparation over a real archive: the battle's files,
// written by the battle files writer, load into the scene's block and the
// preparation goes on past the load (sides and hostile masks, armies
// deployed into the side lists, the route nodes' cell lists, the bases'
// opening owners and the cells' bases, the switch table); the scene's
// release then lets go of the text tables before their buffers go. The
// scene's battle characters step reads the AI parameters into the
// simulation block.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_record_housekeeping.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/switch_table.h"
#include "game/battle/sim/ai_parameters.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/script/battle_text_holder.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/ai_parameter_file_writer.h"
#include "tools/data_writers/battle_files_writer.h"

namespace {

constexpr int32_t kLoadMap = 12;
constexpr int32_t kLoadBattle = 21;

class PreparationLoadTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    GameModeState* mode = GetGameModeState();
    mode->flagsA.store(0);
    mode->flagsB.store(0);
    mode->modeLevel.store(0);
    mode->stageId.store(kLoadMap);
    mode->battleId.store(kLoadBattle);
    SetBattleDataBlock(nullptr);
  }
  void TearDown() override {
    ReleaseBattleSystems();
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    GameModeState* mode = GetGameModeState();
    mode->stageId.store(0);
    mode->battleId.store(0);
    *GetBattleRequest() = savedRequest_;
  }
  // Writes and mounts the archive holding `files` as the test's map and
  // battle, then allocates the battle systems; `block` is their data block.
  void MountBattleFiles(const datawriters::BattleFilesWriter& files, BattleDataBlock** block) {
    datawriters::LinkDataArchiveWriter archive;
    files.AddTo(&archive, kLoadMap, kLoadBattle);
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    AllocBattleSystems();
    *block = GetBattleDataBlock();
    ASSERT_NE(*block, nullptr);
  }
  BattleRequest savedRequest_ = *GetBattleRequest();
};

TEST_F(PreparationLoadTest, ABattlesFilesLoadAndThePreparationDeploysItsSidesAndArmies) {
  datawriters::BattleFilesWriter files;
  files.messages = {"first message"};
  // Side rows: commander army, relates to 0, relates to 1, area, A, B, rating.
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  files.sideRows[1] = {1, 1, 0, 5, 6, 7, 400};
  for (int32_t army : {0, 1, 2}) {
    auto& words = files.deployment[army].words;
    words[kOrderWordSide] = army == 2 ? 0 : army;
    words[kOrderWordLevel] = 4;
    words[kOrderWordHold] = 0;
    words[kOrderWordKind] = 0;
    words[kOrderWordX] = 10 * (army + 1);
    words[kOrderWordZ] = 20;
    words[kOrderWordDirection] = 0;
  }
  BattleDataBlock* block = nullptr;
  ASSERT_NO_FATAL_FAILURE(MountBattleFiles(files, &block));
  ASSERT_TRUE(PrepareBattleData(block));

  EXPECT_EQ(GetSideHostileMask(0), 0x2u);
  EXPECT_EQ(GetSideHostileMask(1), 0x1u);
  EXPECT_EQ(block->sides[0].commanderArmy, 0);
  EXPECT_EQ(block->sides[1].rating, 400);
  EXPECT_EQ(block->sides[1].controlFlag, 1);
  EXPECT_EQ(block->armies[1].side, 1);
  EXPECT_EQ(block->armies[2].side, 0);
  EXPECT_EQ(block->armies[3].side, kBattleNoSide);
  EXPECT_EQ(block->sides[0].regularArmies.Size(), 2);
  EXPECT_EQ(block->sides[1].regularArmies.Size(), 1);
  EXPECT_EQ(block->sideOrder.orders[2].placement[kOrderWordX - 4], 3000);
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  ASSERT_NE(players, nullptr);
  EXPECT_EQ(players->playerCount, 1);
  EXPECT_STREQ(GetBattleMessageText(GetBattleTextHolder().tableB, 0), "first message");

  // The release detaches the tables before the work buffers are freed.
  ReleaseBattleSystems();
  EXPECT_EQ(GetBattleTextHolder().tableB.GetImage(), nullptr);
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
}

// A battle of kind 3 from written files through the route preparation and
// the opening owners: the grid's route nodes get their cells, the base
// route lists give the nodes their bases and put the node under each base
// first, every valid base (the base table's positions) gets an owner and
// the cells of a base's node get that base. What the files do not fill
// yet shows too: with no start sides, base owners, troops or share
// constants loaded, base 0 stands in as side 0's main base and side 1 has
// none, side 0's share is none and every base ends on side 0.
TEST_F(PreparationLoadTest, ALoadedBattleRunsTheRoutePreparationAndTheOpeningOwners) {
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 3;
  datawriters::BattleFilesWriter files;
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  files.sideRows[1] = {1, 1, 0, 5, 6, 7, 400};
  // Cells (kind 0) of node 3 at (10, 10) and (11, 10), of nodes 5 and 3
  // at (12, 10), of node 8 at (50, 50).
  files.SetGridCell(10, 10, {3, 128, 0, 0, 0, 24, 20, 20, 20, 20, 20, 20});
  files.SetGridCell(11, 10, {3, 128, 0, 0, 0, 24, 20, 20, 20, 20, 20, 20});
  files.SetGridCell(12, 10, {5, 3, 0, 0, 0, 24, 20, 20, 20, 20, 20, 20});
  files.SetGridCell(50, 50, {8, 128, 0, 0, 0, 24, 20, 20, 20, 20, 20, 20});
  // Bases 0 and 1 on the map (map units of 100), the others off it.
  for (auto& row : files.baseRows) row.x = row.z = 2000;
  files.baseRows[0].x = 105;
  files.baseRows[0].z = 105;
  files.baseRows[1].x = files.baseRows[1].z = 505;
  files.baseRoutes[0].base = 0;
  files.baseRoutes[0].nodes[0] = 5;
  files.baseRoutes[0].nodes[1] = 3;
  files.baseRoutes[1].base = 1;
  files.baseRoutes[1].nodes[0] = 8;
  // A switch: the stage object table is the battle's switch table.
  files.stageObjects[2].links = {4, 6, 0, 1, 255, 255, 255, 255};
  BattleDataBlock* block = nullptr;
  ASSERT_NO_FATAL_FAILURE(MountBattleFiles(files, &block));
  ASSERT_TRUE(PrepareBattleData(block));

  const BattleRouteNodeRecord& three = block->routeNodes[3];
  ASSERT_NE(three.cells, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(three.cells, three.cells + three.cellCount),
            (std::vector<uint16_t>{10 * 128 + 10, 10 * 128 + 11, 10 * 128 + 12}));
  EXPECT_EQ(block->routeNodes[8].cellCount, 1);
  EXPECT_EQ(three.base, 0);
  EXPECT_EQ(block->routeNodes[5].base, 0);
  EXPECT_EQ(block->routeNodes[8].base, 1);
  // The node under base 0 is first in its list.
  const BattleBaseRecord& first = block->bases[0];
  EXPECT_EQ(std::vector<uint8_t>(first.routeNodes, first.routeNodes + first.routeNodeCount),
            (std::vector<uint8_t>{3, 5}));
  // The files name no base's start side: base 0 stands in as side 0's
  // main base, and side 1, left without a start base, has none.
  EXPECT_EQ(block->sides[0].homeBase, 0);
  EXPECT_EQ(block->bases[0].kind, 1);
  EXPECT_EQ(block->sides[1].homeBase, kBattleNoBase);
  // Without a defence count the other base is guarded.
  EXPECT_EQ(block->bases[1].kind, 2);
  EXPECT_EQ(block->bases[0].owner, 0);
  EXPECT_EQ(block->bases[1].owner, 0);
  EXPECT_EQ(block->bases[2].owner, kBattleNoSide);  // off the map
  // The cells of a node get the one base listed on it.
  EXPECT_EQ(block->grid[10 * 128 + 11].pair[0], 0);
  EXPECT_EQ(block->grid[50 * 128 + 50].pair[0], 1);
  const StageObjectLink& change = GetSwitchTable()->entries[0][2].links[0];
  EXPECT_EQ(change.nodeA, 4);
  EXPECT_EQ(change.nodeB, 6);
  EXPECT_EQ(change.states[1], 1);
}

// The bases' start sides and defence counts decide a loaded battle's
// set-up (no battle file gives them yet, so they are set on the loaded
// bases): in kind 3 each side's main base is the one base that starts on
// it (so no draw decides), an undefended base is guarded and a defended
// one, whose side's band guards none of its one base, is not.
TEST_F(PreparationLoadTest, StartSidesAndDefenceCountsChooseTheMainBasesAndTheGuardsOfALoadedBattle) {
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 3;
  datawriters::BattleFilesWriter files;
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  files.sideRows[1] = {1, 1, 0, 5, 6, 7, 400};
  for (auto& row : files.baseRows) row.x = row.z = 2000;
  for (int32_t b = 0; b < 4; ++b) files.baseRows[size_t(b)].x = files.baseRows[size_t(b)].z = uint16_t(105 + 100 * b);
  BattleDataBlock* block = nullptr;
  ASSERT_NO_FATAL_FAILURE(MountBattleFiles(files, &block));
  ASSERT_TRUE(LoadBattleData(block, kLoadMap, kLoadBattle));
  const struct {
    int32_t startSide, defenceCount;
  } bases[] = {{1, 2}, {0, 0}, {-1, 0}, {-1, 3}};
  for (int32_t b = 0; b < 4; ++b) {
    block->bases[b].startSide = bases[b].startSide;
    block->bases[b].defenceCount = bases[b].defenceCount;
  }
  PrepareLoadedBattleData(block);
  EXPECT_EQ(block->sides[0].homeBase, 1);
  EXPECT_EQ(block->sides[1].homeBase, 0);
  EXPECT_EQ(block->bases[1].kind, 1);
  EXPECT_EQ(block->bases[0].kind, 1);
  EXPECT_EQ(block->bases[1].owner, 0);
  EXPECT_EQ(block->bases[0].owner, 1);
  EXPECT_EQ(block->bases[2].kind, 2);
  EXPECT_EQ(block->bases[3].kind, 0);
}

// The battle's event script reaches the queues when its files load; the
// preparation's two opening drains run what may open then: first only
// what the mode flag marks (kind 50), then what the first run left ready
// (here: an event waiting for the first one's flag). The begin and main
// events wait in their queues; the scene's release drops the system.
TEST_F(PreparationLoadTest, TheScriptsEventsReachTheQueuesAndTheOpeningEventsRun) {
  datawriters::BattleFilesWriter files;
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  std::array<std::vector<datawriters::EventScriptEventSpec>, 6> groups;
  const auto event = [](int32_t id, uint32_t flag, std::vector<int32_t> conditions, int32_t var) {
    datawriters::EventScriptEventSpec spec;
    spec.eventId = id;
    spec.flagWord = flag;
    spec.conditions = std::move(conditions);
    spec.list0 = {{220, var, 1}};
    return spec;
  };
  groups[0] = {event(10000, 0, {50, 0}, 0), event(10001, 1, {0, 0, 0, 1}, 1), event(9000, 2, {40, 0}, 2),
               event(100, 3, {40, 0}, 3)};
  files.eventScript = datawriters::BuildEventScript(groups);
  datawriters::LinkDataArchiveWriter archive;
  files.AddTo(&archive, kLoadMap, kLoadBattle);
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  GetGameModeState()->flagsA.store(0x8000);

  AllocBattleSystems();
  BattleEventSystem* events = GetBattleEventSystem();
  ASSERT_NE(events, nullptr);
  ASSERT_TRUE(PrepareBattleData(GetBattleDataBlock()));
  GetGameModeState()->flagsA.store(0);
  const int32_t* vars = events->clock.variables;
  EXPECT_EQ((std::vector<int32_t>{vars[0], vars[1], vars[2], vars[3]}), (std::vector<int32_t>{1, 1, 0, 0}));
  EXPECT_EQ(events->queues[kEventQueueE].lists.count, 0);
  EXPECT_EQ(events->queues[kEventQueueD].lists.count, 1);
  EXPECT_EQ(events->queues[kEventQueueMain].lists.count, 1);
  // A second entry loads the script again without queueing it twice.
  ASSERT_TRUE(PrepareBattleData(GetBattleDataBlock()));
  EXPECT_EQ(events->queues[kEventQueueD].lists.count, 1);
  EXPECT_EQ(events->queues[kEventQueueMain].lists.count, 1);
  // A load that fails has already read over the script's buffer: no event
  // may stay queued into it.
  GetGameModeState()->battleId.store(kLoadBattle + 1);
  EXPECT_FALSE(PrepareBattleData(GetBattleDataBlock()));
  for (const BattleEventQueue& queue : events->queues) EXPECT_EQ(queue.lists.count, 0);

  ReleaseBattleSystems();
  EXPECT_EQ(GetBattleEventSystem(), nullptr);
}

TEST_F(PreparationLoadTest, ABattleWithoutItsMapStopsAfterThePlayersReset) {
  datawriters::BattleFilesWriter files;
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  datawriters::LinkDataArchiveWriter archive;
  files.AddTo(&archive, kLoadMap, kLoadBattle);
  archive.AddStored(datawriters::BattleFilesWriter::kMapContainerFile + kLoadMap, {});
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  AllocBattleSystems();
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(PrepareBattleData(block));
  EXPECT_EQ(GetSideHostileMask(0), 0u);
  EXPECT_EQ(block->sides[0].commanderArmy, -1);
  EXPECT_EQ(GetCurrentBattlePlayerBlock()->playerCount, 0);
}

// Map and battle numbers outside what the archive holds (negative, past
// the last map, past any file id) fail the load cleanly: the records stay
// as constructed, and the good numbers load afterwards.
TEST_F(PreparationLoadTest, BadMapOrBattleNumbersFailThePreparationAndLeaveTheRecordsConstructed) {
  datawriters::BattleFilesWriter files;
  files.sideRows[0] = {0, 0, 1, 2, 3, 4, 300};
  BattleDataBlock* block = nullptr;
  ASSERT_NO_FATAL_FAILURE(MountBattleFiles(files, &block));
  struct Case {
    const char* name;
    int32_t map;
    int32_t battle;
  };
  const Case cases[] = {
      {"negative map", -1, kLoadBattle},         {"map far past the last", 1 << 20, kLoadBattle},
      {"lowest map", INT32_MIN, kLoadBattle},    {"negative battle", kLoadMap, -1},
      {"battle far past the last", kLoadMap, 1 << 20}, {"highest battle", kLoadMap, INT32_MAX},
      {"battle the archive lacks", kLoadMap, kLoadBattle + 1},
  };
  GameModeState* mode = GetGameModeState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mode->stageId.store(c.map);
    mode->battleId.store(c.battle);
    EXPECT_FALSE(PrepareBattleData(block));
    EXPECT_FALSE(AreBattleFilesLoaded());
    EXPECT_EQ(block->sides[0].commanderArmy, -1);
    EXPECT_EQ(GetCurrentBattlePlayerBlock()->playerCount, 0);
  }
  mode->stageId.store(kLoadMap);
  mode->battleId.store(kLoadBattle);
  EXPECT_TRUE(PrepareBattleData(block));
  EXPECT_TRUE(AreBattleFilesLoaded());
  EXPECT_EQ(block->sides[0].commanderArmy, 0);
}

TEST_F(PreparationLoadTest, TheBattleCharactersStepReadsTheAiParametersIntoTheSimulation) {
  datawriters::AiParameterFileWriter parameters;
  parameters.categories[12] = {0, 1500, 700, 300};
  datawriters::LinkDataArchiveWriter archive;
  archive.AddStored(kAiParameterFileId, parameters.Build());
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  AllocBattleSystems();
  BattleSimBlock* simulation = GetBattleSimBlock();
  ASSERT_NE(simulation, nullptr);
  CBattleMain scene;
  scene.Hook43();
  EXPECT_EQ(simulation->categories.categories[12].words[UNIT_CATEGORY_HOLD_RANGE], 700);
  EXPECT_EQ(GetEngageRange(simulation->categories, 12), 1500);
  ReleaseBattleSystems();
  EXPECT_EQ(GetBattleSimBlock(), nullptr);
}

}  // namespace

namespace {

std::vector<std::string> g_reducedSteps;

TEST_F(PreparationLoadTest, TheReducedStepRunsTheBattleStepsOnlyOnceTheStageSubDataLoads) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->stepPlayerBlock = [] { g_reducedSteps.push_back("players"); };
  services->stepBases = [](BattleDataBlock*) { g_reducedSteps.push_back("bases"); };
  services->updateOfficers = [](BattleDataBlock*) { g_reducedSteps.push_back("officers"); };
  services->stepBattleDataMain = [](BattleDataBlock*) { g_reducedSteps.push_back("main"); };
  g_reducedSteps.clear();
  datawriters::BattleFilesWriter files;
  files.SetGridCell(0, 0, {9, 8, 0, 0, 5, 24, 20, 20, 20, 20, 20, 20});
  BattleDataBlock* block = nullptr;
  ASSERT_NO_FATAL_FAILURE(MountBattleFiles(files, &block));

  // A stage without its map container: only the players' step runs.
  GetGameModeState()->stageId.store(kLoadMap + 1);
  EXPECT_FALSE(StepReducedBattle());
  EXPECT_EQ(g_reducedSteps, (std::vector<std::string>{"players"}));
  g_reducedSteps.clear();
  GetGameModeState()->stageId.store(kLoadMap);
  services->appBusy = [] { return true; };
  EXPECT_TRUE(StepReducedBattle());
  EXPECT_EQ(g_reducedSteps, (std::vector<std::string>{"players", "bases", "officers", "main"}));
  EXPECT_EQ(block->grid[0].routeNodes[1], 8);
  StepBattleFrameIfReady(nullptr);
  EXPECT_EQ(g_reducedSteps.size(), 4u);
}

TEST_F(PreparationLoadTest, TheBattleWorkObjectsAreMadeOnceAndFreedOnce) {
  CBlockHeap& heap = Heap();
  const uint32_t before = heap.GetFreeBytes();
  ASSERT_TRUE(CreateRouteBuildState());
  ASSERT_TRUE(CreateSmallScratch());
  ASSERT_TRUE(CreatePlayerScratch());
  RouteBuildState* state = GetRouteTableState();
  void* small = GetBattleWorkBlock();
  void* player = GetPlayerScratch();
  EXPECT_TRUE(CreateRouteBuildState());
  EXPECT_TRUE(CreateSmallScratch());
  EXPECT_TRUE(CreatePlayerScratch());
  EXPECT_EQ(GetRouteTableState(), state);
  EXPECT_EQ(GetBattleWorkBlock(), small);
  EXPECT_EQ(GetPlayerScratch(), player);
  EXPECT_LT(heap.GetFreeBytes(), before);
  for (int pass = 0; pass < 2; ++pass) {
    ReleaseRouteBuildState();
    ReleaseSmallScratch();
    ReleasePlayerScratch();
  }
  EXPECT_EQ(GetRouteTableState(), nullptr);
  EXPECT_EQ(GetBattleWorkBlock(), nullptr);
  EXPECT_EQ(GetPlayerScratch(), nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), before);
  // The battle's release frees the players' scratch with the rest.
  AllocBattleSystems();
  ASSERT_TRUE(CreatePlayerScratch());
  ReleaseBattleSystems();
  EXPECT_EQ(GetPlayerScratch(), nullptr);
  EXPECT_EQ(GetRouteTableState(), nullptr);
}

// The block goes back to the heap once with the buffers it owns; a second
// release finds none.
TEST_F(PreparationLoadTest, TheBattleDataBlockIsFreedOnceWithOrWithoutItsWork) {
  CBlockHeap& heap = Heap();
  for (const bool withWork : {false, true}) {
    SCOPED_TRACE(withWork);
    const uint32_t before = heap.GetFreeBytes();
    BattleDataBlock* block = AllocBattleData();
    ASSERT_NE(block, nullptr);
    const uint32_t blockOnly = heap.GetFreeBytes();
    EXPECT_LT(blockOnly, before);
    // Buffers the block alone points to.
    ASSERT_TRUE(CreateHeapGlobal(&block->workBuffers[0], 256));
    ASSERT_TRUE(CreateHeapGlobal(&block->smallWork, 64));
    EXPECT_LT(heap.GetFreeBytes(), blockOnly);
    ReleaseBattleDataBlock(withWork);
    EXPECT_EQ(GetBattleDataBlock(), nullptr);
    EXPECT_EQ(heap.GetFreeBytes(), before);
    ReleaseBattleDataBlock(withWork);
    EXPECT_EQ(heap.GetFreeBytes(), before);
  }
}

}  // namespace
