#include "game/battle/hud/count_display.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/hud_fixture.h"

namespace {

// Runs `frames` steps with `value`, one tick each.
void Steps(CountDisplay* d, int32_t value, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) UpdateCountDisplay(d, value, 1);
}

TEST(CountDisplayTest, AppearsFromFiveHoldsAfterTheLastChangeAndDisappears) {
  CountDisplay d;
  Steps(&d, 4, 3);
  EXPECT_EQ(d.mode, 0);  // a count below 5 never shows
  UpdateCountDisplay(&d, 5, 1);
  EXPECT_EQ(d.mode, 1);
  EXPECT_EQ(d.step, kCountAppearTicks);
  Steps(&d, 5, kCountAppearTicks);
  EXPECT_EQ(d.mode, 3);
  Steps(&d, 5, kCountHoldTicks - 1);
  EXPECT_EQ(d.mode, 3);
  Steps(&d, 6, 1);  // a change restarts the hold
  Steps(&d, 6, kCountHoldTicks - 1);
  EXPECT_EQ(d.mode, 3);
  Steps(&d, 6, 1);
  EXPECT_EQ(d.mode, 2);
  Steps(&d, 6, kCountHideTicks);
  EXPECT_EQ(d.mode, 0);
  // Back at rest an unchanged count does not show it again.
  Steps(&d, 6, 3);
  EXPECT_EQ(d.mode, 0);
  UpdateCountDisplay(&d, 20000, 1);
  EXPECT_EQ(d.value, 9999);
}

// A count held at its cap keeps the display up from every mode: a hidden
// or disappearing display appears again, a shown one never runs out; one
// below the cap goes as usual.
TEST(CountDisplayTest, ACountHeldAtItsCapKeepsTheDisplayUp) {
  struct Case {
    int32_t mode, step, hold, value, count;
    int32_t wantMode, wantStep;
  } const cases[] = {
      {0, 0, 0, 9999, 9999, 1, kCountAppearTicks},
      {2, 5, 0, 9999, 9999, 1, kCountAppearTicks},
      {3, 0, 1, 9999, 9999, 3, 0},
      {3, 0, 1, 9998, 9998, 2, kCountHideTicks},
      {0, 0, 0, 9998, 9998, 0, 0},
      {2, 5, 0, 9998, 9998, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " count " << c.count);
    CountDisplay d;
    d.mode = c.mode;
    d.step = c.step;
    d.hold = c.hold;
    d.value = c.value;
    UpdateCountDisplay(&d, c.count, 1);
    EXPECT_EQ(d.mode, c.wantMode);
    EXPECT_EQ(d.step, c.wantStep);
  }
  CountDisplay d;
  Steps(&d, 9999, 1 + kCountAppearTicks + 3 * kCountHoldTicks);
  EXPECT_EQ(d.mode, 3);
  Steps(&d, 9998, 1);  // a fall from the cap is a change: the hold restarts
  Steps(&d, 9998, kCountHoldTicks);
  EXPECT_EQ(d.mode, 2);
}

TEST(CountDisplayTest, ARiseRollsOverEightTicksAndAFallReplacesAtOnce) {
  CountDisplay d;
  d.mode = 3;
  d.value = 10;
  d.hold = kCountHoldTicks;
  UpdateCountDisplay(&d, 18, 1);
  EXPECT_FLOAT_EQ(CountDisplayShownValue(d), 10.0f);
  std::vector<float> seen;
  for (int32_t i = 0; i < kCountRollTicks; ++i) {
    UpdateCountDisplay(&d, 18, 1);
    seen.push_back(CountDisplayShownValue(d));
  }
  EXPECT_FLOAT_EQ(seen[3], 18.0f - 8.0f * 4.0f / 8.0f);
  EXPECT_FLOAT_EQ(seen.back(), 18.0f);
  UpdateCountDisplay(&d, 7, 1);
  EXPECT_FLOAT_EQ(CountDisplayShownValue(d), 7.0f);
}

TEST(CountDisplayTest, DigitsAndLabelSlideAndFadeByMode) {
  struct Case {
    int32_t mode, step;
    bool two;
    int32_t view;
    float dx;
    int32_t alpha;
    float labelX, labelY;
  } const cases[] = {
      {1, 16, false, 0, -64.0f, 0, 121.0f, 316.0f},  {1, 0, false, 0, 0.0f, 255, 185.0f, 316.0f},
      {1, 8, true, 1, -32.0f, 127, 189.0f, 469.0f},  {2, 8, false, 0, 0.0f, 255, 185.0f, 316.0f},
      {2, 0, true, 0, -32.0f, 0, 189.0f, 149.0f},    {3, 0, true, 1, 0.0f, 255, 221.0f, 469.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.step);
    CountDisplay d;
    d.mode = c.mode;
    d.step = c.step;
    d.splitView = c.two ? 1 : 0;
    d.view = c.view;
    const CountDisplayPlacement p = PlaceCountDisplay(d);
    EXPECT_FLOAT_EQ(p.digitsDx, c.dx);
    EXPECT_EQ(p.alpha, c.alpha);
    EXPECT_FLOAT_EQ(p.labelX, c.labelX);
    EXPECT_FLOAT_EQ(p.labelY, c.labelY);
  }
}

class CountDisplayDrawTest : public HudFixture {};

TEST_F(CountDisplayDrawTest, ResetHidesAndTheDrawQueuesTheLabelWithItsDigits) {
  ASSERT_TRUE(EnsureHudSheets());
  CountDisplay* d = Table().countDisplays[0];
  d->mode = 3;
  d->roll = 5;
  ResetCountDisplays(Table().countDisplays, kHudViews, false);
  EXPECT_EQ(d->mode, 0);
  EXPECT_EQ(d->roll, 0);
  Reset2DDrawList();
  DrawCountDisplay(d);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  d->mode = 3;
  d->value = 305;
  DrawCountDisplay(d);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &d->label);
  // Three digits, units at x 217 and the hundreds 84 to its left; no
  // fourth digit and no trail.
  EXPECT_FALSE(d->digits[2].IsHidden());
  EXPECT_FLOAT_EQ(d->digits[2].x0, 217.0f - 84.0f);
  EXPECT_TRUE(d->digits[3].IsHidden());
  EXPECT_TRUE(d->trail[0].IsHidden());
  // While rolling the units digit becomes its trail.
  d->rollStart = 300;
  d->roll = 4;
  DrawCountDisplay(d);
  EXPECT_TRUE(d->digits[0].IsHidden());
  EXPECT_FALSE(d->trail[3].IsHidden());
  EXPECT_EQ(d->trail[3].colour.a, 16 * 4 + 127);
}

}  // namespace
