/*
 * Runs a touch trap: OnActorTouch tries to deal damage and on success starts the rest, and Update
 * counts the rest down and arms the trap again. targetPosition and soundPlayed carry the struck
 * place from the touch to the later sound. Attach and Activate write the state directly, because
 * SetState would refuse to go from resting to off.
 */
#include "game/stage/gimmick/gimmick_aiming.h"

#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

namespace {

constexpr GimmickRequest kAimingRequests[] = {
    {CGimmickAiming::kStateOff, CGimmickAiming::kStateOff},
    {CGimmickAiming::kStateArmed, CGimmickAiming::kStateArmed},
};

}  // namespace

CGimmickAiming::~CGimmickAiming() { soundPlayed = 0; }

void CGimmickAiming::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  if (StageObjectPart* trigger = GetGimmickPart(this, 0)) trigger->collisionGroup = kGimmickCollisionGroup;
  state = kStateOff;
}

void CGimmickAiming::Activate() { state = kStateOff; }

void CGimmickAiming::Reset() {
  CGimmickBasic::Reset();
  targetPosition = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  soundPlayed = 0;
}

bool CGimmickAiming::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state == kStateResting ? kStateArmed : state, out);
}

bool CGimmickAiming::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

void CGimmickAiming::Update(float dt) {
  if (state != kStateResting) return;
  // Read before the countdown changes the timer, since the sound check needs both values.
  const float before = timer;
  const bool over = CountDownGimmickTimer(this, dt);
  // Sounds on the update that carries the timer across three seconds, for example from 3.01 to
  // 2.99, whatever the step size; soundPlayed keeps it to once per strike.
  if (kind == kKindSounding && soundPlayed == 0 && before >= kSoundAtRemaining && timer < kSoundAtRemaining) {
    GetGimmickServices().playPositionalSe(kSoundId, &targetPosition, 1.0f, 0);
    soundPlayed = 1;
  }
  // Comes after the sound check, so one long step that crosses both three seconds and the end
  // still sounds before the trap is armed.
  if (over) SetState(kStateArmed);
}

bool CGimmickAiming::CanBeAttacked() { return state == kStateArmed; }

void CGimmickAiming::OnActorTouch(int32_t part, int32_t actor, const hxgl::S_VECTOR4*) {
  if (state != kStateArmed || part != 0) return;
  GimmickActorFacts facts;
  if (!IsGimmickTargetActor(actor, owner, &facts)) return;
  // Unit flags 0x10 pass, while 0x11 are refused because the neutral bit is set as well.
  if ((facts.unitFlags & kTriggerUnitFlag) == 0 || (facts.unitFlags & kGimmickUnitNeutral) != 0) return;
  int32_t attackId = -1;
  hxgl::S_MATRIX44 matrix;
  hxgl::S_VECTOR4 locatorPosition;
  if (!GetPartLocator(GetGimmickPart(this, 0), 0, &attackId, &matrix, &locatorPosition)) return;
  // An actor whose position is unknown is not struck (rather than at the
  // world origin), and the trap stays armed.
  hxgl::S_VECTOR4 at;
  if (!GetGimmickServices().actorPosition(actor, &at)) return;
  if (!InflictGimmickDamage(this, attackId, nullptr, &matrix, &at)) return;
  SetState(kStateResting);
  targetPosition = at;
  // Cleared for each new strike; otherwise the next rest would stay silent.
  soundPlayed = 0;
}

bool CGimmickAiming::HasActorTouch() { return state == kStateArmed; }

bool CGimmickAiming::SetState(int32_t newState) {
  // Asking for the current state succeeds without effect, so a second move to resting does not
  // reload the timer.
  if (newState == state) return true;
  switch (newState) {
    case kStateOff:
      if (state != kStateArmed) return false;
      break;
    case kStateArmed:
      break;
    case kStateResting:
      if (state != kStateArmed) return false;
      timer = kRestSeconds;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickAiming::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kAimingRequests, request); }

bool CGimmickAiming::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kAimingRequests, request); }
