#pragma once
// The particle slots that the init program's placement operations and the
// motion, force, rotation and region nodes read and write, through the
// group's slot table. A slot the group's particles
// lack reads as zero (matrices as the identity, the owner as none) and
// takes no writes, so a node never reaches outside a record.

#include <cstdint>
#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/effect/effect_node_fields.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

// The slots by name; a slot the init program fills at birth from another
// source than the one its name says carries that use too.
enum PARTICLE_BEHAVIOUR_SLOT_ID : uint32_t {
  SLOT_AGE = 3,
  SLOT_SPAWN_VALUE_B = 4,
  SLOT_PLACED_ORIENTATION = 5,  // the world matrix at birth
  SLOT_PLACED_POSITION = 6,     // the world position at birth
  SLOT_ORIENTATION = 7,         // the local matrix at birth
  SLOT_INVERSE_ORIENTATION = 8,
  SLOT_MOTION_POSITION = 9,     // the local position at birth
  SLOT_VELOCITY = 10,
  SLOT_ANGULAR_VELOCITY = 11,   // the direction shape's sample at birth
  SLOT_PARENT_FRAME = 12,
  SLOT_ROTATION = 13,
  SLOT_SCALED_VECTOR = 14,
  SLOT_PIVOT = 15,              // a scaled template offset at birth
  SLOT_INERTIA = 16,            // a scaled template velocity at birth
  SLOT_EXTRA_FRAME = 18,        // the inverse spawn rotation at birth
  SLOT_OWNER_OBJECT = 27,
  SLOT_MASS = 28,               // spawner value A at birth
  SLOT_DRAG = 29,
  SLOT_STRENGTH = 30,
  SLOT_PLACED_SIZE_X = 33,      // the first scaled template value at birth
  SLOT_PLACED_SIZE_Y = 34,
  SLOT_SPAWN_ANGLE = 40,
  SLOT_ONE = 41,
  SLOT_BASE_SIZE_X = 61,
  SLOT_BASE_SIZE_Y = 62,
};

// The owner object's matrices.
inline constexpr uint32_t kOwnerWorldMatrix = 16;
inline constexpr uint32_t kOwnerSecondMatrix = 80;

inline float SlotFloat(const ParticleGroup* group, Particle* particle, uint32_t slot) {
  const uint8_t* at = SlotField(group, particle, slot);
  return at != nullptr ? NodeFloat(at, 0) : 0.0f;
}
inline void SetSlotFloat(const ParticleGroup* group, Particle* particle, uint32_t slot, float value) {
  uint8_t* at = SlotField(group, particle, slot);
  if (at != nullptr) SetNodeFloat(at, 0, value);
}
inline S_VECTOR4 SlotVector(const ParticleGroup* group, Particle* particle, uint32_t slot) {
  const uint8_t* at = SlotField(group, particle, slot);
  return at != nullptr ? LoadVector(at) : S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
}
inline void SetSlotVector(const ParticleGroup* group, Particle* particle, uint32_t slot, const S_VECTOR4& v) {
  uint8_t* at = SlotField(group, particle, slot);
  if (at != nullptr) StoreVector(at, v);
}
inline S_MATRIX44 SlotMatrix(const ParticleGroup* group, Particle* particle, uint32_t slot) {
  const uint8_t* at = SlotField(group, particle, slot);
  return at != nullptr ? LoadMatrix(at) : IdentityMatrix();
}
inline void SetSlotMatrix(const ParticleGroup* group, Particle* particle, uint32_t slot, const S_MATRIX44& m) {
  uint8_t* at = SlotField(group, particle, slot);
  if (at != nullptr) StoreMatrix(at, m);
}
// The particle's owner object, or null.
inline const uint8_t* SlotOwner(const ParticleGroup* group, Particle* particle) {
  const uint8_t* at = SlotField(group, particle, SLOT_OWNER_OBJECT);
  const uint8_t* owner = nullptr;
  if (at != nullptr) std::memcpy(&owner, at, sizeof(owner));
  return owner;
}
// One of the owner's matrices; the identity without an owner.
inline S_MATRIX44 OwnerMatrix(const ParticleGroup* group, Particle* particle, uint32_t at) {
  const uint8_t* owner = SlotOwner(group, particle);
  return owner != nullptr ? LoadMatrix(owner + at) : IdentityMatrix();
}

}  // namespace hxgl
