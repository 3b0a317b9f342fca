#pragma once
// Small functions that build extents, segments and spheres from shape
// records for the primitive tests.

#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// The two size floats of a cylinder or capsule record: A the half height,
// B the radius.
float ShapeSizeGetA(const S_CE_CYLINDER* shape);
float ShapeSizeGetB(const S_CE_CYLINDER* shape);

// (b, a, b, 0) from the sizes a and b: (radius, half height, radius, 0).
S_VECTOR4* ShapeExtentBAB(S_VECTOR4* out, const S_CE_CYLINDER* shape);
// (r, r, r, 0).
S_VECTOR4* ShapeExtentRRR(S_VECTOR4* out, const S_CE_SPHERE* shape);

// A footprint and a vertical span: two horizontal sizes and the lower and
// upper height.
struct S_CE_SIZE_SPAN {
  float first;
  float second;
  float lower;
  float upper;
};
// (first / 2, (upper - lower) / 2, second / 2, 0).
S_VECTOR4* ShapeHalfExtent(S_VECTOR4* out, const S_CE_SIZE_SPAN* shape);

// {(f0, f1, f2, 0), (f3, f4, f5, 0)}.
S_CE_SEGMENT* PairFromPacked(S_CE_SEGMENT* out, const float packed[6]);
// {(centre.xyz, 0), radius}.
S_CE_SPHERE* SphereSet(S_CE_SPHERE* out, const S_VECTOR4* centre, float radius);

}  // namespace hxgl
