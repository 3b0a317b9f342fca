/*
 * Drives the gates that can be battered down, leaving to each class which parts show which damage.
 * An attach takes the parts and the leaves' rest rotations, and later poses are turned from those.
 * OnAttacked passes a hit on and copies its impulse, but changes neither look nor state. The next
 * Update in the closed state compares the durability with its maximum through
 * UpdateGateDamageLook, which picks a damage look or breaks the gate. Leaf movements start and end
 * in BeginLeafMovement and ArriveFromMovement, called from the class's SetState.
 */
#include "game/stage/gimmick/gimmick_break_gate_basic.h"

#include <algorithm>
#include <cmath>

#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_parts.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

// The row number is the request code: first the state to set, then the state in which the request
// is done. Request 3 sets closing (1) and is done in closed (2), so the rows must keep this order.
constexpr GimmickRequest kBreakGateRequests[] = {
    {CGimmickBreakGateBasic::kStateClosed, CGimmickBreakGateBasic::kStateClosed},
    {CGimmickBreakGateBasic::kStateOpen, CGimmickBreakGateBasic::kStateOpen},
    {CGimmickBreakGateBasic::kStateDestroyed, CGimmickBreakGateBasic::kStateDestroyed},
    {CGimmickBreakGateBasic::kStateClosing, CGimmickBreakGateBasic::kStateClosed},
    {CGimmickBreakGateBasic::kStateOpening, CGimmickBreakGateBasic::kStateOpen},
    {CGimmickBreakGateBasic::kStateBreaking, CGimmickBreakGateBasic::kStateDestroyed},
    {CGimmickBreakGateBasic::kStateSealed, CGimmickBreakGateBasic::kStateSealed},
};

constexpr int32_t kRepairRequest = 0;

}  // namespace

CGimmickBreakGateBasic::~CGimmickBreakGateBasic() {
  for (StageObjectPart*& part : parts) part = nullptr;
}

void CGimmickBreakGateBasic::AttachBreakGate(StageObjectRecord* newOwner, int32_t restPartA, int32_t restPartB) {
  CGimmickBasic::Attach(newOwner);
  if (newOwner != nullptr) newOwner->flags |= kStageGroupGateOwned;
  // Written directly rather than through SetState, so attaching plays no effects; the class poses
  // the leaves itself afterwards.
  state = kStateOpen;
  duration = durationDefault = kDefaultDuration;
  for (int32_t i = 0; i < kPartCount; ++i) {
    // The last part is optional: an owner with 6 entries leaves parts[6] null, one with 7 fills
    // it.
    parts[i] = i < kPartCount - 1 || (newOwner != nullptr && newOwner->entryCount > kPartCount - 1)
                   ? GetGimmickPart(this, i)
                   : nullptr;
    if (parts[i] != nullptr) parts[i]->collisionGroup = kGimmickCollisionGroup;
  }
  // Must be read before the first SetPoseRatio, which overwrites the parts' rotations; a posed
  // rotation taken as rest would shift every later pose.
  if (Part(restPartA) != nullptr) restRotationA = Part(restPartA)->rotation;
  if (Part(restPartB) != nullptr) restRotationB = Part(restPartB)->rotation;
}

void CGimmickBreakGateBasic::Reset() {
  CGimmickBasic::Reset();
  restRotationA = restRotationB = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  duration = durationDefault = kDefaultDuration;
  damageStage = kDamageIntact;
  for (StageObjectPart*& part : parts) part = nullptr;
}

bool CGimmickBreakGateBasic::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  int32_t saved = state;
  // The record has no room for the movement timer, so a gate saved halfway through closing comes
  // back fully closed.
  if (saved == kStateClosing) saved = kStateClosed;
  if (saved == kStateOpening) saved = kStateOpen;
  if (saved == kStateBreaking) saved = kStateDestroyed;
  PutGimmickDurabilityRecord(this, saved, out);
  return true;
}

bool CGimmickBreakGateBasic::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // A record of no state a gate can be in, or with durabilities that are
  // not numbers, is refused before it changes anything.
  const int32_t saved = record->words[0];
  if (saved < kStateOpen || saved > kStateSealed || !ApplyGimmickDurabilityRecord(this, record)) return false;
  // The state goes first because UpdateGateDamageLook reads it to decide how a spent gate comes
  // back. A destroyed gate skips the look, which could show hidden parts again if its durability
  // is still high.
  const bool ok = SetState(saved);
  if (state != kStateDestroyed) UpdateGateDamageLook(this, true);
  // Showing a damage look poses and blocks the leaves as closed; an open
  // gate takes its open pose back.
  if (state == kStateOpen) SetPoseRatio(0.0f, 0.0f);
  return ok;
}

void CGimmickBreakGateBasic::Update(float dt) {
  if (StepGateLeaves(this, dt)) return;
  // Hits taken since the last step show here, once per frame, however many there were.
  if (state == kStateClosed) UpdateGateDamageLook(this, false);
}

void CGimmickBreakGateBasic::OnAttacked(int32_t hit, int32_t part) {
  if (state != kStateClosed) return;
  S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  const int32_t* breaking = nullptr;
  const int32_t count = BreakingParts(&breaking);
  // The impulse waits in the parts until one of them breaks.
  for (int32_t i = 0; i < count; ++i) {
    if (StageObjectPart* p = Part(breaking[i])) p->impulse = impulse;
  }
}

// Wider than OnAttacked: an open or moving gate can be targeted, but hits on it do nothing.
bool CGimmickBreakGateBasic::CanBeAttacked() { return state != kStateSealed; }

bool CGimmickBreakGateBasic::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kBreakGateRequests, request);
}

bool CGimmickBreakGateBasic::ApplyRequest(int32_t request) {
  if (request == kRepairRequest) {
    // The durability is restored first; otherwise the next Update in the closed state would find
    // the old value and show the damage again.
    Repair();
    SetDamageLook(kDamageIntact, true);
    return SetState(kStateClosed);
  }
  return ApplyGimmickRequest(this, kBreakGateRequests, request);
}

void CGimmickBreakGateBasic::ShakeCamera() {
  const S_VECTOR4 point = GateShakePoint(owner);
  ShakeCameraAt(&point, kGimmickShakeRumble, duration);
}

bool CGimmickBreakGateBasic::BeginLeafMovement(int32_t from, int32_t movement) {
  // A movement can't be reversed midway: opening asked for while closing (state 1) is refused,
  // since it needs state 2.
  if (from != (movement == kStateClosing ? kStateOpen : kStateClosed)) return false;
  // Set before ShakeCamera, which uses the duration as the length of the rumble.
  duration = timer = durationDefault;
  ShakeCamera();
  StartMoveEffects();
  return true;
}

bool CGimmickBreakGateBasic::ArriveFromMovement(int32_t from, int32_t movement) {
  if (from != movement) return false;
  StopMoveEffects();
  PlayEndEffects();
  return true;
}

void CGimmickBreakGateBasic::SetPoseRatio(float visualRatio, float collisionRatio) {
  const float r = std::clamp(visualRatio, 0.0f, 1.0f);
  const float c = std::clamp(collisionRatio, 0.0f, 1.0f);
  // Equal ratios let the collision reuse the visual matrix. They may differ: visual 0.5 with
  // collision 1 draws the leaves half turned while the collision stands closed.
  const bool together = std::fabs(r - c) <= kGimmickReachEpsilon;
  const bool closed = std::fabs(c - 1.0f) <= kGimmickReachEpsilon;
  for (int32_t leaf = 0; leaf < 2; ++leaf) {
    StageObjectPart* p = Part(LeafPart(leaf));
    if (p == nullptr) continue;
    const S_VECTOR4& rest = leaf == 0 ? restRotationA : restRotationB;
    const float sense = leaf == 0 ? 1.0f : -1.0f;
    // Turned from the rest rotation each time, not from the last pose, so no error builds up; the
    // second leaf mirrors the first.
    p->rotation = TurnAboutLocalY(rest, sense * GateSwingAngle(r));
    RebuildPartMatrix(p);
    UpdatePartBounds(p);
    // A hidden leaf (a broken stage's) stays without collision.
    SetPartCollision(p, closed && (p->flags & kStagePartHidden) == 0);
    if (together) {
      SyncPartCollision(p, &p->worldMatrix);
    } else {
      const S_VECTOR4 rotation = TurnAboutLocalY(rest, sense * GateSwingAngle(c));
      S_MATRIX44 pose;
      hxgl::MatrixFromQuatTrans(&pose, &rotation, &p->position);
      SyncPartCollision(p, &pose);
    }
  }
  UpdateObjectBounds(owner);
}

void UpdateGateDamageLook(CGimmickBreakGateBasic* gate, bool restoring) {
  if (gate == nullptr) return;
  using Gate = CGimmickBreakGateBasic;
  // Anything below 1 counts as spent: 0.4 becomes 0, with 0.4 kept in previousDurability.
  if (gate->durability < 1.0f) {
    gate->previousDurability = gate->durability;
    gate->durability = 0.0f;
    gate->SetDamageLook(Gate::kDamageBroken, restoring);
    if (!restoring) {
      gate->SetState(Gate::kStateBreaking);
      return;
    }
    // Breaking throws debris and shakes the camera; a restored gate is
    // shown destroyed without them. A closed one stays destroyed (it would
    // break); a gate saved open (a ruin opened) takes its state back where
    // the class allows it.
    const int32_t restored = gate->state;
    gate->SetState(Gate::kStateDestroyed);
    if (restored != Gate::kStateClosed) gate->SetState(restored);
    return;
  }
  int32_t level = Gate::kDamageIntact;
  // With a maximum of 100, 49 is broken, 50 to just under 100 is damaged, and 100 is intact.
  if (gate->durability < 0.5f * gate->maximumDurability) {
    level = Gate::kDamageBroken;
  } else if (gate->durability < gate->maximumDurability) {
    level = Gate::kDamageDamaged;
  }
  gate->SetDamageLook(level, restoring);
}

void CGimmickBreakGateBasic::ShowPart(int32_t i) {
  if (Part(i) != nullptr) ShowGimmickPart(this, i);
}

// An index outside 0 to 6 counts as a missing part too.
void CGimmickBreakGateBasic::HidePartOf(int32_t i, bool quiet, bool shake) {
  if (Part(i) == nullptr) return;
  if (shake) {
    HideGimmickPart(this, i, quiet);
  } else {
    HidePart(Part(i), quiet);
  }
}
