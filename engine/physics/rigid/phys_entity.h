#pragma once
// hxgl::CPhysObject and hxgl::CPhysEntity: a rigid body of a physics scene
// bound to one collision object, and the motion state of a dynamic body.
//
//   1. The motion state and its pose operations.
//   2. The entity and its description.
//
// A static entity is placed by its owner; a dynamic one carries a motion
// state (centre-of-mass pose, inertia, mass, forces, rest counters) in the
// same block, right after the entity. The collision object always sits
// where the body's reference frame is, so the collision world sees the
// body.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/physics/rigid/phys_object.h"
#include "engine/physics/rigid/phys_pooled_list.h"

namespace hxgl {

class S_CE_OBJECT;
class CPhysScene;
class CPhysEntity;
struct PhysGraphNode;

// --- 1. The motion state ---

struct PhysMotionState {
  S_VECTOR4 centreOfMass;     // w = 1
  S_VECTOR4 orientation;      // body frame (principal axes) in world space
  S_VECTOR4 conjugate;        // (-x, -y, -z, w) of the orientation
  S_VECTOR4 inertia;          // principal moments, x, y, z used
  S_VECTOR4 force;            // accumulated force, cleared by the prediction
  S_VECTOR4 angularMomentum;  // world axes; torques accumulate here
  // Before the solve: linear then angular velocity; after it the unbiased
  // and biased velocity changes; after the integration the write-back pose
  // (position, rotation, its conjugate).
  S_VECTOR4 scratch[3];
  float mass;
  float maxAngularSpeed;      // negative: 8 pi
  float angularDamping;       // negative: 0.99
  float kineticEnergy;
  float previousKineticEnergy;
  float restEnergy;           // per unit mass; negative: 0.005
  float quadraticDrag;
  float quadraticDragThreshold;
  float linearDrag;
  float linearDragThreshold;
  uint8_t lowEnergyCounter;   // 0..6
  uint8_t risingEnergyCounter;
};

// Centre of mass = (position, 1), orientation, conjugate; with `push` the
// collision object is re-placed at once (PushCollisionPose).
void SetBodyPose(const S_VECTOR4* position, const S_VECTOR4* orientation, CPhysEntity* entity,
                 bool push);
// previous energy = energy; energy = m v.v / 2 + (w_b . (I o w_b)) / 2 with
// w_b the angular velocity in body axes.
void UpdateKineticEnergy(PhysMotionState* motion, const S_VECTOR4* linear, const S_VECTOR4* angular);
// The reference frame's pose into the scratch block: position (w 0),
// rotation, its conjugate. Nothing for a static entity.
void ComputeWriteBackPose(CPhysEntity* entity);
// The same pose handed to the collision object (position, then
// orientation); the entity's inverse orientation becomes the conjugate.
void PushCollisionPose(CPhysEntity* entity);

// --- 2. The entity ---

struct S_PHYS_ENTITY_DESC {
  S_VECTOR4 position;          // the reference point
  S_VECTOR4 orientation;       // the reference frame
  S_VECTOR4 centreOfMassOffset;  // in the reference frame (local-frame flag)
  S_VECTOR4 bodyFrame;           // principal axes in the reference frame (local-frame flag)
  S_VECTOR4 linearVelocity;
  S_VECTOR4 angularVelocity;
  S_VECTOR4 inertia;           // principal moments; w not read
  float mass;
  float friction;
  float restitution;
  int32_t staticFlag;          // non-zero: static
  // The caller's reference passes to the scene; the entity takes one more.
  S_CE_OBJECT* collisionObject;
  uint8_t localFrame;
};

class CPhysEntity : public CPhysObject {
 public:
  // Bytes of a static and of a dynamic entity (the motion state follows
  // the entity in the same block).
  static uint32_t AllocationSize(bool isStatic);

  // Builds in a block of AllocationSize(desc.staticFlag != 0) bytes; a
  // dynamic entity constructs its motion state behind itself.
  explicit CPhysEntity(const S_PHYS_ENTITY_DESC& desc);
  ~CPhysEntity() override;

  S_VECTOR4 GetInverseOrientation() const override;
  void SetPosition(const S_VECTOR4* position) override;
  void SetOrientation(const S_VECTOR4* q) override;
  void SetTransform(const S_VECTOR4* position, const S_VECTOR4* q) override;

  // Puts a dynamic entity to sleep or wakes it; nothing for a static one or
  // when the flag already has the value.
  void SetSleeping(bool sleeping);
  // Accumulate a force (at a world point: also its torque about the centre
  // of mass). Nothing for a static or sleeping entity.
  void AddForce(const S_VECTOR4* force);
  void AddForceAtPoint(const S_VECTOR4* force, const S_VECTOR4* point);

  bool IsStatic() const { return staticFlag != 0; }
  bool IsAwakeDynamic() const { return staticFlag == 0 && sleeping == 0; }
  // The world position: the centre of mass of a dynamic entity, the stored
  // world position of a static one.
  S_VECTOR4 GetBodyPosition() const;
  S_VECTOR4 GetBodyOrientation() const;

  int32_t disabled = 0;  // non-zero: never in a pair
  S_VECTOR4 linearVelocity = {};
  S_VECTOR4 angularVelocity = {};
  // Static: world position and orientation. Dynamic: the reference frame
  // relative to the body frame.
  S_VECTOR4 localPositionOffset = {};
  S_VECTOR4 localRotationOffset = {0.0f, 0.0f, 0.0f, 1.0f};
  float friction = 0.0f;
  float restitution = 0.0f;
  float meanExtent = 0.0f;
  int32_t staticFlag = 0;  // 2 keeps the entity out of contact building
  int32_t entityId = 0;
  uint32_t collisionMask = 0;
  int32_t globalBodyIndex = 0;
  int16_t contactCount = 0;
  int16_t contactDepth = 0x7fff;
  int16_t farContactStreak = 0;
  PhysGraphNode* graphNode = nullptr;
  CPhysScene* scene = nullptr;
  PhysMotionState* motion = nullptr;  // null for a static entity
  CPhysPooledList<CPhysEntity*>::Node* listNode = nullptr;
  int32_t solverWords[2] = {0, -1};
  CPhysMultiObject* physicsObject = nullptr;  // the group it belongs to, if any
  int32_t physicsObjectSlot = 0;              // its entry in the group's slot table
  uint8_t sleeping = 0;
  uint8_t poseLocked = 0;
  uint8_t farContact = 0;
  uint8_t contactResponse = 1;
};

}  // namespace hxgl
