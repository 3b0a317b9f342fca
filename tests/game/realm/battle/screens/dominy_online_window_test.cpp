// The online battle window: its waiting window, and the state word its
// input step walks through, with the waiting message and its end.

#include "game/realm/battle/screens/dominy_online_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Drives the online battle window through its state word by calling OnInput and reading the state
// after each step. Two user interface hooks are replaced so that the message text and its end
// callback land in one global log, from which a test can fire the end itself. The owner is stood
// for by the cancel listener, which counts closes. The owner's part is to write a state, and the
// window then shows its waiting child, opens the message or closes on its next input steps.
struct MessageLog {
  std::vector<std::string> texts;
  void* object = nullptr;
  void (*function)(void*) = nullptr;
};
MessageLog g_messages;

class OnlineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log outlives a single test, so it is emptied before the hooks can write to it.
    g_messages = MessageLog{};
    ui_->openFrameNotice = [](const char* text, int32_t) {
      // A std::string must not be built from a null pointer, so a missing text is logged as a word
      // of its own.
      g_messages.texts.emplace_back(text != nullptr ? text : "(null)");
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      g_messages.object = object;
      g_messages.function = function;
    };
    window.SetUp();
    // The listener gets the address of the fixture's counter, so a close that reaches the owner
    // raises it by one.
    window.cancelListener = WindowHandler{&closed, [](void* n) { ++*static_cast<int32_t*>(n); }};
  }
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CDominyOnlineWindow window;
  int32_t closed = 0;
};

TEST_F(OnlineWindowTest, TheWaitingWindowSitsInsideAsAChild) {
  EXPECT_TRUE(window.IsChild(&window.waiting));
  EXPECT_FLOAT_EQ(window.waiting.x, kOnlineWaitingX);
  EXPECT_FLOAT_EQ(window.waiting.y, kOnlineWaitingY);
  EXPECT_EQ(window.waiting.instant, 0);
  // Setting the mode stores the two values and starts nothing: the state is still 0, and moving on
  // takes a separate write to it.
  window.SetOnlineMode(2, 9);
  EXPECT_EQ(window.mode, 2);
  EXPECT_EQ(window.value, 9);
  EXPECT_EQ(window.state, 0);
  window.TearDown();
  EXPECT_FALSE(window.IsChild(&window.waiting));
}

TEST_F(OnlineWindowTest, StateFiveShowsTheMessageAndOnlyItsEndMovesOnToSix) {
  window.state = ONLINE_WINDOW_SHOW_MESSAGE;
  EXPECT_FALSE(window.OnInput()) << "the input goes on to the children";
  EXPECT_EQ(window.state, ONLINE_WINDOW_MESSAGE_SHOWN);
  EXPECT_TRUE(window.waiting.IsShown());
  EXPECT_EQ(g_messages.texts.size(), 1u);
  // The window must register itself as the callback's object, because the end function is called
  // with that pointer below.
  ASSERT_EQ(g_messages.object, &window);
  for (int32_t i = 0; i < 5; ++i) window.OnInput();
  EXPECT_EQ(window.state, ONLINE_WINDOW_MESSAGE_SHOWN) << "the window waits for the message's end";
  g_messages.function(g_messages.object);
  EXPECT_EQ(window.state, ONLINE_WINDOW_MESSAGE_ENDED);
  window.OnInput();
  EXPECT_EQ(window.state, ONLINE_WINDOW_MESSAGE_ENDED) << "it stays until the owner sets it again";
  EXPECT_TRUE(window.waiting.IsShown());
  EXPECT_EQ(closed, 0);
  // A message end reported in another state also leaves 6.
  window.state = ONLINE_WINDOW_WAITING;
  CDominyOnlineWindow::OnWaitMessageEnd(&window);
  EXPECT_EQ(window.state, ONLINE_WINDOW_MESSAGE_ENDED);
  // A null object is accepted, so an end that arrives without a window does nothing.
  CDominyOnlineWindow::OnWaitMessageEnd(nullptr);
}

TEST_F(OnlineWindowTest, StateThreeShowsTheWaitingAloneAndTwoClosesAStepLater) {
  window.state = ONLINE_WINDOW_SHOW_WAITING;
  window.OnInput();
  EXPECT_EQ(window.state, ONLINE_WINDOW_WAITING);
  EXPECT_TRUE(window.waiting.IsShown());
  EXPECT_TRUE(g_messages.texts.empty());
  EXPECT_EQ(g_messages.function, nullptr) << "no message end is registered";
  // Closing takes two input steps: the first moves to the close state without telling the owner,
  // the second fades the waiting window out, goes idle and calls the listener once.
  window.state = ONLINE_WINDOW_CLOSE_NEXT;
  window.OnInput();
  EXPECT_EQ(window.state, ONLINE_WINDOW_CLOSE);
  EXPECT_EQ(closed, 0);
  window.OnInput();
  EXPECT_EQ(window.state, ONLINE_WINDOW_IDLE);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(window.waiting.showPart.kind, kTransitionFadeOut);
  // Input leaves these states as they are and calls no listener; a state among them ends through
  // the owner or the message's end.
  for (int32_t s : {0, 4, 6, 7, 8}) {
    window.state = s;
    window.OnInput();
    EXPECT_EQ(window.state, s);
  }
  EXPECT_EQ(closed, 1);
}

TEST_F(OnlineWindowTest, TheWaitingWindowsCounterRestartsWithItsSetUpAndRunsByTheFrameStep) {
  window.waiting.iconCounter = 40;
  window.SetUp();
  EXPECT_EQ(window.waiting.iconCounter, 0) << "the window's set-up sets its child up";
  for (int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    // The counter grows by the frame step, so from 10 it reaches 11 at one tick and 12 at two.
    ASSERT_TRUE(SetFrameRate(ticks));
    window.waiting.iconCounter = 10;
    window.waiting.OnUpdate();
    EXPECT_EQ(window.waiting.iconCounter, 10 + ticks);
  }
  // The step is still two ticks here, so a plain addition to the largest value would overflow.
  window.waiting.iconCounter = INT32_MAX;
  window.waiting.OnUpdate();
  EXPECT_GE(window.waiting.iconCounter, 0) << "the counter never runs negative";
  // The frame step is global and would carry over into later tests.
  ASSERT_TRUE(SetFrameRate(1));
}

TEST_F(OnlineWindowTest, AStateTheOwnerSetsWhileHearingOfTheCloseIsKept) {
  // The listener writes the state from inside the close step. The idle state must therefore be set
  // before the listener is called, or it would wipe out the owner's new request.
  window.cancelListener = WindowHandler{&window, [](void* w) {
    static_cast<CDominyOnlineWindow*>(w)->state = ONLINE_WINDOW_SHOW_WAITING;
  }};
  window.state = ONLINE_WINDOW_CLOSE;
  window.OnInput();
  EXPECT_EQ(window.state, ONLINE_WINDOW_SHOW_WAITING) << "the owner asked for the waiting window again";
  window.OnInput();
  EXPECT_EQ(window.state, ONLINE_WINDOW_WAITING);
}

}  // namespace
