/*
 * Drives an action-sequence gimmick as a small state machine whose Update measures the players'
 * distance again on each call while it is near or close. The distance class doubles as the state
 * number, 1 for kNear and 2 for kClose, so Update can pass it straight to SetState.
 * FindNearActionSequence looks through a set for a sequence already in kClose and checks the
 * distance again for one player.
 */
#include "game/stage/gimmick/gimmick_action_sequence.h"

#include <algorithm>

#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/stage_gimmick_set.h"

namespace {

using Seq = CGimmickActionSequence;

constexpr GimmickRequest kSequenceRequests[] = {
    {Seq::kIdle, Seq::kIdle},
    {Seq::kNear, Seq::kNear},
    {Seq::kFinished, Seq::kFinished},
    {Seq::kClose, Seq::kClose},
};

// The marker: effect slot 0 of the first part.
constexpr int32_t kSequenceMarkerPart = 0;
constexpr int32_t kSequenceMarkerSlot = 0;

// Game-mode flags: two players (0x1) whose views are split (0x800000
// clear), so the second player's point counts too.
constexpr uint32_t kSequenceModeTwoPlayers = 0x1;
constexpr uint32_t kSequenceModeSecondViewUnsplit = 0x800000;

void StopSequenceMarker(CGimmickBasic* gimmick) { StopPartEffect(GetGimmickPart(gimmick, kSequenceMarkerPart), kSequenceMarkerSlot); }

float SequenceDistanceSquared(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Compares squares, so no root is needed: a point 300 units off in x and 400 in z gives 250,000,
// which is not less than 500 squared, so its class is 1.
int32_t ClassifyActionSequenceDistance(const hxgl::S_VECTOR4& point, const hxgl::S_VECTOR4& centre) {
  const float d2 = SequenceDistanceSquared(point, centre);
  if (d2 < Seq::kCloseRange * Seq::kCloseRange) return 2;
  if (d2 < Seq::kNearRange * Seq::kNearRange) return 1;
  return 0;
}

void CGimmickActionSequence::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  state = kIdle;
  sequenceNumber = newOwner != nullptr && newOwner->placement != nullptr ? newOwner->placement->index : -1;
}

void CGimmickActionSequence::Activate() { SetState(kIdle); }

// Idle can be entered from any state, near from idle or close, close only from near, and finished
// from idle or close. A refused move returns false and leaves both the state and the marker as
// they were.
bool CGimmickActionSequence::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kIdle:
      StopSequenceMarker(this);
      break;
    case kNear:
      if (state != kIdle && state != kClose) return false;
      break;
    case kClose:
      if (state != kNear) return false;
      break;
    case kFinished:
      if (state == kClose) {
        StopSequenceMarker(this);
      } else if (state != kIdle) {
        return false;
      }
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickActionSequence::Update(float) {
  if ((state != kNear && state != kClose) || owner == nullptr) return;
  const GimmickServices& services = GetGimmickServices();
  int32_t distanceClass = 0;
  hxgl::S_VECTOR4 point;
  // A player without a point adds nothing, so the class stays 0 unless the other player raises it.
  if (GetGimmickPlayerPosition(0, &point)) distanceClass = ClassifyActionSequenceDistance(point, owner->centre);
  if (services.gameModeFlags(kSequenceModeTwoPlayers, 0) && !services.gameModeFlags(kSequenceModeSecondViewUnsplit, 0) &&
      GetGimmickPlayerPosition(1, &point)) {
    // The nearer player decides: class 1 for the first and 2 for the second gives 2.
    distanceClass = std::max(distanceClass, ClassifyActionSequenceDistance(point, owner->centre));
  }
  // With everyone out of range the marker stops, but the state falls back to kNear and not kIdle,
  // so updates go on and a returning player starts the marker again.
  if (distanceClass == 0) {
    StopSequenceMarker(this);
    SetState(kNear);
    return;
  }
  StageObjectPart* marker = GetGimmickPart(this, kSequenceMarkerPart);
  // Started only while the slot is empty, so a running effect is not started again on each update.
  if (marker != nullptr && marker->effectSlots[kSequenceMarkerSlot] == kStagePartNoEffect) {
    StartPartEffect(marker, kSequenceMarkerSlot, false);
  }
  // Only 1 or 2 gets here, and SetState accepts both from the two states that pass the check at
  // the top.
  SetState(distanceClass);
}

bool CGimmickActionSequence::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kSequenceRequests, request);
}

bool CGimmickActionSequence::IsRequestReached(int32_t request) {
  switch (request) {
    case 0:
      return state == kIdle;
    case 1:
      return state == kNear || state == kClose;
    case 2:
      return state == kFinished;
    default:
      return false;
  }
}

// SetState accepts kNear from kIdle but refuses kClose from there, so a freshly attached sequence
// can take up the saved value.
bool CGimmickActionSequence::GetSaveState(GimmickSaveRecord* out) {
  // A player standing by is not saved: the restored stage measures again.
  return PutGimmickStateRecord(state == kClose ? kNear : state, out);
}

bool CGimmickActionSequence::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

int32_t FindNearActionSequence(int32_t player, const StageGimmickSet* set, hxgl::S_VECTOR4* outPosition) {
  if (set == nullptr) return -1;
  const int32_t count = std::min(set->actionSequences.count, kStageActionSequenceCapacity);
  if (count <= 0) return -1;
  hxgl::S_VECTOR4 point;
  if (!GetGimmickPlayerPosition(player, &point)) return -1;
  for (int32_t n = 0; n < count; ++n) {
    const CGimmickBasic* sequence = set->actionSequences.items[n];
    if (sequence == nullptr || sequence->owner == nullptr || sequence->state != Seq::kClose) continue;
    // The state may be kClose because of the other player, so this player's own distance must be
    // checked too.
    if (ClassifyActionSequenceDistance(point, sequence->owner->centre) != 2) continue;
    if (outPosition != nullptr) *outPosition = sequence->owner->centre;
    return n;
  }
  return -1;
}
