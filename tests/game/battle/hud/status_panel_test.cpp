/*
 * Checks the status panel from its arithmetic up to the sprites it queues. The plain tests pass
 * numbers to helper functions or step a local StatusPanel, whose counters carry over from call to
 * call. The fixture tests take panels from the shared HUD table, where ResetStatusPanels runs
 * before DrawStatusPanel to give known values, and then read positions, textures and hidden marks
 * back from the panel's own primitives. The 2D draw list is shared as well, so the test that
 * counts its entries empties it first.
 */
#include "game/battle/hud/status_panel.h"

#include <gtest/gtest.h>

#include "tests/support/hud_fixture.h"

namespace {

TEST(StatusPanelTest, GaugeFillAndFractionsStayWithinTheGauge) {
  struct Case {
    int32_t value, maximum;
    // The two ratios part above the maximum: 150 of 100 gives a fill of 1 but a fraction of 1.5.
    // Below 0 both stop at 0, and a maximum of 0 or less gives 0 for both.
    float fill, fraction;
  } const cases[] = {
      {0, 100, 0.0f, 0.0f},     {100, 100, 1.0f, 1.0f}, {150, 100, 1.0f, 1.5f},
      {-20, 100, 0.0f, 0.0f},   {50, 0, 0.0f, 0.0f},    {50, -4, 0.0f, 0.0f},
      {25, 100, 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value * 1000 + c.maximum);
    EXPECT_FLOAT_EQ(GaugeFill(c.value, c.maximum), c.fill);
    EXPECT_FLOAT_EQ(PanelFraction(c.value, c.maximum), c.fraction);
  }
}

TEST(StatusPanelTest, StockRowPlacesAndItsPartialSlot) {
  struct Case {
    // Place number `filled` is the one in progress: with 1 of 3 filled, places 0 and 1 carry a
    // fill, place 0 alone glows and place 1 is the partial one.
    int32_t places, slots, filled;
    float fraction;
    const char* bases;  // per place: base, fill, glow as 'b', 'f', 'g' or '.'
    const char* fills;
    const char* glows;
    // -1 when no place is drawn in part. A negative fraction keeps its place but with width 0, as
    // in the row of 8.
    int32_t partial;
    float width;
  } const cases[] = {
      {3, 3, 1, 0.5f, "bbb", "ff.", "g..", 1, 0.5f},
      {3, 3, 1, 1.0f, "bbb", "ff.", "g..", -1, 0.0f},  // a whole fraction hides the partial slot
      {3, 2, 3, 0.0f, "bb.", "ff.", "gg.", -1, 0.0f},  // filled past the slots
      {3, 0, 0, 0.5f, "...", "...", "...", 0, 0.5f},   // the partial slot whatever the slot count
      {8, 5, 0, -0.5f, "bbbbb...", "f.......", "........", 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bases);
    const StockRowLayout l = LayoutStockRow(c.places, c.slots, c.filled, c.fraction);
    for (int32_t k = 0; k < c.places; ++k) {
      EXPECT_EQ(l.places[k].base, c.bases[k] == 'b') << k;
      EXPECT_EQ(l.places[k].fill, c.fills[k] == 'f') << k;
      EXPECT_EQ(l.places[k].glow, c.glows[k] == 'g') << k;
    }
    EXPECT_EQ(l.partialPlace, c.partial);
    EXPECT_FLOAT_EQ(l.partialWidth, c.width);
  }
}

TEST(StatusPanelTest, FractionGaugeSegmentsFillByQuarters) {
  struct Case {
    float f;
    // Segment k holds f * 4 - k, limited to 0..1: 0.6 gives 2.4, so two full segments, then 0.4
    // and 0.
    float fills[4];
  } const cases[] = {
      {0.0f, {0, 0, 0, 0}},   {0.1f, {0.4f, 0, 0, 0}}, {0.25f, {1, 0, 0, 0}},
      {0.6f, {1, 1, 0.4f, 0}}, {1.0f, {1, 1, 1, 1}},   {1.7f, {1, 1, 1, 1}},
      {-1.0f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    float out[4];
    FractionSegmentFills(c.f, out);
    for (int32_t k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.fills[k], 1e-6f) << k;
  }
}

TEST(StatusPanelTest, GlowPulsesOverTwelveTicksAndLevelPicksItsSprite) {
  // The alpha climbs 42 a tick to 252 at tick 6 and falls at the same rate: tick 9 is 3 ticks from
  // the end, so 126. Tick 18 wraps to 6.
  const int32_t alphas[][2] = {{0, 0}, {3, 126}, {6, 252}, {9, 126}, {12, 0}, {18, 252}};
  for (const auto& a : alphas) EXPECT_EQ(StockGlowAlpha(a[0]), a[1]) << a[0];
  // Level 0 takes entry 47 and level 3 entry 50; levels outside that range, such as the -1 a reset
  // leaves, take entry 46.
  const int32_t levels[][2] = {{0, 47}, {3, 50}, {4, 46}, {7, 46}, {-1, 46}};
  for (const auto& l : levels) EXPECT_EQ(LevelCounterEntry(l[0]), l[1]) << l[0];
}

TEST(StatusPanelTest, WeaponSwitchPulsesAndASwitchBackRestartsIt) {
  StatusPanel p;
  // A fresh panel does not know these ids, so a change is reported, but it is no exchange of two
  // known weapons and starts no pulse.
  EXPECT_TRUE(StepWeaponPlateIds(&p, 7, 9, 1));
  EXPECT_EQ(p.pulse, 0);
  EXPECT_FALSE(StepWeaponPlateIds(&p, 7, 9, 1));
  EXPECT_TRUE(StepWeaponPlateIds(&p, 9, 7, 1));
  EXPECT_EQ(p.pulse, 1);
  // The call that saw the switch left the counter at 0, so ten steps of one tick bring it to
  // exactly 10.
  for (int32_t i = 0; i < 10; ++i) StepWeaponPlateIds(&p, 9, 7, 1);
  EXPECT_EQ(p.pulseCounter, 10);
  EXPECT_TRUE(StepWeaponPlateIds(&p, 7, 9, 1));
  EXPECT_EQ(p.pulseCounter, 0);
  EXPECT_EQ(p.pulse, 1);
  // These steps offer 26 ticks in all; the counter has to finish on kWeaponPulseTicks and not run
  // past it.
  for (int32_t i = 0; i < 13; ++i) StepWeaponPlateIds(&p, 7, 9, 2);
  EXPECT_EQ(p.pulse, 0);
  EXPECT_EQ(p.pulseCounter, kWeaponPulseTicks);
  // A new weapon is drawn without a pulse.
  EXPECT_TRUE(StepWeaponPlateIds(&p, 40, 9, 1));
  EXPECT_EQ(p.pulse, 0);
}

TEST(StatusPanelTest, FinishingStepKeepsTheLossSegmentAndWrapsTheAnimations) {
  struct Case {
    int32_t previous, current, loss, ticks;
    // The result is loss + previous - current - 2 * ticks, but not below 0; the second row gives 5
    // + 0 - 4 = 1.
    int32_t lossAfter;
  } const cases[] = {
      {100, 70, 0, 1, 28},    // a drop of 30, less 2
      {100, 100, 5, 2, 1},    // no change: it only falls
      {70, 100, 10, 1, 0},    // a rise of 30 takes it to 0, not below
      {100, 99, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous * 1000 + c.current);
    StatusPanel p;
    p.previous = c.previous;
    p.current = c.current;
    p.recentLoss = c.loss;
    p.animation = 11;
    p.animationB = 5;
    FinishStatusPanel(&p, c.ticks);
    EXPECT_EQ(p.recentLoss, c.lossAfter);
    // The next frame measures its drop from this value, so one loss is not counted twice.
    EXPECT_EQ(p.previous, c.current);
    EXPECT_EQ(p.animation, (11 + c.ticks) % 12);
    EXPECT_EQ(p.animationB, (5 + c.ticks) % 12);
  }
}

class StatusPanelDrawTest : public HudFixture {};

TEST_F(StatusPanelDrawTest, ResetSkipsDemoBattlesAndTheDrawQueuesOneRangeWhileShown) {
  StatusPanel* p = Table().statusPanels[1];
  p->level = 2;
  p->current = 40;
  SetFlags(kHudModeDemoBattle, 0);
  ResetStatusPanels(Table().statusPanels, kHudViews);
  // The demo flag made the reset leave the panel alone, so the 2 set above survives.
  EXPECT_EQ(p->level, 2);
  SetFlags(0, 0);
  ResetStatusPanels(Table().statusPanels, kHudViews);
  EXPECT_EQ(p->level, -1);
  EXPECT_EQ(p->current, 0);
  EXPECT_EQ(p->levelSecond, 1);
  EXPECT_EQ(p->lastWeapons[0], -1);
  EXPECT_EQ(p->shown, 1);
  EXPECT_EQ(p->view, 1);

  p->splitView = 1;
  // 50 of 200 fills a quarter of the gauge, and the stock's 1 / 4 makes its partial slot a quarter
  // wide as well.
  p->maximum = 200;
  p->current = 50;
  p->stockASlots = 3;
  p->stockAFilled = 1;
  p->stockANumerator = 1;
  p->stockADenominator = 4;
  Reset2DDrawList();
  DrawStatusPanel(p);
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &p->prims[0]);
  EXPECT_EQ(p->drawing, 1);
  // View 1 of two: the lower-half anchors.
  EXPECT_FLOAT_EQ(p->rowA.partial.positions[0].x, 87.0f + 112.0f);
  // The right edge lies 68 * 0.25 = 17 past the left one, at 216 against 199.
  EXPECT_FLOAT_EQ(p->rowA.partial.positions[3].x, 87.0f + 112.0f + 68.0f * 0.25f);
  EXPECT_FLOAT_EQ(p->rowA.partial.positions[0].y, 608.0f + 43.0f);
  EXPECT_FLOAT_EQ(p->gaugeFill.x1 - p->gaugeFill.x0, (p->gaugeBack.x1 - p->gaugeBack.x0) / 4.0f);
  p->shown = 0;
  DrawStatusPanel(p);
  // The list was not emptied after the first draw, so a count still at 1 means the hidden panel
  // queued nothing.
  EXPECT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(GetStatusPanelAnchors(true, 0).status.y, 288.0f);
  EXPECT_EQ(GetStatusPanelAnchors(false, 0).level.y, 490.0f);
}

TEST_F(StatusPanelDrawTest, AWeaponSwitchStartsWithTheWeaponsInEachOthersPlaces) {
  ASSERT_TRUE(EnsureHudSheets());
  // Distinct (never read) slots tell the sheet's two layouts apart.
  LinkTexSet* sheet = GetHudSheetA();
  alignas(16) static uint8_t slotA[16], slotB[16];
  sheet->textureA->SetSlot(0, reinterpret_cast<hxgl::S_DX9_GD_TEX_SLOT*>(slotA));
  sheet->textureB->SetSlot(0, reinterpret_cast<hxgl::S_DX9_GD_TEX_SLOT*>(slotB));
  static int32_t current = 0;
  // Set on each run, because the static would still hold the last value of an earlier run in the
  // same process.
  current = 100;
  // When current goes from 100 to 200 the spare goes from 200 to 100 and the types change over
  // with them, which the panel sees as an exchange of the same two weapons.
  hud_->playerWeaponPlate = [](int32_t, HudWeaponPlate* out) {
    out->current = current;
    out->spare = current == 100 ? 200 : 100;
    out->currentType = current == 100 ? 3 : 95;
    out->spareType = current == 100 ? 95 : 3;
    return true;
  };
  StatusPanel* p = Table().statusPanels[0];
  ResetStatusPanels(Table().statusPanels, kHudViews);
  DrawStatusPanel(p);
  EXPECT_EQ(p->pulse, 0);
  EXPECT_FLOAT_EQ(p->weaponIcons[0].x0, 123.0f);
  EXPECT_FLOAT_EQ(p->weaponIcons[0].x1 - p->weaponIcons[0].x0, 33.6f);
  EXPECT_FLOAT_EQ(p->weaponIcons[1].x0, 120.0f + 59.0f);
  EXPECT_TRUE(p->exchangeMark.IsHidden());
  current = 200;
  DrawStatusPanel(p);
  ASSERT_EQ(p->pulse, 1);
  // Step 0 of the switch: the new weapon still in the spare place.
  EXPECT_FLOAT_EQ(p->weaponIcons[0].x0, 120.0f + 59.0f);
  // Icon 0 belongs to the new current weapon, yet begins with the spare place's width of 24 and
  // not the 33.6 it had before.
  EXPECT_FLOAT_EQ(p->weaponIcons[0].x1 - p->weaponIcons[0].x0, 24.0f);
  EXPECT_FLOAT_EQ(p->weaponIcons[1].x0, 123.0f);
  // The icons come from the second layout (the first's entry 33 is a rank
  // sprite); the frames and the exchange mark have no entry of their own
  // (71 and 72 are the mini-map's objective markers), so they stay hidden.
  EXPECT_EQ(p->weaponIcons[0].texture, sheet->textureB->GetSlot(0));
  EXPECT_EQ(p->weaponIcons[1].texture, sheet->textureB->GetSlot(0));
  EXPECT_TRUE(p->weaponFrames[0].IsHidden());
  EXPECT_TRUE(p->weaponFrames[1].IsHidden());
  EXPECT_TRUE(p->exchangeMark.IsHidden());
  // A weapon id past the table hides its place.
  current = 5000;
  DrawStatusPanel(p);
  EXPECT_TRUE(p->weaponFrames[0].IsHidden());
  EXPECT_TRUE(p->weaponIcons[0].IsHidden());
  // Unhooks the byte arrays, so that later users of the sheet do not take them for texture slots.
  sheet->textureA->SetSlot(0, nullptr);
  sheet->textureB->SetSlot(0, nullptr);
}

}  // namespace
