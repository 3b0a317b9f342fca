/*
 * Runs a shot through its life: what it may hit, when it may hit that again, and when it is taken
 * out of play. Setup holds the shot until the first AdvanceMotion, which moves time on, runs the
 * end tests and closes the step with FinishShotHitStep. MarkCollideDamageHit records hits in
 * hitSet and rehitTimers, and UpdateCollision turns hitSet and the owner into the shot's exclusion
 * row in the manager. Bits of the attack row switch many of these rules. CanOwnerReach and
 * GetProjectileInfo answer questions about a shot from its actor index.
 */
#include "game/actor/action/act_module_action_aad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_shared_ops.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/battle/mode/battle_geometry.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionAAD::~CActModuleActionAAD() = default;

// The hit bits, timers and previous bits are cleared together, so none outlives the hit it belongs
// to. With shotTable null, CurrentRow gives null and ShotEndTestHolds reports an end, so the table
// must be set before the shot is advanced.
void CActModuleActionAAD::Reset() {
  shotTable = nullptr;
  rowIndex = 0;
  parameterA = 0;
  parameterB = 0;
  spawnValue = 0.0f;
  startTime = 0.0f;
  followUpDepth = 0;
  spawnTag = -1;
  hitCount = 0;
  travelled = 0.0f;
  hitResultRow = -1;
  memset(hitSet, 0, sizeof hitSet);
  memset(rehitTimers, 0, sizeof rehitTimers);
  memset(previousHitSet, 0, sizeof previousHitSet);
  CActModuleActionBase::Reset();
}

// shotTable is an array of row pointers. Only a negative rowIndex is caught here; whoever sets it
// must keep it inside the table.
const uint8_t* CActModuleActionAAD::CurrentRow() const {
  if (shotTable == nullptr || rowIndex < 0) return nullptr;
  return static_cast<const uint8_t* const*>(shotTable)[rowIndex];
}

namespace {

// Row byte with the ticks a struck index stays excluded. A 0 is stored as kShotNoRehit, which
// FinishShotHitStep never counts down.
constexpr int32_t kRowHitByte = 9;

}  // namespace

void MarkCollideDamageHit(CActModuleActionAAD* shot, int32_t index) {
  if (shot == nullptr || index < 0) return;
  const uint8_t* row = shot->CurrentRow();
  if (row == nullptr) return;
  // Every hit counts against the row's hit limit; only the first 160
  // indices have a hit bit and a re-hit timer to keep.
  ++shot->hitCount;
  shot->actionFlags |= kShotFlagHitThisFrame;
  if (index < kShotHitSlots) {
    // One bit per actor index, 32 to a word: index 37 is bit 5 of word 1.
    shot->hitSet[index / 32] |= 1u << (index % 32);
    const uint8_t hitByte = row[kRowHitByte];
    shot->rehitTimers[index] = hitByte != 0 ? hitByte : kShotNoRehit;
  }
  if ((AttackRowWord2(row) & kShotRowPassToPartner) == 0) return;
  auto* status = dynamic_cast<CActModuleStatusObject*>(shot->status);
  if (status == nullptr) return;
  // A reference, so MakeActorHandle below changes the shot's own target in place.
  ActorLink& target = status->carrier.link;
  // The low 24 bits of a handle are the actor index. Hitting anyone but the current target leaves
  // the target as it is.
  if (!IsActorHandleAlive(target.handle) || static_cast<int32_t>(target.handle & 0xFFFFFFu) != index ||
      target.actor == nullptr) {
    return;
  }
  if (CActDataBase* partner = PickNearestPartnerActor(GetActorManager(), target.actor)) {
    MakeActorHandle(partner, &target);
  } else {
    // With no partner to pass to, this flag makes ShotEndTestHolds end the shot.
    shot->actionFlags |= kShotFlagPartnerLost;
  }
}

namespace {

void SetRowBit(uint32_t* row, CActDataBase* actor) {
  if (actor == nullptr) return;
  const int32_t index = actor->GetStatus()->index;
  if (index >= 0 && index < kShotHitSlots) row[index / 32] |= 1u << (index % 32);
}

// The actor a shot's owner keeps out of the shot's reach: a vehicle's
// rider, a clone's master, else the owner itself; null for none.
CActDataBase* ExcludedByOwner(CActDataBase* owner, bool ownerHittable) {
  const CActModuleStatusBase* status = owner->GetStatus();
  const int32_t kind = status->kind;
  // Tested before ownerHittable, so a vehicle's rider stays excluded even when the row or a
  // reflection makes the owner hittable.
  if (IsVehicleKind(kind)) return status->GetRider();
  if (ownerHittable) return nullptr;
  if (IsCloneKind(kind)) {
    const auto* clone = dynamic_cast<const CActModuleStatusCloneUnit*>(status);
    return clone != nullptr ? clone->Master() : nullptr;
  }
  return owner;
}

}  // namespace

// Publishes the shot's owner and its exclusion row to the manager. The row is the owner's bit, if
// one is to be kept out, joined with hitSet.
void CActModuleActionAAD::UpdateCollision(CActModuleCollisionBase* collision) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr) return;
  const int32_t self = status->index;
  // self indexes the manager's per-actor arrays below, so a value out of range must stop here.
  if (self < 0 || self >= kActorSlotCount) return;
  const uint8_t* row = CurrentRow();
  const uint32_t flags2 = row != nullptr ? AttackRowWord2(row) : 0;
  if ((flags2 & kShotRowGroundFollow) != 0 && collision != nullptr) collision->flags |= kShotCollisionGroundFollow;
  const auto* objectStatus = dynamic_cast<const CActModuleStatusObject*>(status);
  CActDataBase* owner = objectStatus != nullptr ? objectStatus->ownerLink.Get() : nullptr;
  if ((flags2 & kShotRowRegistersOwner) != 0 && self >= kFirstShotIndex && self <= kLastShotIndex) {
    // Shots are numbered from kFirstShotIndex and packed 64 to a word: the shot 70 places after
    // the first is bit 6 of word 1.
    const int32_t bit = self - kFirstShotIndex;
    const uint64_t mask = uint64_t{1} << (bit % 64);
    if (owner != nullptr) {
      manager->shotOwners[self] = static_cast<int16_t>(owner->GetStatus()->index);
      // Up to 64 shots share this word, so the change must be atomic to keep their bits. Relaxed
      // order promises nothing about when the shotOwners entry becomes visible.
      manager->ownedShots[bit / 64].fetch_or(mask, std::memory_order_relaxed);
    } else {
      // The owner has left: its old index may already hold a new actor,
      // which must not be taken for the owner.
      manager->shotOwners[self] = -1;
      manager->ownedShots[bit / 64].fetch_and(~mask, std::memory_order_relaxed);
    }
  }
  // Only this shot writes its row, so it is rebuilt each frame: a hit whose
  // re-hit timer ran out is hittable again.
  uint32_t* exclusion = manager->exclusionRows[self];
  std::fill_n(exclusion, kExclusionRowWords, 0u);
  if (owner != nullptr) {
    // Once reflected, a shot may strike the owner that fired it, whatever the row says.
    const bool ownerHittable =
        (flags2 & kShotRowOwnerHittable) != 0 || (actionFlags & kShotFlagReflected) != 0;
    SetRowBit(exclusion, ExcludedByOwner(owner, ownerHittable));
  }
  for (int32_t w = 0; w < kExclusionRowWords; ++w) exclusion[w] |= hitSet[w];
}

// Closes the step: runs the re-hit timers down, frees indices whose timer is spent, and clears the
// step's hit marks. Whatever reads those marks has to run earlier, as the end tests in
// AdvanceMotion do.
void FinishShotHitStep(CActModuleActionAAD* shot) {
  if (shot == nullptr) return;
  // Whole ticks, rounded; a step that is no number or not positive runs
  // nothing down.
  const float step = shot->frameStep;
  // A step of 1.5 gives 2 ticks and 0.4 gives none. The cap at 255 keeps the cast in range and
  // covers the largest value a timer byte can hold.
  const int32_t ticks = step > 0.0f ? static_cast<int32_t>(std::min(step, 255.0f) + 0.5f) : 0;
  for (int32_t i = 0; i < kShotHitSlots; ++i) {
    uint8_t& timer = shot->rehitTimers[i];
    if (timer == kShotNoRehit) continue;
    // The bit falls when the timer is less than the ticks, not when it reaches 0: a timer of 3 at
    // 1 tick a step goes 2, 1, 0 and is freed on the fourth step.
    if (timer < ticks) {
      timer = 0;
      shot->hitSet[i / 32] &= ~(1u << (i % 32));
    } else {
      timer = static_cast<uint8_t>(timer - ticks);
    }
  }
  // travelled adds up the frame steps in which something was hit, not a distance.
  // HitLimitOrRangeReached compares it with the row's range.
  if ((shot->actionFlags & kShotFlagHitThisFrame) != 0) {
    shot->travelled += step;
    shot->actionFlags &= ~kShotFlagHitThisFrame;
  }
  // Copied after the timers ran, so an index freed in this step is absent from the previous set
  // too.
  memcpy(shot->previousHitSet, shot->hitSet, sizeof shot->hitSet);
  shot->actionFlags &= ~kShotFrameHitEvents;
  shot->hitResultRow = -1;
}

// ------------------------------------------------------------- the life step

namespace {

// Status kind that is spared the world-bounds removal and the path trace; the end tests still
// apply to it.
constexpr uint32_t kShotKindNeverLeaves = 119;
// Row word 0 bits of shots that are not traced (fixed, homing on the
// target, untraced), row word 1's aim-point homing; the trace's width,
// test mode and shortest segment.
constexpr uint32_t kShotRowUntraced0 = 0x18000000u | 0x20000u | 0x40000u;
constexpr uint32_t kShotRowAimPoint = 0x2u;
constexpr int32_t kShotTraceWidth = 8;
constexpr int32_t kShotTraceMode = 4;
constexpr float kShotTraceShortest = 1.1920929e-5f;

bool Any(uint64_t flags, uint64_t bits) { return (flags & bits) != 0; }

// The facing source stands in for the shot's own position when set. The bounds, trace, landing and
// area tests all go through here, so they measure the same place. The result can be null.
const CActModulePositionBase* ActivePosition(const CActModuleActionAAD* shot) {
  return shot->facingSource != nullptr ? shot->facingSource : shot->position;
}

CActDataBase* ShotActor(const CActModuleActionAAD* shot) {
  return shot->status != nullptr ? shot->status->owner : nullptr;
}

// Bit 0x800000 of row word 0 lifts both limits. A negative hit limit means no limit, while a limit
// of 0 is reached before the first hit, since 0 >= 0.
bool HitLimitOrRangeReached(const CActModuleActionAAD* shot, const uint8_t* row) {
  if ((AttackRowWord0(row) & 0x800000u) != 0) return false;
  const int8_t limit = AttackRowHitLimit(row);
  if (limit >= 0 && shot->hitCount >= static_cast<uint32_t>(limit)) return true;
  return shot->travelled >= static_cast<float>(AttackRowRange(row));
}

// Taken out of play: its group slot is cleared, its bucket is told so the
// pairs naming it dissolve, and it is queued for the actor core to delete.
void RemoveShot(CActModuleActionAAD* shot) {
  CActDataBase* actor = ShotActor(shot);
  if (actor == nullptr) return;
  // The deletion is queued, not immediate, which lets AdvanceMotion go on using the shot after
  // removing it.
  DeleteActor(actor, /*immediate=*/false, /*unlocked=*/false);
}

}  // namespace

// Holds at or below the ground height, or from the ceiling height up to less than 200 above it:
// with a ceiling of 500, y 500 and 699 hold but 700 does not. A ceiling of 0 or less counts as
// none. Some row bits and hit shape kind 3 switch the test off.
bool ShotLandingTestHolds(CActModuleActionAAD* shot, const uint8_t* row) {
  if (row == nullptr) return false;
  const uint32_t word2 = AttackRowWord2(row);
  if ((word2 & 0x80u) != 0 || (word2 & 0x201u) != 0 || AttackRowHitShapeKind(row) == 3) return false;
  CActModulePositionBase* position = const_cast<CActModulePositionBase*>(ActivePosition(shot));
  if (position == nullptr) return false;
  const float y = position->Position.y;
  if (y - position->GetGroundHeight() <= 0.0f) return true;
  const float ceiling = position->GetCeilingHeight();
  return ceiling > 0.0f && y - ceiling >= 0.0f && y - ceiling < 200.0f;
}

// True as soon as one reason to end is found; a shot without a row ends at once.
bool ShotEndTestHolds(CActModuleActionAAD* shot) {
  const uint8_t* row = shot->CurrentRow();
  if (row == nullptr) return true;
  const uint32_t word2 = AttackRowWord2(row);
  const uint64_t flags = shot->actionFlags;
  // Bit 0x800000 lifts the flight time here because it is read from word 2; the same bit in word 0
  // lifts the hit limit and range instead.
  if ((word2 & 0x800000u) == 0 && shot->GetActionTime() >= static_cast<float>(AttackRowFlightFrames(row))) {
    return true;
  }
  if (Any(flags, kShotFlagEndRequested) || HitLimitOrRangeReached(shot, row)) return true;
  if (Any(flags, kShotFlagEndEventA | kShotFlagEndEventB | kShotFlagImpact | kShotFlagTrack)) return true;
  if (ShotLandingTestHolds(shot, row)) return true;
  // The two flags have opposite defaults: a blocked shot ends only if its row asks for it, a hit
  // result ends the shot unless its row forbids it.
  if (Any(flags, kShotFlagBlocked) && (word2 & 0x8000u) != 0) return true;
  if (Any(flags, kShotFlagHitResult) && (AttackRowWord0(row) & 0x100000u) == 0) return true;
  if (AttackRowHitShapeKind(row) == 3 && Any(flags, kShotFlagOwnerBusy)) return true;
  return (word2 & kShotRowPassToPartner) != 0 && Any(flags, kShotFlagPartnerLost);
}

void CActModuleActionAAD::Setup() {
  if (status != nullptr) status->SetFlags(kShotStatusHeld, 0);
  actionFlags |= kShotFlagFirstStep;
  // Time may begin partway: with startTime 10, the first step of 1 brings actionTime to 11.
  actionTime = startTime;
  totalTime = 0.0f;
  const uint8_t* row = CurrentRow();
  // Only rows with one of these three bits need a marked target; for them a missing or dead one is
  // flagged.
  if (row == nullptr || (AttackRowWord2(row) & 0x7000000u) == 0) return;
  auto* object = dynamic_cast<CActModuleStatusObject*>(status);
  if (object == nullptr || !IsActorHandleAlive(object->carrier.link.handle)) actionFlags |= kShotFlagNoMarkedTarget;
}

// Removes a shot that has left the battle world. A shot still waiting for its first AdvanceMotion
// is not tested.
void CActModuleActionAAD::AfterTime() {
  if (Any(actionFlags, kShotFlagFirstStep) || status == nullptr || status->kind == kShotKindNeverLeaves) return;
  const CActModulePositionBase* active = ActivePosition(this);
  if (active == nullptr) return;
  if (!IsInBattleWorldBounds(active->Position, kShotWorldCeiling)) RemoveShot(this);
}

// The order matters. Time advances before the end tests, so they see this step's time, and
// FinishShotHitStep comes last because it clears flags and a hit set that belong to this step. The
// tests short-circuit, so at most one removal is asked for here.
void CActModuleActionAAD::AdvanceMotion(CActModuleMotionBase*) {
  if (Any(actionFlags, kShotFlagFirstStep)) {
    actionFlags &= ~kShotFlagFirstStep;
    if (status != nullptr) status->ClearFlags(kShotStatusHeld, 0);
  }
  actionTime += frameStep;
  if (ShotPathBlocked(this) || ShotAreaCrossingRefused(this) || ShotEndTestHolds(this)) RemoveShot(this);
  FinishShotHitStep(this);
}

// Tests the whole segment from the previous position to the current one, so a fast shot cannot
// pass over an obstacle lying between two frames.
bool ShotPathBlocked(CActModuleActionAAD* shot) {
  const uint8_t* row = shot->CurrentRow();
  if (row == nullptr || shot->status == nullptr || shot->status->kind == kShotKindNeverLeaves) return false;
  // Fixed, homing and aimed shots are not traced.
  if ((AttackRowWord0(row) & kShotRowUntraced0) != 0 || (AttackRowWord1(row) & kShotRowAimPoint) != 0) return false;
  const CActModulePositionBase* active = ActivePosition(shot);
  if (active == nullptr) return false;
  return GetActorServices().stageGridSegmentBlocked(&active->PreviousPosition, &active->Position, kShotTraceWidth,
                                                    kShotTraceMode, kShotTraceShortest);
}

namespace {

// A unit's area value (the grid value its status keeps); 0 for other kinds.
int32_t AreaValueOf(CActDataBase* actor) {
  auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(actor->GetStatus());
  return unit != nullptr ? unit->GetGridValue() : 0;
}

}  // namespace

// Decides by the area of the one behind the shot, not of the shot itself. An attacker without an
// owner may reach anyone, and a clone is judged by its master.
bool CanOwnerReach(int32_t attackerIndex, int32_t victimIndex) {
  CActDataBase* attacker = ActorAt(attackerIndex);
  CActDataBase* victim = ActorAt(victimIndex);
  if (attacker == nullptr || victim == nullptr) return false;
  const auto* objectStatus = dynamic_cast<const CActModuleStatusObject*>(attacker->GetStatus());
  CActDataBase* deciding = objectStatus != nullptr ? objectStatus->ownerLink.Get() : nullptr;
  if (deciding == nullptr) return true;
  if (IsCloneKind(deciding->GetStatus()->kind)) {
    const auto* clone = dynamic_cast<const CActModuleStatusCloneUnit*>(deciding->GetStatus());
    deciding = clone != nullptr ? clone->Master() : nullptr;
    if (deciding == nullptr) return true;
  }
  const int32_t kind = deciding->GetStatus()->kind;
  // These two owner kinds pass here; ShotAreaCrossingRefused checks them along the shot's path
  // instead.
  if (kind == 43 || kind == 44) return true;
  const int32_t to = AreaValueOf(victim);
  int32_t from = 0;
  if (kind == 46 || kind == 47 || kind == 90) {
    // A mount reaches as far as its rider.
    CActDataBase* rider = deciding->GetStatus()->GetRider();
    // Unlike a missing owner or master, a missing rider refuses the reach.
    if (rider == nullptr) return false;
    from = AreaValueOf(rider);
  } else {
    // Kind 48 should take the area of the actor bound to the unit record
    // its Behavior names; the Behavior does not name that record yet, so
    // it answers with its own area until it does.
    from = AreaValueOf(deciding);
  }
  int32_t cellX = 0;
  int32_t cellZ = 0;
  // The cell is the one the deciding actor stands in, not the shot's or the victim's.
  const hxgl::S_VECTOR4& at = deciding->GetPosition()->Position;
  WorldXZToGridCell(at.x, at.z, &cellX, &cellZ);
  return GetActorServices().gridCrossingAllowed(cellX, cellZ, from, to, false, false);
}

// Applies to owners of kinds 43 and 44 alone. It compares the influence values of the cells at the
// two ends of this step's movement and asks about a crossing only if they differ.
bool ShotAreaCrossingRefused(CActModuleActionAAD* shot) {
  const auto* objectStatus = dynamic_cast<const CActModuleStatusObject*>(shot->status);
  CActDataBase* owner = objectStatus != nullptr ? objectStatus->ownerLink.Get() : nullptr;
  if (owner == nullptr) return false;
  const int32_t ownerKind = owner->GetStatus()->kind;
  if (ownerKind != 43 && ownerKind != 44) return false;
  const CActModulePositionBase* active = ActivePosition(shot);
  if (active == nullptr) return false;
  const ActorServices& services = GetActorServices();
  // Copies, so that setting w to 1 does not alter the position module.
  hxgl::S_VECTOR4 from = active->PreviousPosition;
  hxgl::S_VECTOR4 to = active->Position;
  from.w = 1.0f;
  to.w = 1.0f;
  const int32_t a = services.gridCellInfluence(&from);
  const int32_t b = services.gridCellInfluence(&to);
  if (a == b) return false;
  int32_t cellX = 0;
  int32_t cellZ = 0;
  WorldXZToGridCell(from.x, from.z, &cellX, &cellZ);
  return !services.gridCrossingAllowed(cellX, cellZ, a, b, true, true);
}

// ------------------------------------------------------- the projectile query

bool GetProjectileInfo(int32_t index, ProjectileInfo* out) {
  constexpr uint8_t kRowNoProjectile = 0x8;     // byte 63
  constexpr uint8_t kRowUnlimitedRange = 0x10;  // byte 63
  constexpr int32_t kUnlimitedRangeState = 58;
  constexpr int32_t kOwnerMarkState = 73;
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  CActModuleStatusBase* status = actor->GetStatus();
  if (status->kind < 107 || status->kind > 121) return false;
  const auto* shot = dynamic_cast<const CActModuleActionAAD*>(actor->GetAction());
  const uint8_t* row = shot != nullptr ? shot->CurrentRow() : nullptr;
  if (row == nullptr || (row[63] & kRowNoProjectile) != 0) return false;

  ProjectileInfo info{};
  const CActModulePositionBase* position = actor->GetPosition();
  info.position = position->Position;
  // Movement per unit of frame step: x going from 10 to 16 in a step of 2 gives 3. A zero step
  // leaves the velocity at 0 and avoids the division.
  if (shot->frameStep != 0.0f) {
    const float step = shot->frameStep;
    info.velocity = {(position->Position.x - position->PreviousPosition.x) / step,
                     (position->Position.y - position->PreviousPosition.y) / step,
                     (position->Position.z - position->PreviousPosition.z) / step,
                     (position->Position.w - position->PreviousPosition.w) / step};
  }
  const auto* object = dynamic_cast<const CActModuleStatusObject*>(status);
  CActDataBase* owner = object != nullptr ? object->ownerLink.Get() : status->heldLink;
  const int32_t sideCode = object != nullptr ? object->sideCode : -1;
  // Side 2 stands for no owner.
  info.ownerSide = owner != nullptr ? owner->GetStatus()->GetSide() : 2;

  info.range = static_cast<float>(row[17]);
  const auto* ownerNode = owner != nullptr ? dynamic_cast<const CActModuleActionMotNode*>(owner->GetAction()) : nullptr;
  if ((row[63] & kRowUnlimitedRange) != 0 || (ownerNode != nullptr && HasAddState(ownerNode, kUnlimitedRangeState))) {
    info.range = kProjectileUnlimitedRange;
  }

  if (GetOwnerSide(actor, &info.side)) info.flags |= kProjectileHasSide;
  // A living owner's status decides; the stored side code counts only when there is no owner. Its
  // fallback of -1 matches none of the codes.
  if (owner != nullptr ? IsStatusKindInSubSet(owner->GetStatus()) : sideCode == 1) info.flags |= kProjectileOwnerSubSet;
  if (owner == nullptr && sideCode == 2) info.flags |= kProjectileSideCode2;
  if (owner == nullptr && sideCode == 3) info.flags |= kProjectileSideCode3;
  if ((info.flags & kProjectileHasSide) != 0) {
    const bool marked = owner != nullptr && owner->GetStatus()->GetCharaTypeId() == kOwnerMarkState;
    // The row's low three bits plus 4 for a marked owner: bits of 2 give 2, or 6 when marked.
    info.markKind = static_cast<uint8_t>((row[63] & 0x7) + (marked ? 4 : 0));
    // A shot that has a side gets twice its range, up to the cap: row byte 17 at 40 gives 80 if
    // the cap allows it.
    info.range = std::min(info.range * 2.0f, kProjectileUnlimitedRange);
  }
  *out = info;
  return true;
}
