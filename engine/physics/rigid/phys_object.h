#pragma once
// hxgl::CPhysObject: a collision object tied to an orientation, the base of
// every physics entity.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

// (-x, -y, -z, w): the inverse of a unit quaternion.
inline S_VECTOR4 QuatConjugate(const S_VECTOR4& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Places the object (its position operation) and then orients it; nothing
// for null.
void PlaceCollisionObject(S_CE_OBJECT* object, const S_VECTOR4* position, const S_VECTOR4* q);

class CPhysObject {
 public:
  CPhysObject() = default;
  CPhysObject(const CPhysObject&) = delete;
  CPhysObject& operator=(const CPhysObject&) = delete;

  // Slot 0.
  virtual S_VECTOR4 GetInverseOrientation() const { return inverseOrientation; }
  // Slot 1: places the collision object.
  virtual void SetPosition(const S_VECTOR4* position);
  // Slot 2: keeps the collision object's position, new orientation.
  virtual void SetOrientation(const S_VECTOR4* q);
  // Slot 3: places and orients the collision object; the inverse
  // orientation becomes the conjugate of q.
  virtual void SetTransform(const S_VECTOR4* position, const S_VECTOR4* q);
  // Slot 4: drops the reference on the collision object.
  virtual ~CPhysObject();

  S_VECTOR4 inverseOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
  S_CE_OBJECT* collisionObject = nullptr;  // counted reference
};

// Where an island put one entity of a multi-entity object: its index in
// the island's body list and its registration number in the island.
struct PhysIslandSlot {
  int32_t bodyIndex;
  int32_t registration;
};

// An object that groups several entities for the islands (a ragdoll, a
// chain). The owner allocates it from the scene allocator and lists it in
// the scene; the scene destroys it with its entities. Entities name their
// object and their slot in its table.
class CPhysMultiObject {
 public:
  CPhysMultiObject() = default;
  CPhysMultiObject(const CPhysMultiObject&) = delete;
  CPhysMultiObject& operator=(const CPhysMultiObject&) = delete;
  virtual ~CPhysMultiObject() = default;
  // Whether the islands record where they put this object's entities.
  virtual bool RegistersWithIslands() const = 0;

  PhysIslandSlot* islandSlots = nullptr;  // one per entity, owned by the object
  int32_t slotCount = 0;
  uint8_t inIsland = 0;
};

}  // namespace hxgl
