// The free battle's result screen: it walks its pages, then saves the
// system data with this battle's points in it, and ends only once the save
// has finished.

#include "game/modes/free/free_battle_result_frame.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/app/save_requests.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/save/save_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Drives the free battle's result screen by hand from entry to the finished save, without a main
// loop. The fixture prepares a battle of type 0 with outcome 0, worth 160 points, and installs a
// shell stub that reports no platform message open. StepUntil updates the frame and then its
// control, while the test sends the events that move from page to page. Both progress copies are
// read along the way to show when the points arrive.
class QuietShell : public ISaveShellServices {
 public:
  bool IsPlatformMessageOpen() override { return false; }
  void ClearSaveMessageState() override {}
  void CloseScreenMessage() override {}
};

class FreeResultFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    // The services hold only a pointer, so shell_ is a fixture member that lives as long as the
    // test body.
    saveServices_->shell = &shell_;
    ASSERT_TRUE(AllocateGameProgressData());
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    GetGameModeState()->flagsA.store(0);
    ResetBattleRequest();
    GetBattleRequest()->battleLevel = 0;
    ResetBattleSetup(GetBattleSetup());
    InitFreeBattleSetup(0, GetBattleSetup());
    SetFreeSetupOutcome(GetBattleSetup(), 0);
    SetBattleType(GetBattleSetup(), 0);
  }
  void TearDown() override {
    // The frame is a local of the test body and is gone by now, so the system must not keep a
    // pointer to it.
    world_.system->currentFrame.store(nullptr);
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    ReleaseGameProgressData();
  }

  // Steps the screen (and its control) until `done` holds, at most `limit`
  // times; the number of steps taken.
  template <typename Done>
  int32_t StepUntil(CFreeBattleResultFrame* frame, Done done, int32_t limit) {
    int32_t steps = 0;
    // The condition is tested before each step, so the result is 0 if it holds already. Running
    // out of steps returns limit without failing, so a caller that depends on the condition must
    // assert it.
    while (!done() && steps < limit) {
      frame->Update();
      frame->ctrl.OnUpdate();
      ++steps;
    }
    return steps;
  }

  FrameWorld world_;
  QuietShell shell_;
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
};

TEST_F(FreeResultFrameTest, TheSaveKeepsThePointsOfThisBattle) {
  GameProgressData* progress = GetGameProgressData();
  progress->copies[0].count999999 = 1000;
  progress->copies[1].count999999 = 1000;
  CFreeBattleResultFrame frame;
  frame.OnEnter();
  EXPECT_EQ(frame.resultState, 0);
  EXPECT_TRUE(frame.FindWindow(&frame.ctrl));
  StepUntil(&frame, [&] { return frame.ctrl.currentPage == kFreeResultPagePurpose; }, 10);
  ASSERT_EQ(frame.ctrl.currentPage, kFreeResultPagePurpose);
  // The award is stored before the first page shows: 1000 + 160 = 1160.
  EXPECT_EQ(progress->copies[0].count999999, 1160u);
  OnResultPageEvent(&frame.ctrl, 1);
  StepUntil(&frame, [&] { return frame.ctrl.currentPage == kFreeResultPagePoints; }, 10);
  OnResultPageEvent(&frame.ctrl, 1);
  // Stopping at 3 or above, then asserting exactly 3, also catches a step that runs past the
  // saving state.
  StepUntil(&frame, [&] { return frame.resultState >= 3; }, 20);
  ASSERT_EQ(frame.resultState, 3);
  EXPECT_FALSE(frame.IsDone());
  // The request started from the live copy: the points are in both.
  EXPECT_EQ(progress->copies[0].count999999, 1160u);
  EXPECT_EQ(progress->copies[1].count999999, 1160u);
  EXPECT_EQ(GetSaveRequest()->requestKind, 0);
  StepUntil(&frame, [&] { return frame.IsDone(); }, 50);
  EXPECT_TRUE(frame.IsDone());
  EXPECT_EQ(frame.resultCode.load(), kFreeResultEnded);
  frame.OnLeave();
  EXPECT_FALSE(frame.FindWindow(&frame.ctrl));
  EXPECT_EQ(frame.background, nullptr);
}

}  // namespace
