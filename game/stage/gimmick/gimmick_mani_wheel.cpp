/*
 * Runs two coupled state machines, a wheel spun by hits and a winch that winds by time. OnAttacked
 * adds drive and marks the frame; Update then steps the winch, lets the drive feed the speed, and
 * moves the wheel between states. The coupling runs through the wheel state: the winch winds
 * unless the wheel is locked at full speed, when it unwinds, and a hit on the locked wheel with
 * the winch empty breaks it. SetState and SetWinchState hold the entry work and refuse transitions
 * that do not fit.
 */
#include "game/stage/gimmick/gimmick_mani_wheel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/easing.h"
#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_mechanism.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_VECTOR4;

namespace {

constexpr S_VECTOR4 kNoTurn{0.0f, 0.0f, 0.0f, 1.0f};
// How far below its place each linked piece (parts 2..5) starts.
constexpr float kLinkedDepths[4] = {145.0f, 200.0f, 270.0f, 450.0f};

}  // namespace

CGimmickManiWheel::~CGimmickManiWheel() {
  // The winch sound loops: a wheel released with its stage must not leave
  // it playing.
  StopWinchSound();
  StopWheelSound();
  for (StageObjectPart*& p : parts) p = nullptr;
}

void CGimmickManiWheel::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  for (int32_t i = 0; i < kPartCount; ++i) parts[i] = GetGimmickPart(this, i);
  // Only the parts that turn need a rest rotation. Part 5 rises without turning and part 6 only
  // gives a position, so five entries are enough.
  for (int32_t i = 0; i < 5; ++i) restRotations[i] = parts[i] != nullptr ? parts[i]->rotation : kNoTurn;
  PutPartInGimmickGroup(parts[0]);
  SetState(kStateReset);
}

void CGimmickManiWheel::Activate() { SetState(kStateReset); }

void CGimmickManiWheel::Reset() {
  // The sounds are stopped first, while their handles are still held.
  StopWinchSound();
  StopWheelSound();
  CGimmickBasic::Reset();
  for (StageObjectPart*& p : parts) p = nullptr;
  for (S_VECTOR4& r : restRotations) r = kNoTurn;
  drive = speed = wheelAngle = winchProgress = 0.0f;
  winchState = kWinchOff;
  hitThisFrame = 0;
  effects = GimmickEffectGate{};
}

bool CGimmickManiWheel::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  int32_t saved = state;
  // The speed and drive are not saved, so a turning wheel comes back at rest in the ready state.
  if (saved == kStateSpinning || saved == kStateFullSpeed || saved == kStateSlowing) saved = kStateReady;
  if (saved == kStateBreaking) saved = kStateDestroyed;
  out->words[0] = saved;
  return true;
}

bool CGimmickManiWheel::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // A saved ready state is accepted only from reset or slowing, so the wheel should be in reset,
  // where Attach puts it, before the record is applied. Reset and destroyed are accepted from any
  // state.
  return SetState(record->words[0]);
}

void CGimmickManiWheel::Update(float dt) {
  if (hitThisFrame != 0 && parts[0] != nullptr) StartPartEffect(parts[0], 1, false, nullptr, nullptr);
  // The winch moves before the wheel's state is examined, so it uses the state left by the
  // previous frame, and the breaking test below sees this frame's progress.
  StepWinch(dt);
  if (state >= kStateReady && state <= kStateSlowing) {
    StepGimmickEffectGate(this, &effects, [](CGimmickBasic* g) {
      StartGimmickEffect(g, 5, true, 0);
      StartGimmickEffect(g, 0, false, 0);
    });
  }
  switch (state) {
    case kStateReady:
      StepWheelSpin(dt);
      // One hit is enough: its drive of about 3.67 is still about 3.48 after the first decay step.
      if (drive > kGimmickReachEpsilon) SetState(kStateSpinning);
      break;
    case kStateSpinning:
      StepWheelSpin(dt);
      TurnWheel(dt);
      // Full speed is tested before the drive, so a wheel that reaches it locks even if its drive
      // has just turned negative.
      if (speed >= kFullSpeed) {
        SetState(kStateFullSpeed);
      } else if (drive < -kGimmickReachEpsilon) {
        SetState(kStateSlowing);
      }
      break;
    case kStateFullSpeed:
      // StepWheelSpin is left out here, so the speed holds steady for as long as the lock lasts.
      TurnWheel(dt);
      if (CountDownGimmickTimer(this, dt)) {
        SetState(kStateSlowing);
      } else if (hitThisFrame != 0 && winchProgress < kGimmickReachEpsilon) {
        SetState(kStateBreaking);
      }
      break;
    case kStateSlowing:
      StepWheelSpin(dt);
      TurnWheel(dt);
      if (speed < kSlowSpeed) {
        SetState(kStateReady);
      } else if (drive > kGimmickReachEpsilon) {
        SetState(kStateSpinning);
      }
      break;
    default:
      break;
  }
  // Cleared last, so that a hit arriving between two updates is seen by exactly one of them.
  hitThisFrame = 0;
}

void CGimmickManiWheel::OnAttacked(int32_t hit, int32_t part) {
  if (state == kStateReset || state == kStateDestroyed) return;
  S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  // Rim and spokes both receive the impulse, whichever of them was struck.
  if (parts[0] != nullptr) parts[0]->impulse = impulse;
  if (parts[1] != nullptr) parts[1]->impulse = impulse;
  hitThisFrame = 1;
  if (state == kStateReady || state == kStateSpinning || state == kStateSlowing) {
    // Every hit adds up, even several in one frame: two hits give about 7.33. The lock takes no
    // drive and restarts its 2 s instead.
    drive += kHitDrive;
  } else if (state == kStateFullSpeed) {
    timer = kLockSeconds;
  }
}

bool CGimmickManiWheel::CanBeAttacked() { return true; }

bool CGimmickManiWheel::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateReset:
      StopPartEffect(parts[0], 0);
      // Besides lowering the linked pieces, this clears the winding progress, and off is the only
      // winch state from which it can be switched on again.
      SetWinchState(kWinchOff);
      for (int32_t i = 0; i < 2; ++i) {
        if (parts[i] != nullptr) ShowGimmickPart(this, i);
      }
      StopWheelSound();
      Repair();
      speed = drive = 0.0f;
      break;
    case kStateReady:
      if (from == kStateReset) {
        effects.suspended = 1;
        if (winchState == kWinchOff) SetWinchState(kWinchOn);
      } else if (from == kStateSlowing) {
        StopWheelSound();
        // The drive is negative by the time the wheel has slowed down. Left in place, it would eat
        // into the next hit.
        speed = drive = 0.0f;
      } else {
        return false;
      }
      break;
    case kStateSpinning:
      if (from != kStateReady && from != kStateSlowing) return false;
      break;
    case kStateFullSpeed:
      if (from != kStateSpinning) return false;
      drive = 0.0f;
      timer = kLockSeconds;
      break;
    case kStateSlowing:
      if (from == kStateFullSpeed) {
        // The lock left the drive at 0; a slightly negative value marks the wheel as losing speed
        // from the start.
        drive = -kGimmickReachEpsilon;
      } else if (from != kStateSpinning) {
        return false;
      }
      break;
    case kStateDestroyed:
      SetWinchState(kWinchStopped);
      for (int32_t i = 0; i < 2; ++i) {
        if (parts[i] != nullptr) HideGimmickPart(this, i, true);
      }
      // From reset there is no wheel sound or effect to stop.
      if (from >= kStateReady && from != kStateDestroyed) {
        StopWheelSound();
        StopPartEffect(parts[0], 0);
      }
      break;
    case kStateBreaking: {
      if (from != kStateFullSpeed) return false;
      SetWinchState(kWinchStopped);
      // Both pieces break apart, with one shake for the two.
      for (int32_t i = 0; i < 2; ++i) {
        if (parts[i] != nullptr) HidePart(parts[i], false);
      }
      if (owner != nullptr) ShakeCameraAt(&owner->centre, kGimmickShakeImpact, 1.0f);
      StopWheelSound();
      StopPartEffect(parts[0], 0);
      StartPartEffect(parts[1], 0);
      // Breaking passes on to destroyed at once.
      newState = kStateDestroyed;
      break;
    }
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickManiWheel::IsRequestReached(int32_t request) {
  switch (request) {
    case 0:
      return state == kStateReset;
    case 1:
      // Slowing does not count as ready, so a script waiting on this request sees it lapse until
      // the wheel is ready or spinning again.
      return state >= kStateReady && state <= kStateFullSpeed;
    case 2:
    case 3:
      return state == kStateDestroyed;
    default:
      return false;
  }
}

bool CGimmickManiWheel::ApplyRequest(int32_t request) {
  static constexpr int32_t kTargets[] = {kStateReset, kStateReady, kStateBreaking, kStateDestroyed};
  if (request < 0 || request >= 4) return false;
  // Request 2 succeeds only while the wheel is locked at full speed, as SetState refuses breaking
  // from elsewhere.
  return SetState(kTargets[request]);
}

bool CGimmickManiWheel::SetWinchState(int32_t winch) {
  // Off and hidden can be entered from any other winch state, on only from off, and stopped only
  // from off or on.
  if (winch == winchState) return true;
  const int32_t from = winchState;
  switch (winch) {
    case kWinchOff:
      if (from == kWinchOn) StopPartEffect(parts[5], 0);
      if (from == kWinchHidden) {
        for (int32_t i = 2; i < kPartCount; ++i) {
          if (parts[i] != nullptr) ShowGimmickPart(this, i);
        }
      }
      PoseLinkedParts(0.0f);
      winchProgress = 0.0f;
      break;
    case kWinchOn:
      if (from != kWinchOff) return false;
      break;
    case kWinchStopped:
      if (from == kWinchOff) {
        PoseLinkedParts(0.0f);
      } else if (from == kWinchOn) {
        PoseLinkedParts(0.0f);
        StopPartEffect(parts[5], 0);
        StopWinchSound();
      } else {
        return false;
      }
      break;
    case kWinchHidden:
      for (int32_t i = 2; i < kPartCount; ++i) {
        if (parts[i] != nullptr) HideGimmickPart(this, i, true);
      }
      break;
    default:
      return false;
  }
  winchState = winch;
  return true;
}

void CGimmickManiWheel::StepWheelSpin(float dt) {
  // The speed term is what ends a spin: as the wheel gets faster it pulls the drive below zero,
  // and the speed then falls. From rest, one hit's 3.665 decays to 3.482, and with dt 0.02 the
  // speed becomes about 0.07.
  drive -= speed * 0.015f + drive * 0.05f;
  speed = std::max(0.0f, speed + drive * dt);
}

void CGimmickManiWheel::TurnWheel(float dt) {
  if (speed <= 0.0f) return;
  // Wrapping keeps the angle small however long the wheel turns, so float precision does not fade.
  wheelAngle = WrapMechanismAngle(wheelAngle + speed * dt);
  TurnMechanismPart(parts[0], restRotations[0], MechanismAxis::kY, wheelAngle);
}

void CGimmickManiWheel::PoseLinkedParts(float x) {
  const float c = EaseOutFactor(std::clamp(x, 0.0f, 1.0f));
  for (int32_t i = 2; i <= 5; ++i) {
    StageObjectPart* p = parts[i];
    if (p == nullptr) continue;
    const float depth = kLinkedDepths[i - 2];
    // The height runs from the full depth below the defined place up to that place: for part 2,
    // with depth 145, an eased ratio of 0.5 gives -72.5. The position has to be set before the
    // turn, which rebuilds the matrix from it.
    p->position = MechanismPartPoint(owner, p, c * depth - depth);
    // Parts 2 to 4 unwind one full turn on the way up and arrive at their rest rotation. Part 5
    // has no entry in restRotations, so it is only moved, which also rebuilds its matrix.
    if (i <= 4) {
      TurnMechanismPart(p, restRotations[i], MechanismAxis::kY, hxgl::kTwoPi - hxgl::kTwoPi * c);
    } else {
      MoveMechanismPart(p, p->position);
    }
  }
}

void CGimmickManiWheel::StepWinch(float dt) {
  if (winchState != kWinchOn) return;
  winchProgress += state == kStateFullSpeed ? -dt : dt;
  // The clamp stops winding at 5 s and unwinding at 0, so time spent at either end is not stored
  // up.
  winchProgress = std::clamp(winchProgress, 0.0f, kWinchSeconds);
  const GimmickServices& services = GetGimmickServices();
  // A fully wound winch is silent. Once a lock starts to unwind it, the progress drops below the
  // limit and the branch below starts the sound again.
  if (winchProgress >= kWinchSeconds - kWinchEpsilon) {
    StopWinchSound();
  } else if (winchSound < 0 || !services.isSoundPlaying(winchSound)) {
    const S_VECTOR4 at = parts[6] != nullptr ? parts[6]->position : S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    winchSound = services.playPositionalSe(kWinchSoundId, &at, 1.0f, 0);
    // The service answers 0 when no sound started.
    if (winchSound == 0) winchSound = -1;
  }
  PoseLinkedParts(winchProgress / kWinchSeconds);
}

void CGimmickManiWheel::StopWinchSound() {
  if (winchSound >= 0) GetGimmickServices().stopSound(winchSound);
  winchSound = -1;
}

void CGimmickManiWheel::StopWheelSound() {
  if (wheelSound >= 0) GetGimmickServices().stopSound(wheelSound);
  wheelSound = -1;
}
