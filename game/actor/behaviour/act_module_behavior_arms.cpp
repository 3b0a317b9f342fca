/*
 * Turns stick input or a given point into a yaw, a pitch and a world aim point, and rolls two
 * wheel angles. AimCommand picks the mode, and Think passes it on to one of three aimers. The
 * range and angle aimers read a stick and work out aimTarget from the angles; the automatic one
 * goes the other way and eases the angles towards a stored aimTarget. Angle changes in Think go
 * through TurnYaw and TurnPitch, which hold them within the model's limits and raise aimMoved when
 * an angle really changes.
 */
#include "game/actor/behaviour/act_module_behavior_arms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "game/actor/collision/collision_queries.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/battle_grid_walk.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorArms::~CActModuleBehaviorArms() = default;

void CActModuleBehaviorArms::Start() {
  constexpr uint32_t kSecondArmsOperator = 0x400u;
  // Byte 61 of the master row, bit 0x10: the high byte of word 30.
  constexpr int32_t kArmsFlagWord = 30;
  constexpr uint16_t kArmsFlagBit = 0x1000u;
  // Set before the early returns, so the aim is idle even when there is no status or no master
  // row.
  aimMode = ARMS_AIM_IDLE;
  if (status == nullptr) return;
  int16_t row[36] = {};
  if (!GetActorServices().officerMasterWords(status->GetCharaId(), row)) return;
  // The cast keeps the sign of the 16-bit word out of the mask. A word of 0x1234 has the bit and
  // raises the flag, while 0x0010 does not, as that bit sits in the low byte.
  if ((static_cast<uint16_t>(row[kArmsFlagWord]) & kArmsFlagBit) != 0) status->SetFlags(0, kSecondArmsOperator);
}

void CActModuleBehaviorArms::Reset() {
  // Think does nothing for this mode, just as for idle. The wheel angles are not part of the
  // reset.
  aimMode = ARMS_AIM_NONE;
  pitch = 0.0f;
  yaw = 0.0f;
  range = 0.0f;
  aimTarget = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
}

void CActModuleBehaviorArms::SetAimTarget(const hxgl::S_VECTOR4* point) { aimTarget = *point; }

hxgl::S_VECTOR4 CActModuleBehaviorArms::GetAimTarget() { return aimTarget; }

// The flag chooses between automatic aiming and the sticks. Types without a case, and type 3 with
// the flag set, leave the current mode running.
void CActModuleBehaviorArms::AimCommand(int32_t type, bool flag) {
  constexpr float kCommandRange = 2000.0f;
  switch (type) {
    case 0:
      range = kCommandRange;
      aimMode = flag ? ARMS_AIM_AUTO_YAW : ARMS_AIM_RANGE_MOVE;
      break;
    case 1:
      if (flag) {
        aimMode = ARMS_AIM_AUTO_YAW_PITCH;
        // The height is added to the stored point itself, so SetAimTarget has to be called before
        // each such command, or the target climbs another 200 every time.
        aimTarget.y += 200.0f;  // aim over the target, not at its feet
      } else {
        aimMode = ARMS_AIM_ANGLE_MOVE;
        // Stick aiming by angle starts straight ahead of the actor, while the automatic modes go
        // on from the angles already reached.
        pitch = 0.0f;
        yaw = 0.0f;
      }
      break;
    case 3:
      if (!flag) {
        aimMode = ARMS_AIM_RANGE_SECOND;
        range = kCommandRange;
      }
      break;
    default:
      break;
  }
}

// Only the mode changes; yaw, pitch and target keep their last values, so the aim stays where it
// was.
void CActModuleBehaviorArms::StopAim() { aimMode = ARMS_AIM_IDLE; }

float CActModuleBehaviorArms::GetAimYaw() { return yaw; }

namespace {

constexpr float kEpsilon = 1.1920929e-05f;
constexpr float kHalfDegree = 0.008726646f;
constexpr int32_t kStickDeadZone = 60;
constexpr float kRangeStep = 30.0f;
constexpr float kAimReach = 2000.0f;
constexpr float kAimNear = 1000.0f;
constexpr float kLandingLiftCap = 2500.0f;
constexpr float kWalkableNormalY = 0.58f;
constexpr int32_t kAimRayKinds = 2062;
constexpr uint32_t kAimWallMask = 4;
constexpr int32_t kActionWheelsTurn = 12;
constexpr int32_t kActionTurning = 34;
constexpr int32_t kActionBacking = 35;
constexpr int32_t kWheelNodeType = 6;

// The speed factor of a stick value that counts (|v| >= 60; 1 at full
// tilt), halved while the aim rests on walkable ground.
float StickSpeed(int32_t value, bool onGround) {
  // At a full tilt of 127 the fraction is 67/67, giving a factor of 3.0, or 1.5 on walkable
  // ground. At 60 it is 0 and below that it would turn negative, so callers check Counts first.
  return static_cast<float>(std::abs(value) - kStickDeadZone) / 67.0f * (onGround ? 1.5f : 3.0f);
}

bool Counts(int32_t value) { return std::abs(value) >= kStickDeadZone; }

float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

// The nearer of the stage wall and the collision hit on the segment.
bool FirstAimHit(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, hxgl::S_VECTOR4* hit,
                 hxgl::S_VECTOR4* normal) {
  hxgl::S_VECTOR4 wallHit{};
  hxgl::S_VECTOR4 wallNormal{};
  const bool wall = GetActorServices().stageWallHit(&from, &to, kAimWallMask, &wallHit, &wallNormal);
  hxgl::S_VECTOR4 rayHit{};
  hxgl::S_VECTOR4 rayNormal{};
  const bool ray = IsCollisionHit(CastRayBetween(&to, &from, &rayHit, &rayNormal, kAimRayKinds, nullptr));
  const auto distance = [&](const hxgl::S_VECTOR4& p) {
    return (p.x - from.x) * (p.x - from.x) + (p.y - from.y) * (p.y - from.y) + (p.z - from.z) * (p.z - from.z);
  };
  // Squared distances are enough to find the nearer hit. On a tie the wall wins.
  if (ray && (!wall || distance(rayHit) < distance(wallHit))) {
    *hit = rayHit;
    *normal = rayNormal;
    return true;
  }
  // On a miss hit and normal are left untouched, so callers rely on the values they put in
  // beforehand.
  if (!wall) return false;
  *hit = wallHit;
  *normal = wallNormal;
  return true;
}

}  // namespace

void CActModuleBehaviorArms::Think() {
  // Lowered before any aiming, so afterwards it tells whether this step moved an angle.
  aimMoved = 0;
  CActDataBase* actor = status->owner;
  CActModuleActionBase* action = actor->GetAction();
  ActorArmsAimLimits limits;
  // A model without limits is not aimed at all, but its wheels below still turn.
  if (GetActorServices().armsAimLimits(status->GetModelId(), &limits)) {
    switch (aimMode) {
      case ARMS_AIM_ANGLE_MOVE:
      case ARMS_AIM_ANGLE_SECOND:
        AimByAngle(limits);
        break;
      case ARMS_AIM_RANGE_MOVE:
      case ARMS_AIM_RANGE_SECOND:
        AimByRange(limits);
        break;
      case ARMS_AIM_AUTO_YAW:
      case ARMS_AIM_AUTO_YAW_PITCH:
        AimAutomatically(limits);
        break;
      default:
        break;
    }
  }
  if (action->TestActionState(kActionWheelsTurn) || action->GetRunningNodeType() == kWheelNodeType) StepWheels();
}

void CActModuleBehaviorArms::TurnYaw(float value, const ActorArmsAimLimits& limits) {
  // The limits are in degrees and the angles in radians. With limits of -30 and 30, a wish for 40
  // degrees ends at 30.
  const float turned = Clamp(WrapAngle(value), limits.lowerYaw * hxgl::kDegToRad, limits.upperYaw * hxgl::kDegToRad);
  // Compares the clamped result, so pushing on against a limit does not count as movement. The
  // flag is only raised here, never lowered, so a yaw change is not lost when the pitch stays
  // still.
  if (std::fabs(turned - yaw) > kEpsilon) aimMoved = 1;
  yaw = turned;
}

void CActModuleBehaviorArms::TurnPitch(float value, const ActorArmsAimLimits& limits) {
  // Here lower and upper are pitch angles in degrees; AimByRange reads the same two fields as
  // distances.
  const float turned = Clamp(value, limits.lower * hxgl::kDegToRad, limits.upper * hxgl::kDegToRad);
  if (std::fabs(turned - pitch) > kEpsilon) aimMoved = 1;
  pitch = turned;
}

void CActModuleBehaviorArms::StickValues(int32_t* x, int32_t* y) const {
  CActModuleInputBase* input = status->owner->GetInput();
  const bool second = aimMode == ARMS_AIM_ANGLE_SECOND || aimMode == ARMS_AIM_RANGE_SECOND;
  *x = second ? input->GetStick2X() : input->GetStickX();
  *y = second ? input->GetStick2Y() : input->GetStickY();
}

void CActModuleBehaviorArms::AimByRange(const ActorArmsAimLimits& limits) {
  CActDataBase* actor = status->owner;
  const int32_t nodeType = actor->GetAction()->GetRunningNodeType();
  // While one of these node types runs, the sticks are ignored and the last target stands.
  if (nodeType >= 0 && nodeType <= 8) return;
  int32_t x = 0;
  int32_t y = 0;
  StickValues(&x, &y);
  const float f = ActorFrameStep();
  if (Counts(y)) {
    // A positive y shortens the range. At full tilt off the ground with a frame step of 1 the
    // change is 3 times 30, so 2000 becomes 1910.
    range += f * StickSpeed(y, aimOnGround != 0) * kRangeStep * (y >= 0 ? -1.0f : 1.0f);
    range = Clamp(range, static_cast<float>(limits.lower), static_cast<float>(limits.upper));
  }
  if (Counts(x)) {
    // Turns a sideways distance into an angle, so the point moves sideways at about the same speed
    // near and far. A step of 90 at range 2000 is about 2.6 degrees, and at shorter range the
    // angle grows.
    const float turn = std::atan2(f * StickSpeed(x, aimOnGround != 0) * kRangeStep, range);
    TurnYaw(yaw + (x >= 0 ? -1.0f : 1.0f) * turn, limits);
  }
  const CActModulePositionBase* place = actor->GetPosition();
  const hxgl::S_VECTOR4 d = FacingOfYaw(yaw + place->Rotation.y);
  aimTarget = hxgl::S_VECTOR4{place->Position.x + range * d.x, place->Position.y, place->Position.z + range * d.z,
                              place->Position.w};
  hxgl::S_VECTOR4 start = place->Position;
  // Starting as high as the range is long gives a path that falls at 45 degrees; beyond 2500 the
  // cap makes it flatter.
  start.y += std::min(range, kLandingLiftCap);
  hxgl::S_VECTOR4 stop{};
  const bool walked = WalkBattleGrid(start, aimTarget, &stop);
  if (!walked) aimTarget = stop;
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{0.0f, 0.0f, 0.0f, 0.0f};
  const bool struck = FirstAimHit(start, aimTarget, &hit, &normal);
  if (struck || !walked) {
    // If the walk was cut short but nothing was hit, the normal is still zero and the aim counts
    // as off the ground. For a unit normal, 0.58 allows slopes of up to about 54 degrees.
    aimOnGround = normal.y > kWalkableNormalY ? 1 : 0;
    return;
  }
  const ActorServices& services = GetActorServices();
  const hxgl::S_VECTOR4 probe{aimTarget.x, aimTarget.y + 100.0f, aimTarget.z, 1.0f};
  // The ground query writes its normal and source unasked.
  hxgl::S_VECTOR4 groundNormal{};
  int32_t groundSource = -1;
  const float ground = services.groundHeightAt(&probe, &groundNormal, &groundSource);
  // Takes the higher of the stage grid and the collision ground, so the point does not sink below
  // either.
  aimTarget.y = std::max(services.stageGridHeightAt(&aimTarget), ground);
  aimOnGround = 1;
}

void CActModuleBehaviorArms::AimByAngle(const ActorArmsAimLimits& limits) {
  CActDataBase* actor = status->owner;
  int32_t x = 0;
  int32_t y = 0;
  StickValues(&x, &y);
  const float f = ActorFrameStep();
  // Full tilt off the ground turns 1.5 degrees per frame step of 1, and half that on walkable
  // ground.
  if (Counts(y)) TurnPitch(pitch + f * StickSpeed(y, aimOnGround != 0) * kHalfDegree * (y < 1 ? -1.0f : 1.0f), limits);
  if (Counts(x)) TurnYaw(yaw + f * StickSpeed(x, aimOnGround != 0) * kHalfDegree * (x < 0 ? 1.0f : -1.0f), limits);
  const CActModulePositionBase* place = actor->GetPosition();
  const hxgl::S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 pitched{};
  // Pitch is applied about the x axis before the yaw; the other way round, pitch would tilt about
  // a world axis instead of the aim's own side axis. The stored yaw is relative to the actor, so
  // its rotation is added last.
  hxgl::Vec3RotateX(&pitched, &forward, pitch);
  hxgl::S_VECTOR4 d{};
  RotateVectorAboutY(&d, &pitched, yaw + place->Rotation.y);
  const hxgl::S_VECTOR4 eye{place->Position.x, place->Position.y + 50.0f, place->Position.z, 1.0f};
  const auto along = [&](float length) {
    return hxgl::S_VECTOR4{eye.x + length * d.x, eye.y + length * d.y, eye.z + length * d.z, 1.0f};
  };
  // The trace starts 1000 ahead of the eye, so anything nearer does not stop the aim. Without a
  // hit the target stays at 2000.
  const hxgl::S_VECTOR4 near = along(kAimNear);
  aimTarget = along(kAimReach);
  hxgl::S_VECTOR4 hit{};
  hxgl::S_VECTOR4 normal{};
  if (FirstAimHit(near, aimTarget, &hit, &normal)) aimTarget = hit;
}

void CActModuleBehaviorArms::AimAutomatically(const ActorArmsAimLimits& limits) {
  CActModulePositionBase* place = status->owner->GetPosition();
  hxgl::S_VECTOR4 from = *place->GetReferencePosition();
  // Matches the 200 that AimCommand adds to the target, so a target standing level with the actor
  // gives a pitch of 0.
  from.y += 200.0f;
  const float dx = aimTarget.x - from.x;
  const float dy = aimTarget.y - from.y;
  const float dz = aimTarget.z - from.z;
  const float wantYaw = WrapAngle(std::atan2(dx, dz) - place->Rotation.y);
  // A positive pitch turns the forward axis down (y towards z about x).
  const float wantPitch = std::atan2(-dy, std::sqrt(dx * dx + dz * dz));
  // At most half a degree per frame step of 1, so an error of 10 degrees takes 20 such steps to
  // close.
  const float most = ActorFrameStep() * kHalfDegree;
  // The difference is wrapped before it is clamped, so the turn takes the short way round. From
  // -170 to 170 degrees that is -20, not 340.
  TurnYaw(yaw + Clamp(WrapAngle(wantYaw - yaw), -most, most), limits);
  if (aimMode == ARMS_AIM_AUTO_YAW_PITCH) TurnPitch(pitch + Clamp(wantPitch - pitch, -most, most), limits);
}

void CActModuleBehaviorArms::StepWheels() {
  CActDataBase* actor = status->owner;
  CActModuleActionBase* action = actor->GetAction();
  // Backing is tested first and wins when both states are on. The wheel steps are fixed amounts
  // per call and do not scale with the frame step.
  if (action->TestActionState(kActionBacking)) {
    leftWheel -= 0.05f;
    rightWheel -= 0.05f;
  } else if (action->TestActionState(kActionTurning)) {
    const float e = WrapAngle(actor->GetInput()->GetDirection() - actor->GetPosition()->Rotation.y);
    // The wheels roll against each other, and the sign of the angle still to turn decides which
    // one goes forward.
    leftWheel += e < 0.0f ? 0.05f : -0.05f;
    rightWheel += e < 0.0f ? -0.05f : 0.05f;
  } else {
    leftWheel += 0.1f;
    rightWheel += 0.1f;
  }
  // Wrapping keeps the angles small however long the wheels roll, so the little steps are not lost
  // to float rounding.
  leftWheel = WrapAngle(leftWheel);
  rightWheel = WrapAngle(rightWheel);
}
