#include "game/battle/hud/mini_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/battle/event/battle_map_marks.h"
#include "game/battle/hud/hud_reset.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/tables_services.h"
#include "tests/support/hud_fixture.h"
#include "tests/support/scoped_battle_data.h"

namespace {

TEST(MiniMapProjectionTest, MapsBattlePositionsAndClipsToTheMapRectangle) {
  struct Case {
    const char* name;
    MiniMapTransform t;
    float x, y;
    float mapX, mapY;
    bool onMap;
  } const cases[] = {
      {"identity", {}, 10.0f, 20.0f, 10.0f, 20.0f, true},
      {"scale and offset", {1.0f, 0.05f, 30.0f, 40.0f}, 1000.0f, 2000.0f, 80.0f, 140.0f, true},
      {"the origin moves with the zoom", {2.0f, 0.1f, 0.0f, 0.0f, 100.0f, 50.0f}, 3000.0f, 2000.0f, 100.0f, 100.0f,
       true},
      {"left and top edges are on the map", {}, 0.0f, 0.0f, 0.0f, 0.0f, true},
      {"the right edge is off the map", {}, 200.0f, 10.0f, 200.0f, 10.0f, false},
      {"the bottom edge is off the map", {}, 10.0f, 150.0f, 10.0f, 150.0f, false},
      {"left of the map", {1.0f, 1.0f, -5.0f}, 0.0f, 10.0f, -5.0f, 10.0f, false},
  };
  MiniMap map;
  map.width = 200.0f;
  map.height = 150.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MiniMapPoint p = ProjectToMiniMap(c.t, c.x, c.y);
    EXPECT_FLOAT_EQ(p.x, c.mapX);
    EXPECT_FLOAT_EQ(p.y, c.mapY);
    EXPECT_EQ(IsOnMiniMap(map, p), c.onMap);
  }
  MiniMap empty;
  EXPECT_FALSE(IsOnMiniMap(empty, MiniMapPoint{0.0f, 0.0f}));
}

TEST(MiniMapBlinkTest, BlinkingMarkersEaseTowardsTheBlinkColour) {
  const PrimColor own{0, 100, 200, 255};
  const PrimColor blink{255, 255, 255, 255};
  struct Case {
    int32_t counter;
    PrimColor expected;
  } const cases[] = {
      {0, {0, 100, 200, 128}},      // its own colour, half alpha
      {22, {255, 255, 255, 255}},   // the blink colour, opaque
      {43, {0, 100, 200, 133}},     // mirrored: counter 43 reads as 1
      {11, {74, 145, 216, 191}},    // halfway: 1 - cos(pi / 4)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    const PrimColor got = BlinkMarkerColour(own, blink, MiniMapBlinkPhase(c.counter));
    EXPECT_EQ(got.r, c.expected.r);
    EXPECT_EQ(got.g, c.expected.g);
    EXPECT_EQ(got.b, c.expected.b);
    EXPECT_EQ(got.a, c.expected.a);
  }
}

TEST(MiniMapArrowTest, ArrowsTurnWithTheHeadingAndTheUnitViewsRotation) {
  constexpr float kPi = 3.14159265f;
  struct Case {
    const char* name;
    int32_t mode;
    float heading, rotation;
    float centreX, centreY, radius, angle;
  } const cases[] = {
      // Group view: around the mapped player, a = h + pi/4, radius 12.
      {"group view", kMiniMapGroupView, 0.0f, 0.0f, 50.0f, 60.0f, 12.0f, kPi / 4.0f},
      {"group view turned", kMiniMapGroupView, kPi / 2.0f, 1.0f, 50.0f, 60.0f, 12.0f, 3.0f * kPi / 4.0f},
      // Unit view: around the view's centre, a = h - 3pi/4 - r, radius 14.
      {"unit view", kMiniMapUnitView, kPi, kPi / 2.0f, 90.0f, 95.0f, 14.0f, kPi - 3.0f * kPi / 4.0f - kPi / 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniMap map;
    map.mapMode = c.mode;
    map.transform.player1X = 50.0f;
    map.transform.player1Y = 60.0f;
    map.transform.heading1 = c.heading;
    map.transform.rotation = c.rotation;
    map.transform.unitCentreX = 90.0f;
    map.transform.unitCentreY = 95.0f;
    BuildPlayerArrows(&map);
    for (int32_t corner = 0; corner < 4; ++corner) {
      const float b = c.angle + kPi / 2.0f * static_cast<float>(corner);
      EXPECT_NEAR(map.arrows[0].positions[corner].x, std::sin(b) * c.radius + c.centreX, 1e-3f) << corner;
      EXPECT_NEAR(map.arrows[0].positions[corner].y, std::cos(b) * c.radius + c.centreY, 1e-3f) << corner;
    }
  }
}

class MiniMapTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    hud_->miniMapPicture = [](bool, HudMiniMapLayout* out) {
      *out = HudMiniMapLayout{0.0f, 2.0f, 256.0f, 192.0f};
      return true;
    };
    ResetHudForBattle();
    for (MiniMap* map : Table().miniMaps) map->transform.scale = 0.01f;  // 100 world units a point
  }

  MiniMap& Map(int32_t view) { return *Table().miniMaps[view]; }

  // The centres of view `view`'s drawn mark markers.
  std::vector<std::pair<float, float>> MarkCentres(int32_t view) {
    std::vector<std::pair<float, float>> out;
    const MiniMap& map = Map(view);
    for (int32_t i = 0; i < map.markCount; ++i) {
      const CPrimSprt& s = map.markMarkers[i];
      out.emplace_back((s.x0 + s.x1) / 2.0f, (s.y0 + s.y1) / 2.0f);
    }
    return out;
  }

  bool Pushed(const void* first) {
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
      if (Get2DDrawEntry(i)->first == first) return true;
    }
    return false;
  }

  ScopedBattleData data_;
};

TEST_F(MiniMapTest, MarksOfTheEventAndOfTheStratagemsAreDrawnFromOneStore) {
  EXPECT_EQ(Table().miniMapManager->scaleX, 1.0f);  // a factor of 0 reads as 1
  EXPECT_EQ(Map(1).width, 256.0f);
  data_->armies[7].side = 1;
  data_->armies[7].position[0] = 5000.0f;
  data_->armies[7].position[2] = 6000.0f;
  data_->armies[8] = data_->armies[7];
  data_->armies[8].flags = 0x2;  // hidden: its mark does not give it away
  // The stratagems place through the views, the event script through the
  // same records.
  ASSERT_EQ(PlaceMarker(0, 1000.0f, 2000.0f, -1), 0);
  ASSERT_EQ(PlaceMarker(1, 1000.0f, 2000.0f, -1), 0);
  for (int32_t view = 0; view < kBattleMapViews; ++view) {
    BattleMapMarkState* marks = GetUsableBattleMapView(view);
    ASSERT_NE(marks, nullptr);
    EXPECT_TRUE(AddArmyMarker(marks, 7));
    EXPECT_TRUE(AddArmyMarker(marks, 8));
    EXPECT_TRUE(AddPositionMarker(marks, 90000.0f, 100.0f));  // off the map
  }
  Table().miniMapManager->splitView = 1;
  DrawMiniMaps(Table().miniMapManager);
  using Centres = std::vector<std::pair<float, float>>;
  for (int32_t view = 0; view < kBattleMapViews; ++view) {
    SCOPED_TRACE(view);
    EXPECT_EQ(MarkCentres(view), (Centres{{10.0f, 20.0f}, {50.0f, 60.0f}}));
    EXPECT_TRUE(Pushed(&Map(view).markMarkers[0]));
  }
  // A release by the stratagems takes the marker off the map; releasing
  // the free slot again counts no other marker down.
  ReleaseMarker(0, 0);
  ReleaseMarker(0, 0);
  EXPECT_EQ(GetUsableBattleMapView(0)->liveMarkers, 3);
  Reset2DDrawList();
  DrawMiniMaps(Table().miniMapManager);
  EXPECT_EQ(MarkCentres(0), (Centres{{50.0f, 60.0f}}));
  // The battle's map mode 1 and the bases' placement keep every map off.
  hud_->battleMapModeOne = [] { return true; };
  Reset2DDrawList();
  DrawMiniMaps(Table().miniMapManager);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  hud_->battleMapModeOne = nullptr;
  hud_->placingBases = [] { return true; };
  DrawMiniMaps(Table().miniMapManager);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  hud_->placingBases = nullptr;
  // Byte A hides the markers, byte B the whole map.
  Map(0).hideMarkers = 1;
  Map(1).hideMap = 1;
  Reset2DDrawList();
  DrawMiniMaps(Table().miniMapManager);
  EXPECT_FALSE(Pushed(&Map(0).markMarkers[0]));
  EXPECT_TRUE(Pushed(&Map(0).prims[0]));
  EXPECT_FALSE(Pushed(&Map(1).prims[0]));
}

TEST_F(MiniMapTest, MapsAreDrawnByTheSplitViewAndTheirCameraSlots) {
  struct Case {
    const char* name;
    uint8_t split;
    uint32_t flags;
    bool circling0, circling1, slotHidden;
    uint8_t shown, suspended;
    bool map0, map1;
  } const cases[] = {
      {"one view", 0, 0, false, false, false, 1, 0, true, false},
      {"split view", 1, 0, false, false, false, 1, 0, true, true},
      {"split view under the event camera", 1, kHudModeEventCamera, false, false, false, 1, 0, true, false},
      {"first slot circling", 1, 0, true, false, false, 1, 0, false, true},
      {"second slot circling", 1, 0, false, true, false, 1, 0, true, false},
      {"a camera slot hidden", 1, 0, false, false, true, 1, 0, true, false},
      {"demo battle", 1, kHudModeDemoBattle, false, false, false, 1, 0, false, false},
      {"manager not shown", 1, 0, false, false, false, 0, 0, false, false},
      {"manager suspended", 1, 0, false, false, false, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFlags(c.flags, 0);
    env_.circling[0] = c.circling0;
    env_.circling[1] = c.circling1;
    env_.slotHidden = c.slotHidden;
    MiniMapManager* manager = Table().miniMapManager;
    manager->splitView = c.split;
    manager->shown = c.shown;
    manager->suspended = c.suspended;
    Reset2DDrawList();
    DrawMiniMaps(manager);
    EXPECT_EQ(Pushed(&Map(0).prims[0]), c.map0);
    EXPECT_EQ(Pushed(&Map(1).prims[0]), c.map1);
  }
}

TEST_F(MiniMapTest, PingsShowTwoGrowingSquaresUntilTheyExpire) {
  PingMap(GetUsableBattleMapView(0), 3000.0f, 4000.0f);
  struct Case {
    int32_t ticks;  // stepped before the draw
    int32_t squares;
    float firstHalf;
  } const cases[] = {
      {0, 0, 0.0f},                      // 255 and 240 frames: not yet shown
      {20, 2, 40.0f * 56.0f / 60.0f},    // 235 and 220
      {220, 1, 40.0f * 16.0f / 60.0f},   // 15 and 0
      {15, 0, 0.0f},                     // expired: the ring is empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    StepMapMarks(GetUsableBattleMapView(0), c.ticks);
    DrawMiniMaps(Table().miniMapManager);
    const MiniMap& map = Map(0);
    ASSERT_EQ(map.pingSpriteCount, c.squares);
    if (c.squares > 0) {
      EXPECT_FLOAT_EQ(map.pingMarkers[0].x1 - 30.0f, c.firstHalf);
      EXPECT_FLOAT_EQ(map.pingMarkers[0].y1 - 40.0f, c.firstHalf);
    }
  }
  EXPECT_EQ(GetUsableBattleMapView(0)->pingCount, 0);
}

TEST_F(MiniMapTest, ResetClearsEachViewAndTheStoreLivesWithTheHud) {
  for (int32_t view = 0; view < kBattleMapViews; ++view) ASSERT_EQ(PlaceMarker(view, 1.0f, 1.0f, -1), 0);
  Map(0).counter = 9;
  Map(1).mapMode = kMiniMapUnitView;
  Map(1).secondPlayer = 0;  // the reset decides who a view follows
  ResetHudForBattle();
  for (int32_t view = 0; view < kBattleMapViews; ++view) {
    SCOPED_TRACE(view);
    EXPECT_EQ(GetUsableBattleMapView(view)->liveMarkers, 0);
    EXPECT_EQ(FindMarkerAt(view, 1.0f, 1.0f), -1);
    EXPECT_EQ(Map(view).counter, 0);
    EXPECT_EQ(Map(view).mapMode, kMiniMapGroupView);
    EXPECT_EQ(Map(view).arrowEntry[0], view == 0 ? 170 : 171);
  }
  // One player: no view follows a second one, no second arrow shows.
  for (int32_t view = 0; view < kBattleMapViews; ++view) {
    EXPECT_EQ(Map(view).secondPlayer, -1);
    EXPECT_TRUE(Map(view).arrows[1].IsHidden());
  }
  // Two players: each view follows the other player too, with its arrow.
  SetFlags(kHudModeTwoPlayers, 0);
  ResetHudForBattle();
  for (int32_t view = 0; view < kBattleMapViews; ++view) {
    SCOPED_TRACE(view);
    EXPECT_EQ(Map(view).secondPlayer, 1 - view);
    EXPECT_FALSE(Map(view).arrows[1].IsHidden());
    EXPECT_EQ(Map(view).arrowEntry[1], view == 0 ? 171 : 170);
  }
  // A second index without the two-player flag counts for nothing.
  SetFlags(0, 0);
  ResetMiniMapView(&Map(1));
  EXPECT_TRUE(Map(1).arrows[1].IsHidden());
  // In a demo battle nothing is drawn, and while the HUD is hidden (the
  // same flag) no mark is taken.
  SetFlags(kHudModeDemoBattle, 0);
  EXPECT_EQ(PlaceMarker(0, 2.0f, 2.0f, -1), -1);
  DrawMiniMaps(Table().miniMapManager);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  SetFlags(0, 0);
  // Nor while the application is busy, even when its test came after the
  // HUD was made.
  hud_->appBusy = [] { return true; };
  EXPECT_EQ(PlaceMarker(0, 2.0f, 2.0f, -1), -1);
  hud_->appBusy = nullptr;
  // Without the HUD there is no store to mark.
  ReleaseHudParts();
  EXPECT_EQ(GetPublishedBattleMapView(0), nullptr);
  EXPECT_EQ(PlaceMarker(0, 2.0f, 2.0f, -1), -1);
  ASSERT_TRUE(AllocHudParts());
  EXPECT_EQ(PlaceMarker(0, 2.0f, 2.0f, -1), 0);
}

// Armies and groups of the battle as the group view sees them.
class MiniMapLayerTest : public MiniMapTest {
 protected:
  void SetUp() override {
    MiniMapTest::SetUp();
    ASSERT_TRUE(AllocateCharacterTable());
    data_->sides[1].colourIndex = 1;
    // Colour i is (i, 0, 0); entry 2 the blink colour (200, 200, 200).
    hud_->uiColour = [](int32_t index, PrimColor* out) {
      *out = index == 2 ? PrimColor{200, 200, 200, 9} : PrimColor{static_cast<uint8_t>(index), 0, 0, 9};
      return true;
    };
  }
  void TearDown() override {
    ReleaseCharacterTable();
    MiniMapTest::TearDown();
  }

  // Army `a` of `side` on the field at (x, z), led by group `g`, with
  // character row `row`.
  void Army(int32_t a, int32_t side, int32_t g, float x, float z, int32_t row = -1) {
    BattleArmyRecord& army = data_->armies[a];
    army.side = side;
    army.flags = 0x10;
    army.flagsB = 0;
    army.masterRow = row;
    army.position[0] = x;
    army.position[2] = z;
    army.groupList[0] = g;
    army.groupCount = 1;
    army.groupPosition = 0;
    BattleGroupRecord& group = data_->groups[g];
    group.army = a;
    group.flags = 0;
    group.entryCount = 8;
    group.position[0] = x;
    group.position[2] = z;
  }
  // Character row `row` shown with `person` and `type`.
  static void Row(int32_t row, int32_t person, int32_t type, bool shown = true) {
    CharacterRecord* r = GetCharacterRecord(GetCharacterTable(), row);
    r->person = static_cast<int16_t>(person);
    r->typeCode = static_cast<int16_t>(type);
    r->flags = shown ? 0x2u : 0u;
    r->marker = 0;
  }
  static inline MiniMapObjectiveLayer g_layers[2];
};

TEST_F(MiniMapLayerTest, ObjectiveTargetsComeFromArmiesBasesAndGridCells) {
  Army(5, 1, 10, 1234.7f, 2345.2f);
  Army(6, 0, 11, 50.0f, 60.0f);
  data_->armies[6].flags = 0x11;  // off the field
  data_->bases[3].position[0] = 7000.0f;
  data_->bases[3].position[2] = 8000.0f;
  MiniMapObjectiveLayer layer;
  layer.flag = 4;
  layer.entries[0] = {0, 5, -1, 0, 0};
  layer.entries[1] = {1, 3, -1, 0, 0};
  layer.entries[2] = {2, 0, -1, 0, 0};
  layer.entries[3] = {2, 0, -1, 4, 7};
  layer.entries[4] = {0, 6, -1, 0, 0};  // not on the field: no position, still counted
  layer.entries[5] = {1, 20, -1, 0, 0};
  ObjectiveTargetList list;
  BuildObjectiveTargets(layer, &list);
  struct Case {
    int32_t x, y, kind, army;
  } const expected[] = {{1234, 2345, 2, 5},  {7000, 8000, 1, 250}, {500, 500, 1, 250},
                        {4500, 7500, 1, 250}, {-1, -1, 0, 6},      {-1, -1, 3, 250}};
  for (int32_t i = 0; i < kObjectiveTargets; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.entries[i].x, expected[i].x);
    EXPECT_EQ(list.entries[i].y, expected[i].y);
    EXPECT_EQ(list.entries[i].kind, expected[i].kind);
    EXPECT_EQ(list.entries[i].army, expected[i].army);
  }
  EXPECT_EQ(list.count, 5);
  EXPECT_EQ(list.flag, 4);
}

TEST_F(MiniMapLayerTest, ObjectivePairTakesEachLayerIntoItsOwnList) {
  data_->bases[3].position[0] = 7000.0f;
  data_->bases[3].position[2] = 8000.0f;
  g_layers[0] = MiniMapObjectiveLayer{};
  g_layers[1] = MiniMapObjectiveLayer{};
  g_layers[1].flag = 2;
  g_layers[1].entries[0] = {1, 3, -1, 0, 0};
  // A stale list is emptied: layer 0 is not given.
  ObjectiveTargetList first;
  first.count = 4;
  first.flag = 9;
  ObjectiveTargetList second;
  hud_->objectiveLayer = [](int32_t layer, MiniMapObjectiveLayer* out) {
    *out = g_layers[layer];
    return layer == 1;
  };
  BuildObjectivePair(&first, &second);
  EXPECT_EQ(first.count, 0);
  EXPECT_EQ(first.flag, 0);
  ObjectiveTargetList direct;
  BuildObjectiveTargets(g_layers[1], &direct);
  EXPECT_EQ(second.count, direct.count);
  EXPECT_EQ(second.flag, 2);
  EXPECT_EQ(second.entries[0].x, 7000);
  EXPECT_EQ(second.entries[0].y, 8000);
  BuildObjectivePair(nullptr, &second);  // a missing list is skipped

  // Without a query both lists stay empty.
  hud_->objectiveLayer = nullptr;
  BuildObjectivePair(&first, &second);
  EXPECT_EQ(second.count, 0);
  EXPECT_EQ(second.flag, 0);
}

TEST_F(MiniMapLayerTest, GroupDotsSkipOwnGroupsAndObjectivesAndKeepTheirCaps) {
  static int32_t ownGroup;
  ownGroup = 0;  // a repeated run finds it at 600
  hud_->playerGroup = [](int32_t player) { return player == 0 ? ownGroup : 600; };
  hud_->groupBlinking = [](int32_t group) { return group == 21 || group == 0; };
  Row(1, 10, 0);     // an officer with a person
  Row(2, 2200, 0);   // an officer past the persons of officers
  Row(3, 50, 190);   // a special army's type
  Army(0, 0, 0, 100.0f, 100.0f, 1);      // player 1's own group
  Army(1, 1, 1, 200.0f, 300.0f, 1);      // officer
  Army(2, 0, 2, 300.0f, 300.0f, 2);      // officer without a person
  Army(100, 1, 20, 400.0f, 300.0f, 3);   // special
  Army(101, 0, 21, 500.0f, 300.0f, -1);  // plain, blinking
  Army(3, 1, 3, 600.0f, 300.0f, 1);      // an objective army
  data_->armies[1].groupList[0] = 1;
  g_layers[0] = MiniMapObjectiveLayer{};
  g_layers[0].entries[0] = {0, 3, -1, 0, 0};
  hud_->objectiveLayer = [](int32_t layer, MiniMapObjectiveLayer* out) {
    *out = g_layers[layer];
    return layer == 0;
  };
  MiniMap& map = Map(0);
  map.transform.scale = 0.1f;
  Table().miniMapManager->blink = 1;
  DrawMiniMaps(Table().miniMapManager);
  // The draw leaves the blink to the HUD's per-frame update.
  EXPECT_EQ(Table().miniMapManager->blink, 1);
  ASSERT_EQ(map.objectiveCount, 1);
  EXPECT_EQ(map.objectiveEntry[0], 73);  // an army of a side with a colour
  ASSERT_EQ(map.officerCount, 1);
  EXPECT_EQ(map.officerMarkers[0].x0, 20.0f - 6.0f);
  EXPECT_EQ(map.officerMarkers[0].colour.r, 4);  // side colour 1 + 3
  EXPECT_EQ(map.officerMarkers[0].colour.a, 255);
  ASSERT_EQ(map.specialCount, 1);
  EXPECT_EQ(map.specialMarkers[0].x1 - map.specialMarkers[0].x0, 16.0f);
  EXPECT_EQ(map.specialMarkers[0].colour.r, 7);
  ASSERT_EQ(map.groupCount, 2);  // the person-less officer and the plain dot
  EXPECT_EQ(map.groupMarkers[0].colour.r, 3);
  EXPECT_EQ(map.groupMarkers[1].x1 - map.groupMarkers[1].x0, 8.0f);
  // Counter 1: a twenty-second of the way to the blink colour.
  const PrimColor blink = BlinkMarkerColour(PrimColor{0, 0, 0, 255}, PrimColor{200, 200, 200, 9}, 1.0f / 22.0f);
  EXPECT_EQ(map.groupMarkers[1].colour.g, blink.g);
  EXPECT_EQ(map.groupMarkers[1].colour.a, blink.a);

  // Caps: 112 officers give 100 dots and end the walk; 90 special groups 80.
  for (int32_t a = 142; a < 222; ++a) Army(a, 0, a + 200, 10.0f, 10.0f, 1);
  for (int32_t a = 4; a < 34; ++a) Army(a, 0, a + 450, 10.0f, 10.0f, 1);
  for (int32_t g = 30; g < 120; ++g) {
    data_->groups[g] = data_->groups[20];
    data_->groups[g].army = 100 + (g % 40);
  }
  for (int32_t a = 101; a < 140; ++a) {
    data_->armies[a] = data_->armies[100];
  }
  ownGroup = 600;
  DrawMiniMaps(Table().miniMapManager);
  EXPECT_EQ(map.officerCount, 100);
  EXPECT_EQ(map.specialCount, 80);
}

TEST_F(MiniMapLayerTest, ObjectiveTextFillsTheLayersFormatWithTheNamesInOrder) {
  ScopedServices<&GetTablesServices, &InstallTablesServices> tables;
  // Persons 1020.. are named by the edit officers.
  tables->editOfficerName = [](int32_t person) -> const char* {
    return person == 1500 ? "A name longer than twelve" : person == 1501 ? "Guan" : nullptr;
  };
  Army(5, 1, 10, 100.0f, 100.0f);
  Army(6, 0, 11, 200.0f, 200.0f);
  MiniMapObjectiveLayer layer;
  layer.entries[0] = {0, 5, 1500, 0, 0};
  layer.entries[1] = {0, 6, 1501, 0, 0};
  layer.entries[2] = {2, 0, -1, 3, 3};
  struct Case {
    const char* format;
    const char* text;
  } const cases[] = {
      {"%s vs %s", "A name longe vs Guan"},            // names keep their first 12 characters
      {"%s|%s|%s|%s|%s|%s|%s", "A name longe|Guan|||||"},  // past the six: the empty text
      {"%d%% %s", "0% A name longe"},                 // other conversions read 0, not a name
      {"no names", "no names"},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    layer.format = c.format;
    ObjectiveTargetList list;
    BuildObjectiveTargets(layer, &list);
    EXPECT_STREQ(list.text, c.text);
    EXPECT_EQ(list.count, 3);
  }
  // A format that asks for more than the text's room is cut, not run past.
  std::string longFormat(kObjectiveTextBytes, 'x');
  longFormat += "%s";
  layer.format = longFormat.c_str();
  ObjectiveTargetList list;
  BuildObjectiveTargets(layer, &list);
  EXPECT_EQ(std::strlen(list.text), static_cast<size_t>(kObjectiveTextBytes - 1));
}

TEST_F(MiniMapLayerTest, TheOtherPlayersGroupIsSkippedOnlyWithTwoPlayers) {
  hud_->playerGroup = [](int32_t player) { return player == 1 ? 1 : 600; };
  Army(1, 1, 1, 200.0f, 300.0f);  // player 2's group, a plain dot
  MiniMap& map = Map(0);
  map.secondPlayer = 1;
  struct Case {
    uint32_t flags;
    int32_t dots;
  } const cases[] = {{0, 1}, {kHudModeTwoPlayers, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SetFlags(c.flags, 0);
    DrawMiniMap(&map);
    EXPECT_EQ(map.groupCount, c.dots);
  }
}

// Units of the battle as the unit view sees them: unit u at world (x, z)
// of `side`, in a group, with character row `row`.
class MiniMapUnitViewTest : public MiniMapLayerTest {
 protected:
  void SetUp() override {
    MiniMapLayerTest::SetUp();
    for (int32_t u = 0; u < 150; ++u) {
      data_->units[u].group = 600;
      data_->units[u].side = 2;
      g_points[u][0] = g_points[u][1] = 0.0f;
      g_shown[u] = true;
    }
    hud_->unitMapPoint = [](int32_t u, float* x, float* z) {
      *x = g_points[u][0];
      *z = g_points[u][1];
      return g_shown[u];
    };
    hud_->talk.playerUnit = [](int32_t view) { return view == 0 ? g_ownUnits[0] : g_ownUnits[1]; };
    g_ownUnits[0] = g_ownUnits[1] = 150;
    Map(0).mapMode = kMiniMapUnitView;
  }
  void Unit(int32_t u, int32_t side, float x, float z, int32_t row) {
    BattleUnitRecord& unit = data_->units[u];
    unit.group = 10;
    unit.side = side;
    unit.flags = 0;
    unit.masterRow = row;
    g_points[u][0] = x;
    g_points[u][1] = z;
  }
  static float Centre(const CPrimSprt& s) { return (s.x0 + s.x1) / 2.0f; }
  int32_t PushIndex(const void* first) {
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
      if (Get2DDrawEntry(i)->first == first) return i;
    }
    return -1;
  }
  static inline float g_points[150][2];
  static inline bool g_shown[150];
  static inline int32_t g_ownUnits[2];
};

TEST_F(MiniMapUnitViewTest, UnitsShowByKindExceptOwnHiddenAndOffTheMap) {
  Row(1, 10, 0);    // an officer with a person
  Row(2, 2200, 0);  // an officer past the persons of officers
  Row(3, 50, 190, false);  // a special unit's type, not shown
  Unit(0, 0, 500.0f, 500.0f, 1);  // player 1's own unit
  Unit(1, 1, 1000.0f, 2000.0f, 1);
  Unit(2, 0, 2000.0f, 2000.0f, 2);
  Unit(3, 1, 3000.0f, 2000.0f, 3);
  Unit(4, 0, 4000.0f, 2000.0f, -1);
  Unit(5, 0, 5000.0f, 2000.0f, -1);
  data_->units[5].group = 600;  // not in a group
  Unit(6, 0, 6000.0f, 2000.0f, -1);
  data_->units[6].side = 2;  // no side
  Unit(7, 0, 7000.0f, 2000.0f, -1);
  data_->units[7].flags = 0x1;  // defeated
  Unit(8, 0, 8000.0f, 2000.0f, -1);
  g_shown[8] = false;  // fails its hidden test
  Unit(9, 0, 90000.0f, 2000.0f, -1);  // off the map
  Unit(10, 1, 10000.0f, 2000.0f, -1);  // the second player's, when there is one
  g_ownUnits[0] = 0;
  g_ownUnits[1] = 10;
  // An objective army: the unit view draws no objective marker.
  Army(20, 1, 30, 600.0f, 600.0f);
  g_layers[0] = MiniMapObjectiveLayer{};
  g_layers[0].entries[0] = {0, 20, -1, 0, 0};
  hud_->objectiveLayer = [](int32_t layer, MiniMapObjectiveLayer* out) {
    *out = g_layers[layer];
    return layer == 0;
  };
  MiniMap& map = Map(0);
  map.secondPlayer = 1;
  SetFlags(kHudModeTwoPlayers, 0);
  map.hideMarkers = 1;  // hides the group view's layers only
  Reset2DDrawList();
  DrawMiniMap(&map);
  struct Case {
    const char* name;
    const CPrimSprt* list;
    int32_t count;
    float centre, half;
    uint8_t colour;
  } const cases[] = {
      {"officer", map.officerMarkers, map.officerCount, 10.0f, 8.0f, 4},
      {"person-less officer", map.personlessUnitMarkers, map.personlessUnitCount, 20.0f, 6.0f, 3},
      {"special", map.specialMarkers, map.specialCount, 30.0f, 8.0f, 7},
      {"plain", map.unitMarkers, map.unitCount, 40.0f, 4.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.count, 1);
    EXPECT_FLOAT_EQ(Centre(c.list[0]), c.centre);
    EXPECT_FLOAT_EQ(c.list[0].x1 - c.list[0].x0, 2.0f * c.half);
    EXPECT_EQ(c.list[0].colour.r, c.colour);
    EXPECT_EQ(c.list[0].colour.a, 255);
  }
  EXPECT_EQ(map.objectiveCount, 0);
  EXPECT_EQ(PushIndex(map.objectiveMarkers), -1);
  // Plain, person-less, officers, then special units.
  const int32_t order[] = {PushIndex(map.unitMarkers), PushIndex(map.personlessUnitMarkers),
                           PushIndex(map.officerMarkers), PushIndex(map.specialMarkers)};
  EXPECT_GE(order[0], 0);
  EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));

  // One player: no second unit is skipped.
  map.secondPlayer = -1;
  DrawMiniMap(&map);
  EXPECT_EQ(map.unitCount, 2);
  // A busy application or a missing picture stops the view's draw itself.
  hud_->appBusy = [] { return true; };
  Reset2DDrawList();
  DrawMiniMap(&map);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  hud_->appBusy = nullptr;
  hud_->miniMapPicture = nullptr;
  DrawMiniMap(&map);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  hud_->miniMapPicture = [](bool, HudMiniMapLayout* out) {
    *out = HudMiniMapLayout{0.0f, 2.0f, 256.0f, 192.0f};
    return true;
  };
  // The event camera's flag leaves only the base: no unit squares.
  SetFlags(kHudModeEventCamera, 0);
  Reset2DDrawList();
  DrawMiniMap(&map);
  EXPECT_EQ(PushIndex(map.unitMarkers), -1);
}

TEST_F(MiniMapUnitViewTest, OfficerAndSpecialSquaresKeepTheirCaps) {
  Row(1, 10, 0);
  Row(3, 50, 184, false);
  for (int32_t u = 0; u < 110; ++u) Unit(u, 0, 100.0f, 100.0f, 1);
  for (int32_t u = 110; u < 150; ++u) Unit(u, 1, 100.0f, 100.0f, 3);
  DrawMiniMap(&Map(0));
  EXPECT_EQ(Map(0).officerCount, 100);  // the 101st officer is dropped
  EXPECT_EQ(Map(0).specialCount, 40);
  for (int32_t u = 0; u < 95; ++u) Unit(u, 0, 100.0f, 100.0f, 3);
  DrawMiniMap(&Map(0));
  EXPECT_EQ(Map(0).specialCount, 80);
  EXPECT_EQ(Map(0).officerCount, 15);
}

}  // namespace
