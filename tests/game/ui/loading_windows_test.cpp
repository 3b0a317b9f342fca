// The gauge windows (the progress value's run to full, the shared windows'
// operations and the loading window's release), the dictionary page's
// choice and page turns, and the wait cursor's phase.

#include "game/ui/loading_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<const CWindow*> g_detached;
std::vector<const CWindow*> g_attached;

class LoadingWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Create2DDrawList());
    g_detached.clear();
    g_attached.clear();
    services_->detachFrameWindow = [](CWindow* w) { g_detached.push_back(w); };
    services_->attachFrameWindow = [](CWindow* w) {
      g_attached.push_back(w);
      return true;
    };
  }
  void TearDown() override {
    SetProgressWindow(nullptr);
    CloseLoadingWindow();
    Release2DDrawList();
  }
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(LoadingWindowsTest, ProgressStepMovesTowardsTheTarget) {
  struct Case {
    int32_t value;
    float target;
    int32_t ticks, expected;
  };
  const Case cases[] = {
      {0, 0.5f, 1, 50},         {0, 0.5f, 2, 100},          {4950, 0.5f, 1, 4950},  // under 100 left: stalls
      {9990, 1.0f, 1, 10000},   {10000, 1.0f, 1, 10000},    {0, 2.0f, 1, 100},
      {5000, -3.0f, 1, 4950},   {0, 1e30f, 1, 100},         {50, -1e30f, 1, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CProgressWin::ProgressStep(c.value, c.target, c.ticks), c.expected)
        << c.value << " " << c.target << " " << c.ticks;
  }
}

TEST_F(LoadingWindowsTest, ProgressReachesExactlyFullAndStays) {
  CProgressWin win;
  SetProgressWindow(&win);
  win.target = 1.0f;
  EXPECT_FALSE(IsProgressDone());
  for (int32_t i = 0; i < 99; ++i) win.AfterUpdate();
  EXPECT_EQ(win.value, 9900);
  EXPECT_FALSE(IsProgressDone());
  for (int32_t i = 0; i < 5; ++i) win.AfterUpdate();
  EXPECT_EQ(win.value, kProgressFull);
  EXPECT_TRUE(IsProgressDone());
  EXPECT_EQ(win.phase, 104);
}

TEST_F(LoadingWindowsTest, SharedOperationsWithoutWindowsDoNothing) {
  ShowProgressWindow();
  HideProgressWindow();
  SetProgressWindowVisible(true);
  SetProgressState(true);
  SetLoadingProgress(2);
  CloseLoadingWindow();
  EXPECT_FALSE(IsProgressDone());
  EXPECT_FALSE(IsLoadingShown());
  EXPECT_FALSE(GetLoadingFlag());
  EXPECT_TRUE(g_attached.empty());
}

TEST_F(LoadingWindowsTest, ShowingMovesTheWindowToTheEndOfTheSlotsAndOpensIt) {
  CProgressWin win;
  SetProgressWindow(&win);
  win.value = 7000;
  win.target = 0.7f;
  win.phase = 30;
  SetProgressWindowVisible(true);
  EXPECT_EQ(win.value, 0);
  EXPECT_EQ(win.target, 0.0f);
  EXPECT_EQ(win.phase, 0);
  EXPECT_EQ(win.state, kWindowOpening);
  EXPECT_EQ(win.counter, 0);
  EXPECT_EQ(win.duration, kWindowOpenTicks);
  ASSERT_EQ(g_detached.size(), 1u);
  ASSERT_EQ(g_attached.size(), 1u);
  EXPECT_EQ(g_detached[0], &win);
  EXPECT_EQ(g_attached[0], &win);

  // Already opening: the opening is not restarted.
  win.counter = 5;
  ShowProgressWindow();
  EXPECT_EQ(win.counter, 5);

  SetProgressWindowVisible(false);
  EXPECT_EQ(win.state, kWindowClosed);
  SetProgressState(true);
  EXPECT_EQ(win.state, kWindowOpen);
  SetProgressState(false);
  EXPECT_EQ(win.state, kWindowClosed);
}

TEST_F(LoadingWindowsTest, LoadingProgressIsQuartersClamped) {
  auto* win = new CLoadingWin();
  SetLoadingWindow(win);
  struct Case {
    int32_t quarters;
    float target;
  };
  const Case cases[] = {{0, 0.0f}, {1, 0.25f}, {3, 0.75f}, {4, 1.0f}, {9, 1.0f}, {-2, 0.0f}, {INT32_MIN, 0.0f}};
  for (const Case& c : cases) {
    SetLoadingProgress(c.quarters);
    EXPECT_FLOAT_EQ(win->target, c.target) << c.quarters;
  }
}

TEST_F(LoadingWindowsTest, LoadingIsShownOutsideTheClosedAndIdleStates) {
  auto* win = new CLoadingWin();
  SetLoadingWindow(win);
  win->loadingFlag = 1;
  struct Case {
    int32_t state;
    bool shown;
  };
  const Case cases[] = {{kWindowClosed, false}, {kWindowIdle, false}, {kWindowOpening, true}, {kWindowOpen, true},
                        {kWindowClosing, true},  {kWindowBusy, true}};
  for (const Case& c : cases) {
    win->state = c.state;
    EXPECT_EQ(IsLoadingShown(), c.shown) << c.state;
    EXPECT_EQ(GetLoadingFlag(), c.shown) << c.state;
  }
}

TEST_F(LoadingWindowsTest, ClosingUnlinksTheMembersAndClearsTheWindow) {
  auto* win = new CLoadingWin();
  SetLoadingWindow(win);
  CLoadingDictWin page;
  CWindow music;
  AppendToChain(win, &page);
  AppendToChain(win, &music);
  CloseLoadingWindow();
  EXPECT_EQ(GetLoadingWindow(), nullptr);
  EXPECT_EQ(page.next, nullptr);
  EXPECT_EQ(music.next, nullptr);
  ASSERT_EQ(g_detached.size(), 1u);
}

TEST_F(LoadingWindowsTest, GaugeDrawsWithTheWindowAndHidesOnRequest) {
  CProgressWin progress;
  progress.state = kWindowClosed;
  progress.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  // Sliding: the gauge lies between the window's transform and its pop.
  OpenPartWindow(&progress, 4, false);
  progress.Draw();
  ASSERT_EQ(Get2DDrawListCount(), 3);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &progress.transform);
  EXPECT_TRUE(IsRangeQueued(&progress.gaugeFrame, &progress.gaugeFill + 1));
  EXPECT_EQ(Get2DDrawEntry(2)->first, &progress.closeTransform);
  // Open and at rest: the gauge alone.
  Reset2DDrawList();
  SetPartWindowShown(&progress, true);
  progress.motion = kWindowNoMotion;
  progress.Draw();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_TRUE(IsRangeQueued(&progress.gaugeFrame, &progress.gaugeFill + 1));

  Reset2DDrawList();
  CLoadingWin loading;
  loading.state = kWindowOpening;
  loading.hideGauge = 1;
  loading.Draw();
  EXPECT_TRUE(loading.gaugeFrame.IsHidden());
  EXPECT_TRUE(loading.gaugeFill.IsHidden());
  EXPECT_TRUE(IsRangeQueued(&loading.backdrop, &loading.backdrop + 1));
  EXPECT_EQ(loading.backdrop.x1, 1280.0f);
  EXPECT_EQ(loading.backdrop.y1, 720.0f);
  loading.hideGauge = 0;
  loading.Draw();
  EXPECT_FALSE(loading.gaugeFrame.IsHidden());
}

TEST_F(LoadingWindowsTest, TheLoadingWindowsOpeningAndClosingEndInItsDraw) {
  CLoadingWin loading;
  // Started at their end pose: one drawn frame ends each transition.
  OpenPartWindow(&loading, 4, true);
  loading.Draw();
  EXPECT_EQ(loading.state, kWindowOpen);
  EXPECT_TRUE(IsRangeQueued(&loading.backdrop, &loading.backdrop + 1));
  ClosePartWindow(&loading, 4, true);
  Reset2DDrawList();
  loading.Draw();
  EXPECT_EQ(loading.state, kWindowClosed);
  Reset2DDrawList();
  loading.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

bool AllExist(int32_t) { return true; }
bool NoneExist(int32_t) { return false; }
bool OnlyTwoExist(int32_t id) { return id == 5 || id == 700; }

TEST_F(LoadingWindowsTest, DictionaryChoiceTakesOfficerKindsFirst) {
  const int32_t preferred[] = {7, 83, -1, 7, 40};
  int32_t entries[kLoadingDictEntries];
  EXPECT_EQ(ChooseLoadingDictEntries(preferred, 5, &NoneExist, entries), 2);
  EXPECT_EQ(entries[0], 7);
  EXPECT_EQ(entries[1], 40);
  EXPECT_EQ(entries[2], -1);

  EXPECT_EQ(ChooseLoadingDictEntries(preferred, 5, &OnlyTwoExist, entries), 4);
  std::set<int32_t> rest(entries + 2, entries + 4);
  EXPECT_EQ(rest, (std::set<int32_t>{5, 700}));
  EXPECT_EQ(entries[4], -1);
}

TEST_F(LoadingWindowsTest, DictionaryChoiceFillsSixDistinctPageIds) {
  int32_t entries[kLoadingDictEntries];
  const int32_t preferred[] = {12};
  EXPECT_EQ(ChooseLoadingDictEntries(preferred, 1, &AllExist, entries), kLoadingDictEntries);
  EXPECT_EQ(entries[0], 12);
  std::set<int32_t> seen(entries, entries + kLoadingDictEntries);
  EXPECT_EQ(seen.size(), 6u);
  for (const int32_t id : entries) {
    EXPECT_TRUE((id >= 0 && id <= 82) || (id >= 100 && id <= 837)) << id;
  }
}

TEST_F(LoadingWindowsTest, NoValidEntryStillGivesSixRandomOfficerKinds) {
  int32_t entries[kLoadingDictEntries];
  SetRandomSeed(1);
  EXPECT_EQ(ChooseLoadingDictEntries(nullptr, 0, nullptr, entries), kLoadingDictEntries);
  std::set<int32_t> seen(entries, entries + kLoadingDictEntries);
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_LT(*seen.rbegin(), kDictOfficerKinds);
  EXPECT_GE(*seen.begin(), 0);
  int32_t again[kLoadingDictEntries];
  SetRandomSeed(1);
  ChooseLoadingDictEntries(nullptr, 0, &NoneExist, again);
  EXPECT_TRUE(std::equal(entries, entries + kLoadingDictEntries, again));

  // The generator written out: seed x 1103515245 + 12345, index (seed >> 16)
  // mod n, swapping from the end down; the first six of the shuffled kinds.
  int32_t kinds[kDictOfficerKinds];
  for (int32_t i = 0; i < kDictOfficerKinds; ++i) kinds[i] = i;
  uint32_t seed = 1;
  for (int32_t n = kDictOfficerKinds; n >= 2; --n) {
    seed = seed * 1103515245u + 12345u;
    std::swap(kinds[n - 1], kinds[(seed >> 16) % static_cast<uint32_t>(n)]);
  }
  EXPECT_TRUE(std::equal(entries, entries + kLoadingDictEntries, kinds));
}

TEST_F(LoadingWindowsTest, DictionaryPageTurnsEvery420TicksAndWraps) {
  CLoadingDictWin page;
  const int32_t ids[] = {3, 4, 5};
  page.SetEntries(ids, 3);
  EXPECT_EQ(page.entries[3], -1);
  const int32_t expected[] = {1, 2, 0, 1};
  for (const int32_t index : expected) {
    for (int32_t i = 0; i < kLoadingDictPageTicks - 1; ++i) page.OnUpdate();
    EXPECT_NE(page.entryIndex, index);
    page.OnUpdate();
    EXPECT_EQ(page.entryIndex, index);
    EXPECT_EQ(page.entryTicks, 0);
  }
  CLoadingDictWin empty;
  empty.SetEntries(nullptr, 9);
  EXPECT_EQ(empty.entryCount, 0);
  for (int32_t i = 0; i < kLoadingDictPageTicks; ++i) empty.OnUpdate();
  EXPECT_EQ(empty.entryIndex, 0);
}

TEST_F(LoadingWindowsTest, WaitCursorPhaseWrapsAt120AndQueuesItsSprites) {
  const int32_t start = GetWaitCursorPhase();
  for (int32_t i = 0; i < 120; ++i) StepWaitCursor();
  EXPECT_EQ(GetWaitCursorPhase(), start);
  StepWaitCursor();
  EXPECT_EQ(GetWaitCursorPhase(), (start + 1) % 120);
  EXPECT_GT(Get2DDrawListCount(), 0);
}

}  // namespace
