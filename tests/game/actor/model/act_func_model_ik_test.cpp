#include "game/actor/model/act_func_model_ik.h"

#include <gtest/gtest.h>

#include <limits>

#include "game/actor/core/actor_services.h"
#include "tests/support/scoped_services.h"

namespace {

// The stage answers one flat ground height and records where it was asked.
float gGround = 0.0f;
hxgl::S_VECTOR4 gAskedAt{};

class LegIkGroundProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_->groundHeightAt = [](const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* normal, int32_t* kind) {
      gAskedAt = *point;
      *normal = hxgl::S_VECTOR4{0.0f, 0.8f, 0.6f, 0.0f};
      *kind = 2;
      return gGround;
    };
  }

  bool Probe(const hxgl::S_VECTOR4& foot, float limit) {
    return CActFuncModelIk::ProbeGround(nullptr, &foot, &down_, limit, &distance_, &target_, &normal_);
  }

  hxgl::S_VECTOR4 down_{0.0f, -1.0f, 0.0f, 0.0f};
  float distance_ = -1.0f;
  hxgl::S_VECTOR4 target_{};
  hxgl::S_VECTOR4 normal_{};
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(LegIkGroundProbeTest, GroundBelowTheFootGivesTheTargetOnTheGround) {
  gGround = 40.0f;
  ASSERT_TRUE(Probe({10.0f, 55.0f, -3.0f, 1.0f}, 20.0f));
  EXPECT_FLOAT_EQ(gAskedAt.x, 10.0f);
  EXPECT_FLOAT_EQ(gAskedAt.y, 155.0f);  // searched from 100 above the foot
  EXPECT_FLOAT_EQ(gAskedAt.z, -3.0f);
  EXPECT_FLOAT_EQ(target_.x, 10.0f);
  EXPECT_FLOAT_EQ(target_.y, 40.0f);
  EXPECT_FLOAT_EQ(target_.z, -3.0f);
  EXPECT_FLOAT_EQ(distance_, 15.0f);
  EXPECT_FLOAT_EQ(normal_.z, 0.6f);
}

TEST_F(LegIkGroundProbeTest, GroundAboveTheFootCountsUpToTheStepLimit) {
  struct Case {
    float ground;
    bool accepted;
  };
  const Case cases[] = {
      {70.0f, true},     // exactly the step limit above the foot
      {70.01f, false},   // a little higher
      {69.0f, true},
      {-500.0f, true},   // far below
  };
  for (const Case& c : cases) {
    gGround = c.ground;
    target_ = {};
    EXPECT_EQ(Probe({0.0f, 50.0f, 0.0f, 1.0f}, 20.0f), c.accepted) << c.ground;
    if (c.accepted) {
      EXPECT_FLOAT_EQ(target_.y, c.ground);
    }
  }
}

TEST_F(LegIkGroundProbeTest, PositionsThatAreNotNumbersFindNoGround) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  gGround = 0.0f;
  EXPECT_FALSE(Probe({nan, 10.0f, 0.0f, 1.0f}, 20.0f));
  EXPECT_FALSE(Probe({0.0f, nan, 0.0f, 1.0f}, 20.0f));
  EXPECT_FALSE(Probe({0.0f, 10.0f, inf, 1.0f}, 20.0f));
  EXPECT_FALSE(Probe({0.0f, 10.0f, 0.0f, 1.0f}, nan));
  EXPECT_FALSE(CActFuncModelIk::ProbeGround(nullptr, nullptr, &down_, 20.0f, &distance_, &target_, &normal_));
  gGround = nan;  // a stage answer that is not a number is no ground either
  EXPECT_FALSE(Probe({0.0f, 10.0f, 0.0f, 1.0f}, 20.0f));
}

}  // namespace
