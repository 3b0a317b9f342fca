/*
 * Gives the breakable gate its parts: two leaves, wall pieces that fall away with damage, and a
 * smoking ruin. The base class decides when damage shows; SetDamageLook turns the level into shown
 * and hidden parts, and SetState adds the poses, movements and the final break. Once destroyed,
 * Update also steps the effect gate that starts the smoke.
 */
#include "game/stage/gimmick/gimmick_catapult_gate.h"

#include "game/stage/gimmick/gimmick_gate_basic.h"

namespace {

// The parts that can be hidden with debris, so they take the hit's impulse; the leaves vanish
// quietly and need none.
constexpr int32_t kBreakingParts[] = {2, 3, 4};
constexpr int32_t kSmokePart = 5;
constexpr int32_t kRuinPart = 4;

void StartSmoke(CGimmickBasic* gimmick) {
  StageObjectPart* smoke = GetGimmickPart(gimmick, kSmokePart);
  if (smoke != nullptr) StartPartEffects(smoke, false);
}

}  // namespace

void CGimmickCatapultGate::Intact() {
  Repair();
  SetDamageLook(kDamageIntact, true);
  // SetDamageLook returns early when the stage is already intact, as on a first attach, so the
  // leaves are shown here in any case.
  ShowPart(0);
  ShowPart(1);
  ShowPart(kSmokePart);
  if (Part(kSmokePart) != nullptr) StopPartEffects(Part(kSmokePart));
  SetPoseRatio(0.0f, 0.0f);
}

void CGimmickCatapultGate::Attach(StageObjectRecord* newOwner) {
  AttachBreakGate(newOwner, 0, 1);
  Intact();
  effects.suspended = 1;
}

void CGimmickCatapultGate::Activate() {
  Intact();
  SetState(kStateOpen);
  effects.suspended = 1;
}

void CGimmickCatapultGate::Update(float dt) {
  CGimmickBreakGateBasic::Update(dt);
  if (state == kStateDestroyed) StepGimmickEffectGate(this, &effects, StartSmoke);
}

bool CGimmickCatapultGate::SetState(int32_t newState) {
  // Also makes Activate's SetState do nothing on an open gate, which Intact has already posed.
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateOpen:
      ArriveFromMovement(from, kStateOpening);
      SetPoseRatio(0.0f, 0.0f);
      break;
    case kStateClosing:
    case kStateOpening:
      if (!BeginLeafMovement(from, newState)) return false;
      break;
    case kStateClosed:
    case kStateSealed:
      ArriveFromMovement(from, kStateClosing);
      SetPoseRatio(1.0f, 1.0f);
      break;
    case kStateDestroyed:
      // The broken look may show the leaves and the ruin, so they are hidden after it, not before.
      SetDamageLook(kDamageBroken, true);
      HidePartOf(0, true);
      HidePartOf(1, true);
      HidePartOf(kRuinPart, true);
      effects.suspended = 1;
      break;
    case kStateBreaking:
      if (from != kStateClosed) return false;
      SetDamageLook(kDamageBroken, true);
      HidePartOf(0, true);
      HidePartOf(1, true);
      HidePartOf(kRuinPart, false, true);
      StartPartEffect(Part(kRuinPart), 0);
      effects.suspended = 1;
      // State 5 is never stored; a successful break ends in state 4 within this call.
      newState = kStateDestroyed;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickCatapultGate::SetDamageLook(int32_t level, bool restoring) {
  // The closed gate asks for its look every frame, so an unchanged level must cost nothing and
  // replay no effects.
  if (level == damageStage || level < kDamageIntact || level > kDamageBroken) return;
  switch (level) {
    case kDamageIntact:
      for (int32_t i = 0; i <= kRuinPart; ++i) ShowPart(i);
      break;
    case kDamageDamaged:
      ShowPart(0);
      ShowPart(1);
      HidePartOf(2, restoring);
      ShowPart(3);
      ShowPart(kRuinPart);
      break;
    default:
      ShowPart(0);
      ShowPart(1);
      // A heavy hit can skip the damaged stage; part 2 then goes quietly and only part 3 throws
      // debris.
      HidePartOf(2, true);
      HidePartOf(3, restoring);
      ShowPart(kRuinPart);
      break;
  }
  if (Part(kSmokePart) != nullptr) StopPartEffects(Part(kSmokePart));
  if (!restoring && level != kDamageIntact) StartPartEffect(Part(level == kDamageDamaged ? 2 : 3), 0);
  damageStage = level;
}

int32_t CGimmickCatapultGate::BreakingParts(const int32_t** out) const {
  *out = kBreakingParts;
  return 3;
}

void CGimmickCatapultGate::StartMoveEffects() {
  for (int32_t i = 0; i < 2; ++i) {
    StartPartEffect(Part(i), 0);
    StartPartEffect(Part(i), 1);
  }
}

void CGimmickCatapultGate::StopMoveEffects() {
  for (int32_t i = 0; i < 2; ++i) {
    StopPartEffect(Part(i), 0);
    StopPartEffect(Part(i), 1);
  }
}

void CGimmickCatapultGate::PlayEndEffects() {
  for (int32_t i = 0; i < 2; ++i) StartPartEffect(Part(i), 2, true);
}
