/*
 * Keeps a body's pose consistent across three holders: the motion state with the centre of mass
 * and principal axes, the entity with the fixed offset from there to the reference frame, and the
 * collision object placed at that reference frame. For a dynamic body the setters write the motion
 * state first, then derive the collision pose from it through the offset. A static body has no
 * motion state, so the same setters store the world pose in the offset fields and place the
 * collision object directly. Forces and torques only accumulate here, until the prediction uses
 * them.
 */
#include "engine/physics/rigid/phys_entity.h"

#include <new>

#include "engine/collision/collision_object.h"
#include "engine/core/math/quaternion.h"
#include "engine/physics/rigid/phys_contact_graph.h"
#include "engine/physics/rigid/phys_scene.h"

namespace hxgl {

namespace {

// The w of v is dropped first, so an offset that carries w = 1 still turns as a plain direction.
S_VECTOR4 Rotate(const S_VECTOR4& q, const S_VECTOR4& v) {
  S_VECTOR4 out;
  const S_VECTOR4 direction = {v.x, v.y, v.z, 0.0f};
  return *QuatRotateVec3(&out, &direction, &q);
}

S_VECTOR4 Product(const S_VECTOR4& a, const S_VECTOR4& b) {
  S_VECTOR4 out;
  return *QuatMul(&out, &a, &b);
}

// The reference frame's world pose of a dynamic body: position (w 0) and
// normalised rotation.
void ReferencePose(const CPhysEntity* entity, S_VECTOR4* position, S_VECTOR4* rotation) {
  const PhysMotionState* motion = entity->motion;
  const S_VECTOR4 offset = Rotate(motion->orientation, entity->localPositionOffset);
  *position = {motion->centreOfMass.x + offset.x, motion->centreOfMass.y + offset.y,
               motion->centreOfMass.z + offset.z, 0.0f};
  // The constructor stores the offset as conjugate times reference orientation, so multiplying by
  // the body orientation on the left cancels the body frame and leaves the reference orientation.
  const S_VECTOR4 rotated = Product(motion->orientation, entity->localRotationOffset);
  Vec4Normalize(rotation, &rotated);
}

}  // namespace

// --- The motion state ---

void SetBodyPose(const S_VECTOR4* position, const S_VECTOR4* orientation, CPhysEntity* entity,
                 bool push) {
  PhysMotionState* motion = entity->motion;
  if (motion == nullptr) return;
  motion->centreOfMass = {position->x, position->y, position->z, 1.0f};
  motion->orientation = *orientation;
  // The conjugate must change together with the orientation, because the energy update and the
  // constructor's offsets rotate world vectors into body axes with it.
  motion->conjugate = QuatConjugate(*orientation);
  if (push) PushCollisionPose(entity);
}

void UpdateKineticEnergy(PhysMotionState* motion, const S_VECTOR4* linear, const S_VECTOR4* angular) {
  // The old energy is saved before it is overwritten; UpdateAfterIntegration compares the two to
  // see whether energy is rising.
  motion->previousKineticEnergy = motion->kineticEnergy;
  const S_VECTOR4 body = Rotate(motion->conjugate, *angular);
  const float linearPart = 0.5f * motion->mass * Vec3Dot(linear, linear);
  // In body axes the inertia is diagonal, so three products are enough. With mass 2, speed 3,
  // moments (1, 2, 3) and body spin (0, 2, 0) the parts are 9 and 4, giving 13.
  const float angularPart = 0.5f * (body.x * (motion->inertia.x * body.x) + body.y * (motion->inertia.y * body.y) +
                                    body.z * (motion->inertia.z * body.z));
  motion->kineticEnergy = linearPart + angularPart;
}

void ComputeWriteBackPose(CPhysEntity* entity) {
  if (entity->IsStatic() || entity->motion == nullptr) return;
  S_VECTOR4 position;
  S_VECTOR4 rotation;
  ReferencePose(entity, &position, &rotation);
  // This overwrites all three scratch vectors, so the solver's velocity changes must have been
  // read out before the call.
  entity->motion->scratch[0] = position;
  entity->motion->scratch[1] = rotation;
  entity->motion->scratch[2] = QuatConjugate(rotation);
}

void PushCollisionPose(CPhysEntity* entity) {
  if (entity->motion == nullptr) return;
  S_VECTOR4 position;
  S_VECTOR4 rotation;
  ReferencePose(entity, &position, &rotation);
  PlaceCollisionObject(entity->collisionObject, &position, &rotation);
  entity->inverseOrientation = QuatConjugate(rotation);
}

// --- The entity ---

uint32_t CPhysEntity::AllocationSize(bool isStatic) {
  // Rounding up to 16 keeps the motion state behind the entity aligned for its vectors: 200 bytes
  // would become 208. The constructor uses the static size as the motion state's offset, so both
  // must come from this function.
  const uint32_t entity = (sizeof(CPhysEntity) + 15u) & ~15u;
  return isStatic ? entity : entity + static_cast<uint32_t>(sizeof(PhysMotionState));
}

CPhysEntity::CPhysEntity(const S_PHYS_ENTITY_DESC& desc)
    : linearVelocity(desc.linearVelocity),
      angularVelocity(desc.angularVelocity),
      friction(desc.friction),
      restitution(desc.restitution),
      staticFlag(desc.staticFlag) {
  // A static entity takes no pose from the description: its offsets stay zero and identity until
  // one of the setters places it.
  if (IsStatic()) return;
  const uint32_t offset = AllocationSize(true);
  // The motion state lives inside the entity's own block, so it must not be freed separately. The
  // braces zero its forces, momentum and counters.
  motion = new (reinterpret_cast<uint8_t*>(this) + offset) PhysMotionState{};
  // Negative means "use the default" in UpdateAfterIntegration. Zero would be taken literally: a
  // zero speed limit or zero damping stops all spin on the next update.
  motion->maxAngularSpeed = -1.0f;
  motion->angularDamping = -1.0f;
  motion->restEnergy = -1.0f;
  S_VECTOR4 centre = desc.position;
  S_VECTOR4 body = desc.orientation;
  if (desc.localFrame != 0) {
    body = Product(desc.orientation, desc.bodyFrame);
    const S_VECTOR4 offsetWorld = Rotate(desc.orientation, desc.centreOfMassOffset);
    centre = {desc.position.x + offsetWorld.x, desc.position.y + offsetWorld.y,
              desc.position.z + offsetWorld.z, 1.0f};
  }
  // No push yet, because the local offsets are still at their defaults. The call has to come
  // before they are computed, since they need the new conjugate.
  SetBodyPose(&centre, &body, this, false);
  motion->mass = desc.mass;
  motion->inertia = desc.inertia;
  if (desc.localFrame != 0) {
    const S_VECTOR4 fromCentre = {desc.position.x - centre.x, desc.position.y - centre.y,
                                  desc.position.z - centre.z, 0.0f};
    // Expresses the way back from the centre of mass in body axes. With identity rotations, a
    // reference point at the origin and a centre at (0, 1, 0), the offset is (0, -1, 0), and
    // ReferencePose returns to the origin.
    localPositionOffset = Rotate(motion->conjugate, fromCentre);
    localRotationOffset = Product(motion->conjugate, desc.orientation);
  }
  // Without a local frame the reference frame is the body frame: zero
  // offset and identity, exactly, rather than a product that rounds.
  motion->scratch[0] = desc.linearVelocity;
  motion->scratch[1] = desc.angularVelocity;
  // Needs the mass, inertia and conjugate set above; it gives the first step a real energy to
  // compare against.
  UpdateKineticEnergy(motion, &desc.linearVelocity, &desc.angularVelocity);
}

CPhysEntity::~CPhysEntity() { entityId = -1; }

// For a dynamic body this is the conjugate of the body frame, whereas the inverseOrientation field
// holds that of the reference frame; the two differ when there is a local frame.
S_VECTOR4 CPhysEntity::GetInverseOrientation() const {
  return motion != nullptr ? motion->conjugate : inverseOrientation;
}

S_VECTOR4 CPhysEntity::GetBodyPosition() const {
  return motion != nullptr ? motion->centreOfMass : localPositionOffset;
}

S_VECTOR4 CPhysEntity::GetBodyOrientation() const {
  return motion != nullptr ? motion->orientation : localRotationOffset;
}

// For a dynamic body the position is the centre of mass, not the reference point. The rotation
// does not change, so only the shape centre is moved and inverseOrientation stays valid.
void CPhysEntity::SetPosition(const S_VECTOR4* position) {
  if (motion == nullptr) {
    localPositionOffset = *position;
    if (collisionObject != nullptr) collisionObject->SetShapeCenter(position);
    return;
  }
  const S_VECTOR4 orientation = motion->orientation;
  SetBodyPose(position, &orientation, this, false);
  if (collisionObject == nullptr) return;
  const S_VECTOR4 offset = Rotate(motion->orientation, localPositionOffset);
  const S_VECTOR4 placed = {motion->centreOfMass.x + offset.x, motion->centreOfMass.y + offset.y,
                            motion->centreOfMass.z + offset.z, 0.0f};
  collisionObject->SetShapeCenter(&placed);
}

// A dynamic body turns about its centre of mass, so its reference point can move: with a local
// offset of (1, 0, 0), a half turn about z carries it from one side of the centre to the other.
void CPhysEntity::SetOrientation(const S_VECTOR4* q) {
  if (motion == nullptr) {
    localRotationOffset = *q;
    PlaceCollisionObject(collisionObject, &localPositionOffset, q);
    inverseOrientation = QuatConjugate(*q);
    return;
  }
  const S_VECTOR4 centre = motion->centreOfMass;
  SetBodyPose(&centre, q, this, true);
}

// For a dynamic body these are the centre of mass and the principal axes, unlike the description's
// position and orientation, which give the reference frame.
void CPhysEntity::SetTransform(const S_VECTOR4* position, const S_VECTOR4* q) {
  if (motion == nullptr) {
    localPositionOffset = *position;
    localRotationOffset = *q;
    PlaceCollisionObject(collisionObject, position, q);
    inverseOrientation = QuatConjugate(*q);
    return;
  }
  SetBodyPose(position, q, this, true);
}

void CPhysEntity::SetSleeping(bool value) {
  const uint8_t flag = value ? 1 : 0;
  if (IsStatic() || sleeping == flag) return;
  sleeping = flag;
  // The graph node mirrors the awake state, so it has to change with the flag.
  if (graphNode != nullptr) graphNode->dynamic = flag == 0 ? 1 : 0;
  if (scene != nullptr) scene->topologyChanged = 1;
  if (value) {
    if (collisionObject != nullptr) collisionObject->SetGroupBit(1);
    linearVelocity = {};
    angularVelocity = {};
  } else if (collisionObject != nullptr) {
    collisionObject->ResetGroupMask();
  }
}

// A force does not wake a sleeping body; it is simply dropped.
void CPhysEntity::AddForce(const S_VECTOR4* force) {
  if (motion == nullptr || sleeping != 0) return;
  motion->force.x += force->x;
  motion->force.y += force->y;
  motion->force.z += force->z;
}

void CPhysEntity::AddForceAtPoint(const S_VECTOR4* force, const S_VECTOR4* point) {
  if (motion == nullptr || sleeping != 0) return;
  // Every component is a float expression on its own (no contraction), so
  // the lever arm and each torque component round before they are used.
  const float rx = point->x - motion->centreOfMass.x;
  const float ry = point->y - motion->centreOfMass.y;
  const float rz = point->z - motion->centreOfMass.z;
  // The torque is the lever arm crossed with the force, added straight to the momentum without a
  // time step. A force of (0, 5, 0) applied 2 along x from the centre adds 10 about z.
  const float tx = ry * force->z - rz * force->y;
  const float ty = rz * force->x - rx * force->z;
  const float tz = rx * force->y - ry * force->x;
  motion->angularMomentum.x += tx;
  motion->angularMomentum.y += ty;
  motion->angularMomentum.z += tz;
  AddForce(force);
}

}  // namespace hxgl
