/*
 * Adds a chain that can be attacked and broken to the shared ship behaviour. The ship parts of the
 * state live in this object's own records, which the base class reaches through pointers. Requests
 * 23 to 25 go to the chain and the others to the base.
 */
#include "game/stage/gimmick/gimmick_chain_ship.h"

#include "game/stage/gimmick/gimmick_hits.h"

CGimmickChainShip::CGimmickChainShip() {
  // The base works on these pointers, so they are set before any attach, and they stay valid as
  // long as the ship does.
  shipState_ = &shipStateRecord;
  rocking_ = &rockingRecord;
  ramps_ = &rampsRecord;
  chain_ = &chainRecord;
}

bool CGimmickChainShip::AssignsGroup(int32_t part) const {
  const StageObjectPart* p = GetGimmickPart(this, part);
  // The chain always qualifies; another part does only when its definition marks it as an
  // obstacle.
  return part == kShipChainPart || (p != nullptr && p->definition != nullptr && p->definition->obstacle == 1);
}

void CGimmickChainShip::Attach(StageObjectRecord* newOwner) {
  AttachShip(newOwner);
}

bool CGimmickChainShip::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  SaveRamps(out);
  out->words[4] = SavedShipState(state);
  out->words[5] = SavedStepState(RockingState());
  out->words[6] = SavedStepState(ChainState());
  return true;
}

bool CGimmickChainShip::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // The first step that fails skips the later ones, but the hull motion is reset either way.
  bool ok = SetShipState(record->words[4]);
  ok = ok && SetRocking(record->words[5]);
  ok = ok && RestoreRamps(record->words);
  ok = ok && SetChainState(record->words[6]);
  ResetHullMotion();
  return ok;
}

void CGimmickChainShip::OnAttacked(int32_t hit, int32_t part) {
  if (part != kShipChainPart || state == kShipDestroyed || owner == nullptr || owner->definition == nullptr ||
      owner->definition->hitFilter == 0xFF) {
    return;
  }
  hxgl::S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  // Lets the chain's debris fly with the blow if it breaks.
  if (StageObjectPart* chain = GetGimmickPart(this, kShipChainPart)) chain->impulse = impulse;
}

bool CGimmickChainShip::IsRequestReached(int32_t request) {
  if (request == 23) return ChainState() == kChainIntact;
  if (request == 24 || request == 25) return ChainState() == kChainBroken;
  return IsShipRequestDone(request);
}

bool CGimmickChainShip::ApplyRequest(int32_t request) {
  if (request == 23) return SetChainState(kChainIntact);
  if (request == 24) return SetChainState(kChainBroken);
  if (request == 25) return SetChainState(kChainBreaking);
  return ApplyShipRequest(request);
}
