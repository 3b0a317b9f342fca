// The stage wind's frame step: the gust multipliers a level's variation
// allows, the half-cosine ease between gust targets, the turns a row's
// jitter allows, the short fixed gusts of the fixed-wind game modes, and
// the presets the views' weather modes choose.

#include "game/stage/stage_wind_update.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/shared_random.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_wind.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// The service hooks below capture nothing, so the values they report have to live at file scope.
// SetUp resets them before each test.
uint32_t g_modeFlags = 0;
bool g_secondView = false;

class StageWindUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_modeFlags = 0;
    g_secondView = false;
    services_->gameModeFlags = [] { return g_modeFlags; };
    services_->secondViewActive = [] { return g_secondView; };
    // A fixed seed makes the random draws, and so the range checks on them, the same on every run.
    SetRandomSeed(77);
  }
  ScopedStageServices services_;
};

// Forces a new gust on the next step.
void Expire(StageWindGust* gust) {
  // With time and duration both zero, even a step of 0 seconds finds the gust finished and draws a
  // new one.
  gust->gustTime = 0.0f;
  gust->gustDuration = 0.0f;
}

// The multiplier is recovered by dividing the drawn target by the level's own strength, so a level
// of strength zero cannot be listed here. Levels 1 and 3 have no variation and must give exactly
// their strength.
TEST_F(StageWindUpdateTest, ALevelsGustsStayWithinItsVariation) {
  struct Case {
    int32_t level;
    float low;
    float high;
  };
  const Case cases[] = {{4, 0.55f, 1.45f}, {3, 1.0f, 1.0f}, {1, 1.0f, 1.0f}, {9, 0.55f, 1.45f} /* level 4 mod 5 */};
  for (const Case& c : cases) {
    StageWindGust gust;
    const float strength = GetStageWindLevel(c.level).strength;
    // Both bounds start outside the possible range, so the first draw replaces them.
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int32_t i = 0; i < 400; ++i) {
      Expire(&gust);
      StepStageWindGust(&gust, c.level, 0, 0.0f);
      const float multiplier = gust.targetStrength / strength;
      lowest = std::fmin(lowest, multiplier);
      highest = std::fmax(highest, multiplier);
      ASSERT_GE(gust.gustDuration, 0.1f) << "a drawn duration is never below 0.1 s";
      // The fade takes less than 0.6 of the gust, which always leaves time for the ease after it.
      // The small term allows for float rounding.
      ASSERT_LT(gust.gustFade, gust.gustDuration * 0.6f + 1e-6f);
    }
    EXPECT_GE(lowest, c.low) << c.level;
    // The upper bound is exclusive for a real range. Where the range is the single value 1, a
    // little room is added so that 1 itself passes.
    EXPECT_LT(highest, c.high + (c.high == 1.0f ? 1e-6f : 0.0f)) << c.level;
    // Level 9 wraps to 4, so both rows of the table with a 0.9 wide range are checked for spread.
    if (c.level % 5 == 4) {
      EXPECT_GT(highest - lowest, 0.5f) << "the draws spread over the range";
    }
  }
}

TEST_F(StageWindUpdateTest, TheStrengthHoldsThroughTheFadeThenEasesAlongHalfACosine) {
  StageWindGust gust;
  gust.previousStrength = 100.0f;
  gust.targetStrength = 300.0f;
  gust.gustDuration = 1.0f;
  gust.gustFade = 0.2f;
  gust.directionPeriod = 100.0f;  // no turn in this test
  gust.gustTime = 0.0f;
  // After 0.1 s the gust is still within its 0.2 s fade, so the previous strength holds.
  StepStageWindGust(&gust, 2, 0, 0.1f);
  EXPECT_FLOAT_EQ(gust.strength, 100.0f) << "inside the fade";
  StepStageWindGust(&gust, 2, 0, 0.5f);  // t = (0.6 - 0.2) / 0.8 = 0.5
  // At t = 0.5 the ease (1 - cos(pi * t)) / 2 is one half, which gives 100 + 0.5 * 200 = 200.
  EXPECT_NEAR(gust.strength, 200.0f, 1e-3f);
  EXPECT_NEAR(gust.windVector.z, 200.0f, 1e-3f) << "direction (0, 0, 1) times the strength";
  // The gust ends: the next starts from the old target, which this frame
  // still blows.
  StepStageWindGust(&gust, 2, 0, 0.5f);
  EXPECT_FLOAT_EQ(gust.previousStrength, 300.0f);
  EXPECT_FLOAT_EQ(gust.strength, 300.0f);
  // The gust ran to 1.1 s of its 1.0 s. The extra 0.1 s is dropped and not carried into the next
  // gust.
  EXPECT_FLOAT_EQ(gust.gustTime, 0.0f);
}

TEST_F(StageWindUpdateTest, OnlyRowEightTurnsAndByAtMostAQuarterTurnEitherWay) {
  for (int32_t row = 0; row < 8; ++row) {
    StageWindGust gust;
    // A step of 0 seconds is enough to make a new gust choose its direction.
    StepStageWindGust(&gust, 1, row, 0.0f);
    const hxgl::S_VECTOR4 still = gust.currentDirection;
    StageWindGust again;
    again.directionTime = 0.0f;
    // The two gusts draw at different points of the random sequence, so equal directions show that
    // rows 0 to 7 ignore the draw.
    StepStageWindGust(&again, 1, row, 0.0f);
    EXPECT_FLOAT_EQ(again.currentDirection.x, still.x) << row;
    EXPECT_FLOAT_EQ(again.currentDirection.z, still.z) << row;
    EXPECT_FLOAT_EQ(again.currentDirection.y, 0.0f) << "no jitter, no tilt";
  }
  float widest = 0.0f;
  for (int32_t i = 0; i < 400; ++i) {
    // A new gust each time makes every turn start from the row's base direction, so the angles do
    // not add up.
    StageWindGust gust;
    StepStageWindGust(&gust, 1, 8, 0.0f);
    const hxgl::S_VECTOR4& d = gust.currentDirection;
    // The angle is measured from +z, the base direction of row 8, with +x at a positive quarter
    // turn.
    const float angle = std::atan2(d.x, d.z);
    ASSERT_LE(std::fabs(angle), hxgl::kHalfPi + 1e-4f);
    widest = std::fmax(widest, std::fabs(angle));
  }
  EXPECT_GT(widest, 1.0f) << "row 8's jitter reaches well past a quarter of its range";
}

TEST_F(StageWindUpdateTest, FixedWindModesMakeShortWeakGustsAndAQuarterTurn) {
  for (uint32_t flag : {0x20u, 0x40u}) {
    g_modeFlags = flag;
    // The seed changes with each draw, so finding it unchanged at the end shows that these modes
    // use no random numbers.
    const uint32_t seed = GetRandomSeed();
    StageWindGust gust;
    StepStageWindGust(&gust, 4, 8, 0.0f);
    EXPECT_FLOAT_EQ(gust.gustDuration, 0.05f);
    EXPECT_FLOAT_EQ(gust.gustFade, 0.015f);
    // Level 4 has strength 1000, and the fixed multiplier of 0.01 brings it down to 10.
    EXPECT_FLOAT_EQ(gust.targetStrength, 1000.0f * 0.01f);
    EXPECT_FLOAT_EQ(gust.directionPeriod, 0.05f);
    EXPECT_NEAR(gust.currentDirection.x, 1.0f, 1e-4f) << "row 8 turned by pi/2";
    EXPECT_NEAR(gust.currentDirection.z, 0.0f, 1e-4f);
    EXPECT_EQ(GetRandomSeed(), seed) << "nothing drawn";
  }
}

// Adds an active stage with one set, because the wind step gets the weather modes from the active
// stage's settings and not from its arguments.
class StageWindWeatherTest : public StageWindUpdateTest {
 protected:
  void SetUp() override {
    StageWindUpdateTest::SetUp();
    root_.sets[0].settings = &settings_;
    root_.stageNumber[0] = 5;
    root_.setCount = 1;
    root_.defaultSet = 0;
    // The root points at the fixture's own members, so TearDown takes it out again before they are
    // destroyed.
    InstallStageRoot(&root_);
    wind_ = CreateStageWind(&allocator_);
    ASSERT_NE(wind_, nullptr);
  }
  void TearDown() override {
    DestroyStageWind(wind_, &allocator_);
    InstallStageRoot(nullptr);
  }
  TestAllocator allocator_;
  StageSettings settings_;
  StageRoot root_;
  StageWind* wind_ = nullptr;
};

TEST_F(StageWindWeatherTest, StrongWeatherBlowsPresetFourAndOtherWeatherReturnsToCalm) {
  for (int32_t mode : {5, 12, 18, 20}) {
    settings_.viewAmbientKind[0] = mode;
    // Four passes of 0.5 s each give the clock value of 2 checked after the loop.
    UpdateStageWind(wind_, 0.5f);
    EXPECT_EQ(wind_->preset[0], 4) << mode;
    EXPECT_EQ(wind_->direction[0], 2) << mode;
    EXPECT_EQ(wind_->preset[1], kStageWindNoPreset) << "view 1 waits for split view";
  }
  EXPECT_FLOAT_EQ(wind_->time, 2.0f);
  settings_.viewAmbientKind[0] = 1;
  // With 50 s timers neither the gust nor the turn could end within the next step, so a new calm
  // gust can only come from the change of preset.
  wind_->gusts[0].gustDuration = 50.0f;
  wind_->gusts[0].directionPeriod = 50.0f;
  UpdateStageWind(wind_, 0.25f);
  EXPECT_EQ(wind_->preset[0], 0);
  EXPECT_EQ(wind_->direction[0], 8);
  EXPECT_FLOAT_EQ(wind_->gusts[0].gustTime, 0.0f) << "the timers were set so a calm gust starts at once";
  EXPECT_FLOAT_EQ(wind_->gusts[0].directionTime, 0.0f);
  // Level 0 has strength zero, so whatever multiplier is used the target is still air.
  EXPECT_FLOAT_EQ(wind_->gusts[0].targetStrength, 0.0f);
  EXPECT_FLOAT_EQ(wind_->gust[0].baseStrength, 0.5f) << "the engine gusts back to preset 0";
  // Calm already: the timers run on.
  UpdateStageWind(wind_, 0.01f);
  // The preset is already 0, so the timers are not reset again. Resetting them on every frame
  // would keep a calm gust from ever running.
  EXPECT_FLOAT_EQ(wind_->gusts[0].gustTime, 0.01f);
  g_secondView = true;
  settings_.viewAmbientKind[1] = 20;
  UpdateStageWind(wind_, 0.01f);
  // Once the second view is active, its own weather mode picks its preset.
  EXPECT_EQ(wind_->preset[1], 4);
  // A null wind is accepted and the step does nothing.
  UpdateStageWind(nullptr, 1.0f);
}

}  // namespace
