// The land map's highlight: in highlight mode 0 it follows the cursor land,
// otherwise it stays as the owner left it.

#include "game/realm/strategy/land_map.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/realm_table2_record.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

TEST(LandMap, TheHighlightFollowsTheCursorLandInModeZero) {
  struct Case {
    int32_t highlightMode, cursorLand;
    uint32_t before, after;
  };
  const Case cases[] = {
      {0, 5, 0x3u, 1u << 5},      {0, 0, 0u, 1u},  {0, 23, 0u, 1u << 23},
      {0, -1, 0xFFu, 0u},         // no land: empty set
      {0, 24, 0x7u, 0x7u},        // out of range: left alone
      {1, 5, 0x3u, 0x3u},         // the owner keeps the set
      {2, 5, 0x3u, 0x3u},
  };
  for (const Case& c : cases) {
    CLandMap map;
    map.SetUp();
    map.highlightMode = c.highlightMode;
    map.cursorLand = c.cursorLand;
    map.view.highlightLands = c.before;
    map.OnUpdate();
    EXPECT_EQ(map.view.highlightLands, c.after) << c.highlightMode << " " << c.cursorLand;
  }
}

TEST(LandMap, TheCursorIsDrawnOnlyInSelectionMode) {
  CLandMap map;
  map.SetUp();
  map.cursorLand = 7;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, -1);
  map.mode = 1;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, 7);
  map.cursorShown = 0;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, -1);
}

TEST(LandMap, SetUpRestoresTheDefaultsAndMaskAllCoversTheLands) {
  CLandMap map;
  map.mode = 2;
  map.cursorLand = 9;
  map.view.showHighlight = 0;
  map.SetUp();
  EXPECT_EQ(map.mode, 0);
  EXPECT_EQ(map.cursorLand, 0);
  EXPECT_EQ(map.view.showHighlight, 1);
  EXPECT_EQ(map.view.showLegend, 1);
  EXPECT_EQ(map.view.showMarkers, 1);
  SetLandMaskAll(&map, true);
  EXPECT_EQ(map.view.highlightLands, 0xFFFFFFu);
  SetLandMaskAll(&map, false);
  EXPECT_EQ(map.view.highlightLands, 0u);
  SetLandMaskAll(nullptr, true);
}

// The cursor follows the side records' up, down, left and right bytes.
class LandMapCursor : public state_rules::StateRulesTest {
 protected:
  static void Neighbours(int32_t land, int8_t up, int8_t down, int8_t left, int8_t right) {
    RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
    side->four[0] = up;
    side->four[1] = down;
    side->four[2] = left;
    side->four[3] = right;
  }
};

TEST_F(LandMapCursor, MovesOnlyToAnotherLand) {
  Neighbours(5, 2, 9, 5, -1);
  CLandMap map;
  map.SetUp();
  struct Case {
    bool (CLandMap::*move)(bool);
    int32_t from, to;
    bool moved;
  };
  const Case cases[] = {
      {&CLandMap::OnUp, 5, 2, true},      {&CLandMap::OnDown, 5, 9, true},
      {&CLandMap::OnLeft, 5, 5, false},   // its own land
      {&CLandMap::OnRight, 5, 5, false},  // no neighbour
      {&CLandMap::OnUp, -1, -1, false},   {&CLandMap::OnUp, 24, 24, false},
  };
  for (const Case& c : cases) {
    map.cursorLand = c.from;
    map.blinkCounter = 33;
    EXPECT_EQ((map.*c.move)(true), c.moved) << c.from << " to " << c.to;
    EXPECT_EQ(map.cursorLand, c.to);
    EXPECT_EQ(map.blinkCounter, c.moved ? 0 : 33);
  }
  Neighbours(5, 24, 9, 5, -1);
  map.cursorLand = 5;
  EXPECT_FALSE(map.OnUp(true)) << "no land 24";
}

TEST(LandMap, ButtonTwentyAnswersAFreshPressWhenEnabled) {
  CLandMap map;
  map.SetUp();
  EXPECT_FALSE(map.OnButton20(true));
  map.padBit20Enabled = 1;
  EXPECT_TRUE(map.OnButton20(true));
  EXPECT_FALSE(map.OnButton20(false)) << "not on the auto-repeat";
}

}  // namespace
