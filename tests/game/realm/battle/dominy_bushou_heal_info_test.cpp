// The heal panel over a small realm with the injury bands of the
// parameter file: the abilities now and after a change of the injury
// value against the uninjured officer, the change held within the
// injury value's range, the header's icons and the panel drawing nothing
// without an officer.

#include "game/realm/battle/dominy_bushou_heal_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/support/flushed_2d_entries.h"

namespace {

// Checks the numbers and the drawing of a two-column heal panel. The fixture sets the injury
// bands, puts one officer in service with four abilities of 800, and each test then writes the
// injury value or the position into the live record. GetBushouHealValues reads that record afresh
// on each call and returns both columns, their fills and colours and the icon, so the record must
// be changed before the call. The panel keeps just an officer and a change, and lays its prims out
// in DrawContents, which needs the 2D draw list to exist.
constexpr int32_t kOfficer = 30;

class BushouHealInfoTest : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    // The base set-up comes first, since Start, Serve and OfficerAt work on the realm it builds.
    RealmParamWorld::SetUp();
    // Bands 1, 2, 3 from injury values 50, 100, 150.
    Start({{kLevelBandParam1, 50000}, {kLevelBandParam2, 100000}, {kLevelBandParam3, 150000}});
    Serve(kOfficer, 0);
    OfficerRecord* record = realm_world::OfficerAt(kOfficer);
    ASSERT_NE(record, nullptr);
    // 800 lies below the full bar of 1000, so a lowered fill and the uninjured mark can be told
    // apart.
    record->live.statW1 = 800;
    record->live.statW2 = 800;
    record->live.statW3 = 800;
    record->live.statW4 = 800;
  }
  // The value is cut to 8 bits, so an injury given here must lie in 0 to 255 or another one is
  // stored.
  static void Injure(int32_t value) { realm_world::OfficerAt(kOfficer)->live.band = static_cast<uint8_t>(value); }
};

// Each case gives the stored injury, the change, and the two injuries expected after clamping to 0
// to 255. For example 60 with -200 gives 0, and 200 with 100 gives 255. The two flags tell whether
// row 0 falls below its base of 800 in each column.
TEST_F(BushouHealInfoTest, BothColumnsAgainstTheUninjuredOfficer) {
  struct Case {
    const char* name;
    int32_t injury;
    int32_t change;
    int32_t now;
    int32_t after;
    bool nowLowered;
    bool afterLowered;
  } const cases[] = {
      {"uninjured, no change", 0, 0, 0, 0, false, false},
      {"injured, no change: the same numbers", 120, 0, 120, 120, true, true},
      {"healed down to none", 120, -120, 120, 0, true, false},
      {"below 0 is shown as 0", 60, -200, 60, 0, true, false},
      {"above 255 is shown as 255", 200, 100, 200, 255, true, true},
      {"the widest change does not wrap", 10, std::numeric_limits<int32_t>::max(), 10, 255, false, true},
      {"nor the lowest", 200, std::numeric_limits<int32_t>::min(), 200, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Injure(c.injury);
    const BushouHealValues v = GetBushouHealValues(kOfficer, c.change);
    ASSERT_TRUE(v.shown);
    EXPECT_EQ(v.injuryNow, c.now);
    EXPECT_EQ(v.injuryAfter, c.after);
    // Row 0 is scaled by the band's factor (1.0, 0.95, 0.9, 0.85).
    EXPECT_EQ(v.base[0], 800);
    EXPECT_EQ(v.now[0] < v.base[0], c.nowLowered);
    EXPECT_EQ(v.after[0] < v.base[0], c.afterLowered);
    for (int32_t i = 0; i < kHealInfoAbilities; ++i) {
      // The colour follows equality with the uninjured value, row by row, so a row the injury
      // leaves alone keeps the full colour even while row 0 is lowered.
      EXPECT_EQ(v.nowColour[i], v.now[i] == v.base[i] ? kHealColourFull : kHealColourLowered) << i;
      EXPECT_EQ(v.afterColour[i], v.after[i] == v.base[i] ? kHealColourFull : kHealColourLowered) << i;
      EXPECT_LE(v.nowFill[i], v.marker[i]) << "an injury never fills past the uninjured mark, row " << i;
      EXPECT_LE(v.afterFill[i], v.marker[i]) << i;
    }
    if (c.change == 0) {
      for (int32_t i = 0; i < kHealInfoAbilities; ++i) EXPECT_EQ(v.now[i], v.after[i]) << i;
    }
  }
  // Injury 120 lies in band 2 (100 to 149), factor 0.9: 800 becomes 720, which fills 0.72 of the
  // bar, while the mark stays at 800 / 1000 = 0.8.
  Injure(120);
  const BushouHealValues v = GetBushouHealValues(kOfficer, 0);
  EXPECT_EQ(v.now[0], 720);
  EXPECT_EQ(v.nowColour[0], kHealColourLowered);
  EXPECT_FLOAT_EQ(v.nowFill[0], 0.72f);
  EXPECT_FLOAT_EQ(v.marker[0], 0.8f);
  Injure(0);
  const BushouHealValues whole = GetBushouHealValues(kOfficer, 0);
  for (int32_t i = 0; i < kHealInfoAbilities; ++i) {
    EXPECT_EQ(whole.nowColour[i], kHealColourFull) << i;
    EXPECT_FLOAT_EQ(whole.nowFill[i], whole.marker[i]) << "the fill reaches the mark, row " << i;
  }
}

TEST_F(BushouHealInfoTest, ThePositionIconFollowsThePosition) {
  // Both positions that have an icon fit position + 6: 0 gives 6 and 9 gives 15. Position 10 and
  // -1 have none and give -1.
  const int32_t cases[][2] = {{0, 6}, {9, 15}, {10, -1}, {-1, -1}};
  for (const auto& c : cases) {
    SetOfficerPosition(kOfficer, c[0]);
    EXPECT_EQ(GetBushouHealValues(kOfficer, 0).positionIcon, c[1]) << c[0];
  }
}

TEST_F(BushouHealInfoTest, WithoutAnOfficerNothingIsDrawnNotEvenTheFrame) {
  // Negative ids and 2103, an id past the officers, must be turned down before any record is read.
  for (const int32_t bad : {-1, 2103, std::numeric_limits<int32_t>::min()}) {
    EXPECT_FALSE(GetBushouHealValues(bad, 0).shown) << bad;
  }
  CDominyBushouHealInfo panel;
  EXPECT_EQ(panel.officer, -1);
  EXPECT_EQ(panel.change, 0);
  ASSERT_TRUE(Create2DDrawList());
  panel.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0);
  panel.SetOfficerAndChange(-5, 10);
  panel.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0);
  // The panel keeps the raw 400; the clamp to 255 belongs to GetBushouHealValues, so the stored
  // change may lie outside the injury's range.
  panel.SetOfficerAndChange(kOfficer, 400);
  EXPECT_EQ(panel.change, 400) << "stored as given";
  panel.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 1) << "the whole panel as one range";
  DestroyDrawList();
}

// The marker between the columns is the swaying right-pointing arrow
// (32 x 104) centred at (280, 163) of the panel, at rest: a sheet sprite
// laid from its corner would sit beside the gap, off the columns' middle.
TEST_F(BushouHealInfoTest, TheMarkerBetweenTheColumnsIsCentredOnItsPoint) {
  CDominyBushouHealInfo panel;
  // The window's place is added to the panel's own point: 100 + 280 = 380 and 50 + 163 = 213. The
  // arrow thus spans x 364 to 396 and y 161 to 265.
  PlaceDominyWindow(&panel, 100.0f, 50.0f);
  panel.SetOfficerAndChange(kOfficer, 20);
  ASSERT_TRUE(Create2DDrawList());
  panel.DrawContents();
  const CPrimSprt& arrow = panel.GetPrims().arrow;
  EXPECT_FALSE(arrow.IsHidden());
  EXPECT_NE(arrow.header & kPrimCentred, 0u);
  EXPECT_FLOAT_EQ((arrow.x0 + arrow.x1) / 2.0f, 380.0f);
  EXPECT_FLOAT_EQ((arrow.y0 + arrow.y1) / 2.0f, 213.0f);
  EXPECT_FLOAT_EQ(arrow.x1 - arrow.x0, 32.0f);
  EXPECT_FLOAT_EQ(arrow.y1 - arrow.y0, 104.0f);
  DestroyDrawList();
}

}  // namespace
