#include "game/modes/free/free_bg_win.h"

#include <gtest/gtest.h>

namespace {

TEST(FreeBgWinTest, OpenAndCloseIgnoreRepeatsAndKeepTheirMotion) {
  CFreeBgWin window;
  window.Open(1, 0, 0);
  EXPECT_EQ(window.state, kWindowOpening);
  EXPECT_EQ(window.duration, kWindowOpenTicks);
  EXPECT_EQ(window.dimKind, kNormal);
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

TEST(FreeBgWinTest, TilesCoverThreeRowsOfFiveWithoutAPicture) {
  CFreeBgWin window;
  // No archive is open: the picture is missing and the tiles stay plain.
  EXPECT_EQ(window.RestartFromIdle(), 0);
  EXPECT_EQ(window.picture, nullptr);
  for (int32_t i = 0; i < kFreeBgTiles; ++i) {
    EXPECT_EQ(window.tiles[i].texture, nullptr);
    EXPECT_FLOAT_EQ(window.tiles[i].x0, (i % 5) * kFreeBgTileSize) << i;
    EXPECT_FLOAT_EQ(window.tiles[i].y0, (i / 5) * kFreeBgTileSize) << i;
    EXPECT_FLOAT_EQ(window.tiles[i].x1 - window.tiles[i].x0, kFreeBgTileSize);
  }
  window.CloseToIdle();
  EXPECT_EQ(window.state, kWindowIdle);
  EXPECT_EQ(window.picture, nullptr);
}

}  // namespace
