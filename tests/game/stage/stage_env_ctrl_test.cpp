// The environment controllers: blend lengths and factors, requests and
// restarts, the time of day's angle wrap, the sets each controller chooses
// (the grid only on battle stages, the zero set for stray ids), the
// member-wise blend and the environment table rows.

#include "game/stage/stage_env_ctrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/tables/xls_binary.h"
#include "game/stage/stage_layout.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// A stage root whose set 0 holds the layout and settings; set k's ambient
// red is k so a test can tell which set is in force.
class StageEnvCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.sets[0].layout = &layout_;
    root_.sets[0].settings = &settings_;
    // Stage number 5 makes the time and weather controllers use their grid of sets, which starts
    // at set 5. Tests that need the other behaviour overwrite this number.
    root_.stageNumber[0] = 5;
    root_.setCount = 1;
    root_.defaultSet = 0;
    // BlendLightParamSet and CopySysDmgZoneParamSets take no settings or layout argument; they
    // find this fixture's data through the installed root.
    InstallStageRoot(&root_);
    for (int32_t i = 0; i < kStageParamSetCount; ++i) {
      LightParamSet::Init(&settings_.paramSets[i]);
      settings_.paramSets[i].ambient[0] = static_cast<float>(i);
    }
    settings_.time = &time_;
    settings_.weather = &weather_;
    time_.Reset();
    weather_.Reset();
  }
  // The installed root is a global pointer to a member of this fixture, so it has to be cleared
  // before the fixture is destroyed.
  void TearDown() override { InstallStageRoot(nullptr); }
  void SetHeaderWord(uint32_t offset, uint16_t value) { std::memcpy(layout_.header + offset, &value, 2); }

  StageLayout layout_;
  StageSettings settings_;
  StageRoot root_;
  // Both controllers keep company with settings_ by address, so they are declared after it:
  // members are built in declaration order and destroyed in reverse.
  CTimeEnvCtrl time_{&settings_};
  CWeatherEnvCtrl weather_{&settings_};
};

TEST_F(StageEnvCtrlTest, ABlendOfNFramesReportsSettledOnItsUpdateAfterTheFactorReachesOne) {
  struct Case {
    int32_t length;  // the blend length of the set being left
    int32_t frames;  // the frames it blends over
  };
  // The first number goes into the set being left, the second is how many updates the blend then
  // takes. A length of 0 does not mean an instant change: it blends over 2 frames.
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{0, 2}}) {
    SCOPED_TRACE(c.length);
    CLocationEnvCtrl location(&settings_);
    location.Reset();
    settings_.paramSets[1].extra = c.length;  // location 0
    settings_.paramSets[3].extra = 9;         // the target's length is not used
    ASSERT_TRUE(location.Request(0, true));
    EXPECT_FLOAT_EQ(location.currentSet.ambient[0], 1.0f);
    // Passing false only records the target. The blend starts at BeginPending, which is why the
    // state is still settled on the next line.
    ASSERT_TRUE(location.Request(2, false));
    EXPECT_EQ(location.state, kEnvCtrlSettled) << "a request alone begins nothing";
    ASSERT_TRUE(location.BeginPending());
    // With length 3 the red runs 1.667, 2.333, 3.0 from set 1 to set 3. The update that reaches
    // 3.0 still returns false; only the one after it reports settled and moves currentId.
    for (int32_t f = 1; f <= c.frames; ++f) {
      EXPECT_FALSE(location.Update(1.0f));
      const float t = static_cast<float>(f) / static_cast<float>(c.frames);
      EXPECT_NEAR(location.currentSet.ambient[0], 1.0f + 2.0f * t, 1e-5f);
    }
    EXPECT_TRUE(location.Update(1.0f));
    EXPECT_EQ(location.currentId, 2);
    EXPECT_EQ(location.state, kEnvCtrlSettled);
    EXPECT_FLOAT_EQ(location.currentSet.ambient[0], 3.0f);
    EXPECT_TRUE(location.Update(1.0f));
  }
}

TEST_F(StageEnvCtrlTest, ARequestForTheTargetIsRefusedAndASecondBeginRestartsFromTheHalfBlendedSet) {
  CLocationEnvCtrl location(&settings_);
  location.Reset();
  settings_.paramSets[1].extra = 4;
  location.Request(0, true);
  // Location 0 is already in force, so asking for it again is refused and leaves nothing for
  // BeginPending to start.
  EXPECT_FALSE(location.Request(0, false));
  EXPECT_FALSE(location.BeginPending());
  ASSERT_TRUE(location.Request(2, false));
  ASSERT_TRUE(location.BeginPending());
  // Set 1 gives a length of 4, so two updates reach weight 0.5: 1 + (3 - 1) * 0.5 = 2.
  location.Update(1.0f);
  location.Update(1.0f);  // half way: ambient 2
  ASSERT_NEAR(location.currentSet.ambient[0], 2.0f, 1e-5f);
  ASSERT_TRUE(location.Request(3, false));  // location 3 is set 4
  ASSERT_TRUE(location.BeginPending());
  // The new blend starts from the half-blended current set and not from set 1 or set 3, so the
  // light does not jump when a target changes midway.
  EXPECT_NEAR(location.fromSet.ambient[0], 2.0f, 1e-5f);
  // A blended set carries its target's length: set 3's 0, so 2 frames.
  EXPECT_FLOAT_EQ(location.total, 2.0f);
  // One of two frames from red 2 towards set 4's red 4 gives 3.
  location.Update(1.0f);
  EXPECT_NEAR(location.currentSet.ambient[0], 3.0f, 1e-5f);
}

TEST_F(StageEnvCtrlTest, TheTimeOfDaysSunTurnsDownwardsTheLongWayRound) {
  LightParamSet from;
  LightParamSet to;
  LightParamSet::Init(&from);
  LightParamSet::Init(&to);
  from.light0.yaw = 10.0f;
  to.light0.yaw = 20.0f;
  from.light1.yaw = 10.0f;
  to.light1.yaw = 20.0f;
  LightParamSet out;
  // Turning downwards from 10 to 20 covers 350 degrees, so half way is 10 - 175 = -165. At weight
  // 1 the result is 20 itself, not the equivalent -340.
  for (const auto& [t, wrapped] : {std::pair{0.0f, 10.0f}, {0.5f, -165.0f}, {1.0f, 20.0f}}) {
    BlendLightParamSet(&out, from, to, t, true);
    EXPECT_NEAR(out.light0.yaw, wrapped, 1e-4f) << t;
    EXPECT_NEAR(out.light1.yaw, 10.0f + 10.0f * t, 1e-4f) << "only the first light wraps";
    BlendLightParamSet(&out, from, to, t, false);
    EXPECT_NEAR(out.light0.yaw, 10.0f + 10.0f * t, 1e-4f);
  }
  EXPECT_TRUE(time_.WrapsAngles());
  EXPECT_FALSE(weather_.WrapsAngles());
}

TEST_F(StageEnvCtrlTest, TimeAndWeatherChooseTheGridOnlyOnBattleStages) {
  // The weather goes first because the time controller's set index includes the weather's current
  // id: 5 + time * 3 + weather. Time 1 with weather 2 is therefore set 10, copied into currentSet
  // by the request.
  weather_.Request(static_cast<ENV_STG_WEATHER_LIGHT>(2), true);
  time_.Request(static_cast<STG_TIME_ID>(1), true);
  EXPECT_FLOAT_EQ(time_.currentSet.ambient[0], 5 + 1 * 3 + 2);
  EXPECT_FLOAT_EQ(weather_.GetParamSet(static_cast<ENV_STG_WEATHER_LIGHT>(1)).ambient[0], 5 + 3 + 1);
  EXPECT_FLOAT_EQ(weather_.GetParamSet(static_cast<ENV_STG_WEATHER_LIGHT>(7)).ambient[0], 5 + 3 + 0)
      << "a weather outside 0..2 reads as 0";
  root_.stageNumber[0] = 50;
  // The weather is still 2 here, so a grid lookup would give at least 5; red 0 for every id shows
  // that stage 50 does not use the grid.
  for (int32_t id = 0; id < 4; ++id) {
    EXPECT_FLOAT_EQ(time_.GetParamSet(static_cast<STG_TIME_ID>(id)).ambient[0], 0.0f);
    EXPECT_FLOAT_EQ(weather_.GetParamSet(static_cast<ENV_STG_WEATHER_LIGHT>(id % 3)).ambient[0], 0.0f);
  }
  root_.stageNumber[0] = 145;
  // Stage 145 uses the grid again, and time 3 with the weather still at 2 is set 5 + 9 + 2 = 16.
  EXPECT_FLOAT_EQ(time_.GetParamSet(static_cast<STG_TIME_ID>(3)).ambient[0], 5 + 9 + 2);
}

TEST_F(StageEnvCtrlTest, StrayIdsGiveTheZeroSetAndNeverReadPastTheSets) {
  // Set 0 has the same red as the zero set, so it gets a length of 7. If a stray id fell back to
  // set 0, the blend below would take 7 frames instead of 2.
  settings_.paramSets[0].extra = 7;
  CSpecialAreaEnvCtrl special(&settings_);
  special.Reset();
  special.Request(8, true);
  EXPECT_EQ(std::memcmp(&special.currentSet, &GetZeroLightParamSet(), 592), 0);
  // The zero set's blend length 0 means 2 frames.
  special.Request(9, false);
  special.BeginPending();
  EXPECT_FLOAT_EQ(special.total, 2.0f);

  // Special areas 0..7 take the location the layout's area setting names.
  layout_.areaSettings[3][1] = 2;
  // Two lookups are chained: special area 3 names location 2 in the layout, and location 2 is set
  // 2 + 1 = 3.
  EXPECT_FLOAT_EQ(special.GetParamSet(3).ambient[0], 3.0f);

  CLocationEnvCtrl location(&settings_);
  location.Reset();
  EXPECT_FLOAT_EQ(location.GetParamSet(40).ambient[0], 0.0f);
  EXPECT_EQ(location.GetParamSet(40).extra, 0) << "past the sets: the zero set, not set 41";
  // An unchecked weather id in the time's index stays inside the sets.
  weather_.currentId = 200;
  // The index would be 5 + 3 * 3 + 200 = 214. Comparing addresses shows that the shared zero set
  // itself is returned, not some set with equal values.
  EXPECT_EQ(&time_.GetParamSet(static_cast<STG_TIME_ID>(3)), &GetZeroLightParamSet());

  CSysDmgZoneEnvCtrl zone(&settings_);
  zone.Reset();
  // Zone id 2 is set 29 + 2 = 31, the last of the three sets that CopySysDmgZoneParamSets fills.
  EXPECT_FLOAT_EQ(zone.GetParamSet(static_cast<STG_SYSDMGZONE_ENV>(2)).ambient[0], 31.0f);
  time_.currentSet.ambient[0] = 77.0f;
  // Id 3 has no set of its own: it gives the time controller's current set, so the value written
  // just above comes back.
  EXPECT_FLOAT_EQ(zone.GetParamSet(static_cast<STG_SYSDMGZONE_ENV>(3)).ambient[0], 77.0f);
}

TEST_F(StageEnvCtrlTest, TheSkyAndWaterGroupsBlendOnlyOnStagesThatHaveThem) {
  LightParamSet from;
  LightParamSet to;
  LightParamSet::Init(&from);
  LightParamSet::Init(&to);
  from.sky[0] = 0.0f;
  to.sky[0] = 10.0f;
  from.water.colours[0] = 0.0f;
  to.water.colours[0] = 10.0f;
  from.water.strengthClass = 4;
  to.water.strengthClass = -1;
  from.indexA = 3;
  to.indexA = -1;
  from.indexB = 3;
  to.indexB = 6;
  to.extra = 12;
  LightParamSet out;
  // The layout's header words are still unset, so sky and water are taken whole from the target
  // (10) even at weight 0.5; a blend would give 5.
  BlendLightParamSet(&out, from, to, 0.5f, false);
  EXPECT_FLOAT_EQ(out.sky[0], 10.0f) << "without the layout's sky word the target's group";
  EXPECT_FLOAT_EQ(out.water.colours[0], 10.0f);
  SetHeaderWord(kLayoutSkyBlendWord, 1);
  SetHeaderWord(kLayoutWaterWord, 1);
  BlendLightParamSet(&out, from, to, 0.5f, false);
  EXPECT_FLOAT_EQ(out.sky[0], 5.0f);
  EXPECT_FLOAT_EQ(out.water.colours[0], 5.0f);
  // Indices are not interpolated. The target's index is taken at whatever weight, unless it is -1,
  // in which case the one being left stays: 4 to -1 gives 4, while indexB's 3 to 6 gives 6.
  EXPECT_EQ(out.water.strengthClass, 4) << "a target without an index keeps the one left";
  EXPECT_EQ(out.indexA, 3);
  EXPECT_EQ(out.indexB, 6);
  EXPECT_EQ(out.extra, 12);
  BlendLightParamSet(&out, from, to, 3.0f, false);
  EXPECT_FLOAT_EQ(out.sky[0], 10.0f) << "t is clamped";
}

TEST_F(StageEnvCtrlTest, TheBlendsEndsAndIndicesFollowTheirRules) {
  // Both words are needed for the shared expectations below: without them the sky and water would
  // jump to the target, and the 0.5 row would read 4 instead of 3.
  SetHeaderWord(kLayoutSkyBlendWord, 1);
  SetHeaderWord(kLayoutWaterWord, 1);
  struct Case {
    float weight;
    float from, to;      // ambient red, the sky's and the water's first colour
    int32_t fromIndex, toIndex;
    float blended;
    int32_t index;
  };
  const Case cases[] = {
      // A value far from its target still lands on it at weight 1, and
      // stays on the start at weight 0.
      {1.0f, 1.0e8f, 1.0f, 3, -1, 1.0f, 3},
      {0.0f, 1.0f, 1.0e8f, -1, 5, 1.0f, 5},
      {0.5f, 2.0f, 4.0f, -1, -1, 3.0f, -1},
      {-2.0f, 2.0f, 4.0f, 7, 9, 2.0f, 9},   // weight clamped to 0
      {5.0f, 2.0f, 4.0f, 7, 0, 4.0f, 0},    // and to 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "weight " << c.weight << " from " << c.from);
    LightParamSet from;
    LightParamSet to;
    LightParamSet::Init(&from);
    LightParamSet::Init(&to);
    from.ambient[0] = from.sky[5] = from.water.colours[0] = from.light2.yaw = c.from;
    to.ambient[0] = to.sky[5] = to.water.colours[0] = to.light2.yaw = c.to;
    from.indexA = from.indexB = from.water.directionIndex = c.fromIndex;
    to.indexA = to.indexB = to.water.directionIndex = c.toIndex;
    LightParamSet out;
    BlendLightParamSet(&out, from, to, c.weight, true);
    // The comparison is exact on purpose. In float, 1e8 + (1 - 1e8) * 1 comes out as 0 and not 1,
    // so the end points have to be met without that rounding loss.
    EXPECT_EQ(out.ambient[0], c.blended);
    EXPECT_EQ(out.sky[5], c.blended);
    EXPECT_EQ(out.water.colours[0], c.blended);
    // The wrap is requested for this blend, yet from 2 to 4 at weight 0.5 this yaw must be 3;
    // wrapped downwards it would be -177.
    EXPECT_EQ(out.light2.yaw, c.blended) << "only the first light's yaw wraps";
    EXPECT_EQ(out.indexA, c.index);
    EXPECT_EQ(out.indexB, c.index);
    EXPECT_EQ(out.water.directionIndex, c.index);
  }
}

TEST_F(StageEnvCtrlTest, AnEnvironmentTableRowFillsTheFogPlaneAndHdrValues) {
  std::vector<uint8_t> kinds(27, 7);
  kinds[26] = 1;
  kinds[3] = 1;  // a column of another kind reads 0
  datawriters::XLTableWriter writer(kinds);
  std::vector<datawriters::XLCell> row;
  // Each float column holds its own number plus 0.5, so an expected value names its source: 2.5 in
  // viewRecord0[0] comes from column 2. Column 3 holds an integer, which reads as 0 where a float
  // is wanted.
  for (int32_t c = 0; c < 26; ++c) row.emplace_back(c == 3 ? datawriters::XLCell(5) : datawriters::XLCell(c + 0.5f));
  row.emplace_back(30);
  writer.AddRow(row);
  const std::vector<uint8_t> image = writer.Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  LightParamSet set;
  // The garbage fill makes the later zeros and the -1 meaningful: a field the loader left
  // untouched would keep the 0x55 pattern.
  std::memset(&set, 0x55, sizeof(set));
  LoadLightParamSetRow(&table, 0, &set);
  EXPECT_FLOAT_EQ(set.viewRecord0[4], 0.5f);
  EXPECT_FLOAT_EQ(set.viewRecord0[0], 2.5f);
  EXPECT_FLOAT_EQ(set.viewRecord0[1], 0.0f);
  EXPECT_FLOAT_EQ(set.planeValues[7], 13.5f);
  EXPECT_FLOAT_EQ(set.hdr[8], 14.5f);
  EXPECT_FLOAT_EQ(set.hdr[3], 0.0f) << "not a column's: reset";
  EXPECT_FLOAT_EQ(set.hdr[6], 25.5f);
  EXPECT_EQ(set.extra, 30);
  EXPECT_EQ(set.indexA, -1);
  LoadLightParamSetRow(&table, 4, &set);
  EXPECT_EQ(set.extra, 0) << "a row past the table reads 0";
  table.Detach();

  // The last column read as a float is no count: extra stays 0.
  std::vector<uint8_t> floats(27, 7);
  datawriters::XLTableWriter floatWriter(floats);
  std::vector<datawriters::XLCell> floatRow;
  for (int32_t c = 0; c < 27; ++c) floatRow.emplace_back(30.0f);
  floatWriter.AddRow(floatRow);
  const std::vector<uint8_t> floatImage = floatWriter.Build();
  ASSERT_TRUE(table.Attach(floatImage.data(), static_cast<uint32_t>(floatImage.size())));
  LoadLightParamSetRow(&table, 0, &set);
  EXPECT_EQ(set.extra, 0);
  // Column 25 arriving as 30 proves that the row was read, so the 0 in extra comes from the last
  // column's kind and not from a failed lookup.
  EXPECT_FLOAT_EQ(set.hdr[6], 30.0f);
  table.Detach();
}

TEST_F(StageEnvCtrlTest, TheSystemDamageZoneSetsAreCopiedIntoTheActiveSettings) {
  LightParamSet sets[3];
  for (int32_t i = 0; i < 3; ++i) {
    LightParamSet::Init(&sets[i]);
    // Green is used because the fixture's red already holds each set's number. Sets 0..2 land in
    // 29..31, and set 28 keeping green 0 shows that the copy does not start early.
    sets[i].ambient[1] = 100.0f + static_cast<float>(i);
  }
  CopySysDmgZoneParamSets(sets);
  EXPECT_FLOAT_EQ(settings_.paramSets[29].ambient[1], 100.0f);
  EXPECT_FLOAT_EQ(settings_.paramSets[31].ambient[1], 102.0f);
  EXPECT_FLOAT_EQ(settings_.paramSets[28].ambient[1], 0.0f);
}

}  // namespace
