// The battle scene on a real program heap and background reader: its
// set-up and release (every byte back, the actors' player records
// installed only while it lives), the phase machine through the loading
// jobs to the running battle, a missing job, the demo battle's exits, the
// pause request, and the battle operations given to the modes.

#include "game/battle/behaviour/mount_waypoints.h"
#include "game/battle/scene/battle_main.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/app/frame.h"
#include "game/app/frame_runner.h"
#include "game/app/game_system.h"
#include "game/app/input_devices.h"
#include "game/app/mode_services.h"
#include "game/app/scene_render_systems.h"
#include "game/ui/loading_windows.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/hud/battle_map_image_set.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/event/event_lists.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/battle_value_helpers.h"
#include "game/battle/mode/stage_sub_data_request.h"
#include "game/battle/scene/area_cell_search.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/node_action_table.h"
#include "game/battle/scene/switch_table.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_sound_services.h"
#include "sound/managers/sound_managers_services.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_install.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/actor/core/actor_queries.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "game/battle/sim/sort_group_unit_work.h"
#include "game/battle/ai/army_services.h"
#include "game/battle/behaviour/escort_behaviours.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_choice.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/app/achievements.h"
#include "game/data/state/battle_request.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/effect/effect_root.h"
#include "game/render/frame/render_queue.h"
#include "tests/support/scene_effects_fixture.h"
#include "game/app/render_systems.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_root.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/window.h"
#include "game/ui/window_open_record.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/ui/sheet_context.h"
#include "tests/game/app/input_world.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_battle_scene.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedBattleActorServices = ScopedServices<&GetActorServices, &InstallActorServices>;

void ClearBattleModeFlags() {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA,
                     &s->clearRequestB, &s->frameCounter}) {
    word->store(0);
  }
}

// The scripts below keep their counts in process-wide records; each test
// starts from fresh ones, or a repeated run would find the last run's
// stage and counts and never reach its own end.
void ResetBattleTestScripts();

// One frame step as the frame runner takes it: the update, then the
// transition poll.
void StepBattle(CBattleMain* scene) {
  scene->Update();
  scene->IsDone();
}

class BattleSceneTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 64u << 20;

  void SetUp() override {
    ASSERT_TRUE(Heap().Init(Arena(), kHeapBytes));
    // The loading jobs allocate on the reader's thread.
    ASSERT_TRUE(Heap().CreateLock());
    InstallActorResourceServices(&*actors_);
    ClearBattleModeFlags();
    *GetSceneRenderSystems() = SceneRenderSystems{};
    ResetActorSystem();
    ResetBattleTestScripts();
  }
  void TearDown() override {
    ShutdownBackReaders();
    CSceneMain::ReleaseCommon();
    ResetActorSystem();
    ClearBattleModeFlags();
    DestroyPadStateBlock();
    ResetBattleTestScripts();
    // A watchdog that asked the program to quit must not end the next
    // test's frames before they start.
    GetGameSystem()->quit.store(0);
    Heap().ReleaseLock();
  }

  static CBlockHeap& Heap() { return GetProgramHeap().heap; }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  SystemArena system_;
  ScopedBattleActorServices actors_;
};

// The frame's hooks: 32 runs the simulation phase on the scene's thread
// while the last frame's sort may still run, 33 kicks the algorithm step,
// which publishes the groups, 34 waits for it, 39 kicks the sort worker
// over them, and 36 of the next frame takes its lists over once it has
// finished.
TEST_F(BattleSceneTest, TheFrameHooksRunTheAlgorithmStepThenTheSortWorkerOverItsGroups) {
  const int32_t systemBlocks = system_.system()->GetAllocator()->GetUsedBlockCount();
  AllocBattleSystems();
  SortGroupUnitWork* work = GetSortGroupUnitWork();
  ASSERT_NE(work, nullptr);
  ASSERT_NE(work->worker.GetThread(), nullptr) << "the set-up starts the sort worker";
  BattleDataBlock* block = GetBattleDataBlock();
  block->armies[9].side = 1;
  block->groups[30].army = 9;
  block->groups[30].position[0] = 1000.0f;
  // The battle AI's tick runs first in each step: its counter advances by
  // the frame's ticks.
  BattleSimBlock* simulation = GetBattleSimBlock();
  ASSERT_NE(simulation, nullptr);
  simulation->tick = 0;
  const uint32_t frameTicks = GetCurrentTicksPerFrame() < 2 ? 1u : uint32_t(GetCurrentTicksPerFrame());
  {
    CBattleMain scene;
    ASSERT_TRUE(scene.algorithmWorker.Start(&ThreadUpdateAlgo, 4, 0x10000, "ThreadUpdateAlgo"));
    for (int32_t frame = 0; frame < 20; ++frame) {
      SCOPED_TRACE(frame);
      scene.StepHook32();
      scene.StepHook36();
      scene.StepHook33();
      scene.StepHook34();
      EXPECT_EQ(work->groups[30].slotState & (kSortGroupValid | kSortGroupOnField),
                kSortGroupValid | kSortGroupOnField);
      scene.StepHook39();
      WaitSortGroupUnit(work);
      EXPECT_EQ(work->groupResults[0] & static_cast<int32_t>(kSortResultIndexMask), 30);
      EXPECT_EQ(work->groupResults[2], kSortResultEnd);
      EXPECT_EQ(simulation->tick, uint32_t(frame + 1) * frameTicks);
    }
    scene.algorithmWorker.Stop();
  }
  ReleaseBattleSystems();
  EXPECT_EQ(GetSortGroupUnitWork(), nullptr);
  EXPECT_EQ(system_.system()->GetAllocator()->GetUsedBlockCount(), systemBlocks) << "the sort worker's thread ended";
}

TEST_F(BattleSceneTest, TheLoadingPhasesFollowTheJobsAndTheReleaseGivesEveryByteBack) {
  // The effect root lives beyond the scene; the scene's releases reach it
  // through the members the shell installs.
  ScopedSceneEffects effects;
  Effect::SEffectRoot* root = effects.root();
  ASSERT_NE(root, nullptr);
  const uint32_t before = Heap().GetFreeBytes();
  const ActorServices* actorSet = &GetActorServices();
  const SoundManagersServices* soundSet = &GetSoundManagersServices();
  const GameModeServices* modeSet = &GetGameModeServices();
  ASSERT_TRUE(StartBackReaders());
  BattleRequest* request = GetBattleRequest();
  const int16_t savedStage = request->stageId;
  request->stageId = 150;

  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  SceneControlBlock control{{1, 2, 3}};
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->stickAsButtons = 0;
  // A channel flipped during the set-up starts the battle on side 0 again.
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  modes->allocFrontWorkArea = [] {
    if (CSceneMain* current = GetCurrentScene()) current->FlipBuffer(2);
  };
  StartBattleThreads(&control, scene);
  EXPECT_EQ(scene->GetBufferSide(2), 0);
  EXPECT_EQ(control.startBytes[0] | control.startBytes[1] | control.startBytes[2], 0);
  // The battle's pads read the right stick as direction buttons.
  EXPECT_EQ(pads->stickAsButtons, 1);
  pads->stickAsButtons = 0;
  EXPECT_EQ(scene->GetPhase(), 0);
  EXPECT_EQ(scene->GetRequestedPhase(), 0);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & 0x180u, 0x180u);
  EXPECT_NE(scene->GetSceneLock(), nullptr);
  EXPECT_NE(GetActorManager(), nullptr);
  // The scene's set-up took the effects' scene memory.
  EXPECT_NE(root->heapArena, nullptr);
  EXPECT_EQ(root->flags & Effect::ERF_SCENE_RUNNING, 0u);
  // While the scene lives the actors read its player block.
  EXPECT_NE(&GetActorServices(), actorSet);
  EXPECT_EQ(GetActorServices().battlePlayerRecord, &ReadActorBattlePlayerRecord);
  EXPECT_NE(GetCurrentBattlePlayerBlock(), nullptr);
  // So does the battle sound.
  EXPECT_EQ(GetSoundManagersServices().battle.playerUnit, &GetBattlePlayerUnit);
  // ... and the sides' hostile masks of its battle data block, made on the
  // program heap.
  BattleDataBlock* block = GetBattleDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GetActorServices().sideHostileMask, &GetSideHostileMask);
  block->sides[0].relationMask = 0x2u;
  EXPECT_EQ(GetActorServices().sideHostileMask(0), 0x2u);
  EXPECT_NE(GetRouteTableState(), nullptr);
  EXPECT_NE(GetBattleEventSystem(), nullptr);
  // The event conditions read the players' armies of its player block.
  EXPECT_EQ(GetBattleEventServices().playerArmy, &GetBattleEventPlayerArmy);
  EXPECT_EQ(GetBattleEventServices().playerUnit, &GetBattleEventPlayerUnit);
  EXPECT_EQ(GetBattleEventServices().playerOfficer, &GetBattleEventPlayerOfficer);
  // The time running out posts the battle's end by time.
  GetGameModeServices().battleTimeUp();
  const ActiveEventLists& timeUpQueue =
      GetBattleEventSystem()->queues[static_cast<int32_t>(EventQueueOfId(kBattleTimeUpEventId))].lists;
  EXPECT_NE(FirstEventNode(timeUpQueue), kEventListNone);

  // A base of side 1, linked to its home, on route node 10 over finished
  // route tables: the battle's start spreads its control to the node.
  BattleBaseRecord& base = block->bases[0];
  base.position[0] = base.position[2] = 1500.0f;
  base.position[1] = 0.0f;
  base.owner = 1;
  base.connected = 1;
  base.routeNode = 10;
  RebuildRouteTables(block, GetRouteTableState());
  GetRouteTableState()->active = 1;

  // The main thread polls the reader and steps the loading phases.
  std::string phases = std::to_string(scene->GetPhase());
  for (int32_t i = 0; i < 200000 && scene->GetRequestedPhase() != 5; ++i) {
    PollBackReaders();
    const int32_t was = scene->GetPhase();
    StepBattle(scene);
    ASSERT_EQ(scene->resultCode.load(), 0) << phases;
    if (scene->GetPhase() != was) phases += " " + std::to_string(scene->GetPhase());
    SleepYield();
  }
  EXPECT_EQ(phases, "0 1 2 3 4");
  EXPECT_EQ(scene->GetRequestedPhase(), 5);
  // The set-up made the stage root and the stage load put the request's
  // stage into set 0, which is active even though no archive holds its
  // layout.
  ASSERT_NE(GetStageRoot(), nullptr);
  EXPECT_EQ(GetCurStageSetIndex(), 0);
  EXPECT_EQ(GetCurStageId(), 150);
  request->stageId = savedStage;
  // The render systems came with the stage load; the preparation marked
  // the battle prepared; the loading flags went through the latch.
  EXPECT_NE(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & 0x10000u, 0x10000u);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & 0x180u, 0u);
  // The preparation job ran the battle's start (slot 44).
  EXPECT_EQ(block->routeNodes[10].control, 100);
  EXPECT_EQ(block->routeNodes[10].owner, 1);
  EXPECT_EQ(GetRouteTableState()->active, 0);
  EXPECT_FALSE(scene->HasBegun());
  // The resource load started the effects (no archive: nothing loaded).
  EXPECT_TRUE(effects.Started());
  EXPECT_EQ(effects.updates(), 0) << "no world step yet";
  // No battle files loaded, so no player is bound to the unloaded armies.
  EXPECT_EQ(GetCurrentBattlePlayerBlock()->playerCount, 0);

  // The next step begins the battle and runs its first world step; the
  // frame's block goes to the render side.
  GetGameModeState()->flagsA.fetch_or(0x20000u);
  StepBattle(scene);
  EXPECT_EQ(scene->GetPhase(), 5);
  EXPECT_TRUE(scene->HasBegun());
  EXPECT_EQ(scene->renderResourcesBuilt, 1);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & 0x20000u, 0u);
  EXPECT_EQ(effects.updates(), 1) << "one update in the world step";
  scene->PrepareDraw();
  // The worker steps it from now on.
  EXPECT_FALSE(scene->CanStep(true));
  EXPECT_FALSE(scene->CanStep(false));

  FinishBattleScene(scene);
  EXPECT_EQ(pads->stickAsButtons, 1) << "the scene's leave resets the pads";
  EXPECT_EQ(scene->renderResourcesBuilt, 0);
  EXPECT_EQ(GetActorManager(), nullptr);
  EXPECT_EQ(GetStageRoot(), nullptr);
  EXPECT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetCurrentBattlePlayerBlock(), nullptr);
  EXPECT_EQ(&GetActorServices(), actorSet);
  EXPECT_EQ(&GetSoundManagersServices(), soundSet);
  EXPECT_EQ(&GetGameModeServices(), modeSet);
  EXPECT_EQ(GetActorServices().sideHostileMask(0), 0u);
  EXPECT_EQ(GetBattleDataBlock(), nullptr);
  EXPECT_EQ(GetRouteTableState(), nullptr);
  EXPECT_EQ(GetBattleEventSystem(), nullptr);
  EXPECT_NE(GetBattleEventServices().playerArmy, &GetBattleEventPlayerArmy);
  // The scene's end reset the effects and gave their memory back.
  EXPECT_TRUE(effects.Ended());
  EXPECT_EQ(root->heapArena, nullptr);
  EXPECT_EQ(root->engineSystem, nullptr);
  DeleteOnProgramHeap(scene);
  ShutdownBackReaders();
  DestroyPadStateBlock();
  EXPECT_EQ(Heap().GetFreeBytes(), before);
}

// The pause run on the real "FrameStepLoop" worker: the running battle is
// stepped there, the menu's request ends the worker's loop so the main
// thread steps the menu, and the closed menu hands phase 5 back to the
// worker. The script lives in the battle's services, which both threads
// call: the event layer's pause question from phase 5's mode requests, the
// info menu's question from phase 6.
struct PauseScript {
  std::thread::id mainThread;
  CBattleMain* scene = nullptr;
  std::atomic<int32_t> stage{0};
  std::atomic<int32_t> workerRunningSteps{0};
  std::atomic<int32_t> menuStepsOnMain{0};
  std::atomic<int32_t> menuStepsElsewhere{0};
};
PauseScript g_pause;

bool PauseScriptAllowsPause() {
  if (std::this_thread::get_id() == g_pause.mainThread) return true;
  g_pause.workerRunningSteps.fetch_add(1);
  if (g_pause.stage.load() == 0) {
    // The start button's request, as the mode requests make it.
    g_pause.stage.store(1);
    SetGameFlags(0x60, 0);
  } else if (g_pause.stage.load() == 2) {
    // Back on the worker after the menu: the battle ends.
    g_pause.stage.store(3);
    g_pause.scene->resultCode.store(1);
  }
  return true;
}

bool PauseScriptMenuActive() {
  // The running HUD asks too (whether to draw); only the menu phase's
  // steps count.
  if (g_pause.scene->GetPhase() != PhaseWord(BattlePhase::Menu)) return false;
  if (std::this_thread::get_id() == g_pause.mainThread) {
    g_pause.menuStepsOnMain.fetch_add(1);
  } else {
    g_pause.menuStepsElsewhere.fetch_add(1);
  }
  if (g_pause.stage.load() == 1) g_pause.stage.store(2);
  // Closed at once: the handler clears the pause flags.
  return false;
}

// A change of the view mode before the preparation: the request's reset
// releases the effects of the old mode (through the members the shell
// installs) and the preparation's rebuild starts and loads them again.
// The characters' loader stops with the actors' reset, after the
// effects' release.
int32_t g_viewModeLoaderStops = 0;

TEST_F(BattleSceneTest, AViewModeChangeReleasesTheEffectsAndThePreparationStartsThemAgain) {
  ScopedSceneEffects effects;
  Effect::SEffectRoot* root = effects.root();
  ASSERT_NE(root, nullptr);
  root->BeginScene();
  root->resources.MainTextureRangeEnd[0] = 40;
  ASSERT_TRUE(effects.Started());
  ScopedBattleActorServices actors;
  g_viewModeLoaderStops = 0;
  actors->stopCharaRscLoader = [] { ++g_viewModeLoaderStops; };
  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  SetModeChangedByte(1);
  scene->ApplyBattleRequest();
  CancelBackRead(0, &PreparationJob);
  EXPECT_TRUE(effects.Ended());
  EXPECT_GE(g_viewModeLoaderStops, 1) << "the old view mode's characters go with the reset";
  scene->RefreshOnModeChange();
  EXPECT_TRUE(effects.Started());
  // Without a change neither runs.
  root->resources.MainTextureRangeEnd[0] = 40;
  g_viewModeLoaderStops = 0;
  scene->ApplyBattleRequest();
  CancelBackRead(0, &PreparationJob);
  EXPECT_EQ(root->resources.MainTextureRangeEnd[0], 40u);
  EXPECT_TRUE(effects.Started());
  EXPECT_EQ(g_viewModeLoaderStops, 0);
  DeleteOnProgramHeap(scene);
}

TEST_F(BattleSceneTest, TheWorkerHandsTheSceneBackWhenTheRunningPhaseIsLeft) {
  ASSERT_TRUE(CreateRenderLock());
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  GameSystem* system = GetGameSystem();
  InitGameSystem(system);
  ASSERT_TRUE(system->frameStepWorker.Start(&FrameStepLoop, 3, 0x20000, "FrameStepLoop"));
  ASSERT_TRUE(StartBackReaders());
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->eventAllowsPause = &PauseScriptAllowsPause;
  services->infoMenuActive = &PauseScriptMenuActive;

  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  g_pause.mainThread = std::this_thread::get_id();
  g_pause.scene = scene;
  SceneControlBlock control{};
  StartBattleThreads(&control, scene);

  // A hand-back that never comes would leave this thread waiting for the
  // worker for good: the watchdog asks the program to quit instead, which
  // ends both loops and fails the checks below.
  std::mutex watchMutex;
  std::condition_variable watchWake;
  bool finished = false;
  bool quitAsked = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(watchMutex);
    if (!watchWake.wait_for(lock, std::chrono::seconds(60), [&] { return finished; })) {
      quitAsked = true;
      system->RequestQuit();
    }
  });
  const int32_t result = RunFrame(system, scene);
  {
    const std::lock_guard<std::mutex> lock(watchMutex);
    finished = true;
  }
  watchWake.notify_one();
  watchdog.join();

  EXPECT_FALSE(quitAsked);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_pause.stage.load(), 3);
  // Phase 5 ran on the worker before and after the menu; the menu ran on
  // this thread only.
  EXPECT_GE(g_pause.workerRunningSteps.load(), 2);
  EXPECT_GE(g_pause.menuStepsOnMain.load(), 1);
  EXPECT_EQ(g_pause.menuStepsElsewhere.load(), 0);
  EXPECT_TRUE(system->frameStepWorker.IsIdle());

  FinishBattleScene(scene);
  DeleteOnProgramHeap(scene);
  system->frameStepWorker.Stop();
  InitGameSystem(system);
  DestroyDrawList();
  DestroyRenderLock();
}

std::vector<int32_t> g_foughtBattles;

TEST_F(BattleSceneTest, TheFinishRecordsTheBattleAndSettlesOnlyABattleRunToItsEnd) {
  ASSERT_TRUE(StartBackReaders());
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->markBattleFought = [](int32_t battle) { g_foughtBattles.push_back(battle); };
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  for (const int32_t endCode : {2, 1}) {
    SCOPED_TRACE(endCode);
    g_foughtBattles.clear();
    GetBattleSetup()->params.battleType = 12;
    GetBattleSetup()->params.byteB = 7;
    CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
    ASSERT_NE(scene, nullptr);
    SceneControlBlock control{};
    StartBattleThreads(&control, scene);
    PollBackReaders();
    GetBattleRequest()->battleId = 9;
    GetGameModeState()->flagsA.fetch_or(0x800u);
    scene->resultCode.store(endCode);
    FinishBattleScene(scene);
    DeleteOnProgramHeap(scene);
    EXPECT_EQ(g_foughtBattles, std::vector<int32_t>{9});
    // The not-a-retreat byte is the settlement's first write.
    EXPECT_EQ(GetBattleSetup()->params.byteB, endCode == 1 ? 1 : 7);
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// The map image set switch read runs on reader 0 like the loading jobs: a
// new scene starts with no set shown (the last battle's set would refuse
// its own first switch), and the finish waits for a read still running,
// whose load writes the maps the release frees.
std::atomic<int32_t> g_mapSetLoadsStarted{0};
std::atomic<int32_t> g_mapSetLoadsEnded{0};

TEST_F(BattleSceneTest, TheSceneStartsWithNoMapImageSetAndItsFinishWaitsForTheSwitchRead) {
  ASSERT_TRUE(StartBackReaders());
  g_mapSetLoadsStarted.store(0);
  g_mapSetLoadsEnded.store(0);
  StageSubDataRequest& maps = GetStageSubDataRequest();
  maps.current.store(5);

  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  SceneControlBlock control{};
  StartBattleThreads(&control, scene);
  EXPECT_EQ(maps.current.load(), kNoStageSubDataSet);
  {
    // Over the scene's own loader, and gone before its leave puts back
    // the one before it; the read already holds the fake it called.
    ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
    services->loadMapImageSet = [](int32_t n) {
      g_mapSetLoadsStarted.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      g_mapSetLoadsEnded.fetch_add(1);
      return n;
    };
    ASSERT_TRUE(RequestStageSubData(&maps, 5));
    for (int32_t i = 0; i < 200000 && g_mapSetLoadsStarted.load() == 0; ++i) {
      PollBackReaders();
      SleepYield();
    }
  }
  ASSERT_EQ(g_mapSetLoadsStarted.load(), 1);
  FinishBattleScene(scene);
  EXPECT_EQ(g_mapSetLoadsEnded.load(), 1);
  EXPECT_FALSE(HasBackReadRequest(0, &OnStageSubDataRead));
  DeleteOnProgramHeap(scene);
  ResetStageSubDataRequest(&maps);
}

// While the scene lives the set switch loads into the battle maps' image
// set (sets 150..299 read nothing but become the set shown); its leave
// clears the set and puts back the loader that was there before, which
// loads nothing.
TEST_F(BattleSceneTest, TheSceneLoadsTheMapImageSetsWhileItLives) {
  ASSERT_TRUE(StartBackReaders());
  ASSERT_EQ(GetGameModeServices().loadMapImageSet(200), -1);
  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  SceneControlBlock control{};
  StartBattleThreads(&control, scene);
  EXPECT_EQ(GetGameModeServices().loadMapImageSet(200), 200);
  EXPECT_EQ(GetGameModeServices().loadMapImageSet(300), -1);
  GetBattleMapImageSet().parameters.listC[29] = 7;
  PollBackReaders();
  FinishBattleScene(scene);
  DeleteOnProgramHeap(scene);
  EXPECT_EQ(GetGameModeServices().loadMapImageSet(200), -1);
  // The leave clears the set, so the next battle starts from none.
  EXPECT_EQ(GetBattleMapImageSet().parameters.listC[29], 0);
}

TEST_F(BattleSceneTest, ASceneLeftDuringItsStageLoadReleasesWhatTheJobMade) {
  ASSERT_TRUE(StartBackReaders());
  const uint32_t before = Heap().GetFreeBytes();
  for (int32_t run = 0; run < 2; ++run) {
    CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
    ASSERT_NE(scene, nullptr);
    SceneControlBlock control{};
    StartBattleThreads(&control, scene);
    // The reader may be in the middle of the job: the finish waits for it.
    PollBackReaders();
    FinishBattleScene(scene);
    EXPECT_FALSE(HasBackReadRequest(0, &StageLoadJob));
    EXPECT_FALSE(scene->HasBegun());
    DeleteOnProgramHeap(scene);
    EXPECT_EQ(Heap().GetFreeBytes(), before) << run;
  }
}

// A quit asked for before the scene starts: the scene is entered (so its
// finish has the same release), but no scene lock is made, the phase words
// keep what they held and the loading flags are not raised; the finish
// still gives every byte back.
// The front end's work area is asked for once per start, after the scene's
// InitScene and before its set-up (slot 26) makes the battle data; a quit
// does not skip it.
int32_t g_frontWorkAreaCalls = 0;
bool g_frontWorkAreaBeforeEnter = false;

TEST_F(BattleSceneTest, AQuitBeforeTheStartLeavesTheWorkersAndPhaseWordsAlone) {
  const uint32_t before = Heap().GetFreeBytes();
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  g_frontWorkAreaCalls = 0;
  g_frontWorkAreaBeforeEnter = false;
  modes->allocFrontWorkArea = [] {
    ++g_frontWorkAreaCalls;
    g_frontWorkAreaBeforeEnter = GetBattleDataBlock() == nullptr;
  };
  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  scene->SetSceneState(7);
  scene->SetWorkerSceneState(8);
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->stickAsButtons = 0;
  GetGameSystem()->quit.store(1);
  SceneControlBlock control{};
  StartBattleThreads(&control, scene);
  EXPECT_EQ(pads->stickAsButtons, 0) << "the pads are left alone";
  EXPECT_EQ(g_frontWorkAreaCalls, 1);
  EXPECT_TRUE(g_frontWorkAreaBeforeEnter);
  EXPECT_EQ(scene->GetSceneLock(), nullptr);
  EXPECT_EQ(scene->GetPhase(), 7);
  EXPECT_EQ(scene->GetRequestedPhase(), 8);
  EXPECT_FALSE(TestGameModeFlags(0x100 | 0x80, 0));
  EXPECT_NE(GetBattleDataBlock(), nullptr) << "the scene was entered";
  FinishBattleScene(scene);
  DeleteOnProgramHeap(scene);
  GetGameSystem()->quit.store(0);
  DestroyPadStateBlock();
  EXPECT_EQ(Heap().GetFreeBytes(), before);
}

// A battle whose slot 55 names a second stage.
class SecondStageBattle final : public CBattleMain {
 public:
  explicit SecondStageBattle(int32_t second) : second_(second) {}
  int32_t GetSecondStageNumber() override { return second_; }

 private:
  int32_t second_;
};

// The stage load puts a second stage number 0..179 into set 1 and then
// makes set 0 active again; any other number leaves set 1 alone. Its render
// systems split the views for two players of the request unless a second
// player is held (byte 3), and its answer says which stage failed: no
// archive holds a stage here, so the request's stage fails.
TEST_F(BattleSceneTest, TheStageLoadPutsASecondStageIntoSetOneAndKeepsSetZeroActive) {
  ASSERT_TRUE(StartBackReaders());
  EXPECT_EQ(LoadBattleStageSets(3), BattleStageLoadResult::kNoStageRoot);
  BattleRequest* request = GetBattleRequest();
  const BattleRequest saved = *request;
  request->stageId = 150;
  struct Case {
    int32_t second;
    int32_t setOneStage;
    uint8_t pending;
    uint16_t players;
    uint8_t split;
  };
  for (const Case& c : {Case{175, 175, 0, 2, 1}, Case{0, 0, 1, 2, 0}, Case{180, -1, 0, 1, 0},
                        Case{-1, -1, 0, 3, 1}}) {
    SCOPED_TRACE(c.second);
    request->pendingFlag = c.pending;
    request->playerCount = c.players;
    CBattleMain* scene = NewOnProgramHeap<SecondStageBattle>(c.second);
    ASSERT_NE(scene, nullptr);
    SceneControlBlock control{};
    SceneCountdown countdown{};
    AttachSceneCountdown(&countdown);
    StartBattleThreads(&control, scene);
    EXPECT_EQ(GetBattleStageLoadResult(), BattleStageLoadResult::kNotRun) << "the entry forgets the last battle's";
    for (int32_t i = 0; i < 200000 && scene->GetRequestedPhase() == 0; ++i) {
      PollBackReaders();
      StepBattle(scene);
      SleepYield();
    }
    AttachSceneCountdown(nullptr);
    ASSERT_EQ(scene->GetRequestedPhase(), 1);
    // The finished stage load starts the scene's countdown at a quarter
    // second.
    EXPECT_EQ(countdown.running, 1);
    EXPECT_EQ(countdown.remaining, 15);
    const StageRoot* root = GetStageRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->stageNumber[0], 150);
    EXPECT_EQ(root->stageNumber[1], c.setOneStage);
    EXPECT_EQ(root->defaultSet, 0);
    EXPECT_EQ(GetCurStageSetIndex(), 0);
    EXPECT_EQ(GetCurStageId(), 150);
    EXPECT_EQ(GetBattleStageLoadResult(), BattleStageLoadResult::kFirstStageFailed);
    ASSERT_NE(GetRenderMgr(), nullptr);
    EXPECT_EQ(GetRenderMgr()->splitView, c.split);
    FinishBattleScene(scene);
    EXPECT_EQ(GetStageRoot(), nullptr);
    DeleteOnProgramHeap(scene);
  }
  *request = saved;
}

// The stage load asks the current scene, whatever it is, for its second
// stage before it loads that one, and then runs its OnBattleStagesLoaded and
// StepBattleData in this order; the base scene's do nothing.
class PlainScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};
class StageLoadLogScene final : public PlainScene {
 public:
  int32_t GetSecondStageNumber() override {
    calls += "55 ";
    return 3;
  }
  void OnBattleStagesLoaded() override { calls += "45 "; }
  void StepBattleData() override { calls += "42 "; }
  std::string calls;
};

TEST_F(BattleSceneTest, TheStageLoadRunsTheCurrentScenesOperationsInOrder) {
  StageRoot::Create(2);
  ASSERT_NE(GetStageRoot(), nullptr);
  {
    StageLoadLogScene* scene = NewOnProgramHeap<StageLoadLogScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(GetCurrentScene(), scene);
    StageLoadJob();
    EXPECT_EQ(scene->calls, "55 45 42 ");
    EXPECT_EQ(GetStageRoot()->stageNumber[1], 3) << "the second stage went into set 1";
    EXPECT_EQ(GetBattleStageLoadResult(), BattleStageLoadResult::kFirstStageFailed);
    DeleteOnProgramHeap(scene);
  }
  {
    CSceneMain* base = NewOnProgramHeap<PlainScene>();
    ASSERT_NE(base, nullptr);
    GetStageRoot()->stageNumber[1] = -1;
    StageLoadJob();
    EXPECT_EQ(GetStageRoot()->stageNumber[1], -1) << "no second stage from the base scene";
    EXPECT_EQ(GetBattleStageLoadResult(), BattleStageLoadResult::kFirstStageFailed);
    DeleteOnProgramHeap(base);
  }
  StageRoot::Destroy();
  ReleaseSceneRenderSystems();
}

// The resource load that makes the render systems again (game-mode flag
// 0x1000) splits the views by the same request rule as the stage load, so
// one battle never changes its views between the two: the game-mode flags
// may say two players where the request holds its second one (byte 3).
TEST_F(BattleSceneTest, TheResourceReloadSplitsTheViewsByTheStageLoadsRule) {
  BattleRequest* request = GetBattleRequest();
  const BattleRequest saved = *request;
  struct Case {
    uint32_t flagsA;
    uint8_t pending;
    uint16_t players;
    uint8_t split;
  };
  for (const Case& c : {Case{0x1000u | 0x1u, 1, 2, 0}, Case{0x1000u, 0, 2, 1}, Case{0x1000u | 0x1u, 0, 1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.flagsA << " " << int(c.pending) << " " << c.players);
    request->pendingFlag = c.pending;
    request->playerCount = c.players;
    StageLoadJob();
    ASSERT_NE(GetRenderMgr(), nullptr);
    const uint8_t atStageLoad = GetRenderMgr()->splitView;
    GetGameModeState()->flagsA.store(c.flagsA);
    ResourceLoadJob();
    ASSERT_NE(GetRenderMgr(), nullptr);
    EXPECT_EQ(GetRenderMgr()->splitView, c.split);
    EXPECT_EQ(atStageLoad, c.split);
    ClearBattleModeFlags();
    ReleaseSceneRenderSystems();
  }
  *request = saved;
}

// The frame's end also hides a loading window left showing, so the next
// scene puts it in its own window slots.
TEST_F(BattleSceneTest, AJobMissingFromTheReaderEndsTheFrameWith4) {
  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  SceneControlBlock control{};
  StartBattleThreads(&control, scene);
  ASSERT_NE(CreateLoadingWindow(), nullptr);
  ShowLoadingWindow();
  ASSERT_TRUE(IsLoadingShown());
  ASSERT_TRUE(HasBackReadRequest(0, &StageLoadJob));
  CancelBackRead(0, &StageLoadJob);
  StepBattle(scene);
  EXPECT_EQ(scene->resultCode.load(), 4);
  EXPECT_TRUE(scene->IsDone());
  EXPECT_EQ(scene->GetPhase(), 0);
  FinishBattleScene(scene);
  EXPECT_FALSE(IsLoadingShown());
  DeleteOnProgramHeap(scene);
  CloseLoadingWindow();
}

TEST_F(BattleSceneTest, ADemoBattleEndsByAButtonWhileLoadingAndByTimeOrButtonWhileRunning) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  CBattleMain* scene = NewOnProgramHeap<CBattleMain>();
  ASSERT_NE(scene, nullptr);
  SceneControlBlock control{};
  StartBattleThreads(&control, scene);
  GetGameModeState()->flagsA.fetch_or(0x2u);

  // Loading: without a button the job is waited for, with one the frame
  // ends with 2.
  StepBattle(scene);
  EXPECT_EQ(scene->resultCode.load(), 0);
  pads->pads[0].pressed = 0x400000;
  StepBattle(scene);
  EXPECT_EQ(scene->resultCode.load(), 2);

  // Running (the mode requests alone): 3,600 frames without input give 1,
  // a button gives 2; the code becomes the result once no fade runs.
  struct Case {
    uint32_t pressed;
    uint32_t frames;
    int32_t exit;
  };
  for (const Case c : {Case{0, 3599, 0}, Case{0, 3600, 1}, Case{0x1, 10, 2}, Case{0x8, 3600, 2}}) {
    scene->resultCode.store(0);
    scene->ExitRequestCode = 0;
    pads->pads[0].pressed = c.pressed;
    GetGameModeState()->frameCounter.store(c.frames);
    scene->UpdateModeRequests();
    EXPECT_EQ(scene->ExitRequestCode, c.exit) << c.pressed << " " << c.frames;
    EXPECT_EQ(scene->resultCode.load(), 0);
    SetFadeIn(0.0f);
    scene->UpdateModeRequests();
    EXPECT_EQ(scene->resultCode.load(), c.exit) << c.pressed << " " << c.frames;
  }
  FinishBattleScene(scene);
  DeleteOnProgramHeap(scene);
}

// A key held on the keyboard leaves the running attract battle as a pad
// button does.
TEST_F(BattleSceneTest, AKeyHeldOnTheKeyboardEndsTheRunningDemoBattle) {
  inputtest::InputWorld world;
  world.Start();
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  ClearBattleModeFlags();
  GetGameModeState()->flagsA.store(0x2u);
  GetGameModeState()->frameCounter.store(10);
  CBattleMain scene;
  scene.UpdateModeRequests();
  EXPECT_EQ(scene.ExitRequestCode, 0) << "no key, no button, no time";
  world.script.Key(1, pf::input::kDikD, true);
  world.Poll();
  ASSERT_TRUE(IsAnyKeyDown());
  scene.UpdateModeRequests();
  EXPECT_EQ(scene.ExitRequestCode, 2);
  ClearBattleModeFlags();
}

TEST_F(BattleSceneTest, StartAsksForTheMenuFromTheFirstPadThatMayPause) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  CBattleMain scene;
  struct Case {
    uint32_t flagsA;
    uint32_t pad0;
    uint32_t pad1;
    int32_t pausePad;
    const char* name;
  };
  const Case cases[] = {
      {0, 0x100, 0, 0, "pad 0"},
      {0, 0, 0x100, -1, "pad 1 in a one-player battle"},
      {0x1, 0, 0x100, 1, "pad 1 with two players"},
      {0x1 | 0x800000, 0, 0x100, -1, "pad 1 online"},
      {0x1, 0x100, 0x100, 0, "both: pad 0 wins"},
      {0x1 | 0x80000, 0x100, 0x100, -1, "an event scene runs"},
      {0x8, 0x100, 0, -1, "the battle ends"},
  };
  for (const Case& c : cases) {
    ClearBattleModeFlags();
    SetFadeIn(0.0f);
    GetGameModeState()->flagsA.store(c.flagsA);
    pads->pads[0].pressed = c.pad0;
    pads->pads[1].pressed = c.pad1;
    scene.pausePad = -1;
    scene.UpdateModeRequests();
    EXPECT_EQ(scene.pausePad, c.pausePad) << c.name;
    EXPECT_EQ(GetGameModeState()->setRequestA.load(), c.pausePad >= 0 ? 0x60u : 0u) << c.name;
  }
  // The event layer may forbid it.
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->eventAllowsPause = [] { return false; };
  ClearBattleModeFlags();
  pads->pads[0].pressed = 0x100;
  scene.pausePad = -1;
  scene.UpdateModeRequests();
  EXPECT_EQ(scene.pausePad, -1);
}

TEST_F(BattleSceneTest, TheBattleEndsAndPausesOnlyWhenNotHeld) {
  CBattleMain scene;
  ClearBattleModeFlags();
  GetGameModeState()->flagsA.store(0x80000000u);
  EXPECT_FALSE(scene.EndBattleUnlessHeld());
  EXPECT_EQ(scene.resultCode.load(), kFrameRunning);
  EXPECT_FALSE(scene.RequestPauseFlags());
  EXPECT_EQ(GetGameModeState()->setRequestA.load(), 0u);
  GetGameModeState()->flagsA.store(0);
  EXPECT_TRUE(scene.RequestPauseFlags());
  EXPECT_EQ(GetGameModeState()->setRequestA.load(), 0x60u);
  EXPECT_TRUE(scene.EndBattleUnlessHeld());
  EXPECT_EQ(scene.resultCode.load(), kFrameQuit);
  // The info menu open: no pause asked for.
  ClearBattleModeFlags();
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->infoMenuActive = [] { return true; };
  EXPECT_FALSE(scene.RequestPauseFlags());
  EXPECT_EQ(GetGameModeState()->setRequestA.load(), 0u);
}

// A leave chosen in the open info menu (results 2 and 3) fades the screen
// out before the frame ends; any other result, or a leave with the menu
// closed, ends the frame at once, and the flags are no longer latched.
TEST_F(BattleSceneTest, AMenuLeaveEndsTheFrameOnlyOnceItsFadeHasRun) {
  static bool menuOpen = false;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->infoMenuActive = [] { return menuOpen; };
  ASSERT_TRUE(CreateScreenFade());
  struct Case {
    const char* name;
    int32_t result;
    bool menu;
    bool fading;
    bool done;
  };
  const Case cases[] = {
      {"leave 3 fading", 3, true, true, false},
      {"leave 2 fading", 2, true, true, false},
      {"leave 3 faded", 3, true, false, true},
      {"leave 3, menu closed", 3, false, true, true},
      {"quit while fading", kFrameQuit, true, true, true},
      {"ended 1 while fading", 1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearBattleModeFlags();
    SetFadeIn(0.0f);
    if (c.fading) SetFadeOut(0.25f);
    ASSERT_EQ(IsFadeDone(), !c.fading);
    menuOpen = c.menu;
    CBattleMain scene;
    scene.SetSceneState(PhaseWord(BattlePhase::Menu));
    scene.SetWorkerSceneState(PhaseWord(BattlePhase::Menu));
    scene.resultCode.store(c.result);
    GetGameModeState()->setRequestA.store(0x80000000u);
    EXPECT_EQ(scene.IsDone(), c.done);
    // A frame with a result latches nothing more.
    EXPECT_EQ(GetGameModeState()->setRequestA.load(), 0x80000000u);
    EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Menu));
  }
  // The fade run out: the waiting leave ends the frame.
  SetFadeIn(0.0f);
  SetFadeOut(0.25f);
  menuOpen = true;
  CBattleMain scene;
  scene.resultCode.store(3);
  EXPECT_FALSE(scene.IsDone());
  StepScreenFade(60);
  EXPECT_TRUE(IsFadeDone());
  EXPECT_TRUE(scene.IsDone());
  DestroyScreenFade();
  ClearBattleModeFlags();
}

TEST_F(BattleSceneTest, ThePhaseChangesRunTheirRowsOnlyOnAChange) {
  CBattleMain scene;
  // A request equal to the current phase does nothing; a change with no
  // row only moves the phase word.
  scene.ChangePhase(0);
  EXPECT_EQ(scene.GetPhase(), 0);
  scene.SetSceneState(1);
  scene.ChangePhase(2);
  EXPECT_EQ(scene.GetPhase(), 2);
  EXPECT_EQ(GetGameModeState()->clearRequestA.load(), 0u);
  // Menu -> menu exit queues the pause flags' clearing (and B 1's when set).
  scene.SetSceneState(6);
  GetGameModeState()->flagsB.store(0x1);
  scene.ChangePhase(10);
  EXPECT_EQ(GetGameModeState()->clearRequestA.load(), 0x60u);
  EXPECT_EQ(GetGameModeState()->clearRequestB.load(), 0x1u);
  // Running -> stage switch: the end sequence reset, flags 8 and 4 and the
  // switch queued for clearing, 0x8000 dropped at once, 512 kept.
  ClearBattleModeFlags();
  GetGameModeState()->flagsA.store(0x8000 | 0x200);
  scene.endSequence.elapsed = 3;
  scene.endSequence.flags = kEndSequenceClosing;
  scene.resultBanner.shown = 1;
  scene.SetSceneState(5);
  scene.ChangePhase(9);
  EXPECT_EQ(scene.GetPhase(), 9);
  EXPECT_EQ(scene.endSequence.elapsed, 0);
  EXPECT_EQ(scene.endSequence.flags, 0u);
  EXPECT_EQ(scene.resultBanner.shown, 0);
  EXPECT_EQ(GetGameModeState()->flagsA.load(), 0x200u);
  EXPECT_EQ(GetGameModeState()->clearRequestA.load(), 0x8u | 0x4u | 0x40000u);
  EXPECT_EQ(GetGameModeState()->setRequestA.load(), 0x200u);
  EXPECT_TRUE(HasBackReadRequest(0, &StageSwitchJob));
  CancelBackRead(0, &StageSwitchJob);
}

// The phase rows that touch the pads and the info menu: every change into
// or out of the running battle's suspended states puts both pads at rest,
// the pause opens the menu (modal only when it was not active) and forgets
// the pad that asked, the way back closes it, and the stage's end opens the
// pre-battle menu, shown except in the attract and resumed battles.
TEST_F(BattleSceneTest, ThePhaseRowsRestThePadsAndDriveTheInfoMenu) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  static std::vector<std::string> calls;
  calls.clear();
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->openInfoMenu = [](bool modal) { calls.push_back(modal ? "open modal" : "open"); };
  services->closeInfoMenu = [] { calls.push_back("close"); };
  services->preparePreBattleMenu = [](bool twoPlayers, bool open) {
    calls.push_back(std::string("pre-battle") + (twoPlayers ? " two" : " one") + (open ? " shown" : " kept"));
  };
  CBattleMain scene;
  struct Row {
    int32_t from;
    int32_t to;
    const char* call;  // nullptr: no menu call
  };
  const Row rows[] = {{5, 6, "open modal"}, {6, 10, "close"}, {5, 7, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.to);
    calls.clear();
    ClearBattleModeFlags();
    pads->pads[0].held = pads->pads[0].pressed = 0x100;
    pads->pads[1].held = pads->pads[1].pressed = 0x8;
    scene.pausePad = 1;
    scene.SetSceneState(r.from);
    scene.ChangePhase(r.to);
    EXPECT_EQ(scene.GetPhase(), r.to);
    EXPECT_EQ(pads->pads[0].pressed | pads->pads[0].held | pads->pads[1].pressed | pads->pads[1].held, 0u);
    EXPECT_EQ(calls, r.call != nullptr ? std::vector<std::string>{r.call} : std::vector<std::string>{});
    // The menu's opening forgets the pad that paused.
    EXPECT_EQ(scene.pausePad, r.to == 6 ? -1 : 1);
  }
  // A menu already active is opened without being made modal again.
  services->infoMenuActive = [] { return true; };
  calls.clear();
  scene.SetSceneState(5);
  scene.ChangePhase(6);
  EXPECT_EQ(calls, std::vector<std::string>{"open"});

  // The stage's end: the pre-battle menu, unless the info menu is active.
  struct Start {
    uint32_t flagsA;
    bool menuActive;
    const char* call;
  };
  const Start starts[] = {
      {0, false, "pre-battle one shown"},
      {0x1, false, "pre-battle two shown"},
      {0x20000, false, "pre-battle one kept"},
      {0x2, false, "pre-battle one kept"},
      {0, true, nullptr},
  };
  for (const Start& c : starts) {
    SCOPED_TRACE(c.flagsA);
    calls.clear();
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    services->infoMenuActive = c.menuActive ? +[] { return true; } : +[] { return false; };
    scene.SetSceneState(0);
    scene.ChangePhase(1);
    EXPECT_EQ(calls, c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
}

// Slot 41 flushes exactly the view's HUD layer (n + 1) of the 2D list,
// and leaves it queued while the HUD is hidden: under game-mode flag
// 0x80000 or while an event scene of type 1 or 2 plays.
TEST_F(BattleSceneTest, TheHudLayerFlushTakesOnlyTheViewsLayerUnlessTheHudIsHidden) {
  ASSERT_TRUE(CreateDrawList());
  static int32_t eventType = -1;
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  modes->demoEventIsType = [](int32_t type) { return type == eventType; };
  static const uint8_t bytes[4] = {};
  CBattleMain scene;
  struct Case {
    const char* name;
    int32_t view;
    uint32_t flagsA;
    int32_t eventType;
    int32_t flushedLayer;  // -1: nothing flushed
  };
  const Case cases[] = {
      {"view 0", 0, 0, -1, 1},          {"view 1", 1, 0, -1, 2},
      {"event flag", 0, 0x80000, -1, -1}, {"event type 1", 0, 0, 1, -1},
      {"event type 2", 1, 0, 2, -1},    {"event type 3", 1, 0, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset2DDrawList();
    for (int32_t layer : {0, 1, 2, 3}) ASSERT_TRUE(PushDrawEntry(bytes, bytes + 4, layer));
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    eventType = c.eventType;
    scene.Hook41(c.view);
    std::vector<int32_t> left;
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) left.push_back(Get2DDrawEntry(i)->layer);
    std::vector<int32_t> expected = {0, 1, 2, 3};
    if (c.flushedLayer >= 0) expected.erase(expected.begin() + c.flushedLayer);
    EXPECT_EQ(left, expected);
  }
  Reset2DDrawList();
}

// Over the menu and an event scene the cover shows the captured battle
// picture across the screen (hidden without one), and only an event scene
// under flag 0x80000 darkens it with the tint; the first HUD sprite is
// hidden and the demo layer's sprites step after them.
TEST_F(BattleSceneTest, TheSuspendedPhasesCoverTheScreenAndTintOnlyAnEventScene) {
  static const hxgl::S_DX9_GD_TEX_SLOT* picture = nullptr;
  static int32_t demoSteps = 0;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene_services;
  scene_services->capturedScenePicture = [] { return picture; };
  scene_services->stepDemoSprites = [] { ++demoSteps; };
  alignas(16) static uint8_t slotBytes[64] = {};
  const auto* slot = reinterpret_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(slotBytes);
  struct Case {
    const char* name;
    BattlePhase phase;
    uint32_t flagsA;
    bool withPicture;
    bool coverShown;
    bool tintShown;
  };
  const Case cases[] = {
      {"menu", BattlePhase::Menu, 0, true, true, false},
      {"menu under the event flag", BattlePhase::Menu, 0x80000, true, true, false},
      {"event without its flag", BattlePhase::Event, 0, true, true, false},
      {"event scene", BattlePhase::Event, 0x80000, true, true, true},
      {"no picture", BattlePhase::Event, 0x80000, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBattleMain scene;
    scene.SetSceneState(PhaseWord(c.phase));
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    picture = c.withPicture ? slot : nullptr;
    demoSteps = 0;
    scene.PrepareDraw();
    EXPECT_EQ(!scene.ScreenCoverSprite.IsHidden(), c.coverShown);
    EXPECT_EQ(scene.ScreenCoverSprite.texture, picture);
    EXPECT_EQ(scene.ScreenCoverSprite.header, c.coverShown ? 0x50200u : 0x50280u);
    EXPECT_EQ(scene.ScreenCoverSprite.x1 - scene.ScreenCoverSprite.x0, 1280.0f);
    EXPECT_EQ(scene.ScreenCoverSprite.y1 - scene.ScreenCoverSprite.y0, 720.0f);
    EXPECT_EQ(!scene.ScreenTintSprite.IsHidden(), c.tintShown);
    if (c.tintShown) {
      const PrimColor black = ToLinearColor(0, 0, 0, 128);
      EXPECT_EQ(std::memcmp(&scene.ScreenTintSprite.colour, &black, sizeof black), 0);
      EXPECT_EQ((scene.ScreenTintSprite.header >> kPrimShaderModeShift) & 0xFFu, kPrimShaderModeUntextured);
      EXPECT_EQ(scene.ScreenTintSprite.x1, 1280.0f);
      EXPECT_EQ(scene.ScreenTintSprite.y1, 720.0f);
    }
    EXPECT_TRUE(scene.HudSprites[0].IsHidden());
    EXPECT_FALSE(scene.HudSprites[1].IsHidden());
    EXPECT_EQ(demoSteps, 1);
  }
  ClearBattleModeFlags();
  // Other phases leave the sprites as they were built (phase 1 sets its
  // own cover: the test below).
  for (BattlePhase phase : {BattlePhase::MenuExit, BattlePhase::Held}) {
    CBattleMain scene;
    scene.SetSceneState(PhaseWord(phase));
    demoSteps = 0;
    scene.PrepareDraw();
    EXPECT_FALSE(scene.ScreenCoverSprite.IsHidden());
    EXPECT_EQ(scene.ScreenCoverSprite.texture, nullptr);
    EXPECT_FALSE(scene.HudSprites[0].IsHidden());
    EXPECT_EQ(demoSteps, 0);
  }
}

// Over the pre-battle menu (phase 1) the cover shows the texture context's
// loading-picture entry from the screen's corner, and is drawn as one entry
// of the layer that the draw flushes; without the entry it stays hidden.
TEST_F(BattleSceneTest, ThePreBattleMenuPhaseCoversTheScreenWithTheLoadingPicture) {
  static SheetContext* sheets = nullptr;
  static bool answer = false;
  static constexpr SpriteSheetRecord kLoadingEntry{2, 0, 0, 0, 1280, 720, 2048, 1024};
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene_services;
  SheetContext holder(4);
  sheets = &holder;
  struct Case {
    const char* name;
    bool installed;
    bool answers;
    bool coverShown;
  };
  const Case cases[] = {
      {"the entry", true, true, true},
      {"no entry", true, false, false},
      {"no owner", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_services->loadingPictureEntry = nullptr;
    if (c.installed) {
      scene_services->loadingPictureEntry = [](const hxgl::CDX9TexContext** context, SpriteSheetRecord* entry) {
        if (!answer) return false;
        *context = sheets->context;
        *entry = kLoadingEntry;
        return true;
      };
    }
    answer = c.answers;
    CBattleMain scene;
    scene.SetSceneState(PhaseWord(BattlePhase::LoadStart));
    scene.PrepareDraw();
    EXPECT_EQ(!scene.ScreenCoverSprite.IsHidden(), c.coverShown);
    if (c.coverShown) {
      EXPECT_EQ(scene.ScreenCoverSprite.texture, &holder.slots[2]);
      EXPECT_EQ(scene.ScreenCoverSprite.x0, 0.0f);
      EXPECT_EQ(scene.ScreenCoverSprite.y0, 0.0f);
      EXPECT_EQ(scene.ScreenCoverSprite.x1, 1280.0f);
      EXPECT_EQ(scene.ScreenCoverSprite.y1, 720.0f);
      EXPECT_FLOAT_EQ(scene.ScreenCoverSprite.u1, 1280.0f / 2048.0f);
    }
    // The tint and the HUD sprites belong to the suspended phases only.
    EXPECT_FALSE(scene.ScreenTintSprite.IsHidden());
    EXPECT_FALSE(scene.HudSprites[0].IsHidden());
  }
  sheets = nullptr;
}

// The cover is one entry and the tint with the sixteen HUD sprites after it
// another, both on the layer that is flushed at once.
TEST_F(BattleSceneTest, TheSuspendedSpritesQueueAsTheCoverThenTheTintWithTheHudSprites) {
  ASSERT_TRUE(CreateDrawList());
  Reset2DDrawList();
  CBattleMain scene;
  ASSERT_TRUE(scene.QueueSuspendedSprites());
  ASSERT_EQ(Get2DDrawListCount(), 2);
  const DrawEntry2D* cover = Get2DDrawEntry(0);
  const DrawEntry2D* tint = Get2DDrawEntry(1);
  EXPECT_EQ(cover->first, &scene.ScreenCoverSprite);
  EXPECT_EQ(cover->end, &scene.ScreenCoverSprite + 1);
  EXPECT_EQ(tint->first, &scene.ScreenTintSprite);
  EXPECT_EQ(tint->end, &scene.HudSprites[kBattleHudSprites]);
  // The tint and the HUD sprites lie back to back, so the flush walks all
  // seventeen.
  EXPECT_EQ(static_cast<const CPrimSprt*>(tint->end) - static_cast<const CPrimSprt*>(tint->first), 17);
  EXPECT_EQ(cover->layer, kDrawLayerAll);
  EXPECT_EQ(tint->layer, kDrawLayerAll);
  EXPECT_TRUE(cover->prims);
  Reset2DDrawList();
}

// The battle opens (phase 4) with the scene's countdown at a quarter
// second, or stopped when a demo or event scene of type 1 or 2 opens it,
// which then fades the battle in with the demo layer's fade from black.
TEST_F(BattleSceneTest, TheStartPhaseSetsTheCountdownUnlessADemoSceneOpensTheBattle) {
  static bool demoScene = false;
  static std::vector<int32_t> demoFades;
  ScopedServices<&GetBattleEventServices, &InstallBattleEventServices> events;
  events->demoType12OrKind014 = [] { return demoScene; };
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->startDemoFade = [](int32_t mode) { demoFades.push_back(mode); };
  SceneCountdown countdown{};
  AttachSceneCountdown(&countdown);
  for (bool demo : {false, true}) {
    SCOPED_TRACE(demo ? "demo scene" : "battle");
    ClearBattleModeFlags();
    demoScene = demo;
    countdown = SceneCountdown{};
    countdown.remaining = 99;
    CBattleMain scene;
    scene.SetSceneState(PhaseWord(BattlePhase::Start));
    scene.SetWorkerSceneState(PhaseWord(BattlePhase::Start));
    scene.Update();
    EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Running));
    EXPECT_EQ(countdown.remaining, demo ? 0 : 15);
    EXPECT_EQ(countdown.total, demo ? 1 : 15);
    EXPECT_EQ(demoFades, demo ? std::vector<int32_t>{0} : std::vector<int32_t>{});
    demoFades.clear();
  }
  // Without the demo layer's fade the countdown alone stops.
  services->startDemoFade = nullptr;
  demoScene = true;
  CBattleMain scene;
  scene.SetSceneState(PhaseWord(BattlePhase::Start));
  scene.SetWorkerSceneState(PhaseWord(BattlePhase::Start));
  scene.Update();
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Running));
  EXPECT_EQ(countdown.remaining, 0);
  AttachSceneCountdown(nullptr);
  ClearBattleModeFlags();
}

// The stage switch's end (phase 9 once its job finished): the battle
// begins again, the running phase is asked for, the switch flag's clear is
// queued and the keyboard bindings the menu or the switch had cleared are
// on again. While the job runs the phase only waits.
TEST_F(BattleSceneTest, TheStageSwitchEndsWithTheBattleBeginAndTheKeyboardBindingsOn) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  ASSERT_TRUE(StartBackReaders());
  static std::atomic<int32_t> beginSteps{0};
  beginSteps = 0;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->battleBeginCommon = [] { ++beginSteps; };
  CBattleMain scene;
  ClearBattleModeFlags();
  GetGameModeState()->flagsA.store(0x40000u);
  SetBindingsEnabled(pads, 0);
  scene.SetSceneState(PhaseWord(BattlePhase::StageSwitch));
  scene.SetWorkerSceneState(PhaseWord(BattlePhase::StageSwitch));
  RequestBackRead(0, &StageSwitchJob, nullptr, kBattleJobPriority);
  for (int32_t i = 0; i < 200000 && GetBackReadResultLocked(0, &StageSwitchJob) != kBackReadDone; ++i) {
    PollBackReaders();
    SleepYield();
  }
  ASSERT_EQ(GetBackReadResultLocked(0, &StageSwitchJob), kBackReadDone);
  scene.Update();
  EXPECT_EQ(scene.resultCode.load(), 0);
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Running));
  EXPECT_EQ(beginSteps.load(), 1);
  EXPECT_EQ(GetGameModeState()->clearRequestA.load() & 0x40000u, 0x40000u);
  EXPECT_EQ(pads->bindingsEnabled, 1);
  EXPECT_FALSE(HasBackReadRequest(0, &StageSwitchJob));
  // The job gone from the reader ends the frame with 4; the bindings are
  // left alone.
  SetBindingsEnabled(pads, 0);
  scene.SetWorkerSceneState(PhaseWord(BattlePhase::StageSwitch));
  scene.Update();
  EXPECT_EQ(scene.resultCode.load(), 4);
  EXPECT_EQ(pads->bindingsEnabled, 0);
  EXPECT_EQ(beginSteps.load(), 1);
  ShutdownBackReaders();
}

// The preparation job's refresh: a view mode that differs from the latched
// one, or the mode-changed byte, reloads the battle's resources (the
// simulation's set-up, slot 43, then the HUD's battle-start state, slot
// 45), latches the flag and clears the byte; an unchanged mode reloads
// nothing.
class CountingBattle final : public CBattleMain {
 public:
  void Hook43() override { calls += "43 "; }
  void OnBattleStagesLoaded() override { calls += "45 "; }
  std::string calls;
};

// The preparation job: the battle's start (44), then the prepared flag
// (0x10000 in the current flags A), then the HUD's start (47) last.
class PreparationOrderBattle final : public CBattleMain {
 public:
  void Hook43() override {}
  void OnBattleStagesLoaded() override {}
  void Hook44() override { calls += (GetGameModeState()->flagsA.load() & 0x10000u) != 0 ? "44+ " : "44 "; }
  void Hook47() override { calls += (GetGameModeState()->flagsA.load() & 0x10000u) != 0 ? "47+ " : "47 "; }
  std::string calls;
};

TEST_F(BattleSceneTest, ThePreparationJobMarksTheBattlePreparedBeforeTheHudsStart) {
  PreparationOrderBattle scene;
  ClearBattleModeFlags();
  // The view mode latched, so the job reloads nothing.
  SetModeChangedByte(1);
  scene.RefreshOnModeChange();
  scene.calls.clear();
  PreparationJob();
  EXPECT_EQ(scene.calls, "44 47+ ");
  EXPECT_NE(GetGameModeState()->flagsA.load() & 0x10000u, 0u);
  ClearBattleModeFlags();
}

TEST_F(BattleSceneTest, AChangedViewModeReloadsTheCharactersAndTheHud) {
  CountingBattle scene;
  struct Case {
    uint32_t flagsA;
    uint8_t modeChanged;
    const char* calls;
    uint8_t latched;
    const char* name;
  };
  // Run in this order: each case starts from the flag the one before left.
  const Case cases[] = {
      {0x1, 0, "43 45 ", 0, "one view to two"},
      {0x1, 0, "", 0, "two views again"},
      {0x1 | 0x800000, 0, "43 45 ", 1, "an online battle shows one view"},
      {0, 0, "", 1, "one view again"},
      {0, 1, "43 45 ", 1, "the mode-changed byte alone"},
      {0, 0, "", 1, "the byte was cleared"},
  };
  // Latch one view first.
  ClearBattleModeFlags();
  SetModeChangedByte(1);
  scene.RefreshOnModeChange();
  ASSERT_EQ(GetLatchedOneViewFlag(), 1);
  for (const Case& c : cases) {
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    SetModeChangedByte(c.modeChanged);
    scene.calls.clear();
    scene.RefreshOnModeChange();
    EXPECT_EQ(scene.calls, c.calls) << c.name;
    EXPECT_EQ(GetLatchedOneViewFlag(), c.latched) << c.name;
  }
  ClearBattleModeFlags();
}

// Every frame step ends with the info menu's close check; the event phase
// steps the demo system only while an event scene plays (flag 0x80000).
// The reload for a new view mode around the scene's slots: the actors'
// mode and budgets (whose loader start is logged) at the loading fade of
// three quarters before slot 43, the event systems' preparation after slot
// 45; without a scene only the first part runs.
std::string* g_rebuildLog = nullptr;

void LogRebuildStep(const char* step) {
  const CLoadingWin* window = GetLoadingWindow();
  *g_rebuildLog += std::string(step) + "@" + std::to_string(window != nullptr ? window->target : -1.0f) + " ";
}

class RebuildLogBattle final : public CBattleMain {
 public:
  void Hook43() override { LogRebuildStep("43"); }
  void OnBattleStagesLoaded() override { LogRebuildStep("45"); }
};

TEST_F(BattleSceneTest, TheReloadForANewViewModeRunsTheSharedStepsAroundSlots43And45) {
  std::string log;
  g_rebuildLog = &log;
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  modes->prepareEventSystems = [] { LogRebuildStep("events"); };
  ScopedBattleActorServices actors;
  actors->startCharaRscLoader = [] { LogRebuildStep("actors"); };
  auto* window = new CLoadingWin();
  SetLoadingWindow(window);
  const std::string quarter3 = std::to_string(0.75f);
  RebuildLogBattle scene;
  RebuildBattleSceneSystems(&scene);
  EXPECT_EQ(log, "actors@" + quarter3 + " 43@" + quarter3 + " 45@" + quarter3 + " events@" + quarter3 + " ");
  log.clear();
  RebuildBattleSceneSystems(nullptr);
  EXPECT_EQ(log, "actors@" + quarter3 + " ");
  CloseLoadingWindow();
  g_rebuildLog = nullptr;
}

TEST_F(BattleSceneTest, TheEventPhaseStepsTheDemoSystemAndEveryStepChecksTheMenu) {
  static int32_t demoSteps = 0;
  static int32_t closeChecks = 0;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->updateDemoSystem = [] { ++demoSteps; };
  services->infoMenuCloseCheck = [] { ++closeChecks; };
  CBattleMain scene;
  struct Case {
    int32_t phase;
    uint32_t flagsA;
    int32_t demoSteps;
  };
  const Case cases[] = {{7, 0x80000, 1}, {7, 0, 0}, {8, 0x80000, 0}, {6, 0x80000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    demoSteps = closeChecks = 0;
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    scene.SetSceneState(c.phase);
    scene.SetWorkerSceneState(c.phase);
    scene.Update();
    EXPECT_EQ(demoSteps, c.demoSteps);
    EXPECT_EQ(closeChecks, 1);
  }
}

// An online battle whose second player is gone goes on with one; a battle
// that already ended, or one without a second officer, is left as it is.
TEST_F(BattleSceneTest, AnOnlineBattleThatLostItsSecondPlayerGoesOnWithOne) {
  static int32_t dropped = 0;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->dropSecondPlayer = [] { ++dropped; };
  BattleRequest* request = GetBattleRequest();
  const BattleRequest saved = *request;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  CBattleMain scene;
  struct Case {
    const char* name;
    uint32_t flagsA;
    int16_t secondOfficer;
    bool fallsBack;
  };
  const Case cases[] = {
      {"online with a second officer", 0x800000, 77, true},
      {"online, already one", 0x800000, -1, false},
      {"online, the battle ended", 0x800000 | 0x4, 77, false},
      {"local two players", 0x1, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dropped = 0;
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    request->secondPlayerHeld = 1;
    request->playerOfficer[0] = 12;
    request->playerOfficer[1] = c.secondOfficer;
    request->playerCount = 2;
    players->playerCount = 2;
    scene.UpdateModeRequests();
    EXPECT_EQ(request->playerOfficer[0], 12);
    EXPECT_EQ(request->playerOfficer[1], c.fallsBack ? -1 : c.secondOfficer);
    EXPECT_EQ(request->playerCount, c.fallsBack ? 1 : 2);
    EXPECT_EQ(request->secondPlayerHeld, c.fallsBack ? 0 : 1);
    EXPECT_EQ(players->playerCount, c.fallsBack ? 1 : 2);
    EXPECT_EQ(dropped, c.fallsBack ? 1 : 0);
  }
  EXPECT_FALSE(FallBackToOnePlayer(nullptr, players));
  *request = saved;
  ClearCurrentBattlePlayerBlock();
}

// Under game-mode flag 0x400 the request's player officers go into the
// battle slot, one per player below its count and never more than two.
TEST_F(BattleSceneTest, TheRequestsOfficersGoIntoTheBattleSlotUnderFlag0x400) {
  static std::vector<std::pair<int32_t, int16_t>> stored;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->storeBattleSlotOfficer = [](int32_t player, int16_t officer) { stored.emplace_back(player, officer); };
  BattleRequest* request = GetBattleRequest();
  const BattleRequest saved = *request;
  request->playerOfficer[0] = 40;
  request->playerOfficer[1] = 41;
  struct Case {
    uint16_t count;
    std::vector<std::pair<int32_t, int16_t>> expected;
  };
  const Case cases[] = {{0, {}}, {1, {{0, 40}}}, {2, {{0, 40}, {1, 41}}}, {7, {{0, 40}, {1, 41}}}};
  for (const Case& c : cases) {
    stored.clear();
    request->playerCount = c.count;
    StoreRequestOfficersInBattleSlot(request);
    EXPECT_EQ(stored, c.expected) << c.count;
  }
  // Through the preparation's request: only under the flag.
  CBattleMain scene;
  request->playerCount = 1;
  for (uint32_t flags : {0u, 0x400u}) {
    stored.clear();
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(flags);
    scene.ApplyBattleRequest();
    EXPECT_EQ(stored.size(), flags != 0 ? 1u : 0u) << flags;
    EXPECT_TRUE(HasBackReadRequest(0, &PreparationJob));
    CancelBackRead(0, &PreparationJob);
  }
  *request = saved;
}

// The battle systems make the node action table with every entry free and
// its ring empty, and their release returns it; a second battle gets a
// fresh one, not the last battle's entries.
TEST_F(BattleSceneTest, TheNodeActionTableLivesWithTheBattleSystems) {
  const uint32_t freeBefore = Heap().GetFreeBytes();
  for (int32_t battle = 0; battle < 2; ++battle) {
    SCOPED_TRACE(battle);
    AllocBattleSystems();
    NodeActionTable* table = GetNodeActionTable();
    ASSERT_NE(table, nullptr);
    for (const NodeActionEntry& entry : table->entries) {
      EXPECT_EQ(entry.node, kNodeActionNoNode);
      EXPECT_EQ(entry.state, 0);
    }
    EXPECT_EQ(table->count, 0);
    for (int32_t slot : table->ring) EXPECT_EQ(slot, -1);
    // What the last battle left in it.
    table->entries[4].node = 9;
    table->entries[4].state = 3;
    table->count = 1;
    ReleaseBattleSystems();
    EXPECT_EQ(GetNodeActionTable(), nullptr);
  }
  ReleaseNodeActionTable();  // nothing without one
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

// The battle's begin brings the switches into their files' state, except
// in a resumed battle (which keeps what it saved) and while the
// application is busy.
TEST_F(BattleSceneTest, TheBeginSyncsTheSwitchesUnlessResumingOrBusy) {
  static bool busy = false;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->appBusy = [] { return busy; };
  struct Case {
    const char* name;
    uint32_t flagsA;
    bool busy;
    bool synced;
  };
  const Case cases[] = {
      {"fresh battle", 0, false, true},
      {"resumed battle", 0x20000, false, false},
      {"application busy", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllocBattleSystems();
    BattleDataBlock* block = GetBattleDataBlock();
    ASSERT_NE(block, nullptr);
    StageObjectTable* table = GetSwitchTable();
    ClearStageObjectTable(table);
    table->entries[0][5].byte1 = 1;
    table->entries[0][5].eventBit = 6;
    table->entries[0][5].on = 1;
    block->eventBits = 0;
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    busy = c.busy;
    CBattleMain scene;
    scene.OnBattleBegin();
    EXPECT_EQ(block->eventBits, c.synced ? 1u << 6 : 0u);
    EXPECT_TRUE(scene.HasBegun());
    EXPECT_FALSE(TestGameModeFlags(0x20000, 0)) << "the begin ends the resume";
    scene.ReleaseRenderResources();
    ReleaseBattleSystems();
  }
}

// The battle's begin turns the keyboard bindings on, so a battle that no
// menu's close preceded (a resumed one) reads its keys; a demo or event
// scene opening the battle keeps them as they were, and the attract battle
// turns the bindings and both analog switches off.
TEST_F(BattleSceneTest, TheBeginTurnsTheBindingsOnUnlessADemoDrivesTheBattle) {
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  static bool demoScene = false;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->demoType12ActiveOrKind014 = [] { return demoScene; };
  struct Case {
    const char* name;
    uint32_t flagsA;
    bool demoScene;
    uint8_t bindings;
    uint8_t analog;
  };
  const Case cases[] = {
      {"fresh battle", 0, false, 1, 1},
      {"resumed battle", 0x20000, false, 1, 1},
      {"a demo scene opens the battle", 0, true, 0, 1},
      {"attract battle", 0x2, false, 0, 0},
      {"attract battle under a demo scene", 0x2, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllocBattleSystems();
    SetBindingsEnabled(pads, 0);
    SetAnalogFlags(pads, 1);
    ClearBattleModeFlags();
    GetGameModeState()->flagsA.store(c.flagsA);
    demoScene = c.demoScene;
    CBattleMain scene;
    scene.OnBattleBegin();
    EXPECT_EQ(pads->bindingsEnabled, c.bindings);
    EXPECT_EQ(pads->analogAxesEnabled, c.analog);
    EXPECT_EQ(pads->analogCompanion, c.analog);
    scene.ReleaseRenderResources();
    ReleaseBattleSystems();
  }
  demoScene = false;
}

TEST_F(BattleSceneTest, TheEndSequenceEndsTheFrameOnceItsEndByteIsSet) {
  struct Case {
    uint8_t continued;
    int32_t frames;  // kind 0: 300 frames, closed 180 frames later
  };
  for (const Case c : {Case{0, 482}, Case{1, 482}}) {
    SCOPED_TRACE(c.continued);
    CBattleMain scene;
    BattleRequest* request = GetBattleRequest();
    const BattleRequest before = *request;
    request->secondPlayerHeld = c.continued;
    request->pendingFlag = 0;
    GetGameModeState()->outcome.store(0);
    int32_t frames = 0;
    while (scene.resultCode.load() == 0 && frames < 1000) {
      scene.RunEndSequence();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(scene.resultCode.load(), 1);
    EXPECT_EQ(scene.resultBanner.value, 1);
    EXPECT_EQ(request->secondPlayerHeld, 0);
    EXPECT_EQ(request->pendingFlag, c.continued);
    *request = before;
    ClearBattleModeFlags();
  }
}

// A victory the battle info record blocks leaves the battle on the first
// frame, with no banner; without the block it runs its 420 frames.
TEST_F(BattleSceneTest, ABlockedVictoryEndsTheFrameAtOnce) {
  BattleRequest* request = GetBattleRequest();
  const BattleRequest before = *request;
  request->secondPlayerHeld = 0;
  for (const bool blocked : {true, false}) {
    SCOPED_TRACE(blocked);
    ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
    if (blocked) services->battleInfoBlocksResult = [] { return true; };
    CBattleMain scene;
    GetGameModeState()->outcome.store(2);
    scene.RunEndSequence();
    EXPECT_EQ(scene.resultCode.load(), blocked ? 1 : 0);
    EXPECT_EQ(scene.resultBanner.shown, blocked ? 0 : 1);
    EXPECT_EQ(scene.endSequence.length, blocked ? 0 : 420);
    ClearBattleModeFlags();
  }
  *request = before;
}

// The dimming after the length runs over the 180 frames left before the
// close; the close is black at once, since the frame may end on it.
TEST_F(BattleSceneTest, TheEndSequenceDimsOverItsLastThreeSecondsAndClosesToBlackAtOnce) {
  ASSERT_TRUE(CreateScreenFade());
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  CBattleMain scene;
  BattleRequest* request = GetBattleRequest();
  const BattleRequest before = *request;
  request->secondPlayerHeld = 0;
  GetGameModeState()->outcome.store(0);  // 300 frames
  SetFadeIn(0.0f);
  for (int32_t frame = 0; frame <= 301; ++frame) scene.RunEndSequence();
  const ScreenFade* fade = GetScreenFade();
  EXPECT_EQ(fade->direction, kFadeOut);
  EXPECT_EQ(fade->remaining, 180);
  EXPECT_EQ(scene.resultCode.load(), 0);
  pads->pads[0].pressed = 0x200000u;
  scene.RunEndSequence();
  EXPECT_EQ(scene.resultCode.load(), 1);
  EXPECT_EQ(fade->direction, kFadeOut);
  EXPECT_EQ(fade->remaining, 0);
  EXPECT_TRUE(fade->Shows());
  *request = before;
  DestroyScreenFade();
}

// A running frame steps the end sequence before the world: the frame's
// hooks already see the sequence's step of that frame (its length chosen
// on the first one), so the frame that closes the battle is also the last
// the world steps. The attract battle and a battle not ending run the
// world step alone.
class EndOrderBattle final : public CBattleMain {
 public:
  void StepHook32() override {}
  void StepHook33() override {}
  void StepHook34() override {}
  void StepHook35() override {
    ++worldSteps;
    seenElapsed = endSequence.elapsed;
    seenLength = endSequence.length;
  }
  void StepHook36() override {}
  void StepHook37() override {}
  void StepHook38() override {}
  void StepHook39() override {}
  int32_t worldSteps = 0;
  int32_t seenElapsed = -1;
  int32_t seenLength = -1;
};

TEST_F(BattleSceneTest, TheEndSequenceStepsBeforeTheWorldOfItsFrame) {
  BattleRequest* request = GetBattleRequest();
  const BattleRequest before = *request;
  request->secondPlayerHeld = 0;
  struct Case {
    uint32_t flagsA;
    bool sequenceRuns;
    const char* name;
  };
  for (const Case c : {Case{0x8, true, "the battle ends"}, Case{0x8 | 0x2, false, "the attract battle"},
                       Case{0, false, "the battle goes on"}}) {
    SCOPED_TRACE(c.name);
    ClearBattleModeFlags();
    GetGameModeState()->outcome.store(0);  // 300 frames
    GetGameModeState()->flagsA.store(c.flagsA);
    EndOrderBattle scene;
    scene.SetSceneState(PhaseWord(BattlePhase::Running));
    scene.SetWorkerSceneState(PhaseWord(BattlePhase::Running));
    scene.Update();
    EXPECT_EQ(scene.worldSteps, 1);
    const int32_t step = static_cast<int32_t>(GetStepTicks());
    EXPECT_EQ(scene.seenElapsed, c.sequenceRuns ? step : 0);
    EXPECT_EQ(scene.seenLength, c.sequenceRuns ? 300 : 0);
    EXPECT_EQ(scene.endSequence.elapsed, scene.seenElapsed) << "nothing of the sequence after the world step";
  }
  *request = before;
  ClearBattleModeFlags();
}

// The wait cursor (the frame's message-owner record) over the loading:
// phase 0 opens it, taking the owner, while the stage load runs and leaves
// one already up alone; the running battle closes one still up unless the
// demo layer keeps the owner for a scene starting now.
TEST_F(BattleSceneTest, TheWaitCursorStandsOverTheStageLoadAndTheRunningBattleClosesIt) {
  {
    CBattleMain scene;
    ASSERT_TRUE(RequestBackRead(0, &StageLoadJob, nullptr, kBattleJobPriority));
    scene.Update();
    EXPECT_EQ(scene.resultCode.load(), 0);
    EXPECT_EQ(scene.GetRequestedPhase(), 0) << "the job has not run";
    EXPECT_EQ(scene.infoIndicator.state, kUiOpening);
    EXPECT_EQ(scene.infoIndicator.kind, kWindowKindTakesOwner);
    scene.infoIndicator.state = kUiShown;
    scene.infoIndicator.blink = 40;
    scene.Update();
    EXPECT_EQ(scene.infoIndicator.state, kUiShown);
    EXPECT_EQ(scene.infoIndicator.blink, 40) << "a shown cursor is not opened again";
    // A cursor caught closing comes back.
    scene.infoIndicator.state = kUiClosing;
    scene.Update();
    EXPECT_EQ(scene.infoIndicator.state, kUiOpening);
    CancelBackRead(0, &StageLoadJob);
  }
  static bool keepsOwner = false;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->demoType12ActiveOrKind41213 = [] { return keepsOwner; };
  struct Case {
    int32_t state;
    bool keeps;
    int32_t after;
  };
  const Case cases[] = {
      {kUiShown, false, kUiClosing},  {kUiOpening, false, kUiClosing}, {kUiShown, true, kUiShown},
      {kUiHidden, false, kUiHidden}, {kUiClosing, false, kUiClosing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << (c.keeps ? " kept" : ""));
    ClearBattleModeFlags();
    keepsOwner = c.keeps;
    EndOrderBattle scene;
    scene.SetSceneState(PhaseWord(BattlePhase::Running));
    scene.SetWorkerSceneState(PhaseWord(BattlePhase::Running));
    scene.infoIndicator.state = c.state;
    scene.Update();
    EXPECT_EQ(scene.worldSteps, 1);
    EXPECT_EQ(scene.infoIndicator.state, c.after);
  }
  ClearBattleModeFlags();
}

// A battle whose loading slots do nothing, so that the loading phases are
// stepped over their real jobs alone.
class LoadingPhaseBattle final : public CBattleMain {
 public:
  void Hook43() override {}
  void Hook44() override {}
  void Hook47() override {}
  void OnBattleStagesLoaded() override {}
};

// The loading window: it comes up over the resource load; the finished
// preparation fills its gauge and the battle's start waits until the
// player (or the window itself) closes it, stepping its gauge when no
// window slot of the frame holds it; then the window is hidden, the wait
// cursor closed and the job given back. Without a window the start
// follows the job at once.
TEST_F(BattleSceneTest, TheLoadingWindowShowsOverTheLoadsAndTheStartWaitsUntilItCloses) {
  ASSERT_TRUE(StartBackReaders());
  LoadingPhaseBattle scene;
  // One view latched, so the preparation reloads nothing.
  ClearBattleModeFlags();
  SetModeChangedByte(1);
  scene.RefreshOnModeChange();
  ASSERT_EQ(GetLatchedOneViewFlag(), 1);
  const auto runPreparation = [] {
    ASSERT_TRUE(RequestBackRead(0, &PreparationJob, nullptr, kBattleJobPriority));
    for (int32_t i = 0; i < 200000 && GetBackReadResultLocked(0, &PreparationJob) != kBackReadDone; ++i) {
      PollBackReaders();
      SleepYield();
    }
    ASSERT_EQ(GetBackReadResultLocked(0, &PreparationJob), kBackReadDone);
  };
  const auto enterPhase = [&scene](BattlePhase phase) {
    scene.SetSceneState(PhaseWord(phase));
    scene.SetWorkerSceneState(PhaseWord(phase));
  };

  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  // A player's load (flag 0x800): the window waits for the player's say.
  GetGameModeState()->flagsA.store(0x800u);
  enterPhase(BattlePhase::ResourceLoad);
  ASSERT_TRUE(RequestBackRead(0, &ResourceLoadJob, nullptr, kBattleJobPriority));
  scene.Update();
  EXPECT_TRUE(IsLoadingShown());
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::ResourceLoad));
  // The job takes the gauge to three quarters by its stage reset; its end
  // sets two.
  for (int32_t i = 0; i < 200000 && GetBackReadResultLocked(0, &ResourceLoadJob) != kBackReadDone; ++i) {
    PollBackReaders();
    SleepYield();
  }
  ASSERT_EQ(GetBackReadResultLocked(0, &ResourceLoadJob), kBackReadDone);
  EXPECT_EQ(window->target, 0.75f);
  scene.Update();
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Preparation));
  EXPECT_EQ(window->target, 0.5f);
  EXPECT_FALSE(HasBackReadRequest(0, &ResourceLoadJob));

  enterPhase(BattlePhase::Preparation);
  scene.infoIndicator.state = kUiShown;
  ASSERT_NO_FATAL_FAILURE(runPreparation());
  scene.Update();
  EXPECT_EQ(window->target, 1.0f);
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t before = window->value;
    scene.Update();
    EXPECT_GT(window->value, before) << "the gauge moves outside the frame's slots";
  }
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Preparation)) << "the window still shows";
  EXPECT_TRUE(HasBackReadRequest(0, &PreparationJob));
  EXPECT_EQ(scene.infoIndicator.state, kUiShown);
  GetLoadingWinState().closing = 1;  // the player's decide
  scene.Update();
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Start));
  EXPECT_EQ(scene.resultCode.load(), 0);
  EXPECT_FALSE(IsLoadingShown());
  EXPECT_EQ(window->state, kWindowClosed);
  EXPECT_EQ(scene.infoIndicator.state, kUiClosing);
  EXPECT_FALSE(HasBackReadRequest(0, &PreparationJob));
  EXPECT_EQ(GetGameModeState()->clearRequestA.load() & 0x100u, 0x100u);
  CloseLoadingWindow();

  // Without a window nothing waits.
  ClearBattleModeFlags();
  enterPhase(BattlePhase::Preparation);
  ASSERT_NO_FATAL_FAILURE(runPreparation());
  scene.Update();
  EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Start));
  EXPECT_FALSE(HasBackReadRequest(0, &PreparationJob));
  // The job gone from the reader ends the frame with 4.
  enterPhase(BattlePhase::Preparation);
  scene.Update();
  EXPECT_EQ(scene.resultCode.load(), 4);
  ClearBattleModeFlags();
  ShutdownBackReaders();
}

// A screen of the modes' own set.
class OtherScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};
OtherScreen g_otherScreen;
int g_otherDestroyed = 0;

void ResetBattleTestScripts() {
  g_pause.mainThread = {};
  g_pause.scene = nullptr;
  g_pause.stage.store(0);
  g_pause.workerRunningSteps.store(0);
  g_pause.menuStepsOnMain.store(0);
  g_pause.menuStepsElsewhere.store(0);
  g_otherDestroyed = 0;
}

// The edit mode's test battle: the set-up block is there while the edit
// mode prepares the battle (made for it when absent, given back after it),
// and a prepared battle runs its scene through the frame loop, whose
// result is the answer. The quit asked for while the scene starts ends
// its frame with the end code; a battle not prepared is not started.
struct EditBattleRun {
  int32_t preparedSlot = -1;
  bool setupWhilePreparing = false;
  bool prepared = false;
  int32_t scenesStarted = 0;
};
EditBattleRun g_editBattle;

TEST_F(BattleSceneTest, AnEditTestBattleRunsItsSceneWithTheSetUpBlockAndAnswersTheFramesResult) {
  struct Case {
    bool setupBefore;
    bool prepared;
    int32_t result;
  };
  for (const Case c : {Case{false, true, kFrameQuit}, Case{true, true, kFrameQuit}, Case{false, false, 1},
                       Case{true, false, 1}}) {
    SCOPED_TRACE(testing::Message() << c.setupBefore << " " << c.prepared);
    ScopedServices<&GetModeServices, &InstallModeServices> modes;
    g_editBattle = EditBattleRun{};
    g_editBattle.prepared = c.prepared;
    modes->prepareEditTestBattle = [](int32_t slot) {
      g_editBattle.preparedSlot = slot;
      g_editBattle.setupWhilePreparing = GetBattleSetup() != nullptr;
      return g_editBattle.prepared;
    };
    modes->allocFrontWorkArea = [] {
      ++g_editBattle.scenesStarted;
      GetGameSystem()->RequestQuit();
    };
    ScopedBattleScene installed;
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    if (c.setupBefore) {
      ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    }
    const BattleSetup* setup = GetBattleSetup();
    const uint32_t before = Heap().GetFreeBytes();

    EXPECT_EQ(GetModeServices().runEditBattleScene(849), c.result);
    EXPECT_EQ(g_editBattle.preparedSlot, 849);
    EXPECT_TRUE(g_editBattle.setupWhilePreparing);
    EXPECT_EQ(g_editBattle.scenesStarted, c.prepared ? 1 : 0);
    EXPECT_EQ(GetBattleSetup(), setup) << "a block made for the battle is given back, one there stays";
    EXPECT_FALSE(HasBackReadRequest(0, &StageLoadJob));
    EXPECT_EQ(GetCurrentBattlePlayerBlock(), nullptr);
    EXPECT_EQ(Heap().GetFreeBytes(), before);
    GetGameSystem()->quit.store(0);
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  }
}

// The realm flow's battle: its request is filled before the scene starts
// (the scene's set-up already reads it), and the frame's result comes back
// as the realm's answer.
int16_t g_realmBattleStageAtStart = -1;

TEST_F(BattleSceneTest, ARealmBattleFillsTheRequestBeforeItsSceneAndAnswersTheRealmsResult) {
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  g_realmBattleStageAtStart = -1;
  modes->allocFrontWorkArea = [] {
    g_realmBattleStageAtStart = GetBattleRequest()->stageId;
    GetGameSystem()->RequestQuit();
  };
  ScopedBattleScene installed;
  ResetBattleRequest();
  const uint32_t before = Heap().GetFreeBytes();
  RealmBattleRequestFill fill{10, 1, {12, -1}, 21, 3, 47, 40};
  EXPECT_EQ(RunRealmBattleSceneFrame(fill), kRealmBattleAbandoned) << "a quit ends the realm's battle step";
  EXPECT_EQ(g_realmBattleStageAtStart, 47);
  EXPECT_EQ(GetBattleRequest()->battleId, 40);
  EXPECT_EQ(GetBattleRequest()->playerCount, 1);
  EXPECT_EQ(GetCurrentBattlePlayerBlock(), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  GetGameSystem()->quit.store(0);
  ResetBattleRequest();

  struct Case {
    int32_t frame;
    int32_t realm;
  };
  for (const Case c : {Case{0, kRealmBattleEnded}, Case{1, kRealmBattleEnded}, Case{2, kRealmBattleEnded},
                       Case{3, kRealmBattleEnded}, Case{4, kRealmBattleAbandoned}, Case{5, kRealmBattleAbandoned},
                       Case{6, kRealmBattleEnded}}) {
    EXPECT_EQ(RealmBattleResult(c.frame), c.realm) << c.frame;
  }
}

// The screen flags a flow hands the battle hold while the scene runs (the
// free mode's menu-screen flag among them) and are gone again after it.
int32_t g_screenFlagSeen = -1;

TEST_F(BattleSceneTest, TheScreenFlagsAFlowHandsTheBattleHoldWhileItRuns) {
  ScopedBattleScene installed;
  // The scene's first step, run as the current screen, looks and quits.
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->infoMenuCloseCheck = [] {
    g_screenFlagSeen = IsCurrentFrameFlag(0x20) ? 1 : 0;
    GetGameSystem()->RequestQuit();
  };
  for (const uint32_t flags : {0x20u, 0u}) {
    g_screenFlagSeen = -1;
    ResetBattleRequest();
    const uint32_t before = Heap().GetFreeBytes();
    EXPECT_EQ(RunBattleSceneFrame(flags), kFrameQuit);
    EXPECT_EQ(g_screenFlagSeen, flags != 0 ? 1 : 0) << flags;
    EXPECT_EQ(Heap().GetFreeBytes(), before);
    GetGameSystem()->quit.store(0);
  }
  ResetBattleRequest();
}

// The opening's demo battle: the edit mode builds it before the scene
// starts, and the demo count advances once the scene is gone.
struct DemoBattleRun {
  int32_t builtAtScene = -1;
  int32_t advancedAtScene = -1;
  int32_t builds = 0;
  int32_t advances = 0;
};
DemoBattleRun g_demoBattle;

TEST_F(BattleSceneTest, TheAttractBattleIsBuiltBeforeItsSceneAndCountedAfterIt) {
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  g_editBattle = EditBattleRun{};
  g_demoBattle = DemoBattleRun{};
  modes->buildOpeningDemoBattle = [] {
    ++g_demoBattle.builds;
    g_demoBattle.builtAtScene = g_editBattle.scenesStarted;
  };
  modes->advanceOpeningDemoCount = [] {
    ++g_demoBattle.advances;
    g_demoBattle.advancedAtScene = g_editBattle.scenesStarted;
  };
  modes->allocFrontWorkArea = [] {
    ++g_editBattle.scenesStarted;
    GetGameSystem()->RequestQuit();
  };
  ScopedBattleScene installed;
  const uint32_t before = Heap().GetFreeBytes();
  GetModeServices().runAttractBattle();
  EXPECT_EQ(g_demoBattle.builds, 1);
  EXPECT_EQ(g_demoBattle.advances, 1);
  EXPECT_EQ(g_demoBattle.builtAtScene, 0);
  EXPECT_EQ(g_demoBattle.advancedAtScene, 1);
  EXPECT_EQ(g_editBattle.scenesStarted, 1);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  GetGameSystem()->quit.store(0);
}

TEST_F(BattleSceneTest, Slot32RunsTheSimulationPhaseOnTheBattlesBlock) {
  CBattleMain scene;
  scene.StepHook32();  // no block: nothing
  BattleSimBlock* block = AllocSimBlock();
  ASSERT_NE(block, nullptr);
  // Without a battle data block every army record reads as out of play.
  block->armies[5].flags = kArmyAiActive;
  GetGameModeState()->flagsB.store(0x800);
  scene.StepHook32();
  EXPECT_EQ(block->armies[5].flags, kArmyAiActive) << "game-mode flag 0x800 stops the phase";
  GetGameModeState()->flagsB.store(0);
  scene.StepHook32();
  EXPECT_EQ(block->armies[5].flags, 0u);
  FreeSimBlock();
}

// The army and side tasks reach the battle's own steps through the set the
// scene installs; the side steps that already run every frame are not
// handed to the side task a second time.
TEST_F(BattleSceneTest, TheBattleTasksGetTheStepsTheBattleHas) {
  ScopedBattleScene installed;
  const BattleTaskOps& ops = GetBattleTaskOps();
  ASSERT_NE(ops.removeReinforcement, nullptr);
  ASSERT_NE(ops.canEngage, nullptr);
  ASSERT_NE(ops.mayAct, nullptr);
  ASSERT_NE(ops.unitInsideArea, nullptr);
  ASSERT_NE(ops.leadingSlotFilled, nullptr);
  ASSERT_NE(ops.inFiveSlots, nullptr);
  EXPECT_EQ(ops.incomeStep, nullptr) << "the sides are paid by their per-frame step";
  EXPECT_EQ(ops.counterStep, nullptr);
  EXPECT_EQ(ops.strengthSteps, nullptr);
  EXPECT_EQ(ops.sideTimerStep, nullptr);
  // Without a battle nothing engages, acts or is a key army; a unit without
  // a simulation block counts as inside its area.
  EXPECT_FALSE(ops.canEngage(3, 0));
  EXPECT_FALSE(ops.mayAct(3));
  EXPECT_FALSE(ops.inFiveSlots(3));
  EXPECT_TRUE(ops.unitInsideArea(0, 4));
  {
    ScopedBattleData battle;
    battle->armies[3].side = 1;
    battle->sides[1].keyArmies[2] = 3;
    EXPECT_TRUE(ops.inFiveSlots(3));
    battle->armies[3].side = kBattleNoSide;
    EXPECT_FALSE(ops.inFiveSlots(3));
    EXPECT_FALSE(ops.inFiveSlots(kBattleArmies));
  }
  // The players' leading set-up slots: none without a set-up.
  EXPECT_FALSE(ops.leadingSlotFilled());
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSlot& slot = GetBattleSetup()->sides[0].slots[0];
  slot.kind = 1;
  slot.flags = 0x2;
  EXPECT_TRUE(ops.leadingSlotFilled());
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  // A summoned army outside the table's range leaves it alone.
  ops.removeReinforcement(5);
}

TEST_F(BattleSceneTest, TheModesGetTheBattleOperationsAndKeepTheirOtherScreens) {
  ScopedServices<&GetModeServices, &InstallModeServices> modes;
  modes->createScreen = [](SCREEN_ID id) -> CFrame* { return id == SCREEN_TITLE_CREDIT ? &g_otherScreen : nullptr; };
  modes->destroyScreen = [](CFrame* frame) { g_otherDestroyed += frame == &g_otherScreen ? 1 : 0; };
  // The battle's task steps go back to none afterwards: the army and side
  // task tests run on the defaults.
  ScopedBattleScene installed;
  // The simulation asks the battle's player records for the players'
  // groups.
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  players->players[1].group = 33;
  players->players[1].unit = 7;
  players->players[1].army = 7;
  players->playerCount = 1;
  EXPECT_FALSE(GetBattleSimServices().isPlayerGroup(33));  // player 1 is not taking part
  EXPECT_EQ(GetBattleSimServices().playerGroup(1), kBattleNoGroup);
  EXPECT_EQ(GetBattleSimServices().playerUnit(1), kBattleNoUnit);
  EXPECT_EQ(GetBattleSimServices().playerCount(), 1);
  EXPECT_EQ(GetBattleSimServices().playerArmy(1), kBattleNoArmy);
  players->players[0].unit = 12;
  players->players[1].unit = 13;
  EXPECT_EQ(GetBattleSimServices().playerUnit(0), 12);
  EXPECT_EQ(GetBattleSimServices().playerUnit(1), 150) << "player 1 is not taking part";
  EXPECT_EQ(GetBattleSimServices().playerUnit(2), 150);
  players->playerCount = 2;
  EXPECT_EQ(GetBattleSimServices().playerUnit(1), 13);
  EXPECT_TRUE(GetBattleSimServices().isPlayerGroup(33));
  EXPECT_EQ(GetBattleSimServices().playerArmy(1), 7);
  EXPECT_EQ(GetBattleSimServices().playerGroup(1), 33);
  EXPECT_EQ(GetBattleSimServices().playerArmy(2), kBattleNoArmy);
  EXPECT_FALSE(GetBattleSimServices().isPlayerGroup(34));
  EXPECT_EQ(GetBattleSimServices().playerGroup(2), kBattleNoGroup);
  EXPECT_EQ(GetBattleSimServices().playerCount(), 2);
  // The AI reads the players taking part and the route build state.
  players->players[1].army = 41;
  players->players[1].side = 1;
  players->players[1].unit = 7;
  AiPlayerRecord aiPlayer{};
  ASSERT_TRUE(GetBattleAiServices().playerRecord(1, &aiPlayer));
  EXPECT_EQ(aiPlayer.army, 41);
  EXPECT_EQ(aiPlayer.side, 1);
  EXPECT_EQ(aiPlayer.unit, 7);
  EXPECT_FALSE(GetBattleAiServices().playerRecord(2, &aiPlayer));
  // The stratagems read the players' armies and post the achievement
  // flags; the AI's casts find no board and no table outside a battle.
  // The effect table outlives a released game state, so an earlier test's
  // may still be there.
  ReleaseStratagemEffectTable();
  EXPECT_EQ(GetStratagemServices().playerArmy(1), 41);
  EXPECT_EQ(GetStratagemServices().unlockAchievement, &UnlockAchievementFlag);
  EXPECT_EQ(GetBattleAiServices().allocStratagemRecord(3, 0, hxgl::S_VECTOR4{}), -1);
  int32_t range = 0;
  EXPECT_FALSE(GetBattleAiServices().stratagemRange(3, &range));
  // The computer's stratagem choice: the AI states' slot test and payment,
  // the sides' requests, and the slot's target test (no block, no target).
  EXPECT_EQ(GetBattleAiServices().findUsableStratagemSlot, &FindUsableStratagemSlot);
  EXPECT_EQ(GetBattleAiServices().spendStratagemPoints, &SpendStratagemPoints);
  EXPECT_EQ(GetBattleSimServices().requestSideStratagem, &RequestSideStratagem);
  EXPECT_FALSE(GetStratagemServices().hasStratagemTarget(0, 3, nullptr));
  {
    // An ambush's hurt reaches the unit's strength within its bounds.
    ScopedBattleData battle;
    BattleUnitRecord& unit = battle->units[7];
    unit.index = 7;
    unit.strength = 50.0f;
    unit.maximumStrength = 100.0f;
    GetStratagemServices().addUnitStrength(7, -10.0f);
    EXPECT_EQ(unit.strength, 40.0f);
    GetStratagemServices().addUnitStrength(7, 80.0f);
    EXPECT_EQ(unit.strength, 100.0f);
  }
  // An expired stratagem bonus is recomputed by the board; a gathering's
  // request goes to the AI's request table.
  EXPECT_EQ(GetBattleAiServices().refreshArmyStratagemBonus, &RefreshArmyStratagemBonus);
  AiRequestRecord request;
  InitReserveEntry(&request);
  request.army = 7;
  request.policy = 2;  // an army's first keyed entry
  request.order = 35;
  EXPECT_FALSE(GetStratagemServices().storeAiRequest(request)) << "no simulation block";
  ASSERT_NE(AllocSimBlock(), nullptr);
  ASSERT_TRUE(GetStratagemServices().storeAiRequest(request));
  EXPECT_EQ(GetBattleSimBlock()->requests.firstSecondary[7].order, 35);
  FreeSimBlock();
  EXPECT_EQ(GetBattleSimServices().routeTableState, &GetRouteTableState);
  // An escort of player 0's horse army serves the item of its group slot.
  ASSERT_NE(GetEscortOps().unitLinkedItem, nullptr);
  EXPECT_EQ(GetEscortOps().unitLinkedItem(kBattleNoUnit), -1);
  // The encouragement asks the player's actor which of its actions run.
  EXPECT_EQ(GetEscortOps().isPlayerEffectActive, &TestPlayerActorAction);
  // The army task's own step is the leader's recovery.
  ASSERT_NE(GetBattleTaskOps().runtimeStep, nullptr);
  GetBattleTaskOps().runtimeStep(kBattleNoArmy);  // no army: nothing
  // The decisions ask the mounts' waypoint steps for a free passage.
  EXPECT_EQ(GetBattleSimServices().hasFreePassage, &HasFreePassage);
  // The crossing rings ask the scene's area cell search.
  EXPECT_EQ(GetBattleSimServices().findAreaCellNear, &FindAreaCellNear);
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(GetBattleAiServices().playerRecord(0, &aiPlayer));
  EXPECT_FALSE(GetBattleSimServices().isPlayerGroup(33));
  EXPECT_EQ(GetBattleSimServices().playerGroup(1), kBattleNoGroup);
  EXPECT_EQ(GetBattleSimServices().playerArmy(1), kBattleNoArmy);
  EXPECT_EQ(GetBattleSimServices().playerCount(), 1);
  // The sort worker's views come from the render manager's camera slots.
  EXPECT_EQ(GetBattleSimServices().copyViewFrustum, &CopyViewFrustum);
  EXPECT_FALSE(GetBattleSimServices().isSplitScreen());
  ResetBattlePlayerRecords(players, false);
  const ModeServices& services = GetModeServices();
  EXPECT_EQ(services.runAttractBattle, &RunBattleScene);
  EXPECT_EQ(services.createScreen(SCREEN_TITLE_CREDIT), &g_otherScreen);
  EXPECT_EQ(services.createScreen(SCREEN_EDIT), nullptr);
  services.destroyScreen(&g_otherScreen);
  EXPECT_EQ(g_otherDestroyed, 1);

  const uint32_t before = Heap().GetFreeBytes();
  // A test battle the edit mode cannot prepare is not fought: back to the
  // edit screen (1) with nothing made.
  EXPECT_EQ(services.runEditBattleScene(7), 1);
  EXPECT_FALSE(HasBackReadRequest(0, &StageLoadJob));
  EXPECT_EQ(Heap().GetFreeBytes(), before);

  CFrame* battle = services.createScreen(SCREEN_ONLINE_BATTLE);
  ASSERT_NE(dynamic_cast<CBattleMain*>(battle), nullptr);
  services.startOnlineBattle(battle);
  EXPECT_TRUE(HasBackReadRequest(0, &StageLoadJob));
  EXPECT_EQ(GetActorServices().battlePlayerRecord, &ReadActorBattlePlayerRecord);
  services.endBattleScene();
  EXPECT_FALSE(HasBackReadRequest(0, &StageLoadJob));
  EXPECT_EQ(GetCurrentBattlePlayerBlock(), nullptr);
  services.destroyScreen(battle);
  EXPECT_EQ(g_otherDestroyed, 1);
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  // The online battle's result screen follows under game-mode flag 4 only.
  GameModeState* mode = InitGameModeState();
  EXPECT_FALSE(services.onlineResultPending());
  mode->flagsB.fetch_or(0x4u);
  EXPECT_FALSE(services.onlineResultPending()) << "the second word's bit is another flag";
  mode->flagsA.fetch_or(0x4u);
  EXPECT_TRUE(services.onlineResultPending());
  InitGameModeState();
}

}  // namespace
