/*
 * Runs a ladder from Update. While it stands, the players' distance switches it between standing
 * and near, and the breakable kind goes on to falling once it is broken; a fall counts down, drops
 * its attack and ends hidden. SetState holds the allowed changes and keeps the parts' visibility
 * and the mark effect in step with the state. Near and falling are passing states, which the save
 * record replaces with standing and hidden.
 */
#include "game/stage/gimmick/gimmick_ladder.h"

#include "engine/core/math/matrix44.h"
#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_mechanism.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

// The row number is the request code, not the state: request 1 means hidden, which is state 2.
// Near has no request, as it follows from where the players are.
constexpr GimmickRequest kLadderRequests[] = {
    {CGimmickLadder::kStateStanding, CGimmickLadder::kStateStanding},
    {CGimmickLadder::kStateHidden, CGimmickLadder::kStateHidden},
    // A fall ends with the ladder hidden: that is when the request is done.
    {CGimmickLadder::kStateFalling, CGimmickLadder::kStateHidden},
};

}  // namespace

// Works on the world box, so the result follows the part as placed. A box centred at (100, 150,
// 40) with its top at 300 gives (100, 300, 40). outTop is left untouched on failure.
bool GetLadderTop(const StageObjectPart* part, S_VECTOR4* outTop) {
  if (part == nullptr || outTop == nullptr) return false;
  *outTop = S_VECTOR4{part->centre.x, part->worldMax.y, part->centre.z, 1.0f};
  return true;
}

void CGimmickLadder::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  // Set directly, because SetState would return early for a ladder already standing and refuse one
  // that is falling. The parts are therefore shown by hand on the next line.
  state = kStateStanding;
  ShowAllParts(newOwner);
  if (kind == kKindBreakable) {
    PutPartInGimmickGroup(GetGimmickPart(this, 0));
    PutPartInGimmickGroup(GetGimmickPart(this, 1));
  }
}

void CGimmickLadder::Activate() {
  // Hidden can be entered from any state, but standing only from near or hidden. Going through
  // hidden lets a falling ladder stand again, and makes one that already stands show its parts
  // anew.
  SetState(kStateHidden);
  SetState(kStateStanding);
}

bool CGimmickLadder::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  int32_t saved = state;
  if (saved == kStateNear) saved = kStateStanding;
  if (saved == kStateFalling) saved = kStateHidden;
  PutGimmickDurabilityRecord(this, saved, out);
  return true;
}

bool CGimmickLadder::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // A record of no ladder state, or with durabilities that are not numbers,
  // is refused before it changes anything.
  const int32_t saved = record->words[0];
  if (saved < kStateStanding || saved > kStateFalling || !ApplyGimmickDurabilityRecord(this, record)) return false;
  return SetState(saved);
}

bool CGimmickLadder::IsPlayerNear() const {
  S_VECTOR4 top;
  if (!GetLadderTop(GetGimmickPart(this, 0), &top)) return false;
  const int32_t views = GetGimmickServices().secondCameraInUse() ? 2 : 1;
  for (int32_t c = 0; c < views; ++c) {
    S_VECTOR4 at;
    // A view without a player position is passed over, and the other one is still tested.
    if (!GetGimmickPlayerPosition(c, &at)) continue;
    const float dx = at.x - top.x;
    const float dz = at.z - top.z;
    // Squares are compared, so no root is needed. Offsets of 300 and 400 give 250000, which is not
    // below 250000: exactly 500 units is not near. Height is ignored, so a player at the foot
    // counts too.
    if (dx * dx + dz * dz < kNearDistance * kNearDistance) return true;
  }
  return false;
}

void CGimmickLadder::Update(float dt) {
  if (state == kStateStanding || state == kStateNear) {
    // Asking for the current state does nothing, so the mark starts and stops only when a player
    // comes near or leaves.
    SetState(IsPlayerNear() ? kStateNear : kStateStanding);
    if (kind == kKindBreakable && IsBroken()) {
      // The durability may be broken with a fraction left; it is cleared to 0 so that the record
      // of a fallen ladder shows none.
      previousDurability = durability;
      durability = 0.0f;
      SetState(kStateFalling);
    }
  } else if (state == kStateFalling) {
    // Only the breakable ladder drops something; any other ladder is
    // already hidden and ends its fall at once rather than staying in it.
    if (kind != kKindBreakable) {
      SetState(kStateHidden);
    } else if (CountDownGimmickTimer(this, dt)) {
      // A missing part 1 or locator means no attack, but the state change below still runs, so the
      // fall cannot hang.
      StageObjectPart* foot = GetGimmickPart(this, 1);
      if (foot != nullptr) {
        StartPartEffect(foot, 0, false, nullptr, nullptr);
        int32_t attackId = -1;
        S_MATRIX44 matrix;
        S_VECTOR4 at;
        if (GetPartLocator(foot, 0, &attackId, &matrix, &at)) InflictGimmickDamage(this, attackId, nullptr, &matrix, &at);
      }
      SetState(kStateHidden);
    }
  }
}

bool CGimmickLadder::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  StageObjectPart* mark = GetGimmickPart(this, 0);
  switch (newState) {
    case kStateStanding:
      if (from == kStateNear) {
        StopPartEffect(mark, 0);
      } else if (from != kStateHidden) {
        // A falling ladder may not jump back to standing; it has to reach hidden first.
        return false;
      }
      ShowAllParts(owner);
      break;
    case kStateNear:
      if (from != kStateStanding) return false;
      StartPartEffect(mark, 0);
      break;
    case kStateHidden:
      HideAllParts(owner);
      StopPartEffect(mark, 0);
      break;
    case kStateFalling:
      if (from != kStateStanding && from != kStateNear) return false;
      StopPartEffect(mark, 0);
      if (kind == kKindBreakable) {
        // The false asks for the parts to break apart instead of vanishing quietly. The timer set
        // next is what Update counts down before the drop.
        HideGimmickPart(this, kGimmickAllParts, false);
        timer = kFallSeconds;
      } else {
        HideAllParts(owner);
      }
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickLadder::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kLadderRequests, request); }

bool CGimmickLadder::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kLadderRequests, request); }
