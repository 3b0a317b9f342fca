/*
 * Runs a fire through catching, burning, dying down and removal, showing it either by a swapped
 * model or by a burn value on the parts. SetState holds the rules for which state may follow which
 * and does the work of each change. Update runs the timed fades and, while burning, starts and
 * stops the flame effects through the suspended flag.
 */
#include "game/stage/gimmick/gimmick_fire.h"

#include <iterator>

#include "engine/core/shared_random.h"
#include "game/stage/gimmick/gimmick_services.h"

namespace {

using F = CGimmickFire;

// Request code -> state; done in either of two states.
struct FireRequest {
  int32_t setState;
  int32_t doneA;
  int32_t doneB;
};
// The row index is the request code. Request 1 counts as reached while igniting as well as
// burning, so a waiting caller need not sit out the catch time, and a kind that jumps straight to
// kBurning also satisfies it.
constexpr FireRequest kFireRequests[] = {
    {F::kOut, F::kOut, F::kOut},
    {F::kIgniting, F::kIgniting, F::kBurning},
    {F::kDyingDown, F::kDyingDown, F::kBurntOut},
    {F::kRemoved, F::kRemoved, F::kRemoved},
};

}  // namespace

bool CGimmickFire::IsFlickerFireKind() const {
  return kind == kGimmickKindFlickerFire || kind == kGimmickKindShipFire;
}

void CGimmickFire::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  state = kOut;
  effects.suspended = 1;
  if (!IsFlickerFireKind()) return;
  // Each loose part flickers at its own phase.
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
    if ((p->flags & kStagePartFixed) != 0) continue;
    p->bobPhase = static_cast<float>(NextRandom()) / 65536.0f;
    p->burnValue = 0.0f;
    p->flags |= kStagePartBobPhaseSet;
  }
}

void CGimmickFire::SetFireEntryValue(float value) {
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
    if ((p->flags & kStagePartFixed) == 0) p->burnValue = value;
  }
}

void CGimmickFire::SetBurnt(bool burnt) {
  if (owner != nullptr) GetGimmickServices().swapBurntDefinition(owner, burnt);
}

void CGimmickFire::Extinguish() {
  if (kind == kGimmickKindBurntModel) {
    SetBurnt(false);
  } else {
    SetFireEntryValue(0.0f);
  }
}

void CGimmickFire::StopEffects() { StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts); }

// Changes to the requested state, or returns false with the state unchanged when the current one
// does not allow it. Some kinds skip a timed state: newState is then rewritten, so the state
// stored at the end can differ from the one asked for.
bool CGimmickFire::SetState(int32_t newState) {
  if (newState == state) return true;
  const bool burntModel = kind == kGimmickKindBurntModel;
  switch (newState) {
    case kOut:
      if (state == kIgniting || state == kBurning) {
        StopEffects();
        Extinguish();
      } else if (state == kDyingDown || state == kBurntOut) {
        Extinguish();
      } else if (state == kRemoved) {
        // Removal already put the fire out, so coming back only has to show the parts.
        ShowGimmickPart(this, kGimmickAllParts);
      } else {
        return false;
      }
      break;
    case kIgniting:
      if (state == kOut) {
        if (burntModel) {
          // The burnt model catches at once.
          SetBurnt(true);
          effects.suspended = 1;
          newState = kBurning;
        } else {
          timer = kCatchSeconds;
        }
      } else if (state != kBurning) {
        return false;
      }
      break;
    case kBurning:
      // Burning may be entered directly from kOut or kBurntOut, without the catch time; restoring
      // a saved fire relies on the first.
      if (state != kOut && state != kIgniting && state != kBurntOut) return false;
      if (burntModel) {
        SetBurnt(true);
      } else {
        SetFireEntryValue(1.0f);
      }
      // Marking the effects suspended makes the next Update start them, provided the fire is not
      // culled and no camera is too close.
      effects.suspended = 1;
      break;
    case kDyingDown:
      if (state == kBurning) {
        StopEffects();
        // Only this kind fades over time. The others are put out at once and land in kBurntOut
        // within the same call.
        if (kind == kGimmickKindFlickerFire) {
          timer = kCatchSeconds;
        } else {
          Extinguish();
          newState = kBurntOut;
        }
      } else if (state != kBurntOut) {
        return false;
      }
      break;
    case kBurntOut:
      if (state == kOut || state == kBurning) {
        if (state == kBurning) StopEffects();
      } else if (state == kDyingDown) {
        if (burntModel) StopEffects();
      } else {
        return false;
      }
      if (!burntModel) {
        // Flicker kinds keep a faint glow of 0.2 when they enter burnt out through this case.
        SetFireEntryValue(kEmberIntensity);
      } else if (state != kBurning) {
        SetBurnt(true);
      }
      break;
    case kRemoved:
      if (state == kOut) {
        HideGimmickPart(this, kGimmickAllParts, true);
      } else if (state >= kIgniting && state <= kBurntOut) {
        if (state == kIgniting || state == kBurning) StopEffects();
        HideGimmickPart(this, kGimmickAllParts, true);
        Extinguish();
      } else {
        return false;
      }
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickFire::Update(float dt) {
  switch (state) {
    case kIgniting:
      if (kind == kGimmickKindBurntModel) {
        SetState(kBurning);
      } else if (CountDownGimmickTimer(this, dt)) {
        SetState(kBurning);
      } else {
        // The burn value is the elapsed share of the catch time: a timer of 2 seconds gives 1/3,
        // and 0.75 seconds gives 0.75.
        SetFireEntryValue((kCatchSeconds - timer) / kCatchSeconds);
      }
      break;
    case kBurning: {
      const bool suppressed = IsGimmickCulled(this, kCullDistance, 0) ||
                              IsCameraNearParts(owner, kNearDistance);
      // The flag records whether the effects are off, so they are started or stopped once per
      // change and not on every step.
      if (suppressed && effects.suspended == 0) {
        StopEffects();
        effects.suspended = 1;
      } else if (!suppressed && effects.suspended != 0) {
        // The ship's fire gives its effects the parts' ids, so they ride
        // with the ship.
        StartGimmickEffect(this, kGimmickAllParts, kind == kGimmickKindShipFire, kGimmickAllSlots);
        effects.suspended = 0;
      }
      break;
    }
    case kDyingDown:
      if (CountDownGimmickTimer(this, dt)) {
        SetState(kBurntOut);
      } else {
        // The glow fades from 1 at 3 seconds through 0.75 at 1.5 seconds towards 0.5; the drop to
        // the ember value comes with the change to kBurntOut.
        SetFireEntryValue(timer * 0.5f / kCatchSeconds + 0.5f);
      }
      break;
    default:
      break;
  }
}

bool CGimmickFire::ApplyRequest(int32_t request) {
  if (request < 0 || request >= static_cast<int32_t>(std::size(kFireRequests))) return false;
  return SetState(kFireRequests[request].setState);
}

bool CGimmickFire::IsRequestReached(int32_t request) {
  if (request < 0 || request >= static_cast<int32_t>(std::size(kFireRequests))) return false;
  return state == kFireRequests[request].doneA || state == kFireRequests[request].doneB;
}

bool CGimmickFire::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  int32_t saved = state;
  // The timer is not saved, so a timed state is stored as the one it leads to. SetState accepts
  // each value saved this way from kOut, the state Attach leaves.
  if (state == kIgniting) saved = kBurning;
  if (state == kDyingDown) saved = kBurntOut;
  out->words[0] = saved;
  return true;
}

bool CGimmickFire::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  return SetState(record->words[0]);
}
