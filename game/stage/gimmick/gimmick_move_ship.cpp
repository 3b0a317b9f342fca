/*
 * Adds hit gating and voyage requests to the common ship behaviour. The ship's state, rocking,
 * ramps and movement live in records held here, which the base works on through pointers, and
 * requests not handled here fall through to the base.
 */
#include "game/stage/gimmick/gimmick_move_ship.h"

#include "game/stage/gimmick/gimmick_hits.h"

CGimmickMoveShip::CGimmickMoveShip() {
  // The records are built after the base class, so the pointers are set in the body, once their
  // targets exist.
  shipState_ = &shipStateRecord;
  rocking_ = &rockingRecord;
  ramps_ = &rampsRecord;
  movement_ = &movementRecord;
}

bool CGimmickMoveShip::AssignsGroup(int32_t part) const {
  const StageObjectPart* p = GetGimmickPart(this, part);
  return p != nullptr && p->definition != nullptr && p->definition->obstacle == 1;
}

void CGimmickMoveShip::Attach(StageObjectRecord* newOwner) {
  hitEnable = 0;
  AttachShip(newOwner);
}

void CGimmickMoveShip::Activate() {
  hitEnable = 0;
  CGimmickShipBasic::Activate();
}

bool CGimmickMoveShip::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  SaveRamps(out);
  out->words[4] = SavedShipState(state);
  out->words[5] = SavedStepState(RockingState());
  out->words[6] = SavedStepState(MoveState());
  out->PutFloat(7, MoveState() == kMoveWaiting ? 0.0f : MoveTime());
  out->words[8] = hitEnable;
  return true;
}

bool CGimmickMoveShip::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  hitEnable = record->words[8];
  // Each step runs only if the one before succeeded, so a refusal leaves the later records
  // unrestored. The hit-enable word is set regardless, and the hull motion is reset either way.
  bool ok = SetShipState(record->words[4]);
  ok = ok && SetRocking(record->words[5]);
  ok = ok && RestoreRamps(record->words);
  ok = ok && SetMoveStateAt(record->words[6], record->GetFloat(7));
  ResetHullMotion();
  return ok;
}

void CGimmickMoveShip::OnAttacked(int32_t hit, int32_t part) {
  if (hitEnable != 1 || state == kShipDestroyed || owner == nullptr) return;
  hxgl::S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  for (int32_t i = 0; i < owner->entryCount && owner->firstEntry != nullptr; ++i) {
    StageObjectPart& p = owner->firstEntry[i];
    // The impulse goes to every part flagged for debris, not just to the one that was hit.
    if (p.definition != nullptr && p.definition->debrisFlags != 0) p.impulse = impulse;
  }
}

bool CGimmickMoveShip::IsRequestReached(int32_t request) {
  switch (request) {
    case 23:
      return MoveState() == kMoveAtStart;
    case 24:
    case 25:
      // A request to depart counts as done only on arrival, so a script waiting on it waits for
      // the whole voyage.
      return MoveState() == kMoveArrived;
    case 26:
      return state == kShipDestroyed;
    case 27:
      return hitEnable == 0;
    case 28:
      return hitEnable == 1;
    default:
      return IsShipRequestDone(request);
  }
}

bool CGimmickMoveShip::ApplyRequest(int32_t request) {
  switch (request) {
    case 23:
      return SetMoveState(kMoveAtStart);
    case 24:
      return SetMoveState(kMoveArrived);
    case 25:
      return SetMoveState(kMoveWaiting);
    case 26:
      // Sinking is requested here, but the request is reached only once the ship is destroyed.
      return SetShipState(kShipSinking);
    case 27:
    case 28:
      // The request number maps straight to the word: 27 gives 0 and 28 gives 1.
      hitEnable = request - 27;
      return true;
    default:
      break;
  }
  // The ramps belong to the voyage while the ship leaves or sails.
  if (request >= 4 && request < 20 && (MoveState() == kMoveWaiting || MoveState() == kMoveSailing)) return false;
  return ApplyShipRequest(request);
}
