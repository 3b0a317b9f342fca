// CFrame: the message windows' timing and hand-over, the window table, the
// picture counter, the indicators' effect on idle input, the end test.

#include "game/app/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/game_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/item_picture_viewer.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "game/ui/window.h"
#include "platform/testkit/audio_capture.h"
#include "sound/front_end/sound_device.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/voice_manager.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/se_bank_writer.h"

namespace {

using ScopedUiServicesForFrames = ScopedServices<&GetUiServices, &InstallUiServices>;

class FrameTest : public ::testing::Test {
 protected:
  void Steps(int32_t n) {
    for (int32_t i = 0; i < n; ++i) frame_.UpdateStep();
  }

  FrameWorld world_;
  ScriptedFrame frame_;
};

TEST_F(FrameTest, AMessageOpenedIntoAWindowStillInUseAppearsAfterItsClose) {
  frame_.OpenMessage("first", 0, 0, nullptr);
  EXPECT_EQ(frame_.GetCurrentMessageIndex(), 1);
  frame_.OpenMessage("second", 0, 0, nullptr);
  Steps(12);
  EXPECT_EQ(frame_.MessageWindow(1).state, kUiShown);
  // The third text goes back to window 1, which still shows the first.
  frame_.OpenMessage("third", 0, 0, nullptr);
  CFreeWin& window = frame_.CurrentMessageWindow();
  EXPECT_EQ(frame_.GetCurrentMessageIndex(), 1);
  EXPECT_EQ(window.state, kUiClosing);
  EXPECT_TRUE(frame_.IsReopenPending());
  Steps(kFreeWinCloseTicks - 1);
  EXPECT_EQ(window.state, kUiClosing);
  Steps(1);
  EXPECT_EQ(window.state, kUiOpening);
  EXPECT_STREQ(window.text, "third");
  EXPECT_FALSE(frame_.IsReopenPending());
}

TEST_F(FrameTest, AMessagesCallbackWaitsForItsWindowAndTheClosingTextKeepsItsOwn) {
  std::vector<std::string> calls;
  const auto record = [](void* object) {
    auto* pair = static_cast<std::pair<std::vector<std::string>*, const char*>*>(object);
    pair->first->push_back(pair->second);
  };
  std::pair<std::vector<std::string>*, const char*> first{&calls, "first"};
  std::pair<std::vector<std::string>*, const char*> third{&calls, "third"};
  frame_.OpenMessage("first", 0, 0, nullptr);
  frame_.SetMessageCallback(&first, record);
  frame_.OpenMessage("second", 0, 0, nullptr);
  Steps(12);
  // The third text waits for window 1, where the first is closing.
  frame_.OpenMessage("third", 0, 0, nullptr);
  frame_.SetMessageCallback(&third, record);
  Steps(kFreeWinCloseTicks);
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  CFreeWin& window = frame_.CurrentMessageWindow();
  ASSERT_STREQ(window.text, "third");
  Steps(12);
  window.Close(false);
  Steps(kFreeWinCloseTicks);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

// An owner that goes away with its question open must not be called when
// the question closes: its pairs go, wherever they wait, and others stay.
TEST_F(FrameTest, DroppingAnOwnersCallbacksForgetsEveryPairItStored) {
  int32_t goneCalls = 0;
  int32_t keptCalls = 0;
  const auto count = [](void* counter) { ++*static_cast<int32_t*>(counter); };
  frame_.OpenMessage("first", 0, 0, nullptr);
  frame_.SetMessageCallback(&goneCalls, count);
  frame_.SetCloseCallback(&goneCalls, count);
  frame_.OpenMessage("second", 0, 0, nullptr);
  frame_.SetMessageCallback(&keptCalls, count);
  Steps(12);
  // The third text waits for window 1; its pair waits with it.
  frame_.OpenMessage("third", 0, 0, nullptr);
  frame_.SetMessageCallback(&goneCalls, count);
  ASSERT_TRUE(frame_.IsReopenPending());

  frame_.DropCallbacksOf(&goneCalls);
  Steps(kFreeWinCloseTicks + 12);
  frame_.MessageWindow(0).Close(false);
  frame_.MessageWindow(1).Close(false);
  Steps(kFreeWinCloseTicks + 1);
  EXPECT_EQ(goneCalls, 0);
  EXPECT_EQ(keptCalls, 1);
}

class AskingCtrl : public CCtrlWindow {};

TEST_F(FrameTest, AControllerTornDownWithItsQuestionOpenIsNotCalledBack) {
  UiServices ui = GetUiServices();
  ui.dropFrameMessageCallbacks = &DropCurFrameCallbacksOf;
  InstallUiServices(&ui);
  world_.system->currentFrame.store(&frame_);
  static int32_t calls = 0;
  calls = 0;
  frame_.OpenMessage("question", 0, 0, nullptr);
  {
    AskingCtrl ctrl;
    SetCurFrameMessageCallback(&ctrl, [](void*) { ++calls; });
  }
  frame_.CurrentMessageWindow().Close(false);
  Steps(kFreeWinCloseTicks + 1);
  EXPECT_EQ(calls, 0);
  world_.system->currentFrame.store(nullptr);
  InstallUiServices(nullptr);
}

// The window is the text at size 22 in lines of 640 plus its margins: with
// the choice area for a message that waits for an answer, 80 wider without
// one; centred unless a position below the screen's size is given.
TEST_F(FrameTest, MessageWindowsAreSizedByTheirText) {
  struct Case {
    const char* name;
    const char* text;
    bool wait;
    FrameRect position;
    bool positioned;
    FrameRect frame;
  };
  // A line of 40 ideographs breaks after 30: the 30th starts at 638, before
  // the limit.
  std::string long40;
  for (int i = 0; i < 40; ++i) long40 += "\xA4\x40";
  const Case cases[] = {
      {"short question", "ABC", false, {}, false, {409, 276, 462, 168}},
      {"short notice", "ABC", true, {}, false, {539.5f, 305, 201, 110}},
      {"two lines of ideographs", long40.c_str(), false, {}, false, {266, 263, 748, 194}},
      {"placed", "ABC", false, {100, 800, 0, 0}, true, {100, 276, 462, 168}},
  };
  for (const Case& c : cases) {
    ScriptedFrame frame;
    if (c.wait) {
      frame.OpenMessageAndWait(c.text, 60, 0, c.positioned ? &c.position : nullptr);
    } else {
      frame.OpenMessage(c.text, 1, 0, c.positioned ? &c.position : nullptr);
    }
    const FrameRect& placed = frame.CurrentMessageWindow().frame;
    EXPECT_FLOAT_EQ(placed.x, c.frame.x) << c.name;
    EXPECT_FLOAT_EQ(placed.y, c.frame.y) << c.name;
    EXPECT_FLOAT_EQ(placed.width, c.frame.width) << c.name;
    EXPECT_FLOAT_EQ(placed.height, c.frame.height) << c.name;
  }
}

TEST_F(FrameTest, AutoCloseCountsTheStepsTicksAndClosesOnceElapsed) {
  struct Case {
    int32_t oneTickSteps;  // after the step in which the window began to wait
    int32_t twoTickSteps;
    bool closed;
  };
  // The step in which the window begins to wait counts its tick already.
  const Case cases[] = {{88, 0, false}, {88, 1, true}, {0, 44, false}, {0, 45, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.oneTickSteps << " + " << c.twoTickSteps << " x 2");
    ScriptedFrame frame;
    SetFrameRate(1);
    frame.OpenMessageAndWait("wait", 90, 0, nullptr);
    while (!frame.CurrentMessageWindow().IsWaiting()) frame.UpdateStep();
    EXPECT_EQ(frame.GetElapsed(frame.GetCurrentMessageIndex()), 1);
    for (int32_t i = 0; i < c.oneTickSteps; ++i) frame.UpdateStep();
    if (c.oneTickSteps == 88) {
      EXPECT_EQ(frame.GetElapsed(frame.GetCurrentMessageIndex()), 89);
    }
    SetFrameRate(2);
    for (int32_t i = 0; i < c.twoTickSteps; ++i) frame.UpdateStep();
    EXPECT_EQ(frame.CurrentMessageWindow().state == kUiClosing, c.closed);
    EXPECT_EQ(frame.GetAutoCloseTime(frame.GetCurrentMessageIndex()), c.closed ? 0 : 90);
    SetFrameRate(1);
  }
}

TEST_F(FrameTest, AWaitingMessageClosesOnAnAnswerAndGivesTheSpeakerBack) {
  frame_.SetMessageOwner(17, true);
  frame_.OpenMessageAndWait("question", 0, 0, nullptr);
  EXPECT_EQ(GetGuideBar()->state, kUiClosing);
  Steps(40);
  CFreeWin& window = frame_.CurrentMessageWindow();
  ASSERT_TRUE(window.IsWaiting());  // time 0: the player answers
  EXPECT_EQ(frame_.GetMessageWaitState(), 2);
  window.result = 2;
  Steps(1);
  EXPECT_EQ(window.state, kUiClosing);
  EXPECT_EQ(GetGuideBar()->state, kUiOpening);
  EXPECT_EQ(GetGuideBar()->ownerId, 17);

  // With a close callback the owner is given up instead, once.
  int32_t calls = 0;
  frame_.OpenMessageAndWait("again", 0, 0, nullptr);
  frame_.SetCloseCallback(&calls, [](void* count) { ++*static_cast<int32_t*>(count); });
  Steps(40);
  frame_.CurrentMessageWindow().result = 3;
  Steps(20);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(frame_.messageOwnerId, -1);
}

TEST_F(FrameTest, TheWindowTableHoldsTwentyAndDetachingShiftsTheRest) {
  CPartWindow windows[21];
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(frame_.AttachWindow(&windows[i]), i);
  EXPECT_EQ(frame_.AttachWindow(&windows[20]), kFrameWindowSlots);
  EXPECT_FALSE(frame_.FindWindow(&windows[20]));
  frame_.DetachWindow(&windows[0]);
  for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(frame_.GetWindowSlot(i), &windows[i + 1]);
  EXPECT_EQ(frame_.GetWindowSlot(19), nullptr);
  EXPECT_EQ(frame_.AttachWindow(&windows[20]), 19);
}

TEST_F(FrameTest, OpenWindowTakesOnlyIdleWindowsAndAnimatingWindowsMakeTheUiBusy) {
  CPartWindow window;
  frame_.OpenWindow(&window);
  EXPECT_EQ(frame_.GetWindowSlot(0), &window);
  EXPECT_EQ(window.state, kWindowClosed);
  EXPECT_FALSE(frame_.IsUiBusy());
  OpenPartWindow(&window, 0, false);
  EXPECT_TRUE(frame_.IsAnyWindowBusy());
  EXPECT_TRUE(frame_.IsUiBusy());
  frame_.OpenWindow(&window);  // not idle: nothing
  EXPECT_EQ(frame_.GetWindowSlot(1), nullptr);
}

TEST_F(FrameTest, ThePictureCounterWrapsFromTheLastValueBeforeAllOnesToZero) {
  frame_.Begin();
  frame_.SetPictureCount(UINT64_MAX - 2);
  frame_.CountPicture();
  EXPECT_EQ(frame_.GetPictureCount(), UINT64_MAX - 1);
  frame_.SetPictureCount(UINT64_MAX - 1);
  frame_.CountPicture();
  EXPECT_EQ(frame_.GetPictureCount(), 0u);
  frame_.End();
  EXPECT_EQ(frame_.enters, 1);
  EXPECT_EQ(frame_.leaves, 1);
}

TEST_F(FrameTest, IdleInputWaitsForTheSaveIndicatorButNotForAShownInfoIndicator) {
  struct Case {
    int32_t save;
    int32_t info;
    bool input;
  };
  const Case cases[] = {{0, 0, true},  {3, 0, false}, {1, 0, false}, {4, 0, true},
                        {11, 0, true}, {0, 3, true},  {0, 1, false}, {0, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "save " << c.save << " info " << c.info);
    frame_.inputs = 0;
    frame_.saveIndicator.state = c.save;
    frame_.infoIndicator.state = c.info;
    frame_.DispatchIdleInput();
    EXPECT_EQ(frame_.inputs, c.input ? 1 : 0);
  }
}

TEST_F(FrameTest, TheEndTestGivesSoftResetOnlyWhenAllowedAndQuitAlways) {
  frame_.Begin();
  EXPECT_FALSE(frame_.CheckEnd());
  world_.pads->combinationLatch = 1;
  EXPECT_TRUE(frame_.CheckEnd());
  EXPECT_EQ(frame_.resultCode.load(), kFrameSoftReset);
  frame_.resultCode.store(0);
  frame_.softResetAllowed = 0;
  EXPECT_FALSE(frame_.CheckEnd());
  world_.system->RequestQuit();
  EXPECT_TRUE(frame_.CheckEnd());
  EXPECT_EQ(frame_.resultCode.load(), kFrameQuit);
  frame_.End();
}

// A soft reset or a quit silences the sound effects and the voices at once,
// with one sound-library frame so the stops take effect.
TEST_F(FrameTest, TheEndOfAScreenStopsEverySound) {
  struct SoundAllocator : TestAllocator {
    bool IsThreadSafe() override { return true; }
  } allocator;
  pf::testkit::AudioCapture capture;
  hxgl::SoundDeviceCreateParam param;
  hxgl::CSoundDevice* device = hxgl::CreateSoundDevice(&param, &allocator);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(CreateSeManager());
  ASSERT_TRUE(CreateVoiceManager());
  hxsl::CHxslSeManager* library = GetSeManager()->GetLibraryManager();
  ASSERT_NE(library, nullptr);
  datawriters::SeBankImage image;
  datawriters::SeCueImage cue;
  datawriters::SeWaveImage wave;
  wave.data = datawriters::Pcm16Bytes(std::vector<int16_t>(4800, 8000));
  cue.layers = {wave};
  image.cues = {cue};
  const datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(image);
  hxsl::SeBankPair pair{blocks.header.data(), static_cast<uint32_t>(blocks.header.size()), blocks.data.data(),
                        static_cast<uint32_t>(blocks.data.size())};
  ASSERT_EQ(hxsl::SeRegisterBank(library, 2, 0, pair), hxsl::kHxslOk);
  hxsl::SePlayRequest request;
  request.row = 2;
  uint32_t handle = 0;
  ASSERT_EQ(hxsl::SePlay(library, &request, &handle), hxsl::kHxslOk);
  ASSERT_EQ(hxsl::ProcessFrame(device->GetCore(), 0), hxsl::kHxslOk);
  // A voice whose clip is still loading.
  GetVoiceManager()->channels[1].state |= kVoiceStartRequested;

  frame_.Begin();
  world_.system->RequestQuit();
  EXPECT_TRUE(frame_.CheckEnd());
  frame_.End();
  capture.RenderQuanta(2);
  hxsl::ProcessFrame(device->GetCore(), 0);
  int32_t status = -1;
  ASSERT_EQ(hxsl::SeGetStatus(library, handle, &status), hxsl::kHxslOk);
  EXPECT_EQ(status & 1, 0) << "the sound effect stopped";
  EXPECT_FALSE(IsVoiceStartPending(1)) << "the voice start is cancelled";

  hxsl::SeUnregisterBank(library, 2, 0);
  DestroyVoiceManager();
  DestroySeManager();
  device->Release();
}

// The help window's confirmation ends in FinishSystemMessage from the
// frame step: the window goes down unless it is already hidden or going,
// the help request and the tutorial request are cleared, and the guide bar
// goes back to the screen's owner, or the owner's follow-up runs instead.
TEST_F(FrameTest, TheConfirmedHelpWindowGoesDownAndTheGuideBarReturnsToItsOwner) {
  struct Case {
    int32_t helpState;
    int32_t expectedHelpState;
    int32_t expectedHelpCounter;
    bool owned;
    bool followUp;
    int32_t barState;
    int32_t expectedBarState;
    int32_t expectedBarOwner;
  };
  constexpr int32_t kOwner = 31;
  const Case cases[] = {
      // Shown: closing from 0. The owner's bar is reopened, kept shown.
      {kUiShown, kUiClosing, 0, true, false, kUiHidden, kUiOpening, kOwner},
      {kUiOpening, kUiClosing, 0, true, false, kUiShown, kUiShown, kOwner},
      // Hidden or already closing: left as it is.
      {kUiHidden, kUiHidden, 5, true, false, kUiClosing, kUiOpening, kOwner},
      {kUiClosing, kUiClosing, 5, false, false, kUiHidden, kUiHidden, 7},
      // The follow-up wins over reopening the bar.
      {kUiShown, kUiClosing, 0, true, true, kUiHidden, kUiHidden, 7},
      // Without an owned bar a shown one goes.
      {kUiShown, kUiClosing, 0, false, false, kUiShown, kUiClosing, 7},
  };
  for (const Case& c : cases) {
    SystemMessageWindow* help = GetSystemMessageWindow();
    GuideBar* bar = GetGuideBar();
    help->transitionState = c.helpState;
    help->counter = 5;
    help->progressState = kSystemMessageDone;
    frame_.overrideMessageId = 12;
    frame_.owned = c.owned ? 1 : 0;
    frame_.messageOwnerId = kOwner;
    int32_t calls = 0;
    CFrame::Callback count = [](void* counter) { ++*static_cast<int32_t*>(counter); };
    frame_.SetCloseCallback(c.followUp ? &calls : nullptr, c.followUp ? count : nullptr);
    bar->state = c.barState;
    bar->ownerId = 7;
    bar->counter = 3;

    frame_.FinishSystemMessage();

    const std::string at = "help " + std::to_string(c.helpState) + " bar " + std::to_string(c.barState);
    EXPECT_EQ(help->transitionState, c.expectedHelpState) << at;
    EXPECT_EQ(help->counter, c.expectedHelpCounter) << at;
    EXPECT_EQ(help->progressState, kSystemMessageIdle) << at;
    EXPECT_EQ(frame_.overrideMessageId, -1) << at;
    EXPECT_EQ(bar->state, c.expectedBarState) << at;
    EXPECT_EQ(bar->ownerId, c.expectedBarOwner) << at;
    if (c.followUp) {
      EXPECT_EQ(calls, 1) << at;
      EXPECT_EQ(frame_.messageOwnerId, -1) << at;
    }
    frame_.SetCloseCallback(nullptr, nullptr);
  }
}

// The frame step runs the finish once the player has confirmed.
TEST_F(FrameTest, TheStepFinishesAConfirmedHelpWindowOnce) {
  SystemMessageWindow* help = GetSystemMessageWindow();
  help->transitionState = kUiShown;
  help->progressState = kSystemMessageRunning;
  Steps(3);
  EXPECT_EQ(help->transitionState, kUiShown);
  help->progressState = kSystemMessageDone;
  Steps(1);
  EXPECT_EQ(help->transitionState, kUiClosing);
  EXPECT_EQ(help->progressState, kSystemMessageIdle);
}

// Queuing tutorial entries: the valid ones (0..255) become the manager's
// pages in order, the screen's tutorial request the first, the manager's
// request runs with its counters cleared and the speaker panel names the
// system (kept shown when it was, else opening; counter 0). A list without
// a valid entry changes nothing.
TEST_F(FrameTest, QueuedTutorialEntriesBecomeTheManagersPagesAndTheScreensRequest) {
  ScopedUiServicesForFrames ui;
  ui->showsTutorialPages = [] { return true; };
  struct Case {
    const char* what;
    std::vector<int32_t> entries;
    int32_t barState;
    bool queued;
    std::vector<int32_t> pages;
    int32_t expectedBarState;
  };
  std::vector<int32_t> many(60);
  for (int32_t i = 0; i < 60; ++i) many[static_cast<size_t>(i)] = i;
  const std::vector<int32_t> first50(many.begin(), many.begin() + kSystemMessagePages);
  const Case cases[] = {
      {"one", {6}, kUiHidden, true, {6}, kUiOpening},
      {"in order, the bar kept shown", {2, 10}, kUiShown, true, {2, 10}, kUiShown},
      {"out of range skipped", {-1, 256, 70, 300, 0}, kUiClosing, true, {70, 0}, kUiOpening},
      {"at most the manager's pages", many, kUiHidden, true, first50, kUiOpening},
      {"none valid", {256, -4}, kUiClosing, false, {3}, kUiClosing},
      {"empty", {}, kUiClosing, false, {3}, kUiClosing},
  };
  for (const Case& c : cases) {
    SystemMessageWindow* manager = GetSystemMessageWindow();
    GuideBar* bar = GetGuideBar();
    *manager = SystemMessageWindow{};
    manager->pages[0] = 3;
    manager->pageCount = 1;
    manager->count = 7;
    manager->value = 8;
    frame_.overrideMessageId = -1;
    bar->state = c.barState;
    bar->ownerId = 9;
    bar->counter = 5;

    EXPECT_EQ(frame_.QueueMessage(c.entries.data(), static_cast<int32_t>(c.entries.size())), c.queued) << c.what;

    EXPECT_EQ(std::vector<int32_t>(manager->pages, manager->pages + manager->pageCount), c.pages) << c.what;
    EXPECT_EQ(bar->state, c.expectedBarState) << c.what;
    if (c.queued) {
      EXPECT_EQ(frame_.overrideMessageId, c.pages[0]) << c.what;
      EXPECT_EQ(manager->entry, c.pages[0]) << c.what;
      EXPECT_EQ(manager->transitionState, kUiOpening) << c.what;
      EXPECT_EQ(manager->progressState, kSystemMessageRunning) << c.what;
      EXPECT_EQ(manager->count, 0) << c.what;
      EXPECT_EQ(manager->value, 0) << c.what;
      EXPECT_TRUE(IsSystemMessageBusy()) << c.what;
      EXPECT_EQ(bar->ownerId, kSystemMessageSpeaker) << c.what;
      EXPECT_EQ(bar->counter, 0) << c.what;
    } else {
      EXPECT_EQ(frame_.overrideMessageId, -1) << c.what;
      EXPECT_EQ(manager->progressState, kSystemMessageIdle) << c.what;
      EXPECT_EQ(manager->count, 7) << c.what;
      EXPECT_FALSE(IsSystemMessageBusy()) << c.what;
      EXPECT_EQ(bar->ownerId, 9) << c.what;
    }
  }
  EXPECT_FALSE(frame_.QueueMessage(nullptr, 3));

  // Nothing draws the pages: nothing is taken.
  ui->showsTutorialPages = [] { return false; };
  *GetSystemMessageWindow() = SystemMessageWindow{};
  frame_.overrideMessageId = -1;
  const int32_t one = 6;
  EXPECT_FALSE(frame_.QueueMessage(&one, 1));
  EXPECT_FALSE(frame_.ShowSystemMessageWithValue(6, 0));
  EXPECT_FALSE(IsSystemMessageBusy());
  EXPECT_EQ(GetSystemMessageWindow()->pageCount, 0);
  EXPECT_EQ(frame_.overrideMessageId, -1);
}

// While a tutorial entry is the screen's request the speaker panel stays
// with the system when the screen's help owner changes; the owner is kept
// and comes back once the player has confirmed the pages, which also
// empties the manager. One entry shown at once keeps its value.
TEST_F(FrameTest, AQueuedTutorialHoldsTheSpeakerPanelUntilConfirmed) {
  ScopedUiServicesForFrames ui;
  ui->showsTutorialPages = [] { return true; };
  GuideBar* bar = GetGuideBar();
  SystemMessageWindow* manager = GetSystemMessageWindow();
  const int32_t entries[] = {2, 10};
  ASSERT_TRUE(frame_.QueueMessage(entries, 2));
  frame_.SetMessageOwner(13, false);
  EXPECT_EQ(frame_.messageOwnerId, 13);
  EXPECT_EQ(bar->ownerId, kSystemMessageSpeaker);
  manager->progressState = kSystemMessageDone;
  Steps(1);
  EXPECT_FALSE(IsSystemMessageBusy());
  EXPECT_EQ(manager->pageCount, 0);
  EXPECT_EQ(frame_.overrideMessageId, -1);
  EXPECT_EQ(bar->ownerId, 13);
  frame_.SetMessageOwner(14, false);
  EXPECT_EQ(bar->ownerId, 14);

  EXPECT_TRUE(frame_.ShowSystemMessageWithValue(67, 5));
  EXPECT_EQ(manager->pendingValue, 5);
  EXPECT_EQ(std::vector<int32_t>(manager->pages, manager->pages + manager->pageCount), std::vector<int32_t>{67});
  EXPECT_EQ(frame_.overrideMessageId, 67);
  manager->pendingValue = 0;
  EXPECT_FALSE(frame_.ShowSystemMessageWithValue(256, 5));
  EXPECT_EQ(manager->pendingValue, 0);
  EXPECT_EQ(frame_.overrideMessageId, 67);
}

// Through the shell's services: a kind-1 info indicator takes the running
// screen's message owner (the speaker panel goes at once) and gives it back
// when it hides; on a screen without an owner it takes and gives nothing.
TEST_F(FrameTest, TheInfoIndicatorOfKindOneBorrowsTheSpeakerPanel) {
  InstallGameServices(world_.system);
  world_.system->currentFrame.store(&frame_);
  frame_.SetMessageOwner(9, true);
  EXPECT_EQ(GetGuideBar()->state, kUiShown);
  frame_.ShowInfoIndicator(1, false);
  EXPECT_EQ(frame_.messageOwnerId, -1);
  EXPECT_EQ(frame_.owned, 0);
  EXPECT_EQ(GetGuideBar()->state, kUiHidden);
  Steps(kUiOpenTicks);
  EXPECT_EQ(frame_.infoIndicator.state, kUiShown);
  frame_.HideInfoIndicator(true);
  EXPECT_EQ(frame_.messageOwnerId, 9);
  EXPECT_EQ(frame_.owned, 1);
  EXPECT_EQ(GetGuideBar()->ownerId, 9);

  frame_.ReleaseMessage(true);
  frame_.ShowInfoIndicator(1, true);
  EXPECT_EQ(frame_.infoIndicator.savedOwned, 0);
  frame_.HideInfoIndicator(true);
  EXPECT_EQ(frame_.owned, 0);
  EXPECT_EQ(frame_.messageOwnerId, -1);
  world_.system->currentFrame.store(nullptr);
  RemoveGameServices();
}

// The draw step queues, on layer 0, the screen guide, the guide bar, the
// fade record's sprites and then the save/load indicator; the info
// indicator gives way while that one shows. A suspended draw queues
// nothing; the override is cleared afterwards.
TEST_F(FrameTest, TheDrawStepQueuesTheGuidesTheFadeAndTheIndicators) {
  enum Drawn { kGuide, kBar, kFade, kSave, kInfo, kBackdrop, kPanel };
  struct Case {
    const char* name;
    int32_t guide;
    int32_t viewer = kUiHidden;
    int32_t bar;
    bool fade;
    int32_t save;
    int32_t info;
    bool suspended;
    std::vector<Drawn> drawn;
  };
  const Case cases[] = {
      {"nothing showing", kUiHidden, kUiHidden, kUiHidden, false, kUiHidden, kUiHidden, false, {}},
      {"fade and both indicators", kUiHidden, kUiHidden, kUiHidden, true, kUiShown, kUiShown, false, {kFade, kSave}},
      {"fade and the info indicator", kUiHidden, kUiHidden, kUiHidden, true, kUiHidden, kUiOpening, false,
       {kFade, kInfo}},
      {"the save indicator alone", kUiHidden, kUiHidden, kUiHidden, false, kUiClosing, kUiHidden, false, {kSave}},
      {"the guides under the fade", kUiShown, kUiHidden, kUiOpening, true, kUiHidden, kUiHidden, false,
       {kGuide, kBar, kFade}},
      {"the guide bar alone", kUiHidden, kUiHidden, kUiClosing, false, kUiHidden, kUiHidden, false, {kBar}},
      {"the guide panel and the save indicator", kUiOpening, kUiHidden, kUiHidden, false, kUiShown, kUiHidden,
       false, {kGuide, kSave}},
      {"the item viewer between the guides", kUiShown, kUiShown, kUiShown, true, kUiHidden, kUiHidden, false,
       {kGuide, kBackdrop, kPanel, kBar, kFade}},
      {"the item viewer while it closes", kUiHidden, kUiClosing, kUiHidden, false, kUiHidden, kUiHidden, false,
       {kBackdrop, kPanel}},
      {"suspended", kUiShown, kUiShown, kUiShown, true, kUiShown, kUiShown, true, {}},
  };
  ScreenGuide* guide = GetScreenGuide();
  GuideBar* bar = GetGuideBar();
  ItemPictureViewer* viewer = GetItemPictureViewer();
  const void* firsts[] = {&guide->sprites[0],
                          &bar->transform,
                          &GetScreenFade()->fadeSprite,
                          &frame_.saveIndicator.transform,
                          &frame_.infoIndicator.transform,
                          &viewer->backdrop,
                          &viewer->panel.frames[0]};
  for (const Case& c : cases) {
    Reset2DDrawList();
    if (c.fade) {
      SetFadeOut(0.0f);
    } else {
      SetFadeIn(0.0f);
    }
    guide->state = c.guide;
    viewer->state = c.viewer;
    bar->state = c.bar;
    frame_.saveIndicator.state = c.save;
    frame_.infoIndicator.state = c.info;
    frame_.drawSuspended = c.suspended ? 1 : 0;
    FrameDrawStep(&frame_);
    ASSERT_EQ(Get2DDrawListCount(), static_cast<int32_t>(c.drawn.size())) << c.name;
    for (size_t i = 0; i < c.drawn.size(); ++i) {
      EXPECT_EQ(Get2DDrawEntry(static_cast<int32_t>(i))->first, firsts[c.drawn[i]]) << c.name << " entry " << i;
      EXPECT_EQ(Get2DDrawEntry(static_cast<int32_t>(i))->layer, 0) << c.name;
    }
    EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll) << c.name;
  }
  frame_.drawSuspended = 0;
  guide->state = kUiHidden;
  viewer->state = kUiHidden;
  bar->state = kUiHidden;
  SetFadeIn(0.0f);
  Reset2DDrawList();
}

// The message windows draw after the indicators, the screen's two first and
// the global ones over them, each as its transform, its frame part and its
// pop, on layer 0; closed windows and a suspended screen queue nothing.
TEST_F(FrameTest, TheDrawStepQueuesTheOpenMessageWindows) {
  struct Case {
    const char* name;
    bool screen1;
    bool global0;
    bool suspended;
    std::vector<const void*> firsts;
  };
  CFreeWin* global = GetGlobalMessageWindow(0);
  ASSERT_NE(global, nullptr);
  CFreeWin& screen = frame_.MessageWindow(1);
  const Case cases[] = {
      {"none open", false, false, false, {}},
      {"a screen window", true, false, false, {&screen.transform, &screen.box, &screen.pop}},
      {"a global window", false, true, false, {&global->transform, &global->box, &global->pop}},
      {"both",
       true,
       true,
       false,
       {&screen.transform, &screen.box, &screen.pop, &global->transform, &global->box, &global->pop}},
      {"suspended", true, true, true, {}},
  };
  SetFadeIn(0.0f);
  for (const Case& c : cases) {
    Reset2DDrawList();
    screen.state = c.screen1 ? kUiShown : kUiHidden;
    global->state = c.global0 ? kUiOpening : kUiHidden;
    frame_.drawSuspended = c.suspended ? 1 : 0;
    FrameDrawStep(&frame_);
    ASSERT_EQ(Get2DDrawListCount(), static_cast<int32_t>(c.firsts.size())) << c.name;
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
      EXPECT_EQ(Get2DDrawEntry(i)->first, c.firsts[i]) << c.name << " " << i;
      EXPECT_EQ(Get2DDrawEntry(i)->layer, 0) << c.name;
    }
  }
  screen.state = kUiHidden;
  global->state = kUiHidden;
  frame_.drawSuspended = 0;
  Reset2DDrawList();
}

TEST(CurrentFrameWrappers, WithoutAScreenGiveTheirDefaults) {
  FrameWorld world;
  EXPECT_EQ(GetCurFrameMessageOwner(), -1);
  EXPECT_FALSE(IsCurFrameMessageOwned());
  EXPECT_EQ(ReleaseCurFrameMessage(true), 1);
  EXPECT_EQ(CloseCurFrameMessage(true), 1);
  EXPECT_EQ(DropCurFrameMessage(true), 1);
  EXPECT_EQ(FinishCurFrameMessage(), 1);
  EXPECT_EQ(OpenFrameMessageAndWait("x", 0, 0, nullptr), 1);
  EXPECT_EQ(GetCurFrameMessageWaitState(), 0);
  EXPECT_EQ(GetCurFrameMessageResult(), 0);
  EXPECT_EQ(GetCurFrameGuideEntry(), -1);
  EXPECT_FALSE(IsCurrentFrameFlag(~0u));
  EXPECT_EQ(GetCurrentFrameFocusSlot(), nullptr);
}

}  // namespace

namespace {

// The frame step runs the item picture viewer: it opens over 12 ticks and,
// once the screen closes it, its close callback runs after 8.
TEST_F(FrameTest, TheStepRunsTheItemPictureViewer) {
  ItemPictureViewer* viewer = GetItemPictureViewer();
  ASSERT_NE(viewer, nullptr);
  static int32_t closed = 0;
  closed = 0;
  SetItemPictureSingle(5);
  Steps(kUiOpenTicks - 1);
  EXPECT_EQ(viewer->state, kUiOpening);
  Steps(1);
  EXPECT_EQ(viewer->state, kUiShown);
  SetItemPictureCloseCallback(nullptr, [](void*) { ++closed; });
  CloseItemPictureViewer();
  Steps(kUiCloseTicks);
  EXPECT_EQ(viewer->state, kUiHidden);
  EXPECT_EQ(closed, 1);
}

}  // namespace
