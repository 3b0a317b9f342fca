// The stage wind: a fresh record always takes its first preset, a repeated
// preset changes nothing, the wind vectors of the presets and directions,
// and the set-up and release of the views' grass winds.

#include "game/stage/stage_wind.h"

#include <gtest/gtest.h>

#include "engine/scene/nature/grass_wind.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_settings.h"
#include "tests/support/test_allocator.h"

namespace {

TEST(StageWindTest, AFreshRecordTakesItsFirstPresetAndARepeatChangesNothing) {
  TestAllocator allocator;
  StageWind* wind = CreateStageWind(&allocator);
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(allocator.Tags().back().kind, 41u);
  // The empty marks differ from every real preset and direction, so the first call below cannot be
  // mistaken for a repeat.
  EXPECT_EQ(wind->preset[0], kStageWindNoPreset);
  EXPECT_EQ(wind->direction[1], kStageWindNoDirection);
  EXPECT_FLOAT_EQ(wind->scales[1][5], 1.0f);
  ApplyWindPreset(wind, 0, 4, 2);
  EXPECT_EQ(wind->preset[0], 4);
  // The arguments are view, preset and direction. Preset 4 has strength 1000 and direction 2
  // points along +x, which gives this vector.
  EXPECT_FLOAT_EQ(wind->vector[0].x, 1000.0f);
  EXPECT_FLOAT_EQ(wind->gust[0].baseStrength, 1.5f);
  EXPECT_FLOAT_EQ(wind->gust[0].direction.x, 1.0f) << "turned at once";
  // A scale of 3 serves as a marker: it survives a repeated preset and goes back to 1 when a
  // different one is applied.
  wind->scales[0][0] = 3.0f;
  ApplyWindPreset(wind, 0, 4, 2);
  EXPECT_FLOAT_EQ(wind->scales[0][0], 3.0f) << "the same preset and direction change nothing";
  ApplyWindPreset(wind, 0, 0, 8);
  EXPECT_FLOAT_EQ(wind->scales[0][0], 1.0f);
  EXPECT_FLOAT_EQ(wind->gust[0].baseStrength, 0.5f);
  // A preset past the table is stored but leaves the gusts as they were.
  ApplyWindPreset(wind, 0, 7, 1);
  EXPECT_EQ(wind->preset[0], 7);
  EXPECT_FLOAT_EQ(wind->gust[0].baseStrength, 0.5f);
  // View 3 is out of range, and the call has to return without touching the record.
  ApplyWindPreset(wind, 3, 1, 1);  // no such view
  DestroyStageWind(wind, &allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(StageWindTest, TheWindVectorIsTheDirectionTimesThePresetsStrength) {
  for (int32_t d = 0; d < kStageWindDirections; ++d) {
    const hxgl::S_VECTOR4 calm = GetStageWindColour(0, d);
    EXPECT_EQ(calm.x * calm.x + calm.y * calm.y + calm.z * calm.z, 0.0f) << "preset 0 is still air";
  }
  // Directions 0 and 8 share the same base vector along +z, so both give preset 2's strength of
  // 300 there.
  const hxgl::S_VECTOR4 first = GetStageWindColour(2, 0);
  const hxgl::S_VECTOR4 last = GetStageWindColour(2, 8);
  EXPECT_FLOAT_EQ(first.z, 300.0f);
  EXPECT_FLOAT_EQ(last.z, first.z);
  EXPECT_FLOAT_EQ(last.x, first.x);
  // Presets repeat after 5 and directions after 9: 6 becomes 1 and 11 becomes 2, which is strength
  // 100 along +x.
  const hxgl::S_VECTOR4 wrapped = GetStageWindColour(6, 11);  // preset 1, direction 2
  EXPECT_FLOAT_EQ(wrapped.x, 100.0f);
  EXPECT_FLOAT_EQ(wrapped.w, 0.0f);
  // Both values of -1 wrap to the last entries, preset 4 and direction 8, giving 1000 along +z.
  const hxgl::S_VECTOR4 negative = GetStageWindColour(-1, -1);  // wraps, never reads before the tables
  EXPECT_FLOAT_EQ(negative.z, 1000.0f);
  EXPECT_FLOAT_EQ(GetStageTreeWindParams()[3], 100.0f);
  EXPECT_FLOAT_EQ(GetStageTreeWindParams()[kStageTreeWindParams - 1], 3.0f);
}

TEST(StageWindTest, SetUpMakesEachViewsGrassWindAndReleaseGivesThemBack) {
  TestAllocator allocator;
  StageWind* wind = CreateStageWind(&allocator);
  ASSERT_NE(wind, nullptr);
  SetUpStageWind(wind, &allocator);
  ASSERT_NE(wind->grassWind[0], nullptr);
  ASSERT_NE(wind->grassWind[1], nullptr);
  // The three blocks are the record itself and one grass wind for each of the two views.
  EXPECT_EQ(allocator.LiveBlocks(), 3);
  StageSettings settings;
  // Settings without a wind answer null, and so does a view past the second one below.
  EXPECT_EQ(GetGrassWind(&settings, 0), nullptr);
  settings.wind = wind;
  EXPECT_EQ(GetGrassWind(&settings, 1), wind->grassWind[1]);
  EXPECT_EQ(GetGrassWind(&settings, 2), nullptr);
  // A second set-up releases the first winds before making new ones.
  SetUpStageWind(wind, &allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 3);
  // A preset is set first so that the release can be seen to clear it.
  ApplyWindPreset(wind, 1, 3, 4);
  ReleaseStageWind(wind);
  // Release gives back the grass winds only. The record stays allocated and usable until it is
  // destroyed.
  EXPECT_EQ(allocator.LiveBlocks(), 1);
  EXPECT_EQ(wind->preset[1], kStageWindNoPreset);
  EXPECT_EQ(wind->allocator, nullptr);
  allocator.RefuseAllocation(1);
  EXPECT_EQ(CreateStageWind(&allocator), nullptr);
  // Destroying a record that was already released must not free its grass winds a second time.
  DestroyStageWind(wind, &allocator);
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(StageWindTest, TheEnvironmentStepMovesTheWindsClock) {
  TestAllocator allocator;
  StageWind* wind = CreateStageWind(&allocator);
  ASSERT_NE(wind, nullptr);
  SetUpStageWind(wind, &allocator);
  StageSettings settings;
  settings.wind = wind;
  UpdateStageEnvironment(&settings, 0.5f);
  UpdateStageEnvironment(&settings, 0.25f);
  // The clock adds up the steps, 0.5 + 0.25 = 0.75, and the gusts of the second view advance by
  // the same amount.
  EXPECT_FLOAT_EQ(wind->time, 0.75f);
  EXPECT_FLOAT_EQ(wind->gust[1].totalTime, 0.75f);
  EXPECT_FLOAT_EQ(wind->grassWind[0]->direction.z, 1.0f) << "the grass wind follows its gusts";
  DestroyStageWind(wind, &allocator);
}

}  // namespace
