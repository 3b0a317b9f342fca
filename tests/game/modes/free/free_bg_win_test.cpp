/*
 * Checks that the background window starts a new motion only when the requested direction changes,
 * and that a restart without a picture hides its tiles and holds no texture.
 */
#include "game/modes/free/free_bg_win.h"

#include <gtest/gtest.h>

namespace {

TEST(FreeBgWinTest, OpenAndCloseIgnoreRepeatsAndKeepTheirMotion) {
  CFreeBgWin window;
  window.Open(1, 0, 0);
  EXPECT_EQ(window.state, kWindowOpening);
  EXPECT_EQ(window.duration, kWindowOpenTicks);
  EXPECT_EQ(window.dimKind, kNormal);
  // A new motion starts its counter at 0, so a 5 that survives the next call proves that the
  // repeat was ignored.
  window.counter = 5;
  window.Open(1, 0, 0);  // already opening: the slide goes on
  EXPECT_EQ(window.counter, 5);
  window.Open(0, 0, 0);
  EXPECT_EQ(window.state, kWindowClosing);
  EXPECT_EQ(window.duration, kWindowCloseTicks);
  EXPECT_EQ(window.counter, 0);
  window.counter = 3;
  window.Open(0, 0, 0);
  EXPECT_EQ(window.counter, 3);
}

TEST(FreeBgWinTest, WithoutAPictureTheTilesStayHiddenAndNothingIsHeld) {
  CFreeBgWin window;
  // The tiles are shown by hand first, so the check below proves that the restart hid them.
  for (CPrimSprt& tile : window.tiles) tile.SetHidden(false);
  // No archive is open: the picture is missing.
  EXPECT_EQ(window.RestartFromIdle(), 0);
  EXPECT_EQ(window.picture, nullptr);
  for (const CPrimSprt& tile : window.tiles) {
    EXPECT_EQ(tile.texture, nullptr);
    EXPECT_TRUE(tile.IsHidden());
  }
  window.CloseToIdle();
  EXPECT_EQ(window.state, kWindowIdle);
  EXPECT_EQ(window.picture, nullptr);
}

}  // namespace
