#pragma once
// CollisionShape: the body each particle of a colliding group registers
// with the effect collision handler: a box, a sphere, two capsule variants
// or none, with its sizes, its matrix and a new pose. The bytes from +16
// are the transform record handed to the handler.
//
// Layouts (after the header): 0 box +16 position, +32 three rotation rows,
// +80 three half extents; 1 sphere +16 position, +32 radius; 2, 3 capsule
// +16 position, +32 axis, +48 radius, +52 length; 4 none +16 one size.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

inline constexpr uint32_t kCollisionShapeKinds = 5;

enum COLLISION_SHAPE_KIND_ID : int32_t {
  COLLISION_SHAPE_BOX,
  COLLISION_SHAPE_SPHERE,
  COLLISION_SHAPE_CAPSULE,
  COLLISION_SHAPE_CAPSULE_B,
  COLLISION_SHAPE_NONE,
};

struct CollisionShapeRow {
  int32_t (*SizeCount)(const uint8_t* node);
  float (*Size)(const uint8_t* node, int32_t i);
  void (*GetMatrix)(const uint8_t* node, S_MATRIX44* out);
  void (*SetPose)(uint8_t* node, const S_MATRIX44* pose);
  // The handler's shape for the transform record; 0 when nothing was
  // registered (kind 4, or no handler installed).
  uint32_t (*Register)(uint8_t* node);
};

extern const CollisionShapeRow CollisionShapeTable[kCollisionShapeKinds];

// The node bytes of a kind (header included); 0 for a kind outside the
// table.
uint32_t CollisionShapeNodeSize(int32_t kind);
// A group's collision information holds its shape node at this offset.
inline constexpr uint32_t kCollisionInfoShape = 16;

}  // namespace hxgl
