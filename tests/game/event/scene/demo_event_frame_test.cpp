// The demo event frame's phase machine: the load phases' jobs on reader 0,
// the start, and the playing and holding phases' decisions under the held
// flag and the skip question.

#include "game/event/scene/demo_event_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/app/render_systems.h"
#include "game/battle/mode/game_mode_state.h"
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
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scene_effects_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

bool g_skipOpen = false;

// Polls reader 0 until `job` has finished; false after about ten seconds.
bool WaitForJob(void (*job)()) {
  for (int32_t i = 0; i < 10000; ++i) {
    PollBackReaders();
    if (GetBackReadResult(0, job) == kBackReadDone) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class DemoEventFrameTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 8u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    frame_ = NewOnProgramHeap<CDemoEventFrame>();
    ASSERT_NE(frame_, nullptr);
    InitGameModeState();
    g_skipOpen = false;
    demo_->skipQuestionOpen = [] { return g_skipOpen; };
  }
  void TearDown() override {
    CancelBackRead(0, &DemoSceneLoadJob);
    CancelBackRead(0, &DemoEntryLoadJob);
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

TEST_F(DemoEventFrameTest, EnteringAndLeavingTheHoldPutsThePadsAtRest) {
  Enter(kDemoFramePlaying);
  world_->pads->pads[0].pressed = 0x10;
  world_->pads->pads[1].pressed = 0x20;
  frame_->ChangePhase(kDemoFrameHolding);
  EXPECT_EQ(frame_->GetPhase(), kDemoFrameHolding);
  EXPECT_EQ(world_->pads->pads[0].pressed, 0u);
  EXPECT_EQ(world_->pads->pads[1].pressed, 0u);
  world_->pads->pads[0].pressed = 0x10;
  frame_->ChangePhase(kDemoFramePlaying);
  EXPECT_EQ(world_->pads->pads[0].pressed, 0u);
  // A change to the phase it is in does nothing.
  world_->pads->pads[0].pressed = 0x10;
  frame_->ChangePhase(kDemoFramePlaying);
  EXPECT_EQ(world_->pads->pads[0].pressed, 0x10u);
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

}  // namespace
