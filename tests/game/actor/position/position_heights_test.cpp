/*
 * Checks how an actor's position tracks the ground, ceiling and grid heights around it, along with
 * the surface id, slope and tilt. The fixture tests route the three height queries of the actor
 * services to one shared stage record: a test sets the answers there, calls UpdateHeights, then
 * compares the getters with what the queries recorded. The plain tests install no stage and check
 * construction, defaults, angle math, landing and the ceiling on values set directly.
 */
#include "game/actor/position/act_func_position_height.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/position/act_module_position_m_col.h"
#include "tests/support/scoped_services.h"

namespace {

using HeightPosition = CActModulePositionHeightTmpl<CActModulePositionBase>;

// The stage behind the three height queries: what it answers and what it
// was asked.
struct HeightStage {
  float top = 30000.0f;
  float ground = 40.0f;
  hxgl::S_VECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
  int32_t kind = 7;
  float grid = 0.0f;
  int32_t fullQueries = 0;
  float probeY = 0.0f;
};

// The lambdas in SetUp capture nothing, so they reach the stage through this function instead of
// through the fixture.
HeightStage& Stage() {
  static HeightStage stage;
  return stage;
}

class PositionHeightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static stage outlives each test; without this reset, fullQueries and changed answers
    // would carry over into the next one.
    Stage() = HeightStage{};
    services_->topCollisionHeightAt = [](const hxgl::S_VECTOR4*) {
      // Only the ceiling query counts, so one full refresh adds one rather than one per service.
      ++Stage().fullQueries;
      return Stage().top;
    };
    services_->groundHeightAt = [](const hxgl::S_VECTOR4* probe, hxgl::S_VECTOR4* normal, int32_t* kind) {
      Stage().probeY = probe->y;
      *normal = Stage().normal;
      *kind = Stage().kind;
      return Stage().ground;
    };
    services_->stageGridHeightAt = [](const hxgl::S_VECTOR4*) { return Stage().grid; };
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  // Zero yaw faces +z; a yaw of pi/2 faces +x.
  const hxgl::S_VECTOR4 facingPlusZ_{0.0f, 0.0f, 0.0f, 0.0f};
};

TEST(PositionHeightRecordTest, ConstructionSetsTheHeightRecordInItsOrder) {
  alignas(16) static uint8_t block[sizeof(HeightPosition)];
  // Filling with a nonzero pattern exposes a field the constructor leaves unset, which zeroed
  // static storage would hide for the fields expected to be 0.
  memset(block, 0x7F, sizeof block);  // the block is not cleared beforehand
  auto* position = new (block) HeightPosition();
  const CActFuncPositionHeight& height = *position;
  EXPECT_EQ(height.GroundNormal.y, 1.0f);
  EXPECT_EQ(height.GroundNormal.w, 0.0f);
  EXPECT_EQ(height.GroundHeight, 0.0f);
  EXPECT_EQ(height.TopHeight, 0.0f);
  EXPECT_EQ(height.SlopeAlongFacing, 0.0f);
  EXPECT_EQ(height.GroundSurfaceId, -1);
  EXPECT_EQ(height.Updated, 0);
  EXPECT_EQ(height.LastQueryX, -1.0f);
  EXPECT_EQ(height.LastQueryZ, -1.0f);
  // An object made by placement new in a static block has to be destroyed by hand.
  position->~HeightPosition();
}

TEST(PositionHeightRecordTest, WithoutAStageTheGroundIsFlatAtZeroUnderNoCeiling) {
  HeightPosition position;
  const hxgl::S_VECTOR4 at{500.0f, 20.0f, 500.0f, 1.0f};
  const hxgl::S_VECTOR4 rotation{0.0f, 1.0f, 0.0f, 0.0f};
  position.UpdateHeights(&at, &rotation, 100.0f, 0.0f);
  EXPECT_EQ(position.GetCeilingHeight(), 30000.0f);
  EXPECT_EQ(position.GetGroundHeight(), 0.0f);
  EXPECT_EQ(position.GetGroundSurfaceId(), -1);
  EXPECT_EQ(position.GetGridHeight(), 0.0f);
  EXPECT_EQ(position.GetGroundNormal()->y, 1.0f);
  EXPECT_EQ(position.GetSlopeAlongFacing(), 0.0f);
}

TEST_F(PositionHeightTest, MovesOfAtMostATenthKeepTheQueryAndOnlyAddTheDelta) {
  // The normal leans towards +z, so its dot with the facing is +0.6 and the slope along that
  // facing comes out negative.
  Stage().normal = hxgl::S_VECTOR4{0.0f, 0.8f, 0.6f, 0.0f};  // rises towards -z
  HeightPosition position;
  hxgl::S_VECTOR4 at{100.0f, 0.0f, 100.0f, 1.0f};
  position.UpdateHeights(&at, &facingPlusZ_, 100.0f, 0.0f);
  EXPECT_EQ(Stage().fullQueries, 1);
  EXPECT_EQ(position.GetGroundHeight(), 40.0f);
  EXPECT_EQ(position.GetGroundSurfaceId(), 7);
  EXPECT_LT(position.GetSlopeAlongFacing(), 0.0f) << "facing +z is downhill";
  EXPECT_GT(position.GetGroundTilt(), 0.0f);
  EXPECT_TRUE(position.IsHeightUpdated());

  // The stage's answers change before the short move, so the old surface 7 and the negative slope
  // below prove that the earlier result was kept.
  Stage().normal = hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
  Stage().kind = 2;
  // Both axes move by 0.1, about 0.14 in a straight line, and the query is still kept: the limit
  // applies per axis, not to the distance.
  at.x = 100.0f + 0.1f;
  at.z = 100.0f - 0.1f;
  position.UpdateHeights(&at, &facingPlusZ_, 100.0f, 2.0f);
  EXPECT_EQ(Stage().fullQueries, 1) << "a move of 0.1 keeps the query";
  // The kept ground height of 40 is shifted by the delta of 2.
  EXPECT_EQ(position.GetGroundHeight(), 42.0f);
  EXPECT_EQ(position.GetGroundSurfaceId(), 7);
  EXPECT_LT(position.GetSlopeAlongFacing(), 0.0f);

  at.x = 100.0f + 0.11f;
  position.UpdateHeights(&at, &facingPlusZ_, 100.0f, 2.0f);
  EXPECT_EQ(Stage().fullQueries, 2) << "a move of 0.11 asks again";
  // A fresh query replaces the height and ignores the delta: 40, not 42 or 44.
  EXPECT_EQ(position.GetGroundHeight(), 40.0f);
  EXPECT_EQ(position.GetGroundSurfaceId(), 2);
  EXPECT_EQ(position.GetSlopeAlongFacing(), 0.0f);

  // The normal is now straight up and there is no sideways move, so only the last argument counts:
  // 40 + 1 = 41.
  position.MoveHeightsAlongSlope(0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(position.IsHeightUpdated());
  EXPECT_EQ(position.GetGroundHeight(), 41.0f);
  position.Reset();
  EXPECT_EQ(position.GetGroundSurfaceId(), -1);
  EXPECT_EQ(position.LastQueryX, -1.0f);
}

TEST_F(PositionHeightTest, TheGroundIsProbedFromTheLiftButNeverAboveTheCeiling) {
  HeightPosition position;
  const hxgl::S_VECTOR4 at{0.0f, 10.0f, 0.0f, 1.0f};
  Stage().top = 40.0f;  // 30 above the actor
  position.UpdateHeights(&at, &facingPlusZ_, 50.0f, 0.0f);
  // The lift would put the probe at 10 + 50 = 60, but the ceiling caps it at 40.
  EXPECT_EQ(Stage().probeY, 40.0f);
  EXPECT_EQ(position.GetCeilingHeight(), 40.0f);
  // Moving 1000 along x forces a new query; from the same spot the old ceiling would be kept.
  const hxgl::S_VECTOR4 away{1000.0f, 10.0f, 0.0f, 1.0f};
  Stage().top = 30000.0f;
  position.UpdateHeights(&away, &facingPlusZ_, 50.0f, 0.0f);
  EXPECT_EQ(Stage().probeY, 60.0f);
}

TEST_F(PositionHeightTest, AGridFarAboveTheGroundFailsEveryGroundTest) {
  HeightPosition position;
  Stage().ground = 10.0f;
  // The limit is inclusive: a gap of 160 - 10 = 150 already fails.
  Stage().grid = 160.0f;  // exactly 150 above the ground
  const hxgl::S_VECTOR4 at{0.0f, 10.0f, 0.0f, 1.0f};
  position.UpdateHeights(&at, &facingPlusZ_, 100.0f, 0.0f);
  // The ground tests read the Position member, which is set separately from the point given to
  // UpdateHeights. Here the actor stands exactly at ground height, so only the grid can make them
  // fail.
  position.Position = at;
  EXPECT_FALSE(position.IsOnGround(false));
  EXPECT_FALSE(position.IsLanding(false, 0.0f, 10.0f));
  position.SetGroundHeight(10.1f);
  EXPECT_TRUE(position.IsOnGround(false)) << "grid 149.9 above";
}

TEST(PositionHeightAngleTest, SlopeAndTiltFollowTheNormalAndStayInRange) {
  CActFuncPositionHeight height;
  const float s = std::sqrt(0.5f);
  height.GroundNormal = hxgl::S_VECTOR4{s, s, 0.0f, 0.0f};  // rises towards -x, 45 degrees
  height.ComputeGroundTilt();
  EXPECT_NEAR(height.GroundTilt, hxgl::kPi / 4.0f, 1e-5f);
  // The azimuth is that of the way the normal leans, which is downhill: +x gives pi/2.
  EXPECT_NEAR(height.GroundTiltAzimuth, hxgl::kPi / 2.0f, 1e-5f);
  EXPECT_NEAR(height.ComputeSlopeAlongFacing(hxgl::kPi / 2.0f), -hxgl::kPi / 4.0f, 1e-5f) << "facing +x: downhill";
  EXPECT_NEAR(height.ComputeSlopeAlongFacing(-hxgl::kPi / 2.0f), hxgl::kPi / 4.0f, 1e-5f);
  // A normal whose dot with the facing leaves [-1, 1] by rounding is
  // clamped: the slope stays a number.
  height.GroundNormal = hxgl::S_VECTOR4{1.0000001f, 0.5f, 0.0f, 0.0f};
  // Facing +x makes the dot product just over 1, where an unclamped inverse sine or cosine would
  // return NaN.
  EXPECT_FALSE(std::isnan(height.ComputeSlopeAlongFacing(hxgl::kPi / 2.0f)));
  EXPECT_TRUE(CActFuncPositionHeight::IsSteepAngle(hxgl::kPi / 2.0f));
  EXPECT_FALSE(CActFuncPositionHeight::IsSteepAngle(1.5f));
}

TEST(PositionHeightLandingTest, LandingPutsAFallingActorOnTheGround) {
  HeightPosition position;
  position.SetGroundHeight(10.0f);
  position.Position.y = 5.0f;
  // Landing needs both conditions: the actor is below the ground (5 under 10) and is not rising.
  position.VerticalSpeed = -3.0f;
  position.Land();
  EXPECT_EQ(position.Position.y, 10.0f);
  position.Position.y = 20.0f;
  position.Land();
  EXPECT_EQ(position.Position.y, 20.0f);
  position.VerticalSpeed = 1.0f;
  position.Position.y = 5.0f;
  position.Land();
  EXPECT_EQ(position.Position.y, 5.0f) << "a rising actor is not landed";
}

TEST(PositionHeightLandingTest, UnderACeilingOnlyTheRiseStopsWhereTheMotionIsThePosition) {
  HeightPosition position;
  position.TopHeight = 100.0f;
  position.Position.y = 30.0f;
  position.VerticalSpeed = 5.0f;
  // The argument is added to the actor's own height: 30 + 60 = 90 stays under 100.
  position.ApplyCeiling(60.0f);
  EXPECT_EQ(position.VerticalSpeed, 5.0f) << "90 is below the ceiling";
  // 30 + 70 = 100 only touches the ceiling, and that is enough to stop the rise.
  position.ApplyCeiling(70.0f);
  EXPECT_EQ(position.VerticalSpeed, 0.0f);
  EXPECT_EQ(position.Position.y, 30.0f);
  position.VerticalSpeed = -2.0f;
  // 30 + 80 = 110 is past the ceiling, yet a negative speed is left alone.
  position.ApplyCeiling(80.0f);
  EXPECT_EQ(position.VerticalSpeed, -2.0f) << "a fall is kept";
}

}  // namespace
