/*
 * Checks how a motion node turns, moves and grounds an actor within a frame, mostly as tables of
 * cases. The early tests call the angle, point and slope functions on a bare or recording
 * position. The later ones enter a freshly numbered node, point the action at a position, set
 * speeds, input and flags, run one stage, and compare the fields and the recorded calls. Stage A
 * turns, stage B changes the speeds, stage C hands over the motion, and the sweep and ground steps
 * follow. Cases share the fixture's position, input and status, so each table resets the values
 * its checks depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// Tolerance for angles and lengths that come out of trigonometry or repeated float sums. Values
// that are written outright, such as the -1 and full-turn marks of an ended request, are compared
// exactly instead.
constexpr float kTol = 1e-4f;

// A position whose ground normal a test sets; it records the motion
// offsets and the turns of the motion around it.
class GroundPosition : public CActModulePositionBase {
 public:
  // Hands out the member's address, so a test changes the ground by writing to normal between
  // calls.
  const hxgl::S_VECTOR4* GetGroundNormal() override { return &normal; }
  // Stores a copy of the offset and leaves Position alone. A test that needs the actor to have
  // moved must write Position itself.
  void AddMotionOffset(const hxgl::S_VECTOR4* v) override { offsets.push_back(*v); }
  void RotateMotionAroundPosition(float a) override { turns.push_back(a); }
  float GetGroundTilt() override { return tilt; }
  // The fixed 7 lets the wall sweep test tell the actor's own ground surface from the 9 that its
  // surface hook returns.
  int32_t GetGroundSurfaceId() override { return 7; }
  float GetGroundTiltAzimuth() override { return 0.0f; }
  hxgl::S_VECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
  // Radians; 0 is flat ground. Together with the fixed azimuth of 0, a tilted case slopes along
  // yaw 0, which is +z.
  float tilt = 0.0f;
  std::vector<hxgl::S_VECTOR4> offsets;
  std::vector<float> turns;
};

// ------------------------------------------------------------------ angle steps

TEST(MotNodeAngleSteps, NodeTurnAngleTakesTheFirstTurnFlag) {
  struct Case {
    uint32_t lo;
    float expected;
  };
  // The flags are tried in a fixed order: half turn, then plus a quarter, then minus a quarter. So
  // 0x2800000, which holds both the half turn and the minus quarter, gives pi and not pi/2, and an
  // unknown bit gives 0.
  const Case cases[] = {
      {0x0u, 0.0f},
      {0x800000u, hxgl::kPi},
      {0x1000000u, hxgl::kPi * 0.5f},
      {0x2000000u, -hxgl::kPi * 0.5f},
      {0x800000u | 0x2000000u, hxgl::kPi},   // the half turn wins
      {0x1000000u | 0x2000000u, hxgl::kPi * 0.5f},
      {0x4000000u, 0.0f},                     // not a turn of its own
  };
  for (const Case& c : cases) {
    MotNodeAttributes a;
    a.nodeFlagsLo = c.lo;
    EXPECT_NEAR(GetNodeTurnAngle(&a), c.expected, kTol) << c.lo;
  }
  EXPECT_EQ(GetNodeTurnAngle(nullptr), 0.0f);
}

// A running request replaces the angle with its target; it is not added to the old 0.25. The
// target pi + 0.5 = 3.64 lies past pi, so it lands one full turn lower at 0.5 - pi = -2.64.
TEST(MotNodeAngleSteps, FoldPendingTurnLandsARunningRequestAndEndsIt) {
  CActModulePositionBase position;
  position.Rotation.y = 0.25f;
  position.FaceRequestTime = 3.0f;
  position.FaceRequestAngle = hxgl::kPi + 0.5f;  // lands wrapped
  position.TurnRequestTime = 4.0f;
  position.TurnRequestAngle = 1.0f;
  FoldPendingTurn(&position);
  EXPECT_NEAR(position.Rotation.y, 0.5f - hxgl::kPi, kTol);
  EXPECT_EQ(position.FaceRequestTime, -1.0f);
  // A full turn lies outside the wrapped range of -pi to pi, so it can mark a request without a
  // target and be told from a real angle.
  EXPECT_EQ(position.FaceRequestAngle, hxgl::kTwoPi);
  // The pitch request is the other fold's.
  EXPECT_EQ(position.Rotation.x, 0.0f);
  EXPECT_EQ(position.TurnRequestTime, 4.0f);

  // The pitch fold is run second so the yaw checks after it show that neither fold touches the
  // other's axis or request.
  FoldPendingPitch(&position);
  EXPECT_NEAR(position.Rotation.x, 1.0f, kTol);
  EXPECT_EQ(position.TurnRequestTime, -1.0f);
  EXPECT_EQ(position.TurnRequestAngle, hxgl::kTwoPi);
  EXPECT_NEAR(position.Rotation.y, 0.5f - hxgl::kPi, kTol);
}

// Covers both ways a request can be over: a time of exactly 0 and the -1 mark. The stale targets
// 1.5 and 2.0 must not reach the rotation, yet they are still overwritten, so nothing later can
// pick them up.
TEST(MotNodeAngleSteps, FoldOfAnEndedRequestKeepsTheAngleButResetsTheRequest) {
  CActModulePositionBase position;
  position.Rotation.y = 0.25f;
  position.Rotation.x = -0.5f;
  position.FaceRequestTime = 0.0f;  // used up: only above 0 runs
  position.FaceRequestAngle = 1.5f;
  position.TurnRequestTime = -1.0f;
  position.TurnRequestAngle = 2.0f;
  FoldPendingTurn(&position);
  FoldPendingPitch(&position);
  EXPECT_EQ(position.Rotation.y, 0.25f);
  EXPECT_EQ(position.Rotation.x, -0.5f);
  EXPECT_EQ(position.FaceRequestTime, -1.0f);
  EXPECT_EQ(position.FaceRequestAngle, hxgl::kTwoPi);
  EXPECT_EQ(position.TurnRequestAngle, hxgl::kTwoPi);
  FoldPendingTurn(nullptr);
  FoldPendingPitch(nullptr);
}

// The order matters: from 3.0 to -3.0 the plain difference is -6, which clamped first would give
// -1, a turn the wrong way. Wrapped first it is 2 * pi - 6 = 0.283, which is inside the limit of 1
// and is returned whole.
TEST(MotNodeAngleSteps, AngleStepTowardWrapsThenClamps) {
  struct Case {
    float from, to, maxStep, expected;
  } cases[] = {
      {0.0f, 0.1f, 0.5f, 0.1f},                      // within the step
      {0.0f, 1.0f, 0.17453292f, 0.17453292f},        // clamped up
      {0.0f, -1.0f, 0.17453292f, -0.17453292f},      // clamped down
      {3.0f, -3.0f, 1.0f, 2.0f * hxgl::kPi - 6.0f},  // the short way across pi
      {-3.0f, 3.0f, 1.0f, 6.0f - 2.0f * hxgl::kPi},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AngleStepToward(c.from, c.to, c.maxStep), c.expected, kTol) << c.from << " -> " << c.to;
  }
}

// 3.0 + 0.5 = 3.5 is past pi, so the stored yaw drops by a full turn to -2.783.
TEST(MotNodeAngleSteps, RotateYawStaysWithinOneTurn) {
  GroundPosition p;
  p.Rotation.y = 3.0f;
  RotateYaw(&p, 0.5f);
  EXPECT_NEAR(p.Rotation.y, 3.5f - 2.0f * hxgl::kPi, kTol);
  RotateYaw(nullptr, 1.0f);  // no module: nothing happens
}

TEST(MotNodeAngleSteps, ATimedTurnReachesItsTargetAndEnds) {
  float remaining = 3.0f;
  float target = 0.9f;
  float current = 0.0f;
  // Dividing the way left by the time left gives even steps: 0.9 / 3, then 0.6 / 2, then 0.3 / 1,
  // each 0.3. The third step uses up the time, which is why the request is marked as ended right
  // after the loop.
  for (int32_t i = 0; i < 3; ++i) current += StepTimedTurn(&remaining, &target, current, 1.0f);
  EXPECT_NEAR(current, 0.9f, kTol);
  // The step function writes through both pointers, so the caller's own time and target carry the
  // ended marks.
  EXPECT_EQ(remaining, -1.0f);
  EXPECT_EQ(target, hxgl::kTwoPi);
  // An ended request moves nothing.
  EXPECT_EQ(StepTimedTurn(&remaining, &target, current, 1.0f), 0.0f);
  // A step longer than the time left covers only what is left.
  remaining = 0.5f;
  // The target has to be set again here, because ending the first request replaced it with the
  // full-turn mark.
  target = 1.0f;
  // 2.0 of step against 0.5 of time left would be four times the way if it were not limited; the
  // result must be the single 1.0 that remains.
  EXPECT_NEAR(StepTimedTurn(&remaining, &target, 0.0f, 2.0f), 1.0f, kTol);
}

TEST(MotNodeAngleSteps, ApplyTimedTurnsTurnsPitchAndYawAndNotifiesTheYaw) {
  GroundPosition p;
  p.TurnRequestTime = 2.0f;
  p.TurnRequestAngle = 0.4f;
  p.FaceRequestTime = 2.0f;
  p.FaceRequestAngle = -1.0f;
  // Half of the time passes, so half of each angle is covered: 0.4 / 2 = 0.2 of pitch and -1.0 / 2
  // = -0.5 of yaw. The true argument passes the yaw step on to the motion; the pitch step leaves
  // no entry, hence exactly one turn.
  ApplyTimedTurns(&p, 1.0f, true);
  EXPECT_NEAR(p.Rotation.x, 0.2f, kTol);
  EXPECT_NEAR(p.Rotation.y, -0.5f, kTol);
  ASSERT_EQ(p.turns.size(), 1u);
  EXPECT_NEAR(p.turns[0], -0.5f, kTol);
  // The last half lands the yaw on -1.0. With false the motion is not told, so the count of turns
  // stays at one while the rotation still changes.
  ApplyTimedTurns(&p, 1.0f, false);
  EXPECT_NEAR(p.Rotation.y, -1.0f, kTol);
  EXPECT_EQ(p.turns.size(), 1u);
  EXPECT_EQ(p.FaceRequestTime, -1.0f);
}

// ------------------------------------------------------------------ the point

TEST(MotNodePointRequest, TheStepsCoverTheWayAndEndTheRequest) {
  // Both ways of applying the step are run: writing Position directly, or handing the step to
  // AddMotionOffset and leaving Position as it was.
  for (const bool viaOffset : {false, true}) {
    GroundPosition p;
    p.Position = {0.0f, 0.0f, 0.0f, 1.0f};
    p.FacePoint[0] = 10.0f;
    p.FacePoint[2] = -20.0f;
    p.FacePointTime = 2.0f;
    // One of two time units covers half the way to (10, -20), which is (5, -10).
    ApplyPointRequest(&p, 1.0f, viaOffset);
    if (viaOffset) {
      ASSERT_EQ(p.offsets.size(), 1u);
      EXPECT_NEAR(p.offsets[0].x, 5.0f, kTol);
      EXPECT_NEAR(p.offsets[0].z, -10.0f, kTol);
      EXPECT_EQ(p.Position.x, 0.0f);  // the motion carries it
      // The recorder does not move the actor, so the test carries out the first offset by hand
      // before asking for the second step.
      p.Position.x = 5.0f;
      p.Position.z = -10.0f;
    } else {
      EXPECT_TRUE(p.offsets.empty());
      EXPECT_NEAR(p.Position.x, 5.0f, kTol);
    }
    // The last step (longer than the time left) lands on the point.
    ApplyPointRequest(&p, 3.0f, viaOffset);
    if (!viaOffset) {
      EXPECT_NEAR(p.Position.x, 10.0f, kTol);
      EXPECT_NEAR(p.Position.z, -20.0f, kTol);
    }
    // An ended point request clears its point to 0, unlike the angle requests, which use a full
    // turn as their mark. The time of -1 is thus what tells an ended request from one aimed at the
    // origin.
    EXPECT_EQ(p.FacePointTime, -1.0f);
    EXPECT_EQ(p.FacePoint[0], 0.0f);
    EXPECT_EQ(p.FacePoint[2], 0.0f);
    const size_t offsets = p.offsets.size();
    ApplyPointRequest(&p, 1.0f, viaOffset);  // ended: nothing more
    EXPECT_EQ(p.offsets.size(), offsets);
  }
  ApplyPointRequest(nullptr, 1.0f, true);
}

// ------------------------------------------------------------ speed and ground

TEST(MotNodeSlopeSpeed, TheSlopeSpeedsUpFacingItsAzimuthAndSlowsFacingAway) {
  // At 60 degrees the cosine is 0.5. A speed of 8 toward the azimuth becomes 8 / 0.5 = 16, while
  // facing away it becomes 8 * 0.25 = 2. Straight across the slope it stays 8, so the effect
  // depends on the direction and not on the tilt alone.
  const float tilt = hxgl::kPi / 3.0f;  // cos^2 = 0.25
  struct Case {
    const char* name;
    float v, dir, tilt, azimuth, expected;
  } cases[] = {
      {"flat", 8.0f, 0.0f, 0.0f, 0.0f, 8.0f},
      {"standing", 0.0f, 0.0f, tilt, 0.0f, 0.0f},
      {"facing the azimuth", 8.0f, 0.0f, tilt, 0.0f, 16.0f},
      {"facing away", 8.0f, hxgl::kPi, tilt, 0.0f, 2.0f},
      {"across", 8.0f, hxgl::kHalfPi, tilt, 0.0f, 8.0f},
      // A vertical face toward the azimuth would divide by zero.
      {"vertical face", 8.0f, 0.0f, hxgl::kHalfPi, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float got = AdjustSpeedForSlope(c.v, c.dir, c.tilt, c.azimuth);
    // Checked apart from the value so that a division by zero in the vertical case is reported as
    // such. The expected answer there is a standstill.
    EXPECT_TRUE(std::isfinite(got)) << c.name;
    EXPECT_NEAR(got, c.expected, 1e-3f) << c.name;
  }
}

TEST(MotNodeSlopeSpeed, ReflectionAndMovingTests) {
  // The vector (1, -1) turns into (1, 1) off level ground, but the result has length 1: each part
  // is 1 / sqrt(2) = 0.7071. The incoming length is lost, so code that needs a speed afterwards
  // has to keep it separately.
  const hxgl::S_VECTOR4 r = ReflectVector({1.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(r.x, 0.70710677f, kTol);
  EXPECT_NEAR(r.y, 0.70710677f, kTol);
  GroundPosition p;
  EXPECT_FALSE(IsMoving(&p));
  // A tiny speed counts as standing, which keeps float residue from passing as movement. The -1.0
  // below counts as moving, so the test is on the size of the speed and not on its sign.
  p.MoveSpeed = 0.00001f;
  EXPECT_FALSE(IsMoving(&p));
  p.MoveSpeed = -1.0f;
  EXPECT_TRUE(IsMoving(&p));
  EXPECT_FALSE(IsMoving(nullptr));
}

// ------------------------------------------------------------------ stage B

class MotNodePositionStageBTest : public NodeGraphTest {
 protected:
  // Each call enters a node of its own, so a case never reads an earlier
  // case's attributes.
  void Enter(uint32_t lo, uint32_t hi = 0) {
    MotNodeAttributes a;
    a.nodeFlagsLo = lo;
    a.nodeFlagsHi = hi;
    // The node is added to the graph under the unused number first and then started by that
    // number; the increment keeps the next call from reusing it.
    graph_.Node(0, nextId_, a);
    Start(nextId_++);
    action_->position = &position_;
  }
  RecordingInput& Input() { return actor_->input; }
  // Lives for one test, since gtest builds a new fixture for each, but is shared by all cases in a
  // table. Fields a case leaves behind are seen by the next one unless it resets them.
  GroundPosition position_;
  // Tests that need more attributes than Enter takes add and start their node themselves, and must
  // advance this number in the same way.
  int32_t nextId_ = 1;
};

// ------------------------------------------------------------------ stage A

TEST_F(MotNodePositionStageBTest, TheStickTurnsAtTheNodesRate) {
  constexpr float kDeg = 0.017453292f;
  // The stick points 1 radian, about 57 degrees, away from the yaw, far more than any rate here.
  // The result is therefore the rate itself: 10, 5 or half a degree per frame. High bit 0x200000
  // in the held case stops the stick turn although the fast bit 0x80000 is set as well.
  struct Case {
    const char* name;
    MotNodeAttributes node;
    float expected;
  } cases[] = {
      {"fast", NodeAttributes(0, 0x80000), 10.0f * kDeg},
      {"fast but stick-directed falls through", NodeAttributes(0x100, 0x80000), 0.0f},
      {"low 0x20000000", NodeAttributes(0x20000000, 0), 5.0f * kDeg},
      {"high 0x5B00", NodeAttributes(0, 0x1000), 5.0f * kDeg},
      {"class 6", NodeAttributes(0, 0, 0, 6), 0.5f * kDeg},
      {"nodeFlags2 bit 0", NodeAttributes(0, 0, 0x1), 0.5f * kDeg},
      {"none", NodeAttributes(0, 0), 0.0f},
      {"a held turn", NodeAttributes(0, 0x280000), 0.0f},
  };
  for (const Case& c : cases) {
    graph_.Node(0, nextId_, c.node);
    Start(nextId_++);
    action_->position = &position_;
    // The rotation is put back to 0 and the log emptied for each case; otherwise the next turn
    // would start from the last one and its first logged entry would be an old one.
    position_.Rotation = {};
    position_.turns.clear();
    Input().stick = true;
    Input().stickDirection = 1.0f;
    action_->PositionStageA(&position_);
    EXPECT_NEAR(position_.Rotation.y, c.expected, kTol) << c.name;
    // Where no turn is expected, the log is not looked at, so a recorded turn of 0 would be
    // accepted there.
    if (c.expected != 0.0f) {
      ASSERT_FALSE(position_.turns.empty()) << c.name;
      EXPECT_NEAR(position_.turns[0], c.expected, kTol) << c.name;
    }
  }
}

TEST_F(MotNodePositionStageBTest, WithoutTheStickATimedNodeTurnsTowardItsTarget) {
  ActionTestActor* other = Place(10, 601);
  ASSERT_NE(other, nullptr);
  other->position.Position = {10.0f, 0.0f, 0.0f, 1.0f};  // due +x: a quarter turn
  // The target is a quarter turn away. With a timer of 4 and a frame step of 1 the actor turns
  // pi/2 / 4 = 22.5 degrees. With a timer of 0.5 the step exceeds the time left, so it turns the
  // whole pi/2 and no further.
  struct Case {
    const char* name;
    uint32_t lo, hi;
    bool stick, hasTarget;
    float timer, expected;
  } cases[] = {
      {"a quarter of the turn per frame", 0, 0x100, false, true, 4.0f, hxgl::kHalfPi / 4.0f},
      {"a short timer turns all the way", 0, 0x200, false, true, 0.5f, hxgl::kHalfPi},
      {"a held turn ignores the stick", 0, 0x200100, true, true, 4.0f, hxgl::kHalfPi / 4.0f},
      {"no timer", 0, 0x100, false, true, 0.0f, 0.0f},
      {"no target", 0, 0x100, false, false, 4.0f, 0.0f},
      {"state 16 holds it", 0x2000, 0x100, false, true, 4.0f, 0.0f},
      {"neither state 18 nor 19", 0, 0, false, true, 4.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Enter(c.lo, c.hi);
    action_->frameStep = 1.0f;
    // Slot 3 holds the time left for the turn, in the same unit as frameStep. It is written after
    // the node is entered, so the case's value is the one that stage A reads.
    action_->nodeTimers[3] = c.timer;
    actor_->status.target = c.hasTarget ? other : nullptr;
    Input().stick = c.stick;
    // Far from the target's direction of pi/2, so the held case would visibly miss its expected
    // value if the stick steered it.
    Input().stickDirection = 3.0f;
    position_.Rotation.y = 0.0f;
    position_.turns.clear();
    action_->PositionStageA(&position_);
    EXPECT_NEAR(position_.Rotation.y, c.expected, kTol) << c.name;
    // Unlike in the stick test, an entry is expected even when nothing turns; the motion is then
    // told of a turn of 0.
    ASSERT_FALSE(position_.turns.empty()) << c.name;
    EXPECT_NEAR(position_.turns[0], c.expected, kTol) << c.name;
  }
  actor_->status.target = nullptr;
  Input().stick = false;
}

TEST_F(MotNodePositionStageBTest, APlayersFramingKind6NodeTurnsByItsSteeringValue) {
  MotNodeAttributes node = NodeAttributes(0, 0x1000);
  node.framingKind = 6;
  actor_->status.SetFlags(0x1, 0);
  Input().stick = true;
  Input().stickDirection = 1.0f;
  // This node's bit 0x1000 would turn 5 degrees per frame toward the stick. For a player's actor
  // with framing kind 6 the steering value scales that: 2 gives no turn, and -3 gives a quarter of
  // it, 1.25 degrees or 0.0218 radians.
  for (const auto& [steer, expected] : {std::pair<int8_t, float>{2, 0.0f}, {-3, 0.25f * 0.08726646f}}) {
    graph_.Node(0, nextId_, node);
    Start(nextId_++);
    action_->position = &position_;
    action_->framingWord[0] = steer;
    position_.Rotation = {};
    action_->PositionStageA(&position_);
    EXPECT_NEAR(position_.Rotation.y, expected, kTol) << static_cast<int32_t>(steer);
  }
}

TEST_F(MotNodePositionStageBTest, TheSecondStickTurnsOrIsCleared) {
  // High bit 0x100000 lets the second stick turn the actor. It points -1 radian away, so the turn
  // is cut to 5 degrees, -0.0873.
  Enter(0, 0x100000);
  Input().subStick = true;
  Input().subStickDirection = -1.0f;
  action_->PositionStageA(&position_);
  EXPECT_NEAR(position_.Rotation.y, -0.08726646f, kTol);
  // The second stick is still pushed here; only the node has changed. The last input call must
  // then be the one that clears the stick's direction.
  Enter(0, 0);
  action_->PositionStageA(&position_);
  EXPECT_EQ(Input().calls.back(), "SubDirection 14400 none");
}

TEST_F(MotNodePositionStageBTest, AFallLeansAndTheLeanReturns) {
  Enter(0x84000);  // lean, pitch by the lean
  // Falling at 10 while moving ahead at 10 gives a lean target of -45 degrees. One frame covers 4
  // degrees of it, -0.0698 radians.
  position_.VerticalSpeed = -10.0f;
  position_.MoveSpeed = 10.0f;
  position_.Position.y = 100.0f;
  action_->PositionStageA(&position_);
  EXPECT_NEAR(position_.Rotation.x, -0.06981317f, kTol);  // toward -45 degrees, 4 at a time
  EXPECT_EQ(position_.Rotation.z, 0.0f);
  position_.Position.y = 50.0f;  // too low to lean: back toward level
  // Starts well away from level so the return rate shows: 30 degrees, 0.5236 radians, in one
  // frame, much faster than the lean builds up.
  position_.Rotation.x = 1.0f;
  action_->PositionStageA(&position_);
  EXPECT_NEAR(position_.Rotation.x, 1.0f - 0.5235988f, kTol);
}

TEST_F(MotNodePositionStageBTest, TheAnchorAndTheTimedTurnsFaceTheActor) {
  Enter(0, 0);
  // The action flag alone is not enough to turn the actor. The node needs bit 0x100 of its second
  // flag word too, which is what the second node adds.
  action_->actionFlags = motnode::Hi(0x200);
  action_->anchor[0] = 10.0f;  // due +x
  action_->PositionStageA(&position_);
  EXPECT_EQ(position_.Rotation.y, 0.0f);  // the node does not face the anchor
  graph_.Node(0, nextId_, NodeAttributes(0, 0, 0x100));
  Start(nextId_++);
  action_->actionFlags = motnode::Hi(0x200);
  action_->anchor[0] = 10.0f;
  action_->PositionStageA(&position_);
  EXPECT_NEAR(position_.Rotation.y, hxgl::kHalfPi, kTol);
  position_.turns.clear();
  // The yaw stands at pi/2 from the anchor. A request for 0 with one unit of time left brings it
  // back at once, a turn of -pi/2.
  position_.FaceRequestTime = 1.0f;
  position_.FaceRequestAngle = 0.0f;
  // Switches the anchor off; left on, it would go on asking for pi/2 while the timed turn heads
  // for 0.
  action_->actionFlags = 0;
  action_->PositionStageA(&position_);
  EXPECT_NEAR(position_.Rotation.y, 0.0f, kTol);
  ASSERT_EQ(position_.turns.size(), 1u);  // class 0: the motion turns along
  EXPECT_NEAR(position_.turns[0], -hxgl::kHalfPi, kTol);
  // Standing on the anchor gives no direction to face: the yaw is kept.
  position_.turns.clear();
  position_.Position = {3.0f, 0.0f, 4.0f, 1.0f};
  position_.Rotation.y = 1.0f;
  action_->actionFlags = motnode::Hi(0x200);
  action_->anchor[0] = 3.0f;
  action_->anchor[2] = 4.0f;
  action_->PositionStageA(&position_);
  EXPECT_EQ(position_.Rotation.y, 1.0f);
  // Entries may be recorded here, but each must be 0, so the motion does not swing while the yaw
  // stays put.
  for (float turned : position_.turns) EXPECT_EQ(turned, 0.0f);
}

// ------------------------------------------------------------------ stage C

TEST_F(MotNodePositionStageBTest, StageCTranslatesTheActorForTheFrame) {
  struct V {
    float x, y, z;
  };
  struct Case {
    const char* name;
    MotNodeAttributes node;
    uint8_t byte15;
    bool stick;
    float speed, direction, vertical, tilt;
    // The offsets in the order they were handed over. Walking covers 4 units along yaw 0, and
    // running covers 20 toward the stick, whose quarter turn is +x. In the slope case the 60
    // degree tilt doubles the walk from 4 to 8, since the actor faces the azimuth.
    std::vector<V> expected;
  } cases[] = {
      {"class 0 walks along the yaw", NodeAttributes(0, 0, 0, 0), 0, true, 0, 0, 0, 0, {{0, 0, 4}, {0, 0, 0}}},
      {"class 2 runs toward the stick", NodeAttributes(0x100, 0, 0, 2), 0, true, 0, 0, 0, 0, {{20, 0, 0}, {0, 0, 0}}},
      {"no stick: only the speed", NodeAttributes(0, 0, 0, 1), 3, false, 3, hxgl::kHalfPi, 0, 0, {{3, 0, 0}}},
      {"the vertical speed", NodeAttributes(0, 0, 0, 6), 3, false, 0, 0, -5, 0, {{0, -5, 0}}},
      {"automatic without a stick", NodeAttributes(0x100, 0x800, 0, 5), 3, false, 0, 0, 0, 0, {{0, 0, 2}}},
      {"up the slope", NodeAttributes(0, 0, 0, 0), 3, true, 0, 0, 0, hxgl::kPi / 3.0f, {{0, 0, 8}}},
  };
  for (const Case& c : cases) {
    MotNodeAttributes node = c.node;
    node.byte15 = c.byte15;
    graph_.Node(0, nextId_, node);
    Start(nextId_++);
    // A new position per case gives an empty offset log and a yaw of 0, which the expected
    // directions rely on.
    GroundPosition p;
    action_->position = &p;
    p.Position = {1.0f, 2.0f, 3.0f, 1.0f};
    p.MoveSpeed = c.speed;
    p.MoveDirection = c.direction;
    p.VerticalSpeed = c.vertical;
    p.tilt = c.tilt;
    Input().stick = c.stick;
    Input().stickDirection = hxgl::kHalfPi;
    action_->PositionStageC(&p);
    // The position at the start of the frame is kept, because the wall sweep subtracts it from the
    // new one to find the step.
    EXPECT_EQ(p.PreviousPosition.z, 3.0f) << c.name;
    // Has to abort on a mismatch, as the loop below indexes the recorded offsets by the expected
    // count. The byte15 0 cases record two offsets, the others one.
    ASSERT_EQ(p.offsets.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(p.offsets[i].x, c.expected[i].x, 1e-3f) << c.name << " " << i;
      EXPECT_NEAR(p.offsets[i].y, c.expected[i].y, 1e-3f) << c.name << " " << i;
      EXPECT_NEAR(p.offsets[i].z, c.expected[i].z, 1e-3f) << c.name << " " << i;
    }
  }
}

TEST_F(MotNodePositionStageBTest, StageCEndsWithThePointRequest) {
  MotNodeAttributes node = NodeAttributes(0, 0, 0, 6);
  node.byte15 = 3;
  graph_.Node(0, nextId_, node);
  Start(nextId_++);
  action_->position = &position_;
  // No speed is set and the stick is idle, so the only offset comes from the point: 4 units with 2
  // of time left gives 2 in this frame and leaves 1.
  position_.FacePoint[0] = 4.0f;
  position_.FacePointTime = 2.0f;
  action_->PositionStageC(&position_);
  ASSERT_EQ(position_.offsets.size(), 1u);
  EXPECT_NEAR(position_.offsets[0].x, 2.0f, kTol);
  EXPECT_NEAR(position_.FacePointTime, 1.0f, kTol);
}

// ------------------------------------------------------------- the wall sweep

struct WallWorld {
  bool hit = false;
  std::vector<int32_t> surfaces;
  hxgl::S_VECTOR4 move{};
};
// The hook below captures nothing and reports through this global. It outlives a single case, so
// each one starts it over before the sweep.
WallWorld g_wall;

TEST_F(MotNodePositionStageBTest, TheStepIsSweptAgainstTheWalls) {
  services_->stageWallContact = [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4* move, int32_t surface,
                                   hxgl::S_VECTOR4 corrected[2]) {
    g_wall.surfaces.push_back(surface);
    g_wall.move = *move;
    // The two vectors have different x values to show which one is used: the checks expect 10, so
    // the first becomes the correction.
    corrected[0] = {10.0f, 0.0f, 0.0f, 1.0f};
    corrected[1] = {20.0f, 0.0f, 0.0f, 1.0f};
    return g_wall.hit;
  };
  services_->collisionSurfaceAt = [](const hxgl::S_VECTOR4*) -> int32_t { return 9; };
  struct Case {
    const char* name;
    uint32_t lo;
    uint32_t statusFlags;
    bool hit;
    std::vector<int32_t> surfaces;
    float correctionX;
  } cases[] = {
      {"an actor sweeps on its ground surface", 0, 0, true, {7}, 10.0f},
      {"a player's actor sweeps on the surface below", 0, 0x1, true, {9}, 10.0f},
      {"no wall, no correction", 0, 0, false, {7}, 0.0f},
      {"a behaviour-placed node is not swept", 0x800, 0, true, {}, 0.0f},
  };
  for (const Case& c : cases) {
    Enter(c.lo);
    g_wall = WallWorld{};
    g_wall.hit = c.hit;
    // Removes both player bits left by the case before, since bit 0x1 alone changes which surface
    // is swept.
    actor_->status.ClearFlags(0x3, 0);
    actor_->status.SetFlags(c.statusFlags, 0);
    position_.offsets.clear();
    // Filled with 5 so that the case without a wall proves the correction is written as 0 and not
    // merely left alone.
    position_.CollisionCorrection = {5.0f, 5.0f, 5.0f, 5.0f};
    // The swept step is the new position less the previous one: 0 - (-1) = 1 in x and 0 - (-2) = 2
    // in z.
    position_.PreviousPosition = {-1.0f, 0.0f, -2.0f, 1.0f};
    position_.Position = {0.0f, 0.0f, 0.0f, 1.0f};
    action_->ApplyMotionToPosition(&position_, 0);
    EXPECT_EQ(g_wall.surfaces, c.surfaces) << c.name;
    if (c.surfaces.empty()) continue;
    EXPECT_EQ(g_wall.move.x, 1.0f) << c.name;
    EXPECT_EQ(g_wall.move.z, 2.0f) << c.name;
    EXPECT_EQ(position_.CollisionCorrection.x, c.correctionX) << c.name;
    EXPECT_EQ(position_.Position.x, c.correctionX) << c.name;
    // On a hit the correction goes both into Position and to the motion as one offset, which keeps
    // the two together. Without a hit the motion gets no offset at all.
    EXPECT_EQ(position_.offsets.size(), c.hit ? 1u : 0u) << c.name;
  }

  // An object linked to its carrier (kind 44, object flag bit 0) sweeps on
  // the surface below it, as a player's actor does; the Status flag word
  // has no say.
  struct ObjectCase {
    uint8_t objectFlags;
    uint32_t statusFlags;
    int32_t surface;
  };
  // The first two rows differ only in the object flag and switch between surface 9 and 7. The
  // third sets a Status flag instead and must still give 7.
  const ObjectCase objects[] = {{0x1, 0, 9}, {0x0, 0, 7}, {0x0, 0x20000, 7}};
  for (const ObjectCase& c : objects) {
    Enter(0);
    g_wall = WallWorld{};
    actor_->status.kind = 44;
    actor_->status.objectFlags = c.objectFlags;
    actor_->status.ClearFlags(0xFFFFFFFFu, 0);
    actor_->status.SetFlags(c.statusFlags, 0);
    action_->ApplyMotionToPosition(&position_, 0);
    EXPECT_EQ(g_wall.surfaces, std::vector<int32_t>{c.surface}) << int(c.objectFlags) << " " << c.statusFlags;
  }
  actor_->status.kind = 0;
  actor_->status.objectFlags = 0;
}

TEST_F(MotNodePositionStageBTest, SteeringPullsTowardTheStickUpToTheCap) {
  // Rest and a speed of 1 both come out at 4. A speed of 10 gains 0.3 per frame, or 0.2 with the
  // light pull. At 23.9 the gain would reach 24.2 and is cut to the cap of 24. From rest, the
  // direction goes from the full-turn mark to the stick's.
  struct Case {
    const char* name;
    uint32_t hi;
    float speed, direction, stick;
    float expectedSpeed, expectedDirection;
  } cases[] = {
      {"from rest", 0, 0.0f, hxgl::kTwoPi, hxgl::kHalfPi, 4.0f, hxgl::kHalfPi},
      {"slow", 0, 1.0f, 0.0f, 0.0f, 4.0f, 0.0f},
      {"fast", 0, 10.0f, 0.0f, 0.0f, 10.3f, 0.0f},
      {"fast, light pull", 0x1000, 10.0f, 0.0f, 0.0f, 10.2f, 0.0f},
      {"at the cap", 0, 23.9f, 0.0f, 0.0f, 24.0f, 0.0f},
      {"blocked by high 0x10", 0x10, 1.0f, 0.0f, hxgl::kHalfPi, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Enter(0x400, c.hi);
    position_.MoveSpeed = c.speed;
    position_.MoveDirection = c.direction;
    Input().stick = true;
    Input().stickDirection = c.stick;
    action_->PositionStageB(&position_);
    EXPECT_NEAR(position_.MoveSpeed, c.expectedSpeed, kTol) << c.name;
    EXPECT_NEAR(position_.MoveDirection, c.expectedDirection, kTol) << c.name;
  }
  // Without the stick nothing steers.
  Enter(0x400);
  position_.MoveSpeed = 1.0f;
  position_.MoveDirection = 0.0f;
  Input().stick = false;
  action_->PositionStageB(&position_);
  EXPECT_EQ(position_.MoveSpeed, 1.0f);
}

TEST_F(MotNodePositionStageBTest, EventMotionStopsTheActor) {
  Enter(0x480);
  // Action flag 0x80 also starts the bounce tested next, and a speed of (5, -7) would be enough
  // for one. The event motion takes precedence: both speeds become 0 and the direction is kept.
  action_->actionFlags = kActEventMotionOnce | 0x80;
  position_.MoveSpeed = 5.0f;
  position_.VerticalSpeed = -7.0f;
  position_.MoveDirection = 1.0f;
  action_->PositionStageB(&position_);
  EXPECT_EQ(position_.MoveSpeed, 0.0f);
  EXPECT_EQ(position_.VerticalSpeed, 0.0f);
  EXPECT_EQ(position_.MoveDirection, 1.0f);
}

TEST_F(MotNodePositionStageBTest, BouncesOffTheGround) {
  // A soft bounce keeps 0.3 of the speed along the normal and a stiff one 0.7: -3 becomes 0.9 or
  // 2.1. The part along the ground keeps 0.6, so 10 becomes 6, while 1 would become 0.6 and is set
  // to 0. Rises are cut at 64, where 200 * 0.7 would give 140, and drops off a ceiling at -32,
  // where it would be -70.
  struct Case {
    const char* name;
    bool stiff;
    float speed, vertical, direction;
    hxgl::S_VECTOR4 normal;
    float expectedSpeed, expectedVertical, expectedDirection;
    bool vibrates;
  } cases[] = {
      {"length 2 stops", false, 0.0f, -2.0f, hxgl::kTwoPi, {0, 1, 0, 0}, 0.0f, 0.0f, hxgl::kTwoPi, false},
      {"straight up, soft", false, 0.0f, -3.0f, hxgl::kTwoPi, {0, 1, 0, 0}, 0.0f, 0.9f, hxgl::kTwoPi, false},
      {"straight up, stiff", true, 0.0f, -3.0f, hxgl::kTwoPi, {0, 1, 0, 0}, 0.0f, 2.1f, hxgl::kTwoPi, false},
      {"capped upward", true, 0.0f, -200.0f, hxgl::kTwoPi, {0, 1, 0, 0}, 0.0f, 64.0f, hxgl::kTwoPi, false},
      {"glancing ahead", false, 10.0f, -10.0f, 0.0f, {0, 1, 0, 0}, 6.0f, 3.0f, 0.0f, true},
      {"glancing sideways", false, 10.0f, -10.0f, hxgl::kHalfPi, {0, 1, 0, 0}, 6.0f, 3.0f, hxgl::kHalfPi, true},
      {"slow glancing stops but keeps its way", false, 1.0f, -3.0f, 1.0f, {0, 1, 0, 0}, 0.0f, 0.9f, 1.0f, true},
      {"off a ceiling, capped downward", true, 0.0f, 100.0f, hxgl::kTwoPi, {0, -1, 0, 0}, 0.0f, -32.0f,
       hxgl::kTwoPi, true},
  };
  for (const Case& c : cases) {
    Enter(0);
    // Bit 0x80 asks for the bounce; the added high bit selects the stiff one.
    action_->actionFlags = 0x80 | (c.stiff ? motnode::Hi(0x20000) : 0);
    position_.MoveSpeed = c.speed;
    position_.VerticalSpeed = c.vertical;
    position_.MoveDirection = c.direction;
    position_.normal = c.normal;
    // The input log is shared between cases, so an earlier vibration would otherwise count for
    // this one.
    Input().calls.clear();
    action_->PositionStageB(&position_);
    EXPECT_NEAR(position_.MoveSpeed, c.expectedSpeed, 1e-3f) << c.name;
    EXPECT_NEAR(position_.VerticalSpeed, c.expectedVertical, 1e-3f) << c.name;
    EXPECT_NEAR(position_.MoveDirection, c.expectedDirection, 1e-3f) << c.name;
    const bool vibrated = std::find(Input().calls.begin(), Input().calls.end(), "Vibrate 2") != Input().calls.end();
    EXPECT_EQ(vibrated, c.vibrates) << c.name;
  }
}

// ------------------------------------------------------------ braking, ground

// Records the braking, gravity and height calls with their arguments.
class BrakingPosition : public GroundPosition {
 public:
  // These overrides only write to the log. Speeds and heights do not change through them, so the
  // tests check which calls are made, in what order and with what time, not what the calls
  // achieve.
  void DecaySpeed(float dt) override { Log("Decay", dt); }
  void BrakeFastSpeed(float dt) override { Log("BrakeFast", dt); }
  void BrakeSpeed(float dt) override { Log("Brake", dt); }
  void ApplyGravity(float dt, bool heavy) override { Log(heavy ? "GravityHeavy" : "Gravity", dt); }
  void ApplyFall(float dt, float, bool heavy) override { Log(heavy ? "FallHeavy" : "Fall", dt); }
  void UpdateHeights(const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, float h, float) override {
    Log("Heights", h);
  }
  void MoveHeightsAlongSlope(float yaw, float distance, float) override {
    Log("Slope", distance);
    // Kept as a float next to the log, so that the direction can be compared with a tolerance or
    // with the full-turn mark.
    slopeYaw = yaw;
  }
  void ApplyCeiling(float h) override { Log("Ceiling", h); }
  void Land() override { calls.push_back("Land"); }
  bool IsHeightUpdated() override { return heightUpdated; }
  float GetGroundHeight() override { return ground; }
  float GetGridHeight() override { return grid; }
  void SetMotionHeight(float y) override { Log("MotionHeight", y); }
  void PlaceMotionOnGround() override { calls.push_back("OnGround"); }
  bool heightUpdated = false;
  float ground = 0.0f;
  float grid = 0.0f;
  void Log(const char* name, float v) {
    // Writes the value in rounded tenths, so that entries compare as plain text: a time of 1.0
    // reads 10, 0.5 reads 5, and a height of 80 reads 800.
    calls.push_back(std::string(name) + " " + std::to_string(static_cast<int32_t>(std::lround(v * 10.0f))));
  }
  // Compared as a whole with the expected list, so an extra, missing or reordered call fails the
  // case.
  std::vector<std::string> calls;
  float slopeYaw = 0.0f;
};

TEST_F(MotNodePositionStageBTest, FinishPositionBrakesAndFallsByTheNodesFlags) {
  // A blocked brake or gravity is still called, but with a time of 0, which is why those rows list
  // an entry ending in 0 and not a shorter list. Holding jump takes gravity away only while the
  // vertical speed is upward. With both walking bits, 0x3000, the node brakes like a plain one and
  // does not fall.
  struct Case {
    const char* name;
    uint32_t lo, hi;
    float vertical;
    bool jumpHeld;
    std::vector<std::string> expected;
  } cases[] = {
      {"steered", 0x400, 0, 0.0f, false, {"BrakeFast 10", "Gravity 10"}},
      {"steered, half gravity, heavy", 0x48400, 0, 0.0f, false, {"BrakeFast 10", "GravityHeavy 5"}},
      {"steered, jump held while rising", 0x400, 0, 3.0f, true, {"BrakeFast 10", "Gravity 0"}},
      {"steered, jump held while falling", 0x400, 0, -3.0f, true, {"BrakeFast 10", "Gravity 10"}},
      {"no braking", 0x400, 0x80, 0.0f, false, {"BrakeFast 0", "Gravity 10"}},
      {"no gravity", 0x400, 0x1, 0.0f, false, {"BrakeFast 10", "Gravity 0"}},
      {"plain", 0, 0, 0.0f, false, {"Decay 10"}},
      {"walking", 0x1000, 0, 0.0f, false, {"Brake 10", "Fall 10"}},
      {"walking, both", 0x3000, 0, 0.0f, false, {"Decay 10"}},
  };
  for (const Case& c : cases) {
    Enter(c.lo, c.hi);
    BrakingPosition p;
    action_->position = &p;
    p.VerticalSpeed = c.vertical;
    Input().held.clear();
    if (c.jumpHeld) Input().held.insert({2, 0});
    action_->FinishPosition(&p);
    EXPECT_EQ(p.calls, c.expected) << c.name;
  }
}

TEST_F(MotNodePositionStageBTest, AfterCollisionKeepsTheActorOnTheGround) {
  // The actor starts 30 above the ground at 20 in most rows. A plain node is then pulled down to
  // 20, but from 500 it is left in the air. A class 2 or player's actor settles through its
  // heights and keeps its own y, as the logging overrides do not move it.
  struct Case {
    const char* name;
    MotNodeAttributes node;
    uint32_t statusFlags;
    bool heightUpdated;
    float y, vertical;
    std::vector<std::string> expected;
    float expectedY;
  } cases[] = {
      {"class 2 settles and lands", NodeAttributes(0x400, 0, 0, 2), 0, true, 50.0f, 0.0f,
       {"Heights 800", "Ceiling 800", "Land"}, 50.0f},
      {"moves along the step, then onto the ground", NodeAttributes(0, 0), 0, true, 50.0f, 0.0f,
       {"Slope 50", "Ceiling 800", "Land", "OnGround"}, 20.0f},
      {"heights not updated: only the ground", NodeAttributes(0, 0), 0, false, 50.0f, 0.0f, {"OnGround"}, 20.0f},
      {"far above the ground stays", NodeAttributes(0, 0), 0, false, 500.0f, 0.0f, {}, 500.0f},
      {"a player's actor always settles", NodeAttributes(0x400, 0), 0x1, false, 50.0f, 0.0f,
       {"Heights 800", "Ceiling 800", "Land"}, 50.0f},
      {"a walking node keeps to the step", NodeAttributes(0x1000, 0), 0, false, 50.0f, 0.0f, {"MotionHeight -1300"}, 50.0f},
      {"a walking node falling keeps its height", NodeAttributes(0x1000, 0), 0, false, 50.0f, -4.0f, {}, 50.0f},
  };
  for (const Case& c : cases) {
    graph_.Node(0, nextId_, c.node);
    Start(nextId_++);
    BrakingPosition p;
    action_->position = &p;
    actor_->status.bodyHeight = 80.0f;
    actor_->status.ClearFlags(0x3, 0);
    actor_->status.SetFlags(c.statusFlags, 0);
    p.heightUpdated = c.heightUpdated;
    // Both heights are equal, so the result does not depend on which of the two a branch reads.
    p.ground = 20.0f;
    p.grid = 20.0f;
    p.PreviousPosition = {0.0f, c.y, 0.0f, 1.0f};
    // The step from the previous position is (3, 0, 4), whose length of 5 shows up in the log as
    // Slope 50.
    p.Position = {3.0f, c.y, 4.0f, 1.0f};
    p.VerticalSpeed = c.vertical;
    action_->AfterCollision(&p);
    EXPECT_EQ(p.calls, c.expected) << c.name;
    EXPECT_EQ(p.Position.y, c.expectedY) << c.name;
  }
}

TEST_F(MotNodePositionStageBTest, AfterCollisionUndoesALedgeStepOfAStayingMount) {
  // Undoing the step puts both x and z back to the previous 0. Either 0x40 or 0x20 in the horse's
  // flags is enough, provided the kind is a mount and query 5 does not hold.
  struct Case {
    const char* name;
    int32_t kind;
    uint8_t horseFlags;
    bool busy;
    float expectedZ;
  } cases[] = {
      {"flag 6 mount stays", 46, 0x40, false, 0.0f},
      {"flag 5 only mount stays", 90, 0x20, false, 0.0f},
      {"flags 5 and 6: still flag 6", 47, 0x60, false, 0.0f},
      {"a plain mount steps off", 46, 0x0, false, 4.0f},
      {"query 5 lets it step off", 46, 0x40, true, 4.0f},
      {"not a mount", 45, 0x40, false, 4.0f},
  };
  // Static so that the hook, which captures nothing, can read the value that the loop sets for
  // each case.
  static uint8_t horseFlags = 0;
  services_->horseRecordFlags = [](int32_t horse, uint8_t* out) {
    // Any other horse has no record, so a mount stays only if its own vehicleId of 3 was the one
    // looked up.
    if (horse != 3) return false;
    *out = horseFlags;
    return true;
  };
  for (const Case& c : cases) {
    // Query 5 holds in a node with high bit 0x100000.
    graph_.Node(0, nextId_, NodeAttributes(0, c.busy ? 0x100000 : 0));
    Start(nextId_++);
    BrakingPosition p;
    action_->position = &p;
    actor_->status.kind = c.kind;
    actor_->status.vehicleId = 3;
    horseFlags = c.horseFlags;
    // Ground at 20 under an actor at 500: the step has led out over a ledge.
    p.ground = 20.0f;
    p.PreviousPosition = {0.0f, 500.0f, 0.0f, 1.0f};
    p.Position = {3.0f, 500.0f, 4.0f, 1.0f};
    action_->AfterCollision(&p);
    EXPECT_FLOAT_EQ(p.Position.z, c.expectedZ) << c.name;
    EXPECT_FLOAT_EQ(p.Position.x, c.expectedZ == 0.0f ? 0.0f : 3.0f) << c.name;
  }
  actor_->status.kind = 0;
}

TEST_F(MotNodePositionStageBTest, PlaceAfterSetupPutsANewActorOntoTheGround) {
  // A steered node, 0x400, keeps the actor where it is. The placed figure overrides that and takes
  // the hook's height of 42, logged as 420.
  struct Case {
    const char* name;
    uint32_t lo;
    bool placedFigure;
    std::vector<std::string> expected;
    bool placed;
  } cases[] = {
      {"onto its heights", 0, false, {"Heights 1000", "Ceiling 1000", "Land"}, true},
      {"a shown actor in a steered node stays", 0x400, false, {}, false},
      {"a placed figure onto the collision height", 0x400, true, {"MotionHeight 420"}, true},
  };
  services_->stagePlacementSet = [](int32_t index) { return index == 5; };
  services_->collisionHeightAt = [](const hxgl::S_VECTOR4*) { return 42.0f; };
  for (const Case& c : cases) {
    Enter(c.lo);
    BrakingPosition p;
    action_->position = &p;
    p.Position = {1.0f, 2.0f, 3.0f, 1.0f};
    // This mode state is global and not part of the fixture, so it is set for every case and put
    // back to 0 after the loop for the tests that follow.
    GetGameModeState()->flagsA.store(c.placedFigure ? 0x20000 : 0);
    actor_->status.modelId = c.placedFigure ? 133 : 0;
    action_->PlaceAfterSetup(&p);
    EXPECT_EQ(p.calls, c.expected) << c.name;
    // Placing also copies the position into the previous one; otherwise the next frame would see a
    // step from the origin to here.
    EXPECT_EQ(p.PreviousPosition.z, c.placed ? 3.0f : 0.0f) << c.name;
  }
  GetGameModeState()->flagsA.store(0);
}

// A status that records the final-position hand-over.
class SyncedStatus : public CActModuleStatusBase {
 public:
  // Logged as Refresh and the grid update as Final, so the expected lists show which of the two
  // ran and that this one comes first.
  void StoreLife() override { calls.push_back("Refresh"); }
  void UpdateGridValue(const hxgl::S_VECTOR4* at) override {
    calls.push_back("Final " + std::to_string(static_cast<int32_t>(at->x)));
  }
  std::vector<std::string> calls;
};

TEST_F(MotNodePositionStageBTest, SyncStatusHandsOverTheFinalPositionByKind) {
  // Kinds 0, 45 and 46 get both calls, 48 and 90 only the position, and 49 and -1 neither. The 7
  // is the x of the action's position, which shows where the value came from.
  struct Case {
    int32_t kind;
    std::vector<std::string> expected;
  } cases[] = {
      {0, {"Refresh", "Final 7"}},  {45, {"Refresh", "Final 7"}}, {46, {"Refresh", "Final 7"}},
      {48, {"Final 7"}},            {90, {"Final 7"}},            {49, {}},
      {-1, {}},
  };
  action_->position = &position_;
  position_.Position.x = 7.0f;
  for (const Case& c : cases) {
    SyncedStatus s;
    s.kind = c.kind;
    action_->SyncStatus(&s);
    EXPECT_EQ(s.calls, c.expected) << c.kind;
  }
  action_->SyncStatus(nullptr);
}

TEST(MotNodeGroundKeeping, KeepOnGroundAndMoveHeightsAlongStepLand) {
  BrakingPosition p;
  KeepOnGround(&p, 150.0f);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"Heights 1500", "Ceiling 1500", "Land"}));
  p.calls.clear();
  // Only the horizontal part counts: (3, 4) gives 5, logged as 50, while including the rise of 9
  // would give about 10.3. The yaw is atan2(x, z), so 0 points along +z.
  MoveHeightsAlongStep(&p, {3.0f, 9.0f, 4.0f, 0.0f}, 150.0f);
  EXPECT_EQ(p.calls, (std::vector<std::string>{"Slope 50", "Ceiling 1500", "Land"}));
  EXPECT_NEAR(p.slopeYaw, std::atan2(3.0f, 4.0f), kTol);
  p.calls.clear();
  MoveHeightsAlongStep(&p, {0.0f, 9.0f, 0.0f, 0.0f}, 150.0f);
  EXPECT_EQ(p.calls.front(), "Slope 0");
  EXPECT_EQ(p.slopeYaw, hxgl::kTwoPi);  // no step: no direction
  KeepOnGround(nullptr, 1.0f);
  MoveHeightsAlongStep(nullptr, {}, 1.0f);
}

// ------------------------------------------------------------ rider and mount

TEST_F(MotNodePositionStageBTest, TheRiderSideComesFromTheRidersFlags) {
  EXPECT_EQ(GetRiderSide(nullptr), -1);
  // The side stays -1 until there is a mount, it has a rider, and that rider carries one of the
  // two player bits.
  ActionTestActor* mount = Place(46, 600);
  ASSERT_NE(mount, nullptr);
  EXPECT_EQ(GetRiderSide(&mount->status), -1);  // no rider
  mount->status.rider = actor_;
  EXPECT_EQ(GetRiderSide(&mount->status), -1);  // a rider of no player
  actor_->status.SetFlags(0x2, 0);
  EXPECT_EQ(GetRiderSide(&mount->status), 1);
  // Bit 0x2 was set above and not cleared, yet the side becomes 0, so 0x1 is what decides here.
  actor_->status.SetFlags(0x1, 0);
  EXPECT_EQ(GetRiderSide(&mount->status), 0);
  // Without a player's side the bonus is a neutral factor of 1, so a speed multiplied by it is
  // unchanged.
  EXPECT_EQ(GetMountSpeedBonus(-1), 1.0f);
  EXPECT_EQ(GetMountSpeedBonus(0), 1.0f);  // without skill 6
}

}  // namespace
