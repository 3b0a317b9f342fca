/*
 * Sweeps spheres through the collision world and moves pushed actors by the results of the stage
 * tests. The character sweeps share Sweep, which prepares the line, calls SphereCastCollisionWorld
 * and turns the returned point into a position for the sphere's centre. The two stage steps
 * instead ask the actor services for a corrected point and apply the difference through
 * MovePushedActor, so motion base and position shift by the same amount. The cast holds the
 * collision context's lock while it reads the world.
 */
#include "game/actor/collision/character_sweeps.h"

#include <cmath>

#include "engine/collision/collision_world.h"
#include "engine/core/math/math_constants.h"
#include "game/actor/collision/act_module_collision_pb_prim.h"
#include "game/actor/collision/collision_queries.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"

namespace {

using hxgl::S_VECTOR4;

// Second Status flag word: the boundary clamp leaves this player alone.
constexpr uint32_t kSecondFlagNoBoundaryClamp = 0x2000;

// Outputs are written only on a hit. Example: from x = 0 to x = 10 with radius 1 the cast starts
// at -1 with length 11. A wall at x = 8 stops the centre after 8, the cast returns the point 8,
// and the step back below gives 7, where the centre rests.
bool Sweep(S_VECTOR4* hit, const S_VECTOR4* from, const S_VECTOR4* to, float radius, S_VECTOR4* normal, int32_t* id,
           hxgl::ICollisionObjectVisitor* visitor) {
  if (from == nullptr || to == nullptr) return false;
  // w is carried along and divided by the same length, but the length itself comes from x, y and z
  // only.
  S_VECTOR4 dir{to->x - from->x, to->y - from->y, to->z - from->z, to->w - from->w};
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  if (!(len > hxgl::kSmallLength || len < -hxgl::kSmallLength)) return false;  // no length, or NaN
  dir = S_VECTOR4{dir.x / len, dir.y / len, dir.z / len, dir.w / len};
  // Started one radius behind, so that a surface the sphere already sinks
  // into ahead of it is met and the centre set back one radius before it.
  // The sphere is cast whole, so its front reaches the end of the move by
  // itself: running it further would stop it at surfaces it never reaches.
  const S_VECTOR4 start{from->x - radius * dir.x, from->y - radius * dir.y, from->z - radius * dir.z,
                        from->w - radius * dir.w};
  S_VECTOR4 point{};
  S_VECTOR4 surface{};
  const int32_t hitId =
      SphereCastCollisionWorld(&point, &surface, &start, &dir, len + radius, radius, kCharacterSweepKinds, visitor);
  if (!IsCollisionHit(hitId)) return false;
  if (hit != nullptr) {
    // The cast's point lies one radius ahead of the centre, so it is drawn back one radius towards
    // `from`. With radius 0 it is already the centre, and it then keeps its own height too.
    if (radius > 0.0f) {
      const S_VECTOR4 v{from->x - point.x, from->y - point.y, from->z - point.z, 0.0f};
      const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      // If the point coincides with `from` there is no direction to step back in, and the division
      // would be by zero.
      if (d > hxgl::kSmallLength || d < -hxgl::kSmallLength) {
        const float s = radius / d;
        point.x += s * v.x;
        point.y += s * v.y;
        point.z += s * v.z;
      }
      // The step back is measured in three dimensions first; only then is the height replaced, so
      // callers get a sideways stop at the height they asked for.
      point.y = to->y;
    }
    *hit = point;
  }
  if (normal != nullptr) *normal = surface;
  if (id != nullptr) *id = hitId;
  return true;
}

CActModuleStatusBase* OwnerStatus(const CActModuleCollisionBase* collision) {
  return collision != nullptr ? collision->status : nullptr;
}

}  // namespace

// Position's w is left as it is, while AddMotionOffset gets the whole vector; the callers here
// pass w = 0. `position` must not be null.
void MovePushedActor(CActModulePositionBase* position, const S_VECTOR4& offset) {
  position->AddMotionOffset(&offset);
  position->Position.x += offset.x;
  position->Position.y += offset.y;
  position->Position.z += offset.z;
}

// `hit` and `normal` are untouched on a miss, so the id has to be checked first. `direction` must
// have unit length, because the hit point is found by scaling it with a distance.
int32_t SphereCastCollisionWorld(S_VECTOR4* hit, S_VECTOR4* normal, const S_VECTOR4* start, const S_VECTOR4* direction,
                                 float length, float radius, int32_t mask, hxgl::ICollisionObjectVisitor* visitor) {
  if (hit == nullptr || normal == nullptr || start == nullptr || direction == nullptr) return kCollisionMissId;
  CollisionWorldContext* context = GetCollisionWorldContext();
  if (context == nullptr) return kCollisionMissId;
  int32_t id = kCollisionMissId;
  // From here to LeaveCollisionContextLock there must be no early return, or the lock would stay
  // held. The hit object is turned into an id while the lock is still held.
  EnterCollisionContextLock(context);
  hxgl::S_CE_WORLD* world = context->world;
  if (world != nullptr) {
    hxgl::S_CE_SPHERE_QUERY query = {};
    query.origin = S_VECTOR4{start->x, start->y, start->z, 1.0f};
    query.direction = S_VECTOR4{direction->x, direction->y, direction->z, 0.0f};
    query.visitor = visitor;
    query.categoryMask = static_cast<uint32_t>(mask);
    query.length = length;
    query.radius = radius;
    query.maskMode = hxgl::kCeRayKeepShared;
    query.startOverlap = hxgl::kCeSphereSkipLeaving;
    if (world->CastSphere(&query, world->broadPhase) != nullptr) {
      const int32_t hitId = GetCollisionId(query.hitObject);
      if (IsCollisionHit(hitId)) {
        id = hitId;
        // One radius ahead of where the centre stops, on its line.
        const float ahead = query.hitDistance + radius;
        *hit = S_VECTOR4{start->x + direction->x * ahead, start->y + direction->y * ahead,
                         start->z + direction->z * ahead, 1.0f};
        *normal = query.hitNormal;
      }
    }
  }
  LeaveCollisionContextLock(context);
  return id;
}

bool SweepCharacterSphere(S_VECTOR4* hit, const S_VECTOR4* from, const S_VECTOR4* to, float radius, S_VECTOR4* normal,
                          int32_t* id) {
  CCharaVisitor visitor;
  return Sweep(hit, from, to, radius, normal, id, &visitor);
}

bool SweepCharacterSphereNoVisitor(S_VECTOR4* hit, const S_VECTOR4* from, const S_VECTOR4* to, float radius,
                                   S_VECTOR4* normal) {
  // A null visitor leaves the kind mask as the only filter.
  return Sweep(hit, from, to, radius, normal, nullptr, nullptr);
}

float CharacterCollisionRadius(const CActModuleCollisionBase* collision) {
  CActModuleStatusBase* status = OwnerStatus(collision);
  return status != nullptr ? status->GetBodyRadius() : 0.0f;
}

// Without a collision module or Status the probe still runs, with radius 0. The exemption needs
// both the player bits and the second-word flag, so the flag alone doesn't exempt another actor.
void ClampToStageBoundary(CActModulePositionBase* position, CActModuleCollisionBase* collision) {
  if (position == nullptr) return;
  const CActModuleStatusBase* status = OwnerStatus(collision);
  if (status != nullptr && (status->FirstFlags() & kStatusPlayerMask) != 0 &&
      (status->SecondFlags() & kSecondFlagNoBoundaryClamp) != 0) {
    return;
  }
  const float radius = CharacterCollisionRadius(collision);
  // Copied before the move, since the offset has to be taken from the position that was probed.
  const S_VECTOR4 probe = position->Position;
  S_VECTOR4 moved = probe;
  if (!GetActorServices().stageBoundaryProbe(&probe, radius, &moved)) return;
  MovePushedActor(position, S_VECTOR4{moved.x - probe.x, moved.y - probe.y, moved.z - probe.z, 0.0f});
}

// Tests the path from the previous to the current position, so both must be up to date when this
// runs. The normal is asked for but not used.
void PushOutOfStageZone(CActModulePositionBase* position, CActModuleCollisionBase* collision) {
  if (position == nullptr) return;
  const float radius = CharacterCollisionRadius(collision);
  const S_VECTOR4 previous = position->PreviousPosition;
  const S_VECTOR4 current = position->Position;
  S_VECTOR4 point = current;
  S_VECTOR4 normal{};
  if (!GetActorServices().queryStageZoneAt(&previous, &current, radius, &point, &normal)) return;
  MovePushedActor(position, S_VECTOR4{point.x - current.x, point.y - current.y, point.z - current.z, 0.0f});
  // Only a CActModuleCollisionPBPrim records the contact; with another module, or null, the actor
  // is moved and nothing is marked.
  if (auto* pushed = dynamic_cast<CActModuleCollisionPBPrim*>(collision)) pushed->MarkStageContact10();
}
