/*
 * Drives objects that the battle raises, lets be damaged and takes down again. The shared base
 * hides the parts on attach, runs an effect gimmick carried by the owner and frees a group given
 * at run time; the derived class adds the states, hits and saving. OnAttacked lowers durability
 * and reports a loss at once, and a later Update in kActive sees the broken base and calls
 * SetState to destroy it. The lossReported flag links those two steps so that one loss is reported
 * once. The free functions at the end place the object, and the rebuild must come after the move
 * and the turn.
 */
#include "game/stage/gimmick/gimmick_dynamic_base.h"

#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/core/memory/allocator_objects.h"
#include "game/stage/gimmick/gimmick_break.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"

namespace {

using D = CGimmickDynamicBase;

constexpr GimmickRequest kDynamicRequests[] = {
    {D::kIdle, D::kIdle},
    {D::kDestroyed, D::kRemoved},
    {D::kRemoved, D::kRemoved},
    {D::kDisabled, D::kDisabled},
};

// Hits are taken on one render step in three, staggered by object number.
constexpr int32_t kHitStagger = 3;

}  // namespace

// --- IGimmickDynamicBase ---

void IGimmickDynamicBase::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  // SetState does nothing for a state already held, so the old state is cleared before the derived
  // Attach asks for kIdle.
  state = kGimmickStateNone;
  objectNumber = 0;
  const int32_t group =
      kind == kGimmickKindDynamicPlain ? kGimmickCollisionGroupPlainDynamic : kGimmickCollisionGroup;
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
    p->collisionGroup = group;
    HidePart(p, true);
  }
  part0 = GetGimmickPart(this, 0);
}

void IGimmickDynamicBase::Reset() {
  if (ownedGroup != nullptr && groupAllocator != nullptr) {
    // The group's gimmick lives in the gimmick set's table, which destroys
    // it when the set is released; its destructor only resets, so the
    // reset alone leaves it as the destructor would without ending its
    // lifetime under the table's feet.
    CGimmickBasic* carried = ownedGroup->gimmick;
    // ownedGroup is still set at this point, so if the group carried this very base, calling Reset
    // on it would recurse without end.
    if (carried != nullptr && carried != this) carried->Reset();
    DeleteOnAllocator(groupAllocator, &ownedGroup);
  }
  ownedGroup = nullptr;
  groupAllocator = nullptr;
  objectNumber = 0;
  modelHandle = -1;
  part0 = nullptr;
  CGimmickBasic::Reset();
}

void IGimmickDynamicBase::Update(float dt) {
  if (owner == nullptr) return;
  CGimmickBasic* carried = owner->gimmick;
  const bool carriesEffect =
      carried != nullptr && carried != this &&
      (carried->kind == kGimmickKindEffectWaiting || carried->kind == kGimmickKindEffectSwitched);
  // Only the two effect kinds are run from here; a carried gimmick of another kind gets no update
  // from this call.
  if (carriesEffect) carried->Update(dt);
}

// --- CGimmickDynamicBase ---

void CGimmickDynamicBase::Attach(StageObjectRecord* newOwner) {
  IGimmickDynamicBase::Attach(newOwner);
  SetState(kIdle);
  timerDefaults[0] = kTimerDefault;
  timerDefaults[1] = kTimerDefault;
}

void CGimmickDynamicBase::Reset() {
  timerDefaults[0] = kTimerDefault;
  timerDefaults[1] = kTimerDefault;
  visible = 0;
  filterValue = 0;
  lossReported = 0;
  slotValue = -1;
  IGimmickDynamicBase::Reset();
}

void CGimmickDynamicBase::StopPlainPartEffects() {
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
    // Debris parts are left alone because the destroyed state starts their effects just before it
    // calls this.
    if (!HasGimmickDebrisDefinition(p)) StopPartEffects(p);
  }
}

bool CGimmickDynamicBase::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kIdle:
      HideGimmickPart(this, kGimmickAllParts, true);
      HidePart(part0, true);
      break;
    case kStanding:
      // A removed base cannot be raised directly; it has to leave kRemoved first.
      if (state != kIdle && state != kActive && state != kDisabled) return false;
      timer = kTimerDefault;
      Repair();
      // Cleared with the repair, so the next loss of the raised base is reported again.
      lossReported = 0;
      if (IsBattleObject()) {
        for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
          if (HasGimmickDebrisDefinition(p)) ShowGimmickPart(this, i);
        }
        if (owner != nullptr) GetGimmickServices().playEffectAt(kRaiseEffect, &owner->worldMatrix);
      }
      break;
    case kActive:
      break;
    case kRemoved:
      if (state != kIdle) return false;
      if (IsBattleObject()) {
        for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
          if (HasGimmickDebrisDefinition(p)) HidePart(p, true);
        }
      }
      StopPlainPartEffects();
      break;
    case kDestroyed:
      if (state != kActive) return false;
      timer = kTimerDefault;
      if (IsBattleObject()) {
        bool obstacle = false;
        for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
          if (!HasGimmickDebrisDefinition(p)) continue;
          HidePart(p, false);
          StartPartEffects(p, false);
          obstacle = obstacle || p->definition->obstacle == 1;
        }
        // One debris part marked as an obstacle is enough, and the map is told once after the
        // loop, however many parts blocked the way.
        if (obstacle && owner != nullptr) {
          const hxgl::S_VECTOR4 middle = owner->centre;
          GetGimmickServices().notifyPassageChange(true, &middle);
        }
      }
      StopPlainPartEffects();
      if (IsBattleObject() && lossReported == 0) GetGimmickServices().battleObjectDestroyed(objectNumber);
      lossReported = 0;
      // Destruction is finished within this call, so the state stored below is kIdle, from which
      // the base can be raised again.
      newState = kIdle;
      break;
    case kDisabled:
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickDynamicBase::Update(float dt) {
  if (state == kActive) {
    timer -= dt;
    // Only an active base is destroyed here. One broken while standing keeps its state until it
    // becomes active, although OnAttacked has already reported the loss.
    if (IsBroken()) {
      previousDurability = durability;
      // The last value is kept in previousDurability before durability is set to exactly 0, which
      // also removes any overshoot from the hit.
      durability = 0.0f;
      SetState(kDestroyed);
    } else {
      visible = IsGimmickCulled(this, kGimmickNoDistanceLimit, kGimmickAllParts) ? 0 : 1;
    }
  } else if (state == kDestroyed) {
    SetState(kIdle);
  }
  IGimmickDynamicBase::Update(dt);
}

void CGimmickDynamicBase::OnAttacked(int32_t hit, int32_t part) {
  if (!IsBattleObject() || (state != kStanding && state != kActive)) return;
  const int32_t step = GetGimmickServices().renderWriteIndex();
  // The object number picks the step: object 7 gives 7 % 3 = 1 and takes hits only while the write
  // index is 1. A negative index refuses the hit.
  if (step < 0 || step != objectNumber % kHitStagger) return;
  // Read before the hit is applied, so only the hit that breaks the base reports the loss and
  // later hits on a broken base do not.
  const bool wasBroken = IsBroken();
  hxgl::S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, filterValue, hit, part, &impulse)) return;
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
    if (HasGimmickDebrisDefinition(p)) p->impulse = impulse;
  }
  // The battle learns of the loss on the hit itself, not a frame later.
  if (!wasBroken && IsBroken()) {
    GetGimmickServices().battleObjectDestroyed(objectNumber);
    lossReported = 1;
  }
}

bool CGimmickDynamicBase::CanBeAttacked() { return IsBattleObject() && (state == kStanding || state == kActive); }

bool CGimmickDynamicBase::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kDynamicRequests, request);
}

bool CGimmickDynamicBase::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kDynamicRequests, request);
}

bool CGimmickDynamicBase::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  PutGimmickDurabilityRecord(this, state == kDestroyed ? kRemoved : state, out);
  out->PutFloat(4, owner != nullptr ? owner->position.x : 0.0f);
  out->PutFloat(5, owner != nullptr ? owner->position.z : 0.0f);
  return true;
}

bool CGimmickDynamicBase::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  const int32_t saved = record->words[0];
  if (saved < kIdle || saved > kDisabled) return false;
  // Checked before SetState, so a record with a NaN or infinite value is refused without changing
  // the base.
  if (!std::isfinite(record->GetFloat(2)) || !std::isfinite(record->GetFloat(3))) return false;
  // The state first: raising a base repairs it, which would otherwise put
  // a damaged base back at full durability. The position words are kept
  // for the save's readers; the battle places its objects anew.
  const bool entered = SetState(saved);
  // The durability words are applied even when SetState refused the state; the return value speaks
  // only for the state.
  ApplyGimmickDurabilityRecord(this, record);
  return entered;
}

// --- placement ---

void MoveDynamicBase(const hxgl::S_VECTOR4* position, IGimmickDynamicBase* base) {
  if (position == nullptr || base == nullptr || base->owner == nullptr) return;
  StageObjectRecord* owner = base->owner;
  // Only stored positions change here. Part matrices, bounds and collision stay behind until
  // RebuildDynamicBaseEntries runs, so move and rotate first and rebuild once afterwards.
  owner->position = *position;
  owner->centre = *position;
  // Parts all get the same point, with no offset of their own from the owner.
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(base, i); ++i) p->position = *position;
}

void RotateDynamicBase(IGimmickDynamicBase* base, const hxgl::S_VECTOR4* angles) {
  if (angles == nullptr || base == nullptr || base->owner == nullptr) return;
  hxgl::S_VECTOR4 q{};
  hxgl::QuatFromEuler(&q, angles);
  base->owner->rotation = q;
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(base, i); ++i) p->rotation = q;
}

void RebuildDynamicBaseEntries(IGimmickDynamicBase* base) {
  if (base == nullptr || base->owner == nullptr) return;
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(base, i); ++i) {
    RebuildEntryMatrix(p, true);
  }
}
