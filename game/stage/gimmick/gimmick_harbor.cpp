/*
 * Gives a harbour's ramps their save, restore and request handling, passing the work to the ramp
 * methods it shares with ships.
 */
#include "game/stage/gimmick/gimmick_harbor.h"

// The shared ramp code works through ramps_, which has to point at this object's own record.
CGimmickHarbor::CGimmickHarbor() { ramps_ = &rampsRecord; }

bool CGimmickHarbor::AssignsGroup(int32_t part) const {
  if (part < kShipFirstRampPart || part >= kShipFirstRampPart + kShipRampCount) return false;
  const StageObjectPart* p = GetGimmickPart(this, part);
  return p != nullptr && p->definition != nullptr && p->definition->obstacle == 1;
}

void CGimmickHarbor::Attach(StageObjectRecord* newOwner) {
  AttachShip(newOwner);
}

bool CGimmickHarbor::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  SaveRamps(out);
  return true;
}

bool CGimmickHarbor::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  return RestoreRamps(record->words);
}

bool CGimmickHarbor::IsRequestReached(int32_t request) {
  if (request < 0 || request >= 4 * kShipRampCount) return false;
  // Four codes per ramp: request 6 is ramp 1, code 2. Negative requests are refused first, since
  // -1 / 4 would give ramp 0.
  return IsRampRequestDone(request / 4, request % 4);
}

bool CGimmickHarbor::ApplyRequest(int32_t request) {
  if (request < 0 || request >= 4 * kShipRampCount) return false;
  return ApplyRampRequest(request / 4, request % 4);
}
