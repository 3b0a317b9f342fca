// The battle map's view mode switch: the start view by old and new mode,
// the end view by the new mode, the transition counter, and the world
// point on the map of the current mode.

#include "game/battle/mode/map_view_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Each preset pair k holds (k + 1, 10 x (k + 1)), so a view names its pairs.
MapViewRecord Filled(int32_t mode) {
  MapViewRecord record;
  for (int32_t k = 0; k < MAP_VIEW_PRESET_COUNT; ++k) {
    record.presets[k][0] = static_cast<float>(k + 1);
    record.presets[k][1] = static_cast<float>(10 * (k + 1));
  }
  // The mode is stored directly, not through SetMapViewMode, so no view change has run when a test
  // makes its first call.
  record.mode = mode;
  return record;
}

// The preset ids double as indices into the pairs of Filled: id k must show as (k + 1, 10 x (k +
// 1)), so id 2 expects (3, 30). Small whole numbers are exact in a float, so plain equality is
// enough.
void ExpectPose(const MapViewPose& pose, MAP_VIEW_PRESET_ID main, MAP_VIEW_PRESET_ID second, float tilt,
                const char* what) {
  EXPECT_EQ(pose.main[0], static_cast<float>(main + 1)) << what;
  EXPECT_EQ(pose.main[1], static_cast<float>(10 * (main + 1))) << what;
  EXPECT_EQ(pose.second[0], static_cast<float>(second + 1)) << what;
  EXPECT_EQ(pose.second[1], static_cast<float>(10 * (second + 1))) << what;
  EXPECT_EQ(pose.tilt, tilt) << what;
}

TEST(MapViewModeTest, StartAndEndViews) {
  struct Case {
    int32_t from;
    int32_t to;
    MAP_VIEW_PRESET_ID startMain;
    MAP_VIEW_PRESET_ID endMain;
  };
  // The end depends on the new mode alone: 0 gives R, 1 and 4 give S, 2 gives U, 5 gives W, and
  // the others here, 3, 9 and -1, give V. The start needs both modes: leaving 2 starts at U
  // towards 0 but at R towards 5.
  const Case cases[] = {
      {1, 0, MAP_VIEW_S, MAP_VIEW_R}, {2, 0, MAP_VIEW_U, MAP_VIEW_R}, {4, 0, MAP_VIEW_V, MAP_VIEW_R},
      {5, 0, MAP_VIEW_W, MAP_VIEW_R}, {0, 1, MAP_VIEW_R, MAP_VIEW_S}, {4, 1, MAP_VIEW_V, MAP_VIEW_S},
      {1, 4, MAP_VIEW_V, MAP_VIEW_S}, {5, 4, MAP_VIEW_W, MAP_VIEW_S}, {1, 2, MAP_VIEW_S, MAP_VIEW_U},
      {5, 2, MAP_VIEW_V, MAP_VIEW_U}, {0, 3, MAP_VIEW_R, MAP_VIEW_V}, {4, 3, MAP_VIEW_U, MAP_VIEW_V},
      {5, 3, MAP_VIEW_U, MAP_VIEW_V}, {2, 5, MAP_VIEW_R, MAP_VIEW_W}, {1, 5, MAP_VIEW_S, MAP_VIEW_W},
      {3, 5, MAP_VIEW_R, MAP_VIEW_W}, {0, 9, MAP_VIEW_R, MAP_VIEW_V}, {2, -1, MAP_VIEW_U, MAP_VIEW_V},
  };
  // The main preset settles the second one and the tilt, so the cases list only main presets: U
  // and V go with P0 and the flat tilt, the others with Q and the tilted one.
  auto second = [](MAP_VIEW_PRESET_ID main) {
    return main == MAP_VIEW_U || main == MAP_VIEW_V ? MAP_VIEW_P0 : MAP_VIEW_Q;
  };
  auto tilt = [](MAP_VIEW_PRESET_ID main) {
    return main == MAP_VIEW_U || main == MAP_VIEW_V ? kMapViewFlat : kMapViewTilted;
  };
  for (const Case& c : cases) {
    MapViewRecord record = Filled(c.from);
    EXPECT_EQ(SetMapViewMode(&record, c.to), &record);
    const std::string what = std::to_string(c.from) + " -> " + std::to_string(c.to);
    // An unknown mode is stored as given, not replaced: after 2 -> -1 the record holds -1, though
    // its end view is that of mode 3.
    EXPECT_EQ(record.mode, c.to) << what;
    EXPECT_EQ(record.counter, 0) << what;
    ExpectPose(record.start, c.startMain, second(c.startMain), tilt(c.startMain), what.c_str());
    ExpectPose(record.end, c.endMain, second(c.endMain), tilt(c.endMain), what.c_str());
  }
}

TEST(MapViewModeTest, SameModeKeepsTheViewsAndSettles) {
  MapViewRecord record = Filled(2);
  SetMapViewMode(&record, 5);
  EXPECT_EQ(record.counter, 0);
  const MapViewPose start = record.start;
  const MapViewPose end = record.end;
  // With 7 in the counter, the repeated call has to write the settled value itself rather than
  // start the change again at 0.
  record.counter = 7;
  SetMapViewMode(&record, 5);
  EXPECT_EQ(record.counter, kMapViewSettledCounter);
  EXPECT_EQ(record.start.main[0], start.main[0]);
  EXPECT_EQ(record.start.tilt, start.tilt);
  EXPECT_EQ(record.end.main[0], end.main[0]);
  EXPECT_EQ(SetMapViewMode(nullptr, 1), nullptr);
}

TEST(MapViewModeTest, ScaleMapPointUsesTheModesOffset) {
  MapViewRecord record;
  record.scaleC = 2.0f;
  record.scaleD = 0.5f;
  for (int32_t k = 0; k < 4; ++k) {
    record.offsets[k][0] = 100.0f * static_cast<float>(k + 1);
    record.offsets[k][1] = -10.0f * static_cast<float>(k + 1);
  }
  struct Case {
    int32_t mode;
    int32_t pair;
  };
  // Modes 0, 1 and 5 have offset pairs 0, 1 and 3, mode 4 shares pair 1, and 2, 3 and the unknown
  // 8 use pair 2. In mode 1 the point (640, 320) moves by (200, -20) to (840, 300).
  const Case cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 3}, {2, 2}, {3, 2}, {8, 2}};
  const float point[2] = {640.0f, 320.0f};
  for (const Case& c : cases) {
    record.mode = c.mode;
    float out[2] = {};
    ScaleMapPoint(out, point, record);
    EXPECT_EQ(out[0], 640.0f + record.offsets[c.pair][0]) << c.mode;
    EXPECT_EQ(out[1], 320.0f + record.offsets[c.pair][1]) << c.mode;
  }
}

}  // namespace
