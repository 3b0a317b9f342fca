// The environment requests: the weather-mode table, the time-and-weather
// rows put in force at once, deferred requests and their pending flags,
// the location requests and area tracking, the queries without and with
// settings, the stage colours and the water's drawing record.

#include "game/stage/stage_env_requests.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// Settings with a time and a weather controller and two set-up views; set
// k's ambient red is k.
class StageEnvRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < kStageParamSetCount; ++i) {
      LightParamSet::Init(&settings_.paramSets[i]);
      settings_.paramSets[i].ambient[0] = static_cast<float>(i);
    }
    settings_.time = &time_;
    settings_.weather = &weather_;
    time_.Reset();
    weather_.Reset();
    for (int32_t v = 0; v < kStageViewCount; ++v) {
      // The views take their memory from allocator_, so TearDown gives them back while that member
      // is still alive.
      ASSERT_TRUE(SetUpViewEnvironment(&allocator_, &settings_.views[v], v, &settings_));
    }
    ASSERT_TRUE(stage_.Make(4, 4, 5));
    // Calls without a settings argument, such as RequestStageWeatherMode, reach settings_ through
    // set 0 of the stage's root.
    stage_.root.sets[0].settings = &settings_;
  }
  void TearDown() override {
    for (StageViewEnvironment& view : settings_.views) TearDownViewEnvironment(&view);
  }

  TestAllocator allocator_;
  StageSettings settings_;
  CTimeEnvCtrl time_{&settings_};
  CWeatherEnvCtrl weather_{&settings_};
  StageSky sky_;
  StageLayoutFixture stage_;
};

TEST(StageEnvRequestsTables, WeatherModesMapToTheirWeatherIds) {
  struct Case {
    int32_t mode;
    int32_t id;
  };
  const Case cases[] = {{0, 0},   {19, 0},  {1, 1},   {2, 1},   {3, 1},   {6, 1},   {7, 1},  {18, 1},
                        {20, 1},  {4, 2},   {5, 2},   {16, 2},  {8, -1},  {11, -1}, {15, -1}, {17, -1},
                        {-1, -1}, {21, -1}};
  // An id of -1 means that the mode has no weather. That covers gaps inside the table, such as 8
  // and 17, as well as modes beyond either end, -1 and 21.
  for (const Case& c : cases) EXPECT_EQ(GetWeatherIdOfMode(c.mode), c.id) << c.mode;
  // The modes repeat every three rows, and by the mapping above 0, 1 and 4 stand for weathers 0, 1
  // and 2.
  const int32_t modes[kStageTimeWeatherRows] = {0, 1, 4, 0, 1, 4, 0, 1, 4, 0, 1, 4};
  for (int32_t row = 0; row < kStageTimeWeatherRows; ++row) EXPECT_EQ(GetTimeWeatherRowMode(row), modes[row]);
  EXPECT_EQ(GetTimeWeatherRowMode(12), 0) << "rows past the table read row 0";
}

TEST(StageEnvRequestsTables, QueriesWithoutAStageAnswerTheirDefaults) {
  // The root is global, so the one found here is put back at the end for the tests that follow.
  StageRoot* previous = GetStageRoot();
  InstallStageRoot(nullptr);
  EXPECT_EQ(GetStageSeaDirectionIndex(), 0);
  EXPECT_EQ(GetStageViewWeatherMode(0), 0);
  EXPECT_FALSE(IsStageWeatherId1Or2());
  EXPECT_EQ(GetStageTimeId(), -1);
  EXPECT_EQ(GetStageViewEnvironment(0), nullptr);
  // These calls return nothing to check; the test is that they come back without a stage to work
  // on.
  SyncStageEnvironmentLock();
  RequestStageWeatherMode(4);
  ApplyStageTimeWeatherRow(3);
  ClearViewSpecialArea(0);
  EXPECT_FALSE(RequestStageTime(nullptr, 1, true));
  InstallStageRoot(previous);
}

TEST_F(StageEnvRequestsTest, AWeatherModeAsksForItsWeatherAndAlwaysStoresTheMode) {
  // Mode 17 maps to weather -1, so no request is made and no flag is raised, but the mode itself
  // is still stored for the queries.
  RequestStageWeatherMode(17);
  EXPECT_EQ(weather_.requestedId, -1) << "mode 17 changes no controller";
  EXPECT_EQ(settings_.requestFlags, 0u);
  EXPECT_EQ(GetStageView0WeatherMode(), 17);
  RequestStageWeatherMode(4);
  EXPECT_EQ(weather_.requestedId, 2);
  EXPECT_EQ(settings_.requestFlags, kEnvRequestWeather);
  EXPECT_EQ(GetStageViewWeatherMode(0), 4);
  EXPECT_EQ(GetStageViewWeatherMode(2), 0) << "no such view";
}

TEST_F(StageEnvRequestsTest, ATimeWeatherRowPutsItsPairInForceAtOnce) {
  settings_.sky = &sky_;
  // The weather follows row % 3, here 2. The time is not row / 3: row 8 gives time 3, and row 0
  // gives time 1.
  SetStageTimeWeatherRow(8, &settings_);  // time 3, weather 2
  EXPECT_EQ(time_.currentId, 3);
  EXPECT_EQ(weather_.currentId, 2);
  // Even though the new ids are already in force, both controllers are left with
  // kStageEnvTransitionTime in total and remaining, not with a length taken from a set.
  EXPECT_FLOAT_EQ(time_.total, kStageEnvTransitionTime);
  EXPECT_FLOAT_EQ(weather_.remaining, kStageEnvTransitionTime);
  // Time 3 turns the night sky on at full weight at once, and the day row below has to clear the
  // flag again.
  EXPECT_EQ(sky_.nightFlag, 1);
  EXPECT_FLOAT_EQ(sky_.blendWeight, 1.0f);
  EXPECT_TRUE(IsStageWeatherId1Or2());
  EXPECT_EQ(GetStageTimeId(), 3);
  // Both views took the wet weather's set (time 3, weather 2: set 5 + 9 + 2).
  EXPECT_FLOAT_EQ(settings_.views[1].baseSet.ambient[0], 16.0f);
  SetStageTimeWeatherRow(12, &settings_);  // row 0: time 1, weather 0
  EXPECT_EQ(time_.currentId, 1);
  EXPECT_EQ(weather_.currentId, 0);
  EXPECT_EQ(sky_.nightFlag, 0) << "a day row put in force at once leaves no night sky";
  EXPECT_EQ(settings_.requestFlags, 0u) << "nothing left pending";
  // This variant takes no settings and finds them through the root. It is also expected to store
  // the row's weather mode, 4 for row 5.
  ApplyStageTimeWeatherRow(5);  // time 1, weather 2, mode 4
  EXPECT_EQ(weather_.currentId, 2);
  EXPECT_EQ(GetStageView0WeatherMode(), 4);
}

TEST_F(StageEnvRequestsTest, DeferredRequestsSetTheirPendingFlagsAndRefusalsChangeNothing) {
  EXPECT_TRUE(RequestStageTime(&settings_, 2, false));
  // A deferred request only records its target and raises its bit in requestFlags; the current id
  // stays at the -1 that Reset left.
  EXPECT_EQ(settings_.requestFlags, kEnvRequestTime);
  EXPECT_EQ(time_.currentId, -1) << "the step begins it";
  EXPECT_TRUE(RequestStageWeather(&settings_, 1, false));
  // Each request adds its own bit, so a weather request must not wipe out a time request that is
  // still waiting.
  EXPECT_EQ(settings_.requestFlags, kEnvRequestTime | kEnvRequestWeather);
  EXPECT_TRUE(RequestStageTime(&settings_, 3, true));
  EXPECT_EQ(time_.currentId, 3);
  EXPECT_FLOAT_EQ(time_.remaining, kStageEnvTransitionTime);
  settings_.weather = nullptr;
  // The flags are cleared first so that a bit raised by the refused request would show up.
  settings_.requestFlags = 0;
  EXPECT_FALSE(RequestStageWeather(&settings_, 1, false));
  EXPECT_EQ(settings_.requestFlags, 0u);
}

TEST_F(StageEnvRequestsTest, LocationRequestsAndTheViewsSpecialArea) {
  EXPECT_TRUE(RequestViewLocation(1, &settings_, 2, false));
  // The pending bit lives in the settings and is the same for both views; which view has a new
  // target shows only in that view's own location controller.
  EXPECT_EQ(settings_.requestFlags, kEnvRequestLocation);
  EXPECT_EQ(settings_.views[1].location->requestedId, 2);
  EXPECT_TRUE(RequestViewLocation(0, &settings_, 1, true));
  EXPECT_EQ(settings_.views[0].location->currentId, 1);
  EXPECT_FALSE(RequestViewLocation(2, &settings_, 1, true));
  // Area 1 is put in force first so that the clear has something to undo.
  ASSERT_TRUE(settings_.views[0].specialArea->Request(1, true));
  ClearViewSpecialArea(0);
  EXPECT_EQ(settings_.views[0].specialArea->currentId, -1);
  EXPECT_EQ(GetStageViewEnvironment(1), &settings_.views[1]);
}

TEST_F(StageEnvRequestsTest, TrackingAViewsAreaAsksForTheAreasLocationOnce) {
  for (int32_t z = 0; z < 4; ++z) {
    for (int32_t x = 0; x < 4; ++x) {
      // Columns 0 and 1 belong to area 3, the others to none. Both area fields of a cell get the
      // same value, so the result does not depend on which of them the lookup reads.
      stage_.Cell(x, z).areaFirst = static_cast<int8_t>(x < 2 ? 3 : -1);
      stage_.Cell(x, z).areaSecond = stage_.Cell(x, z).areaFirst;
    }
  }
  stage_.layout.areaSettings[3][1] = 2;
  StageViewEnvironment& view = settings_.views[0];
  const hxgl::S_VECTOR4 inside{250.0f, 0.0f, 250.0f, 1.0f};
  // The point at x 250 has to fall into the left two columns: it finds area 3, whose area setting
  // names location 2, and that location is requested but not yet begun.
  TrackViewArea(&view, &inside);
  EXPECT_EQ(view.locationAreaId, 3);
  EXPECT_EQ(view.location->requestedId, 2);
  EXPECT_EQ(settings_.requestFlags, kEnvRequestLocation);
  // With the flag cleared, a repeated request would raise it again. The view remembers its area in
  // locationAreaId, so staying inside area 3 asks for nothing.
  settings_.requestFlags = 0;
  TrackViewArea(&view, &inside);
  EXPECT_EQ(settings_.requestFlags, 0u) << "already asked for";
  const hxgl::S_VECTOR4 outside{1750.0f, 0.0f, 1750.0f, 1.0f};
  TrackViewArea(&view, &outside);
  EXPECT_EQ(view.locationAreaId, -1);
  EXPECT_EQ(view.location->requestedId, 255) << "no area: location 255";
  TrackViewArea(nullptr, &outside);
}

TEST(StageColourTest, TheColoursStartWhiteAndKeepWhatIsSet) {
  // The array starts at zero, so a getter that wrote nothing would fail the check for white.
  float colour[4] = {};
  GetStageColourA(colour);
  for (float c : colour) EXPECT_FLOAT_EQ(c, 1.0f);
  const float a[4] = {0.5f, 0.25f, 0.125f, 1.0f};
  // Components above 1 must come back unchanged, so the colours are not clamped when stored.
  const float b[4] = {2.0f, 3.0f, 4.0f, 5.0f};
  SetStageColourA(a);
  SetStageColourB(b);
  GetStageColourA(colour);
  EXPECT_EQ(std::memcmp(colour, a, sizeof(a)), 0);
  GetStageColourB(colour);
  EXPECT_EQ(std::memcmp(colour, b, sizeof(b)), 0);
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // The colours are global state and the check at the top expects them white, so they are put
  // back.
  SetStageColourA(white);
  SetStageColourB(white);
}

// Clearing puts every value back while the record keeps its textures
// (each still referenced once); the release afterwards drops them.
TEST(StageEnvResourcesTest, ClearingKeepsTheTexturesAndRestoresEveryValue) {
  TestAllocator allocator;
  StageEnvResources record;
  for (hxgl::CDX9TexContext*& texture : record.textures) {
    texture = hxgl::CDX9TexContext::Create(&allocator, 1);
    ASSERT_NE(texture, nullptr);
  }
  // These are plain copies of the addresses for comparison and add no reference, so the final
  // release can still free the textures.
  hxgl::CDX9TexContext* const kept[3] = {record.textures[0], record.textures[1], record.textures[2]};
  const StageEnvWaterDefinition definition{100.0f, 50.0f, 2.0f};
  record.definition = &definition;
  // With the definition's 100 this leaves heightARelative at 30. Like the other setters here it
  // moves the record off its defaults, so that the clear has something to restore.
  SetWaterHeightA(&record, 130.0f);
  SetWaterHeightB(&record, 7.0f);
  SetWaterScroll(&record, 3.0f);
  const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  SetEnvRecordColour(&record, colour);
  record.scale[1] = 2.0f;
  record.flags = 5;
  record.scrollWords[1] = 9;
  ClearEnvResourceRecord(&record);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(record.textures[i], kept[i]) << i;
  const StageEnvResources defaults;
  EXPECT_EQ(record.definition, nullptr);
  EXPECT_EQ(std::memcmp(record.colour, defaults.colour, sizeof(defaults.colour)), 0);
  EXPECT_FLOAT_EQ(record.heightA, kStageEnvWaterHeight);
  EXPECT_FLOAT_EQ(record.heightARelative, 0.0f);
  EXPECT_FLOAT_EQ(record.heightB, kStageEnvWaterHeight);
  EXPECT_FLOAT_EQ(record.scroll, 0.0f);
  EXPECT_FLOAT_EQ(record.scale[1], 15.0f);
  EXPECT_EQ(record.flags, 0u);
  EXPECT_EQ(record.scrollWords[1], 0u);
  // The record is a local variable, so no allocator is passed: the textures are dropped, but the
  // record's own memory must not be freed.
  ReleaseStageEnvResources(&record, nullptr);
  EXPECT_EQ(record.textures[0], nullptr);
  EXPECT_EQ(allocator.LiveBlocks(), 0) << "the release dropped the kept textures";
  ClearEnvResourceRecord(nullptr);
}

TEST(StageEnvResourcesTest, SettersKeepValuesBesideTheirDifferenceAndReleaseRestoresDefaults) {
  TestAllocator allocator;
  // This record lives in allocator memory, so the release near the end is given the same allocator
  // and frees the block as well.
  void* memory = allocator.AllocAligned(sizeof(StageEnvResources), 16, kGameWorkTag);
  auto* record = new (memory) StageEnvResources();
  const StageEnvWaterDefinition definition{100.0f, 50.0f, 2.0f};
  record->definition = &definition;
  SetWaterHeightA(record, 130.0f);
  EXPECT_FLOAT_EQ(record->heightA, 130.0f);
  EXPECT_FLOAT_EQ(record->heightARelative, 30.0f);
  SetWaterHeightB(record, -4.0f);
  EXPECT_FLOAT_EQ(record->heightB, 0.1f) << "raised to 0.1";
  // The difference is taken from the raised height: 0.1 - 50 = -49.9, not -4 - 50 = -54.
  EXPECT_FLOAT_EQ(record->heightBRelative, 0.1f - 50.0f);
  // The scroll already is 0 by default, so setting 0 again must return before touching the
  // difference; the planted 99 would be overwritten otherwise.
  record->scrollRelative = 99.0f;
  SetWaterScroll(record, 0.0f);
  EXPECT_FLOAT_EQ(record->scrollRelative, 99.0f) << "an unchanged value writes nothing";
  const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  SetEnvRecordColour(record, colour);
  EXPECT_FLOAT_EQ(record->colour[2], 0.3f);
  record->flags = 7;
  record->scale[0] = 5.0f;
  StageSettings settings;
  settings.envResources = record;
  ReleaseSettingsEnvResources(&settings);  // settings without a heap: the record is only reset
  // The settings let go of the record, but its block is still allocated, so the reads below are
  // valid and the test has to free it itself.
  EXPECT_EQ(settings.envResources, nullptr);
  EXPECT_FLOAT_EQ(record->heightA, kStageEnvWaterHeight);
  EXPECT_FLOAT_EQ(record->heightB, kStageEnvWaterHeight);
  EXPECT_FLOAT_EQ(record->scale[0], 1000.0f);
  EXPECT_FLOAT_EQ(record->scale[1], 15.0f);
  EXPECT_EQ(record->flags, 0u);
  EXPECT_EQ(record->definition, nullptr);
  ReleaseStageEnvResources(record, &allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  SetWaterHeightA(nullptr, 1.0f);
  ReleaseStageEnvResources(nullptr, &allocator);
}

}  // namespace
