/*
 * Lets the physics solver move a boulder and makes the stage part follow: while rolling, Update
 * copies the body's placement into part 0, then works out bounces, strikes, dust and sound from
 * how far its centre moved. Attach must come first, because it records the start placement that
 * ReturnToStart restores and StartRolling pushes along. The timer ends the roll: Update counts it
 * down, and StepRollingStone zeroes it once the stone stands still. Collision objects are released
 * and made anew between runs, so methods look the body id up with BodyId instead of keeping it.
 */
#include "game/stage/gimmick/gimmick_rolling_stone.h"

#include <cmath>

#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/rigid/phys_entity.h"
#include "game/actor/collision/collision_queries.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_materials.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_walls.h"

using hxgl::S_VECTOR4;

namespace {

constexpr GimmickRequest kStoneRequests[] = {
    {CGimmickRollingStone::kStateWaiting, CGimmickRollingStone::kStateWaiting},
    {CGimmickRollingStone::kStateRolling, CGimmickRollingStone::kStateRolling},
    {CGimmickRollingStone::kStateStopped, CGimmickRollingStone::kStateStopped},
};

// The id of the part's first collision object, or -1 for a null part or one without collision
// arrays. ReadPartFromBody reads collisionLocal[0] relying on the test made here.
int32_t BodyId(const StageObjectPart* part) {
  return part != nullptr && part->collisionIds != nullptr && part->collisionLocal != nullptr &&
                 part->collisionSlots > 0
             ? part->collisionIds[0]
             : -1;
}

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Strikes with the stone's locator n, dealt at `at` (the locator's own
// position when null).
void Strike(CGimmickBasic* gimmick, StageObjectPart* stone, int32_t n, const S_VECTOR4* at) {
  int32_t attackId = -1;
  hxgl::S_MATRIX44 matrix;
  S_VECTOR4 position;
  if (!GetPartLocator(stone, n, &attackId, &matrix, &position)) return;
  InflictGimmickDamage(gimmick, attackId, nullptr, &matrix, at != nullptr ? at : &position);
}

}  // namespace

void ReadPartFromBody(StageObjectPart* part) {
  const int32_t id = BodyId(part);
  const hxgl::CPhysEntity* body = GetPhysicsBody(id);
  if (body == nullptr) return;
  const S_VECTOR4 centre = body->GetBodyPosition();
  const S_VECTOR4 rotation = body->GetBodyOrientation();
  // A body the solver blew up leaves the part where it was rather than
  // carrying NaN into its matrix, bounds and collision.
  if (!hxgl::Vec4IsFinite(&centre) || !hxgl::Vec4IsFinite(&rotation)) return;
  // The shape sits at its offset in the part's frame; the part's origin is
  // the body's centre less that offset turned with the body.
  const S_VECTOR4 offset{part->collisionLocal[0].m[3][0], part->collisionLocal[0].m[3][1],
                         part->collisionLocal[0].m[3][2], 0.0f};
  S_VECTOR4 turned;
  // For an offset of (0, 2, 0) and a body at (10, 5, 0), an unturned body puts the origin at (10,
  // 3, 0); turned half way about X, the offset points down and the origin is (10, 7, 0).
  hxgl::QuatRotateVec3(&turned, &offset, &rotation);
  part->rotation = rotation;
  part->position = S_VECTOR4{centre.x - turned.x, centre.y - turned.y, centre.z - turned.z, 1.0f};
  RebuildPartMatrix(part);
}

CGimmickRollingStone::~CGimmickRollingStone() { ReleaseRollingSound(); }

void CGimmickRollingStone::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  if (newOwner != nullptr) newOwner->flags |= kStageGroupGateOwned;
  if (StageObjectPart* stone = GetGimmickPart(this, 0)) {
    stone->collisionGroup = kGimmickDebrisCollisionGroup;
    stone->collisionKind = kStagePartCollisionDynamic;
    stone->flags |= kStagePartHidden;
    startPosition = stone->position;
    startRotation = stone->rotation;
  }
  soundHandle = 0;
  dustTimer = 0.0f;
  state = kStateWaiting;
}

void CGimmickRollingStone::Activate() { SetState(kStateWaiting); }

void CGimmickRollingStone::Reset() {
  ReleaseRollingSound();
  CGimmickBasic::Reset();
  startPosition = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  startRotation = S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  dustTimer = 0.0f;
}

bool CGimmickRollingStone::GetSaveState(GimmickSaveRecord* out) {
  return PutGimmickStateRecord(state, out);
}

bool CGimmickRollingStone::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

void CGimmickRollingStone::Update(float dt) {
  if (state != kStateRolling) return;
  // The timer is tested before the step, so a stone whose timer StepRollingStone zeroed in one
  // Update crashes in the next without being stepped again.
  if (CountDownGimmickTimer(this, dt)) {
    SetState(kStateCrashing);
    return;
  }
  StepRollingStone(dt);
}

void CGimmickRollingStone::ReleaseRollingSound() { ReleaseGimmickSound(&soundHandle); }

// Makes the collision anew, since a stopped stone has none and a rolling one has its body
// elsewhere. The stone ends up hidden but with a body, which is how waiting differs from stopped.
void CGimmickRollingStone::ReturnToStart() {
  StageObjectPart* stone = GetGimmickPart(this, 0);
  if (stone != nullptr) {
    stone->position = startPosition;
    stone->rotation = startRotation;
    RebuildPartMatrix(stone);
    ReleasePartCollision(stone);
    // HidePart sets this flag, and CreatePartCollision would leave the stone without collision
    // while it is set.
    stone->flags &= ~kStagePartNoCollision;
    CreatePartCollision(stone);
    stone->flags |= kStagePartHidden;
    UpdatePartBounds(stone);
    SyncPartCollision(stone, &stone->worldMatrix);
    ResetDynamicBody(BodyId(stone), true);
  }
  ReleaseRollingSound();
}

bool CGimmickRollingStone::SetState(int32_t newState) {
  if (newState == state) return true;
  const int32_t from = state;
  switch (newState) {
    case kStateWaiting:
      ReturnToStart();
      break;
    case kStateRolling:
      if (from != kStateWaiting && from != kStateStopped) return false;
      if (from == kStateStopped) ReturnToStart();
      state = kStateRolling;
      StartRolling();
      return true;
    case kStateStopped:
      HideGimmickPart(this, kGimmickAllParts, true);
      ReleaseRollingSound();
      break;
    case kStateCrashing: {
      StageObjectPart* stone = GetGimmickPart(this, 0);
      // The body is put to rest while the stone still has it: hiding hands
      // its collision object to the release list.
      ResetDynamicBody(BodyId(stone), true);
      Strike(this, stone, 1, nullptr);
      // Not quiet, so the shake comes with it. A stone crashed while waiting already has the
      // hidden flag, and HidePart then throws no debris.
      HideGimmickPart(this, kGimmickAllParts, false);
      ReleaseRollingSound();
      // The crash takes no time: the stone is gone at once.
      state = kStateStopped;
      return true;
    }
    default:
      return false;
  }
  state = newState;
  return true;
}

bool CGimmickRollingStone::IsRequestReached(int32_t request) {
  return IsGimmickRequestReached(this, kStoneRequests, request);
}

bool CGimmickRollingStone::ApplyRequest(int32_t request) {
  return ApplyGimmickRequest(this, kStoneRequests, request);
}

void CGimmickRollingStone::StartRolling() {
  StageObjectPart* stone = GetGimmickPart(this, 0);
  timer = kLifetime;
  dustTimer = 0.0f;
  if (stone == nullptr) return;
  ShowGimmickPart(this, 0);
  // Read after ShowGimmickPart, which creates the collision when the part has none and so can give
  // a new id.
  const int32_t id = BodyId(stone);
  SetPhysicsBodyFrozen(id, false);
  SetCollisionExcludeMask(id, GetCollisionExcludeMask(id) & ~kRestingMaskBit);
  const GimmickMaterial& material = GetGimmickMaterial(stone->definition != nullptr ? stone->definition->material : 0);
  SetPhysicsMaterial(id, material.density, material.firstCoefficient, material.secondCoefficient);
  // Pushed over at its top, along the forward axis it was placed with.
  const S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  S_VECTOR4 along;
  hxgl::QuatRotateVec3(&along, &forward, &startRotation);
  const S_VECTOR4 push{along.x * kStartPush, along.y * kStartPush, along.z * kStartPush, 0.0f};
  S_VECTOR4 force;
  ScaleByFrameRate(&force, &push, GetPhysicsBodyMass(id));
  // Half the radius field above the centre, so a value of 100 puts the point 50 up. Pushing off
  // centre gives the body spin as well as speed.
  const S_VECTOR4 top{stone->centre.x, stone->centre.y + stone->radius * 0.5f, stone->centre.z, 1.0f};
  AddPhysicsForceAtPoint(id, &top, &force);
  ReleaseRollingSound();
  // The service answers 0 when no sound started, the word's "none".
  soundHandle = GetGimmickServices().playPositionalSe(kRollingSound, &stone->centre, 1.0f, 0);
}

void CGimmickRollingStone::StepRollingStone(float dt) {
  StageObjectPart* stone = GetGimmickPart(this, 0);
  if (stone == nullptr) return;
  const S_VECTOR4 oldCentre = stone->centre;
  ReadPartFromBody(stone);
  UpdatePartBounds(stone);
  UpdateObjectBounds(owner);
  const S_VECTOR4 movement{stone->centre.x - oldCentre.x, stone->centre.y - oldCentre.y,
                           stone->centre.z - oldCentre.z, 0.0f};
  const float moved = std::sqrt(Dot3(movement, movement));
  // No movement also covers a body that is missing or not finite, because ReadPartFromBody then
  // leaves the part alone; the zeroed timer ends such a roll too.
  if (moved > 0.0f) {
    const S_VECTOR4 direction{movement.x / moved, movement.y / moved, movement.z / moved, 0.0f};
    const float reach = stone->extent * 0.5f;
    // The ray runs from the old centre to the new one plus half the extent, covering both the path
    // and the leading side. With extent 100 and a move of 20 along X from 0, it ends at 70.
    const S_VECTOR4 probe{stone->centre.x + direction.x * reach, stone->centre.y + direction.y * reach,
                          stone->centre.z + direction.z * reach, 1.0f};
    S_VECTOR4 hit;
    S_VECTOR4 normal{};
    bool blocked = TraceStageAllWalls(&oldCentre, &probe, &hit, &normal);
    if (!blocked) blocked = IsCollisionHit(CastRayBetween(&oldCentre, &probe, &hit, &normal, kWallRayKinds, nullptr));
    // Only a stone moving towards the wall bounces. Just after a bounce the ray may still reach
    // the wall, and without this test the stone would be pushed again on its way out.
    if (blocked && Dot3(movement, normal) < -kGimmickReachEpsilon) {
      const int32_t id = BodyId(stone);
      if (const hxgl::CPhysEntity* body = GetPhysicsBody(id)) {
        // The speed into the wall: kWallLoss of it is lost, the rest comes
        // back out of the wall.
        const float into = Dot3(body->linearVelocity, normal);
        // An into of -10 gives a change of 14, since 2 - 0.6 is 1.4, and the speed along the
        // normal becomes 4 outward. Speed along the wall is untouched.
        const float change = -(2.0f - kWallLoss) * into;
        const S_VECTOR4 delta{normal.x * change, normal.y * change, normal.z * change, 0.0f};
        S_VECTOR4 force;
        ScaleByFrameRate(&force, &delta, GetPhysicsBodyMass(id));
        AddPhysicsForce(id, &force);
      }
    }
  } else {
    // A stone that has come to rest breaks on the next frame.
    timer = 0.0f;
  }
  Strike(this, stone, 0, &stone->centre);
  dustTimer -= dt;
  if (dustTimer < kGimmickReachEpsilon) {
    const float ground = GetTerrainHeightAt(&stone->centre);
    // With extent 100 the limit is 50 + 10, so dust rises while the centre is at most 60 above the
    // terrain. A higher stone leaves the timer run out and is tested again on the next step.
    if (stone->extent * 0.5f + kDustHeight >= stone->centre.y - ground) {
      const S_VECTOR4 at{stone->centre.x, ground, stone->centre.z, 1.0f};
      // Each puff starts afresh at the new ground point.
      StopPartEffect(stone, 0);
      // StartPartEffect needs a free slot; without the stop above, a puff still running would
      // block this one.
      StartPartEffect(stone, 0, false, &at, nullptr);
      dustTimer = kDustInterval;
    }
  }
  stone->impulse = movement;
  if (soundHandle != 0) GetGimmickServices().setSoundPosition(soundHandle, &stone->centre);
}
