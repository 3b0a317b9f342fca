#include "game/actor/model/act_func_model_ik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/pose.h"
#include "engine/scene/skeleton.h"
#include "game/actor/core/actor_services.h"
#include "tests/engine/physics/ik/ik_actor_leg_setup.h"
#include "tests/engine/physics/ik/ik_skeleton_fixture.h"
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

// The leg IK object over the test humanoid (legs 3 5 7 25 and 4 6 8 26 in
// centimetres), standing at the origin on ground the stage answers flat.
float gLegGround = 0.0f;
int32_t gLegProbes = 0;
// The IK object under test and its solver's snap byte as the ground probe
// last saw it (-1 before any probe).
const CActFuncModelIk* gLegIk = nullptr;
int32_t gLegSnapSeen = -1;

class LegIkStepTest : public hxgl::test::IkSkeletonTest {
 protected:
  void SetUp() override {
    IkSkeletonTest::SetUp();
    services_->groundHeightAt = [](const hxgl::S_VECTOR4*, hxgl::S_VECTOR4* normal, int32_t*) {
      ++gLegProbes;
      if (gLegIk != nullptr) gLegSnapSeen = gLegIk->solver.snap;
      *normal = hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
      return gLegGround;
    };
    gLegGround = 0.0f;
    gLegProbes = 0;
    gLegIk = &ik_;
    gLegSnapSeen = -1;
    model_ = MakeModel(hxgl::test::IkActorLegsBones());
    ASSERT_NE(model_, nullptr);
    animated_ = model_->records;
    const hxgl::S_VECTOR4 origin = {0.0f, 0.0f, 0.0f, 0.0f};
    hxgl::MatrixTranslation(&placement_, &origin);
  }
  void TearDown() override {
    gLegIk = nullptr;
    ik_.Release();
    IkSkeletonTest::TearDown();
  }

  int32_t Bones() const { return static_cast<int32_t>(model_->records.size()); }
  bool Step(int32_t mode, bool force) {
    model_->records = animated_;
    return ik_.ApplyLimbIk(&placement_, &model_->buffer, mode, force);
  }
  float ToeHeight() { return ik_.pose->GetWorldTransform(25)->translation.y; }

  hxgl::test::IkTestModel* model_ = nullptr;
  std::vector<hxgl::S_POSE_RECORD> animated_;
  hxgl::S_MATRIX44 placement_ = {};
  CActFuncModelIk ik_;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(LegIkStepTest, SetupMakesThePoseAndWritesTheLegsAndTheSolver) {
  int32_t owner = 0;
  auto* module = reinterpret_cast<CActModuleModelBase*>(&owner);
  ik_.Setup(2308, Bones(), module);
  ASSERT_NE(ik_.pose, nullptr);
  EXPECT_EQ(ik_.pose->GetBoneCount(), Bones());
  EXPECT_FLOAT_EQ(ik_.blend, 1.0f);
  const int32_t bones[2][4] = {{3, 5, 7, 25}, {4, 6, 8, 26}};
  for (int32_t leg = 0; leg < 2; ++leg) {
    const hxgl::FbIkLimbDesc& chain = ik_.legs.legs[leg];
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(chain.bones[i], bones[leg][i]) << leg << " " << i;
    // A hinged foot turn: the foot bone's X swung about its Z, from the
    // sole's unturned up direction.
    const float axes[3][3] = {{chain.referenceAxis.x, chain.referenceAxis.y, chain.referenceAxis.z},
                              {chain.turnAxis.x, chain.turnAxis.y, chain.turnAxis.z},
                              {chain.restNormal.x, chain.restNormal.y, chain.restNormal.z}};
    const float expected[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (int32_t a = 0; a < 3; ++a) {
      for (int32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(axes[a][k], expected[a][k]) << leg << " axis " << a;
    }
    EXPECT_FLOAT_EQ(chain.kneeHingeAxis.z, -1.0f);
    EXPECT_FLOAT_EQ(chain.kneeLowerLimit, -2.3561945f);
    EXPECT_FLOAT_EQ(chain.kneeUpperLimit, -0.23561947f);
    EXPECT_EQ(chain.kneeFlag, 1);
  }
  const hxgl::FbIkFootPlacementSettings& s = ik_.solver;
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.snap, 1) << "the first frame starts the solver";
  EXPECT_FLOAT_EQ(s.referenceOffset, 0.0f);
  EXPECT_FLOAT_EQ(s.nearWeight, 1.0f);
  EXPECT_FLOAT_EQ(s.farWeight, 0.8f);
  EXPECT_FLOAT_EQ(s.nearDistance, 13.0f);
  EXPECT_FLOAT_EQ(s.farDistance, 26.0f);
  for (float rate : {s.blendRate, s.risingRate, s.fallingRate, s.rate}) EXPECT_FLOAT_EQ(rate, 1.0f);
  EXPECT_FLOAT_EQ(s.rayLength, 70.0f);
  EXPECT_EQ(s.groundQuery, &CActFuncModelIk::ProbeGround);
  EXPECT_EQ(s.userData, module);

  // A second set-up (the model loaded again) replaces the pose.
  ik_.Setup(2308, Bones(), module);
  ASSERT_NE(ik_.pose, nullptr);
  ik_.Release();
  EXPECT_EQ(ik_.pose, nullptr);
  EXPECT_EQ(ik_.scratch, nullptr);
  EXPECT_FALSE(Step(0, false)) << "no pose after the release";
}

TEST_F(LegIkStepTest, StepsWithoutAPoseOrWithAShortSkeletonSolveNothing) {
  ik_.Setup(2308, 0, nullptr);
  EXPECT_EQ(ik_.pose, nullptr);
  EXPECT_FALSE(Step(0, false));
  ik_.Setup(2308, Bones() + 1, nullptr);  // more bones than the model has
  EXPECT_FALSE(Step(0, false));
  EXPECT_EQ(gLegProbes, 0);
  ik_.Setup(2308, Bones(), nullptr);
  EXPECT_FALSE(ik_.ApplyLimbIk(nullptr, &model_->buffer, 0, false));
  EXPECT_FALSE(ik_.ApplyLimbIk(&placement_, nullptr, 0, false));
  EXPECT_EQ(ik_.solver.snap, 1) << "the start is still pending";
}

TEST_F(LegIkStepTest, TheSolverStartsAgainOnlyWhenForcedOrTheModeChanges) {
  ik_.Setup(2308, Bones(), nullptr);
  // A start puts the chains' rest normal back; a frame without one leaves
  // the mark below in place.
  const hxgl::S_VECTOR4 mark = {0.0f, 0.0f, 1.0f, 0.0f};
  struct Case {
    int32_t mode;
    bool force;
    bool started;
  };
  const Case cases[] = {
      {0, false, true},   // pending after Setup
      {0, false, false},  // same mode
      {2, false, true},   // a new mode
      {2, false, false},
      {2, true, true},    // forced
      {2, false, false},
      {0, false, true},
  };
  for (const Case& c : cases) {
    ik_.state.legs[0].restNormal = mark;
    gLegSnapSeen = -1;
    ASSERT_TRUE(Step(c.mode, c.force)) << c.mode;
    EXPECT_EQ(ik_.state.legs[0].restNormal.z == 0.0f, c.started) << c.mode << " " << c.force;
    // A start's frame takes the measured ground unsmoothed, whatever made
    // it start; any other frame smooths.
    EXPECT_EQ(gLegSnapSeen, c.started ? 1 : 0) << c.mode << " " << c.force;
    EXPECT_EQ(ik_.solver.mode, c.mode);
    EXPECT_EQ(ik_.solver.snap, 0);
  }
  EXPECT_GT(gLegProbes, 0) << "the solver asks the ground probe for the feet";
}

TEST_F(LegIkStepTest, FeetFollowGroundWithinTheStepLimitAndKeepTheirPoseAboveIt) {
  // The test legs bend their knees about X, the actor's about -Z: the
  // solved feet only approach their goals, so the heights are compared.
  ik_.Setup(2308, Bones(), nullptr);
  gLegGround = 500.0f;  // beyond the step limit: neither foot gets a target
  ASSERT_TRUE(Step(0, false));
  for (size_t i = 0; i < animated_.size(); ++i) {
    EXPECT_NEAR(model_->records[i].translation.y, animated_[i].translation.y, 1e-3f) << i;
    EXPECT_NEAR(model_->records[i].rotation.x, animated_[i].rotation.x, 1e-4f) << i;
  }
  EXPECT_FLOAT_EQ(ik_.state.smoothedHeight[0], hxgl::kFbIkNoGroundHeight);
  const float animatedToe = ToeHeight();

  float toe[2] = {};
  const float grounds[2] = {0.0f, 5.0f};
  for (int32_t i = 0; i < 2; ++i) {
    ik_.Setup(2308, Bones(), nullptr);  // each ground is taken unsmoothed
    gLegGround = grounds[i];
    ASSERT_TRUE(Step(0, false));
    EXPECT_FLOAT_EQ(ik_.state.smoothedHeight[0], grounds[i]);
    toe[i] = ToeHeight();
  }
  EXPECT_GT(toe[1] - toe[0], 2.0f) << "higher ground lifts the foot";
  EXPECT_GT(std::fabs(toe[0] - animatedToe), 0.5f) << "a foot with ground is solved";
}

}  // namespace
