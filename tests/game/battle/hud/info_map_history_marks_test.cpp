// The history page's marks on the battle map window: route points and
// markers placed through the map's current layout and pulsing by the
// page's blink, army markers following their army, the unused slots
// hidden; and the info menu's layout switch of the scene's map.

#include "game/battle/hud/info_map_history_marks.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "tests/game/battle/hud/hud_timer_fixture.h"
#include "tests/support/scoped_battle_data.h"

namespace {

class InfoMapHistoryMarksTest : public HudTimerTest {
 protected:
  void SetUp() override {
    HudTimerTest::SetUp();
    map_ = std::make_unique<CInfoMap>();
    // Layout 0 at (100, 50), twice the picture's scale: a world unit is
    // 0.004 map pixels.
    map_->view.mode = 0;
    map_->view.layouts[0].origin = MapPoint{100.0f, 50.0f};
    map_->view.zoom = 2.0f;
  }

  static HistoryMarker Marker(int32_t kind, int32_t object, float x, float z, uint8_t style) {
    return HistoryMarker{kind, object, x, z, style};
  }

  ScopedBattleData data_;
  std::unique_ptr<CInfoMap> map_;
};

TEST_F(InfoMapHistoryMarksTest, RoutePointsSitOnTheMapAndPulseByTheBlink) {
  // Cell (3, 7): its centre is 3,500 / 7,500 world units.
  ShowHistoryRoutePoint(2, HistoryRoutePoint{1, 3500.0f, 7500.0f}, map_.get(), 30);
  const MapMarkerSlot& slot = map_->history.routePoints.slots[2];
  EXPECT_EQ(map_->history.routePointShown[2], 1);
  EXPECT_NEAR(slot.point[0], 114.0f, 1e-3f);
  EXPECT_NEAR(slot.point[1], 80.0f, 1e-3f);
  ASSERT_EQ(slot.boxCount, 2);
  // Frame 30 and its echo at 15, at the unit markers' size of 40.
  EXPECT_FLOAT_EQ(slot.boxes[0].halfSize, 40.0f * 31.0f / 60.0f);
  EXPECT_FLOAT_EQ(slot.boxes[1].halfSize, 40.0f * 16.0f / 60.0f);
  EXPECT_EQ(slot.sideBox, 0.0f) << "a route point has no side";

  // The blink's restart (0) shows the point without a pulse.
  ShowHistoryRoutePoint(2, HistoryRoutePoint{1, 3500.0f, 7500.0f}, map_.get(), 0);
  EXPECT_EQ(slot.boxCount, 0);
  EXPECT_EQ(map_->history.routePointShown[2], 1);

  // Slots past the eight, and no map, change nothing.
  ShowHistoryRoutePoint(8, HistoryRoutePoint{1, 0.0f, 0.0f}, map_.get(), 30);
  ShowHistoryRoutePoint(-1, HistoryRoutePoint{1, 0.0f, 0.0f}, map_.get(), 30);
  ShowHistoryRoutePoint(0, HistoryRoutePoint{1, 0.0f, 0.0f}, nullptr, 30);
  for (int32_t l = 0; l < kMapUnitMarkers; ++l) {
    EXPECT_EQ(map_->history.routePointShown[l], l == 2 ? 1 : 0) << l;
  }
}

TEST_F(InfoMapHistoryMarksTest, MarkersFollowTheirArmyOrKeepTheirPoint) {
  data_->armies[5].index = 5;
  data_->armies[6].position[0] = 60000.0f;  // a record not in use
  data_->armies[5].position[0] = 20000.0f;
  data_->armies[5].position[1] = 300.0f;
  data_->armies[5].position[2] = 30000.0f;
  struct Case {
    const char* name;
    HistoryMarker marker;
    float x, y;  // on the map
    float sideBox;
    uint8_t emphasis;
  } cases[] = {
      {"an army marker goes where the army is now", Marker(0, 5, 1000.0f, 1000.0f, 0), 180.0f, 170.0f,
       kArmyMarkerSideBox, 0},
      {"a point marker of side 1, emphasised", Marker(1, -1, 2500.0f, 5000.0f, 1), 110.0f, 70.0f,
       kArmyMarkerSideBox, 1},
      {"no army 250: the marker's own point", Marker(0, 250, 2500.0f, 5000.0f, 2), 110.0f, 70.0f, 0.0f, 0},
      {"an army not in play: the marker's own point", Marker(0, 6, 2500.0f, 5000.0f, 2), 110.0f, 70.0f, 0.0f, 0},
  };
  for (const Case& c : cases) {
    ShowHistoryMarker(c.marker, map_.get(), 9, 45);
    const MapMarkerSlot& slot = map_->history.markers.slots[9];
    EXPECT_EQ(map_->history.markerShown[9], 1) << c.name;
    EXPECT_NEAR(slot.point[0], c.x, 1e-3f) << c.name;
    EXPECT_NEAR(slot.point[1], c.y, 1e-3f) << c.name;
    EXPECT_EQ(slot.sideBox, c.sideBox) << c.name;
    EXPECT_EQ(slot.emphasis, c.emphasis) << c.name;
    ASSERT_EQ(slot.boxCount, 2) << c.name;
    EXPECT_FLOAT_EQ(slot.boxes[0].halfSize, 32.0f * 46.0f / 60.0f) << c.name << ": army markers pulse at 32";
  }
  ShowHistoryMarker(Marker(0, 5, 0.0f, 0.0f, 0), map_.get(), 10, 45);
  ShowHistoryMarker(Marker(0, 5, 0.0f, 0.0f, 0), nullptr, 0, 45);
  for (int32_t k = 0; k < 9; ++k) EXPECT_EQ(map_->history.markerShown[k], 0) << "ten slots only: " << k;
}

TEST_F(InfoMapHistoryMarksTest, HidingKeepsTheSlotsBelowTheCounts) {
  for (int32_t k = 0; k < kMapArmyMarkers; ++k) ShowHistoryMarker(Marker(1, -1, 1.0f, 1.0f, 0), map_.get(), k, 30);
  for (int32_t l = 0; l < kMapUnitMarkers; ++l) {
    ShowHistoryRoutePoint(l, HistoryRoutePoint{1, 1.0f, 1.0f}, map_.get(), 30);
  }
  HideHistoryMarks(map_.get(), 3, 1);
  for (int32_t k = 0; k < kMapArmyMarkers; ++k) {
    EXPECT_EQ(map_->history.markerShown[k], k < 3 ? 1 : 0) << k;
    EXPECT_EQ(map_->history.markers.slots[k].boxCount, k < 3 ? 2 : 0) << k;
  }
  for (int32_t l = 0; l < kMapUnitMarkers; ++l) EXPECT_EQ(map_->history.routePointShown[l], l < 1 ? 1 : 0) << l;
  HideHistoryMarks(map_.get(), -1, 0);
  for (uint8_t shown : map_->history.markerShown) EXPECT_EQ(shown, 0);
  HideHistoryMarks(nullptr, 0, 0);
}

TEST_F(InfoMapHistoryMarksTest, TheMenuSwitchesTheScenesMapLayout) {
  auto table = std::make_unique<HudObjectTable>();
  HudObjectTable& scene = *table;
  scene.infoMap = map_.get();
  ASSERT_EQ(map_->layout, kInfoMapLayoutBattle);
  UpdateArmyTargetRange(&scene, kInfoMapLayoutHistory);
  EXPECT_EQ(map_->layout, kInfoMapLayoutHistory);
  EXPECT_EQ(map_->layoutCounter, 0) << "a 12-tick move starts";
  EXPECT_EQ(map_->view.transitionFrame, 0);
  UpdateArmyTargetRange(&scene, kInfoMapLayoutHistory);
  EXPECT_EQ(map_->layoutCounter, kInfoMapSettledFrames) << "the same layout: no move";
  // Without the scene or its map nothing happens.
  UpdateArmyTargetRange(nullptr, kInfoMapLayoutSituation);
  scene.infoMap = nullptr;
  UpdateArmyTargetRange(&scene, kInfoMapLayoutSituation);
  EXPECT_EQ(map_->layout, kInfoMapLayoutHistory);
}

}  // namespace
