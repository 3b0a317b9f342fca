/*
 * Runs a ship as one placed object with optional components for fire and sinking, rocking, ramps,
 * a recorded path and a chain; a null component pointer switches that behaviour off. AttachShip
 * must come first, since it records the base pose and the parts' local placements that later
 * posing starts from. In Update the path moves the base pose, rocking tilts the ship around it,
 * and the ramps are posed on the result. The motion of hull and ramps is measured last, and
 * HitTest turns it into the push for something standing on the ship.
 */
#include "game/stage/gimmick/gimmick_ship_basic.h"

// Sections: 1. placement helpers; 2. attach, start, update; 3. ship state;
// 4. rocking; 5. ramps; 6. movement; 7. chain.

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_gate_basic.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_services.h"

using hxgl::MatrixInverseAffineOf;
using hxgl::MatrixProductOf;
using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

constexpr S_MATRIX44 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
// The largest finite float, so distance is in practice no limit for an intact ship's effects.
constexpr float kMaxDistance = 3.4028235e38f;
// The fire effects switch by visibility within this distance.
constexpr float kFireDistance = 3000.0f;
// A time past the end of any recorded path.
constexpr float kPathEnd = 1.0e9f;

// The hull closes this share a frame of the gap between its height above
// its base and the water's swell above the water's base.
constexpr float kWaterFollowShare = 0.1f;

// The hull's height as it rides the water: without water it keeps its
// base height.
float HeightOnWater(float base, float aboveBase, const S_VECTOR4& centre) {
  float water = 0.0f;
  float waterBase = 0.0f;
  if (!GetGimmickServices().waterHeightAt(&centre, &water, &waterBase)) return base;
  // With base 100, the hull 2 above it and a swell of 12, the gap of 10 closes by a tenth and the
  // height becomes 103. The share applies to each call and is not scaled by the frame time.
  const float height = base + aboveBase + ((water - waterBase) - aboveBase) * kWaterFollowShare;
  // A swell that is no number would take the ship and its riders with it.
  return std::isfinite(height) ? height : base;
}

S_MATRIX44 Placement(const S_VECTOR4& rotation, const S_VECTOR4& position) {
  S_MATRIX44 out;
  hxgl::MatrixFromQuatTrans(&out, &rotation, &position);
  return out;
}

}  // namespace

// --- 1. Placement helpers ---

void AttachPartToOwner(const StageObjectRecord* owner, const StageObjectPart* part, S_VECTOR4* localPosition,
                       S_VECTOR4* localRotation) {
  const S_MATRIX44 ownerMatrix = Placement(owner->rotation, owner->position);
  // PlacePartUnder undoes this by multiplying the local placement by the owner's current matrix.
  // For an unturned owner at x 100, a part at 130 is kept as 30; when the owner moves to 110 the
  // part lands at 140.
  const S_MATRIX44 local =
      MatrixProductOf(Placement(part->rotation, part->position), MatrixInverseAffineOf(ownerMatrix));
  *localPosition = S_VECTOR4{local.m[3][0], local.m[3][1], local.m[3][2], 1.0f};
  hxgl::MatrixToQuat(localRotation, &local);
}

void PlacePartUnder(StageObjectPart* part, const S_VECTOR4& localPosition, const S_VECTOR4& localRotation,
                    const S_MATRIX44& matrix) {
  PlacePartAt(part, MatrixProductOf(Placement(localRotation, localPosition), matrix));
}

float ShipRockingDegrees(int32_t seaDirectionIndex) {
  static constexpr float kDegrees[10] = {1, 1, 2, 2, 2, 1, 5, 1, 2, 3};
  // Index 6 gives 5 degrees; an index outside 0..9 gives 0.
  return seaDirectionIndex >= 0 && seaDirectionIndex < 10 ? kDegrees[seaDirectionIndex] : 0.0f;
}

float GetShipRampHeight(const CGimmickShipBasic* ship, int32_t i) {
  const StageObjectPart* part = ship != nullptr && i >= 0 && i < kShipRampCount ? ship->RampPart(i) : nullptr;
  // A missing ramp gives 0, and so does a localMax.z of exactly 100, so the result alone cannot
  // tell the two apart. A localMax.z of 340 gives 240.
  return part != nullptr ? part->localMax.z - 100.0f : 0.0f;
}

// The return value says whether the entry belongs to the ship; isRamp is a second answer and is
// written only when the return is true, so callers give it a starting value.
bool IsShipRampEntry(const CGimmickShipBasic* ship, int32_t entryId, bool* isRamp) {
  if (ship == nullptr || entryId < 0) return false;
  const StageObjectRecord* owner = ship->owner;
  if (owner == nullptr || owner->firstEntry == nullptr || owner->entryCount <= 0) return false;
  // A group's parts carry consecutive ids from its first part's.
  const int32_t n = entryId - static_cast<int32_t>(owner->firstEntry[0].objectId);
  // With a first id of 500 and 12 parts, ids 500 to 511 belong to the ship, and id 503 is part 3.
  if (n < 0 || n >= owner->entryCount) return false;
  if (isRamp != nullptr) *isRamp = n >= kShipFirstRampPart && n < kShipFirstRampPart + kShipRampCount;
  return true;
}

bool GetShipRampPosition(const CGimmickShipBasic* ship, int32_t i, S_VECTOR4* out) {
  const StageObjectPart* part = ship != nullptr && i >= 0 && i < kShipRampCount ? ship->RampPart(i) : nullptr;
  // On failure out is left as it was.
  if (part == nullptr || out == nullptr) return false;
  *out = part->position;
  return true;
}

// --- 2. Attach, start, update ---

CGimmickShipBasic::~CGimmickShipBasic() {
  // The pointers are cleared, not deleted; no component is freed here.
  shipState_ = nullptr;
  rocking_ = nullptr;
  ramps_ = nullptr;
  movement_ = nullptr;
  chain_ = nullptr;
}

void CGimmickShipBasic::Reset() {
  CGimmickBasic::Reset();
  // The components are left alone. In particular the chain keeps its state, which the next
  // AttachShip reads to decide whether the chain must be put back.
  inverseHull = hullMotion = objectMatrix_ = placedHullInverse_ = kIdentity;
  parts.fill(nullptr);
  // Zero kept placements also makes SetShipRampPose do nothing until the next attach.
  placedParts_ = 0;
}

bool CGimmickShipBasic::HitTest(S_VECTOR4* outForce, S_VECTOR4* outCopy, const S_VECTOR4* point, const S_VECTOR4*,
                                int32_t entryId) {
  bool isRamp = false;
  if (point == nullptr || !IsShipRampEntry(this, entryId, &isRamp)) return false;
  // Only meaningful when isRamp is true; for other parts it may be out of range, so the test below
  // checks isRamp before it indexes with it.
  const int32_t ramp = entryId - static_cast<int32_t>(owner->firstEntry[0].objectId) - kShipFirstRampPart;
  // A lowered ramp can move apart from the hull, so it carries with its own motion; the other
  // parts, and ramps in other states, use the hull's.
  const S_MATRIX44& motion =
      isRamp && ramps_ != nullptr && ramps_->ramps[ramp].state == kRampLowered ? ramps_->ramps[ramp].matrix : hullMotion;
  const S_VECTOR4 from{point->x, point->y, point->z, 1.0f};
  S_VECTOR4 to;
  hxgl::TransformPoint(&motion, &from, &to);
  // The push is how far this very point moved over the last measured frame. A hull that slid 3
  // along x gives (3, 0, 0) everywhere, while a turning hull pushes points further out by more.
  const S_VECTOR4 push{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
  if (!std::isfinite(push.x) || !std::isfinite(push.y) || !std::isfinite(push.z)) return false;
  if (outForce != nullptr) *outForce = push;
  if (outCopy != nullptr) *outCopy = push;
  return true;
}

S_MATRIX44 CGimmickShipBasic::HullMatrix() const {
  // Without a hull part the ship counts as unmoved at the origin, so the motion matrices stay the
  // identity.
  return parts[kShipHullPart] != nullptr ? parts[kShipHullPart]->worldMatrix : kIdentity;
}

// Takes the present hull pose as the starting point with no motion. After a jump that should not
// drag riders along, this replaces the measuring step.
void CGimmickShipBasic::ResetShipCarry() {
  inverseHull = MatrixInverseAffineOf(HullMatrix());
  hullMotion = kIdentity;
}

void CGimmickShipBasic::UpdateShipCarry() {
  const S_MATRIX44 hull = HullMatrix();
  // The inverse of the last hull times the present one moves a world point as if it were fixed to
  // the hull. This is to run once a frame: a second call with the hull unmoved would yield the
  // identity, and riders would lose the frame's motion.
  hullMotion = MatrixProductOf(inverseHull, hull);
  inverseHull = MatrixInverseAffineOf(hull);
}

void CGimmickShipBasic::ResetHullMotion() {
  ResetShipCarry();
  // PlaceParts measures from this matrix, so a stale value would make the parts beyond the kept
  // placements jump at the next placing.
  placedHullInverse_ = inverseHull;
  TakeRampMotion(true);
}

void CGimmickShipBasic::TakeRampMotion(bool reset) {
  if (ramps_ == nullptr) return;
  for (int32_t i = 0; i < kShipRampCount; ++i) {
    ShipRamp& ramp = ramps_->ramps[i];
    const StageObjectPart* part = RampPart(i);
    const S_MATRIX44 world = part != nullptr ? part->worldMatrix : kIdentity;
    // Same scheme as the hull's: the inverse of the last pose times the new pose. A reset only
    // records the pose, so a ramp does not report the way to its first pose as motion.
    ramp.matrix = reset ? kIdentity : MatrixProductOf(ramp.inverse, world);
    ramp.inverse = MatrixInverseAffineOf(world);
  }
}

// Everything is measured from the pose the owner has at this moment. The components come last
// because they read the part pointers, the kept placements, the base pose and the intact state set
// here.
void CGimmickShipBasic::AttachShip(StageObjectRecord* newOwner) {
  // The classes pick the parts to group through the new owner.
  owner = newOwner;
  if (newOwner != nullptr) {
    for (int32_t i = 0; i < newOwner->entryCount && newOwner->firstEntry != nullptr; ++i) {
      if (AssignsGroup(i)) newOwner->firstEntry[i].collisionGroup = kGimmickCollisionGroup;
    }
  }
  CGimmickBasic::Attach(newOwner);
  state = kShipIntact;
  parts.fill(nullptr);
  placedParts_ = 0;
  if (newOwner == nullptr) return;
  newOwner->flags |= kStageGroupGateOwned;
  // Every class bobs on the water, the harbour pier too.
  for (int32_t i = 0; i < newOwner->entryCount && newOwner->firstEntry != nullptr; ++i) {
    StageObjectPart& part = newOwner->firstEntry[i];
    if ((part.flags & kStagePartFixed) != 0) continue;
    // A draw of 32768 gives a phase of 0.25. Parts with the fixed flag were skipped above, as they
    // also are in SetShipEntryBlend.
    part.bobPhase = static_cast<float>(NextRandom()) * 0.5f / 65536.0f;
    part.burnValue = 0.0f;
    part.flags |= kStagePartBobPhaseSet;
  }
  // The rest pose that rocking tilts around. On a recorded path FollowShipPath replaces it with
  // each sample.
  basePosition = newOwner->position;
  baseRotation = newOwner->rotation;
  objectMatrix_ = Placement(baseRotation, basePosition);
  newOwner->worldMatrix = objectMatrix_;
  for (int32_t i = 0; i < newOwner->entryCount && newOwner->firstEntry != nullptr; ++i) {
    StageObjectPart* part = &newOwner->firstEntry[i];
    if (i < kShipPlacedParts) {
      AttachPartToOwner(newOwner, part, &localPosition_[i], &localRotation_[i]);
      // Counts the leading parts that have a kept placement, at most kShipPlacedParts. Later parts
      // have none and ride on the hull's motion in PlaceParts.
      placedParts_ = i + 1;
    }
    if (i < kShipPartPointers) parts[i] = part;
  }
  UpdateObjectBounds(newOwner);
  newOwner->gimmick = this;
  // Needs the part pointers filled in above, since both hull and ramp matrices are read through
  // the parts.
  ResetHullMotion();

  if (shipState_ != nullptr) InitShipState();
  if (rocking_ != nullptr) {
    *rocking_ = ShipRocking{};
    rocking_->ship = this;
  }
  if (ramps_ != nullptr) InitShipRamps();
  if (movement_ != nullptr) {
    *movement_ = ShipMovement{};
    movement_->ship = this;
    movement_->ramps = ramps_;
  }
  if (chain_ != nullptr) {
    chain_->ship = this;
    // The chain's state outlives Reset, so a chain broken during an earlier attachment is still
    // marked here and its part is shown again before the state is cleared.
    if (chain_->state != kChainIntact && kind == kGimmickKindChainShip) {
      ShowGimmickPart(this, kShipChainPart);
      Repair();
    }
    chain_->state = kChainIntact;
  }
}

void CGimmickShipBasic::Activate() {
  // The ship's state goes first: the ramp changes below leave parts hidden or without collision
  // while the ship is destroyed.
  if (shipState_ != nullptr && state != kShipIntact) SetShipState(kShipIntact);
  if (rocking_ != nullptr && stepsRocking_) {
    // SetRocking does nothing when the state is already set, so passing through still forces a new
    // tilt and a full period.
    SetRocking(kRockingStill);
    SetRocking(kRockingOn);
  }
  if (ramps_ != nullptr) {
    for (int32_t i = 0; i < kShipRampCount; ++i) {
      // A ramp starts lowered only when the table names both a partner position and a partner
      // ramp. With table[0] = 4 and table[4] = 2 ramp 0 is lowered; a -1 in either place raises
      // it.
      if (ramps_->table[i] >= 0 && ramps_->table[i + 4] >= 0) {
        SetRampState(i, kRampLowered);
      } else {
        SetRampState(i, kRampRaised);
      }
    }
  }
  if (chain_ != nullptr) {
    SetChainState(kChainIntact);
    Repair();
  }
  if (movement_ != nullptr) SetMoveState(kMoveAtStart);
}

void CGimmickShipBasic::Update(float dt) {
  if (owner == nullptr) return;
  if (shipState_ != nullptr) UpdateShipState(dt);
  if (movement_ != nullptr) UpdateMovement(dt);
  if (rocking_ != nullptr && stepsRocking_) UpdateRocking(dt);
  if (ramps_ != nullptr) UpdateRamps(dt);
  if (chain_ != nullptr && IsBroken() && chain_->state == kChainIntact) SetChainState(kChainBreaking);
  // Measured after the steps above, so that the motion spans everything the path and the rocking
  // did to the hull this frame.
  UpdateShipCarry();
  // Taken once the frame's poses are done: a frame may pose a ramp more
  // than once (on the path, rocking, its own step).
  TakeRampMotion(false);
}

// Puts the parts where the owner's position and rotation say; callers set those two first. When
// there is a ramp component the loop skips the ramps, as their pose also needs their own angle,
// and they are posed at the end if withRamps is set.
void CGimmickShipBasic::PlaceParts(bool withRamps) {
  if (owner == nullptr) return;
  objectMatrix_ = Placement(owner->rotation, owner->position);
  owner->worldMatrix = objectMatrix_;
  for (int32_t i = 0; i < owner->entryCount && owner->firstEntry != nullptr; ++i) {
    const bool isRamp = i >= kShipFirstRampPart && i < kShipFirstRampPart + kShipRampCount;
    if (isRamp && ramps_ != nullptr) continue;
    StageObjectPart* part = &owner->firstEntry[i];
    if (i < placedParts_) {
      PlacePartUnder(part, localPosition_[i], localRotation_[i], objectMatrix_);
    } else {
      // Beyond the kept placements the part rides with the hull's motion
      // since the last placing (a frame may place the parts twice: on the
      // path, then rocking).
      PlacePartAt(part, MatrixProductOf(MatrixProductOf(part->worldMatrix, placedHullInverse_), HullMatrix()));
    }
  }
  // Brought up to date on each placing. If the hull goes from x 100 to 103 and then to 104 in one
  // frame, the second placing adds only 1; with the old value it would add 4 on top of the first
  // 3.
  placedHullInverse_ = MatrixInverseAffineOf(HullMatrix());
  if (withRamps && ramps_ != nullptr) {
    for (int32_t i = 0; i < kShipRampCount; ++i) SetShipRampPose(i);
  }
}

// Requests 0 and 1 set the end position at once, 2 and 3 start the timed movement. False also
// comes back when SetRampState refuses the change, such as lowering a ramp that is not raised.
bool CGimmickShipBasic::ApplyRampRequest(int32_t ramp, int32_t k) {
  static constexpr int32_t kTarget[4] = {kRampLowered, kRampRaised, kRampLowering, kRampRaising};
  if (k < 0 || k > 3) return false;
  return SetRampState(ramp, kTarget[k]);
}

bool CGimmickShipBasic::IsRampRequestDone(int32_t ramp, int32_t k) const {
  if (k < 0 || k > 3) return false;
  // A timed request is done only when the movement has ended: k = 2 waits for lowered and does not
  // count lowering. Without ramps the state is -1, so no ramp request is ever done.
  return RampState(ramp) == ((k == 0 || k == 2) ? kRampLowered : kRampRaised);
}

bool CGimmickShipBasic::ApplyShipRequest(int32_t request) {
  switch (request) {
    case 0:
      return SetShipState(kShipIntact);
    case 1:
      return SetShipState(kShipCatchingFire);
    case 2:
      return SetShipState(kShipDyingDown);
    case 3:
      return SetShipState(kShipDestroyed);
    case 20:
      return SetRocking(kRockingStill);
    case 21:
      return SetRocking(kRockingFinishing);
    case 22:
      return SetRocking(kRockingOn);
    default:
      break;
  }
  // Requests 4..19 are four to a ramp. Request 14 gives 10 / 4 = ramp 2 and 10 % 4 = 2, which
  // starts lowering it.
  if (request >= 4 && request < 20) return ApplyRampRequest((request - 4) / 4, (request - 4) % 4);
  return false;
}

// Fire requests count as done once their timed phase has begun, so a script need not wait for the
// blend. Request 21 is different: it is done when the ship lies still, not while it is finishing.
bool CGimmickShipBasic::IsShipRequestDone(int32_t request) const {
  switch (request) {
    case 0:
      return state == kShipIntact;
    case 1:
      return state == kShipCatchingFire || state == kShipBurning;
    case 2:
      return state == kShipDyingDown || state == kShipBurnt;
    case 3:
      return state == kShipDestroyed;
    case 20:
    case 21:
      return RockingState() == kRockingStill;
    case 22:
      return RockingState() == kRockingOn;
    default:
      break;
  }
  if (request >= 4 && request < 20) return IsRampRequestDone((request - 4) / 4, (request - 4) % 4);
  return false;
}

// Turns a passing state into the one it ends in, so the saved number describes the ship without a
// running timer.
int32_t CGimmickShipBasic::SavedShipState(int32_t shipState) {
  if (shipState == kShipCatchingFire) return kShipBurning;
  if (shipState == kShipDyingDown) return kShipBurnt;
  if (shipState == kShipSinking) return kShipDestroyed;
  return shipState;
}

int32_t CGimmickShipBasic::SavedRampState(int32_t rampState) {
  if (rampState == kRampLowering) return kRampLowered;
  if (rampState == kRampRaising) return kRampRaised;
  return rampState;
}

void CGimmickShipBasic::SaveRamps(GimmickSaveRecord* out) const {
  // The ramps take the first words of the record, one each. Without a ramp component each word is
  // -1, which SetRampState would refuse on restoring.
  for (int32_t i = 0; i < kShipRampCount; ++i) out->words[i] = SavedRampState(RampState(i));
}

// --- 3. Ship state ---

void CGimmickShipBasic::InitShipState() {
  shipState_->ship = this;
  shipState_->onboardSound = 0;
  // Counts as out of sight, so the first update that sees the ship finds a change and starts the
  // effects.
  shipState_->lastCulled = 1;
  timer = 0.0f;
  if (state != kShipIntact) SetShipState(kShipIntact);
}

void CGimmickShipBasic::SetMoveShipEffects(bool on) {
  // Only the moving ship has idle effects: slots 2..6 of its hull,
  // attached to it, or a ship under way would sail out of them.
  if (kind != kGimmickKindMoveShip) return;
  for (int32_t slot = 2; slot <= 6; ++slot) {
    if (on) {
      StartPartEffect(parts[kShipHullPart], slot, true);
    } else {
      StopPartEffect(parts[kShipHullPart], slot);
    }
  }
}

void CGimmickShipBasic::SetShipEntryEffects(bool on) {
  if (owner == nullptr) return;
  for (int32_t i = 0; i < owner->entryCount && owner->firstEntry != nullptr; ++i) {
    // The moving ship's hull carries the idle effects and the wake, and the chain part's effects
    // follow the chain state; the fire must neither start nor stop those.
    if (kind == kGimmickKindMoveShip && i == kShipHullPart) continue;
    if (kind == kGimmickKindChainShip && i == kShipChainPart) continue;
    // Attached to their parts, so the fire sails and rocks with the ship.
    if (on) {
      StartPartEffects(&owner->firstEntry[i], true);
    } else {
      StopPartEffects(&owner->firstEntry[i]);
    }
  }
}

// Sets how burnt the parts look: 0 intact, 1 burning, 0.5 burnt out. Parts with the fixed flag
// keep their value.
void CGimmickShipBasic::SetShipEntryBlend(float value) {
  if (owner == nullptr) return;
  // NaN fails both comparisons of the clamp: it is taken as 0.
  value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
  for (int32_t i = 0; i < owner->entryCount && owner->firstEntry != nullptr; ++i) {
    StageObjectPart& part = owner->firstEntry[i];
    if ((part.flags & kStagePartFixed) == 0) part.burnValue = value;
  }
}

void CGimmickShipBasic::StopAllEffects() { StopGimmickEffect(this, kGimmickAllSlots, kGimmickAllParts); }

// Stop the ship's effects before calling this, not after, or the sinking effect started in slot 1
// would end with them.
void CGimmickShipBasic::SinkShip(bool quiet) {
  HideGimmickPart(this, kGimmickAllParts, quiet);
  if (!quiet && (kind == kGimmickKindMoveShip || kind == kGimmickKindDummyShip)) {
    StartPartEffect(parts[kShipHullPart], 1);
  }
}

// Needs an owner. Brings back the parts of a destroyed ship without undoing the ramps: a lowered
// ramp's blocker stays hidden.
void CGimmickShipBasic::RestoreShipParts() {
  for (int32_t i = 0; i < owner->entryCount; ++i) {
    const int32_t blocked = i - kShipFirstBlockerPart;
    if (ramps_ != nullptr && blocked >= 0 && blocked < kShipRampCount &&
        ramps_->ramps[blocked].state == kRampLowered) {
      continue;
    }
    ShowGimmickPart(this, i);
    // Only a lowered ramp can be walked on; the others keep their
    // collision off as their ramp state says.
    const int32_t ramp = i - kShipFirstRampPart;
    if (ramps_ != nullptr && ramp >= 0 && ramp < kShipRampCount && ramps_->ramps[ramp].state != kRampLowered) {
      SetGimmickPartCollision(this, i, false);
    }
  }
  Repair();
}

// Returns the ship to intact from whatever state it is in. The old state decides what has to be
// undone, so state is written last.
void CGimmickShipBasic::StopShip() {
  if (owner == nullptr || shipState_ == nullptr || state == kShipIntact) return;
  SetMoveShipEffects(false);
  SetShipEntryBlend(0.0f);
  if (state == kShipBurning) SetShipEntryEffects(false);
  if (state == kShipDestroyed) RestoreShipParts();
  // Lets UpdateShipState start the idle effects again the next time the ship is seen.
  shipState_->lastCulled = 1;
  state = kShipIntact;
}

// Applies what a state change brings with it, then stores the state. Asking for the present state
// succeeds and does nothing, so timers and effects are not restarted.
bool CGimmickShipBasic::SetShipState(int32_t next) {
  if (owner == nullptr || shipState_ == nullptr || next < kShipIntact || next > kShipSinking) return false;
  const int32_t from = state;
  if (next == from) return true;
  switch (next) {
    case kShipIntact:
      StopShip();
      return true;
    case kShipCatchingFire:
      if (from != kShipIntact) {
        // Already past catching fire: burning, and the state-1 step ends
        // in burning as soon as the timer has run out.
        SetShipState(kShipBurning);
        break;
      }
      SetMoveShipEffects(false);
      timer = kShipFireSeconds;
      shipState_->lastCulled = 1;
      break;
    case kShipBurning:
      SetShipEntryBlend(1.0f);
      if (from == kShipCatchingFire) {
        SetMoveShipEffects(false);
      } else {
        // Marks the ship as unseen, so the burning step starts the fire effects once it is
        // visible. Coming from catching fire the mark is already set.
        shipState_->lastCulled = 1;
      }
      if (from == kShipDestroyed) RestoreShipParts();
      break;
    case kShipDyingDown:
      if (from != kShipBurning) {
        // The fade starts only from burning; from elsewhere the burnt look is applied at once. The
        // state then still becomes dying down, and UpdateShipState moves it on to burnt when the
        // timer has run out.
        SetShipState(kShipBurnt);
        break;
      }
      SetShipEntryEffects(false);
      timer = kShipFireSeconds;
      break;
    case kShipBurnt:
      SetShipEntryBlend(0.5f);
      if (from == kShipCatchingFire || from == kShipBurning) SetShipEntryEffects(false);
      if (from == kShipDestroyed) RestoreShipParts();
      break;
    case kShipDestroyed:
      StopAllEffects();
      HideGimmickPart(this, kGimmickAllParts, true);
      break;
    case kShipSinking:
      if (from == kShipDestroyed) return false;
      StopAllEffects();
      SinkShip(false);
      // Sinking is stored as destroyed. It differs from asking for destroyed only in how the parts
      // vanish, with the sinking effect for the kinds that have one.
      next = kShipDestroyed;
      break;
    default:
      return false;
  }
  state = next;
  return true;
}

void CGimmickShipBasic::UpdateShipState(float dt) {
  // A broken moving or dummy ship sinks by itself. The state tests keep this to one time, since
  // the ship may go on reporting itself broken.
  if ((kind == kGimmickKindMoveShip || kind == kGimmickKindDummyShip) && IsBroken() && state != kShipDestroyed &&
      state != kShipSinking) {
    StopAllEffects();
    SinkShip(false);
    state = kShipDestroyed;
  }
  switch (state) {
    case kShipIntact: {
      const uint8_t culled = IsGimmickCulled(this, kMaxDistance, kGimmickAllParts) ? 1 : 0;
      // Effects are switched only when visibility changes, not on each frame. A last value of 1
      // and a visible ship give 0 against 1, so they start once.
      if (culled != shipState_->lastCulled) SetMoveShipEffects(culled == 0);
      shipState_->lastCulled = culled;
      break;
    }
    case kShipCatchingFire:
      if (CountDownGimmickTimer(this, dt)) {
        SetShipState(kShipBurning);
      } else {
        // Runs from 0 to 1 as the timer runs down; at half time the parts are half blended.
        SetShipEntryBlend((kShipFireSeconds - timer) / kShipFireSeconds);
      }
      break;
    case kShipBurning: {
      const uint8_t culled = IsGimmickCulled(this, kFireDistance, kGimmickAllParts) ? 1 : 0;
      if (culled != shipState_->lastCulled) SetShipEntryEffects(culled == 0);
      shipState_->lastCulled = culled;
      break;
    }
    case kShipDyingDown:
      if (CountDownGimmickTimer(this, dt)) {
        SetShipState(kShipBurnt);
      } else {
        // Runs from 1 down to 0.5: 0.75 at half time, and 0.5 at the end, which is the value
        // SetShipState gives a burnt ship, so the look does not jump.
        SetShipEntryBlend(timer * 0.5f / kShipFireSeconds + 0.5f);
      }
      break;
    default:
      break;
  }
  if (kind != kGimmickKindMoveShip) return;
  const GimmickServices& services = GetGimmickServices();
  if (state == kShipDestroyed || state == kShipSinking) {
    // Nobody stands on a sunk ship: its onboard sound ends with it.
    ReleaseGimmickSound(&shipState_->onboardSound);
    return;
  }
  const bool running = shipState_->onboardSound != 0 && services.isSoundPlaying(shipState_->onboardSound);
  if (IsPlayerAboard()) {
    // Started again whenever the last one has ended, so it goes on for as long as a player is
    // aboard.
    if (!running) shipState_->onboardSound = services.playSe(kShipOnboardSound);
  } else {
    ReleaseGimmickSound(&shipState_->onboardSound);
  }
}

bool CGimmickShipBasic::IsPlayerAboard() const {
  if (owner == nullptr || owner->firstEntry == nullptr || owner->entryCount <= 0) return false;
  const int32_t first = owner->firstEntry[0].objectId;
  for (int32_t player = 0; player < 2; ++player) {
    const int32_t ground = GetGimmickServices().playerGroundObjectId(player);
    // Part ids are consecutive, so one range test covers the ship. With a first id of 500 and 12
    // parts, a player on ground 500 to 511 is aboard.
    if (ground >= first && ground < first + owner->entryCount) return true;
  }
  return false;
}

// --- 4. Rocking ---

void CGimmickShipBasic::NewRockingTilt() {
  // The diagonal (1, 0, 1) turned about the vertical by a random angle and
  // normalised: a random horizontal direction.
  const float angle = GetGimmickServices().shipRockingAngle() * hxgl::kDegToRad;
  // A draw of 16384 gives a quarter turn, so x = 1 and z = -1 before they are normalised.
  const float theta = static_cast<float>(NextRandom()) * 6.2831855f / 65536.0f;
  const float x = std::cos(theta) + std::sin(theta);
  const float z = std::cos(theta) - std::sin(theta);
  // The squares add up to 2 for any theta, so the length is about 1.414 and the divisions below
  // cannot meet a zero.
  const float length = std::sqrt(x * x + z * z);
  // The two tilts share the angle as the legs of a right triangle. With an angle of 2 degrees and
  // theta 0 each is about 1.41 degrees, stored in radians.
  rocking_->tiltX = angle * x / length;
  rocking_->tiltZ = angle * z / length;
}

// Builds the pose from basePosition and baseRotation on each call, so tilts do not add up from
// frame to frame. Phase is the share of a rocking period that has passed.
void CGimmickShipBasic::PoseShipOnWater(float phase, bool withRamps, bool holdHeight) {
  if (owner == nullptr) return;
  // NaN fails both comparisons: the ship is put at rest.
  phase = phase > 0.0f ? std::min(phase, 1.0f) : 0.0f;
  // A single swing out and back: 0 at phase 0, about 0.44 at 0.25, 1 at 0.5 and 0 again at 1. As
  // each period ends level, the next can tilt another way without a jump.
  const float s = std::sin((1.0f - std::cos(hxgl::kPi * phase)) * hxgl::kPi * 0.5f);
  // One wrapping step is enough: the tilts are a few degrees at most.
  const float tiltX = rocking_ != nullptr ? WrapAngleOnce(rocking_->tiltX * s) : 0.0f;
  const float tiltZ = rocking_ != nullptr ? WrapAngleOnce(rocking_->tiltZ * s) : 0.0f;
  const float base = basePosition.y;
  float height = base;
  if (rocking_ != nullptr && rocking_->state == kRockingFinishing) {
    // The rock's last stretch lets the ship down from where the swell had
    // it to its base height, eased out.
    const float t = rocking_->finishTimer >= kGimmickReachEpsilon
                        ? std::clamp(rocking_->timer / rocking_->finishTimer, 0.0f, 1.0f)
                        : 0.0f;
    // With a base of 100 and a finishing height of 110, t = 1 gives 110, t = 0.5 about 102.9 and t
    // = 0 gives 100.
    height = base + (1.0f - std::cos(t * hxgl::kPi * 0.5f)) * (rocking_->finishHeight - base);
    if (!std::isfinite(height)) height = base;
  } else if (!holdHeight) {
    // Taken before owner->position is overwritten below, because the last height is what the water
    // step continues from.
    const float aboveBase = owner->position.y - base;
    height = HeightOnWater(base, std::isfinite(aboveBase) ? aboveBase : 0.0f, owner->centre);
  }
  owner->position = basePosition;
  owner->position.y = height;
  owner->rotation = TurnAboutLocalX(baseRotation, tiltX);
  const S_VECTOR4 zAxis{0.0f, 0.0f, 1.0f, 0.0f};
  S_VECTOR4 turn;
  hxgl::QuatFromAxisAngle(&turn, &zAxis, tiltZ);
  S_VECTOR4 tilted;
  hxgl::QuatMul(&tilted, &owner->rotation, &turn);
  owner->rotation = tilted;
  PlaceParts(withRamps);
  UpdateObjectBounds(owner);
  // Tells UpdateRamps that resting ramps have to be posed again this frame.
  if (rocking_ != nullptr) rocking_->changed = 1;
}

bool CGimmickShipBasic::SetRocking(int32_t next) {
  if (owner == nullptr || rocking_ == nullptr) return false;
  if (next == rocking_->state) return true;
  switch (next) {
    case kRockingOn:
      NewRockingTilt();
      rocking_->timer = kRockingPeriod;
      PoseShipOnWater(0.0f, true, false);
      break;
    case kRockingFinishing:
      // Only a rocking ship has a swing to finish; a still one refuses.
      if (rocking_->state != kRockingOn) return false;
      // What is left of the present period becomes the time for letting the ship down. Timer over
      // finishTimer then runs from 1 to 0 while the height goes from finishHeight to the base.
      rocking_->finishTimer = rocking_->timer;
      rocking_->finishHeight = owner->position.y;
      break;
    case kRockingStill:
      PoseShipOnWater(0.0f, true, true);
      break;
    default:
      return false;
  }
  rocking_->state = next;
  return true;
}

void CGimmickShipBasic::UpdateRocking(float dt) {
  rocking_->changed = 0;
  if (rocking_->state == kRockingOn) {
    // Out of sight the timer stops too, so the swing goes on later from where it was. Finishing
    // below has no such test, so request 21 can complete unseen.
    if (IsGimmickCulled(this, kRockingDistance, kGimmickAllParts)) return;
    rocking_->timer -= dt;
    float phase = 0.0f;
    if (rocking_->timer < kGimmickReachEpsilon) {
      // The new direction is drawn at the point where the tilt is zero, so the change cannot be
      // seen.
      NewRockingTilt();
      rocking_->timer = kRockingPeriod;
    } else {
      phase = 1.0f - rocking_->timer / kRockingPeriod;
    }
    PoseShipOnWater(phase, true, false);
  } else if (rocking_->state == kRockingFinishing) {
    rocking_->timer -= dt;
    if (rocking_->timer < kGimmickReachEpsilon) {
      PoseShipOnWater(0.0f, true, true);
      rocking_->state = kRockingStill;
    } else {
      PoseShipOnWater(1.0f - rocking_->timer / kRockingPeriod, true, false);
    }
  }
}

// --- 5. Ramps ---

StageObjectPart* CGimmickShipBasic::RampPart(int32_t i) const { return GetGimmickPart(this, kShipFirstRampPart + i); }

int32_t CGimmickShipBasic::RampState(int32_t ramp) const {
  if (ramps_ == nullptr || ramp < 0 || ramp >= kShipRampCount) return -1;
  return ramps_->ramps[ramp].state;
}

// Poses a ramp as its kept placement on the ship, turned by its angle about its own X axis. It
// uses objectMatrix_, so after the owner has moved PlaceParts has to refresh that first.
void CGimmickShipBasic::SetShipRampPose(int32_t i) {
  if (ramps_ == nullptr || i < 0 || i >= kShipRampCount) return;
  StageObjectPart* part = RampPart(i);
  ShipRamp& ramp = ramps_->ramps[i];
  const int32_t n = kShipFirstRampPart + i;
  if (part == nullptr || n >= placedParts_) return;
  PlacePartUnder(part, localPosition_[n], TurnAboutLocalX(ramp.restRotation, ramp.angle), objectMatrix_);
  ramp.moved = 1;
}

// A raised ramp has no collision and its blocker part is shown; ApplyLowered does the reverse. The
// two must change together, or the gap would be open with no ramp, or the ramp blocked while it is
// down.
void CGimmickShipBasic::ApplyRaised(int32_t i, bool notify) {
  ShipRamp& ramp = ramps_->ramps[i];
  StopPartEffect(RampPart(i), 0);
  SetGimmickPartCollision(this, kShipFirstRampPart + i, false);
  // A destroyed ship's parts stay hidden whatever its ramps do.
  if (state != kShipDestroyed) ShowGimmickPart(this, kShipFirstBlockerPart + i);
  ramp.angle = kRampRaisedAngle;
  SetShipRampPose(i);
  if (notify && RampPart(i) != nullptr) GetGimmickServices().notifyPassageChange(false, &RampPart(i)->centre);
  ramp.state = kRampRaised;
}

void CGimmickShipBasic::ApplyLowered(int32_t i, bool notify) {
  ShipRamp& ramp = ramps_->ramps[i];
  ramp.angle = 0.0f;
  SetShipRampPose(i);
  HideGimmickPart(this, kShipFirstBlockerPart + i, true);
  // On a destroyed ship the collision stays off, and RestoreShipParts leaves it to the ramp's
  // state when the ship comes back.
  if (state != kShipDestroyed) SetGimmickPartCollision(this, kShipFirstRampPart + i, true);
  StopPartEffect(RampPart(i), 0);
  // The battle map may route over the ramp again (the closed notice came
  // when it was raised or started up).
  if (notify && RampPart(i) != nullptr) GetGimmickServices().notifyPassageChange(true, &RampPart(i)->centre);
  ramp.state = kRampLowered;
}

void CGimmickShipBasic::InitShipRamps() {
  ramps_->ship = this;
  std::fill(std::begin(ramps_->table), std::end(ramps_->table), static_cast<int16_t>(-1));
  if (group == 0 && !GetGimmickServices().shipRampEntry(linkId, ramps_->table)) {
    // Cleared again because a failed lookup may have written part of the table.
    std::fill(std::begin(ramps_->table), std::end(ramps_->table), static_cast<int16_t>(-1));
  }
  for (int32_t i = 0; i < kShipRampCount; ++i) {
    ShipRamp& ramp = ramps_->ramps[i];
    ramp = ShipRamp{};
    const int32_t n = kShipFirstRampPart + i;
    // The rotation at attach time is the lowered pose, angle 0. The raised angle is measured from
    // it.
    if (n < placedParts_) ramp.restRotation = localRotation_[n];
    if (ramps_->table[i] >= 0 && ramps_->table[i + 4] >= 0) {
      // A ramp that lies down from the start changes no route: no notice.
      ApplyLowered(i, false);
    } else {
      ApplyRaised(i, true);
    }
  }
  // The ramps start where they stand: no motion of their own yet.
  TakeRampMotion(true);
}

// A timed movement starts only from the opposite resting state, while raised and lowered can be
// set at once and cut a movement short. The two resting cases return early because their Apply
// methods store the state themselves.
bool CGimmickShipBasic::SetRampState(int32_t i, int32_t next) {
  if (owner == nullptr || ramps_ == nullptr || i < 0 || i >= kShipRampCount) return false;
  ShipRamp& ramp = ramps_->ramps[i];
  const int32_t from = ramp.state;
  if (next == from) return true;
  switch (next) {
    case kRampRaised:
      if (from != kRampLowering && from != kRampLowered && from != kRampRaising) return false;
      // A ramp already on its way up gets no notice, since the closed notice went out when raising
      // began.
      ApplyRaised(i, from == kRampLowering || from == kRampLowered);
      return true;
    case kRampLowering:
      if (from != kRampRaised) return false;
      StartPartEffect(RampPart(i), 0);
      ramp.timer = kRampSeconds;
      break;
    case kRampLowered:
      if (from != kRampRaised && from != kRampLowering && from != kRampRaising) return false;
      ApplyLowered(i, true);
      return true;
    case kRampRaising:
      if (from != kRampLowered) return false;
      // Raising starts from the present angle, which need not be 0 once the ramp joins have
      // changed it.
      ramp.startAngle = ramp.angle;
      StartPartEffect(RampPart(i), 0);
      // The way closes as raising begins, whereas in lowering it opens only at the end. A ramp in
      // motion can therefore not be walked on in either direction.
      SetGimmickPartCollision(this, kShipFirstRampPart + i, false);
      if (state != kShipDestroyed) ShowGimmickPart(this, kShipFirstBlockerPart + i);
      ramp.timer = kRampSeconds;
      if (RampPart(i) != nullptr) GetGimmickServices().notifyPassageChange(false, &RampPart(i)->centre);
      break;
    default:
      return false;
  }
  ramp.state = next;
  return true;
}

bool CGimmickShipBasic::RestoreRamps(const int32_t states[kShipRampCount]) {
  bool all = true;
  // The call stands before all in the condition, so the remaining ramps are still set after one
  // has refused.
  for (int32_t i = 0; i < kShipRampCount; ++i) all = SetRampState(i, states[i]) && all;
  return all;
}

void CGimmickShipBasic::UpdateRamps(float dt) {
  const bool hullMoved = rocking_ != nullptr && rocking_->changed != 0;
  for (int32_t i = 0; i < kShipRampCount; ++i) {
    ShipRamp& ramp = ramps_->ramps[i];
    ramp.moved = 0;
    switch (ramp.state) {
      case kRampLowering: {
        ramp.timer -= dt;
        if (ramp.timer < kGimmickReachEpsilon) {
          // Ending through SetRampState sets the angle to exactly 0, turns the collision on and
          // reports the way open.
          SetRampState(i, kRampLowered);
          break;
        }
        const float b = std::clamp((kRampSeconds - ramp.timer) / kRampSeconds, 0.0f, 1.0f);
        // This is the raised angle times cos(b * 90 degrees): full at b = 0, about 0.71 of it at
        // 0.5 and 0 at 1. The ramp starts slowly and is fastest when it lands.
        ramp.angle = kRampRaisedAngle - (1.0f - std::cos(b * hxgl::kPi * 0.5f)) * kRampRaisedAngle;
        SetShipRampPose(i);
        break;
      }
      case kRampRaising: {
        ramp.timer -= dt;
        if (ramp.timer < kGimmickReachEpsilon) {
          SetRampState(i, kRampRaised);
          break;
        }
        const float b = std::clamp(ramp.timer / kRampSeconds, 0.0f, 1.0f);
        // Here b is the share of time left, from 1 to 0. Starting at angle 0 the ramp has about
        // 0.71 of the raised angle at half time and slows as it reaches the end.
        ramp.angle = kRampRaisedAngle + (1.0f - std::cos(b * hxgl::kPi * 0.5f)) * (ramp.startAngle - kRampRaisedAngle);
        SetShipRampPose(i);
        break;
      }
      default:
        // A resting ramp is posed only when the hull moved or the ramp
        // joins gave it a new angle.
        if (hullMoved || ramp.repose != 0) {
          ramp.repose = 0;
          SetShipRampPose(i);
        }
        break;
    }
  }
}

// --- 6. Movement ---

bool CGimmickShipBasic::FollowShipPath(float time, bool withAttacks) {
  GimmickPathSample sample;
  // A ship without a path counts as having ended it, so a sailing one arrives on its next update
  // and stays where it is.
  if (!GetGimmickServices().sampleGimmickPath(linkId, time, &sample)) return true;
  // The sample becomes the base pose as well as the owner's, so rocking later in the frame tilts
  // the ship around its point on the path.
  basePosition = sample.position;
  basePosition.w = 1.0f;
  S_VECTOR4 angles = sample.angles;
  angles.w = 0.0f;
  hxgl::QuatFromEuler(&baseRotation, &angles);
  owner->position = basePosition;
  owner->rotation = baseRotation;
  PlaceParts(true);
  UpdateObjectBounds(owner);
  // Attacks are for sailing along the path; jumps to the start, to the end or to a restored time
  // pass false and hurt nobody.
  if (sample.attack && withAttacks) {
    int32_t attackId = -1;
    S_MATRIX44 matrix;
    S_VECTOR4 position;
    if (GetPartLocator(parts[kShipHullPart], 0, &attackId, &matrix, &position)) {
      InflictGimmickDamage(this, attackId, nullptr, &matrix, &position);
    }
  }
  return sample.ended;
}

void CGimmickShipBasic::StopSailing() {
  StopPartEffect(parts[kShipHullPart], 0);
  ReleaseGimmickSound(&movement_->sailingSound);
}

// The voyage goes from start through waiting and sailing to arrived. Waiting or sailing can be
// skipped, but not run backwards; the way back is a return to the start, which is allowed from
// each of the other three.
bool CGimmickShipBasic::SetMoveState(int32_t next) {
  if (owner == nullptr || movement_ == nullptr) return false;
  const int32_t from = movement_->state;
  if (next == from) return true;
  switch (next) {
    case kMoveAtStart:
      if (from != kMoveWaiting && from != kMoveSailing && from != kMoveArrived) return false;
      movement_->time = 0.0f;
      FollowShipPath(0.0f, false);
      StopSailing();
      break;
    case kMoveWaiting:
      if (from != kMoveAtStart) return false;
      for (int32_t r = 0; r < kShipRampCount; ++r) {
        // Only lowered ramps are raised here; UpdateMovement then holds the ship until none is
        // still raising.
        if (RampState(r) == kRampLowered) SetRampState(r, kRampRaising);
      }
      break;
    case kMoveSailing:
      if (from != kMoveAtStart && from != kMoveWaiting) return false;
      if (from == kMoveWaiting) movement_->time = 0.0f;
      // Makes the gate start the wake effect afresh for this voyage.
      movement_->wake.suspended = 1;
      break;
    case kMoveArrived:
      if (from != kMoveAtStart && from != kMoveSailing) return false;
      // A time far past the last key yields the end of the path, however long it is.
      FollowShipPath(kPathEnd, false);
      if (from == kMoveSailing) StopSailing();
      break;
    default:
      return false;
  }
  movement_->state = next;
  return true;
}

bool CGimmickShipBasic::SetMoveStateAt(int32_t next, float time) {
  if (!SetMoveState(next)) return false;
  if (next == kMoveSailing) {
    // Set after the state change, which zeroes the time when it comes from waiting. If the ship is
    // already sailing, SetMoveState changes nothing and this still moves it to the given time.
    movement_->time = time;
    FollowShipPath(time, false);
  }
  return true;
}

void CGimmickShipBasic::UpdateMovement(float dt) {
  if (movement_->state == kMoveWaiting) {
    bool raising = false;
    // Without ramps each state is -1, so the ship sets sail on the first update. The path itself
    // is first followed on the update after that.
    for (int32_t r = 0; r < kShipRampCount; ++r) raising = raising || RampState(r) == kRampRaising;
    if (!raising) SetMoveState(kMoveSailing);
    return;
  }
  if (movement_->state != kMoveSailing) return;
  movement_->time += dt;
  // A sunk ship keeps its voyage's time, so that the voyage still ends,
  // but deals no attacks and shows and plays nothing; its wake starts
  // again through the gate once it is restored.
  const bool sunk = shipState_ != nullptr && state == kShipDestroyed;
  if (FollowShipPath(movement_->time, !sunk)) {
    SetMoveState(kMoveArrived);
    return;
  }
  if (sunk) {
    StopSailing();
    movement_->wake.suspended = 1;
    return;
  }
  StepGimmickEffectGate(this, &movement_->wake, [](CGimmickBasic* gimmick) {
    StartPartEffect(GetGimmickPart(gimmick, kShipHullPart), 0, true);
  });
  const GimmickServices& services = GetGimmickServices();
  int32_t& sound = movement_->sailingSound;
  // A playing sound only follows the ship. Which of the two kinds is used is chosen when a new one
  // starts, so boarding in the middle changes it when the present sound has ended.
  if (sound != 0 && services.isSoundPlaying(sound)) {
    services.setSoundPosition(sound, &owner->centre);
  } else if (IsPlayerAboard()) {
    sound = services.playManagedSe(kShipSailingSound, 1.0f, 0.563f, 60);
  } else {
    sound = services.playPositionalSe(kShipSailingSound, &owner->centre, 1.0f, 0);
  }
}

// --- 7. Chain ---

bool CGimmickShipBasic::SetChainState(int32_t next) {
  if (owner == nullptr || chain_ == nullptr) return false;
  const int32_t from = chain_->state;
  if (next == from) return true;
  StageObjectPart* chainPart = GetGimmickPart(this, kShipChainPart);
  switch (next) {
    case kChainIntact:
      if (from != kChainBreaking && from != kChainBroken) return false;
      // The broken chain's effects belong to the broken chain.
      if (chainPart != nullptr) StopPartEffects(chainPart);
      ShowGimmickPart(this, kShipChainPart);
      // Update breaks an intact chain whenever the gimmick is broken, so the repair has to go with
      // the return to intact.
      Repair();
      break;
    case kChainBreaking:
    case kChainBroken:
      if (from != kChainIntact) return false;
      HideGimmickPart(this, kShipChainPart, next == kChainBroken);
      if (chainPart != nullptr) StartPartEffects(chainPart, false);
      // Both requests end as broken; they differ only in the quiet flag given to HideGimmickPart,
      // which is set for a chain that is to be broken already.
      next = kChainBroken;
      break;
    default:
      return false;
  }
  chain_->state = next;
  return true;
}
