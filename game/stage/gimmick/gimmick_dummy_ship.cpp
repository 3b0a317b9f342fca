/*
 * Connects a ship that only burns and sinks to the shared ship code, which works on the two
 * records this object owns. Hits, requests and saved words are checked here and then passed to the
 * shared ship methods. Request 4 is handled apart, since the shared request code is given only 0
 * to 3.
 */
#include "game/stage/gimmick/gimmick_dummy_ship.h"

#include "game/stage/gimmick/gimmick_hits.h"

CGimmickDummyShip::CGimmickDummyShip() {
  shipState_ = &shipStateRecord;
  rocking_ = &rockingRecord;
  stepsRocking_ = false;
}

void CGimmickDummyShip::Attach(StageObjectRecord* newOwner) { AttachShip(newOwner); }

bool CGimmickDummyShip::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  out->words[0] = SavedShipState(state);
  out->words[1] = SavedStepState(RockingState());
  return true;
}

bool CGimmickDummyShip::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  bool ok = SetShipState(record->words[0]);
  // The rocking word is tried only if the ship state was accepted; the hull motion is reset in
  // either case.
  ok = ok && SetRocking(record->words[1]);
  ResetHullMotion();
  return ok;
}

void CGimmickDummyShip::OnAttacked(int32_t hit, int32_t part) {
  if (state == kShipDestroyed || owner == nullptr) return;
  hxgl::S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  for (int32_t i = 0; i < owner->entryCount && owner->firstEntry != nullptr; ++i) {
    StageObjectPart& p = owner->firstEntry[i];
    // Only parts that have debris take the push of the hit.
    if (p.definition != nullptr && p.definition->debrisFlags != 0) p.impulse = impulse;
  }
}

bool CGimmickDummyShip::IsRequestReached(int32_t request) {
  if (request == 4) return state == kShipDestroyed;
  if (request < 0 || request > 3) return false;
  return IsShipRequestDone(request);
}

bool CGimmickDummyShip::ApplyRequest(int32_t request) {
  if (request == 4) return SetShipState(kShipDestroyed);
  if (request < 0 || request > 3) return false;
  return ApplyShipRequest(request);
}
