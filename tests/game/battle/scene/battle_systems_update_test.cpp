// The battle's systems update as a running battle frame drives it: the
// camera slots' reset requests consumed before the view modules step, only
// in the running phase, and under the mode flags that hold the battle
// records still.

#include "game/battle/scene/battle_systems_update.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/archive/back_readers.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/side_base_queries.h"
#include "game/battle/mode/stage_sub_data_request.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_missions.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/strength_rules.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_slots.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// A module that turns its camera a little each step, so a reset that came
// after the step would show as an unturned camera and one that never came
// as the old angle turned further.
int g_systemsModuleSteps = 0;
class SystemsTurningModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t) override {}
  void Leave() override {}
  void Update() override {
    ++g_systemsModuleSteps;
    camera->orientation[1] += 0.25f;
  }
  void Apply() override {}
  void Commit() override {}
};
static_assert(FitsViewModuleStorage<SystemsTurningModule>());
CViewModuleBase* BuildSystemsTurningModule(int32_t, void* storage) { return new (storage) SystemsTurningModule(); }

void ClearSystemsModeFlags() {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA,
                     &s->clearRequestB, &s->frameCounter}) {
    word->store(0);
  }
}

constexpr CameraLens kSystemsLens{30.0f, 8.0f, 500.0f, 0.0f, 0.0f, 1280.0f, 360.0f};
constexpr float kOldAngle = 2.0f;

class BattleSystemsUpdateTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 4u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ClearSystemsModeFlags();
    manager_ = CreateRenderMgr();
    ASSERT_NE(manager_, nullptr);
    ViewModuleSlots* slots = CreateViewModuleSlots();
    ASSERT_NE(slots, nullptr);
    slots->AllocateStorage();
    slots->builder = BuildSystemsTurningModule;
    // A module drives slot 0 only.
    RequestViewModule(slots, 0, 12, 1);
    SetViewModule();
    ASSERT_NE(slots->active[0], nullptr);
    ASSERT_EQ(slots->active[1], nullptr);
    g_systemsModuleSteps = 0;
    for (CView& view : manager_->cameraSlots) {
      view.orientation[1] = kOldAngle;
      view.SetLens(kSystemsLens);
    }
  }
  void TearDown() override {
    DestroyViewModuleSlots();
    DestroyRenderMgr();
    ClearSystemsModeFlags();
  }

  // One frame step of a scene in `phase` (current and requested), as the
  // frame runner takes it.
  static void StepSceneIn(CBattleMain* scene, BattlePhase phase) {
    scene->SetSceneState(PhaseWord(phase));
    scene->SetWorkerSceneState(PhaseWord(phase));
    scene->Update();
  }

  SystemArena system_;
  ScopedProgramHeap heap_{kHeapBytes};
  RenderMgr* manager_ = nullptr;
};

TEST_F(BattleSystemsUpdateTest, ARunningFrameResetsTheDrivenCameraBeforeItsModuleSteps) {
  CBattleMain scene;
  StepSceneIn(&scene, BattlePhase::Running);
  const CView& driven = manager_->cameraSlots[0];
  // Reset with its stored lens (the angle back to 0), then turned once by
  // its module in the same frame.
  EXPECT_EQ(driven.resetRequest, 0);
  EXPECT_EQ(driven.fieldOfViewDegrees, 30.0f);
  EXPECT_EQ(g_systemsModuleSteps, 1);
  EXPECT_EQ(driven.orientation[1], 0.25f);
  // A slot no module drives keeps its request and its camera.
  const CView& idle = manager_->cameraSlots[1];
  EXPECT_EQ(idle.resetRequest, 1);
  EXPECT_EQ(idle.orientation[1], kOldAngle);
  EXPECT_NE(idle.fieldOfViewDegrees, 30.0f);

  // The request is consumed: the next frame only turns the camera on.
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(driven.orientation[1], 0.5f);
  EXPECT_EQ(g_systemsModuleSteps, 2);
}

TEST_F(BattleSystemsUpdateTest, OnlyTheRunningPhaseStepsTheSystems) {
  for (int32_t word = PhaseWord(BattlePhase::StageLoad); word <= PhaseWord(BattlePhase::MenuExit); ++word) {
    const auto phase = static_cast<BattlePhase>(word);
    SCOPED_TRACE(word);
    CView& driven = manager_->cameraSlots[0];
    driven.orientation[1] = kOldAngle;
    driven.SetLens(kSystemsLens);
    CBattleMain scene;
    StepSceneIn(&scene, phase);
    const bool running = phase == BattlePhase::Running;
    EXPECT_EQ(driven.resetRequest, running ? 0 : 1);
    EXPECT_EQ(driven.orientation[1], running ? 0.25f : kOldAngle);
    ClearSystemsModeFlags();
  }
}

TEST_F(BattleSystemsUpdateTest, TheCamerasStepUnderTheFlagsThatHoldTheBattleRecordsAndTheSimulation) {
  struct FlagCase {
    const char* name;
    uint32_t flagsA;
    uint32_t flagsB;
  };
  // The battle records' update skips under the first three; the simulation
  // hook (32) under the last two. The systems update itself has no gate.
  const FlagCase cases[] = {
      {"none", 0, 0},
      {"A 0x80000", 0x80000u, 0},
      {"A 0x100000", 0x100000u, 0},
      {"A 0x4000000", 0x4000000u, 0},
      {"A 0x8 (simulation held)", 0x8u, 0},
      {"B 0x800 (simulation held)", 0, 0x800u},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    CView& driven = manager_->cameraSlots[0];
    driven.orientation[1] = kOldAngle;
    driven.SetLens(kSystemsLens);
    GetGameModeState()->flagsA.store(c.flagsA);
    GetGameModeState()->flagsB.store(c.flagsB);
    CBattleMain scene;
    StepSceneIn(&scene, BattlePhase::Running);
    EXPECT_EQ(driven.resetRequest, 0);
    EXPECT_EQ(driven.orientation[1], 0.25f);
    ClearSystemsModeFlags();
  }
}

TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepOnlyWhileNoHoldFlagIsSet) {
  struct FlagCase {
    const char* name;
    uint32_t flagsA;
    uint32_t flagsB;
    bool held;
  };
  const FlagCase cases[] = {
      {"none", 0, 0, false},
      {"A 0x80000", 0x80000u, 0, true},
      {"A 0x100000", 0x100000u, 0, true},
      {"A 0x4000000", 0x4000000u, 0, true},
      {"A 0x8 (simulation held)", 0x8u, 0, false},
      {"B 0x800 (simulation held)", 0, 0x800u, false},
  };
  // A second of units on hostile ground at the world's corner (where an
  // actor-less unit stands): whatever the tick, a step wears one of them.
  ScopedBattleData battle;
  battle->grid[0].routeNodes[1] = 5;
  battle->grid[0].kind = 0;
  battle->routeNodes[5].attrition[0] = 0;
  auto worn = [&battle] {
    int32_t count = 0;
    for (int32_t u = 0; u < 60; ++u) count += battle->units[u].strength != 1000.0f ? 1 : 0;
    return count;
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t u = 0; u < 60; ++u) {
      BattleUnitRecord& unit = battle->units[u];
      unit.index = u;
      unit.side = 0;
      unit.group = 0;
      unit.strength = unit.maximumStrength = 1000.0f;
    }
    GetGameModeState()->flagsA.store(c.flagsA);
    GetGameModeState()->flagsB.store(c.flagsB);
    CBattleMain scene;
    StepSceneIn(&scene, BattlePhase::Running);
    if (c.held) {
      EXPECT_EQ(worn(), 0);
    } else {
      EXPECT_GE(worn(), 1);
    }
    ClearSystemsModeFlags();
  }

  // A block that is not the current one is not stepped, nor is the
  // current one through it.
  for (int32_t u = 0; u < 60; ++u) battle->units[u].strength = 1000.0f;
  ScopedBattleData other;
  SetBattleDataBlock(battle.get());
  UpdateBattleData(other.get());
  EXPECT_EQ(worn(), 0);
  UpdateBattleData(battle.get());
  EXPECT_GE(worn(), 1);
}

// The records' step takes the map record's relocation requests first: a
// used slot is handled and emptied, and kept while a hold flag is set.
TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepEmptiesTheRelocationSlots) {
  ScopedBattleData battle;
  uint8_t* slot = battle->map.relocations[3];
  slot[0] = kRelocateCell;
  slot[2] = 200;  // a cell outside the grid: nothing to move
  slot[3] = 200;
  GetGameModeState()->flagsA.store(0x100000u);
  UpdateBattleData(battle.get());
  EXPECT_EQ(slot[0], kRelocateCell);
  ClearSystemsModeFlags();
  UpdateBattleData(battle.get());
  EXPECT_EQ(slot[0], kRelocateNone);
  EXPECT_EQ(slot[2], 128);
}

// The records' step runs the periodic tasks: a task due this frame runs
// once, and none while a hold flag is set.
int g_systemsTaskRuns = 0;
void CountSystemsTaskRun(uint32_t) { ++g_systemsTaskRuns; }

TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepRunsThePeriodicTasks) {
  ScopedBattleData battle;
  BattleTaskSchedule* schedule = GetBattleTaskSchedule();
  ResetBattleTaskSchedule(schedule);
  ASSERT_TRUE(AddBattleTask(schedule, 0, 60, &CountSystemsTaskRun, 0));
  g_systemsTaskRuns = 0;
  GetGameModeState()->flagsA.store(0x100000u);
  UpdateBattleData(battle.get());
  EXPECT_EQ(g_systemsTaskRuns, 0);
  ClearSystemsModeFlags();
  UpdateBattleData(battle.get());
  EXPECT_EQ(g_systemsTaskRuns, 1);
  UpdateBattleData(battle.get());
  EXPECT_EQ(g_systemsTaskRuns, 1) << "next due a period later";
  ResetBattleTaskSchedule(schedule);
}

// The records' step runs the event queues once a frame: the script's busy
// countdown falls by one per step, and not while a hold flag is set.
TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepRunsTheEventQueues) {
  ScopedBattleData battle;
  BattleEventSystem* events = AllocBattleEventSystem();
  ASSERT_NE(events, nullptr);
  ResetBattleEventSystem(events);
  events->busyCountdown = 3;
  UpdateBattleData(battle.get());
  EXPECT_EQ(events->busyCountdown, 2);
  GetGameModeState()->flagsA.store(0x100000u);
  UpdateBattleData(battle.get());
  EXPECT_EQ(events->busyCountdown, 2);
  ClearSystemsModeFlags();
  ReleaseBattleEventSystem();
  EXPECT_EQ(GetBattleEventSystem(), nullptr);
  UpdateBattleData(battle.get());  // no event system: nothing to run
}

// The records' step times the sides' relief once a frame: each side's
// relief counter climbs by 3, and not while a hold flag is set.
TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepRaisesTheSidesReliefCounters) {
  ScopedBattleData battle;
  ASSERT_TRUE(GetBattleSetup() != nullptr || CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 0;
  GetGameModeState()->flagsA.store(0x100000u);
  UpdateBattleData(battle.get());
  EXPECT_EQ(battle->sides[0].reliefCounter, 0);
  ClearSystemsModeFlags();
  UpdateBattleData(battle.get());
  EXPECT_EQ(battle->sides[0].reliefCounter, 3);
  EXPECT_EQ(battle->sides[1].reliefCounter, 3);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// The missions on the sides' strengths measure them each frame: side 1's
// for kind 4 (achieved once it falls to the target), side 0's for kinds 8
// and 20 (failed once it falls below the target). A side with no totals
// stands at 0.
TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepMeasuresTheStrengthMissionsOnTheirSides) {
  ScopedBattleData battle;
  const auto place = [&](int32_t side, int32_t army, int32_t total, int32_t value) {
    battle->sides[side].regularArmies.Add(army);
    battle->armies[army].side = side;
    battle->sideSetup[army].words[kSetupTotalWord] = total;
    battle->sideSetup[army].words[kSetupValueWord] = value;
  };
  place(0, 2, 400, 300);  // side 0 at 75
  place(1, 7, 200, 90);   // side 1 at 45
  struct Case {
    int32_t kind;
    int32_t target;
    int32_t state;
    int32_t current;
  };
  const Case cases[] = {
      {4, 50, 1, 45},   // side 1 down to 45: at or under 50
      {4, 40, 0, 45},   // not yet under 40
      {8, 80, 2, 75},   // side 0 below 80
      {20, 70, 0, 75},  // holds 70, time not up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 1000 + c.target);
    BattleMissionEntry& mission = battle->map.missions[0];
    mission = BattleMissionEntry{};
    mission.kind = c.kind;
    mission.target = c.target;
    mission.timeLimit = 600;
    mission.current = -1;
    ClearSystemsModeFlags();
    UpdateBattleData(battle.get());
    EXPECT_EQ(mission.state, c.state);
    EXPECT_EQ(mission.current, c.current);
  }
  // Side 1's totals gone: it reads 0, which any kind-4 target reaches.
  battle->sideSetup[7].words[kSetupTotalWord] = 0;
  BattleMissionEntry& mission = battle->map.missions[0];
  mission = BattleMissionEntry{};
  mission.kind = 4;
  mission.target = 0;
  mission.timeLimit = 600;
  UpdateBattleData(battle.get());
  EXPECT_EQ(mission.state, 1);
  EXPECT_EQ(mission.current, 0);
}

TEST_F(BattleSystemsUpdateTest, ARunningFrameStepsTheBattlesVisionMarkersUnderEveryFlag) {
  VisionMarkerPool* pool = AllocVisionMarkerPool();
  ASSERT_NE(pool, nullptr);
  const int32_t marker = AddVisionMarker(pool, 0, VisionMarkerShot{hxgl::S_VECTOR4{}, 100.0f, 10, true});
  ASSERT_GE(marker, 0);
  // The records' hold flag does not hold the companion tables.
  GetGameModeState()->flagsA.store(0x100000u);
  CBattleMain scene;
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_LT(pool->markers[marker].delay, kVisionMarkerDelay);
  const int16_t delay = pool->markers[marker].delay;
  StepSceneIn(&scene, BattlePhase::StageLoad);
  EXPECT_EQ(pool->markers[marker].delay, delay);
  ReleaseMarkerPool();
}

TEST_F(BattleSystemsUpdateTest, ARunningFrameStepsTheCompanionTablesUnderEveryFlag) {
  ASSERT_TRUE(SetFrameRate(1));
  EmplacementTable* emplacements = AllocEmplacementTable();
  ReinforcementTable* reinforcements = AllocReinforcementTable();
  ASSERT_NE(emplacements, nullptr);
  ASSERT_NE(reinforcements, nullptr);
  const int32_t emplacement = TakeEmplacementEntry(emplacements, 1, 0);
  const int32_t reinforcement = TakeReinforcementEntry(reinforcements, 0, 242);
  GetGameModeState()->flagsA.store(0x100000u);
  CBattleMain scene;
  StepSceneIn(&scene, BattlePhase::StageLoad);
  EXPECT_EQ(emplacements->entries[emplacement].started, 0);
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(emplacements->entries[emplacement].started, 1);
  EXPECT_EQ(reinforcements->entries[reinforcement].started, 1);
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(reinforcements->entries[reinforcement].countdown, kReinforcementStepTicks - 1);
  ReleaseReinforcementTable();
  ReleaseEmplacementTable();
}

// The published battle maps' pings age once a running frame, by its ticks.
TEST_F(BattleSystemsUpdateTest, ARunningFrameAgesTheBattleMapsPings) {
  ASSERT_TRUE(SetFrameRate(1));
  BattleMapView views[kBattleMapViews];
  for (BattleMapView& view : views) {
    view.pings[0] = BattleMapPing{255, 1000.0f, 2000.0f};
    view.pingCount = 1;
  }
  SetBattleMapViews(views, nullptr, nullptr);
  CBattleMain scene;
  StepSceneIn(&scene, BattlePhase::StageLoad);
  EXPECT_EQ(views[0].pings[0].frames, 255);
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(views[0].pings[0].frames, 254);
  EXPECT_EQ(views[1].pings[0].frames, 254);
  SetBattleMapViews(nullptr, nullptr, nullptr);
  StepSceneIn(&scene, BattlePhase::Running);  // none published: nothing to age
}

// A running frame polls the maps' image set switch: a finished read is
// removed and the maps' holders refreshed once; a queued one stays.
int g_mapHolderRefreshes = 0;

TEST_F(BattleSystemsUpdateTest, ARunningFrameTakesAFinishedMapImageSetReadAndRefreshesTheMaps) {
  ASSERT_TRUE(SetFrameRate(1));
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services;
  services->refreshSubDataHolders = [] { ++g_mapHolderRefreshes; };
  g_mapHolderRefreshes = 0;
  StageSubDataRequest& request = GetStageSubDataRequest();
  ResetStageSubDataRequest(&request);
  ASSERT_TRUE(RequestStageSubData(&request, 4));
  CBattleMain scene;
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadQueued);
  EXPECT_EQ(g_mapHolderRefreshes, 0);

  OnStageSubDataRead();
  for (BackReadSlot& slot : GetBackReader(0).slots) {
    if (slot.job.load() == &OnStageSubDataRead) slot.state.store(kBackReadDone);
  }
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(g_mapHolderRefreshes, 1);
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadFree);
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(g_mapHolderRefreshes, 1);
  ResetStageSubDataRequest(&request);
}

// The records' step runs the players' steps: a player's countdown falls
// by the frame's ticks, and not while a hold flag is set.
TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepRunsThePlayers) {
  ASSERT_TRUE(SetFrameRate(2));
  ScopedBattleData battle;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  players->playerCount = 1;
  players->players[0].delays[0] = 10;
  UpdateBattleData(battle.get());
  EXPECT_EQ(players->players[0].delays[0], 8);
  GetGameModeState()->flagsA.store(0x80000u);
  UpdateBattleData(battle.get());
  EXPECT_EQ(players->players[0].delays[0], 8);
  ClearSystemsModeFlags();
  ClearCurrentBattlePlayerBlock();
  SetFrameRate(1);
}

// A kind-2 order whose end tick came ends the player's follow: counted as
// a success while no battle object is live, and the order cleared.
TEST_F(BattleSystemsUpdateTest, TheBattleRecordsStepEndsAKindTwoOrderWhoseTimeRanOut) {
  ScopedBattleData battle;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  players->playerCount = 1;
  BattlePlayerRecord& player = players->players[0];
  player.playerIndex = 0;
  player.orderKind = 2;
  player.orderArmy = 7;
  player.orderWord = 3;
  player.orderEndTick = 0;
  UpdateBattleData(battle.get());
  EXPECT_EQ(player.orderKind, -1);
  EXPECT_EQ(player.orderArmy, kBattleNoArmy);
  EXPECT_EQ(player.orderWord, -1);
  EXPECT_EQ(battle->completedBaseCommands, 1);
  ClearCurrentBattlePlayerBlock();
}

// The vision map set's three maps refresh every frame, also while the
// battle records are held, and the strength rules read its influence
// layer: side 0's units on a cell with side 0's bit and the large heal bit
// gain 2.
TEST_F(BattleSystemsUpdateTest, TheVisionMapsLayersRefreshEveryFrameAndFeedTheStrengthRules) {
  ScopedBattleData battle;
  for (int32_t u = 0; u < 60; ++u) {
    BattleUnitRecord& unit = battle->units[u];
    unit.index = u;
    unit.side = 0;
    unit.group = 0;
    unit.maximumStrength = 1000.0f;
    unit.strength = 500.0f;
  }
  auto healed = [&battle] {
    int32_t count = 0;
    for (int32_t u = 0; u < 60; ++u) count += battle->units[u].strength == 502.0f ? 1 : 0;
    return count;
  };
  VisionMapSet* set = AllocVisionMapSet();
  ASSERT_NE(set, nullptr);
  InitVisionMapSet(set);
  // Where an actor-less unit stands: the world's corner.
  const hxgl::S_VECTOR4 corner{500.0f, 0.0f, 500.0f, 1.0f};
  const uint64_t heal = kInfluenceSide0 | kInfluenceHealLarge;
  AddMaskedGridObject(&set->influenceLayer, corner, 1, 1, static_cast<uint32_t>(heal), -1);
  AddMaskedGridObject(&set->objectLayer, {90500.0f, 0.0f, 90500.0f, 1.0f}, 1, 1, 0x2u, -1);
  set->visionMap.AddGridObject(70500.0f, 0.0f, 80500.0f, 1.0f, 1, 1);

  GetGameModeState()->flagsA.store(0x100000u);
  CBattleMain scene;
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_EQ(ReadGridCell64(&set->influenceLayer, corner), heal);
  EXPECT_EQ(ReadGridCell64(&set->objectLayer, {90500.0f, 0.0f, 90500.0f, 1.0f}), 0x2u);
  EXPECT_TRUE(set->visionMap.ReadBit({70500.0f, 0.0f, 80500.0f, 1.0f}));
  EXPECT_EQ(healed(), 0);

  ClearSystemsModeFlags();
  StepSceneIn(&scene, BattlePhase::Running);
  EXPECT_GE(healed(), 1);
  ReleaseVisionMapSet();
  // Without a set the frame steps on.
  StepSceneIn(&scene, BattlePhase::Running);
}

// A first-list marker that has waited its delay and aged its duration
// leaves a grid object of its radius on the influence layer, with the
// flags of its side flag, marked from the next frame's refresh on.
TEST_F(BattleSystemsUpdateTest, AnExpiringMarkerMarksTheInfluenceLayer) {
  ScopedBattleData battle;
  VisionMapSet* set = AllocVisionMapSet();
  ASSERT_NE(set, nullptr);
  InitVisionMapSet(set);
  VisionMarkerPool* pool = AllocVisionMarkerPool();
  ASSERT_NE(pool, nullptr);
  VisionMarkerShot shot;
  shot.position = hxgl::S_VECTOR4{7500.0f, 0.0f, 9500.0f, 1.0f};
  shot.radius = 3.0f;
  shot.duration = 10;
  shot.sideFlag = true;
  ASSERT_GE(AddVisionMarker(pool, 0, shot), 0);
  int32_t frames = 0;
  while (set->influenceLayer.ObjectCount() == 0 && frames < 200) {
    UpdateBattleSystems();
    ++frames;
  }
  ASSERT_EQ(set->influenceLayer.ObjectCount(), 1);
  EXPECT_EQ(pool->lists[0].count, 0);
  EXPECT_EQ(set->influenceLayer.LastObject()->mask, kVisionMarkerFlagsSet);
  EXPECT_EQ(ReadGridCell64(&set->influenceLayer, shot.position), 0u);
  UpdateBattleSystems();
  for (int32_t row = 7; row < 12; ++row) {
    for (int32_t column = 5; column < 10; ++column) {
      const bool inside = row >= 8 && row <= 10 && column >= 6 && column <= 8;
      const hxgl::S_VECTOR4 at{column * 1000.0f + 500.0f, 0.0f, row * 1000.0f + 500.0f, 1.0f};
      EXPECT_EQ(ReadGridCell64(&set->influenceLayer, at), inside ? kVisionMarkerFlagsSet : 0u) << column << ", " << row;
    }
  }
  ReleaseMarkerPool();
  ReleaseVisionMapSet();
}

}  // namespace

namespace {

std::vector<int32_t> g_reevaluatedGroups;

// The battle records' step shows the map record's objective pages with the
// first player's side: an inactive page of side 1's table names its
// armies as side 1's key armies and flags them.
TEST(BattleSystemsObjectivesTest, TheBattleRecordsStepShowsTheObjectivePagesForTheFirstPlayersSide) {
  ScopedBattleData battle;
  BattlePlayerBlock* players = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(players, false);
  players->playerCount = 1;
  players->players[0].side = 0;
  for (int32_t a : {3, 4}) {
    battle->armies[a].index = a;
    battle->armies[a].side = a % 2;
  }
  battle->map.objectivePage[0] = 1;
  ObjectiveArmyPage& enemies = battle->map.objectivePages[0][1];
  enemies.count = 1;
  enemies.armies[0] = 3;
  battle->map.objectivePage[1] = 0;
  ObjectiveArmyPage& own = battle->map.objectivePages[1][0];
  own.count = 1;
  own.armies[0] = 4;
  UpdateBattleData(battle.get());
  EXPECT_NE(battle->armies[3].flags & kArmyFlagObjective, 0u);
  EXPECT_NE(battle->armies[4].flags & kArmyFlagOwnObjective, 0u);
  EXPECT_EQ(battle->sides[1].keyArmies[0], 3);
  EXPECT_EQ(battle->sides[1].keyArmies[1], kBattleNoArmy);
  EXPECT_EQ(battle->sides[0].keyArmies[0], 4);
  ClearCurrentBattlePlayerBlock();
}

// A summoned army taken out of the table while still in play hands its
// groups' units back as a withdrawal does: each of its groups is
// re-evaluated; one that is already withdrawn leaves as it is.
TEST(BattleSystemsObjectivesTest, ASummonedArmyLeavingInPlayReleasesItsGroups) {
  SystemArena system;
  ScopedProgramHeap heap{1u << 20};
  ScopedServices<&GetBattleTaskOps, &InstallBattleTaskOps> tasks;
  BattleTaskOps ops;
  ops.reevaluateGroup = [](int32_t group) { g_reevaluatedGroups.push_back(group); };
  InstallBattleTaskOps(&ops);
  for (const bool withdrawn : {false, true}) {
    g_reevaluatedGroups.clear();
    ScopedBattleData battle;
    ReinforcementTable* table = AllocReinforcementTable();
    ASSERT_NE(table, nullptr);
    ASSERT_GE(TakeReinforcementEntry(table, 1, 243), 0);
    BattleArmyRecord& army = battle->armies[243];
    army.index = 243;
    army.side = 1;
    army.flags = withdrawn ? 0x4u : 0u;
    army.groupList[0] = 70;
    army.groupList[1] = 71;
    army.groupCount = 2;
    for (int32_t g : {70, 71}) {
      battle->groups[g].army = 243;
      battle->groups[g].occupiedMask = battle->groups[g].boundMask = 0x1u;
    }
    RemoveReinforcementArmy(table, 243, GetBattleReinforcementOps());
    EXPECT_EQ(g_reevaluatedGroups, withdrawn ? std::vector<int32_t>{} : (std::vector<int32_t>{70, 71}));
    for (const ReinforcementEntry& entry : table->entries) EXPECT_NE(entry.army, 243);
    ReleaseReinforcementTable();
  }
}

}  // namespace
