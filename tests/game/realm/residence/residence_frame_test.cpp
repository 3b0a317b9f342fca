// The residence frame's phase decisions and changes, its stage sets, the
// turn it steps in its residence phase, the turn start through the frame's
// own controls, and the realm mode's residence step: the next step from
// the frame's result and the controller, one controller over every frame
// of a realm game, deleted by the release.

#include "game/realm/residence/residence_frame.h"
#include "game/realm/residence/residence_turn_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_frame_block.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/state_services.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/stage_info_record.h"
#include "engine/gfx/dx9_texture.h"
#include "game/ui/screen_render_textures.h"
#include "platform/testkit/audio_capture.h"
#include "sound/front_end/sound_device.h"
#include "sound/managers/battle_sound_manager.h"
#include "tests/support/test_allocator.h"
#include "game/event/realm/realm_event_services.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_residence_rules.h"
#include "game/effect/effect_root.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_scene_ops_install.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/tutorial_triggers.h"
#include "game/realm/strategy/talk_event_choise_window.h"
#include "game/realm/strategy_ctrl/strategy_command_rules.h"
#include "game/ui/free_win.h"
#include "game/ui/texture_slots.h"
#include "game/realm/screens/light_preset_file.h"
#include "game/realm/screens/select_protector_win.h"
#include "game/app/render_systems.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/event/realm/realm_event_player.h"
#include "game/ui/draw_list_2d.h"
#include "game/event/scene/demo_release.h"
#include "game/event/demo/demo_fade.h"
#include "game/ui/loading_windows.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/light_preset_file_writer.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/realm/startup/held_job_slot.h"
#include "tests/support/pad_press.h"
#include "tests/support/scene_effects_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// ------------------------------------------------------------ pure decisions ---

TEST(ResidencePhaseTest, TheRequestedPhaseFollowsThePauseAndTheHeldDemo) {
  struct Case {
    int32_t phase;
    int32_t requested;
    uint32_t flags;
    bool finished;
    int32_t expected;
  } const cases[] = {
      // The load phases keep what their step asked, whatever the flags.
      {kResidenceFirstLoad, kResidenceFirstLoad, 0x60u, true, kResidenceFirstLoad},
      {kResidenceFirstLoad, kResidenceSecondLoad, 0, false, kResidenceSecondLoad},
      {kResidenceSecondLoad, kResidenceFadeIn, 0x80000u, true, kResidenceFadeIn},
      {kResidenceFadeIn, kResidenceRunning, 0x20u, false, kResidenceRunning},
      // The residence: either pause flag pauses, before the held demo.
      {kResidenceRunning, kResidenceRunning, 0, false, kResidenceRunning},
      {kResidenceRunning, kResidenceRunning, 0x20u, false, kResidencePaused},
      {kResidenceRunning, kResidenceRunning, 0x40u, true, kResidencePaused},
      {kResidenceRunning, kResidenceRunning, 0x80020u, true, kResidencePaused},
      {kResidenceRunning, kResidenceRunning, 0x80000u, true, kResidenceDemoFinished},
      {kResidenceRunning, kResidenceRunning, 0x80000u, false, kResidenceRunning},
      {kResidenceRunning, kResidenceRunning, 0, true, kResidenceRunning},
      // Paused while a flag stays.
      {kResidencePaused, kResidencePaused, 0x40u, false, kResidencePaused},
      {kResidencePaused, kResidencePaused, 0, false, kResidenceRunning},
      {kResidencePaused, kResidencePaused, 0x80000u, true, kResidenceRunning},
      // The finished phase stays.
      {kResidenceDemoFinished, kResidenceDemoFinished, 0, false, kResidenceDemoFinished},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeResidencePhase(c.phase, c.requested, c.flags, c.finished), c.expected)
        << c.phase << " flags " << std::hex << c.flags << " finished " << c.finished;
  }
}

TEST(ResidencePhaseTest, StageValuesMapToTheirSetsWithTheContentFallback) {
  struct Case {
    int32_t place;
    int32_t value;
    bool content;
    int32_t expected;
  } const cases[] = {
      // Absent additional content falls back to the place's default first.
      {0, 60, false, 32 + 33}, {1, 60, false, 7 + 33}, {2, 60, false, 41 + 33},
      {0, 60, true, 158},      {2, 80, true, 178},     {1, 52, true, 150},
      {0, 0, false, 33},       {1, 51, false, 84},
      // No stage recorded: the place's fixed set.
      {0, 81, true, 36},       {1, -1, true, 43},      {2, 200, false, 77},
      // Not a place.
      {3, 10, true, -1},       {-1, 10, true, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResidenceStageSetId(c.place, c.value, c.content), c.expected) << c.place << " " << c.value;
  }
}

TEST(ResidenceStepTest, TheNextStepFollowsTheResultThenTheExitCodeThenTheGameEnd) {
  struct Case {
    int32_t result;
    int32_t exitCode;
    uint8_t unified;
    uint8_t lost;
    int32_t expected;
  } const cases[] = {
      {kFrameSoftReset, kExitResidence, 0, 0, kDominyStepEnd},
      {kFrameQuit, kExitNone, 1, 0, kDominyStepEnd},
      // The system window's "title" goes to the main menu's step.
      {kResidenceToTitle, kExitResidence, 0, 0, kDominyStepToMainMenu},
      {kResidenceLeave, kExitEventScene, 1, 0, kDominyStepEventScene},
      {kResidenceLeave, kExitResidence, 0, 1, kDominyStepResidence},
      {kResidenceLeave, kExitStartFrame, 0, 0, kDominyStepStart},
      {kResidenceLeave, kExitResidencePlayer, 0, 0, kDominyStepResidence},
      {kResidenceLeave, kExitNone, 1, 1, kDominyStepInfluenceEvents},
      {kResidenceLeave, kExitNone, 0, 1, kDominyStepEnd},
      {kResidenceLeave, kExitNone, 0, 0, kDominyStepBattle},
      {kFrameRunning, kExitNone, 0, 0, kDominyStepBattle},
  };
  for (const Case& c : cases) {
    ResidenceTurnController controller;
    controller.exitCode = c.exitCode;
    controller.realmUnified = c.unified;
    controller.realmLost = c.lost;
    EXPECT_EQ(ChooseResidenceNextStep(c.result, &controller), c.expected)
        << c.result << " exit " << c.exitCode << " " << int(c.unified) << int(c.lost);
  }
  EXPECT_EQ(ChooseResidenceNextStep(kResidenceLeave, nullptr), kDominyStepEnd);
  EXPECT_EQ(ChooseResidenceNextStep(kFrameQuit, nullptr), kDominyStepEnd);
}

// ------------------------------------------------------------------ the frame ---

class ResidenceFrameTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 8u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    InitGameModeState();
  }
  void TearDown() override {
    DeleteResidenceTurnController();
    // The turn record lives on the program heap, which the next test makes
    // again over the arena.
    ReleaseTurnRecord();
    InitGameModeState();
    ShutdownBackReaders();
    world_.reset();
  }
  CDominyResidenceFrame* NewFrame() {
    CDominyResidenceFrame* frame = NewOnProgramHeap<CDominyResidenceFrame>();
    EXPECT_NE(frame, nullptr);
    return frame;
  }
  static void Enter(CDominyResidenceFrame* frame, int32_t phase) {
    frame->SetSceneState(phase);
    frame->SetWorkerSceneState(phase);
  }
  // The player: officer 10 of influence 3 at `position`.
  static void MakePlayer(int32_t position) {
    OfficerRecord* player = GetOfficerRecord(GetOfficerTable(), 10);
    player->index = 10;
    SetRootOfficerPerson(10, 10);
    player->live.state = 1;
    player->live.influence = 3;
    SetOfficerPosition(10, position);
    SetPlayerOfficer(10);
  }
  // The current frame, faded in and started into its residence phase.
  CDominyResidenceFrame* StartCurrentFrame() {
    CDominyResidenceFrame* frame = NewFrame();
    GetGameSystem()->currentFrame.store(frame);
    Enter(frame, kResidenceFadeIn);
    frame->Update();
    frame->ChangePhase(kResidenceRunning);
    return frame;
  }
  static void EndCurrentFrame(CDominyResidenceFrame* frame) {
    GetGameSystem()->currentFrame.store(nullptr);
    DeleteOnProgramHeap(frame);
    ReleaseGameState();
  }

  SystemArena system_;
  std::unique_ptr<FrameWorld> world_;
};

TEST_F(ResidenceFrameTest, ALoadJobMissingFromTheReaderEndsTheFrameWithFour) {
  CDominyResidenceFrame* frame = NewFrame();
  for (const int32_t phase : {kResidenceFirstLoad, kResidenceSecondLoad}) {
    frame->resultCode.store(kFrameRunning);
    Enter(frame, phase);
    frame->Update();
    EXPECT_EQ(frame->resultCode.load(), kResidenceJobMissing) << phase;
    EXPECT_TRUE(frame->IsDone());
  }
  DeleteOnProgramHeap(frame);
}

// The loading window and the fade record of the load phases' tests, given
// back at the end of the test.
class ResidenceLoadWaitTest : public ResidenceFrameTest {
 protected:
  void TearDown() override {
    CloseLoadingWindow();
    DestroyScreenFade();
    // The first job's render manager lives on the program heap, which the
    // next test makes again.
    DestroyRenderMgr();
    ResidenceFrameTest::TearDown();
  }
  // The loading window in `state`, or none for -1.
  static CLoadingWin* MakeLoadingWindow(int32_t state) {
    CloseLoadingWindow();
    if (state < 0) return nullptr;
    auto* window = new CLoadingWin();
    SetLoadingWindow(window);
    window->state = state;
    return window;
  }
};

// A scene that records which of its hooks the load jobs ran, in order.
class HookRecordingScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
  void Hook43() override { hooks.push_back(43); }
  void Hook44() override { hooks.push_back(44); }
  void OnBattleStagesLoaded() override { hooks.push_back(45); }
  void Hook46() override { hooks.push_back(46); }
  void Hook47() override { hooks.push_back(47); }
  void Hook48() override {
    hooks.push_back(48);
    preparedAt48 = TestGameModeFlags(kResidenceScenePrepared, 0);
  }
  void Hook49() override { hooks.push_back(49); }
  std::vector<int32_t> hooks;
  bool preparedAt48 = true;
};

// The scene lighting, noting its shader load among the scene's hooks as 3
// (the manager's slot); nothing else of it is used by the jobs.
class ShaderLoadRecorder final : public IDeferredLighting {
 public:
  bool BeginShadowPass(int32_t) override { return false; }
  void EndShadowPass() override {}
  void LightingPass(int32_t) override {}
  void DrawLightVolumes(int32_t) override {}
  void ApplyPendingRenderStates() override {}
  void BindStageMaterials() override {}
  void UnbindStageMaterials() override {}
  void ReleaseShaders() override {}
  bool LoadShaders() override {
    if (hooks != nullptr) hooks->push_back(3);
    return true;
  }
  void Release() override {}
  std::vector<int32_t>* hooks = nullptr;
};

TEST_F(ResidenceLoadWaitTest, EachJobRunsTheCurrentScenesHooksInItsOrder) {
  struct Case {
    const char* name;
    BackReadJob job;
    std::vector<int32_t> hooks;
    bool prepared;
  };
  // The second job reads the deferred lighting's shaders between the
  // unload and load hooks.
  const Case cases[] = {
      {"first", &ResidenceSetUpJob, {43, 49, 46}, false},
      {"second", &ResidenceTearDownJob, {48, 3, 44, 47}, true},
  };
  for (const Case& c : cases) {
    InitGameModeState();
    HookRecordingScene* scene = NewOnProgramHeap<HookRecordingScene>();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(GetCurrentScene(), scene);
    ShaderLoadRecorder lighting;
    lighting.hooks = &scene->hooks;
    GetSceneRenderSystems()->lighting = &lighting;
    c.job();
    GetSceneRenderSystems()->lighting = nullptr;
    EXPECT_EQ(scene->hooks, c.hooks) << c.name;
    EXPECT_EQ(TestGameModeFlags(kResidenceScenePrepared, 0), c.prepared) << c.name;
    if (c.prepared) {
      EXPECT_FALSE(scene->preparedAt48) << "the flag follows the hooks that unload";
    }
    DeleteOnProgramHeap(scene);
    ReleaseSceneRenderSystems();
  }
}

// The steps of the load jobs that reach the other systems, logged in the
// order they run: the scene's hooks (50 for LoadStage), the actor budgets'
// loader start, the event systems' preparation and the realm event's
// scene start, each with the loading fade (in quarters) it ran at.
std::vector<std::string>* g_loadLog = nullptr;

int32_t LoadingQuarters() {
  const CLoadingWin* window = GetLoadingWindow();
  return window != nullptr ? static_cast<int32_t>(window->target * 4.0f + 0.5f) : -1;
}

void LogLoadStep(const std::string& step) {
  if (g_loadLog != nullptr) g_loadLog->push_back(step + " " + std::to_string(LoadingQuarters()) + "/4");
}

class StepLogScene : public CSceneMain {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
  void LoadStage() override { LogLoadStep("50"); }
  void Hook43() override { LogLoadStep("43"); }
  void Hook44() override { LogLoadStep("44"); }
  void Hook46() override { LogLoadStep("46"); }
  void Hook47() override { LogLoadStep("47"); }
  void Hook48() override { LogLoadStep("48"); }
  void Hook49() override { LogLoadStep("49"); }
};

class ResidenceLoadStepsTest : public ResidenceLoadWaitTest {
 protected:
  void SetUp() override {
    ResidenceLoadWaitTest::SetUp();
    g_loadLog = &log_;
    mode_->prepareEventSystems = [] { LogLoadStep("events"); };
    actors_->startCharaRscLoader = [] { LogLoadStep("actors"); };
  }
  void TearDown() override {
    g_loadLog = nullptr;
    ResidenceLoadWaitTest::TearDown();
  }
  std::vector<std::string> log_;
  ScopedServices<&GetModeServices, &InstallModeServices> mode_;
  ScopedServices<&GetActorServices, &InstallActorServices> actors_;
};

TEST_F(ResidenceLoadStepsTest, TheFirstJobReinitialisesTheSceneAroundItsHooksInOrder) {
  struct Case {
    const char* name;
    uint32_t flagsA;
    uint32_t flagsB;
    std::vector<std::string> steps;
  };
  const std::vector<std::string> plain = {"actors 3/4", "43 3/4", "49 3/4", "46 3/4", "events 3/4"};
  std::vector<std::string> withStage = {"50 0/4"};
  withStage.insert(withStage.end(), plain.begin(), plain.end());
  const Case cases[] = {
      {"no event stage", 0x400u, 0x1u, plain},
      {"realm event (A 0x1000)", 0x1000u, 0, withStage},
      {"word B 0x2", 0, 0x2u, withStage},
      {"word B 0x100", 0, 0x100u, withStage},
  };
  for (const Case& c : cases) {
    InitGameModeState();
    GetGameModeState()->flagsA.store(c.flagsA);
    GetGameModeState()->flagsB.store(c.flagsB);
    MakeLoadingWindow(kWindowOpen)->target = 0.0f;
    StepLogScene* scene = NewOnProgramHeap<StepLogScene>();
    ASSERT_NE(scene, nullptr);
    log_.clear();
    ResidenceSetUpJob();
    EXPECT_EQ(log_, c.steps) << c.name;
    DeleteOnProgramHeap(scene);
    ReleaseSceneRenderSystems();
  }
  InitGameModeState();
}

// The residence always loads under the realm flag 0x1000 (its begin sets
// it): its own three stage sets are what the stage root keeps, not the
// battle request's stage over its first place.
TEST_F(ResidenceLoadStepsTest, TheFirstJobKeepsTheResidencesOwnStageSetsUnderTheRealmFlag) {
  GetGameModeState()->flagsA.store(0x1000u);
  GetBattleRequest()->stageId = 74;
  StageRoot::Create(kResidenceStageSets);
  StageRoot* root = GetStageRoot();
  ASSERT_NE(root, nullptr);
  CDominyResidenceFrame* frame = NewFrame();
  ASSERT_EQ(GetCurrentScene(), frame);
  ResidenceSetUpJob();
  for (int32_t place = 0; place < kResidenceStageSets; ++place) {
    EXPECT_NE(frame->scene.stageSets[place], -1) << place;
    EXPECT_EQ(root->stageNumber[place], frame->scene.stageSets[place]) << place;
  }
  DeleteOnProgramHeap(frame);
  ReleaseSceneRenderSystems();
  StageRoot::Destroy();
}

// A scene that logs the realm event's request state at the second job's
// hooks.
class RealmEventLogScene : public StepLogScene {
 public:
  void Hook44() override { Log("44"); }
  void Hook47() override { Log("47"); }
  void Hook48() override { Log("48"); }
  std::vector<std::string> steps;

 private:
  void Log(const char* hook) { steps.push_back(std::string(hook) + " " + std::to_string(gDemoRequest->state)); }
};

// The residence's render systems take the battle request's split-view
// rule: a two-player request that has been taken over splits the views.
TEST_F(ResidenceLoadWaitTest, TheFirstJobSplitsTheViewsAsTheBattleRequestsPlayersAsk) {
  struct Case {
    uint8_t pending;
    uint16_t players;
    uint8_t splitView;
  };
  const Case cases[] = {{0, 2, 1}, {0, 3, 1}, {0, 1, 0}, {0, 0, 0}, {1, 2, 0}, {1, 1, 0}};
  BattleRequest* request = GetBattleRequest();
  const BattleRequest saved = *request;
  for (const Case& c : cases) {
    request->pendingFlag = c.pending;
    request->playerCount = c.players;
    ResidenceSetUpJob();
    ASSERT_NE(GetRenderMgr(), nullptr);
    EXPECT_EQ(GetRenderMgr()->splitView, c.splitView) << int{c.pending} << " " << c.players;
    ReleaseSceneRenderSystems();
  }
  *request = saved;
}

// The second job culls the loaded stage sets once the scene's hooks have
// put the scene's views in place (after 44) and before the scene starts
// (hook 47): the set's detail pass has run by 47, not yet at 44.
class CullTimerScene : public StepLogScene {
 public:
  explicit CullTimerScene(const StageObjectSet* objects) : objects_(objects) {}
  void Hook44() override { Log("44"); }
  void Hook47() override { Log("47"); }
  std::vector<std::string> steps;

 private:
  void Log(const char* hook) { steps.push_back(std::string(hook) + " " + std::to_string(objects_->lodTimer)); }
  const StageObjectSet* objects_;
};

TEST_F(ResidenceLoadStepsTest, TheSecondJobCullsTheLoadedStageSetsBetweenTheScenesHooks) {
  auto root = std::make_unique<StageRoot>();
  auto objects = std::make_unique<StageObjectSet>();
  objects->lodTimer = 0.0f;
  root->setCount = 1;
  root->stageNumber[0] = 7;
  root->sets[0].objectSet = objects.get();
  root->sets[0].state[kStageSetBuiltByte] = 1;
  InstallStageRoot(root.get());
  CullTimerScene* scene = NewOnProgramHeap<CullTimerScene>(objects.get());
  ASSERT_NE(scene, nullptr);
  ResidenceTearDownJob();
  const std::vector<std::string> expected = {"44 0.000000", "47 1.000000"};
  EXPECT_EQ(scene->steps, expected);
  DeleteOnProgramHeap(scene);
  InstallStageRoot(nullptr);
}

TEST_F(ResidenceLoadStepsTest, TheSecondJobStartsAnActiveRealmEventsSceneBetweenItsHooks) {
  struct Case {
    const char* name;
    int32_t state;  // the realm event's request state
    std::vector<std::string> steps;
  };
  // The request names no scene: an active event's start leaves it between
  // scenes (15), which hook 47 sees.
  const Case cases[] = {
      {"no realm event", kRealmEventIdle, {"48 -1", "44 -1", "47 -1"}},
      {"between scenes", kRealmEventBetweenScenes, {"48 15", "44 15", "47 15"}},
      {"requested", kRealmEventRequested, {"48 1", "44 1", "47 15"}},
      {"playing", kRealmEventPlaying, {"48 7", "44 7", "47 15"}},
  };
  for (const Case& c : cases) {
    DemoRequest request{};
    request.state = c.state;
    request.requestedScene = -1;
    gDemoRequest = &request;
    RealmEventLogScene* scene = NewOnProgramHeap<RealmEventLogScene>();
    ASSERT_NE(scene, nullptr);
    ResidenceTearDownJob();
    gDemoRequest = nullptr;
    EXPECT_EQ(scene->steps, c.steps) << c.name;
    DeleteOnProgramHeap(scene);
  }
}

TEST_F(ResidenceLoadWaitTest, TheFirstLoadShowsAClosedLoadingWindowAndFadesInOnlyThen) {
  struct Case {
    int32_t window;  // -1 none
    bool fades;
  };
  const Case cases[] = {{-1, true},          {kWindowClosed, true}, {kWindowIdle, true},
                        {kWindowOpening, false}, {kWindowOpen, false}, {kWindowClosing, false}};
  CDominyResidenceFrame* frame = NewFrame();
  for (const Case& c : cases) {
    DestroyScreenFade();
    ASSERT_TRUE(CreateScreenFade());
    CLoadingWin* window = MakeLoadingWindow(c.window);
    ASSERT_TRUE(RequestBackRead(0, &ResidenceSetUpJob, nullptr, 32));
    Enter(frame, kResidenceFirstLoad);
    frame->Update();
    const ScreenFade* fade = GetScreenFade();
    EXPECT_EQ(fade->direction == kFadeIn && fade->total == 15, c.fades) << c.window;
    if (window != nullptr) {
      EXPECT_TRUE(IsLoadingShown()) << c.window;
      if (!c.fades) {
        EXPECT_EQ(window->state, c.window) << "a shown window is left as it is";
      }
    }
    EXPECT_EQ(frame->GetRequestedPhase(), kResidenceFirstLoad) << "the job is still queued";
    CancelBackRead(0, &ResidenceSetUpJob);
  }
  DeleteOnProgramHeap(frame);
}

// A load job that has left the reader ends the frame at once: neither wait
// shows the loading window, starts a fade or moves the loading fade.
TEST_F(ResidenceLoadWaitTest, AMissingJobEndsTheFrameWithoutTouchingTheLoadingWindowOrTheFade) {
  CDominyResidenceFrame* frame = NewFrame();
  for (const int32_t phase : {kResidenceFirstLoad, kResidenceSecondLoad}) {
    DestroyScreenFade();
    ASSERT_TRUE(CreateScreenFade());
    CLoadingWin* window = MakeLoadingWindow(kWindowClosed);
    window->target = 0.25f;
    frame->resultCode.store(kFrameRunning);
    Enter(frame, phase);
    frame->Update();
    EXPECT_EQ(frame->resultCode.load(), kResidenceJobMissing) << phase;
    EXPECT_EQ(window->state, kWindowClosed) << phase;
    EXPECT_EQ(window->target, 0.25f) << phase;
    EXPECT_NE(GetScreenFade()->direction, kFadeIn) << phase;
  }
  DeleteOnProgramHeap(frame);
}

TEST_F(ResidenceLoadWaitTest, TheSecondLoadKeepsItsFinishedJobUntilTheLoadingWindowHasGone) {
  struct Case {
    const char* name;
    int32_t window;  // -1 none
    uint8_t closing;
    bool goesOn;
  };
  const Case cases[] = {
      {"no window", -1, 0, true},
      {"window closed", kWindowClosed, 0, true},
      {"window open", kWindowOpen, 0, false},
      {"window opening", kWindowOpening, 0, false},
      {"window open and closing", kWindowOpen, 1, true},
  };
  CDominyResidenceFrame* frame = NewFrame();
  for (const Case& c : cases) {
    CLoadingWin* window = MakeLoadingWindow(c.window);
    GetLoadingWinState().closing = c.closing;
    ASSERT_TRUE(RequestBackRead(0, &ResidenceTearDownJob, nullptr, 32));
    Enter(frame, kResidenceSecondLoad);
    // Still running: nothing moves, not even the gauge.
    HeldJobSlot(&ResidenceTearDownJob)->state.store(kBackReadRunning);
    if (window != nullptr) window->target = 0.5f;
    frame->Update();
    EXPECT_EQ(frame->GetRequestedPhase(), kResidenceSecondLoad) << c.name;
    if (window != nullptr) {
      EXPECT_FLOAT_EQ(window->target, 0.5f) << c.name;
    }

    HeldJobSlot(&ResidenceTearDownJob)->state.store(kBackReadDone);
    GetLoadingWinState().closing = c.closing;
    frame->Update();
    EXPECT_EQ(frame->resultCode.load(), kFrameRunning) << c.name;
    EXPECT_EQ(frame->GetRequestedPhase(), c.goesOn ? kResidenceFadeIn : kResidenceSecondLoad) << c.name;
    EXPECT_EQ(HeldJobSlot(&ResidenceTearDownJob) != nullptr, !c.goesOn) << c.name << ": the slot is given back last";
    if (window != nullptr) {
      EXPECT_FLOAT_EQ(window->target, 1.0f) << c.name << ": the gauge is full once the job has finished";
      if (c.goesOn) {
        EXPECT_FALSE(IsLoadingShown()) << c.name;
      }
    }
    if (!c.goesOn) {
      // Waiting the next frames does not lose the job; the window closing
      // lets the phase go on.
      frame->Update();
      EXPECT_EQ(frame->resultCode.load(), kFrameRunning) << c.name;
      GetLoadingWinState().closing = 1;
      frame->Update();
      EXPECT_EQ(frame->GetRequestedPhase(), kResidenceFadeIn) << c.name;
      EXPECT_EQ(HeldJobSlot(&ResidenceTearDownJob), nullptr) << c.name;
      EXPECT_FALSE(IsLoadingShown()) << c.name;
    }
    CancelBackRead(0, &ResidenceTearDownJob);
  }
  DeleteOnProgramHeap(frame);
}

// The loading window the begin step makes through the modes' set: the
// first load shows it in the frame's window slots, whose step fills its
// gauge once both jobs have finished; full, it closes by itself or on the
// player's decide (a realm game), and only then does the fade-in follow.
// A frame whose window slots are all taken still fills and closes it.
CDominyResidenceFrame* g_windowFrame = nullptr;
bool g_windowSlotsFull = false;

TEST_F(ResidenceLoadWaitTest, TheBeginsLoadingWindowFillsInTheFramesSlotsAndClosesBeforeTheFadeIn) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool decide;
    bool slotsFull;
  };
  const Case cases[] = {
      {"closes by itself", kLoadingModeNoConfirm, false, false},
      {"the player closes it", kLoadingModeRealm, true, false},
      {"no free window slot", kLoadingModeNoConfirm, false, true},
  };
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  FillLoadingWindowModeServices(&*mode);
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->attachFrameWindow = [](CWindow* window) {
    return !g_windowSlotsFull && g_windowFrame->AttachWindow(window) < kFrameWindowSlots;
  };
  ui->detachFrameWindow = [](CWindow* window) { g_windowFrame->DetachWindow(window); };
  g_windowFrame = NewFrame();
  CDominyResidenceFrame* frame = g_windowFrame;
  ASSERT_NE(GetPadStateBlock(), nullptr);
  SetButtonMasks(GetPadStateBlock(), kDefaultButtonMaskA, kDefaultButtonMaskB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_windowSlotsFull = c.slotsFull;
    CloseLoadingWindow();
    InitGameModeState();
    SetGameFlags(c.flags, 0);
    DestroyScreenFade();
    ASSERT_TRUE(CreateScreenFade());
    GetModeServices().allocFrontWorkArea();
    CLoadingWin* window = GetLoadingWindow();
    ASSERT_NE(window, nullptr);
    GetModeServices().allocFrontWorkArea();
    EXPECT_EQ(GetLoadingWindow(), window) << "made once and kept";
    EXPECT_FALSE(IsLoadingShown());

    ASSERT_TRUE(RequestBackRead(0, &ResidenceSetUpJob, nullptr, 32));
    Enter(frame, kResidenceFirstLoad);
    frame->UpdateStep();
    ASSERT_TRUE(IsLoadingShown());
    EXPECT_EQ(frame->FindWindow(window), !c.slotsFull);
    HeldJobSlot(&ResidenceSetUpJob)->state.store(kBackReadDone);
    frame->UpdateStep();
    ASSERT_EQ(frame->GetRequestedPhase(), kResidenceSecondLoad);
    EXPECT_LT(window->value, kProgressFull) << "the gauge waits for the second job";

    // Entering the second load queues its job.
    frame->UpdateStep();
    ASSERT_NE(HeldJobSlot(&ResidenceTearDownJob), nullptr);
    HeldJobSlot(&ResidenceTearDownJob)->state.store(kBackReadDone);
    int32_t updates = 0;
    bool fullBeforeClosing = true;
    while (frame->GetRequestedPhase() == kResidenceSecondLoad && updates < 2000) {
      frame->UpdateStep();
      if (frame->GetRequestedPhase() == kResidenceSecondLoad && window->value >= kProgressFull && c.decide) {
        RunWithPad0Pressed(*window, kDefaultButtonMaskA);
      }
      if (GetLoadingWinState().closing != 0 && window->value < kProgressFull) fullBeforeClosing = false;
      ++updates;
    }
    EXPECT_EQ(frame->GetRequestedPhase(), kResidenceFadeIn) << updates;
    EXPECT_EQ(frame->resultCode.load(), kFrameRunning);
    EXPECT_TRUE(fullBeforeClosing);
    EXPECT_EQ(window->value, kProgressFull);
    EXPECT_FALSE(IsLoadingShown());
    EXPECT_EQ(HeldJobSlot(&ResidenceTearDownJob), nullptr) << "the job's slot is given back once the window has gone";
    frame->DetachWindow(window);
  }
  DeleteOnProgramHeap(frame);
  g_windowFrame = nullptr;
  g_windowSlotsFull = false;
}

// A load whose job is gone from the reader ends the frame with the window
// it showed hidden: left showing, the next residence would take it as
// already up, never put it in its own window slots, and wait for it.
TEST_F(ResidenceLoadWaitTest, ALoadJobMissingHidesTheLoadingWindowItShowed) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  FillLoadingWindowModeServices(&*mode);
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->attachFrameWindow = [](CWindow* window) { return g_windowFrame->AttachWindow(window) < kFrameWindowSlots; };
  ui->detachFrameWindow = [](CWindow* window) { g_windowFrame->DetachWindow(window); };
  ASSERT_TRUE(CreateScreenFade());
  const struct {
    int32_t phase;
    void (*job)();
  } cases[] = {{kResidenceFirstLoad, &ResidenceSetUpJob}, {kResidenceSecondLoad, &ResidenceTearDownJob}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    g_windowFrame = NewFrame();
    CDominyResidenceFrame* frame = g_windowFrame;
    GetModeServices().allocFrontWorkArea();
    ASSERT_TRUE(RequestBackRead(0, c.job, nullptr, 32));
    if (c.phase == kResidenceSecondLoad) ShowLoadingWindow();
    Enter(frame, c.phase);
    frame->UpdateStep();
    ASSERT_TRUE(IsLoadingShown());
    CancelBackRead(0, c.job);
    frame->UpdateStep();
    EXPECT_EQ(frame->resultCode.load(), kResidenceJobMissing);
    EXPECT_FALSE(IsLoadingShown());
    DeleteOnProgramHeap(frame);
  }
  g_windowFrame = nullptr;
}

// The wait cursor shown over the load closes with it and gives the message
// owner back, unless a realm event that keeps the owner is starting.
TEST_F(ResidenceLoadWaitTest, TheSecondLoadClosesTheWaitCursorUnlessAnEventKeepsTheOwner) {
  struct Case {
    const char* name;
    int32_t requestState;  // -1: no realm event request
    int32_t indicator;
  };
  const Case cases[] = {
      {"no event", -1, kUiClosing},
      {"event requested", 0, kUiShown},
  };
  CDominyResidenceFrame* frame = NewFrame();
  for (const Case& c : cases) {
    DemoRequest request{};
    request.state = c.requestState;
    gDemoRequest = c.requestState < 0 ? nullptr : &request;
    MakeLoadingWindow(-1);
    frame->infoIndicator.state = kUiShown;
    ASSERT_TRUE(RequestBackRead(0, &ResidenceTearDownJob, nullptr, 32));
    Enter(frame, kResidenceSecondLoad);
    HeldJobSlot(&ResidenceTearDownJob)->state.store(kBackReadDone);
    frame->Update();
    gDemoRequest = nullptr;
    EXPECT_EQ(frame->GetRequestedPhase(), kResidenceFadeIn) << c.name;
    EXPECT_EQ(frame->infoIndicator.state, c.indicator) << c.name;
    CancelBackRead(0, &ResidenceTearDownJob);
  }
  DeleteOnProgramHeap(frame);
}

TEST_F(ResidenceFrameTest, TheFadeInAsksForTheResidenceAndItsStartSetsTheWindowsUp) {
  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  c->exitCode = kExitResidence;
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceFadeIn);
  frame->Update();
  EXPECT_EQ(frame->GetRequestedPhase(), kResidenceRunning);
  EXPECT_FALSE(frame->IsDone()) << "a fade-in step is the main thread's";
  frame->ChangePhase(kResidenceRunning);
  EXPECT_TRUE(frame->HasSceneStarted());
  EXPECT_EQ(c->windows.frame, static_cast<IResidenceScene*>(frame));
  EXPECT_EQ(c->windows.lifeTitles, &frame->lifeTitles);
  EXPECT_EQ(c->windows.mask, &frame->maskWindow);
  EXPECT_TRUE(frame->FindWindow(&c->commandHost));
  // The computer battles: set up idle, attached, the turn end's.
  EXPECT_EQ(c->windows.computerBattles, &frame->computerBattles);
  EXPECT_TRUE(frame->FindWindow(&frame->computerBattles));
  EXPECT_TRUE(frame->computerBattles.IsIdle());
  // The strategy control: set up, attached, the controller its listener.
  EXPECT_EQ(c->windows.strategy, &frame->strategy);
  EXPECT_TRUE(frame->FindWindow(&frame->strategy));
  EXPECT_EQ(frame->strategy.inputChild, &frame->strategy.categoryMenu);
  EXPECT_EQ(frame->strategy.acceptListener.object, c);
  EXPECT_EQ(frame->strategy.acceptListener.function, &OnStrategyCtrlDone);
  // The council's listener is the controller's, and answers nothing.
  EXPECT_EQ(frame->council.acceptListener.object, c);
  ASSERT_NE(frame->council.acceptListener.function, nullptr);
  frame->council.acceptListener.Call();
  EXPECT_EQ(c->state, kTurnStart);
  // The level-up control: set up with its window taking the input.
  EXPECT_EQ(c->windows.levelUp, &frame->levelUp);
  EXPECT_TRUE(frame->FindWindow(&frame->levelUp));
  EXPECT_EQ(frame->levelUp.inputChild, &frame->levelUp.window);
  EXPECT_EQ(c->windows.invasion, &frame->invasion);
  EXPECT_TRUE(frame->FindWindow(&frame->invasion));
  EXPECT_TRUE(frame->invasion.IsChild(&frame->invasion.landMap));
  // The council, with the windows it hosts.
  EXPECT_EQ(c->windows.council, &frame->council);
  EXPECT_TRUE(frame->FindWindow(&frame->council));
  EXPECT_EQ(frame->council.GetPart(kCouncilPartPromotion), &frame->councilPromotion);
  EXPECT_EQ(frame->council.GetPart(kCouncilPartLevelUp), &frame->councilLevelUp);
  EXPECT_EQ(frame->council.GetPart(kCouncilPartInvaderPolicy), &frame->council.invaderPolicy);
  EXPECT_EQ(frame->councilPromotion.acceptListener.object, &frame->council);
  // The objection window reports its outcome into the council's record.
  EXPECT_EQ(frame->council.GetPart(kCouncilPartObjection), &frame->councilObjection);
  EXPECT_EQ(frame->councilObjection.outcome, &frame->council.objection);
  EXPECT_EQ(frame->councilObjection.acceptListener.object, &frame->council);
  EXPECT_EQ(frame->council.GetPart(kCouncilPartPoliticalTarget), &frame->councilTargets);
  EXPECT_EQ(frame->councilTargets.acceptListener.object, &frame->council);
  EXPECT_EQ(c->exitCode, kExitNone) << "an exit code other than 2 or 3 is spent by the start";
  frame->SceneShutdown();
  EXPECT_EQ(c->windows.frame, nullptr);
  EXPECT_EQ(c->windows.lifeTitles, nullptr);
  EXPECT_EQ(c->windows.strategy, nullptr);
  EXPECT_FALSE(frame->FindWindow(&c->commandHost));
  EXPECT_FALSE(frame->FindWindow(&frame->lifeTitles));
  EXPECT_FALSE(frame->FindWindow(&frame->strategy));
  EXPECT_EQ(c->windows.computerBattles, nullptr);
  EXPECT_FALSE(frame->FindWindow(&frame->computerBattles));
  EXPECT_EQ(frame->strategy.acceptListener.function, nullptr);
  EXPECT_EQ(frame->council.acceptListener.function, nullptr);
  EXPECT_EQ(c->windows.levelUp, nullptr);
  EXPECT_EQ(c->windows.invasion, nullptr);
  EXPECT_FALSE(frame->FindWindow(&frame->invasion));
  EXPECT_FALSE(frame->FindWindow(&frame->levelUp));
  EXPECT_EQ(c->windows.council, nullptr);
  EXPECT_FALSE(frame->FindWindow(&frame->council));
  EXPECT_FALSE(frame->levelUp.IsChild(&frame->levelUp.window));
  DeleteOnProgramHeap(frame);
}

TEST_F(ResidenceFrameTest, TheStrategyDirectionIsTheCurrentManagerAndAttachesWithTheOtherControls) {
  ASSERT_TRUE(CreateResidenceTurnController());
  CDominyResidenceFrame* frame = NewFrame();
  EXPECT_EQ(GetStrategyDirectionMgr(), &frame->direction) << "the frame's manager plays the scenes";
  Enter(frame, kResidenceFadeIn);
  frame->Update();
  frame->ChangePhase(kResidenceRunning);
  EXPECT_TRUE(frame->FindWindow(&frame->direction));
  EXPECT_TRUE(frame->direction.IsChild(&frame->direction.landMap)) << "set up with its panels";
  EXPECT_FALSE(IsDirectionScenePlaying());
  frame->SceneShutdown();
  EXPECT_FALSE(frame->FindWindow(&frame->direction));
  DeleteOnProgramHeap(frame);
  EXPECT_EQ(GetStrategyDirectionMgr(), nullptr);
}

TEST_F(ResidenceFrameTest, TheBattleResultControlsAttachAfterTheComputerBattlesAndLeaveAtTheEnd) {
  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceFadeIn);
  frame->ChangePhase(kResidenceRunning);
  // Mask, computer battles, battle result, its information, council.
  const CWindow* order[] = {&frame->maskWindow, &frame->computerBattles, &frame->battleResult,
                            &frame->battleResultInfo, &frame->council};
  for (int32_t slot = 0; slot < 5; ++slot) EXPECT_EQ(frame->GetWindowSlot(slot), order[slot]) << slot;
  EXPECT_EQ(c->windows.battleResultInfo, &frame->battleResultInfo);
  // Both set up: the controller holds its windows, the information its map.
  EXPECT_TRUE(frame->battleResult.IsChild(&frame->battleResult.purposeWindow));
  EXPECT_TRUE(frame->battleResultInfo.IsChild(&frame->battleResultInfo.landMap));
  frame->SceneShutdown();
  EXPECT_FALSE(frame->FindWindow(&frame->battleResult));
  EXPECT_FALSE(frame->FindWindow(&frame->battleResultInfo));
  EXPECT_EQ(c->windows.battleResultInfo, nullptr);
  DeleteOnProgramHeap(frame);
}

TEST_F(ResidenceFrameTest, ThePauseFlagsMoveTheFrameToSixAndBack) {
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceRunning);
  EXPECT_FALSE(frame->IsDone());
  SetGameFlags(0x20u, 0);
  EXPECT_TRUE(frame->IsDone()) << "leaving 5 ends the worker's loop";
  EXPECT_EQ(frame->GetRequestedPhase(), kResidencePaused);
  frame->pictureCaptured = 1;
  frame->ChangePhase(frame->GetRequestedPhase());
  EXPECT_EQ(frame->GetPhase(), kResidencePaused);
  EXPECT_EQ(frame->pictureCaptured, 0) << "each pause captures its own picture";
  EXPECT_FALSE(frame->IsDone());
  EXPECT_EQ(frame->GetRequestedPhase(), kResidencePaused);
  RequestClearGameModeFlags(0x60u, 0);
  EXPECT_FALSE(frame->IsDone());
  EXPECT_EQ(frame->GetRequestedPhase(), kResidenceRunning);
  DeleteOnProgramHeap(frame);
}

// The sound device's allocator: its mixer thread allocates too.
class ResidenceSoundAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return true; }
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    std::lock_guard<std::mutex> hold(mutex_);
    return TestAllocator::AllocAligned(size, alignment, tag);
  }
  void Free(void* pointer) override {
    std::lock_guard<std::mutex> hold(mutex_);
    TestAllocator::Free(pointer);
  }

 private:
  std::mutex mutex_;
};

// The residence's scene start asks for the music word of the battle
// request's row of the stage table; a request naming no row (the
// residence's own) or a row past the table asks for none (-1), and the
// request is made before the battle sound runs again.
TEST_F(ResidenceFrameTest, TheSceneStartAsksForTheMusicOfTheRequestsStageRow) {
  ASSERT_TRUE(InitGameState());
  GetStageInfoRecord(GetStageInfoTable(), 5)->word5 = 77;
  GetStageInfoRecord(GetStageInfoTable(), kStageInfoRecordCount - 1)->word5 = 78;
  // The battle sound manager lives on the sound device's allocator.
  pf::testkit::AudioCapture output;
  ResidenceSoundAllocator allocator;
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.groupCount = 1;
  hxgl::CSoundDevice* device = hxgl::CreateSoundDevice(&param, &allocator);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(CreateBattleSoundManager());
  struct Case {
    int16_t row;
    int32_t expected;
  } const cases[] = {{5, 77}, {kStageInfoRecordCount - 1, 78}, {-1, -1}, {kStageInfoRecordCount, -1}};
  for (const Case& c : cases) {
    GetBattleRequest()->battleId = c.row;
    SetBattleBgmRequest(12);
    GetBattleSoundManager()->bgmCountdown = 5;
    CDominyResidenceFrame* frame = NewFrame();
    Enter(frame, kResidenceFadeIn);
    frame->ChangePhase(kResidenceRunning);
    EXPECT_EQ(GetBattleBgmRequest(), c.expected) << c.row;
    EXPECT_EQ(GetBattleSoundManager()->bgmCountdown, 0) << "chosen at the sound's next update";
    frame->SceneShutdown();
    DeleteOnProgramHeap(frame);
  }
  ReleaseBattleSoundManager();
  device->Release();
  ReleaseGameState();
}

// A pause the quick save did not start (its ended byte still clear) is not
// the save's to end, even with the save request idle.
TEST_F(ResidenceFrameTest, OnlyAnEndedQuickSaveEndsThePause) {
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceRunning);
  SetGameFlags(0x20u, 0);
  ASSERT_TRUE(frame->IsDone());
  frame->ChangePhase(frame->GetRequestedPhase());
  ASSERT_EQ(frame->GetPhase(), kResidencePaused);
  frame->strategy.saveDone = 0;
  frame->Update();
  EXPECT_FALSE(frame->IsDone());
  EXPECT_EQ(frame->GetRequestedPhase(), kResidencePaused);

  frame->strategy.saveDone = 1;
  frame->Update();
  EXPECT_EQ(frame->strategy.saveDone, 0);
  EXPECT_FALSE(frame->IsDone());
  EXPECT_EQ(frame->GetRequestedPhase(), kResidenceRunning);
  DeleteOnProgramHeap(frame);
}

// The quick save's end settles the residence's music: the choice word picks
// it, a piece already current is not posted again, and a lock word naming
// music 0..255 keeps what plays; the changed byte rises each time.
std::vector<int32_t> g_postedResidenceMusic;

TEST_F(ResidenceFrameTest, TheQuickSavesEndSettlesTheResidencesMusic) {
  struct Case {
    const char* name;
    int32_t choice;
    int32_t current;
    int32_t lock;
    int32_t posted;  // -1: nothing posted
    int32_t currentAfter;
  };
  const Case cases[] = {
      {"choice 0: the plain music", 0, -1, -1, kResidenceMusic, kResidenceMusic},
      {"choice 1: the other music", 1, -1, -1, kResidenceMusicAlt, kResidenceMusicAlt},
      {"any other choice: the other music", 7, kResidenceMusic, -1, kResidenceMusicAlt, kResidenceMusicAlt},
      {"back to the plain music", 0, kResidenceMusicAlt, -1, kResidenceMusic, kResidenceMusic},
      {"unchanged: left as it is", 0, kResidenceMusic, -1, -1, kResidenceMusic},
      {"unchanged other: left as it is", 3, kResidenceMusicAlt, 12, -1, kResidenceMusicAlt},
      {"locked by music 0", 1, kResidenceMusic, 0, -1, kResidenceMusicAlt},
      {"locked by music 255", 0, kResidenceMusicAlt, 255, -1, kResidenceMusic},
      {"256 is no lock", 1, kResidenceMusic, 256, kResidenceMusicAlt, kResidenceMusicAlt},
      {"a negative word is no lock", 1, kResidenceMusic, -2, kResidenceMusicAlt, kResidenceMusicAlt},
  };
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> rules;
  rules->postMusicRequest = [](int32_t music) { g_postedResidenceMusic.push_back(music); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_postedResidenceMusic.clear();
    CDominyResidenceFrame* frame = NewFrame();
    Enter(frame, kResidenceRunning);
    SetGameFlags(0x20u, 0);
    ASSERT_TRUE(frame->IsDone());
    frame->ChangePhase(frame->GetRequestedPhase());
    ASSERT_EQ(frame->GetPhase(), kResidencePaused);
    frame->musicChoice = c.choice;
    frame->currentMusic = c.current;
    frame->musicLock = c.lock;
    frame->musicChanged = 0;
    // A pause the save did not start leaves the music alone.
    frame->strategy.saveDone = 0;
    frame->Update();
    EXPECT_TRUE(g_postedResidenceMusic.empty());
    EXPECT_EQ(frame->currentMusic, c.current);
    EXPECT_EQ(frame->musicChanged, 0);

    frame->strategy.saveDone = 1;
    frame->Update();
    if (c.posted < 0) {
      EXPECT_TRUE(g_postedResidenceMusic.empty());
    } else {
      EXPECT_EQ(g_postedResidenceMusic, std::vector<int32_t>{c.posted});
    }
    EXPECT_EQ(frame->currentMusic, c.currentAfter);
    EXPECT_EQ(frame->musicChanged, 1);
    EXPECT_EQ(frame->musicLock, c.lock) << "the lock is not the residence's to change";
    DeleteOnProgramHeap(frame);
    InitGameModeState();
  }
}

// Without the shared music request the residence still records its music.
TEST_F(ResidenceFrameTest, TheResidencesMusicIsRecordedWithoutAMusicRequest) {
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> rules;
  rules->postMusicRequest = nullptr;
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceRunning);
  SetGameFlags(0x20u, 0);
  ASSERT_TRUE(frame->IsDone());
  frame->ChangePhase(frame->GetRequestedPhase());
  frame->musicChoice = 1;
  frame->strategy.saveDone = 1;
  frame->Update();
  EXPECT_EQ(frame->currentMusic, kResidenceMusicAlt);
  EXPECT_EQ(frame->musicChanged, 1);
  DeleteOnProgramHeap(frame);
}

using PlainActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase,
                                CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;

// The quick save's screen shows its figure in the focus slot; the running
// residence does not keep it. Only the way back from the pause queues it,
// once, and an empty slot is harmless.
TEST_F(ResidenceFrameTest, TheFocusActorLeavesWithThePauseOnly) {
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  PlainActor actor;
  actor.status.index = 0;
  manager->actors[0] = &actor;
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceRunning);
  frame->ChangePhase(kResidencePaused);
  EXPECT_EQ(manager->deferredDeletions[0], nullptr) << "entering the pause keeps it";
  frame->ChangePhase(kResidenceRunning);
  EXPECT_EQ(manager->deferredDeletions[0], &actor);
  EXPECT_EQ(actor.GetStatus()->FirstFlags(), kStatusDeletionSet);
  frame->ChangePhase(kResidencePaused);
  frame->ChangePhase(kResidenceRunning);
  EXPECT_EQ(manager->deferredDeletions[1], nullptr) << "queued once";
  // The stack actor is not the drain's to release.
  manager->deferredDeletions[0] = nullptr;
  manager->actors[0] = nullptr;
  frame->ChangePhase(kResidencePaused);
  frame->ChangePhase(kResidenceRunning);
  EXPECT_EQ(manager->deferredDeletions[0], nullptr);
  DeleteOnProgramHeap(frame);
  DestroyActorSystem();
}

// The start makes the textures of the windows' pictures and asks for the
// portraits and the residence panel; a slot that still names its picture
// from an earlier screen is asked again, since its new texture is blank.
// The shutdown gives every one back.
TEST_F(ResidenceFrameTest, TheStartMakesTheWindowsPictureSlotsAndTheShutdownGivesThemBack) {
  pf::testkit::Sandbox sandbox;
  ASSERT_NE(MakeRecordingTestDevice("ResidencePictureSlots"), nullptr);
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  table->slots[14].resourceId = 28556;
  table->slots[14].ready = 1;
  ASSERT_TRUE(CreateResidenceTurnController());
  // The scene's own render targets are not this test's.
  GetGameSystem()->RequestQuit();
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceFadeIn);
  frame->ChangePhase(kResidenceRunning);
  GetGameSystem()->quit.store(0);
  for (int32_t slot = 14; slot <= 35; ++slot) {
    const bool made = slot <= 25 || slot >= 30;
    EXPECT_EQ(IsTextureSlotFilled(slot), made) << slot;
  }
  EXPECT_EQ(table->slots[14].resourceId, 28556);
  EXPECT_EQ(table->slots[14].ready, 0) << "asked again for its blank texture";
  EXPECT_EQ(table->slots[25].resourceId, 28567);
  EXPECT_EQ(table->slots[30].resourceId, 29444);
  EXPECT_EQ(table->slots[31].textureWidth, 1024u);
  EXPECT_EQ(table->slots[35].imageHeight, 320u);
  frame->SceneShutdown();
  for (int32_t slot = 14; slot <= 35; ++slot) EXPECT_FALSE(IsTextureSlotFilled(slot)) << slot;
  EXPECT_EQ(table->slots[14].resourceId, -1);
  DeleteOnProgramHeap(frame);
  FreeTextureSlotTableObject();
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
}

TEST_F(ResidenceFrameTest, TheResidencePhaseStepsTheControllerAndItsEndEndsTheFrame) {
  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceRunning);
  frame->Update();
  EXPECT_EQ(c->previousState, kTurnStart) << "one controller step ran";
  EXPECT_EQ(frame->resultCode.load(), kFrameRunning);
  // The realm lost: once the message window is done, the turn ends the
  // frame through the frame pointer.
  c->windows.frame = frame;
  c->state = kTurnRealmLost;
  c->previousState = kTurnRealmLost;
  frame->Update();
  EXPECT_EQ(frame->resultCode.load(), kResidenceLeave);
  EXPECT_EQ(c->realmLost, 1);
  EXPECT_TRUE(frame->IsDone());
  EXPECT_EQ(ChooseResidenceNextStep(frame->resultCode.load(), c), kDominyStepEnd);
  c->windows = ResidenceWindows{};
  DeleteOnProgramHeap(frame);
}

// The turn's tutorial triggers reach the residence frame's tutorial
// manager: a queue makes the frame's tutorial request the first entry,
// runs the manager's request with its counters cleared and gives the
// speaker panel to the system. While the entry waits for the player every
// trigger is refused and the entry stays; once confirmed, the frame's step
// takes it down and the triggers queue again.
TEST_F(ResidenceFrameTest, TheTutorialTriggersQueueOnTheFramesTutorialManagerUntilItIsBusy) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->showsTutorialPages = [] { return true; };
  ASSERT_TRUE(CreateResidenceTurnController());
  CDominyResidenceFrame* frame = NewFrame();
  GetResidenceTurnController()->windows.frame = frame;
  SystemMessageWindow* manager = GetSystemMessageWindow();
  GuideBar* bar = GetGuideBar();
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(bar, nullptr);
  manager->count = 7;
  manager->value = 9;
  bar->state = kUiShown;
  bar->counter = 5;

  EXPECT_FALSE(frame->IsTutorialBusy());
  EXPECT_TRUE(ShowTutorials(3));
  EXPECT_EQ(frame->overrideMessageId, 6);
  EXPECT_EQ(manager->pageCount, 1);
  EXPECT_EQ(manager->pages[0], 6);
  EXPECT_EQ(manager->progressState, kSystemMessageRunning);
  EXPECT_EQ(manager->count, 0);
  EXPECT_EQ(manager->value, 0);
  EXPECT_EQ(bar->ownerId, kSystemMessageSpeaker);
  EXPECT_EQ(bar->state, kUiShown) << "a shown panel stays shown";
  EXPECT_EQ(bar->counter, 0);

  EXPECT_TRUE(frame->IsTutorialBusy());
  EXPECT_FALSE(frame->IsTutorialQueueEmpty()) << "the turn end waits for it";
  EXPECT_FALSE(ShowTutorials(5));
  EXPECT_FALSE(ShowCommandTutorial(8));
  EXPECT_FALSE(ShowCategoryHint(5));
  EXPECT_EQ(frame->overrideMessageId, 6);
  EXPECT_EQ(manager->pages[0], 6);

  // Confirmed: the step takes it down.
  manager->progressState = kSystemMessageDone;
  frame->FinishSystemMessage();
  EXPECT_FALSE(frame->IsTutorialBusy());
  EXPECT_TRUE(frame->IsTutorialQueueEmpty());
  EXPECT_EQ(frame->overrideMessageId, -1);
  EXPECT_TRUE(ShowCategoryHint(5));
  EXPECT_EQ(frame->overrideMessageId, 67) << "the hint is shown at once";
  EXPECT_EQ(manager->pendingValue, 0);
  manager->progressState = kSystemMessageIdle;
  EXPECT_TRUE(ShowCommandTutorial(8));
  EXPECT_EQ(frame->overrideMessageId, 60);
  EXPECT_EQ(manager->pageCount, 1);

  // Until a window draws the pages, a trigger shows nothing and says so.
  manager->progressState = kSystemMessageIdle;
  ui->showsTutorialPages = [] { return false; };
  EXPECT_FALSE(ShowTutorials(5));
  EXPECT_FALSE(frame->IsTutorialBusy());
  EXPECT_EQ(frame->overrideMessageId, 60);

  GetResidenceTurnController()->windows = ResidenceWindows{};
  DeleteOnProgramHeap(frame);
}

// The residence's world step closes a wait cursor that is up or on its
// way, giving the message owner back, unless a realm event waits for its
// loader or after a scene switch and keeps it.
TEST_F(ResidenceFrameTest, TheResidenceStepClosesTheWaitCursorUnlessARealmEventKeepsTheOwner) {
  struct Case {
    int32_t indicator;
    int32_t requestState;  // -1: no realm event request
    int32_t after;
  };
  const Case cases[] = {
      {kUiShown, -1, kUiClosing},   {kUiOpening, -1, kUiClosing},
      {kUiShown, kRealmEventWaitLoader, kUiShown}, {kUiShown, kRealmEventWaitAfterSwitch, kUiShown},
      {kUiShown, 0, kUiClosing},    {kUiHidden, -1, kUiHidden},
      {kUiClosing, -1, kUiClosing}, {6, -1, 6},
  };
  CDominyResidenceFrame* frame = NewFrame();
  for (const Case& c : cases) {
    DemoRequest request{};
    request.state = c.requestState;
    gDemoRequest = c.requestState < 0 ? nullptr : &request;
    frame->infoIndicator.state = c.indicator;
    Enter(frame, kResidenceRunning);
    frame->Update();
    gDemoRequest = nullptr;
    EXPECT_EQ(frame->infoIndicator.state, c.after) << c.indicator << "/" << c.requestState;
  }
  DeleteOnProgramHeap(frame);
}

// The residence's effects: its first load job starts them with the render
// queue it made, its release resets them (through the members the shell
// installs), and every residence step updates them once.
TEST_F(ResidenceFrameTest, TheFirstLoadStartsTheEffectsTheReleaseResetsThemAndEachStepUpdatesThem) {
  ScopedSceneEffects effects;
  ASSERT_NE(effects.root(), nullptr);
  CDominyResidenceFrame* frame = NewFrame();
  EXPECT_TRUE(effects.StartsAndEnds(&ResidenceSetUpJob, [frame] { frame->SceneRelease(); }));
  EXPECT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(effects.updates(), 0);
  Enter(frame, kResidenceRunning);
  frame->Update();
  frame->Update();
  EXPECT_EQ(effects.updates(), 2);
  DeleteOnProgramHeap(frame);
}

TEST_F(ResidenceFrameTest, TheLateStepDatesTheActorsReleaseQueueInTheSceneAndWhilePaused) {
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  static uint64_t frameCount = 0;
  actors->sharedFrameCounter = [] { return frameCount; };
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  CDominyResidenceFrame* frame = NewFrame();
  struct Case {
    int32_t phase;
    uint64_t stamped;
  };
  const Case cases[] = {{kResidenceFadeIn, kRscReleaseNoFrame}, {kResidenceRunning, 41}, {kResidencePaused, 42}};
  for (const Case& c : cases) {
    frameCount = c.stamped == kRscReleaseNoFrame ? 40 : c.stamped;
    Enter(frame, c.phase);
    frame->LateUpdate();
    EXPECT_EQ(manager->releaseQueue.frameNow, c.stamped) << "phase " << c.phase;
  }
  DeleteOnProgramHeap(frame);
  DestroyActorSystem();
  EXPECT_EQ(GetActorManager(), nullptr);
}

// The running scene's late step queues the demo's 2D layers, so the fade
// the residence starts and a realm event's talk window are drawn; the
// load phases and the paused picture queue none.
TEST_F(ResidenceFrameTest, TheRunningScenesLateStepQueuesTheDemosFade) {
  DemoFade fade;
  fade.shown = 1;
  DemoFade* const saved = gDemoFade;
  gDemoFade = &fade;
  CDominyResidenceFrame* frame = NewFrame();
  struct Case {
    int32_t phase;
    bool queued;
  } const cases[] = {{kResidenceFadeIn, false}, {kResidenceRunning, true}, {kResidencePaused, false}};
  for (const Case& c : cases) {
    Reset2DDrawList();
    Enter(frame, c.phase);
    frame->LateUpdate();
    bool queued = false;
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
      const DrawEntry2D* entry = Get2DDrawEntry(i);
      queued = queued || (entry->first == &fade.sprites[0] && entry->layer == kDemoFadeLayer);
    }
    EXPECT_EQ(queued, c.queued) << "phase " << c.phase;
  }
  Reset2DDrawList();
  gDemoFade = saved;
  DeleteOnProgramHeap(frame);
}

// Each drawn frame's actor lists start empty: without it the frame's
// parameter rows run out after a few frames and the actors lose them. The
// still picture of a quick save holds the scene as it was: its follow
// lights keep the time they have left, as its actors and effects do.
TEST_F(ResidenceFrameTest, TheLateStepStartsTheActorsFrameOnlyInTheRunningScene) {
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  GetActorSystemGlobals().stepFactor = 1.0f;
  ASSERT_GT(ActorFrameStep(), 0.0f);
  CDominyResidenceFrame* frame = NewFrame();
  struct Case {
    int32_t phase;
    uint32_t counter;  // after the late step
    bool lightStepped;
  };
  const Case cases[] = {{kResidenceFadeIn, 9, false}, {kResidenceRunning, 0, true}, {kResidencePaused, 9, false}};
  for (const Case& c : cases) {
    for (uint32_t& counter : manager->drawSet.lists.counters[0]) counter = 9;
    FollowLightEntry& light = manager->frame.followLights[0];
    InitFollowLightEntry(&light);
    light.active = 1.0f;
    light.lightIndex = 5;  // registered
    light.timeLeft = 1000.0f;
    Enter(frame, c.phase);
    for (int32_t step = 0; step < 3; ++step) frame->LateUpdate();
    for (uint32_t counter : manager->drawSet.lists.counters[0]) EXPECT_EQ(counter, c.counter) << "phase " << c.phase;
    EXPECT_EQ(light.timeLeft < 1000.0f, c.lightStepped) << "phase " << c.phase;
    EXPECT_EQ(light.lightIndex, 5) << "phase " << c.phase;
  }
  DeleteOnProgramHeap(frame);
  DestroyActorSystem();
}

TEST_F(ResidenceFrameTest, TheReleaseRestoresTheCharactersAndClearsTheSceneFlag) {
  ASSERT_TRUE(InitGameState());
  CharacterTable* characters = GetCharacterTable();
  ASSERT_NE(characters, nullptr);
  GetCharacterDefaultRecord(characters, 5)->model = 7;
  GetCharacterRecord(characters, 5)->model = 30;
  GetCharacterDefaultRecord(characters, 900)->model = 7;
  GetCharacterRecord(characters, 900)->model = 30;
  CDominyResidenceFrame* frame = NewFrame();
  frame->flags = kResidenceFrameFlagScene | 0x1u;
  ReleaseResidenceFrame(frame);
  EXPECT_EQ(GetCharacterRecord(characters, 5)->model, 7) << "a scene's dressing does not outlive the residence";
  EXPECT_EQ(GetCharacterRecord(characters, 900)->model, 30) << "a created officer's character keeps its own";
  EXPECT_EQ(frame->flags, 0x1u) << "only the scene flag is cleared";
  ReleaseResidenceFrame(nullptr);
  DeleteOnProgramHeap(frame);
  ReleaseGameState();
}

// A shared resource whose destruction is seen.
class CountedSceneResource : public hxgl::CSafeResource {
 public:
  explicit CountedSceneResource(int32_t count) { SetRefCount(count); }
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

// The release gives back only the frame's own reference: a resource
// another owner still holds lives on, one held by the frame alone goes.
TEST_F(ResidenceFrameTest, TheReleaseGivesBackTheFramesReferenceToItsSceneResource) {
  struct Case {
    int32_t count;
    int32_t left;
    bool destroyed;
  };
  const Case cases[] = {{2, 1, false}, {1, 0, true}};
  for (const Case& c : cases) {
    CountedSceneResource resource(c.count);
    CDominyResidenceFrame* frame = NewFrame();
    frame->sceneResource = &resource;
    frame->sceneResourceWord = 12;
    ReleaseResidenceFrame(frame);
    EXPECT_EQ(frame->sceneResource, nullptr) << c.count;
    EXPECT_EQ(frame->sceneResourceWord, 0) << c.count;
    EXPECT_EQ(resource.GetRefCount(), c.left) << c.count;
    EXPECT_EQ(resource.destroyed, c.destroyed) << c.count;
    // A second release has nothing left to give back.
    ReleaseResidenceFrame(frame);
    EXPECT_EQ(resource.GetRefCount(), c.left) << c.count;
    DeleteOnProgramHeap(frame);
  }
}

// The appearance windows of a later screen find no residence behind
// them; a set another owner installed meanwhile stays its own.
TEST_F(ResidenceFrameTest, TheReleaseTakesTheResidencesSceneOperationsOutButNoOtherSet) {
  CDominyResidenceFrame* frame = NewFrame();
  InstallResidenceSceneAnswers();
  ReleaseResidenceFrame(frame);
  EXPECT_FALSE(IsResidenceSceneInstalled());
  const ResidenceSceneOps other{};
  InstallResidenceSceneOps(&other);
  ReleaseResidenceFrame(frame);
  EXPECT_EQ(&GetResidenceSceneOps(), &other);
  InstallResidenceSceneOps(nullptr);
  DeleteOnProgramHeap(frame);
}

// A preview model's wait is the running frame's wait cursor, up at once
// and gone at once; the help line the window set is not taken over.
TEST_F(ResidenceFrameTest, APreviewsModelWaitIsTheRunningFramesWaitCursor) {
  const ResidenceSceneOps& ops = *GetResidenceSceneAnswers();
  ops.showModelWait();  // no frame runs: nothing to show it on
  ops.endModelWait();
  CDominyResidenceFrame* frame = NewFrame();
  GetGameSystem()->currentFrame.store(frame);
  ops.showModelWait();
  EXPECT_EQ(frame->infoIndicator.state, kUiShown);
  EXPECT_EQ(frame->infoIndicator.savedOwnerId, -1);
  ops.showModelWait();
  EXPECT_EQ(frame->infoIndicator.state, kUiShown);
  ops.endModelWait();
  EXPECT_EQ(frame->infoIndicator.state, kUiHidden);
  ops.endModelWait();
  EXPECT_EQ(frame->infoIndicator.state, kUiHidden);
  GetGameSystem()->currentFrame.store(nullptr);
  DeleteOnProgramHeap(frame);
}

TEST_F(ResidenceFrameTest, ASceneRequestPlacesOnlyValidPairs) {
  CDominyResidenceFrame* frame = NewFrame();
  ResidenceSceneRequest request;
  const int32_t words[kSceneActorWords] = {5, 0, 2359, 12, -1, -1, 2360, 0, 7, 13, 8, -2, 9, 3, 10, 4};
  for (int32_t i = 0; i < kSceneActorWords; ++i) request.actors[i] = words[i];
  request.scene = 400;
  frame->scene.backdrop = 17;
  frame->scene.ready = 1;
  frame->scene.places[3] = ResidencePlace{1, 1};
  frame->ApplySceneRequest(request);
  EXPECT_EQ(frame->scene.backdrop, 17) << "scene 400 is out of range";
  EXPECT_EQ(frame->scene.ready, 0);
  EXPECT_EQ(frame->scene.places[0].character, 5);
  EXPECT_EQ(frame->scene.places[1].pose, 12);
  EXPECT_EQ(frame->scene.places[2].character, -1);
  for (const int32_t kept : {3, 4, 5}) EXPECT_NE(frame->scene.places[kept].character, words[2 * kept]) << kept;
  EXPECT_EQ(frame->scene.places[3].character, 1);
  EXPECT_EQ(frame->scene.places[7].character, 10);
  DeleteOnProgramHeap(frame);
}

// The end of the first load: a residence re-entered after a command's
// scene (exit code 1 or 3) shows the cast it had at once; any other entry
// sets the scene up for the player, from the controller's view.
TEST_F(ResidenceFrameTest, TheFirstLoadsEndShowsTheStoredCastOnlyOnAReEntry) {
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> rules;
  static std::vector<int32_t> built;
  built.clear();
  rules->buildPlayerResultSlots = [](int32_t flag) { built.push_back(flag); };
  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  const int32_t cast[kSceneActorWords] = {5, 0, 2360, 0, 7, 12, -1, -1, -1, -1, -1, -1, -1, -1, 9, 13};
  struct Case {
    int32_t exitCode;
    bool reEntry;
  } const cases[] = {{kExitResidence, true}, {kExitResidencePlayer, true}, {kExitNone, false},
                     {kExitEventScene, false}, {kExitStartFrame, false}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.exitCode);
    built.clear();
    std::copy(std::begin(cast), std::end(cast), c->eventCast);
    c->eventScene = 42;
    c->exitCode = t.exitCode;
    CDominyResidenceFrame* frame = NewFrame();
    frame->OnFirstLoadDone();
    CancelBackRead(0, &ResidenceTearDownJob);
    EXPECT_EQ(frame->scene.backdrop, t.reEntry ? 42 : -1);
    EXPECT_EQ(frame->scene.places[0].character, t.reEntry ? 5 : -1);
    EXPECT_EQ(frame->scene.places[1].character, -1) << "character 2360 is out of range";
    EXPECT_EQ(frame->scene.places[2].pose, t.reEntry ? 12 : -1);
    EXPECT_EQ(frame->scene.places[7].character, -1) << "pose 13 is out of range";
    EXPECT_EQ(built, t.reEntry ? std::vector<int32_t>{} : std::vector<int32_t>{1});
    EXPECT_EQ(c->eventScene, 42);
    EXPECT_EQ(c->eventCast[4], 7) << "the cast is kept for the next re-entry";
    DeleteOnProgramHeap(frame);
  }
}

// The scene's tear-down hook (slot 28) gives the officers' master rows
// their stored costumes, as the battle's binding does, before the cast is
// set up: under the realm flag 0x1000 an officer below 100 with a stored
// choice shows it; under 0x400 (slot officers) the rows keep their own.
TEST_F(ResidenceFrameTest, TheTearDownHookGivesTheOfficersRowsTheirStoredCostumes) {
  ASSERT_TRUE(InitGameState());
  CharacterTable* characters = GetCharacterTable();
  GameProgressCopy* progress = SelectProgressCopy(GetGameProgressData(), false);
  ASSERT_NE(characters, nullptr);
  ASSERT_NE(progress, nullptr);
  for (int32_t row = 0; row < kCharacterCount; ++row) {
    SetCharacterField(GetCharacterRecord(characters, row), CHARACTER_OFFICER, -1);
  }
  constexpr int32_t kRow = 300;
  CharacterRecord* record = GetCharacterRecord(characters, kRow);
  SetCharacterIndex(record, 5);
  SetCharacterField(record, CHARACTER_BYTE32, 1);
  SetCharacterField(record, CHARACTER_OFFICER, 7);
  progress->costumes[7] = 2;
  struct Case {
    uint32_t flagsA;
    int32_t costume;
  } const cases[] = {{0x1000u, 2}, {0x1000u | 0x400u, 6}};
  for (const Case& c : cases) {
    SetCharacterField(record, CHARACTER_COSTUME, 6);
    GetGameModeState()->flagsA.store(c.flagsA);
    CDominyResidenceFrame* frame = NewFrame();
    frame->SceneTearDown();
    EXPECT_TRUE(HasBackReadRequest(0, &ResidenceTearDownJob)) << c.flagsA;
    CancelBackRead(0, &ResidenceTearDownJob);
    EXPECT_EQ(GetCharacterField(record, CHARACTER_COSTUME), c.costume) << c.flagsA;
    DeleteOnProgramHeap(frame);
  }
  InitGameModeState();
  ReleaseGameState();
}

// ------------------------------------------------------------ the realm step ---

std::vector<CDominyResidenceFrame*> g_frames;
std::vector<ResidenceTurnController*> g_controllers;
int32_t g_exitCode = kExitResidence;

int32_t RecordingHost(CDominyResidenceFrame* frame) {
  g_frames.push_back(frame);
  g_controllers.push_back(GetResidenceTurnController());
  GetResidenceTurnController()->exitCode = g_exitCode;
  return kResidenceLeave;
}

TEST_F(ResidenceFrameTest, OneControllerOutlivesTheFramesUntilTheRealmModeReleasesIt) {
  g_frames.clear();
  g_controllers.clear();
  g_exitCode = kExitResidence;
  EXPECT_EQ(RunDominyResidenceStep(&RecordingHost), kDominyStepResidence);
  g_exitCode = kExitEventScene;
  EXPECT_EQ(RunDominyResidenceStep(&RecordingHost), kDominyStepEventScene);
  ASSERT_EQ(g_controllers.size(), 2u);
  EXPECT_NE(g_controllers[0], nullptr);
  EXPECT_EQ(g_controllers[0], g_controllers[1]);
  EXPECT_EQ(GetResidenceTurnController(), g_controllers[0]) << "the frames go, the controller stays";
  // The installed release of the realm mode deletes it.
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  ScopedServices<&GetStrategyCommandRules, &InstallStrategyCommandRules> commands;
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> turn;
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realmEvent;
  InstallDominyResidence();
  GetModeServices().releaseDominyWork();
  EXPECT_EQ(GetResidenceTurnController(), nullptr);
  // Another realm game gets a controller of its own, from its reset state.
  g_exitCode = kExitNone;
  EXPECT_EQ(RunDominyResidenceStep(&RecordingHost), kDominyStepBattle);
  EXPECT_EQ(GetResidenceTurnController()->previousState, -1);
}

TEST_F(ResidenceFrameTest, TheInstalledStepRunsOnlyTheResidenceAndPassesTheOthersOn) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  ScopedServices<&GetStrategyCommandRules, &InstallStrategyCommandRules> commands;
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> turn;
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realmEvent;
  mode->dominyStep = [](int32_t step) { return step + 100; };
  realm->triggerOfficerFetch = [] {};
  InstallDominyResidence();
  EXPECT_EQ(GetRealmServices().showTutorials, &ShowTutorials) << "the residence's tutorial triggers";
  EXPECT_EQ(GetRealmServices().triggerOfficerFetch, realm->triggerOfficerFetch) << "other members kept";
  EXPECT_NE(GetStrategyCommandRules().createCommand, nullptr) << "the command framework";
  EXPECT_NE(GetResidenceTurnRules().popStrategyCommand, nullptr);
  EXPECT_EQ(GetModeServices().dominyStep(kDominyStepBattle), kDominyStepBattle + 100);
  EXPECT_EQ(GetModeServices().dominyStep(kDominyStepStart), 100);
  EXPECT_EQ(GetResidenceTurnController(), nullptr) << "no other step makes the controller";
  EXPECT_EQ(RunDominyResidenceStep(nullptr), kDominyStepEnd);
}

// The turn's messages (the last months' warnings, the end of the game)
// stay until the player answers them; the turn waits for their close.
TEST_F(ResidenceFrameTest, ATurnMessageStaysUntilThePlayerAnswersIt) {
  CDominyResidenceFrame* frame = NewFrame();
  Enter(frame, kResidenceDemoFinished);
  IResidenceScene* scene = frame;
  scene->OpenMessage("warning", -1.0f, nullptr, nullptr);
  for (int32_t i = 0; i < 60; ++i) frame->UpdateStep();
  EXPECT_FALSE(scene->IsMessageFinished()) << "shown until answered";
  PadStateBlock* pads = GetPadStateBlock();
  pads->pads[0].pressed = GetButtonMaskA(pads);
  frame->UpdateStep();
  pads->pads[0].pressed = 0;
  for (int32_t i = 0; i < kFreeWinCloseTicks + 2; ++i) frame->UpdateStep();
  EXPECT_TRUE(scene->IsMessageFinished());
  DeleteOnProgramHeap(frame);
}

// The turn start on a started frame: the alliance that ran out is told
// through the frame's notice control, then the frame's incomes control
// opens, and the turn start is done once the player decides it away.
TEST_F(ResidenceFrameTest, TheTurnStartOpensTheFramesIncomesControlAndGoesOnWhenItCloses) {
  ASSERT_TRUE(InitGameState());
  // The player at position 5; influence 7's alliance with the player's
  // influence 3 runs out this month.
  MakePlayer(5);
  GetInfluenceTable()->records[7].relations[3].byte2 = 1;

  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  CDominyResidenceFrame* frame = StartCurrentFrame();
  EXPECT_EQ(c->windows.information, &frame->information);
  EXPECT_EQ(c->windows.incomes, &frame->incomes);
  EXPECT_EQ(c->windows.allianceChange, &frame->allianceChange);
  for (CWindow* window : {static_cast<CWindow*>(&frame->information), static_cast<CWindow*>(&frame->incomes),
                          static_cast<CWindow*>(&frame->allianceChange)}) {
    EXPECT_TRUE(frame->FindWindow(window));
  }
  EXPECT_EQ(frame->incomes.inputChild, &frame->incomes.panel) << "set up with the frame";

  c->turnStart = TurnStartState{};
  for (int32_t i = 0; i < 400 && c->turnStart.subStep != 30; ++i) ASSERT_FALSE(TurnStartStep(c));
  ASSERT_EQ(c->turnStart.subStep, 30) << "the notice waits for its answer";
  EXPECT_TRUE(frame->allianceChange.landMap.IsShown());
  EXPECT_EQ(frame->CurrentMessageWindow().callbackObject, &frame->allianceChange);
  CDominyChangeAllianceInfo::OnNoticeAnswered(&frame->allianceChange);
  EXPECT_EQ(c->turnStart.subStep, 4);

  ASSERT_FALSE(TurnStartStep(c));
  ASSERT_EQ(c->turnStart.subStep, 5);
  EXPECT_TRUE(frame->incomes.panel.IsShown());
  for (int32_t i = 0; i < 20; ++i) EXPECT_FALSE(TurnStartStep(c)) << "the turn start waits for the control";
  for (int32_t i = 0; i < kTransitionOpenTicks; ++i) frame->incomes.Update();
  RunWithPad0Pressed(frame->incomes, GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(c->turnStart.subStep, 6);
  bool done = false;
  for (int32_t i = 0; i < 5 && !done; ++i) done = TurnStartStep(c);
  EXPECT_TRUE(done);

  frame->SceneShutdown();
  EXPECT_EQ(c->windows.incomes, nullptr);
  EXPECT_EQ(c->turnStart.incomes, nullptr);
  EXPECT_FALSE(frame->FindWindow(&frame->information));
  EXPECT_FALSE(frame->incomes.IsChild(&frame->incomes.panel));
  EndCurrentFrame(frame);
}

// The turn start on a started frame whose player gained levels: the
// frame's level-up control opens on the player's officer, and the turn
// start goes on once the player decides it away.
TEST_F(ResidenceFrameTest, APlayerLevelUpOpensTheFramesLevelUpControlAndTheTurnStartGoesOnAfterIt) {
  ASSERT_TRUE(InitGameState());
  MakePlayer(9);  // no influence position: no incomes
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> rules;
  rules->playerLevelUp = [] { return 2; };

  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  CDominyResidenceFrame* frame = StartCurrentFrame();
  ASSERT_EQ(c->windows.levelUp, &frame->levelUp);

  c->turnStart = TurnStartState{};
  c->turnStart.levelUp = c->windows.levelUp;
  c->turnStart.subStep = 4;
  for (int32_t i = 0; i < 10 && c->turnStart.subStep != 7; ++i) ASSERT_FALSE(TurnStartStep(c));
  ASSERT_EQ(c->turnStart.subStep, 7);
  EXPECT_EQ(c->turnStart.levelsGained, 2);
  EXPECT_TRUE(frame->levelUp.window.IsShown());
  EXPECT_EQ(frame->levelUp.window.officer, 10);
  for (int32_t i = 0; i < 20; ++i) EXPECT_FALSE(TurnStartStep(c)) << "the turn start waits for the control";
  for (int32_t i = 0; i < kTransitionOpenTicks; ++i) frame->levelUp.Update();
  RunWithPad0Pressed(frame->levelUp, GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(c->turnStart.subStep, 8);
  bool done = false;
  for (int32_t i = 0; i < 5 && !done; ++i) done = TurnStartStep(c);
  EXPECT_TRUE(done);

  frame->SceneShutdown();
  EXPECT_EQ(c->turnStart.levelUp, nullptr);
  EXPECT_FALSE(frame->levelUp.IsChild(&frame->levelUp.window));
  EndCurrentFrame(frame);
}

// The computer phase on a started frame whose player is invaded: the
// frame's invasion notice opens and the phase goes on once the player
// decides it away with the pad.
TEST_F(ResidenceFrameTest, AnInvasionNoticeOnTheFrameClosesOnThePlayersDecideAndThePhaseGoesOn) {
  ASSERT_TRUE(InitGameState());
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> rules;
  rules->isPlayerInvaded = [] { return true; };

  ASSERT_TRUE(CreateResidenceTurnController());
  ResidenceTurnController* c = GetResidenceTurnController();
  CDominyResidenceFrame* frame = StartCurrentFrame();
  ASSERT_EQ(c->windows.invasion, &frame->invasion);

  c->state = c->previousState = kTurnComputerPhase;
  c->subStep = 1;
  ComputerPhaseStep(c);
  ASSERT_EQ(c->subStep, 3);
  EXPECT_TRUE(frame->invasion.IsBusy());
  for (int32_t i = 0; i < 20; ++i) ComputerPhaseStep(c);
  EXPECT_EQ(c->subStep, 3) << "the phase waits for the player";
  for (int32_t i = 0; i < kTransitionOpenTicks; ++i) frame->invasion.Update();
  RunWithPad0Pressed(frame->invasion, GetButtonMaskA(GetPadStateBlock()));
  EXPECT_FALSE(frame->invasion.IsBusy()) << "the decide confirms the notice";
  ComputerPhaseStep(c);
  EXPECT_EQ(c->subStep, 4);
  EXPECT_FALSE(frame->invasion.prediction.IsShown());

  frame->SceneShutdown();
  EXPECT_EQ(c->windows.invasion, nullptr);
  EndCurrentFrame(frame);
}

// The talk events' question window: made with the frame's windows and
// attached after all of them, it answers a talk event's question with the
// player's choice and gives the frame's focus back; the tear-down deletes
// it.
TEST_F(ResidenceFrameTest, TheTalkChoiceWindowAttachesLastAndAnswersATalkEvent) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->currentFocusSlot = &GetCurrentFrameFocusSlot;
  ASSERT_TRUE(InitGameState());
  ASSERT_TRUE(CreateResidenceTurnController());
  CDominyResidenceFrame* frame = StartCurrentFrame();
  CTalkEventChoiseWindow* talk = GetTalkEventChoiseWindow();
  ASSERT_NE(talk, nullptr);
  int32_t last = 0;
  while (last + 1 < kFrameWindowSlots && frame->GetWindowSlot(last + 1) != nullptr) ++last;
  EXPECT_EQ(frame->GetWindowSlot(last), talk) << "attached last";
  EXPECT_EQ(frame->GetWindowSlot(last - 1), &frame->information);

  struct Event {
    int32_t answer = -1;
    static void Hear(void* event, int32_t answer) { static_cast<Event*>(event)->answer = answer; }
  } event;
  frame->focusWindow = &frame->strategy;
  OpenTalkEventChoise(&event, &Event::Hear, "Q", "stay", "go", "wait");
  EXPECT_EQ(frame->focusWindow, talk);
  for (int32_t i = 0; i < kTransitionOpenTicks; ++i) talk->Update();
  RunWithPad0Pressed(*talk, kPadUp);
  RunWithPad0Pressed(*talk, kPadUp);
  RunWithPad0Pressed(*talk, GetButtonMaskA(GetPadStateBlock()));
  for (int32_t i = 0; i < kTransitionCloseTicks; ++i) talk->Update();
  EXPECT_EQ(event.answer, -1) << "waits for the next input step";
  talk->Input();
  EXPECT_EQ(event.answer, 2) << "up from answer 0 wrapped to the last";
  EXPECT_EQ(frame->focusWindow, &frame->strategy);

  frame->SceneShutdown();
  EXPECT_FALSE(HasTalkEventChoiseWindow());
  EXPECT_FALSE(frame->FindWindow(talk));
  EndCurrentFrame(frame);
}

// ------------------------------------------------------- the appearance tables ---

class ResidenceAppearanceTablesTest : public ArchiveFixture {
 protected:
  // Record n of each file filled with n + 1 (the camera targets' with
  // n + 101), behind a header padded to 32 bytes.
  void Install(bool lights, bool targets) {
    datawriters::LinkDataArchiveWriter archive;
    if (lights) archive.AddStored(kLightPresetFileId, datawriters::BuildLightPresetFile(Records(5, 1), 32));
    if (targets) archive.AddStored(kProtectorTargetFileId, datawriters::BuildLightPresetFile(Records(30, 101), 32));
    archive.AddStored(1, Bytes{1});
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }
  static std::vector<datawriters::LightPresetRecord> Records(int32_t count, int32_t first) {
    std::vector<datawriters::LightPresetRecord> records(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n) records[static_cast<size_t>(n)].fill(static_cast<uint8_t>(first + n));
    return records;
  }
  static bool Filled(const void* record, int32_t value) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (uint32_t i = 0; i < kLightPresetBytes; ++i) {
      if (bytes[i] != value) return false;
    }
    return true;
  }
};

// The first load step fills the appearance window's presets with records
// 0, 2 and 4 and the armour entrance's targets with the 30 records, each
// file on its own; a missing file leaves that window's defaults.
TEST_F(ResidenceAppearanceTablesTest, TheFirstLoadStepFillsThePresetsAndTheCameraTargets) {
  struct Case {
    const char* what;
    bool lights;
    bool targets;
  } const cases[] = {{"both files", true, true}, {"no light presets", false, true}, {"no camera targets", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShutdownFileSystem();
    Install(c.lights, c.targets);
    CDominyResidenceFrame* frame = NewOnProgramHeap<CDominyResidenceFrame>();
    ASSERT_NE(frame, nullptr);
    CStatusCtrlWindow& status = frame->strategy.statusCtrl;
    ProtectorCameraTargets defaults;
    ResetProtectorCameraTargets(&defaults);
    frame->LoadStepA();
    const uint8_t(&presets)[kLightPresets][kLightPresetBytes] = status.variousSetting.lightPresets;
    EXPECT_EQ(Filled(presets[0], 1) && Filled(presets[1], 3) && Filled(presets[2], 5), c.lights);
    if (!c.lights) {
      EXPECT_TRUE(Filled(presets[0], 0) && Filled(presets[2], 0));
    }
    const ProtectorCameraTargets& targets = status.variousSetting.armourSelect.entrance.targets;
    if (c.targets) {
      EXPECT_TRUE(Filled(GetProtectorItemSlot(&targets, 0, 0), 101));
      EXPECT_TRUE(Filled(GetProtectorItemSlot(&targets, 1, 14), 130));
    } else {
      EXPECT_EQ(std::memcmp(&targets, &defaults, sizeof targets), 0);
    }
    DeleteOnProgramHeap(frame);
  }
}

// ---------------------------------------------------------- the paused picture ---

// The frame's pictures on a device: every running picture keeps a copy of
// the 3D scene, and the pause shows that copy on both picture sprites over
// the whole screen, taking its still once.
class ResidenceFrameDrawTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kBytes = 8u << 20;
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    alignas(16) static uint8_t arena[kBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    InitGameModeState();
    frame_ = NewOnProgramHeap<CDominyResidenceFrame>();
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    DeleteOnProgramHeap(frame_);
    DestroyScreenRenderTextures();
    InitGameModeState();
    world_.reset();
    GfxDeviceTest::TearDown();
  }
  // As RunFrame draws: the back buffer is the current target.
  void DrawPicture() {
    ASSERT_TRUE(device_->BeginScene(frame_->GetClearFlags(), hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    capture_.ClearCalls();
    frame_->Draw();
    device_->EndScene();
  }

  std::unique_ptr<FrameWorld> world_;
  CDominyResidenceFrame* frame_ = nullptr;
};

TEST_F(ResidenceFrameDrawTest, TheRunningPictureIsKeptAndThePauseShowsItOnce) {
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table ? "with the screen textures" : "without them");
    if (table) {
      ASSERT_TRUE(CreateScreenRenderTextures(64, 64, false));
    }
    const hxgl::CDX9Texture* copy = GetScreenRenderTexture(kSceneCopyRenderTargetEntry);
    ASSERT_EQ(copy != nullptr, table);
    frame_->SetSceneState(kResidenceRunning);
    DrawPicture();
    EXPECT_EQ(Calls("StretchRect").size(), table ? 1u : 0u);
    DrawPicture();
    EXPECT_EQ(Calls("StretchRect").size(), table ? 1u : 0u) << "each running picture is kept";
    EXPECT_EQ(frame_->pictureCaptured, 0);

    frame_->ChangePhase(kResidencePaused);
    ASSERT_EQ(frame_->GetPhase(), kResidencePaused);
    frame_->PrepareDraw();
    for (const CPrimSprt& sprite : frame_->pictureSprites) {
      EXPECT_EQ(sprite.texture, table ? &copy->slot : nullptr);
      EXPECT_EQ(sprite.IsHidden(), !table) << "no copy, no picture";
      EXPECT_EQ(sprite.x0, 0.0f);
      EXPECT_EQ(sprite.y0, 0.0f);
      EXPECT_EQ(sprite.x1, 1280.0f);
      EXPECT_EQ(sprite.y1, 720.0f);
    }
    // The still is drawn as it was captured; over it the overlay dims it
    // with black at half alpha, blended rather than written opaque.
    const CPrimSprt& still = frame_->pictureSprites[CDominyResidenceFrame::kPausedPictureSprite];
    const CPrimSprt& overlay = frame_->pictureSprites[CDominyResidenceFrame::kPausedOverlaySprite];
    EXPECT_EQ(PrimShaderMode(still.header), 2u);
    EXPECT_EQ(PrimOutputPreset(still.header), 5u);
    EXPECT_EQ(PrimShaderMode(overlay.header), kPrimShaderModeUntextured);
    EXPECT_EQ(PrimOutputPreset(overlay.header), 0u);
    EXPECT_EQ(overlay.colour.r, 0);
    EXPECT_EQ(overlay.colour.g, 0);
    EXPECT_EQ(overlay.colour.b, 0);
    EXPECT_EQ(overlay.colour.a, 128);
    DrawPicture();
    EXPECT_EQ(frame_->pictureCaptured, 1);
    EXPECT_TRUE(Calls("StretchRect").empty()) << "the paused picture is not a scene to keep";
    EXPECT_EQ(Get2DDrawListCount(), 0) << "the picture sprites are drawn by the paused step itself";

    frame_->ChangePhase(kResidenceRunning);
    frame_->ChangePhase(kResidencePaused);
    EXPECT_EQ(frame_->pictureCaptured, 0) << "the next pause takes its own still";
    frame_->SetSceneState(kResidenceFirstLoad);
    frame_->SetWorkerSceneState(kResidenceFirstLoad);
  }
}

}  // namespace
