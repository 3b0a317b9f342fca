// The battle clock, the side balance gauge and the timer window's life.

#include "game/battle/hud/battle_timer_window.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/battle/hud/hud_timer_fixture.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Checks that the battle timer turns frame counts and side shares into clock text, colours,
// visibility and gauge geometry. Most cases follow the window's own path: SetClock fills the
// game-mode state, UpdateBattleTimerWindow derives the window's values from it and from the battle
// data block, and DrawBattleTimerWindow turns those values into sprites and a draw-list entry. An
// update must therefore come before a draw whose values matter. The formatter, the colour and
// visibility rules and the gauge drawing are also called directly, so their limits can be tested
// apart from the window.
TEST(BattleClockText, MinutesCappedSecondsAndHundredthsFollowTheValue) {
  struct Case {
    uint32_t frames;
    const char* expected;
  };
  // Sixty frames make a second, and hundredths are cut, not rounded: 59 frames give 59 * 100 / 60
  // = 98. Only the minutes are capped, so 1,000 minutes and 59 frames read 999:00.98. The largest
  // value here leaves 1,694 frames past its last whole minute, which is 28 seconds and 14 frames,
  // hence 28.23.
  const Case cases[] = {
      {0, "00:00.00"},
      {30, "00:00.50"},
      {59, "00:00.98"},
      {60, "00:01.00"},
      {125 * 60 + 30, "02:05.50"},
      {3600 * 999 + 59 * 60 + 59, "999:59.98"},
      {3600 * 1000 + 59, "999:00.98"},
      {0xFFFFFFFEu, "999:28.23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    char out[kBattleClockTextBytes];
    FormatBattleClock(c.frames, "%s:%s.%s", out, sizeof out);
    EXPECT_STREQ(out, c.expected);
  }
}

using BattleTimer = HudTimerTest;

// The clock's values, whether it shows and its colour, from the game-mode
// state's words.
TEST_F(BattleTimer, ClockShowsElapsedOrRemainingTimeNearTheEndOrAlways) {
  struct Case {
    const char* name;
    uint32_t limit;
    uint32_t elapsed;
    int32_t mode;
    uint8_t nearEnd;
    uint32_t remaining;
    uint32_t display;
    bool visible;
    int32_t colour;
  };
  // Mode 1 displays elapsed time and the other modes shown display what remains, but the colour
  // follows the remaining time in every mode. Without a limit the remaining time is 0, which gives
  // colour 10 although the clock is hidden. Elapsed time beyond the limit must stop at 0, because
  // 36000 - 36100 in unsigned arithmetic would wrap to a huge value. In mode 0 the clock needs
  // both the flag and at most 18,000 frames left.
  const Case cases[] = {
      {"no limit, even in mode 1", kGameModeNoTimeLimit, 100, 1, 1, 0, 100, false, 10},
      {"no limit, always shown mode", kGameModeNoTimeLimit, 100, 2, 1, 0, 0, false, 10},
      {"past the limit: zero, last colour", 36000, 36100, 2, 1, 0, 0, true, 10},
      {"18,000 left near the end", 20000, 2000, 0, 1, 18000, 18000, true, 1},
      {"18,001 left near the end", 20001, 2000, 0, 1, 18001, 18001, false, 1},
      {"near the end without the flag", 20000, 2000, 0, 0, 18000, 18000, false, 1},
      {"17,999 left", 20000, 2001, 0, 1, 17999, 17999, true, 11},
      {"10,799 left", 20000, 9201, 0, 1, 10799, 10799, true, 10},
      {"counting up, coloured by what is left", 36000, 600, 1, 1, 35400, 600, true, 1},
      {"counting up near the end", 36000, 30000, 1, 1, 6000, 30000, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetClock(c.limit, c.elapsed, c.mode);
    BattleTimerWindow window;
    ResetBattleTimerWindow(&window);
    // Set after the reset, which puts this flag back to 1 and would otherwise undo the cases that
    // need 0.
    window.shownNearEnd = c.nearEnd;
    UpdateBattleTimerWindow(&window);
    EXPECT_EQ(window.remainingFrames, c.remaining);
    EXPECT_EQ(window.displayFrames, c.display);
    EXPECT_EQ(IsBattleClockVisible(c.limit, c.mode, c.nearEnd != 0, window.remainingFrames), c.visible);
    EXPECT_EQ(BattleClockColour(window.remainingFrames, 1), c.colour);

    Reset2DDrawList();
    DrawBattleTimerWindow(&window);
    EXPECT_EQ(window.clockFrame.IsHidden(), !c.visible);
    EXPECT_EQ(window.clockText.IsHidden(), !c.visible);
    // A hidden clock still leaves one entry in the list: visibility is held by the sprites, while
    // the entry spans the whole block up to one past the last gauge sprite.
    ASSERT_EQ(Get2DDrawListCount(), 1);
    EXPECT_EQ(Get2DDrawEntry(0)->first, &window.clockFrame);
    EXPECT_EQ(Get2DDrawEntry(0)->end, window.gauge + kBalanceGaugeSprites);
  }
  // The time box colours its calm time 4 where the HUD uses 1.
  EXPECT_EQ(BattleClockColour(18000, 4), 4);
  EXPECT_EQ(BattleClockColour(17999, 4), 11);
}

TEST_F(BattleTimer, DrawsNothingInADemoBattleOrWithTheClockOffFlag) {
  // Either bit alone must stop the draw. The clock is set to mode 2 with a limit, so it would show
  // if the flag were ignored.
  for (uint32_t flag : {0x2u, 0x2000000u}) {
    SCOPED_TRACE(flag);
    SetClock(36000, 0, 2);
    GetGameModeState()->flagsA.store(flag);
    BattleTimerWindow window;
    ResetBattleTimerWindow(&window);
    UpdateBattleTimerWindow(&window);
    Reset2DDrawList();
    Set2DLayerOverride(3);
    DrawBattleTimerWindow(&window);
    EXPECT_EQ(Get2DDrawListCount(), 0);
  }
  // With the flags cleared the same call adds its entry, and that entry takes the overriding
  // layer.
  GetGameModeState()->flagsA.store(0);
  BattleTimerWindow window;
  Reset2DDrawList();
  Set2DLayerOverride(3);
  DrawBattleTimerWindow(&window);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 3);
}

// The fill covers 134 units x each side's share out from the centre, and
// takes the same part of the fill record's texture.
TEST_F(BattleTimer, BalanceGaugeFillsEachSidesShareFromTheCentre) {
  struct Case {
    int32_t a, b;
    float x0, x1;  // from the gauge's left edge
    float u0, u1;  // texels of the fill record
  };
  // Shares are out of 100,000. With 50,000 and 25,000 the fill runs from 134 - 67 = 67 to 134 +
  // 33.5 = 167.5, and its texels from 200 - 50 = 150 to 200 + 25 = 225. The extreme integers check
  // that a share is limited before it can push an edge past the centre or the gauge's end.
  const Case cases[] = {
      {100000, 100000, 0.0f, 268.0f, 100.0f, 300.0f},
      {0, 0, 134.0f, 134.0f, 200.0f, 200.0f},
      {50000, 25000, 67.0f, 167.5f, 150.0f, 225.0f},
      {100000, 0, 0.0f, 134.0f, 100.0f, 200.0f},
      // Values outside 0..100,000 stay inside the gauge and its record.
      {150000, 100001, 0.0f, 268.0f, 100.0f, 300.0f},
      {-50000, 0, 134.0f, 134.0f, 200.0f, 200.0f},
      {INT32_MAX, INT32_MIN, 0.0f, 134.0f, 100.0f, 200.0f},
      {INT32_MIN, INT32_MAX, 134.0f, 268.0f, 200.0f, 300.0f},
  };
  const Point2D at{915.0f, 66.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    CPrimSprt gauge[kBalanceGaugeSprites];
    // Starts the sprites opposite to the expected result, so the draw has to both show the base
    // and fill and hide sprites 1 and 3.
    for (CPrimSprt& sprite : gauge) sprite.SetHidden(true);
    gauge[1].SetHidden(false);
    gauge[3].SetHidden(false);
    DrawSideBalanceGauge(at, gauge, c.a, c.b);
    const CPrimSprt& fill = gauge[5];
    EXPECT_FLOAT_EQ(fill.x0, at.x + c.x0);
    EXPECT_FLOAT_EQ(fill.x1, at.x + c.x1);
    EXPECT_FLOAT_EQ(fill.y0, 66.0f);
    EXPECT_FLOAT_EQ(fill.y1, 78.0f);
    EXPECT_FLOAT_EQ(fill.u0, c.u0 / 512.0f);
    EXPECT_FLOAT_EQ(fill.u1, c.u1 / 512.0f);
    EXPECT_FLOAT_EQ(fill.v0, 50.0f / 256.0f);
    EXPECT_FLOAT_EQ(fill.v1, 60.0f / 256.0f);
    const CPrimSprt& base = gauge[0];
    EXPECT_FLOAT_EQ(base.x0, at.x);
    EXPECT_FLOAT_EQ(base.x1, at.x + 268.0f);
    EXPECT_FLOAT_EQ(base.u0, 4.0f / 512.0f);
    EXPECT_FALSE(base.IsHidden());
    EXPECT_FALSE(fill.IsHidden());
    EXPECT_TRUE(gauge[1].IsHidden());
    EXPECT_TRUE(gauge[3].IsHidden());
  }
  // Without the sheet the fill keeps its place and an empty texture
  // rectangle.
  ReleaseLinkTexSet11();
  // Position depends on the share alone, so half a share still starts 67 units in; only the
  // texture coordinates need the sheet.
  CPrimSprt gauge[kBalanceGaugeSprites];
  DrawSideBalanceGauge(at, gauge, 50000, 50000);
  EXPECT_FLOAT_EQ(gauge[5].x0, at.x + 67.0f);
  EXPECT_FLOAT_EQ(gauge[5].u0, 0.0f);
  EXPECT_FLOAT_EQ(gauge[5].u1, 0.0f);
}

// The gauge is off for battle kind 12 only; off, the timer hides all six
// sprites, on it shows all six (the second and fourth too).
TEST_F(BattleTimer, BalanceGaugeIsOffForBattleKind12) {
  struct Case {
    int32_t kind;
    uint8_t flag;
  };
  // Neighbours 11 and 13 and the out-of-the-way values -1 and 255 show that the test is for
  // equality with 12, not a range.
  const Case cases[] = {{0, 1}, {11, 1}, {12, 0}, {13, 1}, {-1, 1}, {255, 1}};
  ScopedBattleData block;
  block->sides[0].balanceShare = 60000;
  block->sides[1].balanceShare = 40000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    BattleTimerWindow window;
    ResetBattleTimerWindow(&window);
    ApplyBattleKindToTimerWindow(&window, c.kind);
    EXPECT_EQ(window.balanceGauge, c.flag);
    UpdateBattleTimerWindow(&window);
    DrawBattleTimerWindow(&window);
    for (const CPrimSprt& sprite : window.gauge) {
      // DrawSideBalanceGauge on its own leaves sprites 1 and 3 hidden, so the window's draw must
      // settle the visibility of all six itself.
      EXPECT_EQ(sprite.IsHidden(), c.flag == 0);
    }
    if (c.flag != 0) {
      // Side 0 holds 60,000, so its fill leaves the outer 0.4 of its 134 units empty and starts
      // 53.6 units from the left edge.
      EXPECT_FLOAT_EQ(window.gauge[5].x0, 915.0f + 0.4f * 134.0f);
    }
  }
}

TEST_F(BattleTimer, UpdateCopiesBothSidesValues) {
  BattleTimerWindow window;
  {
    // The block lives only in this scope. The later update then runs without a battle on the same
    // window, so the zeros prove that old values are overwritten rather than kept.
    ScopedBattleData block;
    block->sides[0].balanceShare = 70000;
    block->sides[0].balanceSecond = 5;
    block->sides[1].balanceShare = 30000;
    block->sides[1].balanceSecond = 6;
    UpdateBattleTimerWindow(&window);
    EXPECT_EQ(window.side0Gauge, 70000);
    EXPECT_EQ(window.side0Second, 5);
    EXPECT_EQ(window.side1Gauge, 30000);
    EXPECT_EQ(window.side1Second, 6);
  }
  // Without a battle the values read 0.
  UpdateBattleTimerWindow(&window);
  EXPECT_EQ(window.side0Gauge, 0);
  EXPECT_EQ(window.side1Second, 0);
}

TEST_F(BattleTimer, ResetRestoresFlagsValuesAndAnIdlePopup) {
  BattleTimerWindow* window = CreateBattleTimerWindow();
  ASSERT_NE(window, nullptr);
  window->shownNearEnd = 0;
  window->balanceGauge = 0;
  window->reserved = 7;
  // Nonzero values throughout, so a field that the reset skipped would show up below.
  window->side0Gauge = window->side0Second = window->side1Gauge = window->side1Second = 9;
  SetClock(36000, 600, 1);
  ShowTimeAdded(window, 125);
  EXPECT_EQ(window->timeAdded.state, kWindowOpening);
  EXPECT_EQ(window->timeAdded.seconds, 125u);
  EXPECT_EQ(window->timeAdded.shownTime, 0);
  UpdateBattleTimerWindow(window);
  // The update also advances the popup, by one tick per call, while it derives the clock: 36000 -
  // 600 leaves 35,400, and mode 1 displays the 600 elapsed.
  EXPECT_EQ(window->timeAdded.shownTime, 1);
  EXPECT_EQ(window->remainingFrames, 35400u);
  EXPECT_EQ(window->displayFrames, 600u);

  ResetBattleTimerWindow(window);
  EXPECT_EQ(window->shownNearEnd, 1);
  EXPECT_EQ(window->balanceGauge, 1);
  EXPECT_EQ(window->reserved, 0);
  EXPECT_EQ(window->side0Gauge, 0);
  EXPECT_EQ(window->side1Second, 0);
  EXPECT_EQ(window->remainingFrames, 0u);
  EXPECT_EQ(window->displayFrames, 0u);
  EXPECT_EQ(window->timeAdded.state, kWindowIdle);
  EXPECT_EQ(window->timeAdded.seconds, 0u);
  // An idle popup rests at the full tick count, not at 0, which is where ShowTimeAdded starts it.
  EXPECT_EQ(window->timeAdded.shownTime, kTimeAddedShowTicks);
  ResetBattleTimerWindow(nullptr);
  DestroyBattleTimerWindow(window);
  DestroyBattleTimerWindow(nullptr);
}

// The draw walks the block primitive by primitive from the frame to the
// end of the gauge.
TEST(BattleTimerWindowLayout, ThePrimitiveBlockIsContiguous) {
  BattleTimerWindow window;
  IOverlayPrim* p = &window.clockFrame;
  // Eight steps cover the frame, the text and the six gauge sprites. A member placed between them,
  // or a change in their order, would break the walk that the draw entry relies on.
  for (int32_t i = 0; i < 2 + kBalanceGaugeSprites; ++i) p = p->Next();
  EXPECT_EQ(static_cast<void*>(p), static_cast<void*>(window.gauge + kBalanceGaugeSprites));
}

}  // namespace
