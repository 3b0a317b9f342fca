// The foot ground placement on the test legs in centimetres, with the
// actor's settings and the ground query fake.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_foot_placement.h"
#include "engine/physics/ik/fb_ik_joint.h"
#include "tests/engine/physics/ik/ik_actor_leg_setup.h"
#include "tests/engine/physics/ik/ik_limb_test_poses.h"
#include "tests/support/ik_ground_query_fake.h"

namespace hxgl::test {
namespace {

// Tangent of 20 degrees. On a 20 degree slope the ground height at x is the height at x = 0 plus x
// times this.
constexpr float kFootTestTan20 = 0.36397023f;


// Keeps two copies of one leg pose. The placement writes to pose_, while animated_ stays the
// untouched input that expected positions are computed from. A test that wants another animation
// has to edit animated_, because Frame overwrites pose_.
class FbIkFootPlacementTest : public IkLimbPoseTest {
 protected:
  // Leaves the state ready for Frame. The limb chains are constructed before Init receives the
  // state. In each leg's bone list the last two entries are the ankle and the end of the foot: 7
  // and 25 for leg 0, 8 and 26 for leg 1.
  void SetUp() override {
    pose_ = LegsPose();
    ASSERT_NE(pose_, nullptr);
    animated_ = CopyOf(pose_);
    ASSERT_NE(animated_, nullptr);
    desc_.up = {0, 1, 0, 0};
    desc_.forward = {0, 0, 1, 0};
    desc_.legs[0] = IkActorLegDesc({3, 5, 7, 25});
    desc_.legs[1] = IkActorLegDesc({4, 6, 8, 26});
    settings_ = IkActorPlacementSettings(0, &IkGroundQueryFake::Query, &fake_);
    MatrixTranslation(&m_, &origin_);
    for (FbIkLimbChain& leg : state_.legs) ConstructLimbChain(&leg);
    ASSERT_TRUE(FbIkFootPlacementInit(&state_, pose_, &desc_));
  }

  // One frame over the animated pose: the pose is reset to it first.
  void Frame(std::vector<IkGroundSurface> script) {
    // Without this reset the second frame would place feet that the first had already moved, and
    // errors would add up.
    pose_->CopyFrom(animated_);
    fake_.script = std::move(script);
    FbIkFootPlacementUpdate(&state_, &m_, &settings_, pose_);
    // A snap lasts one frame here, so a test that needs it must set it again before each Frame
    // call.
    settings_.snap = 0;
  }
  // Replaces the whole matrix, so a rotation or scale set earlier is lost.
  void MoveModel(float x, float y, float z) {
    const S_VECTOR4 t = {x, y, z, 0};
    MatrixTranslation(&m_, &t);
  }
  S_VECTOR4 Animated(int32_t bone) { return animated_->GetWorldTransform(bone)->translation; }
  S_VECTOR4 Now(int32_t bone) { return pose_->GetWorldTransform(bone)->translation; }

  CPose* pose_ = nullptr;
  CPose* animated_ = nullptr;
  FbIkFootPlacementDesc desc_ = {};
  FbIkFootPlacementSettings settings_ = {};
  FbIkFootPlacementState state_;
  IkGroundQueryFake fake_;
  S_VECTOR4 origin_ = {0, 0, 0, 0};
  S_MATRIX44 m_ = {};
};

// The ground lies at the model's own height, so there is no offset to apply, and neither the turn
// nor the sideways move may leak into the feet.
TEST_F(FbIkFootPlacementTest, FlatGroundAtTheReferenceLevelKeepsTheFeetAsAnimated) {
  // A turned and moved model over ground at its reference height.
  MatrixRotationY(&m_, 0.4f);
  // Row 3 of the matrix holds the translation. Its y of 20 is the same as the plane's height
  // below.
  m_.m[3][0] = 5.0f;
  m_.m[3][1] = 20.0f;
  m_.m[3][2] = -3.0f;
  Frame({IkGroundSurface::Plane(20.0f)});
  for (int32_t bone : {25, 26, 7, 8}) {
    ExpectLimbVec3Near(Now(bone), Animated(bone), 0.02f, "flat ground");
  }
  // The smoothed height is a world height: 20 here, not 0 as it would be if measured from the
  // model.
  EXPECT_NEAR(state_.smoothedHeight[0], 20.0f, 1e-4f);
  EXPECT_NEAR(state_.smoothedHeight[1], 20.0f, 1e-4f);
}

TEST_F(FbIkFootPlacementTest, SlopeRaisesOrLowersTheFeetAndTurnsTheAnkles) {
  // Through 8 above the origin, so the outward-splayed right foot still
  // rises a little and the left one much more.
  Frame({IkGroundSurface::Slope(8.0f, 20.0f)});
  // 0.34906584 is 20 degrees in radians. Ground that rises towards +X has a normal leaning towards
  // -X, hence the minus sign.
  const S_VECTOR4 slopeNormal = {-std::sin(0.34906584f), std::cos(0.34906584f), 0, 0};
  for (int32_t leg = 0; leg < 2; ++leg) {
    const int32_t end = leg == 0 ? 25 : 26;
    const int32_t ankle = leg == 0 ? 7 : 8;
    const S_VECTOR4 was = Animated(end);
    // The end of the foot moves straight up by the ground height beneath it. At x = 10 that would
    // be 8 + 10 * 0.364 = 11.64, while x and z stay as animated.
    ExpectLimbVec3Near(Now(end), {was.x, was.y + 8.0f + was.x * kFootTestTan20, was.z, 0}, 0.02f,
                       "end of the foot on the slope");
    // The ankle's turn carries the sole's rest normal (nearly) onto the
    // slope's normal.
    const S_VECTOR4 before = animated_->GetWorldTransform(ankle)->rotation;
    const S_VECTOR4 after = pose_->GetWorldTransform(ankle)->rotation;
    // The turn is the new rotation times the inverse of the old one, which is the rotation the
    // placement added. The conjugate serves as the inverse because the rotations are of unit
    // length.
    S_VECTOR4 turn;
    const S_VECTOR4 inverse = {-before.x, -before.y, -before.z, before.w};
    QuatMul(&turn, &after, &inverse);
    const S_VECTOR4 sole = FbIkRotate(turn, {0, 1, 0, 0});
    const float c = sole.x * slopeNormal.x + sole.y * slopeNormal.y + sole.z * slopeNormal.z;
    // Allows the sole to be up to 0.05 radians, just under 3 degrees, off the slope's normal.
    EXPECT_GT(c, std::cos(0.05f)) << "leg " << leg;
  }
}

// The two surfaces of a case answer the end's query first and the ankle's second, for both legs
// alike. That order is the one checked by the last test of this fixture.
TEST_F(FbIkFootPlacementTest, GroundHeightComesFromTheQueriesThatHit) {
  using S = IkGroundSurface;
  struct Case {
    const char* what;
    S end, ankle;
    float height;        // expected smoothed height of both legs
    bool underEndSlope;  // the 20 degree slope's height below the end bone
  };
  // A step edge between the ankles and the ends of the feet (which lie
  // ahead, along +Z).
  const float edge = 0.5f * (Animated(7).z + Animated(25).z);
  const float none = kFbIkNoGroundHeight;
  // When only the ankle hits, its ground plane is extended to the end bone, so the slope case
  // expects the height under the end and not under the ankle. A step of 5 gives the end's 5, a
  // step of -5 gives the ankle's 0.
  const Case cases[] = {
      {"only the end hits", S::Plane(4.0f), S::Miss(), 4.0f, false},
      {"only the ankle hits", S::Miss(), S::Slope(0.0f, 20.0f), 0.0f, true},
      {"ankle ground below the end's: the end's", S::Step(0.0f, edge, 5.0f),
       S::Step(0.0f, edge, 5.0f), 5.0f, false},
      {"ankle ground above the end's plane: the ankle's", S::Step(0.0f, edge, -5.0f),
       S::Step(0.0f, edge, -5.0f), 0.0f, false},
      {"a wall under the ankle counts as a miss", S::Plane(4.0f), S::Wall(7.0f), 4.0f, false},
      {"wall under the ankle and nothing under the end", S::Miss(), S::Wall(7.0f), none, false},
      {"neither hits", S::Miss(), S::Miss(), none, false},
  };
  for (const Case& c : cases) {
    // Starts from a height that none of the listed numbers equals, so a frame that left the value
    // alone would fail.
    state_.smoothedHeight[0] = state_.smoothedHeight[1] = 1.0f;
    // Takes the ground height at once, so the raw choice between the queries is compared and not a
    // smoothed mix with the 1 above.
    settings_.snap = 1;
    Frame({c.end, c.ankle});
    for (int32_t leg = 0; leg < 2; ++leg) {
      const S_VECTOR4 end = Animated(leg == 0 ? 25 : 26);
      const float expected = c.underEndSlope ? end.x * kFootTestTan20 : c.height;
      EXPECT_NEAR(state_.smoothedHeight[leg], expected, 1e-3f) << c.what << ", leg " << leg;
    }
    // With no ground the pose must come through bit for bit, hence the tolerance of zero.
    if (c.height == none) {
      ExpectWorldsNear(Worlds(pose_), Worlds(animated_), 0.0f);
    }
  }
}

// One run of dependent frames: each starts from the smoothed height and model height the previous
// one left, so rows can't be reordered or removed on their own.
TEST_F(FbIkFootPlacementTest, SmoothingSnapsRisesFallsAndRestartsAfterAMiss) {
  settings_.mode = 0;
  settings_.farWeight = 1.0f;  // whatever the ankle height: weight 1
  settings_.rate = 0.5f;
  settings_.risingRate = 0.5f;
  settings_.fallingRate = 0.25f;
  struct Step {
    uint8_t mode, snap;
    float modelHeight;
    IkGroundSurface ground;
    float smoothed;
  };
  const float none = kFbIkNoGroundHeight;
  // The step is the rate times the remaining gap. From 0 towards 10 at 0.5 gives 5. In mode 2,
  // with the model falling from 0 to -5, it is 20 + 0.25 * 8 = 22; with the model level at -5 it
  // is 22 + 0.5 * 8 = 26.
  const Step steps[] = {
      {0, 1, 0.0f, IkGroundSurface::Plane(0.0f), 0.0f},
      {0, 0, 0.0f, IkGroundSurface::Plane(10.0f), 5.0f},     // half way by the rate
      {0, 1, 0.0f, IkGroundSurface::Plane(10.0f), 10.0f},    // snap
      {0, 0, 0.0f, IkGroundSurface::Miss(), none},
      {0, 0, 0.0f, IkGroundSurface::Plane(20.0f), 20.0f},    // unsmoothed after the miss
      {2, 0, -5.0f, IkGroundSurface::Plane(28.0f), 22.0f},   // reference fell: falling rate
      {2, 0, -5.0f, IkGroundSurface::Plane(30.0f), 26.0f},   // level again: rising rate
  };
  int32_t frame = 0;
  for (const Step& s : steps) {
    settings_.mode = s.mode;
    settings_.snap = s.snap;
    MoveModel(0.0f, s.modelHeight, 0.0f);
    Frame({s.ground});
    EXPECT_NEAR(state_.smoothedHeight[0], s.smoothed, 1e-4f) << "frame " << frame;
    EXPECT_NEAR(state_.smoothedHeight[1], s.smoothed, 1e-4f) << "frame " << frame;
    ++frame;
  }
}

// The weight is 1 up to an ankle height of 13, falls in a straight line to 0.8 at 26, and stays
// there. 19.5 is the midpoint and gives 0.9.
TEST_F(FbIkFootPlacementTest, FollowWeightComesFromTheAnkleHeight) {
  struct Case {
    float ankleHeight, weight;
  };
  const Case cases[] = {{5.0f, 1.0f}, {13.0f, 1.0f}, {19.5f, 0.9f}, {26.0f, 0.8f}, {30.0f, 0.8f}};
  for (const Case& c : cases) {
    for (CPose* p : {animated_}) {
      for (int32_t ankle : {7, 8}) {
        // Edits the animated pose, because Frame copies it over pose_ before each update. Only the
        // height changes.
        S_BONE_TRANSFORM t = *p->GetWorldTransform(ankle);
        t.translation.y = c.ankleHeight;
        p->SetWorldTransform(ankle, &t);
      }
    }
    // Snapping to ground 0 clears what the previous case left. The second frame then climbs from 0
    // towards 10, so weight 0.9 shows as a height of 9.
    settings_.snap = 1;
    Frame({IkGroundSurface::Plane(0.0f)});
    Frame({IkGroundSurface::Plane(10.0f)});
    EXPECT_NEAR(state_.smoothedHeight[0], 10.0f * c.weight, 1e-4f) << c.ankleHeight;
    EXPECT_NEAR(state_.smoothedHeight[1], 10.0f * c.weight, 1e-4f) << c.ankleHeight;
  }
}

// The blend moves towards 1 for an engaged leg and towards 0 for a released one, by blendRate of
// the remaining gap.
TEST_F(FbIkFootPlacementTest, BlendsMoveByTheRateOnlyOnHittingFrames) {
  struct Case {
    uint8_t engaged;
    float blend, rate, result;
  };
  // The cut-offs fit the blend after its step, not before: 0.00002 starts above the lower limit,
  // is halved to 0.00001, and only then falls below it and becomes 0. Likewise 0.9999 steps to
  // 0.99995, still under the upper limit, and is kept.
  const Case cases[] = {
      {1, 0.0f, 1.0f, 1.0f},       {0, 1.0f, 1.0f, 0.0f},
      {1, 0.99999f, 0.5f, 1.0f},   // above 0.9999881 counts as in
      {1, 0.9999f, 0.5f, 0.99995f},
      {0, 0.00002f, 0.5f, 0.0f},   // below 1.1920929e-5 counts as out
      {0, 0.5f, 0.5f, 0.25f},
  };
  for (const Case& c : cases) {
    state_.engaged[0] = state_.engaged[1] = c.engaged;
    state_.blend[0] = state_.blend[1] = c.blend;
    settings_.blendRate = c.rate;
    Frame({IkGroundSurface::Plane(0.0f)});
    EXPECT_FLOAT_EQ(state_.blend[0], c.result) << c.blend;
    EXPECT_FLOAT_EQ(state_.blend[1], c.result) << c.blend;
  }
  // A missing leg keeps its blend.
  state_.engaged[0] = state_.engaged[1] = 0;
  // The rate is still 0.5 from the last case, so a hit would have changed 0.6 to 0.3.
  state_.blend[0] = state_.blend[1] = 0.6f;
  Frame({IkGroundSurface::Miss()});
  EXPECT_EQ(state_.blend[0], 0.6f);
}

TEST_F(FbIkFootPlacementTest, OnlyModeOneReleasesLegsWhenTheReferenceRises) {
  struct Case {
    uint8_t mode;
    float secondHeight;  // of the model, after a frame at 0
    uint8_t engaged;
  };
  // Mode 1 releases only on a rise of the model between two frames; a fall or a level frame keeps
  // the legs engaged, as do modes 0 and 2.
  const Case cases[] = {{0, 5.0f, 1}, {1, 5.0f, 0}, {2, 5.0f, 1}, {1, -5.0f, 1}, {1, 0.0f, 1}};
  for (const Case& c : cases) {
    settings_.mode = c.mode;
    state_.engaged[0] = state_.engaged[1] = 1;
    MoveModel(0, 0, 0);
    // Gives the second frame a known reference height of 0 to compare with, whatever height the
    // previous case ended at.
    Frame({IkGroundSurface::Plane(0.0f)});
    // Ground 5 below the reference level: the ankles end up low.
    MoveModel(0, c.secondHeight, 0);
    Frame({IkGroundSurface::Plane(c.secondHeight - 5.0f)});
    EXPECT_EQ(state_.engaged[0], c.engaged) << int{c.mode} << " " << c.secondHeight;
    EXPECT_EQ(state_.engaged[1], c.engaged) << int{c.mode} << " " << c.secondHeight;
  }
  // A released leg fades out at blend rate 1 and is left as animated.
  settings_.mode = 1;
  MoveModel(0, 0, 0);
  Frame({IkGroundSurface::Plane(-5.0f)});
  MoveModel(0, 5, 0);
  Frame({IkGroundSurface::Plane(0.0f)});
  ASSERT_EQ(state_.engaged[0], 0);
  // The release is decided after the blend has been stepped, so the blend is still 1 in the frame
  // that releases the leg. The next frame reads the cleared flag, drops the blend to 0 and sets
  // the flag again.
  EXPECT_EQ(state_.blend[0], 1.0f);
  Frame({IkGroundSurface::Plane(0.0f)});
  EXPECT_EQ(state_.blend[0], 0.0f);
  EXPECT_EQ(state_.engaged[0], 1);  // the reference did not rise this time
  for (int32_t bone : {25, 26}) ExpectLimbVec3Near(Now(bone), Animated(bone), 1e-3f, "released");
}

TEST_F(FbIkFootPlacementTest, InitRefusesAxesNotOfUnitLengthOrParallel) {
  struct Case {
    S_VECTOR4 up, forward;
    bool ok;
  };
  // An axis may be slightly off unit length: 1.0005 passes, 1.01 and 0.99 do not. Parallel and
  // opposite axes are both refused, since neither pair defines a side direction.
  const Case cases[] = {
      {{0, 1, 0, 0}, {0, 0, 1, 0}, true},
      {{0, 1.0005f, 0, 0}, {0, 0, 1, 0}, true},
      {{0, 1.01f, 0, 0}, {0, 0, 1, 0}, false},
      {{0, 1, 0, 0}, {0, 0, 0.99f, 0}, false},
      {{0, 1, 0, 0}, {0, 1, 0, 0}, false},
      {{0, 1, 0, 0}, {0, -1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    FbIkFootPlacementState state;
    FbIkFootPlacementDesc desc = desc_;
    desc.up = c.up;
    desc.forward = c.forward;
    EXPECT_EQ(FbIkFootPlacementInit(&state, pose_, &desc), c.ok) << c.up.y << " " << c.forward.y;
    // A refused Init leaves blend and engagement at zero; an accepted one starts with the legs
    // engaged and fully blended in.
    EXPECT_EQ(state.blend[0], c.ok ? 1.0f : 0.0f);
    EXPECT_EQ(state.engaged[1], c.ok ? 1 : 0);
  }
  // The side axis is forward cross up: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0). Swapping the operands
  // would flip its sign.
  EXPECT_EQ(state_.side.x, -1.0f);
}

TEST_F(FbIkFootPlacementTest, QueriesStartAtTheEndAndTheAnkleAlongTheModelsDown) {
  S_MATRIX44 rotation;
  MatrixRotationY(&rotation, 0.5f);
  m_ = rotation;
  // Scales the three axis rows only. The translation row is written afterwards and stays unscaled.
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) m_.m[r][k] *= 2.0f;  // scaled: D keeps the length
  }
  m_.m[3][0] = 10.0f;
  m_.m[3][1] = 3.0f;
  m_.m[3][2] = -4.0f;
  Frame({IkGroundSurface::Plane(3.0f)});
  // One query for each end and each ankle, with no extra ones.
  ASSERT_EQ(fake_.origins.size(), 4u);
  // Leg by leg, the end before the ankle. Scripts with two surfaces depend on this order.
  const int32_t bones[] = {25, 7, 26, 8};
  for (int32_t i = 0; i < 4; ++i) {
    S_VECTOR4 expected;
    // The origins come from the pose as animated, before the placement has moved a bone.
    const S_VECTOR4 p = Animated(bones[i]);
    TransformPoint(&m_, &p, &expected);
    ExpectLimbVec3Near(fake_.origins[i], expected, 1e-4f, "origin");
    ExpectLimbVec3Near(fake_.directions[i], {0, -2, 0, 0}, 1e-6f, "direction");
    EXPECT_EQ(fake_.maxDistances[i], 70.0f);
  }
}

}  // namespace
}  // namespace hxgl::test
