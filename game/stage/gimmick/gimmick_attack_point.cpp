/*
 * Launches attacks from part 0 and follows them through a fixed array of actor handles. SetState
 * carries out the side effects of a transition: entering kLaunching fills the handles, and Update
 * drops the dead ones until none is left, which returns the point to idle. For the destructible
 * kind, OnAttacked passes hits on and Update turns a low durability into destruction, which also
 * removes the launched actors that are still alive.
 */
#include "game/stage/gimmick/gimmick_attack_point.h"

#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

namespace {

using A = CGimmickAttackPoint;

// Code 2 asks for kDestroyed (2) but counts as reached in kRemoved (3), since SetState stores 3 in
// its place.
constexpr GimmickRequest kAttackPointRequests[] = {
    {A::kIdle, A::kIdle},         {A::kLaunching, A::kLaunching}, {A::kDestroyed, A::kRemoved},
    {A::kRemoved, A::kRemoved},   {A::kDisabled, A::kDisabled},
};

}  // namespace

bool CGimmickAttackPoint::IsDestructible() const { return kind == kGimmickKindDestructibleAttackPoint; }

void CGimmickAttackPoint::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  ClearHandles();
  state = kIdle;
}

void CGimmickAttackPoint::Activate() { SetState(kIdle); }

// Forgets the handles without touching the actors; RemoveLiveActors is the one that ends them.
void CGimmickAttackPoint::ClearHandles() {
  for (int32_t& handle : handles) handle = kNoHandle;
}

void CGimmickAttackPoint::RemoveLiveActors() {
  const GimmickServices& services = GetGimmickServices();
  for (int32_t& handle : handles) {
    if (handle != kNoHandle && services.isActorHandleAlive(handle)) services.removeActor(handle);
    handle = kNoHandle;
  }
}

void CGimmickAttackPoint::Launch() {
  const StageObjectPart* part = GetGimmickPart(this, 0);
  if (part == nullptr || part->effectDefinition == nullptr) return;
  // One attack per locator, in order; the handle slots bound how many.
  const int32_t count = part->effectDefinition->locatorCount < kHandles ? part->effectDefinition->locatorCount : kHandles;
  // Slot i belongs to locator i, so a locator that gives nothing leaves its slot as it was. With
  // 10 locators, 0 to 7 launch; with 3, slots 3 to 7 are not touched.
  for (int32_t i = 0; i < count; ++i) {
    int32_t attackId = -1;
    hxgl::S_MATRIX44 matrix{};
    hxgl::S_VECTOR4 position{};
    if (!GetPartLocator(part, i, &attackId, &matrix, &position)) continue;
    InflictGimmickDamage(this, attackId, &handles[i], &matrix, &position);
  }
}

bool CGimmickAttackPoint::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kIdle:
      if (state == kLaunching) {
        ClearHandles();
      } else if (state == kRemoved) {
        // A destroyed point has a durability below 1.0; shown again without the repair, it would
        // be destroyed by the next Update.
        Repair();
        ShowGimmickPart(this, kGimmickAllParts);
      } else if (state != kDisabled) {
        return false;
      }
      break;
    case kLaunching:
      if (state != kIdle) return false;
      Launch();
      break;
    case kDestroyed:
      if (!IsDestructible() || (state != kIdle && state != kLaunching)) return false;
      HideGimmickPart(this, kGimmickAllParts, false);
      StartGimmickEffect(this, 0, false, 0);
      // This reads the state being left, which is why state is written only after the switch.
      if (state == kLaunching) RemoveLiveActors();
      newState = kRemoved;
      break;
    case kRemoved:
      if (!IsDestructible() || (state != kIdle && state != kLaunching)) return false;
      HideGimmickPart(this, kGimmickAllParts, true);
      if (state == kLaunching) RemoveLiveActors();
      break;
    case kDisabled:
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickAttackPoint::Update(float) {
  if (state == kLaunching) {
    const GimmickServices& services = GetGimmickServices();
    bool any = false;
    for (int32_t& handle : handles) {
      if (handle == kNoHandle) continue;
      if (services.isActorHandleAlive(handle)) {
        any = true;
      } else {
        handle = kNoHandle;
      }
    }
    // This also ends a launch that produced no handle: with all eight slots empty, the first
    // Update returns to idle.
    if (!any) SetState(kIdle);
  }
  // Tested after the return to idle, so a point whose last actor has just gone can still be
  // destroyed in the same frame.
  if (IsDestructible() && (state == kIdle || state == kLaunching) && IsBroken()) SetState(kDestroyed);
}

// Leaves the state alone: the impulse is kept on part 0, and Update decides from the durability
// whether the point goes.
void CGimmickAttackPoint::OnAttacked(int32_t hit, int32_t part) {
  if (!IsDestructible() || state == kRemoved || part != 0) return;
  hxgl::S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  if (StageObjectPart* p = GetGimmickPart(this, 0)) p->impulse = impulse;
}

bool CGimmickAttackPoint::CanBeAttacked() { return IsDestructible(); }

bool CGimmickAttackPoint::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kAttackPointRequests, request);
}

bool CGimmickAttackPoint::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kAttackPointRequests, request);
}

bool CGimmickAttackPoint::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  // Launched actors are not saved, so a point comes back idle.
  int32_t saved = state;
  if (state == kLaunching) saved = kIdle;
  if (state == kDestroyed) saved = kRemoved;
  out->words[0] = saved;
  return true;
}

// Attach has left the point idle, so a saved 0 is met at once, and a saved 3 hides the parts of a
// destructible point but is refused for the other kind.
bool CGimmickAttackPoint::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  return SetState(record->words[0]);
}
