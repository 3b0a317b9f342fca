#include "game/stage/gimmick/gimmick_effect.h"

#include "game/stage/gimmick/gimmick_parts.h"

namespace {

using E = CGimmickEffect;

constexpr GimmickRequest kEffectRequests[] = {
    {E::kOff, E::kOff},
    {E::kWaiting, E::kWaiting},
};

bool IsShipEffectKind(GimmickKind kind) {
  return kind == kGimmickKindShipEffectWaiting || kind == kGimmickKindShipEffectSwitched;
}

}  // namespace

bool CGimmickEffect::TakesRequests() const {
  return kind != kGimmickKindEffectWaiting && kind != kGimmickKindShipEffectWaiting;
}

void CGimmickEffect::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  Activate();
}

void CGimmickEffect::Activate() { state = TakesRequests() ? kOff : kWaiting; }

void CGimmickEffect::Reset() {
  // Effects left running would outlive the object they belong to.
  if (owner != nullptr) StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts);
  CGimmickBasic::Reset();
}

bool CGimmickEffect::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kOff:
      if (state == kRunning) {
        StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts);
      } else if (state != kWaiting) {
        return false;
      }
      break;
    case kRunning:
      if (state != kOff && state != kWaiting) return false;
      // The ship riders' effects take the parts' ids so they move along.
      StartGimmickEffect(this, kGimmickAllParts, IsShipEffectKind(kind), kGimmickAllSlots);
      break;
    case kWaiting:
      if (state == kRunning) {
        StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts);
      } else if (state != kOff) {
        return false;
      }
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickEffect::Update(float) {
  if (state == kWaiting) {
    if (!IsGimmickCulled(this, kGimmickNoDistanceLimit, kGimmickAllParts)) SetState(kRunning);
  } else if (state == kRunning) {
    if (IsGimmickCulled(this, kGimmickNoDistanceLimit, kGimmickAllParts)) SetState(kWaiting);
  }
}

bool CGimmickEffect::ApplyRequest(int32_t request) {
  if (!TakesRequests()) return false;
  return ApplyGimmickRequest(this, kEffectRequests, request);
}

bool CGimmickEffect::IsRequestReached(int32_t request) {
  // Any code but 0 asks for the effect switched on, and a script may wait
  // on any of them: switched on counts as running or waiting to be seen.
  if (request == 0) return state == kOff;
  return state == kRunning || state == kWaiting;
}

bool CGimmickEffect::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state == kRunning ? kWaiting : state, out);
}

bool CGimmickEffect::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}
