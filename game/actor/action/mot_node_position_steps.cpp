// The motion-node action's turning and movement helpers: the shared angle
// steps, the timed turn and point requests a Position module carries, the
// slope correction of a walking speed, the bounce reflection, the rider
// and mount reads, and the speed-and-direction stage.
//
// Sections: the angle steps, the requests, speed and ground, the stage.

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector4.h"
#include "engine/core/math/vector_rotation.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_motion_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/battle/mode/game_mode_state.h"

using motnode::AttributesOf;
using motnode::Hi;

namespace {

// Shared threshold under which lengths, angles and speeds count as zero in the tests below.
constexpr float kTurnNearZero = 1.1920929e-5f;
constexpr float kTurnMaxSteerSpeed = 24.0f;
// A velocity no longer than this does not bounce: PositionStageB ends it with zero speeds and no
// direction.
constexpr float kTurnBounceStopLength = 2.0f;
constexpr float kTurnBounceMinSpeed = 2.0f;
constexpr float kTurnBounceVerticalLow = -32.0f;
constexpr float kTurnBounceVerticalHigh = 64.0f;

constexpr float kTurnFastRate = 0.17453292f;    // 10 degrees per tick
constexpr float kTurnMediumRate = 0.08726646f;  // 5 degrees per tick
constexpr float kTurnSlowRate = 0.008726646f;   // half a degree per tick
// 15 degrees; kind 44 does not follow the stick while it is off by less than this.
constexpr float kTurnObjectDeadZone = 0.2617994f;
// The lean stops at 60 degrees, builds by at most 4 degrees a call and returns to level by at most
// 30.
constexpr float kTurnLeanLimit = 1.0471976f;
constexpr float kTurnLeanStep = 0.06981317f;
constexpr float kTurnLeanReturn = 0.5235988f;
constexpr float kTurnLeanMinHeight = 70.0f;

constexpr uint64_t kTurnFacesAnchor = Hi(0x200);  // high bit 9
constexpr uint64_t kTurnBounceStiff = Hi(0x20000);  // high bit 17

float TurnDot3(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero rather than turning into NaNs.
hxgl::S_VECTOR4 TurnNormalised(const hxgl::S_VECTOR4& v) {
  // Only x, y and z count toward the length; w is passed through as it came.
  const float n = std::sqrt(TurnDot3(v, v));
  if (n <= kTurnNearZero) return v;
  return {v.x / n, v.y / n, v.z / n, v.w};
}

// The wrapped turn from `yaw` to face (x, z) from `from`; false for a point
// under the actor, which has no direction (atan2(0, 0) would snap to 0).
bool TurnToFace(const hxgl::S_VECTOR4& from, float x, float z, float yaw, float* d) {
  // Yaw 0 looks along +z and a quarter turn along +x, hence atan2(dx, dz). A point 10 away along
  // +x seen from yaw 0 gives pi / 2. On false, d is left unwritten.
  const float dx = x - from.x;
  const float dz = z - from.z;
  if (std::fabs(dx) <= kTurnNearZero && std::fabs(dz) <= kTurnNearZero) return false;
  *d = WrapAngleOnce(std::atan2(dx, dz) - yaw);
  return true;
}

}  // namespace

// -------------------------------------------------------------- the angle steps

float AngleStepToward(float from, float to, float maxStep) {
  // Returns the change to add, not the new angle. Going from 3.0 to -3.0 the difference of -6
  // wraps to about 0.283, so a maxStep of 0.1 gives +0.1, the short way round. maxStep must not be
  // negative.
  const float d = WrapAngleOnce(to - from);
  if (d > maxStep) return maxStep;
  if (d < -maxStep) return -maxStep;
  return d;
}

// Changes the yaw alone. Where the motion position has to swing along, the caller also calls
// RotateMotionAroundPosition with the same angle, as PositionStageA does.
void RotateYaw(CActModulePositionBase* position, float delta) {
  if (position == nullptr) return;
  position->Rotation.y = WrapAngleOnce(position->Rotation.y + delta);
}

// The half turn is tested first and wins over the quarter turns when several bits are set. Null
// attributes give no turn.
float GetNodeTurnAngle(const MotNodeAttributes* attributes) {
  const uint32_t lo = attributes != nullptr ? attributes->nodeFlagsLo : 0;
  if (motnode::Any(lo, 0x800000)) return hxgl::kPi;
  if (motnode::Any(lo, 0x1000000)) return hxgl::kPi * 0.5f;
  if (motnode::Any(lo, 0x2000000)) return -hxgl::kPi * 0.5f;
  return 0.0f;
}

namespace {

// Finishes a timed turn at once: a request with time left puts the angle straight on its target.
// The request then goes back to its idle values, -1 and two pi, the same ones StepTimedTurn leaves
// behind.
void FoldRequest(float* angle, float* time, float* requestAngle) {
  if (*time > 0.0f) *angle = WrapAngle(*requestAngle);
  *time = -1.0f;
  *requestAngle = hxgl::kTwoPi;
}

}  // namespace

// The yaw's request lives in the Face fields; the Turn fields belong to the pitch.
void FoldPendingTurn(CActModulePositionBase* position) {
  if (position == nullptr) return;
  FoldRequest(&position->Rotation.y, &position->FaceRequestTime, &position->FaceRequestAngle);
}

void FoldPendingPitch(CActModulePositionBase* position) {
  if (position == nullptr) return;
  FoldRequest(&position->Rotation.x, &position->TurnRequestTime, &position->TurnRequestAngle);
}

// Turns the actor when a node is entered. The turns of the new and the previous node can both
// apply and then add up; the last rule sets the yaw outright and so overrides them.
void CActModuleActionMotNode::ApplyEntryFacing(CActModulePositionBase* own) {
  CActModulePositionBase* position = facingSource != nullptr ? facingSource : own;
  if (position == nullptr) return;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const MotNodeAttributes& p = AttributesOf(previousNode);
  const uint32_t flags = transition != nullptr ? transition->transitionFlags : 0;
  float& facing = position->Rotation.y;
  // A turning node turns on entry; a node that turns on leaving turns when left.
  if (motnode::Any(n.nodeFlagsLo, 0x3800000) && !motnode::Any(n.nodeFlagsLo, 0x4000000)) {
    // Folding first makes the node's turn start from where the pending turn would have ended. Left
    // pending, the request would later pull the yaw back to its old target.
    FoldPendingTurn(position);
    facing = WrapAngle(facing + GetNodeTurnAngle(&n));
  }
  if (motnode::Any(p.nodeFlagsLo, 0x4000000) && motnode::Any(p.nodeFlagsLo, 0x3800000)) {
    FoldPendingTurn(position);
    facing = WrapAngle(facing + GetNodeTurnAngle(&p));
  }
  // Needs the bit on both the previous node and the transition; the actor then faces against its
  // direction of movement.
  if (motnode::Any(p.nodeFlagsLo, 0x40000) && motnode::Any(flags, 0x40000)) {
    facing = WrapAngle(position->MoveDirection + hxgl::kPi);
  }
}

// Carries speed, vertical speed and direction into the new node. The changes are made on local
// copies in a fixed order and written back together at the end.
void CActModuleActionMotNode::ApplyEntryVelocity(CActModulePositionBase* own) {
  CActModulePositionBase* position = facingSource != nullptr ? facingSource : own;
  if (position == nullptr) return;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const MotNodeAttributes& p = AttributesOf(previousNode);
  float speed = position->MoveSpeed;
  float vertical = position->VerticalSpeed;
  float direction = position->MoveDirection;
  if (transition != nullptr) {
    // A percentage of -1 leaves its value alone. At 50, a speed of 8 becomes 4.
    const int32_t speedPercent = transition->speedPercent;
    const int32_t risePercent = transition->risePercent;
    if (speedPercent != -1) {
      speed = speed * static_cast<float>(speedPercent) / 100.0f;
      // A full stop also drops the direction, with two pi standing for none, so no old heading
      // outlives the speed.
      if (speedPercent == 0) {
        speed = 0.0f;
        direction = hxgl::kTwoPi;
      }
    }
    if (risePercent != -1) vertical = vertical * static_cast<float>(risePercent) / 100.0f;
  }
  // Comes after the rise percentage, so the flag wins over whatever the transition asked for.
  if ((actionFlags & motnode::Lo(0x40)) != 0) vertical = 0.0f;
  // Applied after the percentage: 8 at 50 percent gives 4, then 7. The bit is read from the node
  // being left.
  if (motnode::Any(p.nodeFlags2Lo, 0x8000)) speed *= 1.75f;
  position->MoveSpeed = speed;
  position->MoveDirection = direction;
  position->SetVerticalSpeed(vertical, motnode::Any(n.nodeFlagsLo, 0x8000));
}

// Sets up the motion position for the new node: first the base placement, then a ground height,
// then an extra height. The later steps change the height that the earlier ones left.
void CActModuleActionMotNode::ApplyEntryPosition(CActModulePositionBase* own) {
  CActModulePositionBase* position = facingSource != nullptr ? facingSource : own;
  if (position == nullptr) return;
  const MotNodeAttributes& n = AttributesOf(currentNode);
  const MotNodeAttributes& p = AttributesOf(previousNode);
  const uint32_t flags = transition != nullptr ? transition->transitionFlags : 0;
  CActModuleMotionBase* motion = status != nullptr && status->owner != nullptr ? status->owner->GetMotion() : nullptr;
  const float baseTime = actionRequest.nodeBaseTime;
  // Restarts the motion position at the actor's position plus the new node's root offset at its
  // base time. Without a motion module or node the root stays zero and the offset adds nothing.
  if (!motnode::Any(flags, 0x400)) {
    const hxgl::S_VECTOR4 point = position->Position;
    position->SetMotionPosition(&point);
    hxgl::S_VECTOR4 root{0.0f, 0.0f, 0.0f, 0.0f};
    if (motion != nullptr && currentNode != nullptr) motion->SampleRoot(&root, currentNode->motion, baseTime);
    position->AddLocalMotionOffset(&root);
  }
  if (motnode::Any(flags, 0x100000)) position->SetMotionHeight(position->GetGroundHeight());
  if ((actionFlags & motnode::Lo(0x400)) != 0) return;  // the aimed placement is its own
  // Adds the root height that the previous node's motion had at previousNodeTime, so that the
  // height reached there carries over into the new node.
  if (motnode::Any(flags, 0x10000000)) {
    float root = 0.0f;
    if (motion != nullptr && previousNode != nullptr) motion->SampleRootHeight(&root, previousNode->motion, previousNodeTime);
    position->AddMotionHeight(root);
  } else if (motnode::Any(p.nodeFlagsLo, 0x800) && motnode::Any(n.nodeFlagsLo, 0x800) && n.modelParam == 1) {
    // Applies just between two nodes that both carry 0x800, and not when the transition already
    // carried a root height over.
    position->AddMotionHeight(50.0f);
  }
}

// Returns the part of a timed turn due in this step. With 10 frames left, 1.0 to go and dt 2 it
// gives 0.2; next time 8 frames and 0.8 are left, which gives 0.2 again, so the rate stays even.
// No time left, or a NaN, gives 0.
float StepTimedTurn(float* remaining, float* target, float current, float dt) {
  if (remaining == nullptr || target == nullptr || !(*remaining > 0.0f)) return 0.0f;
  const float before = *remaining;
  // The last step is cut to the time that remains, so its share is exactly 1 and the turn ends on
  // the target.
  const float s = std::fmin(before, dt);
  *remaining -= s;
  // Divides by the time before this step; the reduced value would make the share too large and
  // could be zero.
  const float answer = s * WrapAngleOnce(*target - current) / before;
  if (*remaining <= 0.0f) {
    *remaining = -1.0f;
    *target = hxgl::kTwoPi;
  }
  return answer;
}

// ------------------------------------------------------------------ the requests

void ApplyTimedTurns(CActModulePositionBase* position, float dt, bool notify) {
  // Advances pitch and yaw by one step each. The motion position follows the yaw step alone, and
  // only when notify is set.
  if (position == nullptr) return;
  hxgl::S_VECTOR4& r = position->Rotation;
  r.x = WrapAngleOnce(r.x + StepTimedTurn(&position->TurnRequestTime, &position->TurnRequestAngle, r.x, dt));
  const float yawStep = StepTimedTurn(&position->FaceRequestTime, &position->FaceRequestAngle, r.y, dt);
  r.y = WrapAngleOnce(r.y + yawStep);
  if (notify) position->RotateMotionAroundPosition(yawStep);
}

// The position counterpart of StepTimedTurn: a point 30 away with 3 frames left gives a step of 10
// at dt 1. On false, out is not written.
bool StepTowardPoint(CActModulePositionBase* position, float dt, hxgl::S_VECTOR4* out) {
  if (position == nullptr || out == nullptr || !(position->FacePointTime > 0.0f)) return false;
  const float time = position->FacePointTime;
  const float s = std::fmin(dt, time);
  const float share = s / time;
  *out = {(position->FacePoint[0] - position->Position.x) * share,
          (position->FacePoint[1] - position->Position.y) * share,
          (position->FacePoint[2] - position->Position.z) * share, 0.0f};
  // The time is taken off after the share is worked out. When it runs out, the point is cleared
  // and -1 marks the request as idle.
  position->FacePointTime -= s;
  if (position->FacePointTime <= 0.0f) {
    position->FacePoint[0] = position->FacePoint[1] = position->FacePoint[2] = 0.0f;
    position->FacePointTime = -1.0f;
  }
  return true;
}

// The request's time is used up on either path, so this should run once per frame. With viaOffset
// the step moves the motion position, otherwise Position directly.
void ApplyPointRequest(CActModulePositionBase* position, float dt, bool viaOffset) {
  hxgl::S_VECTOR4 step{};
  if (!StepTowardPoint(position, dt, &step)) return;
  if (viaOffset) {
    position->AddMotionOffset(&step);
    return;
  }
  position->Position.x += step.x;
  position->Position.y += step.y;
  position->Position.z += step.z;
}

// ------------------------------------------------------------- speed and ground

float AdjustSpeedForSlope(float v, float dir, float tilt, float azimuth) {
  // Level ground or a standing actor needs no correction.
  if (std::fabs(tilt) <= kTurnNearZero || std::fabs(v) <= kTurnNearZero) return v;
  const float d = WrapAngleOnce(azimuth - dir);
  const float cd = std::cos(d);
  const float sd = std::sin(d);
  const float ct = std::cos(tilt);
  // q is the squared cosine of the tilt straight along the azimuth and 1 straight across it, with
  // a blend of both in between.
  const float q = cd * cd * ct * ct + sd * sd;
  // Within a quarter turn of the azimuth the speed is divided by the root of q, beyond it
  // multiplied by q. At a tilt of 60 degrees straight along the azimuth, q is 0.25: a speed of 10
  // becomes 20 one way and 2.5 the other.
  if (std::fabs(d) <= hxgl::kHalfPi) {
    // A vertical face uphill leaves q at 0: no speed climbs it.
    return q > kTurnNearZero ? v / std::sqrt(q) : 0.0f;
  }
  return v * q;
}

// Subtracts twice the part along the normal, which must have unit length. (0, -1, 0) on the normal
// (0, 1, 0) becomes (0, 1, 0). The answer is normalised, so the caller has to put the length back.
hxgl::S_VECTOR4 ReflectVector(const hxgl::S_VECTOR4& v, const hxgl::S_VECTOR4& normal) {
  const float along = 2.0f * TurnDot3(v, normal);
  return TurnNormalised({v.x - along * normal.x, v.y - along * normal.y, v.z - along * normal.z, 0.0f});
}

bool IsMoving(const CActModulePositionBase* position) {
  return position != nullptr && std::fabs(position->MoveSpeed) > kTurnNearZero;
}

// Gives -1 for no mount and for a mount without a rider; otherwise the side comes from the rider's
// status, not the mount's.
int32_t GetRiderSide(CActModuleStatusBase* mount) {
  if (mount == nullptr) return -1;
  CActDataBase* rider = mount->GetRider();
  if (rider == nullptr) return -1;
  return GetActorSideFromFlags(rider->GetStatus());
}

// A factor to multiply a speed by: a skill value of 20 gives 1.2. Sides other than 0 and 1 get a
// neutral 1.0.
float GetMountSpeedBonus(int32_t side) {
  if (side != 0 && side != 1) return 1.0f;
  const ActorServices& services = GetActorServices();
  // The service may be unset, so it is tested before it is called.
  if (!services.playerWeaponSkillLevel || services.playerWeaponSkillLevel(side, 6) <= 0) return 1.0f;
  return 1.0f + static_cast<float>(GetWeaponSkillValue(6)) * 0.01f;
}

// One query fills two candidate points, and second picks which of them is returned. Without
// contact, corrected keeps its old content.
bool WallSweep(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& step, int32_t surface, bool second,
               hxgl::S_VECTOR4* corrected) {
  hxgl::S_VECTOR4 forms[2] = {};
  if (corrected == nullptr || !GetActorServices().stageWallContact(&from, &step, surface, forms)) return false;
  *corrected = forms[second ? 1 : 0];
  return true;
}

bool PointSweep(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& step, bool second, hxgl::S_VECTOR4* corrected) {
  // Looks the surface up at the given point, where WallSweep takes it from the caller.
  return WallSweep(from, step, GetActorServices().collisionSurfaceAt(&from), second, corrected);
}

// Refreshes the heights, then applies the ceiling, then lands. PlaceAfterSetup follows the same
// order with a fixed height.
void KeepOnGround(CActModulePositionBase* position, float h) {
  if (position == nullptr) return;
  position->UpdateHeights(&position->Position, &position->Rotation, h, position->CollisionCorrection.y);
  position->ApplyCeiling(h);
  position->Land();
}

void MoveHeightsAlongStep(CActModulePositionBase* position, const hxgl::S_VECTOR4& step, float h) {
  if (position == nullptr) return;
  // Horizontal length only; the rise of the step is ignored. A step of no length has no direction
  // and passes two pi as yaw.
  const float distance = std::sqrt(step.x * step.x + step.z * step.z);
  const float yaw = distance > 0.0f ? std::atan2(step.x, step.z) : hxgl::kTwoPi;
  position->MoveHeightsAlongSlope(yaw, distance, position->CollisionCorrection.y);
  position->ApplyCeiling(h);
  position->Land();
}

// -------------------------------------------------------------------- the stage

void CActModuleActionMotNode::PositionStageA(CActModulePositionBase* target) {
  // The turning stage. In order it applies the stick or target turn, the sub-direction, the lean,
  // the anchor turn and last the timed requests. Each turn reads the yaw that the ones before it
  // left.
  if (target == nullptr) return;
  const MotNodeAttributes& a = AttributesOf(currentNode);
  const uint32_t lo = a.nodeFlagsLo;
  const uint32_t hi = a.nodeFlagsHi;
  const float fs = frameStep;
  const int32_t kind = status != nullptr ? status->kind : -1;
  const bool player = GetActorSideFromFlags(status) >= 0;
  auto turn = [&](float d) {
    // The yaw and the motion position turn by the same angle, which keeps the motion position in
    // place relative to the actor's facing.
    RotateYaw(target, d);
    target->RotateMotionAroundPosition(d);
  };
  const bool stick = input != nullptr && input->HasDirection();
  // The high bit makes a node ignore the stick and take the timed turn even while a direction is
  // held.
  if (!stick || motnode::Any(hi, 0x200000)) {
    // A timed node turns toward the status target over nodeTimers[3].
    CActDataBase* other = status != nullptr && status->IsHitTargetSet() ? status->GetHitTarget() : nullptr;
    CActModulePositionBase* at = other != nullptr ? other->GetPosition() : nullptr;
    const float length = nodeTimers[3];
    float d = 0.0f;
    if (at != nullptr && length > 0.0f && (TestActionState(18) || TestActionState(19)) && !TestActionState(16) &&
        TurnToFace(target->Position, at->Position.x, at->Position.z, target->Rotation.y, &d)) {
      // Takes the frame's share of the angle still open: a tenth with a length of 10 and a step of
      // 1. A step as long as the timer turns the whole way.
      if (fs / length < 1.0f) d *= fs / length;
      turn(d);
    }
  } else {
    const float yaw = target->Rotation.y;
    float toward = input->GetDirection();
    float rate = 0.0f;
    bool quartered = false;
    // The first matching case sets the turn rate. If none matches, the rate stays 0 and the stick
    // does not turn the actor.
    if (motnode::Any(hi, 0x80000) && !motnode::Any(lo, 0x100)) {
      const bool object = kind == 43 || kind == 44;
      rate = fs * (object ? kTurnSlowRate : kTurnFastRate);
      // Aiming at its own yaw makes the step zero, which forms the dead zone.
      if (kind == 44 && std::fabs(WrapAngleOnce(toward - yaw)) < kTurnObjectDeadZone) toward = yaw;
    } else if (a.nodeClass == 6) {
      rate = fs * kTurnSlowRate;
    } else if (motnode::Any(lo, 0x20000000) || motnode::Any(hi, 0x5B00)) {
      rate = fs * kTurnMediumRate;
      quartered = player && IsFramingKind6();
    } else if (motnode::Any(a.nodeFlags2Lo, 0x1)) {
      rate = fs * kTurnSlowRate;
    }
    if (rate > 0.0f) {
      float d = AngleStepToward(yaw, toward, rate);
      // Framing words from -2 to 2 block the turn, larger ones let a quarter through: at most 1.25
      // degrees for a frame step of 1.
      if (quartered) d = std::abs(framingWord[0]) < 3 ? 0.0f : d * 0.25f;
      turn(d);
    }
  }
  if (input != nullptr && input->HasSubDirection()) {
    // Comes on top of the stick's turn, so the yaw is read afresh here.
    if (motnode::Any(hi, 0x100000)) {
      turn(AngleStepToward(target->Rotation.y, input->GetSubDirection(), fs * kTurnMediumRate));
    } else {
      // A node that does not use the sub-direction clears it, with two pi as no direction.
      input->SetSubDirection(hxgl::kTwoPi, 14400);
    }
  }
  hxgl::S_VECTOR4& r = target->Rotation;
  if (motnode::Any(lo, 0x4000) && target->VerticalSpeed < 0.0f && target->Position.y > kTurnLeanMinHeight) {
    // The angle of the fall: vertical -10 with speed 10 gives -45 degrees, and a straight drop of
    // -90 is held at -60. The vertical speed is below zero here, so the lean is negative.
    const float lean =
        std::fmax(-kTurnLeanLimit, std::fmin(std::atan2(target->VerticalSpeed, target->MoveSpeed), kTurnLeanLimit));
    // One bit takes the lean as it is, the other mirrors it, and with neither the axis heads back
    // to level. Roll works the same way with its own two bits.
    const float pitch = motnode::Any(lo, 0x80000) ? lean : (motnode::Any(lo, 0x100000) ? -lean : 0.0f);
    const float roll = motnode::Any(lo, 0x200000) ? lean : (motnode::Any(lo, 0x400000) ? -lean : 0.0f);
    r.x += AngleStepToward(r.x, pitch, kTurnLeanStep);
    r.z += AngleStepToward(r.z, roll, kTurnLeanStep);
  } else {
    // Outside a leaning fall both axes return to level: 50 degrees takes two calls, 30 and then
    // 20.
    if (std::fabs(r.x) > kTurnNearZero) r.x += AngleStepToward(r.x, 0.0f, kTurnLeanReturn);
    if (std::fabs(r.z) > kTurnNearZero) r.z += AngleStepToward(r.z, 0.0f, kTurnLeanReturn);
  }
  float d = 0.0f;
  // Turns to the anchor in one go, with no rate limit. It needs both the node's bit and the
  // action's flag.
  if (motnode::Any(a.nodeFlags2Lo, 0x100) && (actionFlags & kTurnFacesAnchor) != 0 &&
      TurnToFace(target->Position, anchor[0], anchor[2], target->Rotation.y, &d)) {
    turn(d);
  }
  // Runs last, so the remaining angle of a request is measured from the yaw after the turns above.
  ApplyTimedTurns(target, fs, motnode::InRange(a.nodeClass, 0, 6));
}

void CActModuleActionMotNode::PositionStageB(CActModulePositionBase* target) {
  if (target == nullptr) return;
  // Stops the actor for this action event; the direction is kept, and neither steering nor bounce
  // is looked at.
  if ((actionFlags & kActEventMotionOnce) != 0) {
    target->MoveSpeed = 0.0f;
    target->VerticalSpeed = 0.0f;
    return;
  }
  const MotNodeAttributes& a = AttributesOf(currentNode);
  // State is read from the facing module but written to the target; the two may be the same
  // module.
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (active == nullptr) active = target;
  const bool stick = input != nullptr && input->HasDirection();
  if (stick && motnode::Any(a.nodeFlagsLo, 0x400) && !motnode::Any(a.nodeFlagsHi, 0x10)) {
    const float s = active->MoveSpeed;
    const float m = active->MoveDirection;
    const float theta = input->GetDirection();
    // Length of the push the stick adds to the velocity. Below 4 it fills the gap: speed 1 with
    // the stick straight ahead gets 3 and reaches 4. From 4 up it is a small nudge that bends the
    // path.
    const float w = s < 4.0f ? 4.0f - s : (motnode::Any(a.nodeFlagsHi, 0x1000) ? 0.2f : 0.3f);
    const float x = w * std::sin(theta) + s * std::sin(m);
    const float z = w * std::cos(theta) + s * std::cos(m);
    target->MoveDirection = std::atan2(x, z);
    target->MoveSpeed = std::fmin(std::sqrt(x * x + z * z), kTurnMaxSteerSpeed);
  }
  // From here on is the bounce, which replaces direction and both speeds, including what the
  // steering above has just set.
  if (!motnode::Any(static_cast<uint32_t>(actionFlags), 0x80)) return;
  // Built with forward along z, then turned by the direction of movement into world axes.
  hxgl::S_VECTOR4 v{0.0f, target->VerticalSpeed, target->MoveSpeed, 0.0f};
  const float n = std::sqrt(TurnDot3(v, v));
  float speed = 0.0f;
  float vertical = 0.0f;
  float direction = hxgl::kTwoPi;
  if (n - kTurnBounceStopLength > 0.0f) {
    if (IsMoving(active)) RotateVectorAboutY(&v, &v, active->MoveDirection);
    const hxgl::S_VECTOR4 g = TurnNormalised(*active->GetGroundNormal());
    // Both inputs have unit length, so r.y can be compared with 1 below; the speed n is multiplied
    // back in afterwards.
    hxgl::S_VECTOR4 r = ReflectVector(TurnNormalised(v), g);
    const float e = (actionFlags & kTurnBounceStiff) != 0 ? 0.7f : 0.3f;
    if (std::fabs(r.y - 1.0f) <= kTurnNearZero) {
      // A bounce straight up keeps just the vertical part: 20 becomes 6, or 14 when stiff.
      vertical = n * e;
    } else {
      r = {r.x * n, r.y * n, r.z * n, 0.0f};
      const float gr = TurnDot3(g, r);
      // Splits the reflection into a part along the ground normal, scaled by e, and the rest,
      // scaled by 0.6. On flat ground (0, 10, 20) with e at 0.3 becomes (0, 3, 12): speed 12,
      // vertical 3.
      const hxgl::S_VECTOR4 along{gr * g.x, gr * g.y, gr * g.z, 0.0f};
      const hxgl::S_VECTOR4 out{along.x * e + (r.x - along.x) * 0.6f, along.y * e + (r.y - along.y) * 0.6f,
                                along.z * e + (r.z - along.z) * 0.6f, 0.0f};
      speed = std::sqrt(out.x * out.x + out.z * out.z);
      vertical = out.y;
      // A straight vertical result has no way to keep (atan2 would snap it
      // to 0): none.
      direction = speed > kTurnNearZero ? std::atan2(out.x, out.z) : hxgl::kTwoPi;
      // A slow bounce stops but keeps the way it went.
      if (speed < kTurnBounceMinSpeed) speed = 0.0f;
      if (input != nullptr) input->Vibrate(2);
    }
  }
  target->MoveDirection = direction;
  target->VerticalSpeed = std::fmax(kTurnBounceVerticalLow, std::fmin(vertical, kTurnBounceVerticalHigh));
  target->MoveSpeed = speed;
}

void CActModuleActionMotNode::FinishPosition(CActModulePositionBase* target) {
  if (target == nullptr) return;
  // Works out a gravity factor g and a braking factor k, then applies them in one of several ways
  // picked by the node's flags.
  const MotNodeAttributes& a = AttributesOf(currentNode);
  const uint32_t lo = a.nodeFlagsLo;
  const bool heavy = motnode::Any(lo, 0x8000);
  // Both bits of 0x40400 must be set for half gravity, so this is a full mask comparison and not
  // an Any test.
  float g = ((lo & 0x40400) == 0x40400 || TestActionState(50)) ? 0.5f : 1.0f;
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (active == nullptr) active = target;
  // While the actor is still rising, the tested input holds gravity off; mounts use a different
  // input number.
  if (input != nullptr && motnode::Any(lo, 0x400) && a.byte15 == 0 && active->VerticalSpeed > 0.0f) {
    const bool mount = status != nullptr && motnode::IsMountKind(status->kind);
    if (input->TestInput(mount ? 1 : 2, 0, active->GetRotation()->y)) g = 0.0f;
  }
  if (motnode::Any(a.nodeFlagsHi, 0x1)) g = 0.0f;
  // Multiplies what is left, so a factor already set to 0 stays 0.
  CFRateController* lift = RateController(6);
  if (lift != nullptr && lift->IsActive()) g *= lift->GetRate();
  const float k = motnode::Any(a.nodeFlagsHi, 0x80) ? 0.0f : 1.0f;
  const float fs = frameStep;
  if (motnode::Any(lo, 0x400)) {
    target->BrakeFastSpeed(k * fs);
    target->ApplyGravity(g * fs, heavy);
  } else if (!motnode::Any(lo, 0x1000) || motnode::Any(lo, 0x2000)) {
    // State 50 applies gravity before braking, the reverse of the 0x400 case above.
    if (TestActionState(50)) {
      target->ApplyGravity(fs * g, heavy);
      target->BrakeFastSpeed(k * fs);
    } else {
      // This case slows the actor without any gravity.
      target->DecaySpeed(k * fs);
    }
  } else {
    target->BrakeSpeed(k * fs);
    // The fall is given the grid height less the next step height as its level.
    target->ApplyFall(fs, active->GetGridHeight() - GetNextStepHeight(), heavy);
  }
}

void CActModuleActionMotNode::AfterCollision(CActModulePositionBase* target) {
  // Settles heights after the frame's movement. It relies on PositionStageC having set
  // PreviousPosition and on ApplyMotionToPosition having set CollisionCorrection for this frame.
  if (target == nullptr || status == nullptr) return;
  const MotNodeAttributes& a = AttributesOf(currentNode);
  const uint32_t lo = a.nodeFlagsLo;
  const int32_t kind = status->kind;
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (active == nullptr) active = target;
  const bool mount = motnode::IsMountKind(kind);
  const bool ordinary = (status->FirstFlags() & (0x3u | kStatusOfficer)) == 0 && kind != 45 && !mount;
  float h = status->GetBodyHeight();
  if (ordinary) {
    // Ordinary actors are adjusted only when their heights were updated; the others go through
    // KeepOnGround on each call.
    if (active->IsHeightUpdated()) {
      if (a.nodeClass == 2 || motnode::Any(lo, 0x400)) {
        KeepOnGround(target, h);
      } else {
        const hxgl::S_VECTOR4 step{target->Position.x - target->PreviousPosition.x,
                                   target->Position.y - target->PreviousPosition.y,
                                   target->Position.z - target->PreviousPosition.z, 0.0f};
        MoveHeightsAlongStep(target, step, h);
      }
    }
  } else {
    if (mount || kind == 45) {
      // Half the body height but at least 200: 300 gives 200 and 500 gives 250.
      h = std::fmax(h * 0.5f, 200.0f);
    } else if (GetActorSideFromFlags(status) >= 0 && TestActionState(21) && TestActionState(3)) {
      float root = 0.0f;
      CActModuleMotionBase* motion = status->owner != nullptr ? status->owner->GetMotion() : nullptr;
      if (motion != nullptr && currentNode != nullptr) motion->SampleRootHeight(&root, currentNode->motion, GetActionTime());
      // Makes room for a raised root without going below the body height: at 180, a root of 120
      // gives 210, while a root of 60 would give 150 and leaves 180. A root that could not be
      // sampled counts as 0.
      h = std::fmax(h, h * 0.5f + root);
    }
    KeepOnGround(target, h);
  }
  // Nodes with this bit get gravity in FinishPosition, so the motion height is not tied to the
  // ground here.
  if (motnode::Any(lo, 0x400)) return;
  if (!motnode::Any(a.nodeFlags2Lo, 0x8000) && motnode::Any(lo, 0x1000)) {
    const float m = GetNextStepHeight();
    const float motionY = active->GetMotionPosition()->y;
    const float grid = active->GetGridHeight();
    const bool rising = active->VerticalSpeed > 0.0f && grid < m;
    // Shifts the motion height by grid minus step height: grid 100, step 40 and motion height 10
    // give 70. Done while rising below the step height or with no vertical speed.
    if (rising || std::fabs(active->VerticalSpeed) <= kTurnNearZero) target->SetMotionHeight(grid - (m - motionY));
  } else if (!motnode::Any(lo, 0x800) && !motnode::Any(lo, 0x2800)) {
    // Up to 120 above the ground counts as standing on it: over ground at 50, a motion height of
    // 170 or less is put down.
    if (target->GetGroundHeight() + 120.0f >= target->GetMotionPosition()->y) {
      target->PlaceMotionOnGround();
      target->Position.y = target->GetGroundHeight();
    } else if (mount && (IsCharaFlag6Set(status) || IsCharaFlag5Only(status)) && !TestActionState(5)) {
      // These mounts never step off a ledge: the frame's step is undone.
      hxgl::S_VECTOR4 back;
      target->AddMotionOffset(hxgl::Vec4Sub(&back, &target->PreviousPosition, &target->Position));
      // Has to follow the subtraction above, which would give zero once both positions are equal.
      target->Position = target->PreviousPosition;
    }
  }
}

bool CActModuleActionMotNode::IsFramingKind6() const { return AttributesOf(currentNode).framingKind == 6; }

float CActModuleActionMotNode::GetAutomaticSpeed(int32_t nodeClass) {
  if (status == nullptr) return 0.0f;
  const int32_t kind = status->kind;
  // This state overrides the node class: mounts and kind 45 go at ten times their rate, so 1.2
  // gives 12.
  if (TestActionState(0)) {
    if (kind == 45 || motnode::IsMountKind(kind)) return status->GetRateC() * 10.0f;
    return status->GetSpeedB() * status->GetRateC();
  }
  // Classes 3 and 4 take their speed from the status, the others listed are fixed, and an unlisted
  // class does not move on its own.
  switch (nodeClass) {
    case 0: return 4.0f;
    case 1: return 12.0f;
    case 2: return 20.0f;
    case 3: return status->GetMoveSpeed() * status->GetRateC();
    case 4: return status->GetSpeedB();
    case 5: return 2.0f;
    default: return 0.0f;
  }
}

void CActModuleActionMotNode::PositionStageC(CActModulePositionBase* target) {
  // The movement stage. It gathers the frame's displacement on the target's motion position, from
  // own speed, automatic speed, vertical speed, motion blending, climbing and the point request,
  // and leaves Position as it is.
  if (target == nullptr) return;
  const MotNodeAttributes& a = AttributesOf(currentNode);
  const uint32_t lo = a.nodeFlagsLo;
  const float fs = frameStep;
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (active == nullptr) active = target;
  // Recorded before the early return and before any offset, because ApplyMotionToPosition and
  // AfterCollision measure the frame's step from it.
  target->PreviousPosition = motnode::Any(a.nodeFlagsHi, 0x100000) ? *active->GetMotionPosition() : active->Position;
  if (model != nullptr && model->IsFbIkPlayerSlotIdle()) return;
  auto moveAlong = [&](float distance, float direction) {
    // Turns a distance straight ahead on z into a world offset for the given direction.
    const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, distance, 0.0f};
    hxgl::S_VECTOR4 offset{};
    RotateVectorAboutY(&offset, &ahead, direction);
    target->AddMotionOffset(&offset);
  };
  if (active->MoveSpeed != 0.0f) moveAlong(fs * active->MoveSpeed, active->MoveDirection);
  const bool stick = input != nullptr && input->HasDirection();
  // Automatic speed comes on top of the actor's own speed, and needs a held direction or the
  // node's 0x800 high bit.
  if (motnode::InRange(a.nodeClass, 0, 6) && (stick || motnode::Any(a.nodeFlagsHi, 0x800))) {
    float speed = GetAutomaticSpeed(a.nodeClass);
    if (status != nullptr && motnode::IsMountKind(status->kind) && motnode::Any(lo, 0x1000)) {
      const int32_t side = GetRiderSide(status);
      if (side >= 0) speed *= GetMountSpeedBonus(side);
    }
    // Only nodes with this bit walk where the stick points; the others walk where they face.
    const float direction = motnode::Any(lo, 0x100) && stick ? input->GetDirection() : active->Rotation.y;
    // Needs the final direction, since the correction depends on the angle between it and the
    // slope.
    speed = AdjustSpeedForSlope(speed, direction, active->GetGroundTilt(), active->GetGroundTiltAzimuth());
    moveAlong(fs * speed, direction);
  }
  if (active->VerticalSpeed != 0.0f) {
    const hxgl::S_VECTOR4 rise{0.0f, fs * active->VerticalSpeed, 0.0f, 0.0f};
    target->AddMotionOffset(&rise);
  }
  if (a.byte15 <= 2) {
    const hxgl::S_VECTOR4 none{};
    target->AddMotionOffset(&none);
  }
  // The first counter divides below, so it must be above zero.
  if (blendCounters[0] > 0.0f && std::fabs(blendCounters[0] - blendCounters[1]) > kTurnNearZero) {
    CActModuleMotionBase* motion = status != nullptr && status->owner != nullptr ? status->owner->GetMotion() : nullptr;
    hxgl::S_VECTOR4 root{};
    if (motion != nullptr && currentNode != nullptr && motion->SampleRoot(&root, currentNode->motion, GetActionTime())) {
      // Spreads the root offset over the blend: with a counter of 10, a step of 1 and a root of 50
      // ahead, 5 is added this frame.
      const float share = fs / blendCounters[0];
      const hxgl::S_VECTOR4 scaled{root.x * share, root.y * share, root.z * share, 0.0f};
      hxgl::S_VECTOR4 slide{};
      // The sampled root is relative to the actor, so it is turned by the yaw before it is added.
      RotateVectorAboutY(&slide, &scaled, active->Rotation.y);
      target->AddMotionOffset(&slide);
    }
  }
  // Climbing sets the motion position outright and so replaces the offsets added above.
  if (motnode::Any(lo, 0x800) && behavior != nullptr) {
    hxgl::S_VECTOR4 placed{0.0f, 0.0f, 0.0f, 1.0f};
    behavior->GetClimbPoint(&placed, active->GetMotionPosition());
    target->SetMotionPosition(&placed);
  }
  // Kept after the climb placement, which would otherwise wipe out the step.
  ApplyPointRequest(target, fs, true);
}

void CActModuleActionMotNode::ApplyMotionToPosition(CActModulePositionBase* target, int32_t mode) {
  // Brings Position into line after the movement stage and corrects it against walls. Mode 1 first
  // moves Position to the motion position; mode 0 reports the focus point at the end.
  if (target == nullptr) return;
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (active == nullptr) active = target;
  if (mode == 1) {
    // Taken as a copy because active and target may be the same module, which is about to be
    // changed.
    const hxgl::S_VECTOR4 at = *active->GetMotionPosition();
    target->SetPositionFromVector(&at);
  }
  const MotNodeAttributes& a = AttributesOf(currentNode);
  // Such nodes skip the wall sweep and report the focus point in any mode.
  if (motnode::Any(a.nodeFlagsLo, 0x800)) {
    ReportFocusPoint(target);
    return;
  }
  // This is the end of the step, so the correction below is measured from where the actor already
  // stands.
  const hxgl::S_VECTOR4 from = active->Position;
  const hxgl::S_VECTOR4 step{from.x - active->PreviousPosition.x, from.y - active->PreviousPosition.y,
                             from.z - active->PreviousPosition.z, from.w - active->PreviousPosition.w};
  const int32_t kind = status != nullptr ? status->kind : -1;
  const bool player = GetActorSideFromFlags(status) >= 0;
  const bool riddenMount = motnode::IsMountKind(kind) && GetRiderSide(status) >= 0;
  const bool linkedObject = kind == 44 && status != nullptr && (status->objectFlags & 0x1) != 0;
  const bool second = TestActionState(2);
  hxgl::S_VECTOR4 corrected{};
  // Players, ridden mounts and linked objects have the surface looked up at their position; the
  // rest use the ground surface id their module already holds.
  const bool hit = !player && !riddenMount && !linkedObject
                       ? WallSweep(from, step, active->GetGroundSurfaceId(), second, &corrected)
                       : PointSweep(from, step, second, &corrected);
  if (hit) {
    // Applied to the motion position and to Position alike, so the two do not drift apart. A
    // corrected x of 8 from 10 moves both by -2.
    const hxgl::S_VECTOR4 correction{corrected.x - from.x, corrected.y - from.y, corrected.z - from.z, 0.0f};
    target->CollisionCorrection = correction;
    target->AddMotionOffset(&correction);
    target->Position.x += correction.x;
    target->Position.y += correction.y;
    target->Position.z += correction.z;
  } else {
    // Cleared without a hit, as the y part is passed on to the height updates and an old value
    // would carry over.
    target->CollisionCorrection = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  }
  if (mode == 0) ReportFocusPoint(target);
}

void CActModuleActionMotNode::PlaceAfterSetup(CActModulePositionBase* target) {
  if (target == nullptr || status == nullptr) return;
  CActModulePositionBase* active = motnode::FacingModule(this);
  if (active == nullptr) active = target;
  const ActorServices& services = GetActorServices();
  const int32_t figure = status->GetModelId();
  // The index range is tested before the placement lookup, which therefore gets 0 to 1802 and
  // nothing else.
  const bool placedFigure = (GetGameModeState()->flagsA.load() & 0x20000) != 0 && status->index >= 0 &&
                            status->index < 1803 && (figure == 133 || figure == 134) &&
                            services.stagePlacementSet(status->index);
  if (placedFigure) {
    // Takes the height from the collision under the motion position; the ceiling and landing steps
    // are left out.
    target->SetMotionHeight(services.collisionHeightAt(active->GetMotionPosition()));
  } else {
    const bool shown = (status->FirstFlags() & kStatusHidden) == 0;
    // A visible actor in a 0x400 node keeps its placement untouched; a hidden one is still put on
    // the ground.
    if (shown && motnode::Any(AttributesOf(currentNode).nodeFlagsLo, 0x400)) return;
    target->UpdateHeights(&target->Position, &target->Rotation, 100.0f, target->CollisionCorrection.y);
    target->ApplyCeiling(100.0f);
    target->Land();
  }
  // With the heights settled, Position takes over the motion position. The copy guards against
  // active and target being one module.
  const hxgl::S_VECTOR4 at = *active->GetMotionPosition();
  target->SetPositionFromVector(&at);
}

void CActModuleActionMotNode::SyncStatus(CActModuleStatusBase* target) {
  if (target == nullptr) return;
  const int32_t kind = target->kind;
  const bool refreshes = motnode::InRange(kind, 0, 46);
  // The three extra kinds get the grid value but no stored life; any other kind outside the range
  // is left alone.
  if (!refreshes && kind != 47 && kind != 48 && kind != 90) return;
  CActModulePositionBase* active = motnode::FacingModule(this);
  // Without a facing module there is no position to use, and the life is not stored either.
  if (active == nullptr) return;
  if (refreshes) target->StoreLife();
  target->UpdateGridValue(&active->Position);
}
