/*
 * Reads sizes from shape records and fills the caller's extent, segment or sphere, returning the
 * same pointer so that a call can sit inside an expression.
 */
#include "engine/collision/pairs/shape_record_functions.h"

namespace hxgl {

float ShapeSizeGetA(const S_CE_CYLINDER* shape) { return shape->halfHeight; }

float ShapeSizeGetB(const S_CE_CYLINDER* shape) { return shape->radius; }

S_VECTOR4* ShapeExtentBAB(S_VECTOR4* out, const S_CE_CYLINDER* shape) {
  const float a = ShapeSizeGetA(shape);
  const float b = ShapeSizeGetB(shape);
  *out = {b, a, b, 0.0f};
  return out;
}

S_VECTOR4* ShapeExtentRRR(S_VECTOR4* out, const S_CE_SPHERE* shape) {
  *out = {shape->radius, shape->radius, shape->radius, 0.0f};
  return out;
}

// A span from 2 to 5 gives a vertical half extent of 1.5; upper must not be below lower, or it
// turns negative.
S_VECTOR4* ShapeHalfExtent(S_VECTOR4* out, const S_CE_SIZE_SPAN* shape) {
  *out = {shape->first * 0.5f, (shape->upper - shape->lower) * 0.5f, shape->second * 0.5f, 0.0f};
  return out;
}

S_CE_SEGMENT* PairFromPacked(S_CE_SEGMENT* out, const float packed[6]) {
  *out = {{packed[0], packed[1], packed[2], 0.0f}, {packed[3], packed[4], packed[5], 0.0f}};
  return out;
}

S_CE_SPHERE* SphereSet(S_CE_SPHERE* out, const S_VECTOR4* centre, float radius) {
  // The caller's w is dropped.
  out->centre = {centre->x, centre->y, centre->z, 0.0f};
  out->radius = radius;
  return out;
}

}  // namespace hxgl
