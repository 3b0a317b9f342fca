/*
 * Runs a two-leaf gate that shows its damage by swapping whole parts. SetState decides which
 * changes of state are allowed and poses the leaves, with ratio 0 for open and 1 for closed.
 * SetDamageLook swaps the visible parts and stores damageStage, from which LeafPart finds the
 * leaves for the movement effects.
 */
#include "game/stage/gimmick/gimmick_shousha_gate.h"

#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

namespace {

constexpr int32_t kBreakingParts[] = {2, 5};
// The parts of the damaged and broken stages, hidden while intact.
constexpr int32_t kSpareStageParts[] = {1, 2, 4, 5};

}  // namespace

void CGimmickShoushaGate::Attach(StageObjectRecord* newOwner) {
  AttachBreakGate(newOwner, 0, 3);
  for (int32_t i : kSpareStageParts) HidePartOf(i, true);
  SetPoseRatio(0.0f, 0.0f);
}

void CGimmickShoushaGate::Activate() {
  Repair();
  ShowPart(0);
  ShowPart(3);
  for (int32_t i : kSpareStageParts) HidePartOf(i, true);
  // Returns at once when the stage is already intact, which is why the parts are shown and hidden
  // directly above.
  SetDamageLook(kDamageIntact, true);
  SetState(kStateOpen);
  // The leaves were shown with collision; a gate already open keeps them
  // where they stand, so pose them open (and unblocking) here.
  SetPoseRatio(0.0f, 0.0f);
}

bool CGimmickShoushaGate::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  // Lets a destroyed gate return to open or closed once its durability has been restored.
  const bool whole = durability >= 1.0f;
  switch (newState) {
    case kStateOpen:
      if (!ArriveFromMovement(from, kStateOpening) && from != kStateClosed && !(from == kStateDestroyed && whole)) {
        return false;
      }
      SetPoseRatio(0.0f, 0.0f);
      break;
    case kStateClosing:
    case kStateOpening:
      if (!BeginLeafMovement(from, newState)) return false;
      break;
    case kStateClosed:
    case kStateSealed:
      if (ArriveFromMovement(from, kStateClosing) || from == kStateOpen || (from == kStateDestroyed && whole)) {
        // Changing between closed and sealed skips this pose, since the leaves already stand shut.
        SetPoseRatio(1.0f, 1.0f);
      } else if (from != kStateClosed && from != kStateSealed) {
        return false;
      }
      break;
    case kStateDestroyed:
      SetDamageLook(kDamageBroken, true);
      // SetDamageLook may just have shown these two parts, so they are hidden after it. No effect
      // is started on this path, unlike breaking.
      HidePartOf(2, true);
      HidePartOf(5, true);
      break;
    case kStateBreaking:
      if (from != kStateClosed) return false;
      SetDamageLook(kDamageBroken, true);
      StartPartEffect(Part(2), 1);
      StartPartEffect(Part(5), 1);
      HidePartOf(2, false, true);
      HidePartOf(5, false, true);
      // Breaking is only a request: the state stored below is destroyed, so a later call sees the
      // gate as destroyed.
      newState = kStateDestroyed;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickShoushaGate::SetDamageLook(int32_t level, bool restoring) {
  // The same level again is ignored, so effects do not replay; the range check keeps damageStage
  // usable as a part index.
  if (level == damageStage || level < kDamageIntact || level > kDamageBroken) return;
  const int32_t old = damageStage;
  if (!restoring) {
    StartPartEffect(Part(old), 1);
    StartPartEffect(Part(old + 3), 1);
  }
  HidePartOf(old, true);
  HidePartOf(old + 3, true);
  damageStage = level;
  ShowPart(level);
  ShowPart(level + 3);
  // The new leaves are put in the closed pose, so a caller that wants the gate open must pose it
  // afterwards, as Activate does.
  SetPoseRatio(1.0f, 1.0f);
}

int32_t CGimmickShoushaGate::BreakingParts(const int32_t** out) const {
  *out = kBreakingParts;
  return 2;
}

void CGimmickShoushaGate::StartMoveEffects() {
  for (int32_t leaf = 0; leaf < 2; ++leaf) {
    // LeafPart follows the damage stage: at stage 1 the leaves are parts 1 and 4.
    StartPartEffect(Part(LeafPart(leaf)), 0);
    StartPartEffect(Part(LeafPart(leaf)), 2);
  }
}

void CGimmickShoushaGate::StopMoveEffects() {
  for (int32_t leaf = 0; leaf < 2; ++leaf) {
    StopPartEffect(Part(LeafPart(leaf)), 0);
    StopPartEffect(Part(LeafPart(leaf)), 2);
  }
}

void CGimmickShoushaGate::PlayEndEffects() {
  for (int32_t leaf = 0; leaf < 2; ++leaf) StartPartEffect(Part(LeafPart(leaf)), 3);
}
