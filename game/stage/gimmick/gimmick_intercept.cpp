/*
 * Runs a trap that is set off by damage. OnAttacked lowers the durability, a later Update finds it
 * broken and releases the trap, and the Updates after that advance pathTime and pose part 0 from
 * the recorded path until it ends. SetState decides which changes are allowed and does their side
 * effects before it writes the state, so a refused change leaves the trap alone.
 * FollowInterceptPath is shared: Update calls it with attacks, SetState without them, to place the
 * trap at either end of the path.
 */
#include "game/stage/gimmick/gimmick_intercept.h"

#include "engine/core/math/quaternion.h"

#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_mechanism.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

namespace {

constexpr int32_t kTrapPart = 0;
constexpr int32_t kHolderPart = 1;
constexpr int32_t kMovingParts = 3;

// The row number is the request code. A release is reached at the spent state, so whoever waits on
// code 1 waits out the whole path.
constexpr GimmickRequest kInterceptRequests[] = {
    {CGimmickIntercept::kStateArmed, CGimmickIntercept::kStateArmed},
    {CGimmickIntercept::kStateReleased, CGimmickIntercept::kStateSpent},
    {CGimmickIntercept::kStateSpent, CGimmickIntercept::kStateSpent},
    {CGimmickIntercept::kStateDisabled, CGimmickIntercept::kStateDisabled},
};

}  // namespace

CGimmickIntercept::~CGimmickIntercept() { pathTime = 0.0f; }

void CGimmickIntercept::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  if (newOwner != nullptr) newOwner->flags |= kStageGroupGateOwned;
  for (int32_t i = 0; i < kMovingParts; ++i) {
    if (StageObjectPart* part = GetGimmickPart(this, i)) part->collisionGroup = kGimmickCollisionGroup;
  }
  state = kStateArmed;
  pathTime = 0.0f;
}

void CGimmickIntercept::Activate() {
  SetState(kStateArmed);
  // SetState returns at once when the trap is already armed, without its own repair, so a damaged
  // but unreleased trap depends on this call.
  Repair();
}

void CGimmickIntercept::Reset() {
  CGimmickBasic::Reset();
  pathTime = 0.0f;
}

bool CGimmickIntercept::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  // A path under way is not saved; the restored trap stands at the path's end and does not strike
  // again.
  PutGimmickDurabilityRecord(this, state == kStateReleased ? kStateSpent : state, out);
  return true;
}

bool CGimmickIntercept::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // A record of no state the trap can be in, or with durabilities that are
  // not numbers, is refused before it changes anything.
  const int32_t saved = record->words[0];
  if (saved < kStateArmed || saved > kStateDisabled || !ApplyGimmickDurabilityRecord(this, record)) return false;
  return SetState(saved);
}

void CGimmickIntercept::Update(float dt) {
  if (state == kStateArmed) {
    // The durability is polled here, not in OnAttacked, so the release comes with the Update after
    // the breaking hit, and the path starts moving one Update later still.
    if (IsBroken()) SetState(kStateReleased);
  } else if (state == kStateReleased) {
    // Time moves on before the sample is taken, so the first pose after the release is at dt, not
    // at 0.
    pathTime += dt;
    if (FollowInterceptPath(pathTime, true)) SetState(kStateSpent);
  }
}

void CGimmickIntercept::OnAttacked(int32_t hit, int32_t part) {
  if (state != kStateArmed) return;
  hxgl::S_VECTOR4 impulse;
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  // The holder gets the push whichever part was hit, since it is the piece that breaks away on
  // release.
  if (StageObjectPart* holder = GetGimmickPart(this, kHolderPart)) holder->impulse = impulse;
}

bool CGimmickIntercept::CanBeAttacked() { return state != kStateDisabled; }

bool CGimmickIntercept::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kStateArmed:
      ShowGimmickPart(this, kHolderPart);
      FollowInterceptPath(0.0f, false);
      Repair();
      break;
    case kStateReleased:
      if (state != kStateArmed) return false;
      HideGimmickPart(this, kHolderPart, false);
      StartGimmickEffect(this, kTrapPart, false, 0);
      pathTime = 0.0f;
      break;
    case kStateSpent:
      if (state != kStateArmed && state != kStateReleased) return false;
      // Coming from released, the holder has already been broken off, so it is hidden here only
      // when the released state was skipped.
      if (state == kStateArmed) HideGimmickPart(this, kHolderPart, true);
      FollowInterceptPath(kPathEndTime, false);
      break;
    case kStateDisabled:
      if (state != kStateArmed) return false;
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickIntercept::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kInterceptRequests, request);
}

bool CGimmickIntercept::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kInterceptRequests, request);
}

bool CGimmickIntercept::FollowInterceptPath(float time, bool withAttacks) {
  GimmickPathSample sample;
  // A trap without a recorded path stays where it is and is spent at once.
  if (!GetGimmickServices().sampleGimmickPath(linkId, time, &sample)) return true;
  StageObjectPart* trap = GetGimmickPart(this, kTrapPart);
  // Without part 0 there is nothing to move, but the end of the path is still reported, so the
  // trap can become spent.
  if (trap == nullptr) return sample.ended;
  trap->position = sample.position;
  trap->position.w = 1.0f;
  hxgl::S_VECTOR4 angles = sample.angles;
  angles.w = 0.0f;
  hxgl::QuatFromEuler(&trap->rotation, &angles);
  // This has to come before the strike: GetPartLocator builds the attack's matrix from the part's
  // world matrix, which must match the pose just set.
  RebuildEntryMatrix(trap, true);
  // There is no memory of earlier strikes, so each Update whose sample has the flag asks for a new
  // attack.
  if (sample.attack && withAttacks) {
    int32_t attackId = -1;
    hxgl::S_MATRIX44 matrix;
    hxgl::S_VECTOR4 position;
    if (GetPartLocator(trap, 0, &attackId, &matrix, &position)) {
      InflictGimmickDamage(this, attackId, nullptr, &matrix, &position);
    }
  }
  return sample.ended;
}
