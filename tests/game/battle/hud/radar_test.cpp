/*
 * Checks the radar from its geometry up to its texture pass: projection, placement, clip, pings
 * and alerts, base links, moving objects, the objective area and extra markers. Tests fill a
 * Radar, the battle data or the HUD services by hand, run one update and read the primitive pools
 * and their counts. With rotating at 1 the radar is centred on the player and fades marks at its
 * edge; with 0 it shows the map, where these tests use a scale of 1, so world and screen positions
 * agree. Marks must be stepped before the pings and alerts are updated from them, and map views
 * registered by a test are taken out before its local array ends.
 */
#include "game/battle/hud/radar.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cmath>
#include <vector>

#include "game/battle/event/battle_map_marks.h"
#include "game/battle/hud/hud_services.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/battle/hud/hud_timer_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// The scale is 0.032 pixels per unit, so 3,200 units become 102.4 pixels. The return value is the
// alpha: full at 3,200, 131 at 3,400 and 0 at 3,600.
TEST(RadarTest, ProjectsPointsAroundThePlayerAndFadesThemAtTheEdge) {
  Radar radar;
  radar.rotating = 1;
  radar.centre[0] = 10000.0f;
  radar.centre[1] = 20000.0f;
  radar.screenCentre[0] = 1049.0f;
  radar.screenCentre[1] = 209.0f;
  struct Case {
    const char* name;
    // Because the offset is taken from the centre, a positive dx or dz moves the mark right or
    // down on the screen.
    float dx, dz;  // the point is the centre minus these
    float cosA, sinA;
    int32_t alpha;
    float sx, sy;
  } const cases[] = {
      {"the centre", 0.0f, 0.0f, 1.0f, 0.0f, 255, 1049.0f, 209.0f},
      {"3,200 units is opaque", 3200.0f, 0.0f, 1.0f, 0.0f, 255, 1049.0f + 102.4f, 209.0f},
      {"3,400 units fades", 0.0f, 3400.0f, 1.0f, 0.0f, 131, 1049.0f, 209.0f + 108.8f},
      {"3,600 units is not shown", 3600.0f, 0.0f, 1.0f, 0.0f, 0, -1.0f, -1.0f},
      {"turned a quarter", 1000.0f, 0.0f, 0.0f, 1.0f, 255, 1049.0f, 209.0f + 32.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    radar.cameraCos = c.cosA;
    radar.cameraSin = c.sinA;
    // Preset to -1 so the test can tell that a point out of range leaves the output untouched.
    // With the quarter turn, 1,000 units in x come out as 32 pixels in y.
    float out[2] = {-1.0f, -1.0f};
    EXPECT_EQ(RadarProject(radar, radar.centre[0] - c.dx, radar.centre[1] - c.dz, out), c.alpha);
    EXPECT_NEAR(out[0], c.sx, 1e-3f);
    EXPECT_NEAR(out[1], c.sy, 1e-3f);
  }
}

// In split view the second player's radar and frame lie 310 pixels below the first's. The frame's
// left edge is the same in all three cases, although the radar's centre moves by 6.5 pixels.
TEST(RadarTest, PlacementFollowsTheSplitViewAndThePlayer) {
  struct Case {
    bool split;
    int32_t player;
    float x, y, frameTop;
  } const cases[] = {
      {false, 0, 1049.0f, 209.0f, 75.0f},
      {true, 0, 1055.5f, 197.5f, 75.0f},
      {true, 1, 1055.5f, 507.5f, 385.0f},
  };
  for (const Case& c : cases) {
    Radar radar;
    radar.player = c.player;
    radar.mapSize[0] = 200.0f;
    radar.mapSize[1] = 150.0f;
    PlaceRadar(&radar, c.split);
    EXPECT_EQ(radar.screenCentre[0], c.x);
    EXPECT_EQ(radar.screenCentre[1], c.y);
    // The plate is a square of 256 pixels around the radar's centre, so its half size of 128 is
    // checked at two opposite corners.
    EXPECT_EQ(radar.plate.x0, c.x - 128.0f);
    EXPECT_EQ(radar.plate.y1, c.y + 128.0f);
    EXPECT_EQ(radar.frameLeft, 1049.0f - 106.0f);
    EXPECT_EQ(radar.frameTop, c.frameTop);
    // The map-mode frame sits at that corner, 12 pixels larger than the
    // map, with 16-pixel edges.
    const CPrimStretch9& frame = radar.frame;
    EXPECT_EQ(frame.x0, radar.frameLeft);
    EXPECT_EQ(frame.y0, c.frameTop);
    EXPECT_EQ(frame.x1 - frame.x0, 212.0f);
    EXPECT_EQ(frame.y1 - frame.y0, 162.0f);
    for (const uint32_t slice : {uint32_t{CPrimStretch9::SLICE_DST_LEFT}, uint32_t{CPrimStretch9::SLICE_DST_RIGHT},
                                 uint32_t{CPrimStretch9::SLICE_DST_TOP}, uint32_t{CPrimStretch9::SLICE_DST_BOTTOM}}) {
      EXPECT_EQ(frame.slices[slice], 16.0f);
    }
    EXPECT_FALSE(frame.IsHidden());
  }
}

// Both ApplyRadarView and PlaceRadar set the frame's visibility. A new placement while rotating
// must not bring back the frame that the mode has hidden.
TEST(RadarTest, MapFrameShowsInMapModeOnly) {
  Radar radar;
  radar.mapSize[0] = radar.mapSize[1] = 100.0f;
  PlaceRadar(&radar, false);
  RadarViewValues values;
  values.rotating = 1;
  ApplyRadarView(&radar, values);
  EXPECT_TRUE(radar.frame.IsHidden());
  values.rotating = 0;
  ApplyRadarView(&radar, values);
  EXPECT_FALSE(radar.frame.IsHidden());
  // The mode is set on the radar directly this time, so PlaceRadar alone has to hide the frame
  // that the last call left showing.
  radar.rotating = 1;
  PlaceRadar(&radar, true);
  EXPECT_TRUE(radar.frame.IsHidden());
}

// Only the size decides: a corner at -20 is accepted, while a width of 0 or a height of -1 is
// refused. A null radar gives false.
TEST(RadarTest, ViewClipTakesTheRectangleAndRefusesOneOfNoArea) {
  struct Case {
    const char* name;
    int32_t x, y, w, h;
    bool accepted;
  } const cases[] = {
      {"the map-mode frame", 937, 75, 224, 224, true},
      {"a clip off the left edge", -20, 81, 40, 40, true},
      {"no width", 937, 75, 0, 224, false},
      {"a negative height", 937, 75, 224, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Radar radar;
    // A clip from before: a refused rectangle must not keep it.
    ASSERT_TRUE(SetRadarView(&radar, 1, 2, 3, 4));
    // Set on purpose, so the check below proves that SetRadarView clears it for accepted and
    // refused rectangles alike.
    radar.clipEnd.enable = 1;
    EXPECT_EQ(SetRadarView(&radar, c.x, c.y, c.w, c.h), c.accepted);
    EXPECT_EQ(radar.clipEnd.enable, 0u) << "the end clip only ends";
    if (c.accepted) {
      EXPECT_EQ(radar.clip.enable, 1u);
      EXPECT_EQ(radar.clip.x, c.x);
      EXPECT_EQ(radar.clip.y, c.y);
      EXPECT_EQ(radar.clip.width, c.w);
      EXPECT_EQ(radar.clip.height, c.h);
    } else {
      // A refused rectangle turns clipping off; the earlier 1, 2, 3, 4 clip must not go on cutting
      // the radar.
      EXPECT_EQ(radar.clip.enable, 0u);
    }
  }
  EXPECT_FALSE(SetRadarView(nullptr, 0, 0, 10, 10));
}

// Controls from -19 to 19 give no colour. From 20 to 84 the colour is 2 and from 85 it is 3; on
// the negative side it is 1 down to -84 and 0 from -85. State 6 or a side that is not shown also
// gives -1.
TEST(RadarTest, RouteNodesShowTheirControlOutsideTheDeadBand) {
  struct Case {
    int32_t state;
    bool side;
    int32_t control;
    // The 200 in the last case wraps to 200 - 256 = -56, which lies in the weaker negative band,
    // hence colour 1.
    int32_t colour;
  } const cases[] = {
      {0, true, 19, -1}, {0, true, -19, -1}, {0, true, 20, 2},  {0, true, -20, 1}, {0, true, 84, 2},
      {0, true, 85, 3},  {0, true, -84, 1},  {0, true, -85, 0}, {6, true, 100, -1}, {5, false, 100, -1},
      {5, true, 200, 1},  // a signed byte: 200 reads as -56
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouteNodeColour(c.state, c.side, c.control), c.colour) << c.state << " " << c.control;
  }
  // Kinds 0, 32 and 140 draw the nodes, while 33, 150 and -1 do not. The battle id can also rule
  // them out: 40 and 119 do, 39 and 120 do not.
  struct KindCase {
    int32_t kind, battleId;
    bool drawn;
  } const kinds[] = {{0, 0, true},    {32, 120, true}, {33, 0, false}, {140, 39, true},
                     {149, 40, false}, {10, 119, false}, {150, 0, false}, {-1, 0, false}};
  for (const KindCase& k : kinds) EXPECT_EQ(RadarDrawsRouteNodes(k.kind, k.battleId), k.drawn) << k.kind;
}

// Follows map marks into the radar's pools, then lets the pings run out to see when the held radar
// is released.
TEST(RadarTest, BlipsComeFromTheMapMarksAndLetGoOfTheHoldWhenThePingsEnd) {
  ScopedBattleData data;
  data->armies[3].side = 1;
  data->armies[3].flags = 0;
  data->armies[3].position[0] = 600.0f;
  data->armies[3].position[2] = 700.0f;
  data->armies[4].side = 2;  // no side: no blip
  BattleMapView views[kBattleMapViews];
  SetBattleMapViews(views, nullptr, nullptr);
  // One call starts two pings, at 255 and 240, so 30 ticks leave the 225 and 210 named below.
  PingMap(&views[0], 100.0f, 200.0f);
  AddArmyMarker(&views[0], 3);
  AddArmyMarker(&views[0], 4);
  AddPositionMarker(&views[0], 300.0f, 400.0f);
  RadarRenderer renderer;
  renderer.marks = &views[0];
  Radar radar;  // map mode, world scale 1
  radar.hold = 1;
  Radar* radars[] = {&radar};

  StepRadarMarkers(&renderer, radars, 1, 30, 1);  // pings 225 and 210
  UpdateRadarPings(&radar, renderer);
  UpdateRadarAlerts(&radar, renderer);
  ASSERT_EQ(radar.pingCount, 2);
  // In map mode at scale 1 the middle of the square is the world position itself.
  EXPECT_EQ((radar.pings[0].x0 + radar.pings[0].x1) / 2.0f, 100.0f);
  // Each mark at counter 30 shows its square and the echo at 15.
  ASSERT_EQ(radar.alertCount, 4);
  EXPECT_EQ((radar.alerts[0].x0 + radar.alerts[0].x1) / 2.0f, 600.0f);
  // A square's half size is 32 * (counter + 1) / 60. Counter 30 gives a width of about 33.1, and
  // the echo at 15 gives about 17.1.
  EXPECT_NEAR(radar.alerts[0].x1 - radar.alerts[0].x0, 2.0f * 32.0f * 31.0f / 60.0f, 1e-3);
  EXPECT_NEAR(radar.alerts[1].x1 - radar.alerts[1].x0, 2.0f * 32.0f * 16.0f / 60.0f, 1e-3);
  EXPECT_EQ((radar.alerts[2].y0 + radar.alerts[2].y1) / 2.0f, 400.0f);
  EXPECT_EQ(radar.hold, 1);

  // The last ping gone: with the battle's mode byte 1 the hold lets go.
  StepRadarMarkers(&renderer, radars, 1, 300, 0);
  EXPECT_EQ(views[0].pingCount, 0);
  EXPECT_EQ(radar.hold, 1);
  // No ping is left to expire in this step. The marks are still placed and their hold time is
  // over, and that is what lets go.
  StepRadarMarkers(&renderer, radars, 1, 1, 1);
  EXPECT_EQ(radar.hold, 0);
  EXPECT_EQ(radar.released, 1);
  UpdateRadarPings(&radar, renderer);
  EXPECT_EQ(radar.pingCount, 0);
  // The views array is local to the test, so its address must be withdrawn before the array goes
  // away.
  SetBattleMapViews(nullptr, nullptr, nullptr);
}

// A held radar lets go only when the last ping expires, or while marks are
// placed once their hold time is over; the hold time runs only with marks.
TEST(RadarTest, HoldLetsGoWhenTheLastPingExpiresOrTheMarksHoldEnds) {
  struct Case {
    const char* name;
    bool ping;
    bool mark;
    int32_t hold;
    int32_t ticks;
    int32_t holdAfter;
    bool letGo;
  } const cases[] = {
      {"nothing shown", false, false, 0, 1, 0, false},
      {"hold time without marks stays", false, false, 5, 1, 5, false},
      {"last ping expires", true, false, 0, 255, 0, true},
      {"last ping expires in hold time", true, false, 5, 255, 5, false},
      {"ping still shown", true, true, 0, 1, 0, false},
      {"marks' hold runs out", false, true, 2, 2, 0, true},
      {"marks' hold still running", false, true, 5, 2, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleMapView views[kBattleMapViews];
    SetBattleMapViews(views, nullptr, nullptr);
    if (c.ping) PingMap(&views[0], 1.0f, 1.0f);
    if (c.mark) AddPositionMarker(&views[0], 1.0f, 1.0f);
    RadarRenderer renderer;
    // This countdown belongs to the shared renderer, while the hold flag checked below belongs to
    // each radar.
    renderer.alertHold = c.hold;
    Radar radar;
    radar.hold = 1;
    Radar* radars[] = {&radar};
    StepRadarMarkers(&renderer, radars, 1, c.ticks, 1);
    EXPECT_EQ(renderer.alertHold, c.holdAfter);
    EXPECT_EQ(radar.hold, c.letGo ? 0 : 1);
    // Done in each round, because the next case has an array of its own.
    SetBattleMapViews(nullptr, nullptr, nullptr);
  }
}

}  // namespace

namespace {

// Links are stored once per end, so 0-1 and 1-0 are two entries. The four placed bases name eight
// neighbours below 20; the one to base 5 is dropped because that base is off the world, which
// leaves seven.
TEST(RadarTest, BasesShowWithTheLinksBetweenValidBases) {
  ScopedBattleData data;
  // Starts with no base on the world and no links, so only the bases placed below can appear;
  // neighbour 20 yields no link.
  for (int32_t b = 0; b < kBattleBases; ++b) {
    data->bases[b].position[0] = -1.0f;  // off the world
    for (uint8_t& n : data->bases[b].neighbours) n = 20;
  }
  struct Base {
    int32_t index;
    float x, z;
    int32_t kind, owner;
    uint8_t links[3];
  } const bases[] = {
      {0, 1000.0f, 1000.0f, 1, 0, {1, 2, 5}},   // base 5 is off the world
      {1, 2000.0f, 1000.0f, 0, 0, {0, 2, 20}},
      {2, 3000.0f, 1000.0f, 2, 1, {0, 3, 20}},
      {3, 4000.0f, 1000.0f, 0, 7, {2, 20, 20}},  // an owner past 2 counts as 2
  };
  for (const Base& b : bases) {
    BattleBaseRecord& r = data->bases[b.index];
    r.position[0] = b.x;
    r.position[1] = 0.0f;
    r.position[2] = b.z;
    r.kind = b.kind;
    r.owner = b.owner;
    for (int32_t i = 0; i < 3; ++i) r.neighbours[i] = b.links[i];
  }
  data->bases[5].position[1] = -1.0f;
  Radar radar;  // map mode, world scale 1
  UpdateRadarBaseLinks(&radar);
  ASSERT_EQ(radar.baseCount, 4);
  // Kind 1 gets the larger icon of 18 pixels, kind 0 one of 15.
  EXPECT_EQ(radar.baseIcons[0].x1 - radar.baseIcons[0].x0, 18.0f);  // a home base
  EXPECT_EQ(radar.baseIcons[1].x1 - radar.baseIcons[1].x0, 15.0f);
  EXPECT_EQ(radar.baseOwner[3], 2);
  // Code 3 joins two bases of owner 0, and code 1 joins bases whose owners differ. For 2-3 the
  // owners are 1 and 7, the latter read as 2, so it is 1 as well.
  const int32_t codes[] = {3, 1, 3, 1, 1, 1, 1};  // 0-1, 0-2, 1-0, 1-2, 2-0, 2-3, 3-2
  ASSERT_EQ(radar.baseLinkCount, 7);
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(radar.baseLinkCode[i], codes[i]) << i;
  // The second link is 0-2, so it ends at base 2's x.
  EXPECT_EQ(radar.baseLinks[1].x1, 3000.0f);
  data->bases[2].owner = 1;
  data->bases[3].owner = 1;
  UpdateRadarBaseLinks(&radar);
  // With bases 2 and 3 both held by owner 1, the link 3-2 changes from 1 to 10.
  EXPECT_EQ(radar.baseLinkCode[6], 10);
}

// An object shows once its delay is over, part way along its path by step
// over length; the index map picks its record, record 0 past the map.
TEST(RadarMovingObjects, PositionFollowsThePathAndTheIndexMap) {
  MovingObjectRecord records[3];
  records[0].start[0] = 100.0f;
  records[0].end[0] = 300.0f;
  records[0].start[3] = 0.5f;
  records[0].step = 1;
  records[0].length = 4;
  records[1].start[2] = 1000.0f;
  records[1].end[2] = 2000.0f;
  records[1].delay = 3;
  records[2].start[1] = 7.0f;
  records[2].end[1] = 9.0f;
  records[2].step = 5;
  // The step of 5 must not be divided by this 0; y stays at the start's 7 and does not reach 9.
  records[2].length = 0;  // no length: stays at the start
  const int32_t map[] = {1, 0, 2, 9};
  const MovingObjectList list{map, 4, records, 3};
  struct Case {
    const char* name;
    int32_t i;
    bool shown;
    float x, y, w;
  } const cases[] = {
      {"waiting out its delay", 0, false, 0.0f, 0.0f, 1.0f},
      {"a quarter of the way", 1, true, 150.0f, 0.0f, 0.5f},
      {"a path of no length", 2, true, 0.0f, 7.0f, 1.0f},
      {"a record the list lacks", 3, false, 0.0f, 0.0f, 1.0f},
      {"past the index map: record 0", 4, true, 150.0f, 0.0f, 0.5f},
      {"a negative index: record 0", -1, true, 150.0f, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to -1, which shows that the output is written even when nothing is shown: zeros with
    // a w of 1.
    float out[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    EXPECT_EQ(MovingObjectPosition(list, c.i, out), c.shown);
    EXPECT_FLOAT_EQ(out[0], c.x);
    EXPECT_FLOAT_EQ(out[1], c.y);
    EXPECT_FLOAT_EQ(out[3], c.w);
  }
  // An empty list has no record 0 to fall back on, so the answer is false.
  EXPECT_FALSE(MovingObjectPosition(MovingObjectList{}, 0, std::array<float, 4>{}.data()));

  // Angles are measured from -z and grow towards +x: +x is a quarter turn, +z a half turn. An
  // object whose path has no extent gets 0.
  struct Heading {
    float dx, dz, heading;
  } const headings[] = {
      {0.0f, 10.0f, 3.1415927f}, {10.0f, 0.0f, 1.5707964f}, {-10.0f, 0.0f, -1.5707964f},
      {0.0f, -10.0f, 0.0f},      {10.0f, 10.0f, 2.3561945f}, {0.0f, 0.0f, 0.0f},
  };
  for (const Heading& h : headings) {
    SCOPED_TRACE(testing::Message() << h.dx << ", " << h.dz);
    MovingObjectRecord object;
    object.end[0] = h.dx;
    object.end[2] = h.dz;
    EXPECT_NEAR(MovingObjectHeading(object), h.heading, 1e-5f);
  }
}

// The set-up colours the pools; the first list's objects become turned
// squares in their side's colour (kinds 0 and 1), the second list's plain
// squares, each only while shown and inside the radar's range.
TEST(RadarMovingObjects, MarksTakeTheirListsColoursAndRange) {
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  Radar radar;
  radar.player = 1;
  // The first set-up runs without a colour service, so the alerts take their fallback colour; the
  // second one, below, runs with it.
  SetupRadarSprites(&radar);
  EXPECT_EQ(radar.pings[0].colour.r, 224);
  EXPECT_EQ(radar.objectSquares[0].colour.g, 122);
  EXPECT_EQ(radar.alerts[0].colour.a, 255) << "opaque black without the colour table";
  EXPECT_EQ(radar.alerts[0].colour.r, 0);
  EXPECT_TRUE(radar.playerMarker.IsHidden());
  // The fake table returns the index as red and the set as green, so a colour found on a sprite
  // tells which entry was asked for. Its alpha of 9 is there to be noticed if it gets through.
  hud->battleColour = [](int32_t set, int32_t index, PrimColor* out) {
    *out = PrimColor{static_cast<uint8_t>(index), static_cast<uint8_t>(set), 1, 9};
    return true;
  };
  SetupRadarSprites(&radar);
  EXPECT_EQ(radar.playerMarker.colour.r, 1) << "its player's colour";
  EXPECT_EQ(radar.playerMarker.colour.g, kBattlePlayerColours);
  EXPECT_EQ(radar.alerts[0].colour.r, 0) << "the first player's colour";

  MovingObjectRecord records[3];
  for (MovingObjectRecord& r : records) {
    r.start[0] = r.end[0] = 500.0f;
    r.start[2] = 600.0f;
    r.end[2] = 700.0f;  // towards +z: heading pi
  }
  records[0].side = 1;
  records[1].kind = 2;  // not a side's object: the set-up brown
  // A delay keeps this object hidden, so two of the three get a mark.
  records[2].delay = 1;
  const int32_t map[] = {0, 1, 2};
  const MovingObjectList list{map, 3, records, 3};
  UpdateMovingObjectMarkers(&radar, &list);
  ASSERT_EQ(radar.objectQuadCount, 2);
  // Corner 0 lies 8 pixels away at pi + pi/4.
  EXPECT_NEAR(radar.objectQuads[0].positions[0].x, 500.0f + 8.0f * std::sin(3.1415927f + 0.7853982f), 1e-3f);
  EXPECT_NEAR(radar.objectQuads[0].positions[0].y, 600.0f + 8.0f * std::cos(3.1415927f + 0.7853982f), 1e-3f);
  EXPECT_EQ(radar.objectQuads[0].colours[2].g, kBattleSideColours);
  // The table's alpha of 9 gives way to the alpha from the range, which is full in map mode.
  EXPECT_EQ(radar.objectQuads[0].colours[2].a, 255);
  EXPECT_EQ(radar.objectQuads[1].colours[0].r, 185);
  EXPECT_FALSE(radar.objectQuads[1].IsHidden());
  EXPECT_TRUE(radar.objectQuads[2].IsHidden());

  // Radar mode: the camera's angle turns the mark back; out of range none.
  radar.rotating = 1;
  radar.centre[0] = 500.0f;
  radar.centre[1] = 600.0f - 3400.0f;  // 3,400 units away: fading
  radar.cameraAngle = 0.5f;
  radar.cameraCos = 1.0f;
  UpdateMovingObjectMarkers(&radar, &list);
  ASSERT_EQ(radar.objectQuadCount, 2);
  // The same 131 that RadarProject gives at 3,400 units.
  EXPECT_EQ(radar.objectQuads[0].colours[0].a, 131);
  // Averaging the four corners finds the mark's middle, so the check on its turn does not depend
  // on where the mark landed.
  float cx = 0.0f;
  for (const Point2D& p : radar.objectQuads[0].positions) cx += p.x / 4.0f;
  // The camera's 0.5 radians are taken off the heading.
  EXPECT_NEAR(radar.objectQuads[0].positions[0].x - cx, 8.0f * std::sin(3.1415927f + 0.7853982f - 0.5f), 1e-3f);
  radar.centre[1] = 600.0f - 3600.0f;
  // At 3,600 units the objects are out of range, so the pool ends up empty.
  UpdateMovingObjectSquares(&radar, &list);
  EXPECT_EQ(radar.objectSquareCount, 0);

  // Map mode squares: half size 8, the pool full at 20.
  radar.rotating = 0;
  // 30 shown objects against a pool of 20: filling must stop at the pool's end.
  std::vector<MovingObjectRecord> many(30, records[0]);
  std::vector<int32_t> manyMap(30);
  for (int32_t i = 0; i < 30; ++i) manyMap[i] = i;
  const MovingObjectList full{manyMap.data(), 30, many.data(), 30};
  UpdateMovingObjectSquares(&radar, &full);
  ASSERT_EQ(radar.objectSquareCount, kRadarObjectSquares);
  EXPECT_EQ(radar.objectSquares[0].x1 - radar.objectSquares[0].x0, 16.0f);
  // These objects have a side, yet the plain squares keep the colour from the set-up.
  EXPECT_EQ(radar.objectSquares[0].colour.r, 185);
  // A null list clears what the last update drew; marks from an earlier frame must not stay.
  UpdateMovingObjectSquares(&radar, nullptr);
  EXPECT_EQ(radar.objectSquareCount, 0);
  EXPECT_TRUE(radar.objectSquares[0].IsHidden());
}

// A mission's area shows on the radar only with its area flag and a kind
// that has one, sized by the battle setting or the area-size table.
TEST(RadarObjectiveArea, KindPicksTheRadiusAndTheFlagShowsIt) {
  RadarObjective objective;
  for (int32_t row = 0; row < kRadarAreaSizeRows; ++row) objective.areaSizes[row] = 10 * (row + 1);
  // Kinds 34 and 35 use this setting in place of the table; 500,000 comes out as a radius of 1 at
  // picture scale 2.
  objective.radiusSetting = 500000;
  objective.pictureScale = 2.0f;
  struct Case {
    int32_t kind;
    float radius;
  } const cases[] = {
      {28, 30.0f * 0.2f}, {31, 60.0f * 0.2f}, {32, 10.0f * 0.2f}, {33, 20.0f * 0.2f}, {36, 70.0f * 0.2f},
      {39, 70.0f * 0.2f}, {34, 1.0f},         {35, 1.0f},         {27, -1.0f},        {40, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    objective.kind = c.kind;
    EXPECT_NEAR(ObjectiveAreaRadius(objective), c.radius, 1e-5f);
  }
  Radar radar;
  SetupRadarSprites(&radar);
  objective.kind = 28;
  objective.x = 300.0f;
  objective.z = 400.0f;
  UpdateObjectiveArea(&radar, &objective);
  EXPECT_TRUE(radar.objectiveArea.IsHidden()) << "no area flag";
  objective.areaFlag = 1;
  UpdateObjectiveArea(&radar, &objective);
  ASSERT_FALSE(radar.objectiveArea.IsHidden());
  // Kind 28 has a radius of 30 * 0.2 = 6, so the square is 12 wide.
  EXPECT_NEAR(radar.objectiveArea.x1 - radar.objectiveArea.x0, 2.0f * 6.0f, 1e-4f);
  EXPECT_NEAR((radar.objectiveArea.y0 + radar.objectiveArea.y1) / 2.0f, 400.0f, 1e-4f);
  // The area flag is still set, so it is the kind alone that hides the area.
  objective.kind = 20;
  UpdateObjectiveArea(&radar, &objective);
  EXPECT_TRUE(radar.objectiveArea.IsHidden());
  objective.kind = 28;
  // Shown once more, so that the null objective below has something to hide.
  UpdateObjectiveArea(&radar, &objective);
  UpdateObjectiveArea(&radar, nullptr);
  EXPECT_TRUE(radar.objectiveArea.IsHidden());
}

// The shared renderer's pass is the map window's, with the route nodes'
// control colours before the end-scene marker in the battles that draw
// them; a node shows only with a shown side and a control outside the dead
// band.
class RadarTexture : public HudTimerTest {};

TEST_F(RadarTexture, RouteNodesJoinThePassOnlyWhereTheBattleDrawsThem) {
  ScopedBattleData data;
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  // Static because the lambda below captures nothing and could not reach a local; it is cleared
  // next in case the test runs more than once in a process.
  static InfoMapTexturePass pass;
  pass = InfoMapTexturePass{};
  hud->infoMap.mapTexture = [](InfoMapTexturePass* out) {
    *out = pass;
    return true;
  };
  // Only side 1 is shown, which hides node 3 although its control of 100 would give it a colour.
  hud->radarSideShown = [](int32_t side) { return side == 1; };
  hud->battleColour = [](int32_t set, int32_t index, PrimColor* out) {
    *out = PrimColor{static_cast<uint8_t>(index), static_cast<uint8_t>(set), 0, 255};
    return true;
  };
  for (int32_t n = 0; n < kBattleRouteNodes; ++n) data->routeNodes[n].state = 9;  // closed: hidden
  // Opens one node. State 2 is among those shown, so owner and control decide whether the node
  // appears.
  const auto node = [&](int32_t n, int32_t owner, int32_t control) {
    data->routeNodes[n].state = 2;
    data->routeNodes[n].owner = static_cast<uint8_t>(owner);
    data->routeNodes[n].control = control;
  };
  node(0, 1, 100);  // node 0 has no sprite
  node(1, 1, 100);
  node(2, 1, -20);
  node(3, 0, 100);  // its side not shown
  node(4, 1, 19);   // inside the dead band
  auto renderer = std::make_unique<RadarRenderer>();
  // Kind 5 with battle id 10 is a pair that draws the nodes.
  renderer->battleKind = 5;
  Reset2DDrawList();
  RenderRadarTexture(renderer.get(), 10);
  // The nodes must come before the end marker, or they would fall outside the texture pass.
  ASSERT_EQ(Get2DDrawListCount(), 4);  // begin, picture, route nodes, end
  EXPECT_EQ(Get2DDrawEntry(2)->first, &renderer->routeNodes[0]);
  EXPECT_EQ(Get2DDrawEntry(3)->first, &renderer->texture.textureEnd);
  // Node 0 has no sprite, so sprite i belongs to node i + 1: this is node 1, with control 100 and
  // colour 3. Node 2 at -20 gets colour 1, and sprites 2 to 4 stand for nodes 3 to 5.
  EXPECT_FALSE(renderer->routeNodes[0].IsHidden());
  EXPECT_EQ(renderer->routeNodes[0].colour.r, 3);  // colour D
  EXPECT_EQ(renderer->routeNodes[0].colour.g, kBattleRouteNodeColours);
  EXPECT_EQ(renderer->routeNodes[1].colour.r, 1);  // colour B
  EXPECT_TRUE(renderer->routeNodes[2].IsHidden());
  EXPECT_TRUE(renderer->routeNodes[3].IsHidden());
  EXPECT_TRUE(renderer->routeNodes[4].IsHidden());

  struct Case {
    int32_t kind, battleId, entries;
  } const cases[] = {{5, 40, 3}, {5, 119, 3}, {5, 120, 4}, {33, 10, 3}, {145, 0, 4}, {-1, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.battleId);
    renderer->battleKind = c.kind;
    Reset2DDrawList();
    RenderRadarTexture(renderer.get(), c.battleId);
    EXPECT_EQ(Get2DDrawListCount(), c.entries);
  }
  // With no map picture to draw on, the whole pass is dropped, begin and end markers included.
  hud->infoMap.mapTexture = nullptr;
  Reset2DDrawList();
  RenderRadarTexture(renderer.get(), 10);
  EXPECT_EQ(Get2DDrawListCount(), 0) << "no map record";
}

// The battle marker table's two lists give small markers, list 0 first,
// at most 40 in all; a list that never ends is asked 40 times only.
TEST(RadarOtherMarkers, BothListsFillOnePoolOfForty) {
  ScopedServices<&GetHudServices, &InstallHudServices> hud;
  static int32_t asked = 0;
  // The count outlives a run because it is static, so it starts from 0 here.
  asked = 0;
  hud->radarMarker = [](int32_t list, int32_t i, float* x, float* z) {
    // A list that never ends; the bound here only keeps a faulty walk from
    // hanging the test.
    if (++asked > 1000 || (list == 0 && i >= 3)) return false;
    *x = 100.0f * static_cast<float>(list + 1);
    *z = static_cast<float>(i);
    return true;
  };
  Radar radar;
  SetupRadarSprites(&radar);
  UpdateOtherMarkers(&radar);
  ASSERT_EQ(radar.otherMarkerCount, kRadarOtherMarkers);
  // List 0 is asked four times, three markers and the refusal that ends it. List 1 then fills the
  // 37 places left.
  EXPECT_EQ(asked, 4 + 37);
  EXPECT_EQ((radar.otherMarkers[0].x0 + radar.otherMarkers[0].x1) / 2.0f, 100.0f);
  // Marker 3 is the first from list 1, whose x is 200, so list 0 came first.
  EXPECT_EQ((radar.otherMarkers[3].x0 + radar.otherMarkers[3].x1) / 2.0f, 200.0f);
  EXPECT_EQ(radar.otherMarkers[3].x1 - radar.otherMarkers[3].x0, 9.0f);
  // Radar mode: all out of range, none shown, and the walk still ends.
  radar.rotating = 1;
  // 100,000 units puts each marker far outside the radar's range.
  radar.centre[0] = 100000.0f;
  asked = 0;
  UpdateOtherMarkers(&radar);
  EXPECT_EQ(radar.otherMarkerCount, 0);
  // No marker takes a place now, so a full pool can't end the walk. List 1 stops after 40
  // questions of its own, and with the 4 of list 0 that makes 44.
  EXPECT_EQ(asked, 4 + 40);
  EXPECT_TRUE(radar.otherMarkers[0].IsHidden());
}

}  // namespace
