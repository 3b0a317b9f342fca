/*
 * Turns a fan part through a small state machine: Update advances the timer and angle, and
 * SetState checks each change and prepares what the next state needs. Every angle goes through
 * SetAngle, which wraps it and turns the part from its rest rotation.
 */
#include "game/stage/gimmick/gimmick_fan.h"

#include "engine/core/math/easing.h"
#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_mechanism.h"

using hxgl::S_VECTOR4;

CGimmickFan::~CGimmickFan() { fan = nullptr; }

void CGimmickFan::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  fan = GetGimmickPart(this, 0);
  if (fan != nullptr) fanRestRotation = fan->rotation;
  SetState(kStateStopped);
  effects.suspended = 1;
}

void CGimmickFan::Activate() {
  SetState(kStateStopped);
  effects.suspended = 1;
}

void CGimmickFan::Reset() {
  CGimmickBasic::Reset();
  fan = nullptr;
  fanRestRotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  angle = spinDownStart = 0.0f;
  effects = GimmickEffectGate{};
}

bool CGimmickFan::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  out->words[0] = FoldTwoPositionState(state);
  return true;
}

bool CGimmickFan::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  return SetState(record->words[0]);
}

void CGimmickFan::Update(float dt) {
  switch (state) {
    case kStateSpinningUp:
      // These ramps end when the time goes negative, not at the epsilon.
      timer -= dt;
      if (timer < 0.0f) {
        SetState(kStateSpinning);
      } else {
        // The speed is eased and then integrated: the elapsed share is 0 at timer 1.5 and 0.5 at
        // timer 0.75. The target is negative to match the direction of the steady spin.
        const float speed = EaseOutLerp(0.0f, -kSpinSpeed, (kRampSeconds - timer) / kRampSeconds);
        SetAngle(angle + speed * dt);
      }
      break;
    case kStateSpinning:
      SetAngle(angle - dt * kSpinSpeed);
      StepGimmickEffectGate(this, &effects, [](CGimmickBasic* g) { StartGimmickEffect(g, 0, false, 0); });
      break;
    case kStateSpinningDown:
      timer -= dt;
      if (timer < 0.0f) {
        SetState(kStateStopped);
      } else {
        // Here the angle itself is eased, not the speed. The share falls from 1 to 0 with the
        // timer, so the fan ends on its rest angle.
        SetAngle(EaseOutLerp(0.0f, spinDownStart, timer / kRampSeconds));
      }
      break;
    default:
      break;
  }
}

bool CGimmickFan::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateStopped:
      // Spinning down does not stop the effect; it ends here, when the fan comes to rest or is
      // stopped at once.
      StopPartEffect(fan, 0);
      SetAngle(0.0f);
      break;
    case kStateSpinningUp:
      if (from != kStateStopped) return false;
      timer = kRampSeconds;
      break;
    case kStateSpinning:
      effects.suspended = 1;
      break;
    case kStateSpinningDown:
      if (from != kStateSpinning) return false;
      timer = kRampSeconds;
      // The spin runs towards negative angles, so the start is lifted to a positive one and
      // unwinds to 0 in the same direction. From -pi/2 the fan starts at 3 pi/2 and turns on
      // through three quarters of a turn; easing straight from -pi/2 would reverse it.
      spinDownStart = angle < 0.0f ? angle + hxgl::kTwoPi : angle;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickFan::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kTwoPositionRequests, request); }

bool CGimmickFan::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kTwoPositionRequests, request); }

void CGimmickFan::SetAngle(float newAngle) {
  angle = WrapMechanismAngle(newAngle);
  TurnMechanismPart(fan, fanRestRotation, MechanismAxis::kZ, angle);
}
