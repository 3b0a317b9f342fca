// The step motion driver over the humanoid link tree: feet links 7 and 8
// (bones 7, 8), trunk links 1, 6, 9 (spine, spine 2, chest), extra links
// 10 and 11 (neck, head).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/physics/ik/fb_ik_joint.h"
#include "engine/physics/ik/fb_ik_step_driver.h"
#include "tests/engine/physics/ik/fb_ik_tree_fixture.h"
#include "tests/engine/physics/ik/ik_limb_test_poses.h"

namespace hxgl::test {
namespace {

void ExpectStepQuatNear(const S_VECTOR4& a, const S_VECTOR4& b, float tolerance, const char* what) {
  // q and -q are the same rotation.
  const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
  ExpectLimbVec3Near(a, {sign * b.x, sign * b.y, sign * b.z, 0}, tolerance, what);
  EXPECT_NEAR(a.w, sign * b.w, tolerance) << what;
}
S_VECTOR4 StepTestAboutUp(float angle) {
  return {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}
S_VECTOR4 StepTestFlat(const S_VECTOR4& v) { return {v.x, 0.0f, v.z, v.w}; }

// ------------------------------------------------------ the segments ---

TEST(FbIkStepSegmentTest, CurveRunsFromStartToEndPulledTowardsTheControlPoint) {
  FbIkStepSegment segment;
  const FbIkStepSegmentParams params = {
      {1.0f, 0.0f, 2.0f, 0.0f}, {0.0f, 0.5f, 0.0f, 0.0f}, {3.0f, 0.5f, 1.0f, 0.0f}, 2.0f, 3.0f};
  FbIkStepSegmentInit(&segment, &params);
  EXPECT_EQ(segment.w0, 1.0f);
  EXPECT_EQ(segment.w1, 3.0f);
  EXPECT_EQ(segment.w2, 1.0f);
  EXPECT_EQ(segment.time, 0.0f);
  ExpectLimbVec3Near(segment.direction, {-1.0f / std::sqrt(5.25f), 0.5f / std::sqrt(5.25f),
                                     -2.0f / std::sqrt(5.25f), 0.0f}, 1e-6f, "direction");

  const S_VECTOR4 s = FbIkStepSegmentPoint(&segment, 0.0f);
  const S_VECTOR4 e = FbIkStepSegmentPoint(&segment, 1.0f);
  EXPECT_TRUE(EqualsVector4(&s, &params.start));
  EXPECT_TRUE(EqualsVector4(&e, &params.end));
  // u = 1/2: (S / 4 + 3 C / 2 + E / 4) / 2.
  ExpectLimbVec3Near(FbIkStepSegmentPoint(&segment, 0.5f), {1.125f, 0.125f, 1.625f, 0.0f}, 1e-6f,
                 "middle");

  FbIkStepSegmentAdvance(&segment, 0.5f);
  EXPECT_EQ(segment.time, 0.5f);
  ExpectLimbVec3Near(segment.current, FbIkStepSegmentPoint(&segment, 0.25f), 0.0f, "a quarter");
  FbIkStepSegmentAdvance(&segment, 5.0f);
  EXPECT_EQ(segment.time, 2.0f);
  EXPECT_TRUE(EqualsVector4(&segment.current, &params.end));

  FbIkStepSegmentParams instant = params;
  instant.duration = 0.0f;
  FbIkStepSegmentInit(&segment, &instant);
  FbIkStepSegmentAdvance(&segment, 0.1f);
  EXPECT_TRUE(EqualsVector4(&segment.current, &params.end));
}

TEST(FbIkStepSegmentTest, EaseRampStartsAtZeroAndRisesSmoothly) {
  const float a = -2.4f, s = 1.7f;
  EXPECT_EQ(FbIkStepEaseRamp(a, a, s), 0.0f);
  float last = 0.0f;
  for (int32_t i = 1; i <= 48; ++i) {
    const float r = FbIkStepEaseRamp(a + 0.1f * static_cast<float>(i), a, s);
    EXPECT_GT(r, last) << i;
    last = r;
  }
  // The two pieces meet at a / 2.
  EXPECT_NEAR(FbIkStepEaseRamp(-1.2001f, a, s), FbIkStepEaseRamp(-1.1999f, a, s), 1e-4f);
}

// --------------------------------------------------- the driver ---

class FbIkStepDriverTest : public FbIkTreeTest {
 protected:
  void SetUp() override {
    tree_ = MakeHumanoidTree();
    ASSERT_NE(tree_, nullptr);
    pose_ = tree_->pose;
    FbIkStepConstruct(&state_);
  }
  FbIkStepRequest Request(int32_t mode, float turn) const {
    FbIkStepRequest r = {};
    r.pose = pose_;
    r.mode = mode;
    r.footA = 7;
    r.footB = 8;
    r.trunk[0] = 1;
    r.trunk[1] = 6;
    r.trunk[2] = 9;
    r.extra[0] = 10;
    r.extra[1] = 11;
    r.footGroundOffset = {0.0f, -0.05f, 0.05f, 0.0f};
    r.leanDistance = 0.05f;
    r.arcWeight = 1.0f;
    r.stepDuration = 1.0f;
    r.goalGain = 1.0f;
    r.comGain = 0.5f;
    r.comDamping = 0.5f;
    r.timeStep = 0.04f;
    r.tree = tree_;
    r.turnAngle = turn;
    r.maxFootSpread = 3.0f;
    r.blendWeight = 1.0f;
    return r;
  }
  // The eased progress d this frame shows in foot A's output (gain 1, foot
  // A moving).
  float ProgressOfA(const FbIkStepOutput& out) const {
    const S_VECTOR4& s = state_.footAPosition[0];
    const S_VECTOR4& e = state_.footAPosition[1];
    const S_VECTOR4 se = {e.x - s.x, e.y - s.y, e.z - s.z, 0};
    const S_VECTOR4 so = {out.footAPosition.x - s.x, out.footAPosition.y - s.y,
                          out.footAPosition.z - s.z, 0};
    return Vec3Dot(&so, &se) / Vec3Dot(&se, &se);
  }
  // Moves the whole body (bone 0) by (dx, 0, dz).
  void ShiftBody(float dx, float dz) {
    S_BONE_TRANSFORM root = *pose_->GetWorldTransform(0);
    root.translation.x += dx;
    root.translation.z += dz;
    pose_->SetWorldTransform(0, &root);
  }
  S_VECTOR4 Com() { return StepTestFlat(tree_->ComputeWeightedCenter()); }

  CFbIkDynamicLinkTree* tree_ = nullptr;
  CPose* pose_ = nullptr;
  FbIkStepState state_;
  FbIkStepOutput out_ = {};
};

TEST_F(FbIkStepDriverTest, FirstShareIsComputedFromTheFeetsTravelUnlessGiven) {
  FbIkStepRequest request = Request(FB_IK_STEP_TURN_IN_PLACE, 0.6f);
  ASSERT_TRUE(FbIkStepStart(&request, &state_));
  struct Case {
    float l1, l2, share;
  };
  for (const Case c : {Case{2.0f, 2.0f, 0.55f}, Case{0.0f, 0.0f, 0.55f}, Case{1.0f, 0.0f, 1.0f},
                       Case{0.0f, 1.0f, 0.1f}, Case{3.0f, 1.0f, 0.775f}}) {
    EXPECT_NEAR(FbIkStepComputedShare(&state_, c.l1, c.l2), c.share, 1e-6f) << c.l1 << " " << c.l2;
  }
  // The moving foot (A, for a positive turn) and the other one.
  const float l1 = Vec3Distance(&state_.footAPosition[1], &state_.footAPosition[0]);
  const float l2 = Vec3Distance(&state_.footBPosition[1], &state_.footBPosition[0]);
  EXPECT_EQ(state_.side, 1);
  EXPECT_FLOAT_EQ(state_.segments[0].duration, FbIkStepComputedShare(&state_, l1, l2));
  EXPECT_FLOAT_EQ(state_.segments[1].duration, 1.0f - FbIkStepComputedShare(&state_, l1, l2));

  for (const float given : {0.3f, 0.1f}) {
    request.firstShare = given;
    ASSERT_TRUE(FbIkStepStart(&request, &state_));
    const float expected = given > 0.1f ? given : FbIkStepComputedShare(&state_, l1, l2);
    EXPECT_FLOAT_EQ(state_.segments[0].duration, expected) << given;
    EXPECT_FLOAT_EQ(state_.segments[1].duration, 1.0f - expected) << given;
  }
}

TEST_F(FbIkStepDriverTest, TurnInPlaceTurnsTheFeetAboutTheCentreAndSwitchesSegments) {
  struct Case {
    float turn, maxSpread;
    float aMiddleTurn, bMiddleTurn;  // about up, from the start rotation
  };
  const float spreadNow = [&] {
    FbIkStepRequest probe = Request(FB_IK_STEP_TURN_IN_PLACE, 0.1f);
    probe.maxFootSpread = 0.0f;
    FbIkStepState s;
    FbIkStepConstruct(&s);
    FbIkStepStart(&probe, &s);
    const S_VECTOR4 x = {1, 0, 0, 0};
    const S_VECTOR4 fa = StepTestFlat(FbIkRotate(s.footARotation[0], x));
    const S_VECTOR4 fb = StepTestFlat(FbIkRotate(s.footBRotation[0], x));
    return std::acos(Vec3Dot(&fa, &fb) / (Vec3Length(&fa) * Vec3Length(&fb)));
  }();
  const Case cases[] = {
      {0.6f, 3.0f, 0.6f, 0.0f},                // room to spread: the whole turn
      {-0.6f, 3.0f, 0.0f, -0.6f},              // turning the other way: foot B leads
      {0.6f, spreadNow + 0.2f, 0.2f, 0.0f},    // spread limited
      {0.6f, spreadNow, 0.0f, 0.0f},           // no room at all
  };
  for (const Case& c : cases) {
    FbIkStepRequest request = Request(FB_IK_STEP_TURN_IN_PLACE, c.turn);
    request.maxFootSpread = c.maxSpread;
    ASSERT_TRUE(FbIkStepStart(&request, &state_));
    const S_VECTOR4 com = tree_->ComputeWeightedCenter();
    const S_VECTOR4 q = StepTestAboutUp(c.turn);
    ExpectLimbVec3Near(state_.comPosition[0], com, 1e-6f, "centre stays");
    ExpectLimbVec3Near(state_.comPosition[1], com, 1e-6f, "centre stays");
    for (int32_t foot = 0; foot < 2; ++foot) {
      const S_VECTOR4* p = foot == 0 ? state_.footAPosition : state_.footBPosition;
      const S_VECTOR4* r = foot == 0 ? state_.footARotation : state_.footBRotation;
      const S_VECTOR4 rel = {p[0].x - com.x, p[0].y - com.y, p[0].z - com.z, 0};
      const S_VECTOR4 turned = FbIkRotate(q, rel);
      ExpectLimbVec3Near(p[1], {com.x + turned.x, com.y + turned.y, com.z + turned.z, 0}, 1e-5f,
                     "end position");
      ExpectStepQuatNear(r[2], FbIkQuatMul(q, r[0]), 1e-5f, "end rotation");
      const float middle = foot == 0 ? c.aMiddleTurn : c.bMiddleTurn;
      ExpectStepQuatNear(r[1], FbIkQuatMul(StepTestAboutUp(middle), r[0]), 1e-4f,
                         "middle rotation");
    }
  }

  // Share 0.3: the second segment begins once 0.3 s have passed, with the
  // other foot moving.
  FbIkStepRequest request = Request(FB_IK_STEP_TURN_IN_PLACE, 0.6f);
  request.firstShare = 0.3f;
  request.timeStep = 0.125f;
  ASSERT_TRUE(FbIkStepStart(&request, &state_));
  FbIkStepAdvance(&state_);
  FbIkStepAdvance(&state_);
  EXPECT_EQ(state_.phase, FB_IK_STEP_PHASE_FIRST);
  EXPECT_FLOAT_EQ(state_.progress, 0.25f / 0.3f);
  FbIkStepAdvance(&state_);
  EXPECT_EQ(state_.phase, FB_IK_STEP_PHASE_SECOND);
  EXPECT_EQ(state_.side, 0);
  EXPECT_FLOAT_EQ(state_.progress, (0.375f - 0.3f) / 0.7f);
  EXPECT_FLOAT_EQ(state_.segments[1].time, 0.375f - 0.3f);
}

TEST_F(FbIkStepDriverTest, ProgressWaitsForTimeAndACentreShiftThenEasesIn) {
  // Pivot about foot B: foot A moves.
  const FbIkStepRequest request = Request(FB_IK_STEP_PIVOT_A, 0.5f);
  ASSERT_TRUE(FbIkStepStart(&request, &state_));
  // The centre lies between the feet: shifted from the start, so only the
  // first 10 % of the time holds the step back.
  FbIkStepAdvance(&state_);
  FbIkStepEvaluate(&state_, &out_);
  EXPECT_NEAR(ProgressOfA(out_), 0.0f, 1e-6f);
  FbIkStepAdvance(&state_);
  FbIkStepEvaluate(&state_, &out_);
  EXPECT_NEAR(ProgressOfA(out_), 0.0f, 1e-6f);
  EXPECT_EQ(state_.started, 0);
  FbIkStepAdvance(&state_);  // 0.12 s
  FbIkStepEvaluate(&state_, &out_);
  EXPECT_EQ(state_.started, 1);
  EXPECT_FLOAT_EQ(state_.startProgress, state_.progress);
  EXPECT_NEAR(ProgressOfA(out_), 0.0f, 1e-6f);
  float last = 0.0f;
  int32_t frames = 3;
  while (state_.time < 1.0f && frames < 40) {
    FbIkStepAdvance(&state_);
    FbIkStepEvaluate(&state_, &out_);
    const float d = ProgressOfA(out_);
    EXPECT_GT(d, last) << "frame " << frames;
    if (frames == 3) {  // eased in: behind the linear share
      EXPECT_LT(d, (state_.progress - state_.startProgress) / (1.0f - state_.startProgress));
    }
    last = d;
    ++frames;
  }
  EXPECT_NEAR(last, 1.0f, 1e-5f);

  // The centre held near the moving foot: nothing moves until it comes
  // back between the feet.
  ASSERT_TRUE(FbIkStepStart(&request, &state_));
  const S_VECTOR4 toA = {state_.footAPosition[0].x - state_.footBPosition[0].x, 0,
                         state_.footAPosition[0].z - state_.footBPosition[0].z, 0};
  ShiftBody(0.6f * toA.x, 0.6f * toA.z);
  for (int32_t i = 0; i < 6; ++i) {
    FbIkStepAdvance(&state_);
    FbIkStepEvaluate(&state_, &out_);
    EXPECT_EQ(state_.started, 0) << i;
    EXPECT_NEAR(ProgressOfA(out_), 0.0f, 1e-6f) << i;
  }
  ShiftBody(-0.6f * toA.x, -0.6f * toA.z);
  FbIkStepAdvance(&state_);
  FbIkStepEvaluate(&state_, &out_);
  EXPECT_EQ(state_.started, 1);
  EXPECT_NEAR(ProgressOfA(out_), 0.0f, 1e-6f);
  FbIkStepAdvance(&state_);
  FbIkStepEvaluate(&state_, &out_);
  EXPECT_GT(ProgressOfA(out_), 0.0f);
}

TEST_F(FbIkStepDriverTest, PivotsUpToAQuarterTurnStartLargerOnesLeaveTheStateIdle) {
  const float above = std::nextafter(1.5707964f, 2.0f);
  struct Case {
    int32_t mode;
    float turn;
    bool starts;
  };
  const Case cases[] = {
      {FB_IK_STEP_PIVOT_A, 1.5707964f, true},  {FB_IK_STEP_PIVOT_B, 1.5707964f, true},
      {FB_IK_STEP_PIVOT_A, above, false},      {FB_IK_STEP_PIVOT_B, 2.0f, false},
      {FB_IK_STEP_TURN_IN_PLACE, 3.0f, true},
  };
  for (const Case& c : cases) {
    const FbIkStepRequest good = Request(FB_IK_STEP_PIVOT_A, 0.4f);
    ASSERT_TRUE(FbIkStepStart(&good, &state_));
    FbIkStepAdvance(&state_);
    FbIkStepState before;
    std::memcpy(&before, &state_, sizeof before);
    const FbIkStepRequest request = Request(c.mode, c.turn);
    EXPECT_EQ(FbIkStepStart(&request, &state_), c.starts) << c.mode << " " << c.turn;
    if (c.starts) {
      EXPECT_EQ(state_.phase, FB_IK_STEP_PHASE_FIRST);
      EXPECT_EQ(state_.pivot, c.mode == FB_IK_STEP_TURN_IN_PLACE ? 0 : 1);
    } else {
      before.phase = FB_IK_STEP_PHASE_IDLE;
      EXPECT_EQ(std::memcmp(&before, &state_, sizeof before), 0) << c.mode << " " << c.turn;
      FbIkStepAdvance(&state_);
      FbIkStepEvaluate(&state_, &out_);
      EXPECT_EQ(state_.time, before.time);
    }
  }
  FbIkStepRequest bad = Request(FB_IK_STEP_PIVOT_A, 0.4f);
  bad.footA = 40;  // no such link
  EXPECT_FALSE(FbIkStepStart(&bad, &state_));
  EXPECT_EQ(state_.phase, FB_IK_STEP_PHASE_IDLE);
}

TEST_F(FbIkStepDriverTest, PivotTurnsBodyAndMovingFootAboutTheStayingFoot) {
  for (const int32_t mode : {FB_IK_STEP_PIVOT_A, FB_IK_STEP_PIVOT_B}) {
    const FbIkStepRequest request = Request(mode, 0.7f);
    ASSERT_TRUE(FbIkStepStart(&request, &state_));
    const bool aMoves = mode == FB_IK_STEP_PIVOT_A;
    EXPECT_EQ(state_.side, aMoves ? 1 : 0);
    const S_VECTOR4 p = aMoves ? state_.footBPosition[0] : state_.footAPosition[0];
    const S_VECTOR4& staying = aMoves ? state_.footBPosition[1] : state_.footAPosition[1];
    ExpectLimbVec3Near(staying, p, 1e-6f, "the staying foot keeps its place");
    const S_VECTOR4 q = StepTestAboutUp(0.7f);
    const S_VECTOR4 com = state_.comPosition[0];
    const S_VECTOR4 arm = FbIkRotate(q, {com.x - p.x, com.y - p.y, com.z - p.z, 0});
    ExpectLimbVec3Near(state_.comPosition[1], {p.x + arm.x, p.y + arm.y, p.z + arm.z, 0}, 1e-5f,
                   "centre turned about the staying foot");
    ExpectStepQuatNear(state_.footARotation[1], state_.footARotation[2], 0.0f, "one segment");
    ExpectStepQuatNear(state_.footARotation[2], FbIkQuatMul(q, state_.footARotation[0]), 1e-6f,
                       "end rotation");
    // The pivot stays in its one segment to the end.
    for (int32_t i = 0; i < 30; ++i) FbIkStepAdvance(&state_);
    EXPECT_EQ(state_.phase, FB_IK_STEP_PHASE_FIRST);
    EXPECT_EQ(state_.progress, 1.0f);
    ExpectLimbVec3Near(state_.segments[0].current, state_.comPosition[1], 1e-5f, "segment end");
  }
}

TEST_F(FbIkStepDriverTest, CentreGoalFollowsItsVelocityAndTheCurveByTheGains) {
  struct Case {
    float kd, kp;
    int32_t expected;  // 0 the centre, 1 the centre plus its move, 2 the curve
  };
  for (const Case c : {Case{1.0f, 0.0f, 0}, Case{0.0f, 0.0f, 1}, Case{1.0f, 1.0f, 2}}) {
    FbIkStepRequest request = Request(FB_IK_STEP_PIVOT_A, 0.5f);
    request.comDamping = c.kd;
    request.comGain = c.kp;
    ASSERT_TRUE(FbIkStepStart(&request, &state_));
    const S_VECTOR4 before = Com();
    ShiftBody(0.03f, -0.02f);
    FbIkStepAdvance(&state_);
    FbIkStepEvaluate(&state_, &out_);
    const S_VECTOR4 com = Com();
    S_VECTOR4 expected = com;
    if (c.expected == 1) expected = {2 * com.x - before.x, 0, 2 * com.z - before.z, 0};
    if (c.expected == 2) expected = state_.segments[0].current;
    ExpectLimbVec3Near(out_.comGoal, expected, 1e-6f, "centre goal");
    ExpectLimbVec3Near(state_.previousCom, com, 0.0f, "previous centre");
    ShiftBody(-0.03f, 0.02f);
  }
}

TEST_F(FbIkStepDriverTest, ContinueFlagAccumulatesTheHeading) {
  FbIkStepRequest request = Request(FB_IK_STEP_TURN_IN_PLACE, 0.3f);
  ASSERT_TRUE(FbIkStepStart(&request, &state_));
  state_.secondPose = pose_;
  while (state_.time < 1.0f) FbIkStepAdvance(&state_);
  FbIkStepEvaluate(&state_, &out_);
  ExpectStepQuatNear(state_.stepHeading, StepTestAboutUp(0.3f), 1e-4f, "this step's heading");
  const S_VECTOR4 aEnd = state_.footAPosition[1];
  const S_VECTOR4 aEndRotation = state_.footARotation[2];

  request.turnAngle = 0.2f;
  request.continueStep = 1;
  ASSERT_TRUE(FbIkStepStart(&request, &state_));
  EXPECT_EQ(state_.secondPose, nullptr);
  ExpectStepQuatNear(state_.accumulatedHeading, StepTestAboutUp(0.3f), 1e-4f, "accumulated");
  ExpectLimbVec3Near(state_.footAPosition[0], aEnd, 0.0f, "begins where the last step ended");
  ExpectStepQuatNear(state_.footARotation[0], aEndRotation, 0.0f, "and turned as it ended");
  // At time 0 the trunk keeps the accumulated heading on top of its pose.
  FbIkStepEvaluate(&state_, &out_);
  const S_VECTOR4 w0 = pose_->GetWorldTransform(2)->rotation;
  ExpectStepQuatNear(out_.trunkRotations[0], FbIkQuatMul(StepTestAboutUp(0.3f), w0), 1e-4f,
                     "trunk with the accumulated heading");

  request.continueStep = 0;
  ASSERT_TRUE(FbIkStepStart(&request, &state_));
  ExpectStepQuatNear(state_.accumulatedHeading, {0, 0, 0, 1}, 0.0f, "no continue: identity");
  FbIkStepEvaluate(&state_, &out_);
  ExpectStepQuatNear(out_.trunkRotations[0], w0, 1e-4f, "trunk as posed");
}

}  // namespace
}  // namespace hxgl::test
