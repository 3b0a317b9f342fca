// Save requests and the simple screens: the play time accounted at each
// start, the operation and message kind by request kind, the indicator or
// busy sign, a start refused while the previous request cannot end, and
// the save and debug-flow screens' steps.

#include "game/app/save_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/frame_timer.h"
#include "engine/core/system_message_answer.h"
#include "game/app/simple_screens.h"
#include "game/data/save/save_services.h"
#include "game/data/state/game_progress_data.h"
#include "game/app/win_save_manager.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/game_state_root.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/app/save_file_world.h"
#include "tests/support/scoped_services.h"

namespace {

class MessageShell : public ISaveShellServices {
 public:
  bool IsPlatformMessageOpen() override { return open; }
  void ClearSaveMessageState() override {}
  void CloseScreenMessage() override {}
  bool open = false;
};

class ShellSaveRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    saveServices_->shell = &shell_;
  }
  void TearDown() override {
    world_.system->currentFrame.store(nullptr);
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
  }

  FrameWorld world_;
  MessageShell shell_;
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
};

TEST_F(ShellSaveRequestTest, PlayTimeIsAddedToBothCopiesAndCapped) {
  ASSERT_TRUE(AllocateGameProgressData());
  GameProgressData* progress = GetGameProgressData();
  SetProgressTime(&progress->copies[0], 3599990);
  SetProgressTime(&progress->copies[1], 100);
  const TimeBase base = GetTimeBase();
  world_.system->playTimeStamp = SampleTime(base) - 20 * base.frequency;
  const int64_t before = world_.system->playTimeStamp;

  ASSERT_TRUE(StartSaveRequest(3, GetSaveRequest(), 0, false));
  EXPECT_EQ(GetProgressTime(&progress->copies[0]), kPlayTimeCap);
  EXPECT_EQ(GetProgressTime(&progress->copies[1]), 120u);
  EXPECT_GT(world_.system->playTimeStamp, before);
  EXPECT_EQ(world_.pads->saveBusy, 1);
  ReleaseGameProgressData();
}

TEST_F(ShellSaveRequestTest, ASystemSaveCommitsTheLiveProgressOverTheSavedCopy) {
  ASSERT_TRUE(AllocateGameProgressData());
  GameProgressData* progress = GetGameProgressData();
  SetProgressTime(&progress->copies[0], 500);
  SetProgressTime(&progress->copies[1], 100);
  world_.system->playTimeStamp = SampleTime(GetTimeBase());

  ASSERT_TRUE(StartSaveRequest(0, GetSaveRequest(), 256, false));
  // The live copy is kept and the saved copy follows it; restoring the
  // saved copy instead would throw away the play since the last save.
  EXPECT_GE(GetProgressTime(&progress->copies[0]), 500u);
  EXPECT_EQ(GetProgressTime(&progress->copies[1]), GetProgressTime(&progress->copies[0]));
  ReleaseGameProgressData();
}

TEST_F(ShellSaveRequestTest, KindsChooseOperationMessageKindAndIndicator) {
  struct Case {
    int32_t kind;
    bool silent;
    int32_t operation;
    int32_t messageKind;
  };
  const Case cases[] = {{0, false, 0, 4}, {0, true, 0, 0}, {1, false, 1, 7}, {2, true, 2, 2}, {3, false, 3, 7},
                        {4, true, 4, 2},  {5, false, 6, 4}, {5, true, 6, 0}, {6, false, 7, 4}, {9, false, 0, 7}};
  ScriptedFrame frame;
  world_.system->currentFrame.store(&frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.silent ? " silent" : ""));
    frame.saveIndicator = SaveIndicator{};
    GetScreenFade()->busySignKind = 0;
    SaveRequest* record = GetSaveRequest();
    ASSERT_TRUE(StartSaveRequest(c.kind, record, 17, c.silent));
    EXPECT_EQ(record->outcome, SAVE_OUTCOME_RUNNING);
    EXPECT_EQ(record->requestKind, c.kind);
    EXPECT_EQ(record->operation, c.operation);
    EXPECT_EQ(record->messageKind, c.messageKind);
    EXPECT_EQ(record->slot, 17);
    EXPECT_EQ(record->indicatorShown, c.silent ? 0 : 1);
    EXPECT_EQ(frame.saveIndicator.state, c.silent ? kUiHidden : kUiOpening);
    EXPECT_EQ(GetScreenFade()->busySignKind, c.silent ? 3 : 0);
    // Without a save manager the request ends at the next poll.
    EXPECT_FALSE(StepSaveRequest(record));
  }
}

TEST_F(ShellSaveRequestTest, ASecondRequestWaitsUntilTheFirstCanEnd) {
  SaveRequest* record = GetSaveRequest();
  ASSERT_TRUE(StartSaveRequest(3, record, 1, false));
  // The first request waits for a platform message: it cannot end while
  // this thread waits, so the start is refused and changes nothing.
  record->waitForMessage = 1;
  shell_.open = true;
  world_.pads->saveBusy = 0;
  const SaveRequest before = *record;
  EXPECT_FALSE(StartSaveRequest(4, record, 2, true));
  EXPECT_EQ(record->requestKind, before.requestKind);
  EXPECT_EQ(record->operation, before.operation);
  EXPECT_EQ(record->slot, before.slot);
  EXPECT_EQ(record->outcome, before.outcome);
  EXPECT_EQ(world_.pads->saveBusy, 0);
  EXPECT_EQ(GetScreenFade()->busySignKind, 0);

  // The save screen tries again each step and goes on once it can.
  CSaveFrame frame;
  frame.requestKind = 4;
  frame.silent = 1;
  frame.Update();
  EXPECT_EQ(frame.step, 0);
  shell_.open = false;
  frame.Update();
  EXPECT_EQ(frame.step, 1);
  EXPECT_EQ(record->requestKind, 4);
  EXPECT_EQ(GetScreenFade()->busySignKind, 3);
}

TEST_F(ShellSaveRequestTest, TheSaveScreenEndsOnlyOnceTheIndicatorHasClosed) {
  CSaveFrame frame;
  world_.system->currentFrame.store(&frame);
  frame.requestKind = 3;
  frame.Update();  // started, indicator opening
  ASSERT_EQ(frame.step, 1);
  frame.Update();  // the request has ended
  ASSERT_EQ(frame.step, 2);
  frame.saveIndicator.state = kUiClosing;
  for (int32_t i = 0; i < 5; ++i) frame.Update();
  EXPECT_EQ(frame.step, 2);
  EXPECT_FALSE(frame.IsDone());
  frame.saveIndicator.state = kUiHidden;
  frame.Update();
  frame.Update();
  EXPECT_TRUE(frame.IsDone());
  EXPECT_EQ(frame.resultCode.load(), 1);
}

TEST_F(ShellSaveRequestTest, TheDebugFlowScreenEndsOnCancelOnly) {
  CDebugFlowFrame frame;
  world_.pads->pads[0].pressed = world_.pads->buttonMaskA;
  frame.Update();
  EXPECT_FALSE(frame.IsDone());
  world_.pads->pads[0].pressed = world_.pads->buttonMaskB;
  frame.Update();
  EXPECT_EQ(frame.resultCode.load(), 2);
}

TEST_F(ShellSaveRequestTest, TheShellClearsWhatAStartLeftSet) {
  ASSERT_TRUE(StartSaveRequest(5, GetSaveRequest(), 0, true));
  ISaveShellServices* shell = GetShellSaveServices();
  GetScreenFade()->busyCounterA = 4;
  shell->ClearSaveMessageState();
  EXPECT_EQ(GetScreenFade()->busySignKind, 0);
  EXPECT_EQ(GetScreenFade()->busyCounterA, 0);
  EXPECT_EQ(world_.pads->saveBusy, 0);
  EXPECT_FALSE(shell->IsPlatformMessageOpen());
  GetSystemMessageAnswer()->open = 1;
  EXPECT_TRUE(shell->IsPlatformMessageOpen());
  ClearSystemMessageAnswer();
}

// Requests over the real save manager and the shell's save layer.
class ShellSaveRequestOverLayerTest : public SaveFileWorld {
 protected:
  void SetUp() override {
    SaveFileWorld::SetUp();
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateSaveManager());
    ASSERT_NE(CreateWinSaveManager(), nullptr);
    saveServices_->layer = GetWinSaveManager();
    saveServices_->shell = GetShellSaveServices();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenFade());
    ASSERT_TRUE(CreateGuideBar());
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    *GetSaveRequest() = SaveRequest{kSaveOutcomeNone, 0, 0, 0, {0, 0}, 0};
    SaveData::SetSlotInUse(0, false);
    DestroyGuideBar();
    DestroyScreenFade();
    DestroyPadStateBlock();
    DestroySaveManager();
    DestroyWinSaveManager();
    ReleaseGameState();
    SaveFileWorld::TearDown();
  }

  // Steps the record until it has ended; false after a minute (the save
  // worker writes real files).
  static bool RunOut(SaveRequest* record) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!StepSaveRequest(record)) return true;
      std::this_thread::yield();
    }
    return false;
  }

  static std::string SystemSavePath() { return PathOf(0, 0); }

  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
};

// The previous request waits in the slot list, which only the player can
// end: a start is refused and changes nothing, the save screen stays at
// its first step, and goes on once the list has closed.
TEST_F(ShellSaveRequestOverLayerTest, AStartIsRefusedWhileTheListIsOpenThenGoesOn) {
  CSaveFrame frame;
  frame.requestKind = 4;
  frame.silent = 1;
  GetGameSystem()->currentFrame.store(&frame);
  SaveRequest* record = GetSaveRequest();
  ASSERT_TRUE(StartSaveRequest(3, record, 0, true));  // the edit list first
  ASSERT_TRUE(StepSaveRequest(record));
  CWINSaveManager* layer = GetWinSaveManager();
  ASSERT_EQ(layer->GetState(), 5);
  ASSERT_TRUE(layer->IsListOpen());

  GetPadStateBlock()->saveBusy = 0;
  const SaveRequest before = *record;
  EXPECT_FALSE(StartSaveRequest(4, record, 2, true));
  EXPECT_EQ(record->requestKind, before.requestKind);
  EXPECT_EQ(record->operation, before.operation);
  EXPECT_EQ(record->slot, before.slot);
  EXPECT_EQ(record->outcome, before.outcome);
  EXPECT_EQ(GetPadStateBlock()->saveBusy, 0);
  EXPECT_EQ(layer->GetState(), 5);

  for (int32_t i = 0; i < 3; ++i) frame.Update();
  EXPECT_EQ(frame.step, 0);
  EXPECT_EQ(record->requestKind, 3);
  layer->GetListWindow().OnSaveListEvent(kListEventCancel, 0);
  frame.Update();
  EXPECT_EQ(frame.step, 1);
  EXPECT_EQ(record->requestKind, 4);
  EXPECT_EQ(record->outcome, static_cast<uint32_t>(SAVE_OUTCOME_RUNNING));
}

// The previous request's write runs on the save worker: the start waits
// for it there and starts at once, never refused.
TEST_F(ShellSaveRequestOverLayerTest, AStartWaitsForARunningWriteThenStarts) {
  pf::os::DeleteFile(SystemSavePath().c_str());
  SaveRequest* record = GetSaveRequest();
  ASSERT_TRUE(StartSaveRequest(0, record, 256, true));
  ASSERT_TRUE(StepSaveRequest(record));  // the write is kicked
  ASSERT_EQ(GetWinSaveManager()->GetState(), 1);

  EXPECT_TRUE(StartSaveRequest(0, record, 257, true));
  EXPECT_TRUE(Exists(SystemSavePath()));
  EXPECT_EQ(record->slot, 257);
  EXPECT_EQ(record->outcome, static_cast<uint32_t>(SAVE_OUTCOME_RUNNING));
  ASSERT_TRUE(RunOut(record));
  EXPECT_EQ(record->outcome, static_cast<uint32_t>(SAVE_OUTCOME_SUCCEEDED));
}

// A begin the save manager refuses (the system save's slot is held) leaves
// it idle with the last operation's done flag: the request ends failed,
// not as a save, and what the start set for it is cleared again.
TEST_F(ShellSaveRequestOverLayerTest, AStartTheManagerRefusesEndsFailed) {
  SaveRequest* record = GetSaveRequest();
  ASSERT_TRUE(StartSaveRequest(0, record, 256, true));
  ASSERT_TRUE(RunOut(record));
  ASSERT_EQ(record->outcome, static_cast<uint32_t>(SAVE_OUTCOME_SUCCEEDED));
  ASSERT_TRUE(SaveData::GetFlag());

  SaveData::SetSlotInUse(0, true);
  EXPECT_TRUE(StartSaveRequest(0, record, 256, true));
  EXPECT_FALSE(SaveData::ReadBusy(GetSaveManager()));
  EXPECT_FALSE(StepSaveRequest(record));
  EXPECT_EQ(record->outcome, static_cast<uint32_t>(SAVE_OUTCOME_FAILED));
  EXPECT_EQ(GetPadStateBlock()->saveBusy, 0);
  EXPECT_EQ(GetScreenFade()->busySignKind, 0);
}

}  // namespace
