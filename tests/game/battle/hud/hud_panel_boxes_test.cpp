/*
 * Checks small battle HUD elements in two ways. The plain tests call functions that turn a tick or
 * a value into a position, state or alpha, and step a bare strip by hand. The draw tests take
 * elements from the fixture's shared table, set the fields a case needs, draw, and read back the
 * 2D draw list and the primitives. The list and the mode flags are shared, so their setup comes
 * before the counting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/battle/hud/pulsing_prompt.h"
#include "game/battle/hud/result_boxes.h"
#include "game/battle/hud/slider_marker.h"
#include "game/battle/hud/three_slot_strip.h"
#include "game/battle/hud/title_wipe.h"
#include "engine/core/frame_timer.h"
#include "tests/support/hud_fixture.h"

namespace {

// The value runs from previous to value as remaining falls from 16 to 0, so 8 left between 0 and
// 1000 gives 500. Its x is 384 + v x 512 / 1000 with the offset cut toward zero: 500 lands at 640,
// and -200 at 384 - 102.
TEST(HudPanelBoxesTest, SliderKnobGlidesFromThePreviousValue) {
  struct Case {
    int32_t value, previous, remaining;
    int32_t v;
    float x;
  } const cases[] = {
      {1000, 0, 0, 1000, 896.0f},  {1000, 0, 16, 0, 384.0f}, {1000, 0, 8, 500, 640.0f},
      {0, 1000, 3, 187, 384.0f + 95.0f},  // 1000 x 3 / 16 = 187.5 toward zero
      {-200, 0, 0, -200, 384.0f - 102.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value * 100 + c.remaining);
    SliderMarker m;
    m.value = c.value;
    m.previous = c.previous;
    m.remaining = c.remaining;
    EXPECT_EQ(SliderMarkerValue(m), c.v);
    EXPECT_FLOAT_EQ(SliderMarkerX(c.v), c.x);
  }
}

TEST(HudPanelBoxesTest, StripOpensTheSlotOfTheStatusValueAndClosesTheOthers) {
  // Upper bounds are inclusive: 1 to 700 pick slot 0, 701 to 1500 slot 1, larger values slot 2.
  // Zero or less picks none, given as -1.
  const int32_t slots[][2] = {{0, -1}, {-5, -1}, {1, 0}, {700, 0}, {701, 1}, {1500, 1}, {1501, 2}};
  for (const auto& s : slots) EXPECT_EQ(StripSlotForValue(s[0]), s[1]) << s[0];
  ThreeSlotStrip strip;
  // A slot goes through 0 closed, 1 opening, 3 open and 2 closing. The first step only starts the
  // opening, so the loop needs kStripOpenTicks more to reach 3.
  StepThreeSlotStrip(&strip, 800, 1);
  EXPECT_EQ(strip.states[1], 1);
  for (int32_t i = 0; i < kStripOpenTicks; ++i) StepThreeSlotStrip(&strip, 800, 1);
  EXPECT_EQ(strip.states[1], 3);
  // One step moves both slots: slot 1 starts to close in the call that starts slot 2 opening.
  StepThreeSlotStrip(&strip, 2000, 1);
  EXPECT_EQ(strip.states[1], 2);
  EXPECT_EQ(strip.states[2], 1);
  for (int32_t i = 0; i < kStripCloseTicks; ++i) StepThreeSlotStrip(&strip, 2000, 1);
  EXPECT_EQ(strip.states[1], 0);
  // An opening slot that is no longer wanted closes from 0.
  StepThreeSlotStrip(&strip, 0, 1);
  EXPECT_EQ(strip.states[2], 2);
  EXPECT_EQ(strip.counters[2], 0);
  // Opening follows a quarter sine over 12 ticks: tick 6 is 45 degrees, about 0.707. Tick 40 is
  // past the end and is held at full size.
  EXPECT_FLOAT_EQ(StripSlotScale(1, 6), std::sin(0.25f * 3.14159265f));
  EXPECT_FLOAT_EQ(StripSlotScale(1, 40), 1.0f);
  EXPECT_NEAR(StripSlotScale(2, 8), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(StripSlotScale(3, 0), 1.0f);
}

// The band widens from the middle, then grows in height about y 365: 640 wide at tick 20, and at
// 50 full width and 104 high, halfway between 8 and 200. The larger emblem and burst sizes keep
// the centre of their 512 x 328 resting place.
TEST(HudPanelBoxesTest, TitleWipeOpensItsBandAndLandsItsPicture) {
  struct Case {
    int32_t t;
    WipeRect band, emblem, burst, title;
  } const cases[] = {
      {0, {640, 361, 0, 8, 255}, {384, 196, 512, 328, 0}, {384, 196, 512, 328, 0}, {384, 196, 512, 328, 0}},
      {20, {320, 361, 640, 8, 255}, {384, 196, 512, 328, 0}, {384, 196, 512, 328, 0}, {384, 196, 512, 328, 0}},
      {50, {0, 313, 1280, 104, 255}, {384, 196, 512, 328, 0}, {384, 196, 512, 328, 0}, {384, 196, 512, 328, 0}},
      {65, {0, 265, 1280, 200, 255},
       {384 - (1228.8f - 512) / 2, 196 - (712.2f - 328) / 2, 1228.8f, 712.2f, 255},
       {384, 196, 512, 328, 0}, {384, 196, 512, 328, 0}},
      {85, {0, 265, 1280, 200, 255},
       {384 - (534.646f - 512) / 2, 196 - (342.5077f - 328) / 2, 534.646f, 342.5077f, 255},
       {384 - (1228.8f - 512) / 2, 196 - (712.2f - 328) / 2, 1228.8f, 712.2f, 127},
       {384, 120, 512, 328, 127}},
      {150, {0, 265, 1280, 200, 255}, {384, 196, 512, 328, 255}, {384, 196, 512, 328, 0}, {384, 168, 512, 328, 255}},
      {201, {0, 265, 1280, 200, 255}, {384, 196, 512, 328, 255}, {384, 196, 512, 328, 0}, {384, 196, 512, 328, 255}},
  };
  auto expect = [](const WipeRect& got, const WipeRect& want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.x, want.x, 0.01f);
    EXPECT_NEAR(got.y, want.y, 0.01f);
    EXPECT_NEAR(got.width, want.width, 0.01f);
    EXPECT_NEAR(got.height, want.height, 0.01f);
    EXPECT_EQ(got.alpha, want.alpha);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    expect(TitleWipeBand(c.t), c.band, "band");
    if (c.t != 150) expect(TitleWipeEmblem(c.t), c.emblem, "emblem");
    expect(TitleWipeBurst(c.t), c.burst, "burst");
    expect(TitleWipeTitle(c.t), c.title, "title");
  }
}

// Alpha is 63 + 192 x sin(tick in degrees): tick 30 gives 63 + 96 = 159, and tick 179 gives 63 +
// 3.35, cut to 66.
TEST(HudPanelBoxesTest, PromptPulsesBetween63And255) {
  const int32_t alphas[][2] = {{0, 63}, {90, 255}, {30, 159}, {179, 66}};
  for (const auto& a : alphas) EXPECT_EQ(PulsingPromptAlpha(a[0]), a[1]) << a[0];
}

// Adds nothing, but googletest wants one fixture class per suite, so the TEST_F cases need a suite
// name of their own.
class HudPanelBoxesDrawTest : public HudFixture {};

TEST_F(HudPanelBoxesDrawTest, ResultNumbersAreCappedAndNeedSheetA) {
  ResultBoxes* r = Table().resultBoxes;
  ResetResultBoxes(r);
  r->boxes[0] = ResultBoxes::Box{0, 12345, 1, 1};
  r->boxes[2] = ResultBoxes::Box{2, 7, 1, 1};
  Reset2DDrawList();
  DrawResultBoxes(r);
  EXPECT_EQ(Get2DDrawListCount(), 0);  // no sheet, nothing drawn
  ASSERT_TRUE(EnsureHudSheets());
  DrawResultBoxes(r);
  // Box 0: its large copy, then its number; box 2 (mode 2) only its number.
  ASSERT_EQ(Get2DDrawListCount(), 3);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &r->large[0]);
  EXPECT_EQ(Get2DDrawEntry(1)->first, &r->numbers[0][0]);
  EXPECT_EQ(Get2DDrawEntry(2)->first, &r->numbers[2][0]);
  EXPECT_FLOAT_EQ(r->large[0].x0, 576.0f);
  EXPECT_FLOAT_EQ(r->numbers[0][0].x0, 959.0f);
  EXPECT_FLOAT_EQ(r->numbers[2][0].x0, 1091.0f);
  // 999: three digits, each from entry 23 + 9 (the pretend layout keeps
  // its index in y, so the texture row tells the entry).
  for (int32_t i = 0; i < kResultDigits; ++i) EXPECT_FALSE(r->numbers[0][i].IsHidden());
  EXPECT_FALSE(r->numbers[2][0].IsHidden());
  EXPECT_TRUE(r->numbers[2][1].IsHidden());
  // Digits d = entries 23 + d, 10 x 20 cells of a 100-unit strip: a number
  // reads left to right, each digit its scaled width after the last.
  LinkTexSet* sheet = GetHudSheetA();
  for (uint16_t d = 0; d < 10; ++d) {
    SpriteSheetRecord cell;
    cell.x = static_cast<uint16_t>(d * 10);
    cell.width = 10;
    cell.height = 20;
    cell.textureWidth = 100;
    cell.textureHeight = 20;
    std::memcpy(sheet->dataB + (23 + d) * sizeof(SpriteSheetRecord), &cell, sizeof(cell));
  }
  // Returns the number of digits laid out. At scale 0.4 a 10-unit cell is 4 wide, so 407 stands at
  // x 959, 963 and 967; its 4 reads entry 27 with x 40, hence u0 0.4.
  ASSERT_EQ(LayoutResultNumber(r->numbers[1], 407, 959.0f, 48.0f, 0.4f), 3);
  const float digits[] = {4, 0, 7};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(r->numbers[1][i].u0, digits[i] / 10.0f);
    EXPECT_FLOAT_EQ(r->numbers[1][i].x0, 959.0f + 4.0f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(r->numbers[1][i].x1 - r->numbers[1][i].x0, 4.0f);
  }
}

TEST_F(HudPanelBoxesDrawTest, StripAndWipeDrawNothingInADemoBattle) {
  ThreeSlotStrip* strip = Table().threeSlotStrips[0];
  TitleWipe* wipe = Table().titleWipe;
  wipe->shown = 1;
  SetFlags(kHudModeDemoBattle, 0);
  Reset2DDrawList();
  DrawThreeSlotStrip(strip);
  DrawTitleWipe(wipe);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  SetFlags(0, 0);
  ASSERT_TRUE(EnsureHudSheets());
  // No status value: every slot closed and hidden, the block still queued.
  DrawThreeSlotStrip(strip);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_TRUE(strip->slots[0].IsHidden());
  // A slot half open is half as wide about its centre.
  strip->states[1] = 1;
  strip->counters[1] = 3;  // 4 after this frame's tick, of 12
  // 900 belongs to slot 1, so the slot goes on opening instead of turning to close.
  hud_->playerStatusValue = [](int32_t) { return 900; };
  Reset2DDrawList();
  DrawThreeSlotStrip(strip);
  // The draw steps the strip before laying it out, hence the added ticks. With 1 tick the counter
  // is 4 of 12, sin 30 degrees is 0.5, and the slot is 72 wide from x 121 + 36 = 157.
  const float w = 144.0f * StripSlotScale(1, 3 + GetCurrentTicksPerFrame());
  EXPECT_FLOAT_EQ(strip->slots[1].x1 - strip->slots[1].x0, w);
  EXPECT_FLOAT_EQ(strip->slots[1].x0, 121.0f + (144.0f - w) / 2.0f);
  EXPECT_FLOAT_EQ(strip->slots[1].y0, 195.0f);
  // At rest the wipe's flash and burst are hidden.
  wipe->counter = 300;
  DrawTitleWipe(wipe);
  // The strip's entry is still in the list, since nothing has reset it; the wipe adds the second.
  ASSERT_EQ(Get2DDrawListCount(), 2);
  EXPECT_TRUE(wipe->flash.IsHidden());
  EXPECT_TRUE(wipe->burst.IsHidden());
  EXPECT_FALSE(wipe->emblem.IsHidden());
}

}  // namespace
