// The battle message window: a line opens its box, holds, and the box
// closes by itself, the window staying busy until it has closed; the line's
// words and its cut; the wider line limit of the battle's lines; a line
// handed over while another shows; the close of the event scene start.

#include "game/battle/hud/battle_message_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/ui/text_layout.h"

namespace {

// The box animations of the message box itself.
constexpr int32_t kOpenTicks = kFreeWinOpenTicks;
constexpr int32_t kCloseTicks = kFreeWinCloseTicks;

// At 60 frames a second a line takes 12 frames to open, holds 128 and
// closes in 10; at 30 frames a second each takes half the frames. The
// window is busy for the whole of it and free the frame the box closes.
TEST(BattleMessageWindowTest, ALineOpensHoldsAndClosesAndTheWindowIsBusyUntilItHasClosed) {
  for (const int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    auto window = std::make_unique<BattleMessageWindow>();
    EXPECT_FALSE(IsBattleMessageWindowBusy(window.get()));
    ShowBattleMessage(window.get(), 2, "Reinforcements arrive");
    EXPECT_TRUE(IsBattleMessageWindowBusy(window.get()));
    EXPECT_EQ(window->box.state, kUiOpening);

    const int32_t opened = kOpenTicks / ticks;
    const int32_t closing = opened + kBattleMessageHoldTicks / ticks;
    const int32_t closed = closing + kCloseTicks / ticks;
    for (int32_t frame = 1; frame <= closed; ++frame) {
      StepBattleMessageWindow(window.get(), ticks);
      const int32_t want = frame < opened ? kUiOpening : frame < closing ? kUiShown : frame < closed ? kUiClosing
                                                                                                         : kUiHidden;
      ASSERT_EQ(window->box.state, want) << "frame " << frame;
      ASSERT_EQ(IsBattleMessageWindowBusy(window.get()), frame < closed) << "frame " << frame;
    }
    // A closed window stays closed and free.
    StepBattleMessageWindow(window.get(), ticks);
    EXPECT_EQ(window->box.state, kUiHidden);
    EXPECT_FALSE(IsBattleMessageWindowBusy(window.get()));
  }
}

// The window keeps the line's selector and at most 119 bytes of its text,
// which its box lays out; a null text is the empty line, still shown.
TEST(BattleMessageWindowTest, TheLineIsWrittenIntoTheWindowAndCutToItsTextArea) {
  struct Case {
    const char* name;
    std::string text;
    bool null;
    std::string kept;
  };
  const std::string longText(200, 'A');
  const Case cases[] = {
      {"short", "Charge", false, "Charge"},
      {"cut", longText, false, std::string(kBattleMessageWindowTextBytes - 1, 'A')},
      {"exactly full", std::string(119, 'B'), false, std::string(119, 'B')},
      {"null", "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_unique<BattleMessageWindow>();
    ShowBattleMessage(window.get(), 4, c.null ? nullptr : c.text.c_str());
    EXPECT_EQ(window->windowSelector, 4);
    EXPECT_EQ(std::string(window->text), c.kept);
    EXPECT_EQ(window->box.textCount, static_cast<int32_t>(c.kept.size()));
    EXPECT_EQ(window->box.text, window->text) << "the box shows the window's own copy";
    EXPECT_TRUE(IsBattleMessageWindowBusy(window.get()));
  }
}

// A battle line breaks at 768 units, not at the 640 of other message
// boxes: a line between the two stays on one line, and the box around it
// is one line high and centred on the screen.
TEST(BattleMessageWindowTest, ALineIsLaidOutUpTo768UnitsWideInACentredBox) {
  const TextPoint glyph{22.0f, 22.0f};
  TextSize size{0.0f, 0.0f};
  MeasureText("M", glyph, 4.0f, kBattleMessageTextWidth, &size);
  const float oneLine = size.height;
  // The shortest line that the other boxes' limit would wrap.
  std::string text;
  do {
    text += 'M';
    MeasureText(text.c_str(), glyph, 4.0f, kFreeWinTextWidth, &size);
  } while (size.height <= oneLine && text.size() < size_t{kBattleMessageWindowTextBytes - 1});
  ASSERT_GT(size.height, oneLine) << "at 640 the line wraps";
  MeasureText(text.c_str(), glyph, 4.0f, kBattleMessageTextWidth, &size);
  ASSERT_FLOAT_EQ(size.height, oneLine) << "the test line must lie between the two limits";

  auto window = std::make_unique<BattleMessageWindow>();
  ShowBattleMessage(window.get(), 0, text.c_str());
  const FrameRect& box = window->box.frame;
  EXPECT_FLOAT_EQ(box.height, oneLine + 88.0f);
  EXPECT_GT(box.width, kFreeWinTextWidth + 88.0f);
  EXPECT_FLOAT_EQ(box.x, (1280.0f - box.width) * 0.5f);
  EXPECT_FLOAT_EQ(box.y, (720.0f - box.height) * 0.5f);
  const int32_t count = static_cast<int32_t>(text.size());
  ASSERT_EQ(window->box.textCount, count);
  EXPECT_FLOAT_EQ(window->box.glyphs[count - 1].y0, window->box.glyphs[0].y0) << "the glyphs stand on one line";
}

// A line handed over while another shows takes its place: an open box
// holds the new line from the start, a closing box opens again, and the
// window stays busy throughout.
TEST(BattleMessageWindowTest, ANewLineWhileAnotherShowsHoldsFromTheStart) {
  struct Case {
    const char* name;
    int32_t framesBefore;  // frames of the first line before the second
  };
  const int32_t open = kOpenTicks;
  const Case cases[] = {
      {"while opening", 3},
      {"while open", open + 50},
      {"while closing", open + kBattleMessageHoldTicks + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_unique<BattleMessageWindow>();
    ShowBattleMessage(window.get(), 0, "first");
    for (int32_t f = 0; f < c.framesBefore; ++f) StepBattleMessageWindow(window.get(), 1);
    const bool wasOpen = window->box.state == kUiShown;
    ShowBattleMessage(window.get(), 1, "second");
    EXPECT_EQ(std::string(window->text), "second");
    EXPECT_NE(window->box.state, kUiClosing);
    // A box not open opens again from the start; an open one stays open.
    const int32_t toOpen = wasOpen ? 0 : open;
    const int32_t held = toOpen + kBattleMessageHoldTicks;
    for (int32_t f = 1; f < held; ++f) {
      StepBattleMessageWindow(window.get(), 1);
      ASSERT_NE(window->box.state, kUiClosing) << "frame " << f;
    }
    StepBattleMessageWindow(window.get(), 1);
    EXPECT_EQ(window->box.state, kUiClosing);
    for (int32_t f = 0; f < kCloseTicks; ++f) {
      EXPECT_TRUE(IsBattleMessageWindowBusy(window.get()));
      StepBattleMessageWindow(window.get(), 1);
    }
    EXPECT_FALSE(IsBattleMessageWindowBusy(window.get()));
  }
}

// The event scene's start closes the line at once and frees the window;
// the battle start's reset also forgets the line. Neither, nor any other
// operation, minds a missing window.
TEST(BattleMessageWindowTest, ClosingAtOnceAndTheResetFreeTheWindow) {
  auto window = std::make_unique<BattleMessageWindow>();
  ShowBattleMessage(window.get(), 3, "line");
  for (int32_t f = 0; f < 20; ++f) StepBattleMessageWindow(window.get(), 1);
  CloseBattleMessageWindow(window.get());
  EXPECT_EQ(window->box.state, kUiHidden);
  EXPECT_FALSE(IsBattleMessageWindowBusy(window.get()));

  ShowBattleMessage(window.get(), 3, "line");
  ResetBattleMessageWindow(window.get());
  EXPECT_EQ(window->box.state, kUiHidden);
  EXPECT_FALSE(IsBattleMessageWindowBusy(window.get()));
  EXPECT_EQ(window->windowSelector, 0);
  EXPECT_EQ(window->text[0], '\0');
  // A reset window opens again with the next line.
  ShowBattleMessage(window.get(), 1, "again");
  EXPECT_EQ(window->box.state, kUiOpening);

  ShowBattleMessage(nullptr, 0, "x");
  StepBattleMessageWindow(nullptr, 1);
  DrawBattleMessageWindow(nullptr);
  CloseBattleMessageWindow(nullptr);
  ResetBattleMessageWindow(nullptr);
  EXPECT_FALSE(IsBattleMessageWindowBusy(nullptr));
}

}  // namespace
