// The gauge windows (the progress value's run to full, the shared windows'
// operations and the loading window's release), the dictionary page's
// choice and page turns, and the wait cursor's phase.

#include "game/ui/loading_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/ui/loading_bgm_list.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_program_heap.h"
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
  // By now a CProgressWin registered from a test's own stack is gone, so the shared pointer is
  // dropped first. CloseLoadingWindow then releases a CLoadingWin that a test made with new,
  // handed over and does not delete itself.
  void TearDown() override {
    SetProgressWindow(nullptr);
    CloseLoadingWindow();
    DestroyDrawList();
  }
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(LoadingWindowsTest, ProgressStepMovesTowardsTheTarget) {
  struct Case {
    int32_t value;
    float target;
    int32_t ticks, expected;
  };
  // Below a full target a tick moves a hundredth of the remaining way, in whole numbers: from 0 to
  // 5000 that is 50, from 4950 it is 50 / 100 = 0. Ticks multiply the step, so two give 100 and
  // not 50 + 49. A full target rises by 100 per tick and is capped, as 9990 shows. Targets are
  // held to 0..1 first, so -3 pulls 5000 down by 50.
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
  // At 100 per update, 99 updates reach 9900 and the next one 10000; the four after that must
  // leave the value there. The phase goes on counting past full, hence 99 + 5 = 104 at the end.
  for (int32_t i = 0; i < 99; ++i) win.AfterUpdate();
  EXPECT_EQ(win.value, 9900);
  EXPECT_FALSE(IsProgressDone());
  for (int32_t i = 0; i < 5; ++i) win.AfterUpdate();
  EXPECT_EQ(win.value, kProgressFull);
  EXPECT_TRUE(IsProgressDone());
  EXPECT_EQ(win.phase, 104);
}

// Depends on no earlier test leaving a window registered, which TearDown sees to. With none, the
// operations attach nothing and the queries answer false.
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

  // Hiding goes to closed at once, with no closing phase. SetProgressState likewise switches
  // between open and closed directly, without the opening that showing starts.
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
  // The target is the count times 0.25, held to 0..1: 3 gives 0.75, 9 stops at 1, and INT32_MIN
  // ends at 0 like -2.
  const Case cases[] = {{0, 0.0f}, {1, 0.25f}, {3, 0.75f}, {4, 1.0f}, {9, 1.0f}, {-2, 0.0f}, {INT32_MIN, 0.0f}};
  for (const Case& c : cases) {
    SetLoadingProgress(c.quarters);
    EXPECT_FLOAT_EQ(win->target, c.target) << c.quarters;
  }
}

TEST_F(LoadingWindowsTest, LoadingIsShownOutsideTheClosedAndIdleStates) {
  auto* win = new CLoadingWin();
  SetLoadingWindow(win);
  // With the flag set throughout, GetLoadingFlag can turn false only through the window's state:
  // closed and idle mask it although the field still holds 1.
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
  // The members are locals, so closing may unlink them but must not delete them. Appending music
  // after page links the two, and that link has to be null again or page would keep a pointer to a
  // destroyed window.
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
  // The entries are the window's transform, the gauge and the closing transform. Frame and fill
  // make a single entry because they are queued as one range of adjacent sprites, which ends one
  // past the fill.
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
  // No update runs here: the draw itself moves the state from opening to open, and the one below
  // from closing to closed. After that a draw queues nothing.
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
// One id from each range the page can show, 0..82 and 100..837, so a fill that looked through just
// one of them would come up short.
bool OnlyTwoExist(int32_t id) { return id == 5 || id == 700; }

TEST_F(LoadingWindowsTest, DictionaryChoiceTakesOfficerKindsFirst) {
  // 83 is one past the last officer kind, -1 is no entry and the second 7 repeats the first, so 7
  // and 40 remain in their given order. They stay although NoneExist rejects every id, so the
  // predicate has no say over preferred kinds. Unused slots become -1.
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
  // The predicate accepts every number, so the bounds checked below come from the chooser itself:
  // 83..99 and ids past 837 must not be offered even when said to exist.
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
  // This fallback applies when nothing at all was found; with two preferred kinds and no existing
  // entry the count stays at two, as tested above. A null predicate acts like one that rejects
  // everything, which the second run from the same seed confirms.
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
  // Each draw swaps the last open place, n - 1, with one of the first n, so no kind can be lost or
  // doubled. n = 1 needs no draw, as it could swap only with itself.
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
    // One update short of a turn must leave the page alone; the next one advances it and restarts
    // the tick count. After index 2, the last of three, comes 0.
    for (int32_t i = 0; i < kLoadingDictPageTicks - 1; ++i) page.OnUpdate();
    EXPECT_NE(page.entryIndex, index);
    page.OnUpdate();
    EXPECT_EQ(page.entryIndex, index);
    EXPECT_EQ(page.entryTicks, 0);
  }
  CLoadingDictWin empty;
  // A null list overrides the count of 9, and with no entries a full page time must not move the
  // index.
  empty.SetEntries(nullptr, 9);
  EXPECT_EQ(empty.entryCount, 0);
  for (int32_t i = 0; i < kLoadingDictPageTicks; ++i) empty.OnUpdate();
  EXPECT_EQ(empty.entryIndex, 0);
}

TEST_F(LoadingWindowsTest, WaitCursorPhaseWrapsAt120AndQueuesItsSprites) {
  // The phase is shared and not reset between tests, so the checks are relative to where it
  // stands: 120 steps make a full turn, and from 119 the next step gives 0. Stepping also queues
  // the sprites, with no separate draw.
  const int32_t start = GetWaitCursorPhase();
  for (int32_t i = 0; i < 120; ++i) StepWaitCursor();
  EXPECT_EQ(GetWaitCursorPhase(), start);
  StepWaitCursor();
  EXPECT_EQ(GetWaitCursorPhase(), (start + 1) % 120);
  EXPECT_GT(Get2DDrawListCount(), 0);
}

}  // namespace

// ------------------------------------------------- the loading window's life

namespace {

std::vector<int32_t> g_loadSounds;
std::vector<int32_t> g_loadHelp;  // -1 for a release
bool g_loadEventScene = false;
int32_t g_loadDefaultMusic = -1;
std::vector<int32_t> g_loadStored;

void SetModeWords(uint32_t first, uint32_t second) {
  GetGameModeState()->flagsA.store(first);
  GetGameModeState()->flagsB.store(second);
}

class LoadingLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Create2DDrawList());
    SetFrameRate(1);
    g_loadSounds.clear();
    g_loadHelp.clear();
    g_loadStored.clear();
    g_loadEventScene = false;
    g_loadDefaultMusic = -1;
    services_->playSystemSe = [](int32_t id, float) { g_loadSounds.push_back(id); };
    services_->setCurrentMessageOwner = [](int32_t id, bool) { g_loadHelp.push_back(id); };
    services_->releaseCurrentMessage = [](bool) { g_loadHelp.push_back(-1); };
    services_->eventSceneRunning = []() { return g_loadEventScene; };
    services_->defaultBattleBgm = []() { return g_loadDefaultMusic; };
    services_->storeRealmLoadingBgm = [](int32_t music) { g_loadStored.push_back(music); };
    // The mode words and the chosen music are program-wide and outlive a test, so they are reset
    // here and again in TearDown.
    SetModeWords(0, 0);
    SetChosenLoadingBgm(-1);
  }
  void TearDown() override {
    CloseLoadingWindow();
    SetModeWords(0, 0);
    SetChosenLoadingBgm(-1);
    DestroyDrawList();
  }
  // Steps the shown window until its gauge is full; the number of steps.
  static int32_t StepToFull(CLoadingWin* window) {
    int32_t steps = 0;
    while (window->value < kProgressFull && steps < 20000) {
      StepLoadingWindow();
      ++steps;
    }
    return steps;
  }
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

}  // namespace

TEST(LoadingProgressStep, RisesByTheFractionsRuleAndNeverPassesTheLoad) {
  struct Case {
    int32_t progress;
    float fraction;
    int32_t ticks;
    int32_t next;
  };
  // Unlike ProgressStep, this one neither stalls nor falls. Each tick adds a hundredth of the
  // remaining way but at least 1: 4900 towards 5000 adds 1, and 4999 with three ticks is capped at
  // 5000. At 6000 with half loaded it stays where it is. A full fraction adds a flat 100 per tick,
  // and fractions outside 0..1 are held to that range.
  const Case cases[] = {
      {0, 1.0f, 1, 100},      {9950, 1.0f, 1, 10000}, {0, 1.0f, 2, 200},    {0, 0.5f, 1, 50},
      {0, 0.5f, 2, 100},      {4900, 0.5f, 1, 4901},  {4999, 0.5f, 3, 5000}, {5000, 0.5f, 1, 5000},
      {6000, 0.5f, 1, 6000},  {0, 0.0f, 1, 0},        {0, -3.0f, 1, 0},      {0, 7.0f, 1, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadingProgressStep(c.progress, c.fraction, c.ticks), c.next)
        << c.progress << " at " << c.fraction << " x" << c.ticks;
  }
  // A load that is done at once still fills in 100 ticks.
  int32_t value = 0, ticks = 0;
  while (value < kProgressFull) {
    value = LoadingProgressStep(value, 1.0f, 1);
    ++ticks;
  }
  EXPECT_EQ(ticks, 100);
}

TEST(LoadingHelpLine, FollowsThePageTheSayAndTheProgress) {
  struct Case {
    bool shown, canUse, realm, full, noConfirm;
    int32_t line;
  };
  // Lines come in pairs, the first for the shown page and the next number for the folded one. A
  // player who may act gets 74 while loading and 76 when full, or 396 when full in a realm game;
  // one who may not gets 78 and then 80, even in a realm game. noConfirm changes the line on a
  // full gauge, where -1 means none; before that 74 still applies.
  const Case cases[] = {
      {true, true, true, false, false, 74},   {true, true, true, true, false, 396},
      {false, true, true, false, false, 75},  {false, true, true, true, false, 397},
      {true, true, false, false, false, 74},  {true, true, false, true, false, 76},
      {false, true, false, false, false, 75}, {false, true, false, true, false, 77},
      {true, false, false, false, false, 78}, {true, false, true, true, false, 80},
      {false, false, false, false, false, 79}, {false, false, false, true, false, 81},
      {true, true, false, true, true, -1},    {true, true, false, false, true, 74},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadingHelpLine(c.shown, c.canUse, c.realm, c.full, c.noConfirm), c.line)
        << c.shown << c.canUse << c.realm << c.full << c.noConfirm;
  }
}

TEST_F(LoadingLifeTest, ThePlayerMayActOnlyInAnInteractiveLoadWithNothingHoldingIt) {
  struct Case {
    uint32_t first, second;
    bool eventScene;
    bool canUse;
  };
  // 0x800, 0x200 or 0x1000 in the first word is enough to allow it. 0x2 there, 0x100 or 0x1000 in
  // the second word, or a running event scene takes it away again. The two words do not share
  // meanings: 0x1000 allows in the first and blocks in the second, while 0x200 in the second does
  // not block.
  const Case cases[] = {
      {0, 0, false, false},           {0x800, 0, false, true},        {0x200, 0, false, true},
      {0x1000, 0, false, true},       {0x800 | 0x2, 0, false, false}, {0x800, 0x1000, false, false},
      {0x800, 0x100, false, false},   {0x800, 0x200, false, true},    {0x800, 0, true, false},
      {0x800000, 0, false, false},
  };
  for (const Case& c : cases) {
    SetModeWords(c.first, c.second);
    g_loadEventScene = c.eventScene;
    EXPECT_EQ(CanUseLoadingMenu(), c.canUse) << std::hex << c.first << " " << c.second << " " << c.eventScene;
  }
}

TEST_F(LoadingLifeTest, AnInteractiveLoadAsksForConfirmationOnceAndDecideCloses) {
  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CreateLoadingWindow(), window) << "one window for every load";
  SetModeWords(0x800, 0);
  ShowLoadingWindow();
  ASSERT_FALSE(g_loadHelp.empty());
  EXPECT_EQ(g_loadHelp.back(), 74);
  window->target = 1.0f;
  const uint32_t decide = 0x200000;
  StepLoadingWindow();
  HandleLoadingInput(decide);
  EXPECT_EQ(GetLoadingWinState().closing, 0) << "no decide before the gauge is full";
  // One step was already taken before the early decide, so 99 more make the 100 that fill the
  // gauge.
  EXPECT_EQ(StepToFull(window), 99);
  EXPECT_EQ(std::count(g_loadSounds.begin(), g_loadSounds.end(), kLoadingConfirmSe), 1);
  EXPECT_EQ(g_loadHelp.back(), 76);
  StepLoadingWindow();
  EXPECT_EQ(std::count(g_loadSounds.begin(), g_loadSounds.end(), kLoadingConfirmSe), 1) << "only on the first frame";
  // In this mode a full gauge does not close the window by itself; it waits for the player.
  EXPECT_EQ(GetLoadingWinState().closing, 0);
}

TEST_F(LoadingLifeTest, ANonInteractiveLoadClosesByItselfWithoutTheConfirmSound) {
  struct Case {
    uint32_t first;
    int32_t lastHelp;  // what the help line ends on
  };
  // 0x800000: released on the full frame; no say at all: the help line is
  // left as the show set it.
  const Case cases[] = {{0x800 | 0x800000, -1}, {0, 79 - 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    g_loadSounds.clear();
    g_loadHelp.clear();
    CLoadingWin* window = CreateLoadingWindow();
    ASSERT_NE(window, nullptr);
    SetModeWords(c.first, 0);
    ShowLoadingWindow();
    window->target = 1.0f;
    StepToFull(window);
    EXPECT_EQ(GetLoadingWinState().closing, 1);
    EXPECT_EQ(std::count(g_loadSounds.begin(), g_loadSounds.end(), kLoadingConfirmSe), 0);
    // 78 is the line for a shown page and a player who may not act. On a full gauge the rule would
    // give 80, so this also shows that the last step set no new line.
    EXPECT_EQ(g_loadHelp.back(), c.lastHelp);
    // CreateLoadingWindow hands out the same window again, so it is closed before the next case
    // shows it.
    HideLoadingWindow();
    EXPECT_EQ(window->state, kWindowClosed);
  }
}

TEST_F(LoadingLifeTest, ThePageButtonFoldsTheDictionaryOutsideTheRealm) {
  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  SetModeWords(0x800, 0);
  ShowLoadingWindow();
  HandleLoadingInput(kLoadingPageButton);
  EXPECT_EQ(GetLoadingWinState().dictionaryHidden, 1);
  EXPECT_EQ(g_loadHelp.back(), 75);
  EXPECT_EQ(g_loadSounds.back(), 0);
  HandleLoadingInput(kLoadingPageButton);
  EXPECT_EQ(GetLoadingWinState().dictionaryHidden, 0);
  EXPECT_EQ(g_loadHelp.back(), 74);
}

TEST_F(LoadingLifeTest, TheMusicDecisionPlaysTheChosenDefaultOrRandomMusic) {
  // No progress data and no BGM rows: nothing is playable.
  SetModeWords(0x800, 0);
  OnLoadingMusicDecided(kLoadingBgmRandomItem);
  EXPECT_EQ(GetChosenLoadingBgm(), -1) << "the random item with no music plays nothing";
  g_loadDefaultMusic = 615;
  OnLoadingMusicDecided(kLoadingBgmDefaultItem);
  EXPECT_EQ(GetChosenLoadingBgm(), 615) << "outside a realm game the battle's default music";
  OnLoadingMusicDecided(12);
  EXPECT_EQ(GetChosenLoadingBgm(), 12);
  EXPECT_TRUE(g_loadStored.empty()) << "the realm keeps only a realm game's choice";
  OnLoadingMusicDecided(900);
  EXPECT_EQ(GetChosenLoadingBgm(), 12) << "an item past the list changes nothing outside the realm";

  SetModeWords(0x1000, 0);
  OnLoadingMusicDecided(kLoadingBgmDefaultItem);
  EXPECT_EQ(GetChosenLoadingBgm(), -1) << "in a realm game the default item stops the music";
  OnLoadingMusicDecided(20);
  // Stopping the music is also a choice the realm keeps, so -1 is stored like a number. The log is
  // not cleared between decisions and shows each one once, in order.
  EXPECT_EQ(g_loadStored, (std::vector<int32_t>{-1, 20}));
  OnLoadingMusicDecided(kLoadingBgmRandomItem);
  EXPECT_EQ(GetChosenLoadingBgm(), -1) << "in a realm game the random item with no music stops the music";
  EXPECT_EQ(g_loadStored, (std::vector<int32_t>{-1, 20, -1}));
}

namespace {

// The currentFocusSlot stub hands out the address of this pointer, so the window code moves the
// focus by writing here.
CUIWindow* g_loadFocus = nullptr;

// The shared window with the pad block (decide 0x200000) and a focus slot.
class LoadingInputTest : public LoadingLifeTest {
 protected:
  void SetUp() override {
    LoadingLifeTest::SetUp();
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    g_loadFocus = nullptr;
    services_->currentFocusSlot = []() { return &g_loadFocus; };
    GetLoadingWinState().musicList = nullptr;
    GetLoadingWinState().musicSelection = nullptr;
  }
  // The list and selection a test sets are its own locals and already gone here, so both pointers
  // are cleared before the base TearDown closes the loading window.
  void TearDown() override {
    GetLoadingWinState().musicList = nullptr;
    GetLoadingWinState().musicSelection = nullptr;
    LoadingLifeTest::TearDown();
    DestroyPadStateBlock();
  }
  ScopedProgramHeap heap_{1u << 20};
};

constexpr uint32_t kDecideBit = 0x200000;

}  // namespace

TEST_F(LoadingInputTest, DecideClosesOnlyAtFullProgressAndOnlyOnce) {
  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  SetModeWords(0x800, 0);
  ShowLoadingWindow();
  window->target = 1.0f;
  StepLoadingWindow();
  HandleLoadingInput(kDecideBit);
  EXPECT_EQ(GetLoadingWinState().closing, 0) << "the gauge is not full yet";
  StepToFull(window);
  // Filling the gauge played the confirm sound; emptying the log leaves only what decide causes.
  g_loadSounds.clear();
  HandleLoadingInput(kDecideBit);
  EXPECT_EQ(GetLoadingWinState().closing, 1);
  EXPECT_EQ(g_loadSounds, std::vector<int32_t>{3});
  EXPECT_FALSE(GetLoadingWinState().dictionary->IsShown());
  // Both buttons are pressed at once, so neither decide nor the page button may get through once
  // closing is set.
  HandleLoadingInput(kDecideBit | kLoadingPageButton);
  EXPECT_EQ(g_loadSounds, std::vector<int32_t>{3}) << "a closing window takes no input";
}

TEST_F(LoadingInputTest, TheMusicButtonOpensTheListAndItsCloseGivesTheFocusBack) {
  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  SetModeWords(0x800, 0);
  ShowLoadingWindow();
  ASSERT_EQ(g_loadFocus, window);
  LoadingWinState& st = GetLoadingWinState();

  // No list to open: the button does nothing, the page stays.
  HandleLoadingInput(kLoadingMusicButton);
  EXPECT_EQ(st.musicListOpen, 0);
  EXPECT_TRUE(g_loadSounds.empty());
  EXPECT_EQ(g_loadFocus, window);

  CDominyWindowBase list;
  CDominyWindowBase selection;
  st.musicList = &list;
  st.musicSelection = &selection;
  // A static local can be used in a lambda without captures. It is zeroed separately because it
  // keeps its value if the test runs again in the same process.
  static int32_t opened = 0;
  opened = 0;
  st.openMusicList = [](CDominyWindowBase*) { ++opened; };
  HandleLoadingInput(kLoadingMusicButton);
  EXPECT_EQ(st.musicListOpen, 1);
  EXPECT_EQ(g_loadSounds, std::vector<int32_t>{3});
  EXPECT_EQ(g_loadFocus, &list);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(list.showPart.kind, 1);
  EXPECT_EQ(selection.showPart.kind, 2);
  EXPECT_EQ(st.dictionary->showPart.kind, kLoadingFoldKind);

  // Closing undoes the opening: the focus returns to the loading window, both music windows take
  // the fold kind, and the page comes back because dictionaryHidden is still 0.
  OnLoadingMusicClosed();
  EXPECT_EQ(st.musicListOpen, 0);
  EXPECT_EQ(g_loadFocus, window);
  EXPECT_EQ(list.showPart.kind, kLoadingFoldKind);
  EXPECT_EQ(selection.showPart.kind, kLoadingFoldKind);
  EXPECT_EQ(st.dictionary->showPart.kind, kTransitionFadeIn) << "the unfolded page comes back";
  // The state outlives the test and the fixture clears just the two window pointers, so the hook
  // is dropped here.
  st.openMusicList = nullptr;
}

TEST_F(LoadingInputTest, ClosingTheSharedWindowTakesItsFocusAway) {
  CLoadingWin* window = CreateLoadingWindow();
  ASSERT_NE(window, nullptr);
  // No mode bit is set, so even a load the player cannot act in takes the focus when shown, and
  // closing has to empty the slot again.
  ShowLoadingWindow();
  ASSERT_EQ(g_loadFocus, window);
  CloseLoadingWindow();
  EXPECT_EQ(g_loadFocus, nullptr) << "the screen would hand its input to a freed window";
}
