// The dialogue window: its open/close state table, the closing through
// both paths, the glyph reveal and fade, the message owner it takes and
// gives back, what its draw queues and the single shared instance.

#include "game/ui/message_window.h"

#include <gtest/gtest.h>

#include <climits>
#include <type_traits>
#include <vector>

#include "game/ui/draw_list_2d.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/ui_services.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_services.h"

namespace {

// The help windows take their pad handling from the menu window base.
static_assert(std::is_base_of_v<CDominyWindowBase, CSubOneLineHelpMessageWindow>);
static_assert(std::is_base_of_v<CDominyWindowBase, CSubStrKeyHelpMessageWindow>);
static_assert(std::is_base_of_v<CDominyWindowBase, CSubKeyHelpMessageWindow>);

// The service lambdas in SetUp capture nothing and can therefore only reach objects with static
// storage. Being global, both lists outlive a test and must be cleared before each one.
std::vector<int32_t> g_owners;
std::vector<bool> g_releases;

class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The windows queue their ranges on this list, so it has to exist before a test calls Draw. A
    // failed creation is fatal and the test body is then skipped.
    ASSERT_TRUE(Create2DDrawList());
    g_owners.clear();
    g_releases.clear();
    services_->setCurrentMessageOwner = [](int32_t id, bool) { g_owners.push_back(id); };
    services_->releaseCurrentMessage = [](bool immediate) { g_releases.push_back(immediate); };
  }
  // Runs before the fixture's members are destroyed, so the replaced services are still installed
  // while the shared window is released. The layer override is global state and is put back so
  // that no later test inherits it.
  void TearDown() override {
    ReleaseMessageWindow();
    DestroyDrawList();
    Set2DLayerOverride(kDrawLayerAll);
  }
  static void Run(CMessageWindow* w, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) w->Update();
  }
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(MessageWindowTest, OpenAndCloseSetTheStateFromWhereTheWindowIs) {
  struct Case {
    int32_t from, open, instant, expected;
  };
  // Closing depends on where the window is: from fully open it takes the normal closing state,
  // from opening or dimmed the early one. The instant flag skips the transition and lands directly
  // on open or closed.
  const Case cases[] = {
      {kMsgClosed, 1, 0, kMsgOpening}, {kMsgClosed, 1, 1, kMsgOpen},       {kMsgOpen, 0, 0, kMsgClosing},
      {kMsgOpening, 0, 0, kMsgClosingEarly}, {kMsgDimmed, 0, 0, kMsgClosingEarly}, {kMsgOpen, 0, 1, kMsgClosed},
      {kMsgOpening, 0, 1, kMsgClosed},
  };
  for (const Case& c : cases) {
    CMessageWindow w;
    w.msgState = c.from;
    // A leftover count that is not zero, so the check below proves that Open restarts the state's
    // timer, even when the change is instant.
    w.stateTicks = 5;
    w.Open(c.open, c.instant, 0);
    EXPECT_EQ(w.msgState, c.expected) << c.from << " " << c.open << " " << c.instant;
    EXPECT_EQ(w.stateTicks, 0);
  }
  // Every call above passed 0 as the last argument, and with that neither the take nor the release
  // of the message owner may be called.
  EXPECT_TRUE(g_owners.empty());
  EXPECT_TRUE(g_releases.empty());
}

TEST_F(MessageWindowTest, BothClosingPathsEndClosedAfterEightTicks) {
  // Opening leads into the early closing state and open into the normal one, so the two starts
  // cover both paths.
  for (const int32_t from : {kMsgOpening, kMsgOpen}) {
    CMessageWindow w;
    w.msgState = from;
    w.Open(0, 0, 0);
    // One tick short of the full length the window must still be closing, which pins the exact
    // tick and not just an upper limit.
    Run(&w, kWindowCloseTicks - 1);
    EXPECT_NE(w.msgState, kMsgClosed) << from;
    EXPECT_TRUE(w.IsInTransition());
    Run(&w, 1);
    EXPECT_EQ(w.msgState, kMsgClosed) << from;
    EXPECT_FALSE(w.IsInTransition());
  }
}

TEST_F(MessageWindowTest, TimedStatesMoveOnAtTheirLengths) {
  struct Case {
    int32_t from, ticks, to;
  };
  const Case cases[] = {
      {kMsgOpening, 12, kMsgOpen}, {kMsgDimming, 12, kMsgDimmed}, {kMsgBrightening, 8, kMsgOpen},
  };
  for (const Case& c : cases) {
    CMessageWindow w;
    w.msgState = c.from;
    // For opening, 11 updates leave the state alone and the twelfth moves it to open.
    Run(&w, c.ticks - 1);
    EXPECT_EQ(w.msgState, c.from);
    Run(&w, 1);
    EXPECT_EQ(w.msgState, c.to) << c.from;
  }
}

TEST_F(MessageWindowTest, OwnerIsTakenOnOpeningAndGivenBackOnClosing) {
  CMessageWindow w;
  w.Open(1, 0, 1);
  // The instant close needs no Update, so the release counted below comes from the Open call
  // itself.
  w.Open(0, 1, 1);
  ASSERT_EQ(g_owners.size(), 1u);
  EXPECT_EQ(g_owners[0], 2);
  EXPECT_EQ(g_releases.size(), 1u);
}

TEST_F(MessageWindowTest, TenGlyphsAreFullyShownAfterThirtyThreeTicks) {
  CMessageWindow w;
  w.glyphCount = 10;
  w.textState = kMsgTextRevealing;
  w.sheetRequested = 1;
  // Glyph i starts 3 x i ticks in and needs 6 ticks to reach full alpha. The last of ten, index 9,
  // is therefore done at 27 + 6 = 33, and at tick 32 it is still one step short.
  for (int32_t i = 0; i < 32; ++i) w.StepText(1);
  EXPECT_EQ(w.textState, kMsgTextRevealing);
  w.StepText(1);
  EXPECT_EQ(w.textState, kMsgTextShown);
  EXPECT_EQ(w.textTicks, 0);
  for (int32_t i = 0; i < 10; ++i) {
    EXPECT_FALSE(w.glyphs[i].IsHidden());
    EXPECT_EQ(w.glyphs[i].colour.a, 255) << i;
  }
  // Slots past the glyph count stay hidden even when the text is fully shown.
  EXPECT_TRUE(w.glyphs[10].IsHidden());
  // A glyph count past the block reveals as the whole block.
  EXPECT_EQ(CMessageWindow::RevealTicks(1 << 30), CMessageWindow::RevealTicks(kMsgGlyphs));
}

TEST_F(MessageWindowTest, RevealCounterStopsAtItsTopOnALongShownText) {
  CMessageWindow w;
  w.textState = kMsgTextShown;
  w.sheetRequested = 1;
  w.revealing = 1;
  // Adding 5 to this value would pass INT32_MAX, and signed overflow is undefined in C++. The
  // counter has to stop at the top, and the second step shows that it stays there.
  w.revealTicks = INT32_MAX - 2;
  w.StepText(5);
  EXPECT_EQ(w.revealTicks, INT32_MAX);
  w.StepText(5);
  EXPECT_EQ(w.revealTicks, INT32_MAX);
}

TEST_F(MessageWindowTest, BusyWhileMovingIdleWhenSettledWithoutVoice) {
  struct Row {
    int32_t state;
    bool busy;
  };
  // States 4 and 8 are given as plain numbers: 4 counts as settled, 8 as moving.
  const Row rows[] = {{kMsgClosed, false}, {kMsgOpening, true}, {kMsgClosing, true}, {kMsgOpen, false},
                      {4, false},          {kMsgDimming, true}, {kMsgBrightening, true}, {kMsgDimmed, false},
                      {8, true},           {kMsgClosingEarly, true}};
  for (const Row& row : rows) {
    CMessageWindow w;
    w.msgState = row.state;
    EXPECT_EQ(w.IsInTransition(), row.busy) << row.state;
  }
}

TEST_F(MessageWindowTest, RevealingGlyphsFadeInOneAfterAnother) {
  struct Case {
    int32_t ticks, glyph, alpha;
  };
  // f = ticks - 3 x glyph: nothing up to 0, f x 255 / 6 up to 5, full past.
  const Case cases[] = {{0, 0, 0}, {1, 0, 42}, {5, 0, 212}, {6, 0, 255}, {6, 1, 127}, {3, 1, 0}, {4, 1, 42}};
  for (const Case& c : cases) {
    CMessageWindow w;
    w.glyphCount = 4;
    w.textState = kMsgTextRevealing;
    w.textTicks = c.ticks;
    w.ApplyGlyphAlphas();
    // A glyph whose turn has not come is not hidden, it is drawn with alpha 0. At tick 3 glyph 1
    // has f = 0 and alpha 0, and at tick 6 it has f = 3 and alpha 3 x 255 / 6 = 127.
    EXPECT_FALSE(w.glyphs[c.glyph].IsHidden());
    EXPECT_EQ(w.glyphs[c.glyph].colour.a, c.alpha) << c.ticks << " " << c.glyph;
  }
}

TEST_F(MessageWindowTest, FadingTextGoesFromFullToNothingThenEnds) {
  CMessageWindow w;
  w.glyphCount = 3;
  w.textState = kMsgTextFading;
  w.ApplyGlyphAlphas();
  EXPECT_EQ(w.glyphs[0].colour.a, 255);
  int32_t last = 255;
  for (int32_t i = 1; i <= kMsgTextFadeOutTicks; ++i) {
    // Nothing sets sheetRequested in this test, so a fading text has to advance without it.
    w.StepText(1);
    // Strictly less on every tick: a fade that paused on one value or reached 0 early would fail
    // here.
    EXPECT_LT(w.glyphs[2].colour.a, last) << i;
    last = w.glyphs[2].colour.a;
  }
  EXPECT_EQ(last, 0);
  // Alpha reaches 0 on the last fade tick, and one more step ends the text and hides its glyphs.
  w.StepText(1);
  EXPECT_EQ(w.textState, kMsgTextNone);
  EXPECT_TRUE(w.glyphs[0].IsHidden());
}

TEST_F(MessageWindowTest, HeldOrWaitingTextShowsNoGlyph) {
  CMessageWindow held;
  held.glyphCount = 5;
  held.textState = kMsgTextShown;
  // Hold wins over the shown state: the glyphs are really hidden, whereas the text waiting for its
  // sheet below has alpha 0.
  held.hold = 1;
  held.ApplyGlyphAlphas();
  EXPECT_TRUE(held.glyphs[0].IsHidden());

  CMessageWindow waiting;
  waiting.glyphCount = 5;
  waiting.textState = kMsgTextWaitingSheet;
  waiting.ApplyGlyphAlphas();
  EXPECT_EQ(waiting.glyphs[0].colour.a, 0);
}

TEST_F(MessageWindowTest, HoldEndsAfterItsTicksOnceTheSheetIsDrawn) {
  CMessageWindow w;
  w.textState = kMsgTextShown;
  w.sheetRequested = 1;
  w.hold = 1;
  // The hold must survive all but the last of its ticks, and its counter returns to 0 when it ends
  // so that the next hold counts in full.
  for (int32_t i = 0; i < kMsgHoldTicks - 1; ++i) w.StepText(1);
  EXPECT_EQ(w.hold, 1);
  w.StepText(1);
  EXPECT_EQ(w.hold, 0);
  EXPECT_EQ(w.holdTicks, 0);
}

TEST_F(MessageWindowTest, ADrawnWindowQueuesThreeRangesOnLayerFour) {
  CMessageWindow closed;
  closed.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  EXPECT_EQ(closed.drawn, 0);

  for (const int32_t state : {kMsgOpen, kMsgOpening, kMsgClosing, kMsgDimmed, kMsgBrightening}) {
    // The queued entries point into the window that drew them, so the list is emptied before the
    // next window is built. It also makes the count of 3 belong to this state alone.
    Reset2DDrawList();
    CMessageWindow w;
    w.msgState = state;
    w.Draw();
    EXPECT_EQ(w.drawn, 1);
    ASSERT_EQ(Get2DDrawListCount(), 3) << state;
    // Ranges are half-open: the end is the address just past the last primitive, here one past a
    // single transform.
    EXPECT_TRUE(IsRangeQueued(&w.windowTransform, &w.windowTransform + 1));
    EXPECT_TRUE(IsRangeQueued(&w.glyphs[0], &w.glyphs[kMsgGlyphs]));
    EXPECT_TRUE(IsRangeQueued(&w.closingTransform, &w.closingTransform + 1));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Get2DDrawEntry(i)->layer, kMsgDrawLayer);
    // The window transform pushes what the closing one pops.
    EXPECT_NE(w.windowTransform.enable, 0) << state;
    EXPECT_EQ(w.closingTransform.enable, 0);
    // Draw must leave the global layer override as it found it, or later ranges from other windows
    // would land on the wrong layer.
    EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll);
  }
}

TEST_F(MessageWindowTest, DimmedWindowDrawsAtHalfFade) {
  CMessageWindow w;
  w.msgState = kMsgDimmed;
  w.Draw();
  EXPECT_FLOAT_EQ(w.windowTransform.fade, 0.5f);
}

TEST_F(MessageWindowTest, OnlyOneSharedWindowExists) {
  CMessageWindow* first = CreateMessageWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetMessageWindow(), first);
  // A second creation gives null and leaves the first window in place, so callers must fetch the
  // existing one through GetMessageWindow.
  EXPECT_EQ(CreateMessageWindow(), nullptr);
  EXPECT_EQ(GetMessageWindow(), first);
  ReleaseMessageWindow();
  EXPECT_EQ(GetMessageWindow(), nullptr);
}

// The shared window is made lazily by the scenes and then kept: the reset
// after the creation must leave nothing of a message behind, and its reveal
// timer runs from the first message on.
TEST_F(MessageWindowTest, TheResetAfterCreationLeavesTheWindowReadyForItsFirstMessage) {
  // A null window is passed straight back, so the result of a failed creation can be handed to the
  // reset directly.
  EXPECT_EQ(ResetMessageWindowState(nullptr), nullptr);
  CMessageWindow* w = CreateMessageWindow();
  ASSERT_NE(w, nullptr);
  // Each field gets a value other than its reset value, so one that the reset forgets shows up
  // below.
  w->msgState = kMsgOpen;
  w->stateTicks = 5;
  w->textState = kMsgTextShown;
  w->textTicks = 9;
  w->glyphCount = 12;
  w->voiceParam = 40;
  w->hold = 1;
  w->holdTicks = 30;
  w->revealTicks = 77;
  w->sheetRequested = 1;
  ASSERT_EQ(ResetMessageWindowState(w), w);
  EXPECT_EQ(w->msgState, kMsgClosed);
  EXPECT_EQ(w->stateTicks, 0);
  EXPECT_EQ(w->textState, kMsgTextNone);
  EXPECT_EQ(w->textTicks, 0);
  EXPECT_EQ(w->glyphCount, 0);
  // The reset value here is -1, not 0, unlike the counters around it.
  EXPECT_EQ(w->voiceParam, -1);
  EXPECT_EQ(w->hold, 0);
  EXPECT_EQ(w->holdTicks, 0);
  EXPECT_EQ(w->revealTicks, 0);
  EXPECT_EQ(w->sheetRequested, 0);
  EXPECT_EQ(w->revealing, 1);
  EXPECT_EQ(w->useCharacterTexture, 1);
  // A text fading out advances the reveal timer by the step's ticks.
  w->textState = kMsgTextFading;
  w->StepText(2);
  EXPECT_EQ(w->revealTicks, 2);
}

}  // namespace
