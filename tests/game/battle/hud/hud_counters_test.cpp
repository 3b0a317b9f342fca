/*
 * Checks the small stepping, layout and placement functions behind the battle HUD's counters by
 * setting fields directly, calling one function and reading the results back. Tests that need
 * sheets, replaceable hooks or the draw list run on the shared fixture; the others work on local
 * structs alone. Hooks such as the scale and colour lookups are swapped for lambdas with easily
 * recognised results, so an expected number shows which input it came from. Several tests carry
 * state from one call to the next, so their steps must keep their order.
 */
#include "game/battle/hud/hud_counters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/hud/fading_sprite.h"
#include "game/battle/hud/gauge_bar_pool.h"
#include "game/battle/hud/radar.h"
#include "game/battle/hud/scene_block.h"
#include "tests/support/hud_fixture.h"

namespace {

class HudCountersTest : public HudFixture {};

// ------------------------------------------------------------ fading sprite ---

// Fading: alpha from what is left of the length (turned round for a fade
// in), queued; at its end shown (fade-in) or off. A length of 0 reads as 1.
TEST_F(HudCountersTest, FadingSpriteAlphaFollowsWhatIsLeftAndEndsByDirection) {
  struct Case {
    const char* name;
    int32_t state;
    uint8_t in;
    int32_t left;
    int32_t length;
    int32_t alpha;  // -1: not queued
    int32_t stateAfter;
  };
  // The alpha is 255 * left / length in whole numbers: 5 of 10 gives 127, and a fade-in takes the
  // rest, 255 - 127 = 128. 40 of 10 is held at 255. A fade-out is still queued in the step that
  // ends it, with alpha 0.
  const Case cases[] = {
      {"fading out, half left", kFadeRunning, 0, 5, 10, 127, kFadeRunning},
      {"fading in, half left", kFadeRunning, 1, 5, 10, 128, kFadeRunning},
      {"more left than the length", kFadeRunning, 0, 40, 10, 255, kFadeRunning},
      {"length 0 reads as 1", kFadeRunning, 0, 1, 0, 255, kFadeRunning},
      {"fade-out ends off", kFadeRunning, 0, 0, 10, 0, kFadeOff},
      {"fade-in ends shown", kFadeRunning, 1, 0, 10, 255, kFadeShown},
      {"shown", kFadeShown, 0, 0, 10, 255, kFadeShown},
      {"off", kFadeOff, 0, 3, 10, -1, kFadeOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The exact counts below hold only if each row starts from an empty list.
    Reset2DDrawList();
    FadingSprite fading;
    fading.fadeState = c.state;
    fading.fadeIn = c.in;
    fading.fadeLeft = c.left;
    fading.fadeLength = c.length;
    StepFadingSprite(&fading);
    EXPECT_EQ(fading.fadeState, c.stateAfter);
    if (c.alpha < 0) {
      EXPECT_EQ(Get2DDrawListCount(), 0);
      continue;
    }
    ASSERT_EQ(Get2DDrawListCount(), 1);
    EXPECT_EQ(Get2DDrawEntry(0)->first, &fading.sprite);
    EXPECT_EQ(fading.sprite.colour.a, c.alpha);
  }
  // A full list takes nothing more, but the fade still ends.
  static uint8_t filler[2];
  while (Get2DDrawListCount() < kDrawListCapacity) ASSERT_TRUE(PushDrawEntry(&filler[0], &filler[1], 0));
  // Only the state is set: the defaults of the other fields must amount to a fade-out with nothing
  // left, or one step would not reach kFadeOff.
  FadingSprite fading;
  fading.fadeState = kFadeRunning;
  StepFadingSprite(&fading);
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  EXPECT_EQ(fading.fadeState, kFadeOff);
}

// ------------------------------------------------------- gauges and timers ---

TEST(HudCounterSteps, LaggingGaugeKeepsTheDropAndDrainsItTwoATick) {
  // The drop enters the lag in the same step that drains it, so going from 100 to 70 over 2 ticks
  // leaves 30 - 2 * 2 = 26. The phases advance by the ticks and wrap: 11 + 2 = 13 gives 1.
  LaggingGauge gauge;
  gauge.shownValue = 100;
  gauge.newValue = 70;
  gauge.phases[1] = 11;
  StepLaggingGauge(&gauge, 2);
  EXPECT_EQ(gauge.lag, 26) << "30 lost, 4 drained";
  EXPECT_EQ(gauge.shownValue, 70);
  EXPECT_EQ(gauge.phases[0], 2);
  EXPECT_EQ(gauge.phases[1], 1) << "modulo 12";
  // The shown value already equals the new one, so no drop is added: 26 - 40 would be -14 and
  // stops at 0.
  StepLaggingGauge(&gauge, 20);
  EXPECT_EQ(gauge.lag, 0) << "not below 0";
  // A rise takes back what it covers of the lag, never below 0, so the
  // next drop shows whole.
  gauge.lag = 10;
  gauge.newValue = 90;
  // With 0 ticks nothing drains, so the lag changes by the rise alone. Were it left at 10 - 20 =
  // -10, the next drop of 30 would show as 20.
  StepLaggingGauge(&gauge, 0);
  EXPECT_EQ(gauge.lag, 0) << "a rise of 20 over a lag of 10";
  gauge.newValue = 60;
  StepLaggingGauge(&gauge, 0);
  EXPECT_EQ(gauge.lag, 30) << "the whole drop";
}

TEST(HudCounterSteps, FlagTimersCountDownAndGoOffAtZero) {
  FlagTimers timers;
  timers.active[0] = timers.active[1] = 1;
  timers.count[0] = 3;
  timers.count[1] = 1;
  timers.count[2] = 5;  // inactive: stands still
  // Both active timers lose 2: the first goes from 3 to 1 and stays on, the second would pass from
  // 1 to -1, so it stops at 0 and clears its flag in the same step.
  StepFlagTimers(&timers, 2);
  EXPECT_EQ(timers.count[0], 1);
  EXPECT_EQ(timers.active[0], 1);
  EXPECT_EQ(timers.count[1], 0) << "not below 0";
  EXPECT_EQ(timers.active[1], 0);
  EXPECT_EQ(timers.count[2], 5);
}

TEST(HudCounterSteps, CountDownWordsShowHideAndHighlight) {
  CountDownDisplays displays;
  // Set beforehand so that the check after 31 proves the highlight is cleared and not just left at
  // its default; 31 is neither below 6 nor a multiple of 30.
  displays.entries[1].highlight = 1;
  const int32_t words[] = {5, 31, 60};
  SetCountDownDisplays(&displays, words);
  EXPECT_EQ(displays.entries[0].visible, 1);
  EXPECT_EQ(displays.entries[0].value, 5);
  EXPECT_EQ(displays.entries[0].highlight, 1) << "below 6";
  EXPECT_EQ(displays.entries[1].highlight, 0);
  EXPECT_EQ(displays.entries[2].highlight, 1) << "a multiple of 30";
  // Both -1 and 0 hide their entry, and the negative word is stored as 0. 6 is the first value
  // past the low range, and its entry was highlighted by 60 before, so the flag must be worked out
  // anew on each call.
  const int32_t none[] = {-1, 0, 6};
  SetCountDownDisplays(&displays, none);
  EXPECT_EQ(displays.entries[0].visible, 0);
  EXPECT_EQ(displays.entries[0].value, 0);
  EXPECT_EQ(displays.entries[1].visible, 0);
  EXPECT_EQ(displays.entries[2].value, 6);
  EXPECT_EQ(displays.entries[2].highlight, 0);
}

// ----------------------------------------------------------- panel layout ---

TEST_F(HudCountersTest, PanelLayoutCentresUnderTheRadarForEachPlayer) {
  hud_->hudScale = [] { return 0.5f; };
  SpriteSheetRecord record;
  record.width = 200;
  record.height = 40;
  record.x = 16;
  record.y = 32;
  struct Case {
    int32_t player;
    bool split;
    float y;
  };
  // The second player's panel sits lower, at 398, and 7 higher than that, at 391, when the view is
  // split.
  for (const Case& c : {Case{0, false, 81.0f}, Case{1, false, 398.0f}, Case{1, true, 391.0f}}) {
    SCOPED_TRACE(c.y);
    PanelLayout panel;
    panel.player = c.player;
    SetPanelLayout(&panel, 300.0f, record, c.split);
    EXPECT_FLOAT_EQ(panel.panelWidth, 300.0f);
    // The scale of 0.5 applies to the panel's width, 300 to 150, while the sheet's height and x
    // come through unscaled.
    EXPECT_FLOAT_EQ(panel.scaledWidth, 150.0f);
    EXPECT_FLOAT_EQ(panel.sheetHeight, 40.0f);
    EXPECT_FLOAT_EQ(panel.sheetX, 16.0f);
    // Half the scaled width is 75 and 949 + 75 = 1024, so the panel is centred on x 1024. Using
    // the unscaled width would give 874.
    EXPECT_FLOAT_EQ(panel.panelX, 949.0f);
    EXPECT_FLOAT_EQ(panel.panelY, c.y);
  }
}

// -------------------------------------------------------- player HUD records ---

TEST_F(HudCountersTest, PlayerHudResetClearsItsWordsAndSetsUpEveryBlock) {
  ASSERT_TRUE(EnsureHudSheets());
  // Four different channel values, so the checks on blue and alpha at the end would notice swapped
  // channels.
  hud_->battleSecondColour = [](PrimColor* out) {
    *out = PrimColor{1, 2, 3, 4};
    return true;
  };
  HudObjectTable& t = Table();
  for (PlayerHudRecord* record : t.playerHuds) ASSERT_NE(record, nullptr);
  // The second record is dirtied, so a reset that stopped after the first would fail here.
  PlayerHudRecord& record = *t.playerHuds[1];
  record.words[4] = 9;
  record.pending = 3;
  record.blocks[2].person = 7;
  record.blocks[0].mode = 0;
  ResetAllPlayerHuds();
  EXPECT_EQ(record.words[4], 0);
  EXPECT_EQ(record.pending, 0);
  SpriteSheetRecord sheet;
  // The markers start at the size of this sheet entry, so the expected x and y are read from the
  // sheet and not written as numbers.
  ASSERT_TRUE(GetHudSheetEntry(GetHudSheetA(), 0, 0, &sheet));
  for (const PlayerHudBlock& block : record.blocks) {
    EXPECT_EQ(block.person, kPlayerHudNoPerson);
    EXPECT_EQ(block.mode, 3);
    for (const PlayerHudMarker& marker : block.markers) {
      EXPECT_FLOAT_EQ(marker.x, sheet.width);
      EXPECT_FLOAT_EQ(marker.y, sheet.height);
      EXPECT_FLOAT_EQ(marker.width, 320.0f);
      EXPECT_FLOAT_EQ(marker.height, 4.0f);
      EXPECT_EQ(marker.heightWord, 52);
      EXPECT_EQ(marker.flag, 1);
    }
    EXPECT_EQ(block.colours[5].b, 3);
    EXPECT_EQ(block.colours[5].a, 4);
  }
}

// ---------------------------------------------------------------- gauge bars ---

TEST_F(HudCountersTest, GaugeBarsCentreOnThePointAndStopAtTheirPoolsSize) {
  // Red carries the index asked for, which lets the fill's colour below tell which entry was
  // looked up: 18 + 2 = 20.
  hud_->hudColour = [](int32_t index, PrimColor* out) {
    *out = PrimColor{static_cast<uint8_t>(index), 0, 0, 255};
    return true;
  };
  static GaugeBarPool pool;
  ResetGaugeBarColours(&pool);
  const float at[3] = {400.0f, 300.0f, 0.5f};
  struct Case {
    const char* name;
    bool wide;
    int32_t maximum;
    int32_t current;
    float length;
    float fill;
  };
  // A bar is a fifth of its maximum long, 1000 / 5 = 200, or three tenths when wide, 300. 999 / 5
  // is cut to 199. The fill is the current share of that length, 500 of 1000 giving 100; a maximum
  // of 0 must not divide and gives a full bar of 20.
  const Case cases[] = {
      {"1,000 long", false, 1000, 500, 200.0f, 100.0f},
      {"wide", true, 1000, 1000, 300.0f, 300.0f},
      {"integer length", false, 999, 0, 199.0f, 0.0f},
      {"maximum 0 fills all", false, 0, 0, 20.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pool is not emptied between rows, so each row reads the index its bar will take before
    // adding it.
    const int32_t index = pool.counters[0];
    AddGaugeBar(&pool, at, c.wide, c.maximum, c.current, 2, 128);
    ASSERT_EQ(pool.counters[0], index + 1);
    const GaugeBar& bar = pool.bars[index];
    // For a length of 200 around x 400 the first primitive runs from 300 to 500. The second
    // reaches one unit past it, from x 299 and from y 299 to 304, so it shows as a border.
    EXPECT_FLOAT_EQ(bar.prims[0].x0, 400.0f - c.length / 2.0f);
    EXPECT_FLOAT_EQ(bar.prims[0].x1, 400.0f + c.length / 2.0f);
    EXPECT_FLOAT_EQ(bar.prims[0].y1, 303.0f);
    EXPECT_FLOAT_EQ(bar.prims[1].x0, 400.0f - c.length / 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(bar.prims[1].y0, 299.0f);
    EXPECT_FLOAT_EQ(bar.prims[1].y1, 304.0f);
    EXPECT_FLOAT_EQ(bar.prims[2].x1 - bar.prims[2].x0, c.fill);
    EXPECT_FLOAT_EQ(bar.prims[2].depth, 0.5f);
    EXPECT_EQ(bar.prims[2].colour.r, 20) << "entry 18 + colour";
    // The alpha is the caller's 128 and replaces the 255 that the colour lookup returned.
    EXPECT_EQ(bar.prims[2].colour.a, 128);
    EXPECT_EQ(bar.kinds[0], 3);
  }
  // With the counter at the array's size, one more bar would be written past the end, so the call
  // must drop it and leave the counter alone.
  pool.counters[0] = kGaugeBars;
  AddGaugeBar(&pool, at, false, 10, 5, 0, 255);
  EXPECT_EQ(pool.counters[0], kGaugeBars);
  // The width reset clears the counters and gives every primitive outline
  // style 1; the first five show, the sixth keeps its hidden bits.
  pool.bars[0].prims[5].header |= kGaugeBarHiddenBits;
  pool.bars[0].prims[4].header |= kGaugeBarHiddenBits;
  ResetGaugeBarWidths(&pool);
  EXPECT_EQ(pool.counters[0], 0);
  EXPECT_EQ(PrimOutlineStyle(pool.bars[0].prims[3].header), 1u);
  EXPECT_EQ(pool.bars[0].prims[4].header & kGaugeBarHiddenBits, 0u);
  EXPECT_EQ(pool.bars[0].prims[5].header & kGaugeBarHiddenBits, kGaugeBarHiddenBits);
  // The pair groups: eighteen bars, their own primitives hidden.
  ResetGaugeBarPairs(&pool);
  // Bars 17 and 18 lie on either side of the limit, so a loop one bar too long or too short fails
  // one of the two checks.
  EXPECT_TRUE(pool.bars[17].prims[0].IsHidden());
  EXPECT_FALSE(pool.bars[18].prims[0].IsHidden());
}

// ------------------------------------------------------------ sheet sprites ---

TEST_F(HudCountersTest, SheetSpriteSpansTheExtentAcrossOrDown) {
  SpriteSheetRecord record;
  record.width = 64;
  record.height = 32;
  record.textureWidth = record.textureHeight = 256;
  record.textureIndex = 9;  // past any context: no texture
  CPrimSprt sprite;
  // Without the flag the extent of 100 runs down: x1 = 10 + 64 = 74 and y1 = 20 + 100 = 120. The
  // texture coordinates still come from the record, 64 / 256 = 0.25.
  PlaceSheetSprite(&sprite, nullptr, record, Point2D{10.0f, 20.0f}, 100.0f, false);
  EXPECT_EQ(sprite.texture, nullptr);
  EXPECT_FLOAT_EQ(sprite.x1, 74.0f);
  EXPECT_FLOAT_EQ(sprite.y1, 120.0f);
  EXPECT_FLOAT_EQ(sprite.u1, 0.25f);
  // With the flag the extent runs across, x1 = 10 + 100 = 110, and the height is the record's own,
  // y1 = 20 + 32 = 52.
  PlaceSheetSprite(&sprite, nullptr, record, Point2D{10.0f, 20.0f}, 100.0f, true);
  EXPECT_FLOAT_EQ(sprite.x1, 110.0f);
  EXPECT_FLOAT_EQ(sprite.y1, 52.0f);
}

// ----------------------------------------------------------- radar squares ---

TEST(HudRadarSquares, ViewSquareTurnsWithTheCameraIntoTextureCoordinates) {
  Radar radar;
  radar.zoom = 1.0f;
  // The scroll is taken off the point, so the square centres on 256 - 56 = 200 across and stays at
  // 256 down.
  radar.scroll[0] = 56.0f;
  const float at[2] = {256.0f, 256.0f};
  int texture = 0;
  // Stands for a texture slot by its address alone; the test compares the pointer and reads
  // nothing through it.
  const auto* slot = reinterpret_cast<const hxgl::S_DX9_GD_TEX_SLOT*>(&texture);
  SetRadarViewTexCoords(&radar, at, 1.0f, slot);
  EXPECT_EQ(radar.mapQuad.texture, slot);
  // Half the diagonal of a square that reaches 4000 to each side. At 45 degrees its sine and
  // cosine parts are 4000 again, so corner 0 lands near (200 + 4000) / 512 = 8.203.
  const float reach = 4000.0f * 1.4142135f;
  const float angle = 0.7853982f;
  EXPECT_NEAR(radar.mapQuad.texcoords[0].x, (200.0f + reach * std::sin(angle)) / 512.0f, 1e-4f);
  EXPECT_NEAR(radar.mapQuad.texcoords[0].y, (256.0f + reach * std::cos(angle)) / 512.0f, 1e-4f);
  // A quarter turn of the camera moves corner 0 to where corner 1 was.
  const Point2D second = radar.mapQuad.texcoords[1];
  radar.cameraAngle = 1.5707964f;
  SetRadarViewTexCoords(&radar, at, 1.0f, slot);
  EXPECT_NEAR(radar.mapQuad.texcoords[0].x, second.x, 1e-4f);
  EXPECT_NEAR(radar.mapQuad.texcoords[0].y, second.y, 1e-4f);
}

TEST(HudRadarSquares, BaseCornerQuadsSkipBasesNotInUse) {
  // bases[1] keeps its defaults and must count as not in use for the result to be 2.
  MapBasePoint bases[3];
  bases[0] = MapBasePoint{100.0f, 200.0f, 0.0f, true};
  bases[2] = MapBasePoint{10.0f, 10.0f, 0.0f, true};
  CPrimQuad quads[2];
  const float offset[2] = {5.0f, 7.0f};
  EXPECT_EQ(PlaceBaseCornerQuads(quads, 2, bases, 3, 0.5f, offset), 2);
  for (int32_t k = 0; k < 4; ++k) {
    // The centre is the base's position times the scale plus the offset: 100 * 0.5 + 5 = 55 and
    // 200 * 0.5 + 7 = 107. Each corner lies 14 from it.
    const float dx = quads[0].positions[k].x - 55.0f;
    const float dy = quads[0].positions[k].y - 107.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 14.0f, 1e-4f) << k;
  }
  // The quads are packed, so bases[2] fills quads[1]; its centre is 10 * 0.5 + 5 = 10.
  EXPECT_NEAR(quads[1].positions[0].x, 10.0f + 14.0f * std::sin(0.7853982f), 1e-4f);
  EXPECT_EQ(PlaceBaseCornerQuads(quads, 1, bases, 3, 0.5f, offset), 1) << "no more than the capacity";
}

// ---------------------------------------------------------------- callbacks ---

TEST(HudCallbacks, KeysGoToTheFirstOrSecondSideList) {
  HudSideLists lists;
  uint32_t first[4];
  uint32_t second[1];
  // The two lists have different capacities, 4 and 1, so the second can be filled with one key
  // while the first still has room.
  ASSERT_TRUE(InitKeyList(&lists.lists[0], first, 4));
  ASSERT_TRUE(InitKeyList(&lists.lists[1], second, 1));
  EXPECT_EQ(AddKeyToSideList(0x10000u, &lists, true), 0);
  EXPECT_EQ(AddKeyToSideList(0x20000u, &lists, true), 0) << "high halves descend";
  EXPECT_EQ(AddKeyToSideList(0x5u, &lists, false), 0);
  EXPECT_EQ(AddKeyToSideList(0x6u, &lists, false), -1) << "full";
  EXPECT_EQ(lists.lists[0].count, 2);
  EXPECT_EQ(AddKeyToSideList(1u, nullptr, true), -1);
}

TEST_F(HudCountersTest, SceneSpriteTakesSheetEntry32AtTheOrigin) {
  ASSERT_TRUE(EnsureHudSheets());
  HudSceneBlock& block = *Table().sceneBlock;
  // Bit 0x80 must go and bit 0x01 must stay, so the setup may not simply zero the flags. The x0 of
  // 50 likewise shows that the position is overwritten.
  block.flags = 0x81;
  block.sprite.x0 = 50.0f;
  SetupSceneSprite(&block);
  EXPECT_EQ(block.flags, 0x01);
  EXPECT_FLOAT_EQ(block.sprite.x0, 0.0f);
  SpriteSheetRecord record;
  ASSERT_TRUE(GetHudSheetEntry(GetHudSheetA(), 0, kSceneSpriteEntry, &record));
  EXPECT_FLOAT_EQ(block.sprite.x1, static_cast<float>(record.width));
  EXPECT_FLOAT_EQ(block.sprite.v0, CalcSheetUV(record).v0);
}

}  // namespace
