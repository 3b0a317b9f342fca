// The demo event frame's phase machine: the load phases' jobs on reader 0,
// the start, and the playing and holding phases' decisions under the held
// flag and the skip question.

#include "game/event/scene/demo_event_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/render_systems.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/archive/back_readers.h"
#include "game/effect/effect_root.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/scene/demo_event_run.h"
#include "game/event/scene/demo_release.h"
#include "game/event/scene/demo_system.h"
#include "game/render/frame/render_queue.h"
#include "game/render/manager/render_mgr.h"
#include "game/ui/loading_windows.h"
#include "game/ui/screen_render_textures.h"
#include "game/ui/ui_state.h"
#include "game/ui/ui_services.h"
#include "platform/testkit/audio_capture.h"
#include "sound/front_end/sound_device.h"
#include "sound/managers/battle_sound_manager.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scene_effects_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

class DemoFrameSoundAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return true; }
};

bool g_skipOpen = false;
// The steps of the frame as the services see them, in order.
std::string g_steps;

// Polls reader 0 until `job` has finished; false after about ten seconds.
bool WaitForJob(void (*job)()) {
  for (int32_t i = 0; i < 10000; ++i) {
    PollBackReaders();
    if (GetBackReadResult(0, job) == kBackReadDone) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A frame world beside a program heap of its own that holds the frame
// (its scene elements do not fit the world's arena), and the frame; null
// when the heap could not be set up. The game-mode state starts cleared.
CDemoEventFrame* MakeFrameInWorld(std::unique_ptr<FrameWorld>* world) {
  constexpr uint32_t kBytes = 8u << 20;
  alignas(16) static uint8_t arena[kBytes];
  if (!GetProgramHeap().heap.Init(arena, kBytes)) return nullptr;
  *world = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
  CDemoEventFrame* frame = NewOnProgramHeap<CDemoEventFrame>();
  InitGameModeState();
  return frame;
}

class DemoEventFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = MakeFrameInWorld(&world_);
    ASSERT_NE(frame_, nullptr);
    g_skipOpen = false;
    g_steps.clear();
    demo_->skipQuestionOpen = [] { return g_skipOpen; };
  }
  void TearDown() override {
    CancelBackRead(0, &DemoSceneLoadJob);
    CancelBackRead(0, &DemoEntryLoadJob);
    CloseLoadingWindow();
    DeleteOnProgramHeap(frame_);
    // The scene's set-up made the character-resource loader in this test's
    // heap; the actor services that destroy it with the scene are not
    // installed here.
    DestroyCharaRscLoader();
    // What a scene load job made in this test's heap.
    DemoSystem::Release();
    ReleaseSceneRenderSystems();
    DestroyRenderMgr();
    InitGameModeState();
    ShutdownBackReaders();
    world_.reset();
  }

  void Enter(int32_t phase) {
    frame_->SetSceneState(phase);
    frame_->SetWorkerSceneState(phase);
  }
  void SetHeld(bool held) {
    if (held) {
      SetGameFlags(kModeDemoPlaying, 0);
    } else {
      RequestClearGameModeFlags(kModeDemoPlaying, 0);
    }
  }

  // First made, last gone: the scene lock and the reader's locks live in it.
  SystemArena system_;
  std::unique_ptr<FrameWorld> world_;
  CDemoEventFrame* frame_ = nullptr;
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo_;
};

TEST_F(DemoEventFrameTest, ALoadJobMissingFromTheReaderEndsTheFrameWithFour) {
  for (const int32_t phase : {kDemoFrameLoading, kDemoFrameEntryLoading}) {
    frame_->resultCode.store(kFrameRunning);
    Enter(phase);
    frame_->Update();
    EXPECT_EQ(frame_->resultCode.load(), kDemoFrameJobMissing) << phase;
    EXPECT_TRUE(frame_->IsDone());
  }
}

TEST_F(DemoEventFrameTest, TheLoadPhasesWaitForTheirJobsAndThenMoveOn) {
  ASSERT_TRUE(StartBackReaders());
  Enter(kDemoFrameLoading);
  // Set directly by the frame's start, as StartThreadRegisterStg does.
  GetGameModeState()->flagsA.fetch_or(kDemoModeSceneRunning);
  ASSERT_TRUE(RequestBackRead(0, &DemoSceneLoadJob, nullptr, 32));
  // Queued, not finished: the phase waits.
  frame_->Update();
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning);
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFrameLoading);
  ASSERT_TRUE(WaitForJob(&DemoSceneLoadJob));
  frame_->Update();
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFrameEntryLoading);
  EXPECT_FALSE(HasBackReadRequest(0, &DemoSceneLoadJob)) << "the finished job's slot is given back";
  // The loaded scene's flag goes with the next commit.
  EXPECT_NE(GetGameModeState()->flagsA.load() & kDemoModeSceneRunning, 0u);
  EXPECT_FALSE(frame_->IsDone());
  EXPECT_EQ(GetGameModeState()->flagsA.load() & kDemoModeSceneRunning, 0u);
  // Entering 3 queues the entry load job.
  frame_->Update();
  EXPECT_EQ(frame_->GetPhase(), kDemoFrameEntryLoading);
  EXPECT_TRUE(HasBackReadRequest(0, &DemoEntryLoadJob));
  ASSERT_TRUE(WaitForJob(&DemoEntryLoadJob));
  frame_->Update();
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFrameStarting);
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning);
}

TEST_F(DemoEventFrameTest, StartingStartsTheFadeAndAsksForPlay) {
  DemoFade fade;
  DemoFade* previous = gDemoFade;
  gDemoFade = &fade;
  Enter(kDemoFrameStarting);
  GetGameModeState()->flagsA.fetch_or(kDemoModeSceneRunning);
  frame_->Update();
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFramePlaying);
  EXPECT_FALSE(frame_->IsDone()) << "phase 4 stays on the main thread until the next update enters 5";
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFramePlaying);
  EXPECT_EQ(GetGameModeState()->flagsA.load() & kDemoModeSceneRunning, 0u) << "the start's flag goes at the commit";
  EXPECT_EQ(fade.Darkness(), 1.0f) << "the demo opens from black";
  gDemoFade = previous;
}

TEST_F(DemoEventFrameTest, PlayAndHoldFollowTheSkipQuestionOnlyUnderTheHeldFlag) {
  struct Step {
    bool held;
    bool question;
    int32_t next;
    bool done;  // the worker's loop ends
  };
  // From 5.
  const Step fromPlaying[] = {
      {false, false, kDemoFramePlaying, false},
      {false, true, kDemoFramePlaying, false},
      {true, false, kDemoFramePlaying, false},
      {true, true, kDemoFrameHolding, true},
  };
  for (const Step& s : fromPlaying) {
    Enter(kDemoFramePlaying);
    SetHeld(s.held);
    g_skipOpen = s.question;
    EXPECT_EQ(frame_->IsDone(), s.done) << s.held << s.question;
    EXPECT_EQ(frame_->GetNextPhase(), s.next) << s.held << s.question;
  }
  // From 7.
  const Step fromHolding[] = {
      {true, true, kDemoFrameHolding, false},
      {true, false, kDemoFramePlaying, false},
      {false, false, kDemoFrameHolding, false},
      {false, true, kDemoFrameHolding, false},
  };
  for (const Step& s : fromHolding) {
    Enter(kDemoFrameHolding);
    SetHeld(s.held);
    g_skipOpen = s.question;
    EXPECT_EQ(frame_->IsDone(), s.done) << s.held << s.question;
    EXPECT_EQ(frame_->GetNextPhase(), s.next) << s.held << s.question;
  }
}

TEST_F(DemoEventFrameTest, ThePlayingStepStepsTheDemoOnceAFrame) {
  // The scene's world step is where the demo steps; an idle scene counts
  // one idle update for each step of the demo.
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->updateDemoSystem = &DemoSystem::Update;
  DemoEventScene scene;
  scene.state = kDemoSceneIdle;
  gDemoEventScene = &scene;
  GetGameModeState()->flagsA.fetch_or(kModeEventScene);
  Enter(kDemoFramePlaying);
  const int32_t before = DemoSystem::IdleUpdates();
  frame_->Update();
  EXPECT_EQ(DemoSystem::IdleUpdates(), before + 1);
  gDemoEventScene = nullptr;
}

// The effects of an event scene: its load job starts them with the render
// queue it made, every playing step updates them once, and the frame's
// release resets them for the next scene (through the members the shell
// installs).
TEST_F(DemoEventFrameTest, TheSceneLoadStartsTheEffectsThePlayUpdatesThemAndTheReleaseResetsThem) {
  ScopedSceneEffects effects;
  ASSERT_NE(effects.root(), nullptr);
  EXPECT_TRUE(effects.StartsAndEnds(&DemoSceneLoadJob, [this] { frame_->ReleaseScene(); }));
  EXPECT_EQ(effects.updates(), 0);
  Enter(kDemoFramePlaying);
  frame_->Update();
  frame_->Update();
  EXPECT_EQ(effects.updates(), 2);
}

// The skip button that opened the question is still down when the hold
// begins: its repeat starts over, but it stays held, so the question's
// window does not see it pressed again. Back in play the frame's buttons
// are dropped.
TEST_F(DemoEventFrameTest, EnteringTheHoldRestartsTheRepeatAndLeavingItDropsTheButtons) {
  Enter(kDemoFramePlaying);
  for (PadRecord& pad : world_->pads->pads) {
    pad.held = pad.previousHeld = 0x8;
    pad.repeat = 0x8;
    pad.holdTimers[3] = 16;
    pad.repeatTimers[3] = 2;
  }
  frame_->ChangePhase(kDemoFrameHolding);
  EXPECT_EQ(frame_->GetPhase(), kDemoFrameHolding);
  for (const PadRecord& pad : world_->pads->pads) {
    EXPECT_EQ(pad.repeat, 0u);
    EXPECT_EQ(pad.holdTimers[3], 0);
    EXPECT_EQ(pad.repeatTimers[3], 0);
    EXPECT_EQ(pad.held, 0x8u);
    EXPECT_EQ(pad.previousHeld, 0x8u) << "a button held through the hold's start is no new press";
  }
  world_->pads->pads[0].pressed = 0x10;
  frame_->ChangePhase(kDemoFramePlaying);
  EXPECT_EQ(world_->pads->pads[0].pressed, 0u);
  // A change to the phase it is in does nothing.
  world_->pads->pads[0].pressed = 0x10;
  frame_->ChangePhase(kDemoFramePlaying);
  EXPECT_EQ(world_->pads->pads[0].pressed, 0x10u);
}

// Back from the hold, what the pads held and repeated through the skip
// question does not act in the first playing frame.
TEST_F(DemoEventFrameTest, ResumingThePlayDropsThePadsHeldAndRepeatedButtons) {
  Enter(kDemoFrameHolding);
  for (PadRecord& pad : world_->pads->pads) {
    pad.held = 0x18;
    pad.repeat = 0x10;
  }
  frame_->ChangePhase(kDemoFramePlaying);
  for (const PadRecord& pad : world_->pads->pads) {
    EXPECT_EQ(pad.held, 0u);
    EXPECT_EQ(pad.repeat, 0u);
  }
}

// The play's start and its return from the hold run the battle sound
// again (the demo held it); the start first asks for the music of the
// request's scenario, none without one.
TEST_F(DemoEventFrameTest, StartingAndResumingThePlayRunTheBattleSoundAgain) {
  pf::testkit::AudioCapture audio;
  DemoFrameSoundAllocator allocator;
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.groupCount = 1;
  hxgl::CSoundDevice* sound = hxgl::CreateSoundDevice(&param, &allocator);
  ASSERT_NE(sound, nullptr);
  ASSERT_TRUE(CreateBattleSoundManager());
  CBattleSoundManager* manager = GetBattleSoundManager();
  struct Case {
    int32_t from;
    int32_t bgm;  // the music request after the change
  };
  const Case cases[] = {{kDemoFrameHolding, 77}, {kDemoFrameStarting, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    Enter(c.from);
    manager->suspended = true;
    manager->bgmRequest = 77;
    manager->bgmCountdown = 90;
    frame_->ChangePhase(kDemoFramePlaying);
    EXPECT_FALSE(manager->suspended);
    EXPECT_EQ(manager->bgmRequest, c.bgm);
    if (c.from == kDemoFrameStarting) {
      EXPECT_EQ(manager->bgmCountdown, 0) << "the music is chosen at once";
    }
  }
  // Into the hold the sound is left as the demo set it.
  Enter(kDemoFramePlaying);
  manager->suspended = true;
  frame_->ChangePhase(kDemoFrameHolding);
  EXPECT_TRUE(manager->suspended);
  ReleaseBattleSoundManager();
  sound->Release();
}

TEST_F(DemoEventFrameTest, AResultCodeEndsTheFrameInAnyPhase) {
  for (const int32_t phase : {kDemoFrameLoading, kDemoFramePlaying, kDemoFrameHolding}) {
    Enter(phase);
    frame_->resultCode.store(kDemoFrameEnded);
    EXPECT_TRUE(frame_->IsDone()) << phase;
    EXPECT_EQ(frame_->GetNextPhase(), phase) << "no decision once the frame has ended";
  }
}

TEST_F(DemoEventFrameTest, TheHeldPictureIsVeiledOnlyUnderTheHeldFlag) {
  Enter(kDemoFrameHolding);
  for (const bool held : {true, false}) {
    SetHeld(held);
    CommitGameModeRequests();
    frame_->PrepareDraw();
    EXPECT_EQ(frame_->sprites[1].IsHidden(), !held);
    EXPECT_TRUE(frame_->sprites[2].IsHidden());
    // Nothing captured the scene: the picture sprite draws nothing.
    EXPECT_TRUE(frame_->sprites[0].IsHidden());
    // The picture's copy is drawn unscaled with its own shader and blend;
    // the veil untextured, unscaled and without the depth preset.
    const PrimHeader picture = frame_->sprites[0].header;
    EXPECT_EQ(PrimShaderMode(picture), 2u);
    EXPECT_EQ(PrimOutputPreset(picture), 5u);
    EXPECT_EQ(PrimScaleMode(picture), 0u);
    if (held) {
      const CPrimSprt& veil = frame_->sprites[1];
      EXPECT_EQ(PrimShaderMode(veil.header), kPrimShaderModeUntextured);
      EXPECT_EQ(PrimDepthPreset(veil.header), 0u);
      EXPECT_EQ(PrimScaleMode(veil.header), 0u);
      EXPECT_EQ(veil.colour.r + veil.colour.g + veil.colour.b, 0);
      EXPECT_EQ(veil.colour.a, 128);
      EXPECT_EQ(veil.x1, 1280.0f);
      EXPECT_EQ(veil.y1, 720.0f);
    }
  }
}

// A playing event scene starts each frame's actor lists empty before its
// views fill them; the loading phase draws no scene.
TEST_F(DemoEventFrameTest, ThePlayingLateStepStartsTheFramesActorListsEmpty) {
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  struct Case {
    int32_t phase;
    uint32_t counter;  // after the late step
  };
  const Case cases[] = {{kDemoFrameLoading, 9}, {kDemoFramePlaying, 0}};
  for (const Case& c : cases) {
    for (uint32_t& counter : manager->drawSet.lists.counters[0]) counter = 9;
    Enter(c.phase);
    frame_->PrepareDraw();
    for (uint32_t counter : manager->drawSet.lists.counters[0]) EXPECT_EQ(counter, c.counter) << "phase " << c.phase;
  }
  DestroyActorSystem();
}

// The playing late step runs the player sides' update before the demo's
// 2D layers and the player marker before the frame's block is submitted;
// the other phases run neither.
TEST_F(DemoEventFrameTest, ThePlayingLateStepRunsThePlayerSidesAndThePlayerMarker) {
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  hud->updatePlayerSides = [] { g_steps += "sides "; };
  hud->drawPlayerMarker = [] { g_steps += "marker "; };
  struct Case {
    int32_t phase;
    const char* steps;
  };
  const Case cases[] = {{kDemoFramePlaying, "sides marker "}, {kDemoFrameLoading, ""}, {kDemoFrameHolding, ""}};
  for (const Case& c : cases) {
    g_steps.clear();
    Enter(c.phase);
    frame_->PrepareDraw();
    EXPECT_EQ(g_steps, c.steps) << "phase " << c.phase;
  }
  // Unset, both are skipped.
  hud->updatePlayerSides = nullptr;
  hud->drawPlayerMarker = nullptr;
  Enter(kDemoFramePlaying);
  frame_->PrepareDraw();
}

TEST_F(DemoEventFrameTest, StartAndEndPrepareTheFrameAndGiveItsFlagsBack) {
  StartThreadRegisterStg(frame_);
  EXPECT_NE(frame_->GetSceneLock(), nullptr);
  EXPECT_EQ(frame_->GetPhase(), kDemoFrameLoading);
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFrameLoading);
  EXPECT_TRUE(HasBackReadRequest(0, &DemoSceneLoadJob)) << "the scene load job waits on reader 0";
  const GameModeState* state = GetGameModeState();
  EXPECT_NE(state->flagsA.load() & kDemoModeSceneRunning, 0u);
  EXPECT_NE(state->flagsB.load() & kDemoModeSceneRunning, 0u);
  frame_->flags |= 0x2u;
  EndDemoEventFrame(frame_);
  EXPECT_FALSE(HasBackReadRequest(0, &DemoSceneLoadJob));
  EXPECT_EQ(frame_->flags & 0x2u, 0u);
  EXPECT_EQ(state->flagsB.load() & kDemoModeSceneRunning, 0u);
}

TEST_F(DemoEventFrameTest, AStartWhileQuittingMakesNoLockNoWorkerAndNoPhase) {
  world_->system->quit.store(1);
  StartThreadRegisterStg(frame_);
  EXPECT_EQ(frame_->GetSceneLock(), nullptr);
  EXPECT_EQ(frame_->GetPhase(), 0);
  EXPECT_EQ(GetGameModeState()->flagsB.load() & kDemoModeSceneRunning, 0u);
  EndDemoEventFrame(frame_);
  world_->system->quit.store(0);
}

// The loading window lives from the frame's start to its end, a start
// while quitting included (the window comes before the quit is looked at).
TEST_F(DemoEventFrameTest, TheStartMakesTheLoadingWindowAndTheEndFreesItAfterTheScene) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->flushDemoSystem = [] { g_steps += "flush "; };
  mode->releaseDemoSystem = [] { g_steps += "release "; };
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->detachFrameWindow = [](CWindow* window) {
    if (window == GetLoadingWindow()) g_steps += "window ";
  };
  for (const bool quitting : {false, true}) {
    world_->system->quit.store(quitting ? 1 : 0);
    StartThreadRegisterStg(frame_);
    EXPECT_NE(GetLoadingWindow(), nullptr) << quitting;
    EXPECT_FALSE(IsLoadingShown()) << "made, not yet shown";
    g_steps.clear();
    EndDemoEventFrame(frame_);
    EXPECT_EQ(GetLoadingWindow(), nullptr) << quitting;
    EXPECT_EQ(g_steps, "flush release window ") << quitting;
  }
  world_->system->quit.store(0);
}

// The gauge shows the two loads; the entry load's end waits for the window
// to close by itself, keeping its finished job in the reader's slot so
// that the next update still finds it.
TEST_F(DemoEventFrameTest, TheLoadPhasesFillTheLoadingWindowAndTheEntryLoadWaitsUntilItCloses) {
  ASSERT_TRUE(StartBackReaders());
  // As a gallery replay runs: the loading window takes no player input.
  GetGameModeState()->flagsB.fetch_or(kModeBDemoRun | kModeBGallerySequence | kDemoModeSceneRunning);
  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  Enter(kDemoFrameLoading);
  ASSERT_TRUE(RequestBackRead(0, &DemoSceneLoadJob, nullptr, 32));
  frame_->Update();
  EXPECT_TRUE(IsLoadingShown()) << "the first loading update shows the window";
  // A shown window is not shown again: that would empty its gauge.
  window->value = 1234;
  ASSERT_TRUE(WaitForJob(&DemoSceneLoadJob));
  frame_->Update();
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFrameEntryLoading);
  EXPECT_EQ(window->target, 0.5f);
  EXPECT_GE(window->value, 1234);
  EXPECT_LT(window->value, kProgressFull);
  (void)frame_->IsDone();
  frame_->Update();
  ASSERT_EQ(frame_->GetPhase(), kDemoFrameEntryLoading);
  ASSERT_TRUE(WaitForJob(&DemoEntryLoadJob));
  // Two updates with the window still filling: no job taken, no code 4.
  for (int32_t i = 0; i < 2; ++i) {
    frame_->Update();
    EXPECT_EQ(window->target, 1.0f);
    EXPECT_EQ(frame_->resultCode.load(), kFrameRunning) << i;
    EXPECT_EQ(frame_->GetNextPhase(), kDemoFrameEntryLoading) << i;
    EXPECT_TRUE(HasBackReadRequest(0, &DemoEntryLoadJob)) << i;
  }
  // The frame's updates fill the gauge; full, the window closes by itself
  // and the frame goes on.
  int32_t updates = 0;
  while (frame_->GetNextPhase() == kDemoFrameEntryLoading && updates < 1000) {
    frame_->Update();
    ++updates;
  }
  EXPECT_EQ(frame_->GetNextPhase(), kDemoFrameStarting) << updates;
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning);
  EXPECT_FALSE(IsLoadingShown());
  EXPECT_FALSE(HasBackReadRequest(0, &DemoEntryLoadJob)) << "the job's slot is given back once the window has gone";
}

// The loading window goes into the running screen's window slots, whose
// step moves its gauge: one frame step moves it once, not twice.
TEST_F(DemoEventFrameTest, OneFrameStepStepsTheShownLoadingWindowOnce) {
  static CDemoEventFrame* running = nullptr;
  running = frame_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->attachFrameWindow = [](CWindow* window) { return running->AttachWindow(window) < kFrameWindowSlots; };
  ui->detachFrameWindow = [](CWindow* window) { running->DetachWindow(window); };
  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  Enter(kDemoFrameLoading);
  // Queued on a reader that does not run: the scene load stays unfinished.
  ASSERT_TRUE(RequestBackRead(0, &DemoSceneLoadJob, nullptr, 32));
  frame_->UpdateStep();
  ASSERT_TRUE(IsLoadingShown());
  ASSERT_TRUE(running->FindWindow(window));
  SetLoadingProgress(2);
  for (int32_t step = 0; step < 3; ++step) {
    const int32_t phase = window->phase;
    const int32_t value = window->value;
    frame_->UpdateStep();
    EXPECT_EQ(window->phase, phase + GetStepTicks()) << step;
    EXPECT_EQ(window->value, LoadingProgressStep(value, 0.5f, GetStepTicks())) << step;
  }
  EXPECT_EQ(frame_->resultCode.load(), kFrameRunning);
  running->DetachWindow(window);
}

// The entry load builds the demo's actors from the character rows, so
// the officers' stored costumes are written before its job is queued.
TEST_F(DemoEventFrameTest, EnteringTheEntryLoadGivesTheCostumesBeforeItQueuesTheJob) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> battle;
  battle->realmOptionFlags = []() -> uint32_t {
    g_steps += HasBackReadRequest(0, &DemoEntryLoadJob) ? "costumes-after " : "costumes ";
    return 0;
  };
  // The flag a gallery replay runs under, which asks the realm's option.
  GetGameModeState()->flagsB.fetch_or(kModeBDemoRun);
  Enter(kDemoFrameLoading);
  frame_->SetWorkerSceneState(kDemoFrameEntryLoading);
  frame_->Update();
  EXPECT_EQ(g_steps, "costumes ");
  EXPECT_TRUE(HasBackReadRequest(0, &DemoEntryLoadJob));
}

// The frame's pictures on a device: the playing draw keeps a copy of the
// scene picture and the hold shows that copy.
class DemoEventFrameDrawTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    frame_ = MakeFrameInWorld(&world_);
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    DeleteOnProgramHeap(frame_);
    DestroyScreenRenderTextures();
    InitGameModeState();
    world_.reset();
    GfxDeviceTest::TearDown();
  }

  std::unique_ptr<FrameWorld> world_;
  CDemoEventFrame* frame_ = nullptr;
};

TEST_F(DemoEventFrameDrawTest, ThePlayingDrawKeepsTheScenePictureThatTheHoldShows) {
  for (const bool table : {false, true}) {
    if (table) {
      ASSERT_TRUE(CreateScreenRenderTextures(64, 64, false));
    }
    const hxgl::CDX9Texture* copy = GetScreenRenderTexture(kSceneCopyRenderTargetEntry);
    ASSERT_EQ(copy != nullptr, table);
    frame_->SetSceneState(kDemoFramePlaying);
    // As RunFrame draws: the back buffer is the current target.
    ASSERT_TRUE(device_->BeginScene(frame_->GetClearFlags(), hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
    capture_.ClearCalls();
    frame_->Draw();
    device_->EndScene();
    EXPECT_EQ(capture_.Calls("StretchRect").size(), table ? 1u : 0u) << table;
    frame_->SetSceneState(kDemoFrameHolding);
    frame_->PrepareDraw();
    EXPECT_EQ(frame_->sprites[0].texture, table ? &copy->slot : nullptr) << table;
    EXPECT_EQ(frame_->sprites[0].IsHidden(), !table) << "no copy, no picture";
  }
}

}  // namespace
