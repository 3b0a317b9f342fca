// The data-link window: set up with its two panels, it ends by itself
// unlinked once opened, and a waiting window ends on cancel; the owner is
// called back once either way.

#include "game/modes/data_jointly_win.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Kept at file scope because the sound hook's lambda captures nothing. It outlives a single test,
// so SetUp empties it.
std::vector<int32_t> g_dataLinkSounds;

constexpr uint32_t kWinDecide = 0x200000;
constexpr uint32_t kWinCancel = 0x400000;

class DataJointlyWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_dataLinkSounds.clear();
    ui_->playSystemSe = [](int32_t id, float) { g_dataLinkSounds.push_back(id); };
    // Each owner call adds one to calls_. The tests run SetUpDataLinkWindow after this and still
    // expect the call, so the set-up has to leave callback and userData alone.
    window_.userData = &calls_;
    window_.callback = [](void* data) { ++*static_cast<int32_t*>(data); };
  }

  ScopedProgramHeap heap_{1u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CDataJointlyWin window_;
  int32_t calls_ = 0;
};

TEST_F(DataJointlyWinTest, SetUpClearsTheWindowAndPlacesTheTwoPanels) {
  // Stale values go in first, so the zeros below can only come from the set-up.
  window_.linkState = kDataLinkEndUnlinked;
  window_.result = 1;
  window_.blink = 30;
  window_.elapsed = 9;
  SetUpDataLinkWindow(&window_);
  EXPECT_EQ(window_.linkState, kDataLinkSetUp);
  EXPECT_EQ(window_.result, 0);
  EXPECT_EQ(window_.blink, 0);
  EXPECT_EQ(window_.elapsed, 0);
  EXPECT_EQ(window_.resultValue, 0);
  EXPECT_EQ(window_.panels[0].noData, 1);
  EXPECT_EQ(window_.panels[1].noData, 0);
  EXPECT_LT(window_.panels[0].y, window_.panels[1].y);
  EXPECT_FLOAT_EQ(window_.panels[0].x, window_.panels[1].x);
  SetUpDataLinkWindow(nullptr);
}

TEST_F(DataJointlyWinTest, AnOpenedWindowEndsUnlinkedOnItsThirdFrame) {
  SetUpDataLinkWindow(&window_);
  // Set after the set-up to show that Open itself clears an old result.
  window_.result = 1;
  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.result, 0);
  EXPECT_EQ(window_.linkState, kDataLinkOpening);
  // Two ticks are enough to leave the opening state. The first StepInput after that returns 0 and
  // the second returns 1, which is when the owner is called.
  window_.Step(2);
  EXPECT_EQ(window_.elapsed, 2);
  EXPECT_EQ(window_.linkState, kDataLinkEndingUnlinked);
  EXPECT_EQ(window_.StepInput(0, kWinDecide, kWinCancel), 0);
  window_.Step(2);
  EXPECT_EQ(window_.elapsed, 2);  // counted only while opening
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(window_.StepInput(0, kWinDecide, kWinCancel), 1);
  EXPECT_EQ(window_.result, 0);
  EXPECT_EQ(calls_, 1);
  // Ending by itself is silent, unlike ending on cancel.
  EXPECT_TRUE(g_dataLinkSounds.empty());
}

TEST_F(DataJointlyWinTest, LinkedEndingsReportALinkAfterOneStep) {
  // Forced by hand, as opening alone leads to the unlinked ending. The result becomes 1 here,
  // where the unlinked ending leaves 0.
  window_.linkState = kDataLinkEndingLinked;
  EXPECT_EQ(window_.StepInput(0, kWinDecide, kWinCancel), 0);
  EXPECT_EQ(window_.StepInput(0, kWinDecide, kWinCancel), 1);
  EXPECT_EQ(window_.result, 1);
  EXPECT_EQ(calls_, 1);
}

TEST_F(DataJointlyWinTest, AWaitingWindowTakesDecideAndEndsOnCancel) {
  SetUpDataLinkWindow(&window_);
  // The first input step moves a set-up window to waiting with no button pressed.
  EXPECT_EQ(window_.StepInput(0, kWinDecide, kWinCancel), 0);
  EXPECT_EQ(window_.linkState, kDataLinkWaiting);
  // Decide neither ends the wait nor calls the owner, while cancel does both within the same step.
  EXPECT_EQ(window_.StepInput(kWinDecide, kWinDecide, kWinCancel), 0);
  EXPECT_EQ(window_.linkState, kDataLinkWaiting);
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(window_.StepInput(kWinCancel, kWinDecide, kWinCancel), 1);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(g_dataLinkSounds, (std::vector<int32_t>{3, 5}));
  // Without an owner callback it still ends.
  CDataJointlyWin alone;
  SetUpDataLinkWindow(&alone);
  alone.linkState = kDataLinkEndUnlinked;
  EXPECT_EQ(alone.StepInput(0, kWinDecide, kWinCancel), 1);
}

TEST_F(DataJointlyWinTest, TheBlinkCounterTurnsOverEverySixtyTicks) {
  SetUpDataLinkWindow(&window_);
  const struct {
    int32_t ticks;
    // The counter carries over from step to step: 30, 59, then 60 wraps to 0, and 125 leaves 125 -
    // 2 * 60 = 5. A negative tick count changes nothing.
    int32_t blink;
  } steps[] = {{30, 30}, {29, 59}, {1, 0}, {125, 5}, {-4, 5}};
  for (const auto& s : steps) {
    window_.Step(s.ticks);
    EXPECT_EQ(window_.blink, s.blink) << s.ticks;
  }
  // Step alone does not start the wait; that takes a StepInput.
  EXPECT_EQ(window_.linkState, kDataLinkSetUp);
}

}  // namespace
