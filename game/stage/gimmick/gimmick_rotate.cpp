/*
 * Turns one part of a stage object at a steady rate and switches the object's effects with it.
 * Attach takes the part and its rest rotation and starts the turn; Update then advances one angle
 * and poses the part from that rest. State changes, whether from a request, a restored save or
 * Activate, go through SetState.
 */
#include "game/stage/gimmick/gimmick_rotate.h"

#include "game/stage/gimmick/gimmick_mechanism.h"

using hxgl::S_VECTOR4;

namespace {

constexpr GimmickRequest kRotateRequests[] = {
    {CGimmickRotate::kStateStill, CGimmickRotate::kStateStill},
    {CGimmickRotate::kStateRunning, CGimmickRotate::kStateRunning},
};

}  // namespace

CGimmickRotate::~CGimmickRotate() { rotor = nullptr; }

void CGimmickRotate::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  rotor = GetGimmickPart(this, 0);
  if (rotor != nullptr) rotorRestRotation = rotor->rotation;
  SetState(kStateRunning);
}

void CGimmickRotate::Activate() { SetState(kStateRunning); }

void CGimmickRotate::Reset() {
  // Done before the base reset and before the effect gate is cleared, while the owner is still
  // attached.
  if (owner != nullptr) StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts);
  CGimmickBasic::Reset();
  rotor = nullptr;
  rotorRestRotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  angle = 0.0f;
  effects = GimmickEffectGate{};
}

bool CGimmickRotate::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state, out);
}

bool CGimmickRotate::RestoreState(const GimmickSaveRecord* record) {
  // SetState stores any state; a saved word that is no rotor state would
  // leave a rotor that never moves again, so it is refused.
  if (record == nullptr || record->words[0] < kStateRunning || record->words[0] > kStateStill) return false;
  return SetState(record->words[0]);
}

void CGimmickRotate::Update(float dt) {
  if (state != kStateRunning) return;
  angle = WrapMechanismAngle(angle + dt * kSpeed);
  // Posed from the rest rotation plus the whole angle, not from the last pose, so rounding does
  // not build up. A step of 1/60 second adds about 0.07 radians, 4 degrees.
  TurnMechanismPart(rotor, rotorRestRotation, MechanismAxis::kY, angle);
  StepGimmickEffectGate(this, &effects,
                        [](CGimmickBasic* g) { StartGimmickEffect(g, kGimmickAllParts, false, kGimmickAllSlots); });
}

bool CGimmickRotate::SetState(int32_t newState) {
  state = newState;
  effects.suspended = 1;
  return true;
}

bool CGimmickRotate::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kRotateRequests, request); }

bool CGimmickRotate::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kRotateRequests, request); }
