#include "game/battle/hud/battle_map_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/core/pad_state_block.h"
#include "game/battle/event/battle_map_marks.h"
#include "game/data/state/character_record.h"
#include "game/battle/hud/hud_services.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/data/tables/tables_services.h"
#include "tests/game/battle/hud/hud_timer_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// ------------------------------------------------------------ marker timers ---

// The marks' blink timers run only while the store counts marks in use
// (at most ten); free slots never count down.
TEST(MapMarkTimers, BlinkTimersRunOnlyWhileMarksAreCounted) {
  BattleMapMarkState state;
  state.markers[0].state = kMapMarkPosition;
  state.markers[0].blink = 30;
  state.markers[1].state = kMapMarkArmy;
  state.markers[1].blink = 8;
  state.markers[2].blink = 30;  // free
  state.liveMarkers = 0;
  StepMapMarks(&state, 5);
  EXPECT_EQ(state.markers[0].blink, 30);
  EXPECT_EQ(state.markers[1].blink, 8);
  state.liveMarkers = 2;
  StepMapMarks(&state, 5);
  EXPECT_EQ(state.markers[0].blink, 25);
  EXPECT_EQ(state.markers[1].blink, 3);
  EXPECT_EQ(state.markers[2].blink, 30);
  StepMapMarks(&state, 5);
  EXPECT_EQ(state.markers[1].blink, kMapMarkerBlinkFrames);  // restarted at 0
  // A count past the ten slots is brought back to ten.
  state.liveMarkers = 14;
  StepMapMarks(&state, 1);
  EXPECT_EQ(state.liveMarkers, kMapViewMarkerSlots);
  EXPECT_EQ(state.markers[0].blink, 19);
}

// ------------------------------------------------------------ view geometry ---

TEST(InfoMapView, LayoutsPlaceThePictureAndItsOrigin) {
  // 256 x 256, scrolled (10, 20), scales 1 and 2: the scroll counts 2x.
  const InfoMapPictureSize picture{256, 256, 10, 20, 1.0f, 2.0f};
  struct Case {
    int32_t mode;
    MapPoint topLeft;
    MapPoint origin;
  };
  const Case cases[] = {
      {0, {532.2f, 266.7f}, {515.2f, 232.7f}}, {1, {531.7f, 212.7f}, {514.7f, 178.7f}},
      {4, {531.7f, 212.7f}, {514.7f, 178.7f}}, {2, {792.0f, 258.0f}, {772.0f, 218.0f}},
      {5, {682.5f, 193.5f}, {662.5f, 153.5f}}, {9, {792.0f, 258.0f}, {772.0f, 218.0f}},
      {-1, {792.0f, 258.0f}, {772.0f, 218.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const InfoMapLayoutFrame frame = InfoMapLayout(c.mode, picture);
    EXPECT_NEAR(frame.topLeft.x, c.topLeft.x, 1e-3f);
    EXPECT_NEAR(frame.topLeft.y, c.topLeft.y, 1e-3f);
    EXPECT_NEAR(frame.origin.x, c.origin.x, 1e-3f);
    EXPECT_NEAR(frame.origin.y, c.origin.y, 1e-3f);
  }
  InfoMapView view;
  SetViewGeometry(&view, picture);
  EXPECT_FLOAT_EQ(view.worldToMap, 0.004f);
  view.mode = 2;
  StepViewTransition(&view, 1);
  EXPECT_FLOAT_EQ(view.zoom, 1.0f);
  const MapPoint p = WorldToMap(view, 64000.0f, 32000.0f);
  EXPECT_FLOAT_EQ(p.x, 772.0f + 256.0f);
  EXPECT_FLOAT_EQ(p.y, 218.0f + 128.0f);
}

// The move between layouts takes 12 ticks whatever the frame rate, and
// settles on the new layout's rectangle, zoom and label offset.
TEST(InfoMapView, TransitionReachesTheNewLayoutAtTwelveTicks) {
  struct Case {
    int32_t ticks;
    int32_t stepsToEnd;
    int32_t to;
    float zoom;
    float label;
  };
  const Case cases[] = {{1, 12, 1, 0.85f, -35.0f}, {2, 6, 1, 0.85f, -35.0f}, {1, 12, 2, 1.0f, 0.0f},
                        {2, 6, 5, 0.85f, -35.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ticks " << c.ticks << " to " << c.to);
    InfoMapView view;
    SetViewGeometry(&view, InfoMapPictureSize{256, 128, 0, 0, 1.0f, 1.0f});
    view.mode = 2;
    StepViewTransition(&view, 1);
    const float start[4] = {view.rect[0], view.rect[1], view.rect[2], view.rect[3]};
    BeginViewTransition(&view, c.to);
    for (int32_t step = 1; step < c.stepsToEnd; ++step) StepViewTransition(&view, c.ticks);
    EXPECT_LT(view.transitionFrame, kInfoMapSettledFrames);
    const float t = static_cast<float>(view.transitionFrame) / 12.0f;
    EXPECT_NEAR(view.rect[0], start[0] + (view.endRect[0] - start[0]) * t, 1e-3f);
    EXPECT_EQ(view.scissor[0], static_cast<int32_t>(view.rect[0]));
    StepViewTransition(&view, c.ticks);
    EXPECT_EQ(view.transitionFrame, kInfoMapSettledFrames);
    for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(view.rect[i], view.endRect[i]);
    EXPECT_FLOAT_EQ(view.zoom, c.zoom);
    EXPECT_FLOAT_EQ(view.labelOffset, c.label);
  }
}

// ------------------------------------------------------------ the base cursor ---

InfoMapBaseSet BaseSet(std::initializer_list<std::pair<int32_t, MapPoint>> bases) {
  InfoMapBaseSet set;
  for (const auto& [index, point] : bases) {
    set.positions[index] = point;
    set.selectable[index] = true;
  }
  return set;
}

TEST(InfoMapCursor, DirectionPicksTheNextBaseOrKeepsTheCurrentOne) {
  // Base 0 at the centre; others around it.
  const InfoMapBaseSet set = BaseSet({{0, {500, 300}},
                                      {1, {400, 300}},    // straight left, 100
                                      {2, {450, 250}},    // left 50, up 50
                                      {3, {450, 350}},    // left 50, down 50
                                      {4, {500, 200}},    // straight up, 100
                                      {5, {520, 280}},    // up 20, right 20
                                      {6, {1300, 300}}}); // beyond the right edge
  struct Case {
    const char* name;
    int32_t from;
    int32_t direction;
    int32_t want;
  };
  const Case cases[] = {
      // A base level with the current one across the way (d = 0, e > 0)
      // wins over any other, even a nearer one along the way.
      {"left: the base straight above wins", 0, kMapDirLeft, 4},
      {"up: the base straight left wins", 0, kMapDirUp, 1},
      // Equal distance: larger cross coordinate for left, smaller for right.
      {"right from 1: equal d, smaller y", 1, kMapDirRight, 2},
      {"down: nearest below", 0, kMapDirDown, 3},
      {"right: the base past the edge is skipped", 0, kMapDirRight, 5},
      {"nothing that way keeps the cursor", 6, kMapDirRight, 6},
      {"nothing further right of 5", 5, kMapDirRight, 5},
      {"bad direction", 0, 7, 0},
      {"cursor on no base", kInfoMapNoBase, kMapDirLeft, kInfoMapNoBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindBaseInDirection(set, c.from, c.direction), c.want);
  }
  // Left from 0 among only the side-steps: equal d, the larger y wins.
  InfoMapBaseSet sides = set;
  sides.selectable[4] = false;
  EXPECT_EQ(FindBaseInDirection(sides, 0, kMapDirLeft), 3);
}

TEST(InfoMapCursor, NearestBaseKeepsTheLowerIndexAndSkipsBasesOffThePicture) {
  const InfoMapBaseSet set = BaseSet({{3, {100, 100}}, {7, {120, 100}}, {9, {110, 800}}});
  EXPECT_EQ(FindNearestBase(set, MapPoint{110, 100}), 3);
  EXPECT_EQ(FindNearestBase(set, MapPoint{119, 100}), 7);
  EXPECT_EQ(FindNearestBase(set, MapPoint{110, 790}), 3) << "base 9 lies below the picture";
  EXPECT_EQ(FindNearestBase(InfoMapBaseSet{}, MapPoint{0, 0}), kInfoMapNoBase);
}

// ------------------------------------------------------------------ the window ---

struct Calls {
  int32_t layers = 0;
  int32_t refresh = 0;
  int32_t fill = 0;
  bool fillMarkers = false;
  int32_t push = 0;
  bool pushNodeState = false;
  int32_t decide = 0;
  int32_t cancel = 0;
  int32_t move = 0;
  int32_t callback = 0;
  bool picture = true;
  int32_t layout = 0;
  bool mapModeOne = false;
  bool placing = false;
};
Calls g_calls;

class InfoMapWindow : public HudTimerTest {
 protected:
  void SetUp() override {
    HudTimerTest::SetUp();
    g_calls = Calls{};
    InfoMapOps& ops = services_->infoMap;
    services_->miniMapPicture = [](bool, HudMiniMapLayout*) { return g_calls.picture; };
    services_->battleMapModeOne = [] { return g_calls.mapModeOne; };
    services_->placingBases = [] { return g_calls.placing; };
    services_->objectiveLayer = [](int32_t, MiniMapObjectiveLayer* out) {
      ++g_calls.layers;
      out->entries[0].type = 2;  // a map point
      out->entries[0].gridX = 3;
      out->entries[0].gridY = 4;
      return true;
    };
    ops.tileTable = [] { return &kTiles; };
    ops.layoutWord = [] { return g_calls.layout; };
    ops.refreshLayers = [](CInfoMap*) { ++g_calls.refresh; };
    ops.fillMarkerLayers = [](CInfoMap*, bool markers) {
      ++g_calls.fill;
      g_calls.fillMarkers = markers;
    };
    ops.pushMarkerLayers = [](CInfoMap*, bool nodeState) {
      ++g_calls.push;
      g_calls.pushNodeState = nodeState;
    };
    ops.playCursorSe = [] { return ++g_calls.move > 0; };
    ops.playDecideSe = [] { return ++g_calls.decide > 0; };
    ops.playCancelSe = [] { return ++g_calls.cancel > 0; };
    window_ = std::make_unique<CInfoMap>();
    SetWindowCallback(window_.get(), &g_calls, [](void*) { ++g_calls.callback; });
    ResetInfoMap(window_.get(), true);
  }

  static inline const InfoMapTileTable kTiles = [] {
    InfoMapTileTable t;
    t.width = 256;
    t.height = 256;
    t.tileCount = 3;
    t.tiles[0] = {0, 0, {}};
    t.tiles[1] = {128, 0, {}};
    t.tiles[2] = {0, 0, {}};  // shares tile 0's place
    return t;
  }();

  void Open() { OpenPartWindow(window_.get(), 0, true); }

  ScopedServices<&GetHudServices, &InstallHudServices> services_;
  std::unique_ptr<CInfoMap> window_;
};

TEST_F(InfoMapWindow, ResetClosesTheWindowAndBuildsTheTiles) {
  CInfoMap& w = *window_;
  EXPECT_EQ(w.state, kWindowClosed) << "a full reset closes an idle window";
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(w.tileTable, &kTiles);
  EXPECT_FLOAT_EQ(w.tileScale[0], 1.0f) << "a scale of 0 reads as 1";
  EXPECT_EQ(w.cursorTarget, 0) << "the cursor starts on base 0";
  EXPECT_EQ(w.furtherTarget, kInfoMapNoArmy);
  EXPECT_EQ(w.layoutCounter, kInfoMapSettledFrames);
  EXPECT_EQ(PrimShaderMode(w.baseSprite.header), kTileModeBase);
  EXPECT_EQ(PrimShaderMode(w.tileSprites[0].header), kTileModeShared);
  EXPECT_EQ(PrimShaderMode(w.tileSprites[1].header), kTileModeSingle);
  EXPECT_EQ(PrimShaderMode(w.tileSprites[2].header), kTileModeShared);
  EXPECT_FALSE(w.tileSprites[2].IsHidden());
  EXPECT_TRUE(w.tileSprites[3].IsHidden()) << "beyond the table's count";

  w.cursorTarget = kInfoMapNoBase;
  ResetInfoMap(&w, true);
  EXPECT_EQ(w.cursorTarget, 0);
  EXPECT_EQ(CInfoMap{}.cursorTarget, 0) << "a new window's cursor is on base 0 too";

  // Without the map picture, or in a demo battle, the reset does nothing.
  CInfoMap other;
  g_calls.picture = false;
  ResetInfoMap(&other, true);
  EXPECT_EQ(other.state, kWindowIdle);
  g_calls.picture = true;
  GetGameModeState()->flagsA.store(kHudModeDemoBattle);
  ResetInfoMap(&other, true);
  EXPECT_EQ(other.state, kWindowIdle);
}

// Closed, the window only steps (unless held by flag 0x80000000) and draws
// nothing; open, it rebuilds its objectives, steps through the part-window
// update and draws.
TEST_F(InfoMapWindow, OpeningAndClosingDecideWhatUpdateAndDrawDo) {
  CInfoMap& w = *window_;
  g_calls.layout = 4;
  w.Update();
  EXPECT_EQ(g_calls.layers, 0);
  EXPECT_EQ(g_calls.refresh, 1);
  EXPECT_EQ(w.layout, 4);
  EXPECT_EQ(w.layoutCounter, 0) << "a changed layout restarts the counter";
  Reset2DDrawList();
  w.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);

  GetGameModeState()->flagsA.store(0x80000000u);
  w.Update();
  EXPECT_EQ(g_calls.refresh, 1) << "held closed";
  GetGameModeState()->flagsA.store(0);

  Open();
  w.Update();
  EXPECT_EQ(g_calls.layers, 2) << "both objective layers";
  EXPECT_EQ(w.objectives[0].count, 1);
  EXPECT_EQ(g_calls.refresh, 2);
  EXPECT_EQ(w.layoutCounter, kInfoMapSettledFrames) << "the same layout written again";
  Reset2DDrawList();
  w.Draw();
  EXPECT_GT(Get2DDrawListCount(), 0);

  // Open but asleep: picture not ready, suspended, bases being placed.
  struct Case {
    const char* name;
    bool picture;
    int32_t suspended;
    bool placing;
  };
  const Case sleeping[] = {{"no picture", false, 0, false}, {"suspended", true, 1, false}, {"placing", true, 0, true}};
  for (const Case& c : sleeping) {
    SCOPED_TRACE(c.name);
    g_calls.picture = c.picture;
    w.suspended = c.suspended;
    g_calls.placing = c.placing;
    Reset2DDrawList();
    w.Draw();
    EXPECT_EQ(Get2DDrawListCount(), 0);
  }
  g_calls = Calls{};
  w.suspended = 0;
  ClosePartWindow(&w, 0, true);
  w.state = 0;
  Reset2DDrawList();
  w.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

// The entry starts only from closed or idle, the leave only from a map that
// is up or on its way up; each starts at its end when asked at once.
TEST_F(InfoMapWindow, ShowAndHideStartTheirTransitionsOnlyFromTheirStates) {
  struct Case {
    bool show;
    int32_t before;
    bool immediate;
    int32_t state;
    int32_t counter;
  };
  const Case cases[] = {
      {true, kWindowClosed, false, kWindowOpening, 0},
      {true, kWindowIdle, true, kWindowOpening, kWindowOpenTicks},
      {true, kWindowOpen, false, kWindowOpen, 3},
      {true, kWindowClosing, false, kWindowClosing, 3},
      {false, kWindowOpen, false, kWindowClosing, 0},
      {false, kWindowOpening, true, kWindowClosing, kWindowCloseTicks},
      {false, kWindowClosed, false, kWindowClosed, 3},
      {false, kWindowClosing, false, kWindowClosing, 3},
      {false, kWindowIdle, false, kWindowIdle, 3},
  };
  CInfoMap& w = *window_;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.show ? "show from " : "hide from ") << c.before);
    w.state = c.before;
    w.counter = 3;
    w.motion = 1;
    if (c.show) {
      ShowBattleMap(&w, c.immediate);
    } else {
      HideBattleMap(&w, c.immediate);
    }
    EXPECT_EQ(w.state, c.state);
    EXPECT_EQ(w.counter, c.counter);
    if (c.show && c.state == kWindowOpening) {
      EXPECT_EQ(w.motion, kBattleMapShowMotion);
      EXPECT_EQ(w.duration, kWindowOpenTicks);
    }
    if (!c.show && c.state != c.before) {
      EXPECT_EQ(w.motion, 1) << "the map leaves the way it came";
      EXPECT_EQ(w.duration, kWindowCloseTicks);
    }
  }
  ShowBattleMap(nullptr, false);
  HideBattleMap(nullptr, true);
}

// What one body draw queues: frames, the marker layers (by their owner),
// the tiles, the picture, the header, each under its own condition.
TEST_F(InfoMapWindow, DrawPushesByLayoutTargetAndHeaderFlag) {
  struct Case {
    const char* name;
    int32_t layout;
    bool settled;
    uint8_t target;
    uint8_t node;
    uint32_t flags;
    bool mapModeOne;
    int32_t entries;  // frames, tiles, picture, header
    int32_t fills;
    bool fillMarkers;
    int32_t pushes;
  };
  const Case cases[] = {
      {"marker layout", 1, true, 0, 0, 0, 0, 4, 1, true, 1},
      {"fixed legend layout: counts cleared", 2, true, 0, 0, 0, 0, 4, 1, false, 1},
      {"layout still moving: no markers", 3, false, 0, 0, 0, 0, 4, 0, false, 0},
      {"map mode 1: not filled", 0, true, 0, 0, 0, true, 4, 0, false, 1},
      {"target: header only", 0, true, 1, 0, 0, 0, 1, 1, true, 0},
      {"header off", 0, true, 0, 0, 0x2000000u, 0, 3, 1, true, 1},
      {"target and header off: nothing", 0, true, 1, 0, 0x2000000u, 0, 0, 1, true, 0},
      {"node state passed on", 5, true, 0, 1, 0, 0, 4, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls = Calls{};
    g_calls.mapModeOne = c.mapModeOne;
    CInfoMap& w = *window_;
    w.layout = c.layout;
    w.layoutCounter = c.settled ? kInfoMapSettledFrames : 0;
    w.targetFlag = c.target;
    w.nodeState = c.node;
    w.rotationDegrees = 90.0f;
    GetGameModeState()->flagsA.store(c.flags);
    Reset2DDrawList();
    DrawInfoMapBody(&w);
    ASSERT_EQ(Get2DDrawListCount(), c.entries);
    EXPECT_EQ(g_calls.fill, c.fills);
    if (c.fills > 0) {
      EXPECT_EQ(g_calls.fillMarkers, c.fillMarkers);
    }
    EXPECT_EQ(g_calls.push, c.pushes);
    if (c.pushes > 0) {
      EXPECT_EQ(g_calls.pushNodeState, c.node != 0);
    }
    EXPECT_NEAR(w.pictureRotation, 1.5707963f, 1e-6f);
    if (c.target == 0) {
      EXPECT_EQ(Get2DDrawEntry(0)->first, &w.frames[0]);
      EXPECT_EQ(Get2DDrawEntry(1)->first, &w.baseSprite);
      EXPECT_EQ(Get2DDrawEntry(1)->end, w.tileSprites + kInfoMapTiles);
      EXPECT_EQ(Get2DDrawEntry(2)->first, &w.pictureTransform);
    }
    if ((c.flags & 0x2000000u) == 0) {
      EXPECT_EQ(Get2DDrawEntry(c.entries - 1)->first, &w.header.strength.frame);
    }
  }
  // Lists left from a marker layout stay off a legend layout that map mode
  // 1 keeps from being filled (and so cleared).
  GetGameModeState()->flagsA.store(0);
  g_calls = Calls{};
  g_calls.mapModeOne = true;
  window_->layout = 2;
  window_->targetFlag = 0;
  window_->nodeState = 0;
  window_->layoutCounter = kInfoMapSettledFrames;
  window_->groupIconCount = 1;
  window_->pingSpriteCount = 1;
  window_->baseIconCount = 1;
  Reset2DDrawList();
  DrawInfoMapBody(window_.get());
  EXPECT_EQ(Get2DDrawListCount(), 4);
  // A suspended body draws nothing at all, but still forgets the last
  // frame's objective armies.
  window_->suspended = 1;
  window_->objectiveArmies[0] = 1u;
  Reset2DDrawList();
  DrawInfoMapBody(window_.get());
  EXPECT_EQ(Get2DDrawListCount(), 0);
  EXPECT_EQ(window_->objectiveArmies[0], 0u);
}

// The base cursor follows the draw only while it is active, on a base, and
// the layout has finished moving; it sits centred on the base.
TEST_F(InfoMapWindow, CursorIsDrawnCentredOnItsBaseOnceTheLayoutSettles) {
  ScopedBattleData data;
  data->bases[6].position[0] = 50000.0f;
  data->bases[6].position[2] = 25000.0f;
  CInfoMap& w = *window_;
  Open();
  w.view.mode = 2;
  StepViewTransition(&w.view, kInfoMapSettledFrames);
  // The instant opening's one transformed frame; the window rests after it.
  w.Draw();
  const int32_t plain = [&] {
    w.cursorActive = 0;
    Reset2DDrawList();
    w.Draw();
    return Get2DDrawListCount();
  }();
  struct Case {
    const char* name;
    uint8_t active;
    int32_t target;
    int32_t frame;
    bool drawn;
  };
  const Case cases[] = {
      {"active on a base", 1, 6, kInfoMapSettledFrames, true},
      {"inactive", 0, 6, kInfoMapSettledFrames, false},
      {"no base", 1, kInfoMapNoBase, kInfoMapSettledFrames, false},
      {"layout still moving", 1, 6, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.cursorActive = c.active;
    w.cursorTarget = c.target;
    w.view.transitionFrame = c.frame;
    Reset2DDrawList();
    w.Draw();
    ASSERT_EQ(Get2DDrawListCount(), plain + (c.drawn ? 1 : 0));
    if (!c.drawn) continue;
    EXPECT_EQ(Get2DDrawEntry(plain)->first, &w.cursorFrames[0]);
    const MapPoint at = WorldToMap(w.view, 50000.0f, 25000.0f);
    EXPECT_FLOAT_EQ(w.cursorFrames[0].x0, at.x - 24.0f);
    EXPECT_FLOAT_EQ(w.cursorFrames[0].y0, at.y - 24.0f);
    EXPECT_FLOAT_EQ(w.cursorFrames[1].x1, at.x + 24.0f);
  }
}

TEST_F(InfoMapWindow, HeaderPlacesTheStrengthAndTimeBoxes) {
  ScopedBattleData data;
  CInfoMap& w = *window_;
  DrawInfoMapHeader(&w);
  EXPECT_FLOAT_EQ(w.header.strength.frame.x0, kStrengthBoxPosition.x);
  EXPECT_FLOAT_EQ(w.header.strength.frame.y0, kStrengthBoxPosition.y);
  EXPECT_FLOAT_EQ(w.header.strength.centreMark.x0, kStrengthBoxPosition.x + 220.0f);
  EXPECT_FLOAT_EQ(w.header.time.frame.x0, kTimeBoxPosition.x);
  EXPECT_FLOAT_EQ(w.header.time.frame.y0, kTimeBoxPosition.y);
  EXPECT_FALSE(w.header.time.time.IsHidden());
  EXPECT_FALSE(w.header.strength.gauge[0].IsHidden());

  // Both names follow the side-name rule: without an influence, the side's
  // officer is named through its person (the rule's own cases are the
  // side-name tests').
  static int32_t asked[4];
  static int32_t askedCount;
  askedCount = 0;
  ScopedServices<&GetTablesServices, &InstallTablesServices> tables;
  tables->officerPerson = [](int32_t officer) {
    if (askedCount < 4) asked[askedCount++] = officer;
    return -1;
  };
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  for (const auto& [side, officer] : {std::pair{0, 5}, std::pair{1, 6}}) {
    SetSideNameId(setup, side, -1);
    SetSideOfficer(setup, side, officer);
  }
  DrawInfoMapHeader(&w);
  ASSERT_EQ(askedCount, 2);
  EXPECT_EQ(asked[0], 5) << "the left-hand name is side 0's officer";
  EXPECT_EQ(asked[1], 6);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);

  w.headerHidden = 1;
  DrawInfoMapHeader(&w);
  EXPECT_TRUE(w.header.strength.frame.IsHidden());
  EXPECT_TRUE(w.header.strength.gauge[5].IsHidden());
  EXPECT_TRUE(w.header.time.time.IsHidden());
}

TEST_F(InfoMapWindow, PlayersComeFromArmiesOrActorsByTheModeFlags) {
  services_->infoMap.playerMarker = [](int32_t player, bool army, InfoMapPlayerMarker* out, bool* node,
                                       bool* target) {
    out->x = static_cast<float>(player * 1000 + (army ? 1 : 0));
    *node = player == 1;
    *target = player == 0;
    return true;
  };
  struct Case {
    uint32_t flags;
    int32_t count;
    float firstX;
    uint8_t node;
    uint8_t target;
  };
  const Case cases[] = {
      {0, 2, 0.0f, 1, 1},
      {0x100000u, 1, 0.0f, 0, 1},            // event camera: player 1 only
      {0x800000u, 1, 0.0f, 0, 1},            // online two players
      {0x80u, 2, 1.0f, 0, 0},                // army markers leave the flags
      {0x80u | 0x100000u, 2, 1.0f, 0, 0},    // the event camera does not stop armies
      {0x80u | 0x800000u, 1, 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    window_->nodeState = 0;
    window_->targetFlag = 0;
    GetGameModeState()->flagsA.store(c.flags);
    UpdateInfoMapPlayers(window_.get());
    EXPECT_EQ(window_->playerCount, c.count);
    EXPECT_FLOAT_EQ(window_->players[0].x, c.firstX);
    EXPECT_EQ(window_->nodeState, c.node);
    EXPECT_EQ(window_->targetFlag, c.target);
  }

  // The flags tell this frame's players only: with no player marker they
  // fall back, so the map body and its markers come back.
  GetGameModeState()->flagsA.store(0);
  services_->infoMap.playerMarker = [](int32_t, bool, InfoMapPlayerMarker*, bool*, bool*) { return false; };
  window_->nodeState = 1;
  window_->targetFlag = 1;
  UpdateInfoMapPlayers(window_.get());
  EXPECT_EQ(window_->playerCount, 0);
  EXPECT_EQ(window_->nodeState, 0);
  EXPECT_EQ(window_->targetFlag, 0);
}

// The pad: decide beats cancel beats the third button beats a move; a move
// that finds nothing keeps the cursor silently; an inactive cursor ignores
// everything.
TEST_F(InfoMapWindow, PadMovesTheCursorBetweenBasesAndAnswersTheButtons) {
  ScopedBattleData data;
  for (int32_t b = 0; b < kBattleBases; ++b) data->bases[b].state = kBaseNoState;
  // Two bases on the picture of layout 1 (zoom 0.85, 0.002 px per unit):
  // base 4 left of base 9, base 9 the nearer to the screen's centre.
  const auto place = [&](int32_t b, float x, float z) {
    data->bases[b].position[0] = x;
    data->bases[b].position[1] = 0.0f;
    data->bases[b].position[2] = z;
    data->bases[b].state = 2;
  };
  place(4, 20000.0f, 60000.0f);
  place(9, 90000.0f, 60000.0f);
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  pads->buttonMaskA = 0x1000;
  pads->buttonMaskB = 0x2000;

  struct Case {
    const char* name;
    uint8_t active;
    int32_t from;
    uint32_t pressed;
    uint32_t repeat;
    int32_t to;
    int32_t callbacks;
    int32_t decide, cancel, move;
    uint8_t third;
  };
  const Case cases[] = {
      {"inactive cursor", 0, 4, 0x1000, kPadRight, 4, 0, 0, 0, 0, 0},
      {"decide", 1, 4, 0x1000, 0, 4, 1, 1, 0, 0, 0},
      {"decide and cancel: decide", 1, 4, 0x3000, 0, 4, 1, 1, 0, 0, 0},
      {"cancel drops the target", 1, 4, 0x2000, 0, kInfoMapNoBase, 1, 0, 1, 0, 0},
      {"third button", 1, 4, 0x8, 0, 4, 1, 0, 1, 0, 1},
      {"right", 1, 4, kPadRight, 0, 9, 0, 0, 0, 1, 0},
      {"right repeated", 1, 4, 0, kPadRight, 9, 0, 0, 0, 1, 0},
      {"left beats right", 1, 9, 0, kPadRight | kPadLeft, 4, 0, 0, 0, 1, 0},
      {"nothing further right", 1, 9, kPadRight, 0, 9, 0, 0, 0, 0, 0},
      {"nothing below", 1, 9, kPadDown, 0, 9, 0, 0, 0, 0, 0},
      {"no target: the base nearest the centre", 1, kInfoMapNoBase, kPadDown, 0, 9, 0, 0, 0, 1, 0},
      {"no button", 1, 4, 0, 0, 4, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls = Calls{};
    CInfoMap& w = *window_;
    w.view.mode = 1;
    StepViewTransition(&w.view, kInfoMapSettledFrames);
    w.cursorActive = c.active;
    w.cursorTarget = c.from;
    w.thirdButton = 0;
    pads->pads[0].pressed = c.pressed;
    pads->pads[0].repeat = c.repeat;
    w.Input();
    EXPECT_EQ(w.cursorTarget, c.to);
    EXPECT_EQ(g_calls.callback, c.callbacks);
    EXPECT_EQ(g_calls.decide, c.decide);
    EXPECT_EQ(g_calls.cancel, c.cancel);
    EXPECT_EQ(g_calls.move, c.move);
    EXPECT_EQ(w.thirdButton, c.third);
  }
  // A pad index out of range reads no pad.
  window_->cursorActive = 1;
  window_->padIndex = 5;
  pads->pads[0].pressed = 0x1000;
  g_calls = Calls{};
  window_->Input();
  EXPECT_EQ(g_calls.callback, 0);
  DestroyPadStateBlock();
}

}  // namespace

namespace {

// The window draws on each view's layer; its clocks (the layout's move,
// the layout-change counter, the cursor's pulse) step once a frame however
// many views draw it.
TEST_F(InfoMapWindow, TwoViewsDrawsLeaveTheClocksToTheOnceAFrameStep) {
  CInfoMap& w = *window_;
  g_calls.layout = 4;
  w.Update();
  ASSERT_EQ(w.layoutCounter, 0);
  Open();
  w.cursorActive = 1;
  const int32_t phase = w.cursorPhase;
  const int32_t frame = w.view.transitionFrame;
  w.Draw();
  w.Draw();
  EXPECT_EQ(w.layoutCounter, 0);
  EXPECT_EQ(w.view.transitionFrame, frame);
  EXPECT_EQ(w.cursorPhase, phase);
  w.StepLayers();
  EXPECT_EQ(w.layoutCounter, 1);
  EXPECT_EQ(w.view.transitionFrame, frame + 1);
  EXPECT_EQ(w.cursorPhase, phase + 1);
  // Asleep (a suspended body, or closed), nothing steps.
  w.suspended = 1;
  w.StepLayers();
  EXPECT_EQ(w.layoutCounter, 1);
  w.suspended = 0;
  ClosePartWindow(&w, 0, true);
  w.state = 0;
  w.StepLayers();
  EXPECT_EQ(w.layoutCounter, 1);
}

// The view's own layers in a marker layout: one icon per shown group by
// its kind and side colour (the players' groups and hidden armies left
// out, full pools skipping), the info map's pings and placed marks as
// pulsing squares; a legend layout clears them and a state-2 node keeps
// only the icons back.
TEST_F(InfoMapWindow, ViewLayersShowGroupsPingsAndMarksOfTheInfoMap) {
  ScopedBattleData data;
  ASSERT_TRUE(AllocateCharacterTable());
  services_->battleColour = [](int32_t set, int32_t index, PrimColor* out) {
    *out = PrimColor{static_cast<uint8_t>(index), static_cast<uint8_t>(set), 0, 9};
    return true;
  };
  services_->playerGroup = [](int32_t player) { return player == 0 ? 7 : 600; };
  const auto row = [](int32_t r, int32_t person, int32_t type) {
    CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), r);
    record->person = static_cast<int16_t>(person);
    record->typeCode = static_cast<int16_t>(type);
    record->flags = 0x2u;
    record->marker = 0;
  };
  const auto army = [&](int32_t a, int32_t side, int32_t g, float x, float z, int32_t r) {
    BattleArmyRecord& rec = data->armies[a];
    rec.side = side;
    rec.flags = 0x10;
    rec.flagsB = 0;
    rec.masterRow = r;
    rec.position[0] = x;
    rec.position[2] = z;
    rec.groupList[0] = g;
    rec.groupCount = 1;
    rec.groupPosition = 0;
    BattleGroupRecord& group = data->groups[g];
    group.army = a;
    group.flags = 0;
    group.entryCount = 8;
    group.position[0] = x;
    group.position[2] = z;
  };
  data->sides[1].colourIndex = 1;
  row(1, 10, 0);    // an officer
  row(2, 2200, 0);  // a leader past the officers' persons
  row(3, 50, 190);  // a special unit's kind
  army(1, 1, 1, 10000.0f, 20000.0f, 1);
  army(2, 0, 2, 30000.0f, 20000.0f, 2);
  army(100, 1, 3, 40000.0f, 20000.0f, 3);
  army(101, 0, 4, 50000.0f, 20000.0f, -1);  // plain
  army(5, 0, 7, 60000.0f, 20000.0f, -1);    // player 1's own group
  army(6, 1, 8, 70000.0f, 20000.0f, -1);    // hidden by the window
  CInfoMap& w = *window_;
  SetupViewSprites(&w);
  w.armyHidden[0] = 1u << 6;
  BattleMapView views[kBattleMapViews];
  SetBattleMapViews(views, nullptr, nullptr);
  PingMap(&views[1], 12000.0f, 34000.0f);
  PingMap(&views[0], 1.0f, 1.0f);  // the mini-map's: not this window's
  AddPositionMarker(&views[1], 56000.0f, 78000.0f);
  StepMapMarks(&views[1], 30);
  SetViewGeometry(&w.view, InfoMapPictureSize{256, 256, 0, 0, 1.0f, 1.0f});
  w.view.mode = 1;
  StepViewTransition(&w.view, kInfoMapSettledFrames);
  w.layout = 1;
  w.layoutCounter = kInfoMapSettledFrames;

  Reset2DDrawList();
  DrawInfoMapBody(&w);
  const auto centre = [](const CPrimSprt& s) { return MapPoint{(s.x0 + s.x1) / 2.0f, (s.y0 + s.y1) / 2.0f}; };
  const auto expectAt = [&](const CPrimSprt& s, float x, float z, float half) {
    const MapPoint at = WorldToMap(w.view, x, z);
    EXPECT_NEAR(centre(s).x, at.x, 1e-3f);
    EXPECT_NEAR(centre(s).y, at.y, 1e-3f);
    EXPECT_NEAR(s.x1 - s.x0, 2.0f * half, 1e-3f);
    EXPECT_FALSE(s.IsHidden());
  };
  ASSERT_EQ(w.officerIconCount, 1);
  expectAt(w.officerIcons[0], 10000.0f, 20000.0f, 8.0f);
  EXPECT_EQ(w.officerIcons[0].colour.r, 1 + 3);
  EXPECT_EQ(w.officerIcons[0].colour.g, kBattleSideColours);
  ASSERT_EQ(w.leaderIconCount, 1);
  expectAt(w.leaderIcons[0], 30000.0f, 20000.0f, 6.0f);
  EXPECT_EQ(w.leaderIcons[0].colour.r, 0 + 3);
  ASSERT_EQ(w.specialIconCount, 1);
  EXPECT_EQ(w.specialIcons[0].colour.r, 1 + 6);
  ASSERT_EQ(w.groupIconCount, 1) << "own group and hidden army left out";
  expectAt(w.groupIcons[0], 50000.0f, 20000.0f, 6.0f);
  EXPECT_EQ(w.groupIcons[0].colour.r, 0);
  // The ping at 225 frames and its echo at 210; the mark at 30 and 15.
  ASSERT_EQ(w.pingSpriteCount, 2);
  expectAt(w.pingSprites[0], 12000.0f, 34000.0f, 40.0f * (225 % 60 + 1) / 60.0f);
  EXPECT_EQ(w.pingSprites[0].colour.r, 224);
  ASSERT_EQ(w.alertSpriteCount, 2);
  expectAt(w.alertSprites[1], 56000.0f, 78000.0f, 32.0f * 16.0f / 60.0f);
  EXPECT_EQ(w.alertSprites[1].colour.g, kBattlePlayerColours) << "the first player's colour";
  EXPECT_EQ(w.alertSprites[1].colour.r, 0);
  // Frames, the four icon lists, the owner's layers, pings, marks, tiles,
  // picture, header.
  const auto pushed = [](const void* first) {
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
      if (Get2DDrawEntry(i)->first == first) return i;
    }
    return -1;
  };
  EXPECT_EQ(Get2DDrawListCount(), 4 + 6);
  EXPECT_LT(pushed(&w.groupIcons[0]), pushed(&w.officerIcons[0]));
  EXPECT_LT(pushed(&w.specialIcons[0]), pushed(&w.pingSprites[0]));
  EXPECT_LT(pushed(&w.alertSprites[0]), pushed(&w.baseSprite));

  // A player on a state-2 node: pings and marks only.
  w.nodeState = 1;
  Reset2DDrawList();
  DrawInfoMapBody(&w);
  EXPECT_EQ(pushed(&w.groupIcons[0]), -1);
  EXPECT_GE(pushed(&w.pingSprites[0]), 0);
  // The legend layout: nothing of the view's layers.
  w.nodeState = 0;
  w.layout = 2;
  Reset2DDrawList();
  DrawInfoMapBody(&w);
  EXPECT_EQ(w.groupIconCount + w.officerIconCount + w.pingSpriteCount + w.alertSpriteCount, 0);
  EXPECT_EQ(Get2DDrawListCount(), 4);

  // Without the battle colour table the icons are opaque black; the
  // officers' pool holds 100 and skips the rest without ending the walk.
  services_->battleColour = nullptr;
  for (int32_t a = 142; a < 222; ++a) army(a, 0, a + 200, 10.0f, 10.0f, 1);
  for (int32_t a = 10; a < 40; ++a) army(a, 0, a + 450, 10.0f, 10.0f, 1);
  army(230, 1, 590, 10.0f, 10.0f, -1);  // a plain group after the full pool
  UpdateGroupIcons(&w);
  EXPECT_EQ(w.officerIconCount, 100);
  EXPECT_EQ(w.groupIconCount, 2) << "groups after the full pool still count";
  EXPECT_EQ(w.groupIcons[0].colour.r + w.groupIcons[0].colour.g + w.groupIcons[0].colour.b, 0);
  EXPECT_EQ(w.groupIcons[0].colour.a, 255);
  SetBattleMapViews(nullptr, nullptr, nullptr);
  ReleaseCharacterTable();
}

// The texture pass: the overlays the region mask shows (only the map
// record's count of them), the markers whose objects are shown, the object
// icons turned to their headings, all between the scene markers; nothing
// without the map record.
TEST_F(InfoMapWindow, TexturePassShowsRegionsMarkersAndTurnedIcons) {
  static InfoMapTexturePass pass;
  static uint32_t mask = 0;
  pass = InfoMapTexturePass{};
  InfoMapOps& ops = services_->infoMap;
  CInfoMap& w = *window_;
  Reset2DDrawList();
  RenderMapTexture(&w);
  EXPECT_EQ(Get2DDrawListCount(), 0) << "no map record";

  ops.mapTexture = [](InfoMapTexturePass* out) {
    *out = pass;
    return true;
  };
  ops.regionMask = [] { return mask; };
  ops.markerShown = [](int32_t marker, bool* active) {
    *active = marker != 3;
    return marker == 2 || marker == 3;  // 3's object is shown but it is not active
  };
  ops.rotatedObject = [](int32_t object, float* x, float* z, float* heading) {
    if (object != 0) return false;
    *x = 50000.0f;
    *z = 25000.0f;
    *heading = 1.5707964f;  // towards +x
    return true;
  };
  struct Case {
    const char* name;
    int32_t regions;
    uint32_t mask;
    int32_t objects;
    int32_t markers;
    int32_t entries;
  } const cases[] = {
      {"nothing but the picture", 0, 0xFFFFFFFFu, 0, 0, 3},
      {"overlays, markers and icons", 40, 0x80000005u, 2, 64, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pass.regionCount = c.regions;
    pass.objectCount = c.objects;
    mask = c.mask;
    w.Step();
    EXPECT_EQ(w.texture.regionMask, c.mask) << "the step copies the mask";
    w.texture.markerCount = c.markers;
    Reset2DDrawList();
    RenderMapTexture(&w);
    ASSERT_EQ(Get2DDrawListCount(), c.entries);
    EXPECT_EQ(Get2DDrawEntry(0)->first, &w.texture.textureBegin);
    EXPECT_EQ(Get2DDrawEntry(1)->first, &w.texture.mapPicture);
    EXPECT_EQ(Get2DDrawEntry(c.entries - 1)->first, &w.texture.textureEnd);
    EXPECT_EQ(w.texture.textureBegin.clearFlags, 15u);
  }
  EXPECT_FALSE(w.texture.regionSprites[0].IsHidden());
  EXPECT_TRUE(w.texture.regionSprites[1].IsHidden());
  EXPECT_FALSE(w.texture.regionSprites[31].IsHidden()) << "bit 31 shows overlay 31";
  EXPECT_TRUE(w.texture.regionSprites[32].IsHidden()) << "no bit past 31";
  EXPECT_EQ(Get2DDrawEntry(2)->end, &w.texture.regionSprites[40]);
  EXPECT_TRUE(w.texture.markerSprites[0][2].IsHidden());
  EXPECT_FALSE(w.texture.markerSprites[1][2].IsHidden());
  EXPECT_TRUE(w.texture.markerSprites[1][3].IsHidden()) << "not active";
  EXPECT_TRUE(w.texture.markerSprites[1][4].IsHidden()) << "object not shown";
  // Icon 0 turned to face +x: its top edge (corners 0 and 1) is on the
  // right. A 20 x 10 icon at (100, 50) less the origin.
  EXPECT_TRUE(w.texture.objectIcons[1].IsHidden()) << "object 1 absent";
  EXPECT_EQ(w.texture.objectIcons[1].colours[0].a, 0);
  w.texture.objectIconSize[0][0] = 20.0f;
  w.texture.objectIconSize[0][1] = 10.0f;
  w.texture.origin[0] = 10.0f;
  w.texture.pictureScale = 2.0f;
  UpdateObjectIcons(&w.texture, 1);
  ASSERT_FALSE(w.texture.objectIcons[0].IsHidden());
  EXPECT_EQ(w.texture.objectIcons[0].colours[3].a, 255);
  const Point2D* p = w.texture.objectIcons[0].positions;
  EXPECT_NEAR(p[0].x, 180.0f + 5.0f, 1e-3f);
  EXPECT_NEAR(p[1].x, 180.0f + 5.0f, 1e-3f);
  EXPECT_NEAR(p[2].x, 180.0f - 5.0f, 1e-3f);
  EXPECT_NEAR(p[0].y - p[1].y, -20.0f, 1e-3f);
  EXPECT_NEAR((p[0].y + p[3].y) / 2.0f, 100.0f, 1e-3f);
}

// Sprite ids 1..49 take their own sheet records, 50..63 the default
// record; 0 and ids above 63 name nothing.
TEST(MapSpriteSheet, IdsPickTheirRecordOrTheDefault) {
  SpriteSheetRecord records[kMapSheetRecords];
  for (int32_t i = 0; i < kMapSheetRecords; ++i) records[i].width = static_cast<uint16_t>(100 + i);
  MapSpriteSheet sheet;
  sheet.records = records;
  sheet.defaultRecord.width = 7;
  struct Case {
    int32_t id;
    int32_t width;  // -1: no record
  } const cases[] = {{0, -1}, {1, 101}, {49, 149}, {50, 7}, {63, 7}, {64, -1}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SpriteSheetRecord* record = MapSheetRecord(sheet, c.id);
    if (c.width < 0) {
      EXPECT_EQ(record, nullptr);
    } else {
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->width, c.width);
    }
  }
  sheet.records = nullptr;
  EXPECT_EQ(MapSheetRecord(sheet, 3), nullptr) << "no sheet loaded";
  EXPECT_EQ(MapSheetRecord(sheet, 55), &sheet.defaultRecord);
}

// The marker set-up takes records for the active markers only, sizes them
// by the table and leaves them hidden; from then on the texture pass draws
// all 64 markers' two layers. The object icons take their records' size,
// which places them.
TEST_F(InfoMapWindow, MarkerAndObjectIconSpritesComeFromTheMapSheet) {
  static SpriteSheetRecord records[kMapSheetRecords];
  for (int32_t i = 0; i < kMapSheetRecords; ++i) {
    records[i] = SpriteSheetRecord{0, 0, static_cast<uint16_t>(4 * i), 0, 16, 8, 256, 64};
  }
  MapSpriteSheet sheet;
  sheet.records = records;
  sheet.defaultRecord = SpriteSheetRecord{0, 0, 0, 0, 256, 256, 512, 512};
  InfoMapOps& ops = services_->infoMap;
  ops.markerShown = [](int32_t marker, bool* active) {
    *active = marker == 0 || marker == 1;
    return true;
  };
  MapMarkerSprite table[kInfoMapMarkers];
  table[0] = MapMarkerSprite{2, 60, 10.0f, 12.0f};
  table[1] = MapMarkerSprite{0, 64, 30.0f, 30.0f};  // neither id names a sprite
  table[2] = MapMarkerSprite{3, 3, 10.0f, 10.0f};   // not active
  CInfoMap& w = *window_;
  w.texture.markerSprites[0][0].SetHidden(false);
  SetMarkerSprites(&w.texture, sheet, table);
  EXPECT_EQ(w.texture.markerCount, kInfoMapMarkers);
  const CPrimSprt& icon = w.texture.markerSprites[0][0];
  const CPrimSprt& overlay = w.texture.markerSprites[1][0];
  EXPECT_TRUE(icon.IsHidden());
  EXPECT_TRUE(overlay.IsHidden());
  EXPECT_FLOAT_EQ(icon.u0, 8.0f / 256.0f) << "record 2";
  EXPECT_FLOAT_EQ(icon.u1, 24.0f / 256.0f);
  EXPECT_FLOAT_EQ(icon.x1 - icon.x0, 10.0f) << "the table's size, not the record's";
  EXPECT_FLOAT_EQ(icon.y1 - icon.y0, 12.0f);
  EXPECT_FLOAT_EQ(overlay.u1, 0.5f) << "id 60 takes the default record";
  for (const CPrimSprt* untouched : {&w.texture.markerSprites[0][1], &w.texture.markerSprites[1][1],
                                     &w.texture.markerSprites[0][2], &w.texture.markerSprites[1][2]}) {
    EXPECT_FLOAT_EQ(untouched->x1 - untouched->x0, 0.0f);
    EXPECT_TRUE(untouched->IsHidden());
  }

  int32_t ids[kInfoMapObjectIcons] = {};
  ids[0] = 5;
  ids[1] = 50;
  SetObjectIconSprites(&w.texture, sheet, ids);
  EXPECT_FLOAT_EQ(w.texture.objectIconSize[0][0], 16.0f);
  EXPECT_FLOAT_EQ(w.texture.objectIconSize[0][1], 8.0f);
  EXPECT_FLOAT_EQ(w.texture.objectIconSize[1][0], 256.0f);
  EXPECT_FLOAT_EQ(w.texture.objectIconSize[2][0], 0.0f) << "id 0: no sprite";
  const CPrimQuad& quad = w.texture.objectIcons[0];
  EXPECT_TRUE(quad.IsHidden());
  EXPECT_FLOAT_EQ(quad.texcoords[0].x, 20.0f / 256.0f);
  EXPECT_FLOAT_EQ(quad.texcoords[3].x, 36.0f / 256.0f);
  EXPECT_FLOAT_EQ(quad.texcoords[3].y, 8.0f / 64.0f);
  ops.rotatedObject = [](int32_t, float* x, float* z, float* heading) {
    *x = 0.0f;
    *z = 0.0f;
    *heading = 3.1415927f;  // up the map: upright
    return true;
  };
  UpdateObjectIcons(&w.texture, 1);
  EXPECT_NEAR(quad.positions[3].x - quad.positions[0].x, 16.0f, 1e-3f);
  EXPECT_NEAR(quad.positions[3].y - quad.positions[0].y, 8.0f, 1e-3f);
}

// The view's bases: those standing in the world and of kind 0..4, sized by
// kind, with a line per link to another standing base, coloured by owners;
// drawn in the marker layouts under the group icons.
TEST_F(InfoMapWindow, BasesShowOnTheViewWithTheirLinks) {
  ScopedBattleData data;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    data->bases[b].position[0] = -1.0f;  // off the world
    for (uint8_t& n : data->bases[b].neighbours) n = 20;
  }
  struct Base {
    int32_t index;
    float x;
    int32_t kind, owner;
    uint8_t links[2];
  } const bases[] = {
      {0, 1000.0f, 1, 0, {1, 5}},  // base 5 is off the world
      {1, 2000.0f, 0, 0, {0, 2}},
      {2, 3000.0f, 5, 1, {0, 1}},   // a kind past 4: no icon, still linked to
      {3, 4000.0f, 2, 9, {2, 20}},  // an owner past 2 counts as 2
  };
  for (const Base& b : bases) {
    BattleBaseRecord& r = data->bases[b.index];
    r.position[0] = b.x;
    r.position[1] = 0.0f;
    r.position[2] = 500.0f;
    r.kind = b.kind;
    r.owner = b.owner;
    r.neighbours[0] = b.links[0];
    r.neighbours[1] = b.links[1];
  }
  CInfoMap& w = *window_;
  SetViewGeometry(&w.view, InfoMapPictureSize{256, 256, 0, 0, 1.0f, 1.0f});
  w.view.mode = 2;
  StepViewTransition(&w.view, kInfoMapSettledFrames);
  UpdateMapBases(&w);
  ASSERT_EQ(w.baseIconCount, 3);
  EXPECT_EQ(w.baseIcons[0].x1 - w.baseIcons[0].x0, 30.0f) << "a home base";
  EXPECT_EQ(w.baseIcons[1].x1 - w.baseIcons[1].x0, 24.0f);
  EXPECT_EQ(w.baseOwner[2], 2);
  const int32_t codes[] = {3, 3, 1, 1};  // 0-1, 1-0, 1-2, 3-2
  ASSERT_EQ(w.baseLinkCount, 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(w.baseLinkCode[i], codes[i]) << i;
  const MapPoint to = WorldToMap(w.view, 3000.0f, 500.0f);
  EXPECT_FLOAT_EQ(w.baseLinks[2].x1, to.x);
  EXPECT_FLOAT_EQ(w.baseLinks[2].y1, to.y);

  w.layout = 3;
  w.layoutCounter = kInfoMapSettledFrames;
  Reset2DDrawList();
  DrawInfoMapBody(&w);
  EXPECT_EQ(Get2DDrawEntry(1)->first, &w.baseLinks[0]);
  EXPECT_EQ(Get2DDrawEntry(2)->first, &w.baseIcons[0]);
  EXPECT_EQ(Get2DDrawEntry(2)->end, &w.baseIcons[3]);
}

}  // namespace
