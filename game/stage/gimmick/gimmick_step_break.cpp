/*
 * Runs a floor of three parts that break away as its durability falls. OnAttacked hands hits to
 * the shared hit code, Update compares the durability with its maximum and picks the next break,
 * and SetState hides the parts and stores the new state. The breaking codes are only inputs to
 * SetState: it replaces them with the resting state they lead to, so a successful call leaves 0 to
 * 3 or 7.
 */
#include "game/stage/gimmick/gimmick_step_break.h"

#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_parts.h"

namespace {

using S = CGimmickStepBreak;

// Indexed by request code: the state to ask for, then the state that counts as done. Code 1 asks
// for kCollapse but waits on kGone, since SetState never stores kCollapse.
constexpr GimmickRequest kStepBreakRequests[] = {
    {S::kWhole, S::kWhole},
    {S::kCollapse, S::kGone},
    {S::kGone, S::kGone},
    {S::kDisabled, S::kDisabled},
};

}  // namespace

void CGimmickStepBreak::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  // Whole from the start: every part standing with collision.
  ShowGimmickPart(this, kGimmickAllParts);
  // Written directly because SetState returns at once for an equal state and would show nothing.
  state = kWhole;
}

void CGimmickStepBreak::BreakStep(int32_t i, bool shake) {
  if (shake) {
    HideGimmickPart(this, i, false);
  } else {
    HidePart(GetGimmickPart(this, i), false);
  }
  StartGimmickEffect(this, i, false, kGimmickAllSlots);
}

bool CGimmickStepBreak::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kWhole:
      // Repair is taken from every other state, kDisabled included.
      if (state < kFirstGone || state > kDisabled) return false;
      ShowGimmickPart(this, kGimmickAllParts);
      Repair();
      break;
    case kFirstGone:
      if (state != kWhole) return false;
      HideGimmickPart(this, 0, true);
      break;
    case kTwoGone:
      if (state != kWhole && state != kFirstGone) return false;
      HideGimmickPart(this, 0, true);
      HideGimmickPart(this, 1, true);
      break;
    case kGone:
      if (state < kWhole || state > kTwoGone) return false;
      HideGimmickPart(this, kGimmickAllParts, true);
      break;
    case kCollapse:
      // Only the steps still standing are broken, so from kFirstGone the effects start for parts 1
      // and 2 alone.
      if (state == kWhole) {
        for (int32_t i = 0; i < kSteps; ++i) BreakStep(i, true);
      } else if (state == kFirstGone) {
        BreakStep(1, true);
        BreakStep(2, false);
      } else if (state == kTwoGone) {
        BreakStep(2, false);
      } else {
        return false;
      }
      newState = kGone;
      break;
    case kFirstBreaks:
      if (state != kWhole) return false;
      BreakStep(0, true);
      newState = kFirstGone;
      break;
    case kSecondBreaks:
      if (state == kWhole) {
        BreakStep(0, false);
        BreakStep(1, false);
      } else if (state == kFirstGone) {
        BreakStep(1, false);
      } else {
        return false;
      }
      newState = kTwoGone;
      break;
    case kDisabled:
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickStepBreak::Update(float) {
  if (state != kWhole && state != kFirstGone && state != kTwoGone) return;
  if (IsBroken()) {
    // The old value has to be kept before the durability is zeroed.
    previousDurability = durability;
    durability = 0.0f;
    SetState(kCollapse);
    return;
  }
  if (state == kTwoGone) return;
  // Half is tested first so one heavy hit can skip a stage: with a maximum of 100, a whole floor
  // at 49 loses steps 0 and 1 together, while at 50 it loses only step 0.
  if (durability < maximumDurability * 0.5f) {
    SetState(kSecondBreaks);
  } else if (state == kWhole && durability < maximumDurability) {
    SetState(kFirstBreaks);
  }
}

void CGimmickStepBreak::OnAttacked(int32_t hit, int32_t part) {
  if (state == kGone) return;
  hxgl::S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  for (int32_t i = 0; i < kSteps; ++i) {
    if (StageObjectPart* p = GetGimmickPart(this, i)) p->impulse = impulse;
  }
}

bool CGimmickStepBreak::CanBeAttacked() { return state != kDisabled; }

bool CGimmickStepBreak::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kStepBreakRequests, request);
}

bool CGimmickStepBreak::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kStepBreakRequests, request);
}

bool CGimmickStepBreak::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  int32_t saved = state;
  if (state == kCollapse) saved = kGone;
  if (state == kFirstBreaks) saved = kFirstGone;
  if (state == kSecondBreaks) saved = kTwoGone;
  PutGimmickDurabilityRecord(this, saved, out);
  return true;
}

bool CGimmickStepBreak::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  const int32_t saved = record->words[0];
  // The range is tested before the record is applied, so a bad state leaves the durability alone.
  // SetState still decides: a whole floor takes any resting state, but one in kTwoGone refuses
  // kFirstGone.
  if (saved < kWhole || saved > kDisabled || !ApplyGimmickDurabilityRecord(this, record)) return false;
  return SetState(saved);
}
