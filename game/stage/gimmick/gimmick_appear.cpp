/*
 * Shows or hides the whole object and holds its effect start back until Update can carry it out.
 * Activate settles the first state, while requests and saved records go through SetState; both can
 * set effectsPending, which Update clears once it has started the effects. The kind must be set
 * before Attach, because Activate chooses the starting state by it.
 */
#include "game/stage/gimmick/gimmick_appear.h"

#include "game/stage/gimmick/gimmick_parts.h"

namespace {

using A = CGimmickAppear;

constexpr GimmickRequest kAppearRequests[] = {
    {A::kShown, A::kShown},
    {A::kHidden, A::kHidden},
};

}  // namespace

void CGimmickAppear::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  // The parts take the gimmick group before Activate builds their collision.
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) p->collisionGroup = kGimmickCollisionGroup;
  Activate();
}

// Writes state directly because the base Attach leaves it at -1 and SetState accepts only moves
// between 0 and 1: from -1, a call for 0 would return false.
void CGimmickAppear::Activate() {
  if (kind == kGimmickKindStartsHidden) {
    HideGimmickPart(this, kGimmickAllParts, true);
    state = kHidden;
  } else {
    ShowGimmickPart(this, kGimmickAllParts);
    state = kShown;
  }
  ReleaseObjectEffects(owner);
  effectsPending = 1;
}

bool CGimmickAppear::SetState(int32_t newState) {
  if (newState == state) return true;
  if (newState == kHidden && state == kShown) {
    HideGimmickPart(this, kGimmickAllParts, true);
    StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts);
  } else if (newState == kShown && state == kHidden) {
    ShowGimmickPart(this, kGimmickAllParts);
    effectsPending = 1;
  } else {
    return false;
  }
  state = newState;
  return true;
}

void CGimmickAppear::Update(float) {
  if (state != kShown || effectsPending == 0) return;
  // effectsPending stays 1 while the object is culled, so the start is tried again next frame
  // instead of being lost.
  if (IsGimmickCulled(this, kGimmickNoDistanceLimit, kGimmickAllParts)) return;
  StartGimmickEffect(this, kGimmickAllParts, false, kGimmickAllSlots);
  effectsPending = 0;
}

bool CGimmickAppear::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kAppearRequests, request); }

bool CGimmickAppear::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kAppearRequests, request); }

bool CGimmickAppear::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state, out);
}

bool CGimmickAppear::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}
