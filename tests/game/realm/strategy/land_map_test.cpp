// The land map's highlight: in highlight mode 0 it follows the cursor land,
// otherwise it stays as the owner left it.

#include "game/realm/strategy/land_map.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
