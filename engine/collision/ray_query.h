#pragma once
// The world ray query's records: what the caller asks and what it gets
// back, and the visitor through which it can skip objects.
// S_CE_WORLD::CastRay (collision_world.h) runs the query.

#include <cstdint>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

class S_CE_OBJECT;

class ICollisionObjectVisitor {
 public:
  virtual ~ICollisionObjectVisitor() = default;
  // Nonzero to have the object tested, 0 to skip it.
  virtual int32_t Visit(S_CE_OBJECT* object) = 0;
};

// Category mask modes.
inline constexpr uint8_t kCeRaySkipShared = 0;    // skip objects sharing a bit with the mask
inline constexpr uint8_t kCeRayKeepShared = 1;    // skip objects sharing no bit with it

// Whether an object of `category` is tested by a query filtering with
// `categoryMask` (0: no filter) in `maskMode`; the ray and sphere queries
// filter alike.
inline bool PassesCategoryMask(uint32_t category, uint32_t categoryMask, uint8_t maskMode) {
  if (categoryMask == 0) return true;
  const bool shares = (category & categoryMask) != 0;
  return maskMode == kCeRayKeepShared ? shares : !shares;
}

struct S_CE_RAY_QUERY {
  S_VECTOR4 hitPoint;   // output
  S_VECTOR4 hitNormal;  // output
  S_VECTOR4 origin;
  S_VECTOR4 direction;  // unit length
  // Handed unchanged to every shape's ray test (the shape ray options:
  // back-face culling, the height-field length limit); may be null.
  const S_CE_RAY_OPTIONS* rayOptions;
  uint32_t reserved;
  S_CE_OBJECT* hitObject;  // output: set only on a hit
  ICollisionObjectVisitor* visitor;  // may be null
  uint32_t categoryMask;  // 0: no filter
  float length;           // the greatest distance along the ray
  uint8_t maskMode;       // kCeRaySkipShared or kCeRayKeepShared
};

}  // namespace hxgl
