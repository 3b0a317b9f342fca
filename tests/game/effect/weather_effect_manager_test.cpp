// The weather effect manager through the effect root: each kind's ids, the
// weatherless battles, positional and view-bound starts, the per-update
// following of each view's focus (the second view only in two-view play,
// the demo actor during a demo event), stops with fade, and what bad
// kinds and groups do.

#include <gtest/gtest.h>

#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/effect/effect_handles.h"
#include "game/effect/normal_effect_object.h"
#include "game/effect/weather_effect_manager.h"
#include "tests/game/effect/effect_scene_fixture.h"

namespace Effect {
namespace {

// Runs weather through the global start, stop and query calls, with focus positions served from
// g_focus. A start fills the record of one group (a view) and one kind with up to three effect
// ids, handle cells and play states; each update then moves the positional effects to that view's
// focus, and a stop fades them and clears the record. The stage, season and mode flags are
// process-wide state that decides what starts and who is followed, so the fixture saves them, sets
// known values and puts them back.
struct Focus {
  hxgl::S_VECTOR4 players[2] = {{10.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 20.0f, 1.0f}};
  bool demoActor = false;
  hxgl::S_VECTOR4 demo{0.0f, 7.0f, 0.0f, 1.0f};
  int32_t demoType = -1;
};
Focus g_focus;

constexpr uint32_t kModeTwoViews = 0x1;
// The flag alone is not enough: the demo event type must fit too, as the demo test shows with
// types 6 and 8.
constexpr uint32_t kModeDemo = 0x800;

class WeatherEffectTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    g_focus = Focus{};
    services_->boundActorPosition = [](int32_t player) { return g_focus.players[player]; };
    // The output is written only when there is a demo actor; otherwise the caller's value stands
    // and the false result says so.
    services_->demoFocusActorPosition = [](hxgl::S_VECTOR4* out) {
      if (g_focus.demoActor) *out = g_focus.demo;
      return g_focus.demoActor;
    };
    services_->demoEventType = [] { return g_focus.demoType; };
    BattleRequest* request = GetBattleRequest();
    // Saved before the lines below overwrite them, so that TearDown can restore them for later
    // tests.
    savedStage_ = request->stageId;
    savedSeason_ = request->season;
    request->stageId = 1;
    request->season = 0;
    savedFlags_ = GetGameModeState()->flagsA.load();
    SetMode(0);
    // Kind 3's effects, 1481 and 1482, are left out on purpose: the stop test needs a kind that
    // has ids but cannot start.
    for (int32_t id : {1477, 1478, 1479, 1480, 1488, 1495, 1496, 1609, 1620}) LoadAs(id);
  }
  void TearDown() override {
    GetBattleRequest()->stageId = savedStage_;
    GetBattleRequest()->season = savedSeason_;
    GetGameModeState()->flagsA.store(savedFlags_);
    EffectSceneTest::TearDown();
  }
  static void SetMode(uint32_t flags) { GetGameModeState()->flagsA.store(flags); }
  CWeatherEffectManager& Manager() { return root_->weatherManager; }
  // The result of GetRecord is not checked, so group and kind must be inside the tables.
  const WeatherEffectRecord& Record(int32_t group, int32_t kind) { return *Manager().GetRecord(group, kind); }
  // Null when the slot was never started, and also when its handle no longer finds an object.
  CNormalEffectObject* EffectOf(int32_t group, int32_t kind, int32_t slot) {
    const uint32_t* ref = Record(group, kind).handleRefs[slot];
    return ref != nullptr ? FindEffectObject(*ref) : nullptr;
  }
  void Frame() {
    ++g_counter;
    ASSERT_TRUE(UpdateEffects());
  }
  static void ExpectAt(const CNormalEffectObject* object, const hxgl::S_VECTOR4& at) {
    // A fatal assertion in a helper ends only the helper; the calling test runs on, but is marked
    // as failed.
    ASSERT_NE(object, nullptr);
    EXPECT_FLOAT_EQ(object->world.m[3][0], at.x);
    EXPECT_FLOAT_EQ(object->world.m[3][1], at.y);
    EXPECT_FLOAT_EQ(object->world.m[3][2], at.z);
  }

  int16_t savedStage_ = 0;
  int16_t savedSeason_ = 0;
  uint32_t savedFlags_ = 0;
};

TEST_F(WeatherEffectTest, EachKindSetsItsIds) {
  struct Case {
    int32_t kind;
    int16_t season;
    int32_t ids[3];
  };
  // Only kind 0 is tried in several seasons: 1609 in season 0, 1610 in season 2 and nothing in
  // season 1. Kinds 2 and 20 share their ids.
  const Case cases[] = {
      {0, 0, {1609, -1, -1}},     {0, 2, {1610, -1, -1}},     {0, 1, {-1, -1, -1}},
      {1, 0, {1477, 1478, -1}},   {2, 0, {1479, 1480, -1}},   {20, 0, {1479, 1480, -1}},
      {3, 0, {1481, 1482, -1}},   {4, 0, {1620, -1, -1}},     {5, 0, {1483, 1484, -1}},
      {6, 0, {1485, -1, -1}},     {15, 0, {1494, -1, -1}},    {16, 0, {1495, 1496, 1488}},
      {17, 0, {2089, -1, -1}},    {18, 0, {1608, -1, -1}},    {19, 0, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    // Packs both values into one number: kind 16 in season 0 shows as 160, kind 0 in season 2 as
    // 2.
    SCOPED_TRACE(c.kind * 10 + c.season);
    GetBattleRequest()->season = c.season;
    StartWeather(c.kind, 0);
    const WeatherEffectRecord& record = Record(0, c.kind);
    // A record becomes active even when its kind has no ids or its effects are not loaded, so
    // active does not mean that something plays.
    EXPECT_EQ(record.active, 1);
    for (int32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(record.ids[slot], c.ids[slot]);
    StopWeatherRecord(c.kind, 0);
  }
}

TEST_F(WeatherEffectTest, APositionalWeatherStartsAtTheViewsPlayerAndFollowsItEachUpdate) {
  StartWeather(1, 0);
  const WeatherEffectRecord& record = Record(0, 1);
  EXPECT_EQ(record.playStates[0], WPS_POSITIONAL);
  EXPECT_EQ(record.playStates[1], WPS_POSITIONAL);
  // Kind 1 has two ids; the third slot stays at -1 and therefore never gets a handle.
  EXPECT_EQ(record.playStates[2], WPS_NOT_STARTED);
  EXPECT_EQ(record.handleRefs[2], nullptr);
  ASSERT_NE(EffectOf(0, 1, 0), nullptr);
  EXPECT_EQ(EffectOf(0, 1, 0)->GetId(), 1477);
  EXPECT_EQ(EffectOf(0, 1, 1)->GetId(), 1478);
  EXPECT_TRUE(EffectOf(0, 1, 0)->IsActive());
  ExpectAt(EffectOf(0, 1, 0), g_focus.players[0]);
  // The argument order differs between the calls: this query takes the group first, while
  // StartWeather and StopWeatherRecord take the kind first.
  EXPECT_TRUE(IsWeatherSlotStarted(0, 1));
  EXPECT_FALSE(IsWeatherSlotStarted(1, 1));

  g_focus.players[0] = hxgl::S_VECTOR4{-50.0f, 3.0f, 8.0f, 1.0f};
  Frame();
  ExpectAt(EffectOf(0, 1, 0), g_focus.players[0]);
  ExpectAt(EffectOf(0, 1, 1), g_focus.players[0]);

  // Kind 16 runs three effects.
  StartWeather(16, 0);
  for (int32_t slot = 0; slot < 3; ++slot) ASSERT_NE(EffectOf(0, 16, slot), nullptr);
  EXPECT_EQ(EffectOf(0, 16, 2)->GetId(), 1488);
}

TEST_F(WeatherEffectTest, TheSecondViewFollowsItsOwnPlayerOnlyInTwoViewPlay) {
  StartWeather(2, 1);
  // The start uses the second player's position even without two-view play; only the following
  // depends on the mode.
  ExpectAt(EffectOf(1, 2, 0), g_focus.players[1]);
  g_focus.players[1] = hxgl::S_VECTOR4{5.0f, 5.0f, 5.0f, 1.0f};
  Frame();
  // Still at the starting position, since the second view is not updated in single-view play.
  ExpectAt(EffectOf(1, 2, 0), hxgl::S_VECTOR4{0.0f, 0.0f, 20.0f, 1.0f});
  SetMode(kModeTwoViews);
  Frame();
  ExpectAt(EffectOf(1, 2, 0), g_focus.players[1]);
}

TEST_F(WeatherEffectTest, PlayStatesFollowTheIdsAttributes) {
  // Bit 3: bound to the view, drawn there only and never moved.
  attributes_[1477] = kAttrPlainRestart;
  // Single-instance without bit 3: not started.
  SetSingleInstance(1478);
  StartWeather(1, 1);
  const WeatherEffectRecord& record = Record(1, 1);
  EXPECT_EQ(record.playStates[0], WPS_VIEW_BOUND);
  EXPECT_EQ(record.playStates[1], WPS_NOT_STARTED);
  EXPECT_EQ(record.handleRefs[1], nullptr);
  CNormalEffectObject* bound = EffectOf(1, 1, 0);
  ASSERT_NE(bound, nullptr);
  // The mask is 2 shifted left by the group: 4 for group 1, and 2 for group 0 further down.
  EXPECT_EQ(bound->viewMask, 4);
  // Without two-view play the second group would not move anyway, and the check below would prove
  // nothing about the binding.
  SetMode(kModeTwoViews);
  bound->world = TranslationOf(hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f});
  Frame();
  ExpectAt(bound, hxgl::S_VECTOR4{1.0f, 2.0f, 3.0f, 1.0f});
  // View 0's binding.
  StartWeather(1, 0);
  EXPECT_EQ(EffectOf(0, 1, 0)->viewMask, 2);
}

TEST_F(WeatherEffectTest, BattlesOnStagesWithoutWeatherStartNothing) {
  // The stages sit on both sides of the edges of two ranges without weather, 33 to 89 and 150 to
  // 179.
  const struct {
    int16_t stage;
    bool weather;
  } cases[] = {{32, true}, {33, false}, {40, false}, {89, false}, {90, true},
               {149, true}, {150, false}, {179, false}, {180, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    GetBattleRequest()->stageId = c.stage;
    StartWeather(1, 0);
    EXPECT_EQ(Record(0, 1).active, c.weather ? 1 : 0);
    EXPECT_EQ(IsWeatherSlotStarted(0, 1), c.weather);
    // Clears the record, so an active one cannot carry over into the next stage's check.
    StopWeatherRecord(1, 0);
  }
}

TEST_F(WeatherEffectTest, AStopFadesTheEffectsOutAndClearsTheRecord) {
  StartWeather(1, 0);
  // Kept as object pointers, because the stop clears the handle references they were found
  // through.
  CNormalEffectObject* first = EffectOf(0, 1, 0);
  CNormalEffectObject* second = EffectOf(0, 1, 1);
  ASSERT_NE(second, nullptr);
  StopWeatherRecord(1, 0);
  EXPECT_TRUE(first->IsStopping());
  EXPECT_TRUE(second->IsStopping());
  const WeatherEffectRecord& record = Record(0, 1);
  EXPECT_EQ(record.active, 0);
  for (int32_t slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(record.ids[slot], -1);
    EXPECT_EQ(record.handleRefs[slot], nullptr);
    EXPECT_EQ(record.playStates[slot], WPS_NOT_STARTED);
  }
  EXPECT_FALSE(IsWeatherSlotStarted(0, 1));
  // A stopped record is no longer moved.
  g_focus.players[0] = hxgl::S_VECTOR4{99.0f, 0.0f, 0.0f, 1.0f};
  Frame();
  // The effect is still fading and keeps the x of 10 it had when the record was stopped.
  EXPECT_FLOAT_EQ(first->world.m[3][0], 10.0f);

  // Nothing of it started (kind 3's effects are not loaded, 19 has none):
  // cleared all the same.
  for (int32_t kind : {3, 19}) {
    StartWeather(kind, 1);
    EXPECT_EQ(Record(1, kind).active, 1);
    EXPECT_EQ(Record(1, kind).handleRefs[0], nullptr);
    EXPECT_FALSE(IsWeatherSlotStarted(1, kind));
    // Passes the manager explicitly; the other stops in this test leave that argument at its
    // default.
    StopWeatherRecord(1, kind, &Manager());
    EXPECT_EQ(Record(1, kind).active, 0);
    EXPECT_EQ(Record(1, kind).ids[0], -1);
  }
}

TEST_F(WeatherEffectTest, StartingARunningKindAgainStopsItsEarlierEffects) {
  StartWeather(1, 0);
  CNormalEffectObject* earlier = EffectOf(0, 1, 0);
  StartWeather(1, 0);
  EXPECT_TRUE(earlier->IsStopping());
  CNormalEffectObject* later = EffectOf(0, 1, 0);
  ASSERT_NE(later, nullptr);
  // The earlier effect is still fading out in its own object, so the restart has to take another
  // one.
  EXPECT_NE(later, earlier);
  EXPECT_FALSE(later->IsStopping());
}

// A record keeps the handle cell of an effect that has gone; once another
// effect takes that cell, the record must not move, report or stop it.
TEST_F(WeatherEffectTest, AGoneEffectsCellTakenByAnotherEffectIsNotTheWeathers) {
  for (int32_t state : {WPS_POSITIONAL, WPS_VIEW_BOUND}) {
    SCOPED_TRACE(state);
    // Attribute bit 3 makes the slot view-bound; without it the same id starts as positional. Both
    // states are tried because each one keeps a handle cell.
    attributes_[1477] = state == WPS_VIEW_BOUND ? kAttrPlainRestart : 0;
    StartWeather(1, 0);
    ASSERT_EQ(Record(0, 1).playStates[0], state);
    const uint32_t* cell = Record(0, 1).handleRefs[0];
    ASSERT_NE(cell, nullptr);
    root_->DestroyEffectByHandle(*cell);
    // Arranges for the next effect to get the very cell the record still points to. The wrapper is
    // needed because a fatal failure inside the helper would not end this test by itself.
    ASSERT_NO_FATAL_FAILURE(MakeNextHandleCell(cell));
    const hxgl::S_VECTOR4 elsewhere{1.0f, 2.0f, 3.0f, 1.0f};
    const uint32_t* other = root_->CreateAndPlayAtPosition(40, elsewhere, 1.0f);
    ASSERT_EQ(other, cell);
    CNormalEffectObject* stranger = FindEffectObject(*other);
    ASSERT_NE(stranger, nullptr);

    // The focus moves away from the stranger, so an update that still followed the old cell would
    // visibly drag it along.
    g_focus.players[0] = hxgl::S_VECTOR4{-50.0f, 3.0f, 8.0f, 1.0f};
    Frame();
    ExpectAt(stranger, elsewhere);
    // The cell holds a live handle again, so a check for a valid handle alone would wrongly report
    // the weather as started.
    EXPECT_FALSE(IsWeatherSlotStarted(0, 1));
    StopWeatherRecord(1, 0);
    EXPECT_FALSE(stranger->IsStopping());
    EXPECT_TRUE(stranger->IsActive());
    // Removes the stranger, so the second pass begins without it.
    root_->DestroyEffectByHandle(*other);
  }
}

TEST_F(WeatherEffectTest, DuringADemoEventTheWeatherFollowsTheDemoActor) {
  // Started before the demo flag is set, so the weather begins at the first player's x of 10.
  StartWeather(1, 0);
  SetMode(kModeDemo);
  g_focus.demoType = 6;
  // No demo actor: the weather stays where it is.
  g_focus.players[0] = hxgl::S_VECTOR4{-1.0f, -1.0f, -1.0f, 1.0f};
  Frame();
  ExpectAt(EffectOf(0, 1, 0), hxgl::S_VECTOR4{10.0f, 0.0f, 0.0f, 1.0f});
  g_focus.demoActor = true;
  Frame();
  ExpectAt(EffectOf(0, 1, 0), g_focus.demo);
  hxgl::S_VECTOR4 position{};
  hxgl::S_VECTOR4 direction{};
  // Asked for view 1, yet it gets the demo actor's position: during a demo event both views share
  // one focus.
  EXPECT_TRUE(GetViewFocusPosition(&position, 1, &direction));
  EXPECT_FLOAT_EQ(position.y, 7.0f);
  EXPECT_FLOAT_EQ(direction.z, 1.0f);
  EXPECT_FLOAT_EQ(direction.w, 1.0f);
  // A demo event of another type, or without the demo flags, is play.
  g_focus.demoType = 8;
  Frame();
  ExpectAt(EffectOf(0, 1, 0), g_focus.players[0]);
}

TEST_F(WeatherEffectTest, KindsAndGroupsOutsideTheTablesDoNothing) {
  // Groups 0 and 1 exist, as do kinds 0 to 20, so these values lie just outside on either side.
  for (int32_t group : {-1, 2}) {
    StartWeather(1, group);
    StopWeatherRecord(1, group);
    EXPECT_FALSE(IsWeatherSlotStarted(group, 1));
  }
  for (int32_t kind : {-1, 21}) {
    StartWeather(kind, 0);
    StopWeatherRecord(kind, 0);
    EXPECT_FALSE(IsWeatherSlotStarted(0, kind));
  }
  StopWeatherRecord(0, 1, nullptr);
  // The count is the first number past the valid effect ids.
  EXPECT_EQ(PlayEffectAtViewFocus(0, kEffectIdCount), nullptr);
  PlaceEffectAtViewFocus(nullptr, 0);
  // The calls above must not have reached a neighbouring record, so each kind of both groups is
  // checked.
  for (int32_t kind = 0; kind < CWeatherEffectManager::kKindCount; ++kind) {
    EXPECT_EQ(Record(0, kind).active, 0);
    EXPECT_EQ(Record(1, kind).active, 0);
  }
}

// A plain test without the fixture, so no root is set up; the first assertion also catches a root
// left behind by an earlier test.
TEST(WeatherEffectNoRootTest, TheGlobalFormsDoNothingWithoutARoot) {
  ASSERT_EQ(g_pEffectRoot, nullptr);
  StartWeather(1, 0);
  StopWeatherRecord(1, 0);
  EXPECT_FALSE(IsWeatherSlotStarted(0, 1));
  EXPECT_EQ(PlayEffectAtViewFocus(0, 1477), nullptr);
}

}  // namespace
}  // namespace Effect
