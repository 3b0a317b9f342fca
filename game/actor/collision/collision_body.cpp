/*
 * Keeps a CollisionBody's description in step with its object in the collision world. The
 * description (kind, shape, class, dims) exists without an object; EnsureCollisionBodyObject
 * builds one from it, and releasing the object leaves the description for the next build. Kind,
 * shape and dims must therefore be set before the object is created. Size changes reach an
 * existing object directly, mask changes wait on the dirty flag, and lastAngles tells whether a
 * rotation needs sending.
 */
#include "game/actor/collision/collision_body.h"

#include <cmath>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/act_module_status_base.h"

namespace {

constexpr uint32_t kExcludeMasks[10] = {482, 2034, 1970, 4079, 1954, 1890, 34, 2018, 4074, 4094};
constexpr uint32_t kExcludeAll = 4095;
// cos 38 degrees, the steepest slope a standing capsule meets at its foot.
constexpr double kStepSlopeAngle = 0.6632251143455505;

bool BodyHasObject(const CollisionBody* body) { return body->id >= 0 && body->id < kCollisionIdCount; }

bool AngleDiffers(float a, float b) { return std::fabs(a - b) > hxgl::kSmallLength; }
bool AngleOffZero(float a) { return a < -hxgl::kSmallLength || a > hxgl::kSmallLength; }

}  // namespace

uint32_t ExcludeMaskOfClass(int32_t collisionClass) {
  // A class outside the table, such as the -1 of a reset body, gets all twelve mask bits.
  if (collisionClass < 0 || collisionClass >= 10) return kExcludeAll;
  return kExcludeMasks[collisionClass];
}

void ReleaseCollisionBody(CollisionBody* body) {
  if (BodyHasObject(body)) QueueCollisionRelease(body->id);
  body->id = -1;
  // A full turn in all three angles marks them as never sent; BodyAnglesChanged looks for exactly
  // this.
  for (float& angle : body->lastAngles) angle = hxgl::kTwoPi;
}

int32_t ResetCollisionBody(CollisionBody* body) {
  ReleaseCollisionBody(body);
  body->kind = -1;
  body->shapeType = kBodyShapeNone;
  body->collisionClass = -1;
  return -1;
}

void AdjustCapsuleForStep(CollisionBody* body) {
  if (body->shapeType != kBodyShapeCapsule || body->kind != kBodyKindCharacter) return;
  const float a = static_cast<float>(std::cos(kStepSlopeAngle));
  const float radius = body->dims[0];
  const float lift = (1.0f - a) * radius / a;
  body->dims[2] = lift;
  body->dims[1] = (body->dims[1] - 2.0f * radius - lift) * 0.5f;
}

void SetCollisionBodyDims(CollisionBody* body, float d0, float d1, float d2) {
  body->dims[0] = d0;
  body->dims[1] = d1;
  body->dims[2] = d2;
  // Tests kind and shape, so both must be set before the dims. The values are stored even without
  // an object, for use when one is built.
  AdjustCapsuleForStep(body);
  if (!BodyHasObject(body)) return;
  const float* d = body->dims;
  hxgl::S_VECTOR4 size{0.0f, 0.0f, 0.0f, 0.0f};
  switch (body->shapeType) {
    case kBodyShapeBox: size = {d[0], d[1], d[2], 0.0f}; break;
    case kBodyShapeSphere: size = {d[0], d[0], d[0], 0.0f}; break;
    case kBodyShapeCapsule: size = {d[0], d[1], d[0], 0.0f}; break;
    default: break;
  }
  SetCollisionShapeSize(body->id, &size);
}

// A changed class reaches the object only if dirty is set. Without an object the flag stays set
// for later.
void ApplyCollisionBodyMask(CollisionBody* body) {
  if (!BodyHasObject(body) || body->dirty == 0) return;
  SetCollisionExcludeMask(body->id, ExcludeMaskOfClass(body->collisionClass) & 0xFFFu);
  body->dirty = 0;
}

// `centre` counts only at creation: an existing object is returned where it stands. A failed
// creation leaves id unchanged, so a later call tries again.
int32_t EnsureCollisionBodyObject(CollisionBody* body, const hxgl::S_VECTOR4* centre) {
  if (BodyHasObject(body)) return body->id;
  const hxgl::S_VECTOR4 at = centre != nullptr ? *centre : hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  const float* d = body->dims;
  int32_t id = -1;
  switch (body->shapeType) {
    case kBodyShapeBox: {
      hxgl::S_ORIENTED_BOX box{};
      box.centre = at;
      box.axis_x = {1.0f, 0.0f, 0.0f, 0.0f};
      box.axis_y = {0.0f, 1.0f, 0.0f, 0.0f};
      box.axis_z = {0.0f, 0.0f, 1.0f, 0.0f};
      box.half_extents = {d[0], d[1], d[2], 0.0f};
      id = AddCollisionBox(&box, body->kind, 0);
      break;
    }
    case kBodyShapeSphere: {
      const hxgl::S_CE_SPHERE sphere{at, d[0]};
      id = AddCollisionSphere(&sphere, body->kind, 0);
      break;
    }
    case kBodyShapeCapsule: {
      // Stands upright along y; the half length comes before the radius, the reverse of their
      // order in dims.
      const hxgl::S_CE_CYLINDER capsule{at, {0.0f, 1.0f, 0.0f, 0.0f}, d[1], d[0]};
      id = AddCollisionCapsule(&capsule, body->kind, 0);
      break;
    }
    default: return -1;
  }
  if (id < 0) return -1;
  // Stored before the mask is applied, because ApplyCollisionBodyMask does nothing for a body
  // without an id. Dirty is forced so that a new object gets its mask.
  body->id = id;
  SetCollisionKind(id, body->kind);
  SetCollisionOwner(id, static_cast<uint16_t>(body->actorIndex));
  body->dirty = 1;
  ApplyCollisionBodyMask(body);
  return id;
}

float CollisionBodyHeight(const CollisionBody* body) {
  const float* d = body->dims;
  switch (body->shapeType) {
    case kBodyShapeBox: return 2.0f * d[1];
    case kBodyShapeSphere: return 2.0f * d[0];
    // dims[1] is half the straight part and each cap adds one radius.
    case kBodyShapeCapsule: return 2.0f * (d[0] + d[1]);
    default: return 0.0f;
  }
}

float CollisionBodyHalfHeight(const CollisionBody* body, uint32_t flags) {
  if ((flags & kCollisionRaiseBody) == 0) return 0.0f;
  return CollisionBodyHeight(body) * 0.5f;
}

// Only yaw turns the offset, so its height part is unchanged by the actor's heading. `status` must
// not be null.
hxgl::S_VECTOR4 ComputeBodyCentre(const hxgl::S_VECTOR4* source, CActModuleStatusBase* status, float yaw) {
  const hxgl::S_VECTOR4 offset{status->GetShapeParam0(), status->GetShapeParam1(), status->GetShapeParam2(), 0.0f};
  hxgl::S_MATRIX44 turn;
  hxgl::MatrixRotationY(&turn, yaw);
  hxgl::S_VECTOR4 turned;
  hxgl::Vec3TransformNormal(&turned, &turn, &offset);
  return {source->x + turned.x, source->y + turned.y, source->z + turned.z, source->w};
}

// Only compares; lastAngles isn't updated here. Once angles have been sent, a sphere never needs
// new ones.
bool BodyAnglesChanged(const CollisionBody* body, const hxgl::S_VECTOR4* angles) {
  const float* last = body->lastAngles;
  // Angles never sent go out whatever the shape, so a new object starts
  // with its actor's rotation.
  if (last[0] == hxgl::kTwoPi && last[1] == hxgl::kTwoPi && last[2] == hxgl::kTwoPi) return true;
  switch (body->shapeType) {
    case kBodyShapeBox:
      return AngleDiffers(angles->x, last[0]) || AngleDiffers(angles->y, last[1]) || AngleDiffers(angles->z, last[2]);
    case kBodyShapeCapsule:
      if (AngleDiffers(angles->x, last[0]) || AngleDiffers(angles->z, last[2])) return true;
      // Turning an upright capsule about its own axis changes nothing, so yaw counts only when it
      // is tilted: yaw 0 to 1 gives false with x and z at 0, but true with x at 0.2.
      return (AngleOffZero(angles->x) || AngleOffZero(angles->z)) && AngleDiffers(angles->y, last[1]);
    default: return false;
  }
}
