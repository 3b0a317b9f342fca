/*
 * Checks the labels drawn above units: popup text, its motion and fading, the view volume test,
 * pip gauges and the popup ring. The plain functions are tested first with tables of values, then
 * the layer and the popup set that build on them. A LabelLayer lives across frames:
 * BeginLabelFrame empties its gauges but keeps the memory by key, and that is how a later AddGauge
 * finds out which pips were lost. UpdatePopups reads the ring from its start index and fills glyph
 * rows in that order, leaving its result on the 2D draw list.
 */
#include "game/battle/hud/overhead_labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/ui/sprite_sheet.h"
#include "tests/support/hud_fixture.h"

namespace {

using OverheadLabelsTest = HudFixture;
using Codes = std::vector<int>;

// The array starts uninitialised and is compared whole, so BuildPopupGlyphs has to write all its
// places, blanks included, even for a kind it does not know.
Codes Build(int32_t kind, int32_t value) {
  uint8_t codes[kPopupGlyphs];
  BuildPopupGlyphs(kind, value, codes);
  return Codes(codes, codes + kPopupGlyphs);
}

// A digit d has the code 19 + d, and the second line starts at index 3. So 12345 with kind 6 gives
// 24, 23, 22, 21, 20 and then code 10, which fills the line. Kind 1 shows a 1 even for the value
// 99, kinds 3, 10 and 12 show no digits, and kinds 14 and -1 are blank throughout.
TEST(PopupGlyphsTest, KindsAndDigits) {
  constexpr int B = kPopupBlank;
  struct Case {
    int32_t kind, value;
    Codes codes;
  } const cases[] = {
      {4, 5, {1, 13, B, 24, 10, B, B, B, B}},
      {0, 7, {0, 7, B, 14, 26, B, B, B, B}},
      // Units first: the second line is laid right to left.
      {0, 10000, {0, 7, B, 14, 19, 19, 19, 19, 20}},
      {6, 12345, {5, 8, B, 24, 23, 22, 21, 20, 10}},
      {0, 0, {0, 7, B, 14, 19, B, B, B, B}},
      {1, 99, {3, 7, B, 14, 20, B, B, B, B}},
      {3, 0, {6, 7, B, 9, B, B, B, B, B}},
      {10, 0, {2, 12, B, B, B, B, B, B, B}},
      {12, 0, {2, 17, 18, B, B, B, B, B, B}},
      {19, 3, {2, 29, B, 14, 22, B, B, B, B}},
      {14, 3, {B, B, B, B, B, B, B, B, B}},
      {-1, 3, {B, B, B, B, B, B, B, B, B}},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.kind, c.value), c.codes) << c.kind << " " << c.value;
}

// Alpha grows by 15 per tick, 225 at age 15, and is full from 16. Line two begins to rise after
// age 56 and line one after 64, both by 2 per tick. At 81 line two stands at 48 - 2 * 25 = -2,
// above the top edge, and its alpha drops to 0 while line one stays opaque.
TEST(PopupGlyphsTest, LinesRiseAndFade) {
  struct Case {
    int32_t age;
    float u, v;
    uint8_t a1, a2;
  } const cases[] = {{0, 48, 48, 0, 0},      {10, 48, 48, 150, 150}, {15, 48, 48, 225, 225}, {16, 48, 48, 255, 255},
                     {56, 48, 48, 255, 255}, {57, 48, 46, 255, 255}, {64, 48, 32, 255, 255}, {65, 46, 30, 255, 255},
                     {80, 16, 0, 255, 255},  {81, 14, -2, 255, 0}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(PopupLineOneTop(c.age), c.u) << c.age;
    EXPECT_FLOAT_EQ(PopupLineTwoTop(c.age), c.v) << c.age;
    // No case expects 1, so an output that PopupAlphas leaves unwritten fails.
    uint8_t a1 = 1, a2 = 1;
    PopupAlphas(c.age, &a1, &a2);
    EXPECT_EQ(a1, c.a1) << c.age;
    EXPECT_EQ(a2, c.a2) << c.age;
  }
}

// The bounds count as inside: x and y from -1 to 1, depth from 0 to 1. The depth is handed back
// for points outside as well.
TEST(ProjectionTest, InsideTheViewVolumeOnly) {
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  struct Case {
    float p[3];
    bool outside;
    float depth;
  } const cases[] = {{{0, 0, 0.5f}, false, 0.5f}, {{1, -1, 1}, false, 1.0f},  {{1.1f, 0, 0.5f}, true, 0.5f},
                     {{0, 0, -0.1f}, true, -0.1f}, {{0, -2, 0.5f}, true, 0.5f}};
  for (const Case& c : cases) {
    float depth = 0.0f;
    EXPECT_EQ(IsOutsideViewVolume(c.p, identity, &depth), c.outside) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    EXPECT_FLOAT_EQ(depth, c.depth);
  }
  // A w of 0 is read as a tiny positive w.
  const float flat[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}};
  float depth = 0.0f;
  const float p[3] = {0, 0, 1};
  EXPECT_TRUE(IsOutsideViewVolume(p, flat, &depth));
  // Dividing by the tiny w gives a depth of about 83,886, far beyond 1, which is why the point
  // counts as outside.
  EXPECT_NEAR(depth, 1.0f / 1.1920929e-05f, 1.0f);
}

// Six pips share the maximum, and a part of a pip counts as a whole one: 1 of 10 is 0.6 pips and
// lights one, 8 of 10 is 4.8 and lights five. They light from bit 5 downwards, and values outside
// 0 to the maximum are clamped.
TEST_F(OverheadLabelsTest, GaugesLightPipsAndFlashTheOnesLost) {
  struct Lit {
    int32_t maximum, current;
    uint32_t pips;
  } const lits[] = {{10, 0, 0x00}, {10, 10, 0x3F}, {10, 1, 0x20}, {10, 2, 0x30}, {10, 8, 0x3E},
                    {10, 12, 0x3F}, {0, 5, 0x00}, {10, -3, 0x00}};
  for (const Lit& c : lits) EXPECT_EQ(LitGaugePips(c.maximum, c.current), c.pips) << c.maximum << " " << c.current;

  auto layer = std::make_unique<LabelLayer>();
  AddGauge(layer.get(), GAUGE_PIPS, {100, 200, 0.5f}, 10, 10, true, 255, 7);
  EXPECT_EQ(layer->gaugeCount, 1);
  EXPECT_FLOAT_EQ(layer->gauges[0].frames[0].positions[0].x, 76.0f);
  EXPECT_FLOAT_EQ(layer->gauges[0].frames[0].positions[0].y, 128.0f);
  // Empties the gauges of the last frame but keeps the memory, so the next call with key 7 can
  // compare 5 with the 10 it remembers.
  BeginLabelFrame(layer.get());
  AddGauge(layer.get(), GAUGE_PIPS, {100, 200, 0.5f}, 10, 5, true, 255, 7);
  const GaugeMemory& m = layer->gaugeMemory[0];
  EXPECT_EQ(m.key, 7);
  EXPECT_EQ(m.value, 5);
  // Going from 10 to 5 takes the lit pips from 0x3F to 0x38, so bits 0 to 2 went out.
  const uint8_t lost[kGaugePips] = {1, 1, 1, 0, 0, 0};
  for (int32_t i = 0; i < kGaugePips; ++i) EXPECT_EQ(m.lost[i], lost[i]) << i;
  // Two ticks are added to the timers of the lost pips; pip 3 is still lit and keeps 0.
  AdvanceGaugeFlashes(layer.get(), 2);
  EXPECT_EQ(m.timers[0], 2);
  EXPECT_EQ(m.timers[3], 0);

  // Nothing for a maximum of 0, a hidden gauge, or past the 75.
  BeginLabelFrame(layer.get());
  AddGauge(layer.get(), GAUGE_PIPS, {}, 0, 0, true, 255, 1);
  AddGauge(layer.get(), GAUGE_PIPS, {}, 10, 5, false, 255, 1);
  EXPECT_EQ(layer->gaugeCount, 0);
  for (int32_t i = 0; i < 80; ++i) AddGauge(layer.get(), GAUGE_SIMPLE, {}, 10, 5, true, 255, i);
  EXPECT_EQ(layer->gaugeCount, kLabelGauges);
  // 40 keys: further gauges draw without flashing.
  for (int32_t i = 0; i < 50; ++i) {
    // Without a new frame the pool, full from the loop above, would turn these gauges away before
    // their keys mattered.
    BeginLabelFrame(layer.get());
    AddGauge(layer.get(), GAUGE_PIPS, {}, 10, 5, true, 255, 100 + i);
  }
  // Key 7 still holds entry 0, so keys from 100 on take entries 1 to 39 and the last one kept is
  // 138. It also shows that the simple gauges, the hidden one and the one with maximum 0 took no
  // entry.
  EXPECT_EQ(layer->gaugeMemory[kGaugeKeys - 1].key, 100 + kGaugeKeys - 2);
  DrawLabelLayer(layer.get());
  EXPECT_EQ(Get2DDrawListCount(), 1);
}

// Gauges without a key (-1, the free mark) leave the memory free: a drop
// between two of them would otherwise flash on an entry no timer advances.
TEST_F(OverheadLabelsTest, GaugesWithoutAKeyHaveNoMemory) {
  auto layer = std::make_unique<LabelLayer>();
  AddGauge(layer.get(), GAUGE_PIPS, {100, 200, 0.5f}, 10, 10, true, 255, -1);
  AddGauge(layer.get(), GAUGE_PIPS, {100, 200, 0.5f}, 10, 5, true, 255, -1);
  EXPECT_EQ(layer->gaugeCount, 2);
  for (const GaugeMemory& m : layer->gaugeMemory) {
    EXPECT_EQ(m.key, -1);
    EXPECT_EQ(m.value, 0);
    for (uint8_t lost : m.lost) EXPECT_EQ(lost, 0);
  }
}

TEST_F(OverheadLabelsTest, PopupsPlaceTheYoungActiveOnesFromTheRingStart) {
  PopupSet set;
  ResetPopups(&set);
  EXPECT_EQ(set.second, -1);
  EXPECT_EQ(set.records[3].unit, 150);
  // One width for all codes makes a line's width simply its glyph count times 10.
  std::vector<SpriteSheetRecord> sheet(32);
  for (SpriteSheetRecord& r : sheet) r.width = 10;
  const float vp[4][4] = {{0.001f, 0, 0, 0}, {0, 0.001f, 0, 0}, {0, 0, 0.001f, 0}, {0, 0, 0.5f, 1}};
  const float anchor[3] = {0, 0, 0};
  const float right[3] = {1, 0, 0};
  const float up[3] = {0, 1, 0};
  set.records[4] = {150, 4, 5, 64, 255, 1};
  // Records 1 and 2 differ only in age, 87 and 88, so the count of 2 below puts the age limit
  // between them.
  set.records[1] = {150, 0, 7, 87, 255, 1};
  set.records[2] = {150, 0, 7, 88, 255, 1};
  set.start = 3;
  EXPECT_EQ(UpdatePopups(&set, anchor, right, up, vp, sheet.data(), 32), 2);
  ASSERT_EQ(Get2DDrawListCount(), 2);
  // Ring order from 3: record 4 (kind 4) first. Its line 1 starts at -W/2
  // with W = 20 (line 2: the digit and code 10).
  const CPrimSprt& first = set.glyphs[0][0];
  // Half the width is 10, scaled by 0.7 to 7 units; the matrix and the 640 pixel half screen turn
  // that into 4.48 pixels, so x0 is 635.52.
  EXPECT_NEAR(first.x0, 640.0f + (-10.0f * 0.7f) * 0.001f * 640.0f, 1e-3f);
  // Kind 4 has two glyphs in line one, so place 2 is blank and hidden, while place 3 holds the
  // first digit of line two.
  EXPECT_TRUE(set.glyphs[0][2].IsHidden());
  EXPECT_FALSE(set.glyphs[0][3].IsHidden());
  // The anchor outside the view: nothing.
  const float behind[3] = {0, 0, -5000};
  EXPECT_EQ(UpdatePopups(&set, behind, right, up, vp, sheet.data(), 32), 0);
}

}  // namespace
