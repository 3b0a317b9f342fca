/*
 * Turns accumulated hits into one eased swing of an arm. OnAttacked only passes hits on to the
 * shared hit code; Update notices that the lever counts as broken and starts the pull. SetState
 * does the work of entering a state, and Update then poses the arm from the shared timer until it
 * runs out. Attach has to record the rest rotation before the arm is posed, because every pose is
 * built from it.
 */
#include "game/stage/gimmick/gimmick_lever.h"

#include <algorithm>

#include "engine/core/math/easing.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_mechanism.h"

using hxgl::S_VECTOR4;

CGimmickLever::~CGimmickLever() { arm = effectsPart = nullptr; }

void CGimmickLever::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  arm = GetGimmickPart(this, 0);
  effectsPart = GetGimmickPart(this, 1);
  if (arm != nullptr) armRestRotation = arm->rotation;
  PutPartInGimmickGroup(arm);
  PutPartInGimmickGroup(effectsPart);
  SetState(kStateUp);
}

void CGimmickLever::Activate() { SetState(kStateUp); }

void CGimmickLever::Reset() {
  CGimmickBasic::Reset();
  arm = effectsPart = nullptr;
  armRestRotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  effects = GimmickEffectGate{};
}

bool CGimmickLever::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  out->words[0] = FoldTwoPositionState(state);
  return true;
}

bool CGimmickLever::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // The saved word is 0 or 2 after folding, and SetState accepts both from whatever state the
  // lever is in.
  return SetState(record->words[0]);
}

void CGimmickLever::Update(float dt) {
  switch (state) {
    case kStatePulling:
      if (CountDownGimmickTimer(this, dt)) {
        SetState(kStatePulled);
      } else {
        // The duration is one second, so the time left doubles as a ratio: with 0.25 s left a pull
        // poses the arm at 0.75, and a return at 0.25.
        PoseArm(1.0f - timer);
      }
      break;
    case kStateReturning:
      if (CountDownGimmickTimer(this, dt)) {
        SetState(kStateUp);
      } else {
        PoseArm(timer);
      }
      break;
    case kStateUp:
      if (IsBroken()) {
        SetState(kStatePulling);
      } else {
        StepGimmickEffectGate(this, &effects,
                              [](CGimmickBasic* g) { StartGimmickEffect(g, 1, false, kGimmickAllSlots); });
      }
      break;
    default:
      break;
  }
}

void CGimmickLever::OnAttacked(int32_t hit, int32_t part) {
  if (state != kStateUp) return;
  S_VECTOR4 impulse{};
  ApplyGimmickHit(this, 0, hit, part, &impulse);
}

bool CGimmickLever::CanBeAttacked() { return state == kStateUp; }

bool CGimmickLever::SetState(int32_t newState) {
  // Asking for the current state succeeds without repeating its entry work. Up and pulled can be
  // entered from any other state, while the two movements start only from the end they leave.
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateUp:
      if (from == kStateReturning) StopPartEffect(arm, 0);
      effects.suspended = 1;
      PoseArm(0.0f);
      // Without the repair IsBroken would still hold, and the next Update would pull the lever
      // again.
      Repair();
      break;
    case kStatePulling:
      if (from != kStateUp) return false;
      StartPartEffect(arm, 0);
      timer = kDuration;
      break;
    case kStatePulled:
      if (from == kStatePulling) StopPartEffect(arm, 0);
      if (effectsPart != nullptr) StopPartEffects(effectsPart);
      PoseArm(1.0f);
      break;
    case kStateReturning:
      if (from != kStatePulled) return false;
      StartPartEffect(arm, 0);
      timer = kDuration;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickLever::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kTwoPositionRequests, request); }

bool CGimmickLever::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kTwoPositionRequests, request); }

void CGimmickLever::PoseArm(float x) {
  TurnMechanismPart(arm, armRestRotation, MechanismAxis::kX, EaseOutFactor(std::clamp(x, 0.0f, 1.0f)) * kPulledAngle);
}
