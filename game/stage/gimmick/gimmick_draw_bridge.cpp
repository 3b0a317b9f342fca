/*
 * Runs a draw bridge as a small state machine that moves the deck, swaps collision between deck
 * and walkway, and reports the passage to the battle map. Requests, restored saves and finished
 * timers lead to SetState, which checks the move, applies its side effects and then stores the
 * state. While the bridge moves, Update counts the timer down and hands PoseDeck a ratio. Attach
 * has to find the parts and keep the deck's rest rotation before it asks for the raised state,
 * because PoseDeck turns the deck from that rotation.
 */
#include "game/stage/gimmick/gimmick_draw_bridge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/easing.h"
#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_VECTOR4;

namespace {

// Rows are in request code order: the state to enter, then the state that counts as done. Request
// 2 enters kStateRaising and is reached only at kStateRaised.
constexpr GimmickRequest kDrawBridgeRequests[] = {
    {CGimmickDrawBridge::kStateRaised, CGimmickDrawBridge::kStateRaised},
    {CGimmickDrawBridge::kStateLowered, CGimmickDrawBridge::kStateLowered},
    {CGimmickDrawBridge::kStateRaising, CGimmickDrawBridge::kStateRaised},
    {CGimmickDrawBridge::kStateLowering, CGimmickDrawBridge::kStateLowered},
};

}  // namespace

CGimmickDrawBridge::~CGimmickDrawBridge() { deck = walkway = extraPart = nullptr; }

void CGimmickDrawBridge::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  if (newOwner != nullptr) newOwner->flags |= kStageGroupGateOwned;
  deck = GetGimmickPart(this, 0);
  if (deck != nullptr) deckRestRotation = deck->rotation;
  walkway = GetGimmickPart(this, 1);
  extraPart = newOwner != nullptr && newOwner->entryCount > 2 ? GetGimmickPart(this, 2) : nullptr;
  SetState(kStateRaised);
}

void CGimmickDrawBridge::Activate() { SetState(kStateRaised); }

void CGimmickDrawBridge::Reset() {
  CGimmickBasic::Reset();
  deck = walkway = extraPart = nullptr;
  deckRestRotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
}

bool CGimmickDrawBridge::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  int32_t saved = state;
  if (saved == kStateLowering) saved = kStateLowered;
  if (saved == kStateRaising) saved = kStateRaised;
  out->words[0] = saved;
  return true;
}

bool CGimmickDrawBridge::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  return SetState(record->words[0]);
}

void CGimmickDrawBridge::Update(float dt) {
  if (state == kStateLowering) {
    if (CountDownGimmickTimer(this, dt)) {
      SetState(kStateLowered);
    } else {
      // The timer runs from 1.5 down to 0, so the ratio grows: with 0.6 s left it is (1.5 - 0.6) /
      // 1.5 = 0.6. Raising uses timer / kDuration instead and runs from 1 back to 0.
      PoseDeck((kDuration - timer) / kDuration);
    }
  } else if (state == kStateRaising) {
    if (CountDownGimmickTimer(this, dt)) {
      SetState(kStateRaised);
    } else {
      PoseDeck(timer / kDuration);
    }
  }
}

bool CGimmickDrawBridge::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  const S_VECTOR4 centre = owner != nullptr ? owner->centre : S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  switch (newState) {
    case kStateRaised:
      StopPartEffect(deck, 0);
      SetPartCollision(deck, true);
      SetPartCollision(walkway, false);
      PoseDeck(0.0f);
      // Only a raise that ran its course plays this effect; a bridge set raised at once skips it.
      if (from == kStateRaising) StartPartEffect(deck, 1);
      // Raised at once from down: the battle map must stop routing over it
      // (a raising bridge told it when it started up).
      if (from == kStateLowering || from == kStateLowered) GetGimmickServices().notifyPassageChange(false, &centre);
      break;
    case kStateLowering:
      if (from != kStateRaised) return false;
      timer = kDuration;
      // Collision changes hands as the deck starts down, not when it lands, so the walkway already
      // carries actors during the swing.
      SetPartCollision(deck, false);
      SetPartCollision(walkway, true);
      StartPartEffect(deck, 0);
      GetGimmickServices().notifyPassageChange(true, &centre);
      break;
    case kStateLowered:
      StopPartEffect(deck, 0);
      SetPartCollision(deck, false);
      SetPartCollision(walkway, true);
      PoseDeck(1.0f);
      // Landed, or lowered at once: the passage is open (a bridge that was
      // lowering tells the map once more as it lands).
      GetGimmickServices().notifyPassageChange(true, &centre);
      break;
    case kStateRaising:
      if (from != kStateLowered) return false;
      timer = kDuration;
      // Collision stays as the lowered state left it, walkway on and deck off, until kStateRaised
      // swaps it back.
      StartPartEffect(deck, 0);
      GetGimmickServices().notifyPassageChange(false, &centre);
      break;
    default:
      return false;
  }
  // Stored last, so a refused move returns earlier and leaves the state as it was.
  state = newState;
  return true;
}

bool CGimmickDrawBridge::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kDrawBridgeRequests, request);
}

bool CGimmickDrawBridge::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kDrawBridgeRequests, request);
}

void CGimmickDrawBridge::PoseDeck(float x) {
  if (deck == nullptr) return;
  const float r = std::clamp(x, 0.0f, 1.0f);
  const float angle = -EaseOutFactor(r) * kLoweredAngle;
  // Turned from the rest rotation rather than the current one, so repeated poses do not add up.
  deck->rotation = TurnAboutLocalX(deckRestRotation, angle);
  RebuildEntryMatrix(deck, true);
  UpdateObjectBounds(owner);
}
