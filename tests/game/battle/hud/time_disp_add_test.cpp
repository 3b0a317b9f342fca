// The time-added pop-up: its text, its three-second show and its close.

#include "game/battle/hud/time_disp_add.h"

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_sprt.h"
#include "tests/game/battle/hud/hud_timer_fixture.h"

namespace {

// The seconds split into minutes and a remainder, and only the minutes are capped. 59999 is 999
// minutes 59 seconds; 60000 is 1000 minutes 0 seconds, so it shows 999:00. 4000000000 is 66666666
// minutes and 40 seconds, which leaves 999:40.
TEST(TimeAddedText, SignedMinutesCappedAt999AndTwoDigitSeconds) {
  struct Case {
    uint32_t seconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "+0:00.00"},        {5, "+0:05.00"},         {125, "+2:05.00"},       {600, "+10:00.00"},
      {59999, "+999:59.00"},  {60000, "+999:00.00"},   {4000000000u, "+999:40.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    char out[kTimeAddedTextBytes];
    ComposeTimeAddedText(c.seconds, "%s:%s.%s", out);
    EXPECT_STREQ(out, c.expected);
  }
  // The composed text holds at most 23 characters, and a missing format
  // gives the empty text.
  char out[kTimeAddedTextBytes];
  // Three pieces fill the format: "+2", "05" and "00", six characters. The twelve placeholders
  // left over add nothing.
  EXPECT_EQ(ComposeTimeAddedText(125, "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s", out), 6);
  // The literal part alone is 28 characters with its space, so the text is cut at 23 before the
  // placeholder is reached.
  EXPECT_EQ(ComposeTimeAddedText(125, "0123456789abcdefghijklmnopq %s", out), 23);
  EXPECT_EQ(ComposeTimeAddedText(125, nullptr, out), 0);
  EXPECT_STREQ(out, "");
}

using TimeAddedWindow = HudTimerTest;

// A full cycle lasts 180 ticks whatever the frame rate: 180 frames at 60
// frames per second, 90 at 30.
TEST_F(TimeAddedWindow, ShowsForThreeSecondsThenCloses) {
  struct Case {
    int32_t ticksPerFrame;
    int32_t framesShown;
  };
  for (const Case& c : {Case{1, 180}, Case{2, 90}}) {
    SCOPED_TRACE(c.ticksPerFrame);
    ASSERT_TRUE(SetFrameRate(c.ticksPerFrame));
    CTimeDispAdd popup;
    EXPECT_EQ(popup.state, kWindowIdle);
    // A new pop-up starts with its show time already used up, so the time has to be set to 0
    // before opening to get a full show.
    EXPECT_EQ(popup.shownTime, kTimeAddedShowTicks);
    popup.seconds = 90;
    popup.shownTime = 0;
    popup.SetText();
    EXPECT_FALSE(popup.text.IsHidden());
    EXPECT_EQ(popup.Open(true), kWindowOpening);
    EXPECT_EQ(popup.motion, 4);
    // One frame short of the full show: 179 ticks at one tick per frame, 178 at two. The window
    // must still be opening here, so that the single Update below is what closes it.
    for (int32_t i = 0; i < c.framesShown - 1; ++i) popup.Update();
    EXPECT_EQ(popup.state, kWindowOpening);
    // The counter stops at the opening length although the updates go on far past it.
    EXPECT_EQ(popup.counter, kWindowOpenTicks);
    popup.Update();
    EXPECT_EQ(popup.shownTime, kTimeAddedShowTicks);
    EXPECT_EQ(popup.state, kWindowClosing);
    EXPECT_EQ(popup.motion, 3);
    EXPECT_EQ(popup.duration, kWindowCloseTicks);
    // Updating past the end of the closing motion holds the counter at its limit and does not
    // bring the window back to idle.
    for (int32_t i = 0; i < 20; ++i) popup.Update();
    EXPECT_EQ(popup.state, kWindowClosing);
    EXPECT_EQ(popup.counter, kWindowCloseTicks);
  }
}

TEST_F(TimeAddedWindow, OpeningTwiceOrClosingTwiceChangesNothingAndResetEndsTheCycle) {
  CTimeDispAdd popup;
  popup.shownTime = 0;
  popup.Open(true);
  for (int32_t i = 0; i < 5; ++i) popup.Update();
  // A second Open during the opening must not restart the motion, so the counter and the show time
  // both keep the 5 ticks run so far.
  EXPECT_EQ(popup.Open(true), kWindowOpening);
  EXPECT_EQ(popup.counter, 5);
  EXPECT_EQ(popup.shownTime, 5);

  popup.seconds = 30;
  // Reset ends the show by setting the show time to its limit. The state changes only in the next
  // Update, which sees the time used up and starts the closing.
  popup.Reset();
  EXPECT_EQ(popup.seconds, 0u);
  EXPECT_EQ(popup.shownTime, kTimeAddedShowTicks);
  popup.Update();
  EXPECT_EQ(popup.state, kWindowClosing);
  popup.Update();
  EXPECT_EQ(popup.Open(false), kWindowClosing);
  // Of the two updates after Reset, the first only switches to closing and the second counts 1.
  // Open(false) on a closing window leaves that count alone.
  EXPECT_EQ(popup.counter, 1);

  popup.ReturnToIdle();
  EXPECT_EQ(popup.state, kWindowIdle);
  EXPECT_EQ(popup.counter, 0);
  EXPECT_EQ(popup.motion, kWindowNoMotion);
  EXPECT_TRUE(popup.text.IsHidden());
}

// What the pop-up puts on the draw list: its transform, its text and the
// closing transform, on the override layer when one is set; nothing while
// it is idle or the list is full.
TEST_F(TimeAddedWindow, DrawQueuesTheTextBetweenItsTransforms) {
  struct Case {
    bool open;
    int32_t override;
    int32_t filled;
    int32_t pushed;
    int32_t layer;
  };
  const Case cases[] = {
      {true, -1, 0, 3, kDrawLayerAll},
      {true, 3, 0, 3, 3},
      {false, 3, 0, 0, 0},
      {true, -1, kDrawListCapacity, 0, 0},
  };
  // The draw list stores addresses, so the filler is static and its address stays valid between
  // cases.
  static const CPrimSprt filler;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.open << " " << c.override << " " << c.filled);
    Reset2DDrawList();
    // An entry is a half-open range from first to one past the last, here a single primitive.
    for (int32_t i = 0; i < c.filled; ++i) PushDrawEntry(&filler, &filler + 1, 0);
    Set2DLayerOverride(c.override);
    CTimeDispAdd popup;
    if (c.open) {
      popup.shownTime = 0;
      popup.SetText();
      popup.Open(true);
    }
    popup.Draw();
    // The filler entries are subtracted, so only what Draw added is counted.
    ASSERT_EQ(Get2DDrawListCount() - c.filled, c.pushed);
    // With nothing pushed, the first entries are absent or belong to the filler, so there is
    // nothing of the pop-up to check.
    if (c.pushed == 0) continue;
    EXPECT_EQ(Get2DDrawEntry(0)->first, &popup.transform);
    EXPECT_EQ(Get2DDrawEntry(1)->first, &popup.text);
    EXPECT_EQ(Get2DDrawEntry(1)->end, &popup.text + 1);
    EXPECT_EQ(Get2DDrawEntry(1)->layer, c.layer);
    EXPECT_EQ(Get2DDrawEntry(2)->first, &popup.closeTransform);
  }
}

}  // namespace
