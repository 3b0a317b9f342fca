// The event script's message lines in the talk-line windows: a line takes
// the window of the talk system's current side as its message kind, which
// slides in, stays and slides out by the frame's ticks, the words staying
// busy until it has gone; the line's words and its cut; the 768-unit
// limit of its layout; a line or a spoken line taking the window over;
// the close of the event scene start and the reset; the draw through the
// window.

#include "game/battle/hud/battle_message_window.h"

#include <gtest/gtest.h>

#include <string>

#include "game/battle/hud/talk_line.h"
#include "game/battle/hud/talk_line_window.h"
#include "game/ui/text_layout.h"
#include "tests/support/hud_fixture.h"

namespace {

class BattleMessageWindowTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    window_ = Table().messageWindow;
    ASSERT_NE(window_, nullptr);
    ResetTalkSystem(&GetTalkSystem());
  }
  void TearDown() override {
    ResetTalkSystem(&GetTalkSystem());
    HudFixture::TearDown();
  }
  SubtitleWindow* Talk(int32_t side) { return Table().talkLineWindows[side]; }
  // One HUD frame of the windows: the talk-line windows, then the words.
  void Frame(int32_t ticks) {
    for (SubtitleWindow* w : Table().talkLineWindows) StepSubtitleWindow(w, false, ticks);
    StepBattleMessageWindow(window_);
  }

  BattleMessageWindow* window_ = nullptr;
};

// At 60 frames a second a line slides in over 8 frames, stays 128 and
// slides out over 8; at 30 frames a second each takes half the frames.
// The words are busy for the whole of it and free the frame the window
// closes. A spoken line would keep its window while its line shows; the
// message does not wait on it.
TEST_F(BattleMessageWindowTest, ALineSlidesInStaysAndSlidesOutByTheFrameTicksAndIsBusyUntilItHasGone) {
  for (const int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    for (const int32_t side : {0, 1}) {
      SCOPED_TRACE(side);
      GetTalkSystem().currentSide = side;
      EXPECT_FALSE(IsBattleMessageWindowBusy(window_));
      ShowBattleMessage(window_, 2, "Reinforcements arrive");
      EXPECT_TRUE(IsBattleMessageWindowBusy(window_));
      SubtitleWindow* w = Talk(side);
      EXPECT_EQ(w->state, SUBTITLE_SLIDING_IN);
      EXPECT_EQ(w->subtitle, 0) << "the window's message kind";
      EXPECT_EQ(Talk(1 - side)->state, SUBTITLE_HIDDEN) << "the other side's window is not used";

      const int32_t shown = 8 / ticks;
      const int32_t out = shown + 128 / ticks;
      const int32_t closed = out + 8 / ticks;
      for (int32_t frame = 1; frame <= closed; ++frame) {
        for (SubtitleWindow* each : Table().talkLineWindows) StepSubtitleWindow(each, true, ticks);
        StepBattleMessageWindow(window_);
        const int32_t want = frame < shown  ? SUBTITLE_SLIDING_IN
                             : frame < out  ? SUBTITLE_SHOWN
                             : frame < closed ? SUBTITLE_SLIDING_OUT
                                              : SUBTITLE_HIDDEN;
        ASSERT_EQ(w->state, want) << "frame " << frame;
        ASSERT_EQ(IsBattleMessageWindowBusy(window_), frame < closed) << "frame " << frame;
      }
    }
  }
}

// The words keep the line's selector and at most 119 bytes of its text; a
// null text is the empty line, still shown.
TEST_F(BattleMessageWindowTest, TheLineIsWrittenIntoTheWordsAndCutToTheTextArea) {
  struct Case {
    const char* name;
    std::string text;
    bool null;
    std::string kept;
  };
  const Case cases[] = {
      {"short", "Charge", false, "Charge"},
      {"cut", std::string(200, 'A'), false, std::string(kBattleMessageWindowTextBytes - 1, 'A')},
      {"exactly full", std::string(119, 'B'), false, std::string(119, 'B')},
      {"null", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowBattleMessage(window_, 4, c.null ? nullptr : c.text.c_str());
    EXPECT_EQ(window_->windowSelector, 4);
    EXPECT_EQ(std::string(window_->text), c.kept);
    EXPECT_TRUE(IsBattleMessageWindowBusy(window_));
    EXPECT_EQ(Talk(0)->state, SUBTITLE_SLIDING_IN);
  }
}

// A line breaks at 768 units, not at the 1,280 of a subtitle: a line
// between the two takes two lines, and the window is laid out for the
// width of its longest one.
TEST_F(BattleMessageWindowTest, ALineIsLaidOutAtMost768UnitsWide) {
  const TextPoint glyph{22.0f, 22.0f};
  TextSize size{0.0f, 0.0f};
  MeasureText("M", glyph, 6.0f, kBattleMessageTextWidth, &size);
  const float oneLine = size.height;
  std::string text;
  do {
    text += 'M';
    MeasureText(text.c_str(), glyph, 6.0f, kBattleMessageTextWidth, &size);
  } while (size.height <= oneLine && text.size() < size_t{kBattleMessageWindowTextBytes - 1});
  ASSERT_GT(size.height, oneLine) << "at 768 the line wraps";
  const TextSize at768 = size;
  MeasureText(text.c_str(), glyph, 6.0f, kTextMeasureLimit, &size);
  ASSERT_FLOAT_EQ(size.height, oneLine) << "at 1,280 it would not";

  ShowBattleMessage(window_, 0, text.c_str());
  EXPECT_FLOAT_EQ(window_->textHeight, at768.height);
  EXPECT_FLOAT_EQ(window_->textWidth, at768.width);
  EXPECT_LT(window_->textWidth, size.width);
}

// A line handed over while another shows takes its place and slides in
// from the start; a spoken line that takes the window over ends the
// message at once, so nothing waits on a line no longer shown.
TEST_F(BattleMessageWindowTest, ALaterLineRestartsTheWindowAndASpokenLineTakesItOver) {
  ShowBattleMessage(window_, 0, "first");
  for (int32_t f = 0; f < 50; ++f) Frame(1);
  ASSERT_EQ(Talk(0)->state, SUBTITLE_SHOWN);
  ShowBattleMessage(window_, 1, "second");
  EXPECT_EQ(std::string(window_->text), "second");
  EXPECT_EQ(Talk(0)->state, SUBTITLE_SLIDING_IN);
  EXPECT_EQ(Talk(0)->tick, 0);
  for (int32_t f = 1; f < 8 + 128 + 8; ++f) {
    Frame(1);
    ASSERT_TRUE(IsBattleMessageWindowBusy(window_)) << "frame " << f;
  }
  Frame(1);
  EXPECT_FALSE(IsBattleMessageWindowBusy(window_));

  ShowBattleMessage(window_, 0, "third");
  Frame(1);
  ShowSubtitle(Talk(0), 0, "spoken", 0);
  EXPECT_TRUE(IsBattleMessageWindowBusy(window_));
  Frame(1);
  EXPECT_FALSE(IsBattleMessageWindowBusy(window_));
  EXPECT_EQ(Talk(0)->state, SUBTITLE_SLIDING_IN) << "the spoken line keeps the window";
}

// The event scene's start takes the line away at once and frees the
// words; a spoken line in the window is left alone. The battle start's
// reset forgets the line. None of them minds a missing window, and
// without its talk-line window a line shows nowhere and nothing waits.
TEST_F(BattleMessageWindowTest, ClosingAtOnceTheResetAndMissingWindows) {
  ShowBattleMessage(window_, 3, "line");
  for (int32_t f = 0; f < 20; ++f) Frame(1);
  CloseBattleMessageWindow(window_);
  EXPECT_EQ(Talk(0)->state, SUBTITLE_HIDDEN);
  EXPECT_FALSE(IsBattleMessageWindowBusy(window_));

  ShowSubtitle(Talk(0), 0, "spoken", 0);
  CloseBattleMessageWindow(window_);
  EXPECT_EQ(Talk(0)->state, SUBTITLE_SLIDING_IN);

  ShowBattleMessage(window_, 3, "line");
  ResetBattleMessageWindow(window_);
  EXPECT_FALSE(IsBattleMessageWindowBusy(window_));
  EXPECT_EQ(window_->windowSelector, 0);
  EXPECT_EQ(window_->text[0], '\0');

  SubtitleWindow* kept = Talk(1);
  Table().talkLineWindows[1] = nullptr;
  GetTalkSystem().currentSide = 1;
  ShowBattleMessage(window_, 2, "nowhere");
  EXPECT_FALSE(IsBattleMessageWindowBusy(window_));
  Table().talkLineWindows[1] = kept;

  ShowBattleMessage(nullptr, 0, "x");
  StepBattleMessageWindow(nullptr);
  DrawBattleMessageWindow(nullptr, 0);
  CloseBattleMessageWindow(nullptr);
  ResetBattleMessageWindow(nullptr);
  EXPECT_FALSE(IsBattleMessageWindowBusy(nullptr));
}

}  // namespace
