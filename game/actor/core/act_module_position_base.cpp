/*
 * Changes an actor's speeds over time and tests its height against the ground. Speed changes scale
 * with the time step and do nothing when it is zero or negative; vertical ones pass through one
 * clamp. The ground tests get heights through virtual getters, so a derived module that overrides
 * these changes the results without replacing the tests.
 */
#include "game/actor/core/act_module_position_base.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves both as the speed that counts as standing still and as the height tolerance of the exact
// ground test.
constexpr float kSpeedEpsilon = 1.1920929e-5f;
// A grid height this far above the ground means the actor stands on
// something the ground query did not see: no ground test holds.
constexpr float kGridAboveGround = 150.0f;
constexpr float kNearGround = 120.0f;

}  // namespace

void CActModulePositionBase::Reset() {
  MoveSpeed = 0.0f;
  VerticalSpeed = 0.0f;
  MoveDirection = hxgl::kTwoPi;
  Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  PreviousPosition = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  CollisionCorrection = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  Rotation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  TurnRequestTime = -1.0f;
  TurnRequestAngle = hxgl::kTwoPi;
  FaceRequestTime = -1.0f;
  FaceRequestAngle = hxgl::kTwoPi;
  FacePoint[0] = FacePoint[1] = FacePoint[2] = 0.0f;
  FacePointTime = -1.0f;
}

void CActModulePositionBase::SetPositionFromVector(const hxgl::S_VECTOR4* point) {
  // A copy: the point may be one of the fields written here.
  const hxgl::S_VECTOR4 copy = *point;
  Position = copy;
  SetMotionPosition(&copy);
  PreviousPosition = copy;
  SetPreCollisionPosition(&copy);
  SetCollisionVectorA(&copy);
  SetCollisionVectorB(&copy);
}

void CActModulePositionBase::SetVerticalSpeed(float vy, bool heavy) {
  const float k = heavy ? 2.0f : 1.0f;
  VerticalSpeed = std::clamp(vy, -32.0f * k, 64.0f * k);
}

bool CActModulePositionBase::IsOnGroundAt(bool exact, float vy, float y) {
  if (vy > 0.0f) return false;
  const float ground = GetGroundHeight();
  if (GetGridHeight() >= ground + kGridAboveGround) return false;
  if (exact) return std::fabs(y - ground) <= kSpeedEpsilon;
  // No lower bound: an actor below the ground also passes.
  return y - ground < kNearGround;
}

bool CActModulePositionBase::IsLanding(bool predict, float vy, float y) {
  if (vy > 0.0f) return false;
  const float ground = GetGroundHeight();
  if (GetGridHeight() >= ground + kGridAboveGround) return false;
  // Looks one whole time unit ahead: over ground 0, y = 10 with vy = -12 lands, while vy = -10
  // only touches and does not.
  if (predict) return ground > y + vy;
  return y - ground < kNearGround;
}

void CActModulePositionBase::DecaySpeed(float dt) {
  if (dt <= 0.0f || std::fabs(MoveSpeed) <= kSpeedEpsilon) return;
  // Halves the speed per time unit however it is split into steps: 40 becomes 20 after 1.0.
  MoveSpeed *= std::pow(0.5f, dt);
  // The negated test also turns NaN into 0.
  if (!(MoveSpeed > 0.0f)) MoveSpeed = 0.0f;
}

void CActModulePositionBase::BrakeFastSpeed(float dt) {
  if (dt <= 0.0f || std::fabs(MoveSpeed) <= kSpeedEpsilon) return;
  // Stops acting below 24: a step of 1.0 takes 24 to 23.6, which then stays.
  if (MoveSpeed >= 24.0f) MoveSpeed = std::max(MoveSpeed - 0.4f * dt, 0.0f);
}

void CActModulePositionBase::BrakeSpeed(float dt) {
  if (dt <= 0.0f || std::fabs(MoveSpeed) <= kSpeedEpsilon) return;
  MoveSpeed = std::max(MoveSpeed - dt, 0.0f);
}

void CActModulePositionBase::ApplyGravity(float dt, bool heavy) {
  if (dt <= 0.0f) return;
  SetVerticalSpeed(VerticalSpeed - dt, heavy);
}

void CActModulePositionBase::ApplyFall(float dt, float lift, bool heavy) {
  if (dt <= 0.0f) return;
  const float vy = VerticalSpeed;
  if (vy < 0.0f) {
    // The fall gains 1 per time unit; the drag balances it near 19.07.
    const float f = vy * vy * 0.0025f * 1.1f - 1.0f;
    // At vy = -10, f is -0.725, so a step of 1.0 gives -10.725; at -32, f is +1.816 and the fall
    // slows.
    SetVerticalSpeed(vy + dt * f, heavy);
  } else if (lift > 0.0f) {
    // Without lift, a vertical speed of exactly 0 stays 0, so this method alone does not start a
    // fall.
    SetVerticalSpeed(vy + dt * lift * 0.01f * 0.4f, heavy);
  }
}
