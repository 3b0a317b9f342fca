#include "game/battle/hud/ko_counter.h"

#include <gtest/gtest.h>

#include "game/battle/hud/hud_services.h"
#include "game/ui/draw_list_2d.h"
#include "tests/support/scoped_services.h"

namespace {

TEST(KoCounterTest, CountsAreHeldToTheCapAndAMissingComboTallyReadsZero) {
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  hud->playerDefeatCount = [](int32_t player) { return player == 0 ? 10000 : -3; };
  EXPECT_EQ(GetDefeatCount(0), 9999);
  EXPECT_EQ(GetDefeatCount(1), 0);
  EXPECT_EQ(GetComboCount(0), 0);
  hud->playerComboCount = [](int32_t) { return 12345; };
  EXPECT_EQ(GetComboCount(1), 9999);
}

TEST(KoCounterTest, MilestoneShowsForTwentyFourTicksThenWaitsForTheNextFifty) {
  KoCounter k;
  ResetKoCounter(&k);
  StepKoValue(&k, 49, 1);
  EXPECT_EQ(k.milestoneShown, 0);
  StepKoValue(&k, 50, 1);
  EXPECT_EQ(k.rollTimer, kKoRollFrames);
  ASSERT_EQ(k.milestoneShown, 1);
  EXPECT_EQ(k.milestone, 50);
  int32_t frames = 1;
  while (k.milestoneShown != 0 && frames < 100) {
    StepKoValue(&k, 50, 1);
    ++frames;
  }
  EXPECT_EQ(frames, kKoMilestoneFrames + 1);
  EXPECT_EQ(k.milestone, 100);
  EXPECT_EQ(k.rollTimer, 0);
  // A jump past several multiples shows the one waited for, then moves on
  // from the count.
  StepKoValue(&k, 10000, 2);
  EXPECT_EQ(k.count, 9999);
  EXPECT_EQ(k.milestone, 100);
  for (int32_t i = 0; i < 12; ++i) StepKoValue(&k, 9999, 2);
  EXPECT_EQ(k.milestoneShown, 0);
  EXPECT_EQ(k.milestone, 10000);
}

TEST(KoCounterTest, AResumedBattleStartsFromItsSavedCountWithoutAMilestone) {
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  hud->playerDefeatCount = [](int32_t player) { return player == 1 ? 120 : 0; };
  KoCounter k;
  k.player = 1;
  ResetKoCounter(&k);
  StepKoValue(&k, GetDefeatCount(1), 1);
  EXPECT_EQ(k.count, 120);
  EXPECT_EQ(k.rollTimer, 0);
  EXPECT_EQ(k.milestoneShown, 0);
  EXPECT_EQ(k.milestone, 150);
  StepKoValue(&k, 150, 1);
  EXPECT_EQ(k.milestoneShown, 1);
  EXPECT_EQ(k.milestone, 150);
}

TEST(KoCounterTest, DigitsRollInUnitsFirstAndSettleToFullSize) {
  struct Case {
    int32_t count, rollTimer;
    bool split;
    int32_t layers;      // layers laid out
    float unitsRight;    // the units digit's final layer's right edge (one view)
    int32_t unitsAlpha;  // and its alpha
  } const cases[] = {
      {0, 0, false, 1, 1141 + 20, 255},        // one digit, at rest
      {1234, 0, false, 4, 1141 + 20, 255},     // four digits, one layer each
      {1234, 16, false, 0, 0, 0},              // c = 8 for the units: nothing yet
      {1234, 15, false, 4, 1141 + 20 + 140, 31},  // units c = 7 with trails
      {56, 9, true, 8, 0, 0},                  // split: units c = 1, tens c = 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count * 100 + c.rollTimer);
    HudDigitLayer out[16];
    const int32_t n = LayoutKoDigits(c.count, c.rollTimer, c.split, 0, 20.0f, 30.0f, out);
    if (c.count == 56) {
      // Units c = 1 (three trails and the digit), tens c = 3 (four more).
      ASSERT_EQ(n, 8);
      EXPECT_FLOAT_EQ(out[3].x1, 1015.0f + 15.0f + 16.0f * 5.0f / 8.0f);
      EXPECT_EQ(out[3].alpha, (2040 - 255) / 8);
      EXPECT_EQ(out[0].alpha, (2040 - 255) / 32);
      EXPECT_EQ(out[3].digit, 6);
      EXPECT_EQ(out[7].digit, 5);
      EXPECT_FLOAT_EQ(out[7].x0, 1015.0f - 31.5f);
      continue;
    }
    ASSERT_EQ(n, c.layers);
    if (n == 0) continue;
    const HudDigitLayer& units = out[n == 4 && c.rollTimer > 0 ? 3 : 0];
    EXPECT_FLOAT_EQ(units.x1, c.unitsRight);
    EXPECT_EQ(units.alpha, c.unitsAlpha);
  }
}

TEST(KoCounterTest, MilestoneGrowsInShrinksAndFadesOut) {
  struct Case {
    int32_t m, t;
    float unitsCentre;
    float finalWidth;  // the last layer of the units digit
    int32_t finalAlpha;
  } const cases[] = {
      {50, 24, 640 + 52.5f, 2.0f * 2.5f * 10, 0},      // starts twice the size, unseen
      {150, 12, 640 + 105, 2.5f * 10, 96},             // at rest
      {1000, 4, 640 + 157.5f, 2.5f * 10, 48},        // fading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    HudDigitLayer out[16];
    const int32_t n = LayoutMilestone(c.m, c.t, false, 0, 10.0f, 20.0f, out);
    const int32_t digits = c.m >= 1000 ? 4 : c.m >= 100 ? 3 : 2;
    ASSERT_EQ(n, digits * 4);
    const HudDigitLayer& last = out[3];
    EXPECT_FLOAT_EQ((last.x0 + last.x1) / 2, c.unitsCentre);
    EXPECT_FLOAT_EQ(last.x1 - last.x0, c.finalWidth);
    EXPECT_EQ(last.alpha, c.finalAlpha);
    EXPECT_EQ(out[0].outputPreset, 1u);
    EXPECT_EQ(last.outputPreset, 0u);
    EXPECT_FLOAT_EQ((out[4].x0 + out[4].x1) / 2, c.unitsCentre - 105);
  }
}

TEST(KoCounterTest, DrawQueuesOnlyTheLaidOutSprites) {
  Create2DDrawList();
  Reset2DDrawList();
  KoCounter k;
  k.count = 37;
  k.digitSheet.width = 200;
  k.digitSheet.height = 30;
  DrawKoDigits(&k);
  DrawMilestone(&k);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &k.group.first[0]);
  EXPECT_EQ(k.spritesUsed, 2);
  k.milestoneShown = 1;
  k.milestoneTimer = 12;
  DrawMilestone(&k);
  ASSERT_EQ(Get2DDrawListCount(), 2);
  EXPECT_EQ(Get2DDrawEntry(1)->first, &k.group.second[0]);
  Reset2DDrawList();
}

TEST(KoCounterTest, ComboOpensShowsRollsAndCloses) {
  ComboState c;
  // Runs of 4 or less never open the display.
  StepComboValue(&c, 4, 1);
  EXPECT_EQ(c.state, 0);
  StepComboValue(&c, 5, 1);
  EXPECT_EQ(c.state, 1);
  EXPECT_EQ(c.timer, kComboOpenTicks);
  for (int32_t i = 0; i < kComboOpenTicks; ++i) StepComboValue(&c, 5, 1);
  EXPECT_EQ(c.state, 3);
  EXPECT_EQ(c.timer, kComboShownTicks);
  // A rise rolls over 8 ticks from the old value.
  StepComboValue(&c, 9, 1);
  EXPECT_EQ(c.rollTimer, kComboRollTicks);
  EXPECT_FLOAT_EQ(ComboDrawnValue(c), 5.0f);
  for (int32_t i = 0; i < 4; ++i) StepComboValue(&c, 9, 1);
  EXPECT_FLOAT_EQ(ComboDrawnValue(c), 7.0f);
  // A further rise mid-roll starts from where the roll stands.
  StepComboValue(&c, 13, 1);
  EXPECT_FLOAT_EQ(c.start, 7.0f);
  for (int32_t i = 0; i < 8; ++i) StepComboValue(&c, 13, 1);
  EXPECT_EQ(c.previous, 13);
  EXPECT_FLOAT_EQ(ComboDrawnValue(c), 13.0f);
  // A fall shows the new value at once.
  StepComboValue(&c, 6, 1);
  EXPECT_FLOAT_EQ(ComboDrawnValue(c), 6.0f);
  // 104 ticks without change close it over 8.
  int32_t ticks = 0;
  while (c.state == 3 && ticks < 500) {
    StepComboValue(&c, 6, 1);
    ++ticks;
  }
  EXPECT_EQ(ticks, kComboShownTicks);
  EXPECT_EQ(c.state, 2);
  // The cap holds it open.
  StepComboValue(&c, 9999, 1);
  EXPECT_EQ(c.state, 1);
  for (int32_t i = 0; i < 300; ++i) StepComboValue(&c, 9999, 1);
  EXPECT_EQ(c.state, 3);
  for (int32_t i = 0; i < kComboShownTicks + kComboCloseTicks; ++i) StepComboValue(&c, 3, 1);
  EXPECT_EQ(c.state, 0);
}

}  // namespace
