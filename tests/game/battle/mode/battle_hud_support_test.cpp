// The HUD's numbers: marker blinks and pulses, the base under the map
// cursor, the smoothed gauge, pings, the history ring and the names.

#include "game/battle/mode/battle_hud_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/data/tables/text_tables.h"
#include "tests/support/scoped_battle_data.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

class BattleHudSupportTest : public ::testing::Test {
 protected:
  void SetUp() override { InitGameModeState(); }
  void TearDown() override { GetGameModeState()->flagsA.store(0); }
  static void HideHud() { GetGameModeState()->flagsA.store(kModeHudHidden); }
};

TEST_F(BattleHudSupportTest, MarkerBlinksThroughItsStatesAndStaysLitForANotice) {
  MarkerBlink marker{1, 0};
  int32_t frames = 0;
  while (marker.state == 1 && frames < 100) {
    StepMarkerBlink(&marker, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 8);
  EXPECT_EQ(marker.state, 2);
  EXPECT_EQ(marker.frames, 0);
  // Lit: a showing notice holds it however long.
  for (int32_t i = 0; i < 500; ++i) StepMarkerBlink(&marker, kNoticeEntryShowing);
  EXPECT_EQ(marker.state, 2);
  StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.state, 3);
  for (int32_t i = 0; i < 7; ++i) StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.state, 3);
  StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.state, 0);
  StepMarkerBlink(&marker, 0);
  EXPECT_EQ(marker.frames, 0);
  // A lit marker goes out after 128 frames without a notice.
  MarkerBlink lit{2, 0};
  for (int32_t i = 0; i < 127; ++i) StepMarkerBlink(&lit, 0);
  EXPECT_EQ(lit.state, 2);
  StepMarkerBlink(&lit, 0);
  EXPECT_EQ(lit.state, 3);
  MarkerBlink broken{9, 4};
  StepMarkerBlink(&broken, 0);
  EXPECT_EQ(broken.state, 0);
  StepMarkerBlink(nullptr, 0);
}

TEST_F(BattleHudSupportTest, PulseRunsFor239FramesAndFadesInTheLastFifthOfABeat) {
  struct Case {
    int32_t n;
    int32_t boxes;
    float half0;
    float alpha0;
    float half1;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1, 2, 2.0f / 60 * 40, 255.0f, 47.0f / 60 * 40},
      {47, 2, 48.0f / 60 * 40, 255.0f, 33.0f / 60 * 40},
      {53, 2, 54.0f / 60 * 40, (1.0f - 54.0f / 60) * 255.0f / 0.2f, 39.0f / 60 * 40},
      {59, 2, 40.0f, 0.0f, 45.0f / 60 * 40},
      {239, 2, 40.0f, 0.0f, 45.0f / 60 * 40},
      {240, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    MarkerPulse out[2] = {};
    ASSERT_EQ(ComputeMarkerPulse(c.n, kUnitMarkerPulseSize, out), c.boxes);
    if (c.boxes == 0) continue;
    EXPECT_NEAR(out[0].halfSize, c.half0, 1e-4);
    EXPECT_NEAR(out[0].alpha, c.alpha0, 1e-3);
    EXPECT_NEAR(out[1].halfSize, c.half1, 1e-4);
  }
}

TEST_F(BattleHudSupportTest, CursorFindsTheNearestShownBaseWithAnIcon) {
  ScopedBattleData data;
  HudMapView map;
  map.scale[0] = map.scale[1] = 0.01f;  // 128000 world units on 1280 map units
  map.iconSize = 20.0f;
  const auto place = [&](int32_t b, float x, float z, uint32_t flags, int32_t kind) {
    BattleBaseRecord& base = data->bases[b];
    base.position[0] = x;
    base.position[1] = 0.0f;
    base.position[2] = z;
    base.baseFlags = flags;
    base.kind = kind;
  };
  for (int32_t b = 0; b < kBattleBases; ++b) place(b, 128000.0f, 0.0f, 0x2, 0);  // outside the world
  place(3, 1000.0f, 1000.0f, 0x2, 0);   // map (10, 10)
  place(5, 1500.0f, 1000.0f, 0x2, 4);   // map (15, 10)
  place(7, 1000.0f, 1000.0f, 0x2, 1);   // the same point as 3
  place(9, 5000.0f, 5000.0f, 0x0, 0);   // not shown
  place(11, 6000.0f, 6000.0f, 0x2, 5);  // no icon
  data->bases[12].position[1] = -1.0f;
  struct Case {
    float x;
    float y;
    int32_t base;
  };
  for (const Case& c : {Case{11.0f, 10.0f, 3}, Case{14.0f, 10.0f, 5}, Case{10.0f, 20.5f, 20}, Case{50.0f, 50.0f, 20},
                        Case{60.0f, 60.0f, 20}, Case{20.0f, 0.0f, 5}, Case{0.0f, 0.0f, 3}}) {
    EXPECT_EQ(FindMapBaseUnderCursor(data.get(), map, c.x, c.y), c.base) << c.x << " " << c.y;
  }
  EXPECT_EQ(FindMapBaseUnderCursor(nullptr, map, 10.0f, 10.0f), kHudNoBase);
}

TEST_F(BattleHudSupportTest, GaugeShowsItsFirstValueAtOnceThenSlidesIn16Steps) {
  SmoothGauge gauge;
  EXPECT_EQ(SetSmoothGauge(&gauge, 1.5f, 7), 1000);
  EXPECT_EQ(StepSmoothGauge(&gauge), 1000);
  EXPECT_EQ(SetSmoothGauge(&gauge, 0.2f, 8), 1000);
  EXPECT_EQ(StepSmoothGauge(&gauge), 950);
  for (int32_t i = 0; i < 7; ++i) StepSmoothGauge(&gauge);
  EXPECT_EQ(gauge.shown, 600);
  // A new value restarts from where the gauge stands.
  SetSmoothGauge(&gauge, -3.0f, 9);
  EXPECT_EQ(gauge.from, 600);
  for (int32_t i = 0; i < 40; ++i) StepSmoothGauge(&gauge);
  EXPECT_EQ(gauge.shown, 0);
  SmoothGauge odd;
  EXPECT_EQ(SetSmoothGauge(&odd, std::numeric_limits<float>::quiet_NaN(), 0), 0);
  HideHud();
  EXPECT_EQ(SetSmoothGauge(&gauge, 1.0f, 1), 0);
  EXPECT_EQ(gauge.target, 0);
  TimerDisplay timer;
  EXPECT_EQ(StartTimerDisplay(&timer, 42), 42);
  EXPECT_EQ(timer.shown, 0);
  EXPECT_FALSE(CanDrawHud(false));
  GetGameModeState()->flagsA.store(0);
  EXPECT_EQ(StartTimerDisplay(&timer, 42), 42);
  EXPECT_EQ(timer.shown, 1);
  EXPECT_EQ(timer.step, 16);
  EXPECT_TRUE(CanDrawHud(false));
  EXPECT_FALSE(CanDrawHud(true));
  EXPECT_FALSE(CanDrawHudTextured(false, true, false));
  EXPECT_TRUE(CanDrawHudTextured(false, true, true));
}

TEST_F(BattleHudSupportTest, PingsTakeTheFirstFreeSlotUntilAllTenAreTaken) {
  MapPingRing ring;
  ring.pings[0].state = 1;  // showing
  EXPECT_TRUE(AddMapPing(&ring, 100.0f, 200.0f, true));
  EXPECT_EQ(ring.pings[1].state, 0);
  EXPECT_EQ(ring.pings[1].timer, 60);
  EXPECT_EQ(ring.pings[1].z, 200.0f);
  for (int32_t i = 0; i < 8; ++i) EXPECT_TRUE(AddMapPing(&ring, 1.0f, 1.0f, true));
  EXPECT_FALSE(AddMapPing(&ring, 1.0f, 1.0f, true));
  EXPECT_EQ(ring.count, 9);
  ring.pings[4].state = 3;
  EXPECT_FALSE(AddMapPing(&ring, 1.0f, 1.0f, false));
  HideHud();
  EXPECT_FALSE(AddMapPing(&ring, 1.0f, 1.0f, true));
  EXPECT_EQ(ring.pings[4].state, 3);
}

TEST_F(BattleHudSupportTest, HistoryAgesCountBackFromTheNewestAroundTheRing) {
  struct Case {
    int32_t ring;
    int32_t age;
    int32_t slot;
  };
  for (const Case& c : {Case{10, 0, 9}, Case{10, 64, 9}, Case{0, 0, 63}, Case{3, 5, 61}, Case{10, -1, 10},
                        Case{-1, 0, 62}, Case{63, 200, 54}}) {
    EXPECT_EQ(HistorySlot(c.ring, c.age), c.slot) << c.ring << " " << c.age;
  }
}

TEST_F(BattleHudSupportTest, NamesOutOfRangeAreEmpty) {
  EXPECT_STREQ(GetBaseNameText(-1), "");
  EXPECT_STREQ(GetBaseNameText(6), "");
  // No message table is loaded: the kinds read empty too.
  EXPECT_STREQ(GetBaseNameText(2), "");
  ScopedBattleData data;
  EXPECT_STREQ(GetArmyOfficerNameText(data.get(), 250), "");
  EXPECT_STREQ(GetArmyOfficerNameText(data.get(), -1), "");
  EXPECT_STREQ(GetArmyOfficerNameText(nullptr, 0), "");
}

// The kind names come from the main text table, the one every screen that
// names a base kind reads; rows "M<n>" show which row was read.
TEST_F(BattleHudSupportTest, BaseKindNamesAreMainTextRows) {
  datawriters::XLTableWriter writer({XL_KIND_TEXT});
  for (int32_t row = 0; row < kMainTextRows; ++row) writer.AddRow({"M" + std::to_string(row)});
  const std::vector<uint8_t> image = writer.Build();
  TextTables& tables = GetTextTables();
  ASSERT_TRUE(tables.tables[TEXT_TABLE_MAIN].Attach(image.data(), static_cast<uint32_t>(image.size())));
  tables.loaded.store(true);
  struct Case {
    int32_t kind;
    const char* name;
  };
  for (const Case& c : {Case{0, "M22734"}, Case{2, "M22736"}, Case{5, "M22739"}, Case{6, ""}, Case{-1, ""}}) {
    EXPECT_STREQ(GetBaseNameText(c.kind), c.name) << c.kind;
  }
  tables.loaded.store(false);
  tables.tables[TEXT_TABLE_MAIN].Detach();
  EXPECT_STREQ(GetBaseNameText(0), "");
}

}  // namespace
