/*
 * Runs a damage zone that strikes actors touching part 0. SetState and Activate move it between
 * off and on, Update runs down the cooldown and steps the effect gate, and OnActorTouch makes the
 * attack. The last two share the timer: a strike that lands sets it, and further touches are
 * refused until Update has run it down.
 */
#include "game/stage/gimmick/gimmick_damage.h"

#include <algorithm>

#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_hits.h"

namespace {

constexpr GimmickRequest kDamageRequests[] = {
    {CGimmickDamage::kStateOff, CGimmickDamage::kStateOff},
    {CGimmickDamage::kStateOn, CGimmickDamage::kStateOn},
};

void StartZoneEffects(CGimmickBasic* gimmick) {
  StartGimmickEffect(gimmick, kGimmickAllParts, false, kGimmickAllSlots);
}

}  // namespace

CGimmickDamage::~CGimmickDamage() { effects = GimmickEffectGate{}; }

void CGimmickDamage::SwitchOff() {
  HideGimmickPart(this, kGimmickAllParts, true);
  StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts);
}

void CGimmickDamage::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  Activate();
  if (StageObjectPart* zone = GetGimmickPart(this, 0)) zone->collisionGroup = kGimmickCollisionGroup;
}

// Switches off directly instead of through SetState, which returns early when the state is already
// off and would leave parts and effects as they were.
void CGimmickDamage::Activate() {
  state = kStateOff;
  SwitchOff();
}

void CGimmickDamage::Reset() {
  CGimmickBasic::Reset();
  effects = GimmickEffectGate{};
}

bool CGimmickDamage::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state, out);
}

bool CGimmickDamage::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

void CGimmickDamage::Update(float dt) {
  if (state != kStateOn) return;
  // The cooldown only runs while the zone is on, so switching off keeps what is left of it. From
  // 1.0 with a dt of 0.25, four updates bring it to 0.
  timer = std::max(0.0f, timer - dt);
  StepGimmickEffectGate(this, &effects, StartZoneEffects);
}

void CGimmickDamage::OnActorTouch(int32_t part, int32_t actor, const hxgl::S_VECTOR4* contact) {
  if (timer >= kGimmickReachEpsilon || part != 0) return;
  if (!IsGimmickTargetActor(actor, owner, nullptr)) return;
  int32_t attackId = -1;
  hxgl::S_MATRIX44 matrix;
  hxgl::S_VECTOR4 locatorPosition;
  if (!GetPartLocator(GetGimmickPart(this, 0), 0, &attackId, &matrix, &locatorPosition)) return;
  // An actor whose position is unknown is not struck.
  hxgl::S_VECTOR4 at;
  if (!GetGimmickServices().actorPosition(actor, &at)) return;
  if (contact != nullptr) {
    at.x -= contact->x;
    at.y -= contact->y;
    at.z -= contact->z;
  }
  // A failed attack leaves the timer alone, so the next touch can try again at once.
  if (InflictGimmickDamage(this, attackId, nullptr, &matrix, &at)) timer = kHitCooldown;
}

bool CGimmickDamage::HasActorTouch() { return true; }

bool CGimmickDamage::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kStateOff:
      if (state != kStateOn) return false;
      SwitchOff();
      break;
    case kStateOn:
      if (state != kStateOff) return false;
      ShowGimmickPart(this, kGimmickAllParts);
      // The effects are not started here: Update steps the gate, which is given StartZoneEffects
      // to start them.
      effects.suspended = 1;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickDamage::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kDamageRequests, request); }

bool CGimmickDamage::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kDamageRequests, request); }
