// The residence frame's phase decisions and changes, its stage sets, the
// turn it steps in its residence phase, and the realm mode's residence
// step: the next step from the frame's result and the controller, one
// controller over every frame of a realm game, deleted by the release.

#include "game/realm/residence/residence_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/app/frame_world.h"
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
  mode->dominyStep = [](int32_t step) { return step + 100; };
  InstallDominyResidence();
  EXPECT_EQ(GetModeServices().dominyStep(kDominyStepBattle), kDominyStepBattle + 100);
  EXPECT_EQ(GetModeServices().dominyStep(kDominyStepStart), 100);
  EXPECT_EQ(GetResidenceTurnController(), nullptr) << "no other step makes the controller";
  EXPECT_EQ(RunDominyResidenceStep(nullptr), kDominyStepEnd);
}

}  // namespace
