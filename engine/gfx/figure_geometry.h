#pragma once
// Small vector and matrix functions the shadow and collision code share
// with the figures. Rays and segments are pairs of float4: a ray is its
// origin and its direction, a segment its two end points a and b.

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// out = m x translation(t): out[i][j] = m[i][j] + t[j] x m[i][3] for j < 3,
// out[i][3] = m[i][3].
S_MATRIX44* MatrixMulTranslation(S_MATRIX44* out, const S_VECTOR4* t, const S_MATRIX44* m);

// The box record the collision box tests take, from two corners A and B:
// the centre (A + B) / 2, the axes x, y and z, and the corner offset
// A - centre (no absolute value taken); every w is 0.
S_VECTOR4* BoxFromCorners(const S_VECTOR4 corners[2], S_VECTOR4 out[5]);

// Rows: normalize(up x forward), normalize(forward x row 0) (w 0 both),
// forward and position with their own w.
S_MATRIX44* MakeBasisMatrix(const S_VECTOR4* up, const S_VECTOR4* forward,
                            const S_VECTOR4* position, S_MATRIX44* out);

// Transforms the ray in place: the origin as a point (w 1), the direction
// as a direction (w 0), then normalises the direction.
S_VECTOR4* TransformRay(const S_MATRIX44* m, S_VECTOR4 ray[2]);

// The point of the ray (unit direction) nearest `point`: the origin when it
// lies behind.
S_VECTOR4* ClosestPointOnRay(const S_VECTOR4 ray[2], const S_VECTOR4* point, S_VECTOR4* out);

// t = dot(point - a, b - a) / |b - a|^2, and a + t (b - a), not clamped.
float LineParameter(const S_VECTOR4 segment[2], const S_VECTOR4* point);
S_VECTOR4* ClosestPointOnLine(const S_VECTOR4 segment[2], const S_VECTOR4* point, S_VECTOR4* out);

}  // namespace hxgl
