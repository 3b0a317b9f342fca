// The analytic limb solver on the test arm (shoulder 0, elbow 1, wrist 2)
// and the limb chain's foot turn on the test legs.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/physics/ik/fb_ik_joint.h"
#include "engine/physics/ik/fb_ik_limb_chain.h"
#include "engine/physics/ik/limb_ik_solver.h"
#include "tests/engine/physics/ik/ik_actor_leg_setup.h"
#include "tests/engine/physics/ik/ik_limb_test_poses.h"

namespace hxgl::test {
namespace {

constexpr float kLimbPi = std::numbers::pi_v<float>;

S_VECTOR4 LimbTestSub(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
S_VECTOR4 LimbTestCross(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float LimbTestDot(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float LimbTestLength(const S_VECTOR4& v) { return std::sqrt(LimbTestDot(v, v)); }
// Divides by the length without a guard, so the input has to be non-zero: a zero vector would give
// 0/0 in all three components.
S_VECTOR4 LimbTestUnit(const S_VECTOR4& v) {
  const float l = LimbTestLength(v);
  return {v.x / l, v.y / l, v.z / l, 0.0f};
}

// ArmChain has to run before the other helpers: it fills root_, from which GoalAt measures its
// distances, and the hinge axes in chain_ that Bend reads.
class LimbIkSolverTest : public IkLimbPoseTest {
 protected:
  // The arm's chain with the hinge axis across both segments (sign +1) or
  // the opposite (-1), so the arm's current bend is +0.5 or -0.5.
  CPose* ArmChain(float sign, float lower, float upper) {
    CPose* pose = ArmPose();
    if (pose == nullptr) return nullptr;
    // The entries are cleared first, so a test that calls this once per case carries nothing over
    // from the chain it set up before. All three bones get the same limits.
    for (int32_t i = 0; i < 3; ++i) {
      chain_.entries[i] = {};
      chain_.entries[i].bone = i;
      chain_.entries[i].lowerLimit = lower;
      chain_.entries[i].upperLimit = upper;
      chain_.entries[i].valid = 1;
    }
    root_ = pose->GetWorldTransform(0)->translation;
    const S_VECTOR4 u1 = LimbTestSub(pose->GetWorldTransform(1)->translation, root_);
    const S_VECTOR4 u2 = LimbTestSub(pose->GetWorldTransform(2)->translation,
                                     pose->GetWorldTransform(1)->translation);
    // The cross product is non-zero because the arm is already bent; a straight arm would leave no
    // normal to scale to unit length. Flipping the normal leaves the pose alone and changes the
    // sign under which its bend is measured.
    S_VECTOR4 n = LimbTestUnit(LimbTestCross(u1, u2));
    n = {n.x * sign, n.y * sign, n.z * sign, 0.0f};
    // The setup comes last since it takes the finished entries together with the normal.
    LimbIkSetup(pose, &n, &chain_);
    return pose;
  }
  // The signed bend between the two segments about the middle's hinge.
  float Bend(CPose* pose) {
    const S_BONE_TRANSFORM& f0 = *pose->GetWorldTransform(0);
    const S_BONE_TRANSFORM& f1 = *pose->GetWorldTransform(1);
    const S_BONE_TRANSFORM& f2 = *pose->GetWorldTransform(2);
    const S_VECTOR4 u1 = LimbTestSub(f1.translation, f0.translation);
    const S_VECTOR4 u2 = LimbTestSub(f2.translation, f1.translation);
    // The hinge axis is stored in the middle bone's own frame, so that bone's world rotation
    // brings it into the space of the segments.
    const S_VECTOR4 n = FbIkRotate(f1.rotation, chain_.entries[1].hingeAxis);
    // Both arguments carry the product of the segment lengths, which cancels, so nothing needs
    // normalising. At a bend of 0.5 they are 0.075 * sin(0.5) = 0.036 and 0.075 * cos(0.5) =
    // 0.066, and the angle comes back as 0.5, or -0.5 with the axis flipped.
    return std::atan2(LimbTestDot(LimbTestCross(u1, u2), n), LimbTestDot(u1, u2));
  }
  // The goal at distance d from the shoulder, in a direction off the arm.
  S_VECTOR4 GoalAt(float d) {
    const S_VECTOR4 dir = LimbTestUnit({0.5f, -0.6f, 0.3f, 0.0f});
    return {root_.x + dir.x * d, root_.y + dir.y * d, root_.z + dir.z * d, 0.0f};
  }

  LimbIkChain chain_ = {};
  S_VECTOR4 root_ = {};
};

// ------------------------------------------------------ angle helpers ---

TEST(LimbIkAngleTest, ClampAngleToRangeKeepsInsideAnglesAndMovesOthersToTheNearerLimit) {
  struct Case {
    float x, lower, upper;
    bool moved;
    float result;
  };
  // A lower limit above the upper one means the arc that runs up from the lower limit through pi
  // to the upper: 2.5 to -2.5 is the 2 * pi - 5 = 1.28 radians around pi, which is why 3 and -3
  // are both inside.
  const Case cases[] = {
      {0.5f, 0.0f, 1.0f, false, 0.5f},
      {1.0f, 0.0f, 1.0f, false, 1.0f},   // the upper limit is inside
      {0.0f, 0.0f, 1.0f, true, 0.0f},    // the lower limit is not
      {-0.4f, 0.0f, 1.0f, true, 0.0f},
      {1.3f, 0.0f, 1.0f, true, 1.0f},
      {0.0f, 0.0f, 0.0f, true, 0.0f},    // equal limits leave nothing inside
      {-0.5f, 0.0f, 1.0f, true, 0.0f},
      {0.5f, 1.0f, 0.0f, true, 0.0f},    // wrapped range, equally far: the upper limit
      {3.0f, 2.5f, -2.5f, false, 3.0f},  // wrapped range through pi
      {-3.0f, 2.5f, -2.5f, false, -3.0f},
      {0.1f, 2.5f, -2.5f, true, 2.5f},   // 2.4 from 2.5, 2.6 from -2.5
  };
  for (const Case& c : cases) {
    // The clamp writes its result back through the pointer, so it works on a copy and the case
    // keeps its input for the messages.
    float x = c.x;
    EXPECT_EQ(ClampAngleToRange(&x, c.lower, c.upper), c.moved) << c.x << " in " << c.lower << ".." << c.upper;
    EXPECT_FLOAT_EQ(x, c.result) << c.x << " in " << c.lower << ".." << c.upper;
  }
  // The distance goes the short way round: 3 and -3 are 6 apart on the number line but 2 * pi - 6
  // = 0.283 apart across pi.
  EXPECT_FLOAT_EQ(AngularDistance(3.0f, -3.0f), 2.0f * kLimbPi - 6.0f);
  EXPECT_FLOAT_EQ(AngularDistance(-1.0f, 0.5f), 1.5f);
  const S_VECTOR4 z = {0, 0, 2, 0};
  const S_VECTOR4 v = {3, 4, 1, 0};
  // A vector along Z has no part in XY to turn, so a fixed X axis is expected. For (3, 4, 1) the
  // result is (4, -3) / 5 = (0.8, -0.6), whose dot product with the input is 2.4 - 2.4 = 0.
  const S_VECTOR4 pz = PerpendicularInXY(&z);
  const S_VECTOR4 pv = PerpendicularInXY(&v);
  ExpectLimbVec3Near(pz, {1, 0, 0, 0}, 0.0f, "along Z");
  ExpectLimbVec3Near(pv, {0.8f, -0.6f, 0, 0}, 1e-6f, "general");
}

// ------------------------------------------------------------- solve ---

TEST_F(LimbIkSolverTest, ReachableGoalIsHitInOneSolveAndTheSegmentsKeepTheirLengths) {
  CPose* pose = ArmChain(1.0f, -kLimbPi, kLimbPi);
  ASSERT_NE(pose, nullptr);
  // Measured before the solve, which writes the new transforms into this same pose.
  const float l1 = LimbTestLength(LimbTestSub(pose->GetWorldTransform(1)->translation, root_));
  // The segments are 0.3 and 0.25 long, so the wrist can be anywhere from 0.05 to 0.55 from the
  // shoulder, and 0.4 is within reach. The pole, the second member, stays zero.
  const LimbIkGoal goal = {GoalAt(0.4f), {}, 1.0f};
  ASSERT_TRUE(SolveLimbIk(nullptr, &chain_, &goal, pose));
  ExpectLimbVec3Near(pose->GetWorldTransform(2)->translation, goal.position, 1e-3f, "wrist");
  ExpectLimbVec3Near(pose->GetWorldTransform(0)->translation, root_, 1e-6f, "shoulder");
  EXPECT_NEAR(LimbTestLength(LimbTestSub(pose->GetWorldTransform(1)->translation, root_)), l1, 1e-5f);
}

TEST_F(LimbIkSolverTest, GoalsOutOfReachStraightenOrFoldTheLimbTowardsThem) {
  struct Case {
    float goalDistance;
    float wristDistance;  // 0.55 straight, 0.05 folded
  };
  // 0.3 + 0.25 = 0.55 is the longest reach and 0.3 - 0.25 = 0.05 the shortest. A goal at 1.0 or
  // 0.01 therefore leaves the wrist at the nearer of these two distances, still in the goal's
  // direction.
  for (const Case c : {Case{1.0f, 0.55f}, Case{0.01f, 0.05f}}) {
    CPose* pose = ArmChain(1.0f, -kLimbPi, kLimbPi);
    ASSERT_NE(pose, nullptr);
    const LimbIkGoal goal = {GoalAt(c.goalDistance), {}, 1.0f};
    ASSERT_TRUE(SolveLimbIk(nullptr, &chain_, &goal, pose));
    ExpectLimbVec3Near(pose->GetWorldTransform(2)->translation, GoalAt(c.wristDistance), 1e-3f,
                       "wrist on the line to the goal");
  }
}

// By the law of cosines the goal distance is sqrt(0.3² + 0.25² + 2 * 0.3 * 0.25 * cos(1)) = 0.483.
// Bends of +1 and -1 both reach it, and the limits and the current bend decide between them.
TEST_F(LimbIkSolverTest, BendLimitsChooseTheCandidate) {
  // beta = 1 for a goal at this distance; the arm's own bend is 0.5 times
  // the hinge sign.
  const float d = std::sqrt(0.09f + 0.0625f + 0.15f * std::cos(1.0f));
  struct Case {
    const char* what;
    float sign, lower, upper, bend;
  };
  // When both candidates are outside, they are clamped and the result nearer the current bend
  // wins: limits -0.4 to -0.2 turn -1 and +1 into -0.4 and -0.2, and -0.2 is nearer to 0.5. A
  // candidate inside the limits beats a clamped one even when it is farther: with limits -0.9 to 2
  // and a current bend of -0.5, +1 is taken although -0.9 is closer.
  const Case cases[] = {
      {"both inside: the one nearer the current bend", 1.0f, -kLimbPi, kLimbPi, 1.0f},
      {"both inside, mirrored", -1.0f, -kLimbPi, kLimbPi, -1.0f},
      {"both outside above: the nearer clamp", 1.0f, 0.2f, 0.4f, 0.4f},
      {"both outside below: the nearer clamp", 1.0f, -0.4f, -0.2f, -0.2f},
      {"limits 0 and 0: straight", 1.0f, 0.0f, 0.0f, 0.0f},
      {"only +beta inside, though -beta is nearer", -1.0f, -0.9f, 2.0f, 1.0f},
      {"only -beta inside, though +beta is nearer", 1.0f, -2.0f, 0.9f, -1.0f},
  };
  for (const Case& c : cases) {
    CPose* pose = ArmChain(c.sign, c.lower, c.upper);
    ASSERT_NE(pose, nullptr);
    const LimbIkGoal goal = {GoalAt(d), {}, 1.0f};
    ASSERT_TRUE(SolveLimbIk(nullptr, &chain_, &goal, pose));
    // The bend is compared and not the wrist, because a clamped bend cannot put the wrist on the
    // goal.
    EXPECT_NEAR(Bend(pose), c.bend, 2e-4f) << c.what;
  }
}

TEST_F(LimbIkSolverTest, WeightZeroAndAnOutputBufferLeaveThePoseAsItWas) {
  CPose* pose = ArmChain(1.0f, -kLimbPi, kLimbPi);
  ASSERT_NE(pose, nullptr);
  const std::vector<S_BONE_TRANSFORM> before = Worlds(pose);
  // The last member is the weight. At zero the solve still reports success; it just has no visible
  // effect on the pose.
  const LimbIkGoal still = {GoalAt(0.4f), {}, 0.0f};
  ASSERT_TRUE(SolveLimbIk(nullptr, &chain_, &still, pose));
  ExpectWorldsNear(Worlds(pose), before, 1e-5f);

  // With a buffer the frames land there, equal to what a write-back gives.
  CPose* copy = CopyOf(pose);
  ASSERT_NE(copy, nullptr);
  // A weight between 0 and 1 makes both routes blend, so a difference in how they apply it would
  // show. The copy was taken before either solve, so both start from the same pose.
  const LimbIkGoal goal = {GoalAt(0.4f), {0.0f, 0.0f, 0.0f, 7.0f}, 0.7f};
  S_BONE_TRANSFORM frames[3];
  const std::vector<S_BONE_TRANSFORM> solvedOnce = Worlds(pose);
  ASSERT_TRUE(ForwardLimbIkRequest(&goal, &chain_, pose, frames));
  // Zero tolerance: with an output buffer the pose must not be written at all.
  ExpectWorldsNear(Worlds(pose), solvedOnce, 0.0f);
  ASSERT_TRUE(SolveLimbIk(nullptr, &chain_, &goal, copy));
  const std::vector<S_BONE_TRANSFORM> written = Worlds(copy);
  ExpectWorldsNear({frames[0], frames[1], frames[2]}, {written[0], written[1], written[2]}, 1e-6f);
  // Keeps the comparison above from passing when neither route moved anything.
  EXPECT_GT(LimbTestLength(LimbTestSub(written[2].translation, before[2].translation)), 0.01f);

  LimbIkChain bad = chain_;
  bad.entries[2].bone = 3;  // the arm has three bones
  EXPECT_FALSE(SolveLimbIk(nullptr, &bad, &goal, pose));
}

TEST_F(LimbIkSolverTest, AimStepLeavesAGoalAtTheRootAloneAndTurnsTheHingeOntoTheNearerPole) {
  CPose* pose = ArmChain(1.0f, -kLimbPi, kLimbPi);
  ASSERT_NE(pose, nullptr);
  // The aim step works on a plain array of three world frames, so it can be tried on copies while
  // the pose stays untouched.
  S_BONE_TRANSFORM frames[3] = {*pose->GetWorldTransform(0), *pose->GetWorldTransform(1),
                                *pose->GetWorldTransform(2)};
  const S_VECTOR4 hinge = FbIkRotate(frames[0].rotation, chain_.entries[0].hingeAxis);

  // A goal on the shoulder itself gives no direction to aim along, so the frames have to come back
  // exactly equal.
  S_BONE_TRANSFORM aimed[3] = {frames[0], frames[1], frames[2]};
  const LimbIkGoal atRoot = {root_, {}, 1.0f};
  LimbIkAim(&atRoot, &chain_, aimed);
  ExpectWorldsNear({aimed[0], aimed[1], aimed[2]}, {frames[0], frames[1], frames[2]}, 0.0f);

  // Two poles 60 degrees from the hinge axis, one on each side.
  const S_VECTOR4 across = LimbTestUnit(LimbTestCross(hinge, {0.0f, 0.0f, 1.0f, 0.0f}));
  // The second pole is the first one negated, which puts it 120 degrees from the hinge axis and
  // its opposite 60 degrees away. The shorter turn therefore ends on the negated pole, and both
  // rounds expect the same final axis.
  for (float side : {1.0f, -1.0f}) {
    const float c = std::cos(1.0472f), s = std::sin(1.0472f);
    const S_VECTOR4 pole = {side * (c * hinge.x + s * across.x), side * (c * hinge.y + s * across.y),
                            side * (c * hinge.z + s * across.z), 0.0f};
    S_BONE_TRANSFORM turned[3] = {frames[0], frames[1], frames[2]};
    const LimbIkGoal goal = {GoalAt(0.4f), pole, 1.0f};
    LimbIkAim(&goal, &chain_, turned);
    const S_VECTOR4 now = FbIkRotate(turned[0].rotation, chain_.entries[0].hingeAxis);
    ExpectLimbVec3Near(now, {side * pole.x, side * pole.y, side * pole.z, 0.0f}, 1e-4f,
                       side > 0 ? "onto +pole" : "onto -pole");
  }
}

TEST_F(LimbIkSolverTest, CoincidentBonesAreAimedButNotBent) {
  CPose* pose = ArmChain(1.0f, -kLimbPi, kLimbPi);
  ASSERT_NE(pose, nullptr);
  // The elbow gets the shoulder's frame, so the upper segment has zero length and there is no
  // angle between the segments to change.
  S_BONE_TRANSFORM frames[3] = {*pose->GetWorldTransform(0), *pose->GetWorldTransform(0),
                                *pose->GetWorldTransform(2)};
  const S_BONE_TRANSFORM before[3] = {frames[0], frames[1], frames[2]};
  const S_VECTOR4 goal = GoalAt(0.3f);
  LimbIkBend(&chain_, &goal, frames);
  ExpectWorldsNear({frames[0], frames[1], frames[2]}, {before[0], before[1], before[2]}, 0.0f);
}

// -------------------------------------------------------- limb chain ---

class FbIkLimbChainTest : public IkLimbPoseTest {
 protected:
  static FbIkLimbDesc LeftLeg(bool hinged) { return IkActorLegDesc({3, 5, 7, 25}, hinged); }
  // Call this before Target and before solving: t3_, t2_ and offset_ record the end bone, the
  // ankle and the vector from the first to the second while the pose is still unsolved.
  CPose* Leg(const FbIkLimbDesc& desc) {
    CPose* pose = LegsPose();
    if (pose == nullptr) return nullptr;
    // The chain is constructed again on each call, ahead of the init, so one fixture can run
    // several cases.
    ConstructLimbChain(&chain_);
    FbIkLimbChainInit(&chain_, &desc, pose);
    t3_ = *pose->GetWorldTransform(25);
    t2_ = *pose->GetWorldTransform(7);
    offset_ = LimbTestSub(t2_.translation, t3_.translation);
    return pose;
  }
  // The end bone's current position moved by (dx, dy, dz).
  S_VECTOR4 Target(float dx, float dy, float dz) const {
    return {t3_.translation.x + dx, t3_.translation.y + dy, t3_.translation.z + dz, 0.0f};
  }

  FbIkLimbChain chain_;
  S_BONE_TRANSFORM t3_ = {};
  S_BONE_TRANSFORM t2_ = {};
  S_VECTOR4 offset_ = {};
};

TEST_F(FbIkLimbChainTest, NormalsThatGiveNoTurnKeepTheAnkleAndStillSolveTheLimb) {
  struct Case {
    const char* what;
    bool hinged;
    int normal;  // 0 the rest normal, 1 its opposite, 2 the end bone's turn axis
  };
  // None of these gives a usable turn: the rest normal needs none, opposite normals do not fix one
  // axis to turn about, and a normal along the hinge has no part in the plane across it.
  const Case cases[] = {
      {"free turn, rest normal", false, 0},
      {"hinged turn, rest normal", true, 0},
      {"free turn, opposite normal", false, 1},
      {"hinged turn, normal along the turn axis", true, 2},
  };
  for (const Case& c : cases) {
    CPose* pose = Leg(LeftLeg(c.hinged));
    ASSERT_NE(pose, nullptr);
    S_VECTOR4 n = {0, 1, 0, 0};
    if (c.normal == 1) n = {0, -1, 0, 0};
    if (c.normal == 2) n = FbIkRotate(t3_.rotation, {0, 0, 1, 0});
    const S_VECTOR4 target = Target(2.0f, 3.0f, -1.0f);
    ASSERT_TRUE(FbIkLimbChainSolve(&n, pose, &chain_, &target, 1.0f)) << c.what;
    // The limb is solved for the ankle, not for the end bone, so its goal is the target plus the
    // unturned offset. An ankle there with its old rotation carries the end bone back onto the
    // target.
    const S_VECTOR4 expected = {target.x + offset_.x, target.y + offset_.y, target.z + offset_.z, 0};
    ExpectLimbVec3Near(chain_.goal.position, expected, 1e-4f, c.what);
    const S_VECTOR4 q = pose->GetWorldTransform(7)->rotation;
    ExpectLimbVec3Near(q, t2_.rotation, 1e-6f, c.what);
    EXPECT_NEAR(q.w, t2_.rotation.w, 1e-6f) << c.what;
    ExpectLimbVec3Near(pose->GetWorldTransform(25)->translation, target, 0.05f, c.what);
  }
}

TEST_F(FbIkLimbChainTest, WeightZeroKeepsTheAnkleWhileTheGoalUsesTheFullTurn) {
  CPose* pose = Leg(LeftLeg(false));
  ASSERT_NE(pose, nullptr);
  const float a = 20.0f * kLimbPi / 180.0f;
  // This is +Y turned by +20 degrees about Z, (-0.342, 0.940, 0). The same turn is applied to the
  // offset below to find where the ankle's goal should be.
  const S_VECTOR4 n = {-std::sin(a), std::cos(a), 0, 0};
  const S_VECTOR4 target = Target(0.0f, 2.0f, 0.0f);
  ASSERT_TRUE(FbIkLimbChainSolve(&n, pose, &chain_, &target, 0.0f));
  S_VECTOR4 turned;
  const S_VECTOR4 z = {0, 0, 1, 0};
  RotateVectorAxisAngle(&turned, &offset_, &z, a);
  ExpectLimbVec3Near(chain_.goal.position,
                     {target.x + turned.x, target.y + turned.y, target.z + turned.z, 0}, 1e-3f,
                     "goal");
  // The weight is handed on to the limb's goal; it does not scale the turn that goes into the
  // goal's position.
  EXPECT_EQ(chain_.goal.weight, 0.0f);
  const S_VECTOR4 q = pose->GetWorldTransform(7)->rotation;
  ExpectLimbVec3Near(q, t2_.rotation, 1e-6f, "ankle");
}

TEST_F(FbIkLimbChainTest, ReferenceAxisAlongTheTurnAxisRefusesAndLeavesThePose) {
  FbIkLimbDesc desc = LeftLeg(true);
  // Changed before Leg, whose init reads the description. A reference axis along the hinge has no
  // part in the plane across it, so no angle can be measured from it. Unlike a normal along the
  // hinge, which merely skips the turn, this refuses the whole solve.
  desc.referenceAxis = {0, 0, 1, 0};
  CPose* pose = Leg(desc);
  ASSERT_NE(pose, nullptr);
  const std::vector<S_BONE_TRANSFORM> before = Worlds(pose);
  const S_VECTOR4 n = {0.2f, 0.9f, 0.1f, 0};
  const S_VECTOR4 target = Target(1.0f, 5.0f, 0.0f);
  EXPECT_FALSE(FbIkLimbChainSolve(&n, pose, &chain_, &target, 1.0f));
  ExpectWorldsNear(Worlds(pose), before, 0.0f);
}

TEST(FbIkPlaneTurnTest, RefusesShortProjectionsAndParallelDirectionsElseTurnsByTheAngle) {
  const S_VECTOR4 c = {1, 0, 0, 0}, b = {0, 1, 0, 0}, axis = {0, 0, 1, 0};
  struct Case {
    S_VECTOR4 a, d;
    bool turns;
  };
  // The table brackets the bound: 1e-5 has to be refused and 2e-5 accepted. Opposite directions
  // are refused as well, although they are half a turn apart, because their sine is zero.
  const float tiny = 1.0e-5f;
  const Case cases[] = {
      {{0, 0, 1, 0}, {1, 0, 0, 0}, false},        // a across the plane: r1 short
      {{1, 0, 0, 0}, {0, 0, 1, 0}, false},        // d across the plane: r2 short
      {{tiny, 0, 1, 0}, {0, 1, 0, 0}, false},     // r1 just below the bound
      {{1, 0, 0, 0}, {2, 0, 0, 0}, false},        // parallel: s = 0
      {{1, 0, 0, 0}, {-1, 0, 0, 0}, false},       // opposite: s = 0
      {{1, 0, 0, 0}, {1, tiny, 0, 0}, false},     // |s| below the bound
      {{1, 0, 0, 0}, {1, 2.0e-5f, 0, 0}, true},
  };
  for (const Case& k : cases) {
    S_VECTOR4 out = {9, 9, 9, 9};
    EXPECT_EQ(FbIkPlaneTurn(&k.a, &b, &c, &axis, &k.d, &out), k.turns) << k.d.y;
  }
  const S_VECTOR4 a = {0.5f, 0.5f, 3.0f, 0};  // 45 degrees, off the plane
  const S_VECTOR4 d = {0.0f, -2.0f, 1.0f, 0};  // -90 degrees
  S_VECTOR4 out;
  ASSERT_TRUE(FbIkPlaneTurn(&a, &b, &c, &axis, &d, &out));
  // Going from 45 to -90 degrees is a turn of -135, or -0.75 * pi, and a quaternion holds half of
  // it: sin(-67.5°) = -0.924 in z and cos = 0.383 in w. The parts of both vectors along the axis
  // do not count.
  const float half = -0.75f * kLimbPi * 0.5f;
  ExpectLimbVec3Near(out, {0, 0, std::sin(half), 0}, 1e-6f, "turn");
  EXPECT_NEAR(out.w, std::cos(half), 1e-6f);
}

}  // namespace
}  // namespace hxgl::test
