/*
 * Runs a trap in which stepping on the plate (part 1) sends up the spikes (part 0), which then
 * hurt actors touching them. OnActorTouch starts the strike from the armed state and deals the
 * damage during it, while Update takes the spikes through rising, holding and lowering on one
 * timer and arms the trap again. The phase matters only while striking, so whatever ends a strike
 * must also bring the spikes down.
 */
#include "game/stage/gimmick/gimmick_needle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/stage/gimmick/gimmick_actor_targets.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_mechanism.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

constexpr GimmickRequest kNeedleRequests[] = {
    {CGimmickNeedle::kStateIdle, CGimmickNeedle::kStateIdle},
    {CGimmickNeedle::kStateArmed, CGimmickNeedle::kStateArmed},
    // Reached only in the hidden state, which no request sets: a script
    // waiting on a strike waits for good, as the request table has it.
    {CGimmickNeedle::kStateStriking, CGimmickNeedle::kStateHidden},
};

constexpr S_MATRIX44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

}  // namespace

CGimmickNeedle::~CGimmickNeedle() { spikes = plate = nullptr; }

void CGimmickNeedle::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  // The matrix is copied here, and every spike pose uses this copy, not the owner's current
  // matrix.
  ownerMatrix = newOwner != nullptr ? newOwner->worldMatrix : kIdentity;
  spikes = GetGimmickPart(this, 0);
  plate = GetGimmickPart(this, 1);
  PutPartInGimmickGroup(spikes);
  PutPartInGimmickGroup(plate);
  // The state is written directly because SetState returns early when the trap is already idle,
  // which would skip lowering the spikes. The pose needs the matrix and the part set above.
  state = kStateIdle;
  spikePhase = kSpikeIdle;
  PoseSpikes(0.0f);
  hitCooldown = 0.0f;
}

void CGimmickNeedle::Activate() { SetState(kStateIdle); }

void CGimmickNeedle::Reset() {
  CGimmickBasic::Reset();
  ownerMatrix = kIdentity;
  spikes = plate = nullptr;
  spikePhase = kSpikeIdle;
  hitCooldown = 0.0f;
}

bool CGimmickNeedle::GetSaveState(GimmickSaveRecord* out) {
  // The phase and timer are not saved, so a strike in progress comes back as an armed trap.
  return PutGimmickStateRecord(state == kStateStriking ? kStateArmed : state, out);
}

bool CGimmickNeedle::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

void CGimmickNeedle::Update(float dt) {
  if (state != kStateStriking) return;
  timer -= dt;
  hitCooldown -= dt;
  // Tested once before the switch, so a timer set by one phase is not checked until the next
  // update, and each update advances at most one phase.
  const bool over = timer < kGimmickReachEpsilon;
  switch (spikePhase) {
    case kSpikeRising:
      if (!over) {
        // The ratio climbs as the timer falls: 0.5 s left gives 0, 0.25 s gives 0.5, and 0 gives
        // 1. Lowering runs the same scale backwards.
        PoseSpikes(1.0f - 2.0f * timer);
      } else {
        spikePhase = kSpikeUp;
        PoseSpikes(1.0f);
        timer = kHoldSeconds;
        if (spikes != nullptr) StopPartEffect(spikes, 0);
      }
      break;
    case kSpikeUp:
      if (over) {
        spikePhase = kSpikeLowering;
        timer = kLowerSeconds;
      }
      break;
    case kSpikeLowering:
      if (!over) {
        PoseSpikes(2.0f * timer);
      } else {
        // Setting the phase to idle first keeps SetState from treating this as a strike cut short
        // and lowering the spikes a second time.
        spikePhase = kSpikeIdle;
        PoseSpikes(0.0f);
        // Armed again for the next actor on the plate.
        SetState(kStateArmed);
      }
      break;
    default:
      break;
  }
}

void CGimmickNeedle::OnActorTouch(int32_t part, int32_t actor, const S_VECTOR4*) {
  const GimmickServices& services = GetGimmickServices();
  if (state == kStateArmed) {
    if (part != 1 || !IsGimmickTargetActor(actor, owner, nullptr)) return;
    // The strike starts only if the service returns false for the posted event; otherwise the trap
    // stays armed.
    if (!services.postActorActionEvent(actor, kTriggerEvent)) SetState(kStateStriking);
    return;
  }
  if (state != kStateStriking || part != 0 || spikes == nullptr) return;
  // One cooldown serves all actors, so after a hit nobody else is struck until it runs out. It
  // counts down only during a strike.
  if (hitCooldown >= kGimmickReachEpsilon || !IsGimmickTargetActor(actor, owner, nullptr)) return;
  int32_t attackId = -1;
  S_MATRIX44 matrix;
  S_VECTOR4 locator;
  if (!GetPartLocator(spikes, 0, &attackId, &matrix, &locator)) return;
  // An actor whose position is unknown is not struck (rather than below
  // the world origin), and the spikes stay ready for the next.
  S_VECTOR4 at{0.0f, 0.0f, 0.0f, 1.0f};
  if (!services.actorPosition(actor, &at)) return;
  at.y -= kStrikeDrop;
  InflictGimmickDamage(this, attackId, nullptr, &matrix, &at);
  // Set only after damage has been dealt, so a touch rejected above does not use up the cooldown.
  hitCooldown = kHitCooldown;
}

bool CGimmickNeedle::HasActorTouch() { return true; }

bool CGimmickNeedle::SetState(int32_t newState) {
  // Hidden can be entered from any other state but left only for idle, so a hidden trap has to
  // pass through idle before it can be armed.
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateIdle:
      if (from == kStateHidden) {
        ShowAllParts(owner);
      } else if (from == kStateStriking) {
        if (spikes != nullptr) StopPartEffect(spikes, 0);
        spikePhase = kSpikeIdle;
        PoseSpikes(0.0f);
      } else if (from != kStateArmed) {
        return false;
      }
      break;
    case kStateArmed:
      if (from != kStateIdle && from != kStateStriking) return false;
      // Cut short by a request, the spikes would stay up where the strike
      // left them: only the striking state moves them.
      if (from == kStateStriking && spikePhase != kSpikeIdle) {
        if (spikes != nullptr) StopPartEffect(spikes, 0);
        spikePhase = kSpikeIdle;
        PoseSpikes(0.0f);
      }
      break;
    case kStateStriking:
      if (from != kStateArmed) return false;
      spikePhase = kSpikeRising;
      // The effect started here is stopped when the spikes reach the top, or earlier if the strike
      // is cut short.
      if (spikes != nullptr) StartPartEffect(spikes, 0, false, nullptr, nullptr);
      timer = kRiseSeconds;
      break;
    case kStateHidden:
      HideAllParts(owner);
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickNeedle::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kNeedleRequests, request); }

bool CGimmickNeedle::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kNeedleRequests, request); }

void CGimmickNeedle::PoseSpikes(float x) {
  if (spikes == nullptr) return;
  const float r = std::clamp(x, 0.0f, 1.0f);
  S_VECTOR4 local = PartDataPosition(spikes);
  // The cosine eases both ends of the travel. A ratio of 0 puts the spikes a full travel below
  // their defined height, 0.5 half a travel below, and 1 exactly at it. Starting from the defined
  // position each time keeps errors from building up.
  local.y = local.y - kSpikeTravel + (1.0f - std::cos(hxgl::kPi * r)) * kSpikeTravel / 2.0f;
  local.w = 1.0f;
  S_VECTOR4 world;
  hxgl::TransformPoint(&ownerMatrix, &local, &world);
  world.w = 1.0f;
  MoveMechanismPart(spikes, world);
}
