#pragma once
// hxgl::S_VECTOR4 and the vector operations.
//
//   1. The record.
//   2. Construction and w handling.
//   3. Component-wise arithmetic.
//   4. Products and measures.
//   5. Comparisons and finiteness tests.
//
// Every operation has a fixed rule for w (given with it); none enforces the
// point (w = 1) / direction (w = 0) convention, and callers that keep a
// float in w rely on three-component operations carrying it through.
// Outputs come first and are returned; in-place forms return the operand.
// Every operation reads all its inputs before writing, so outputs may alias
// inputs; the ...Copy names are kept for the callers that use them.
// Rotations of vectors are in vector_rotation.h, quaternions in
// quaternion.h, transforms by a matrix in matrix44.h.

#include <cstddef>

#include "engine/core/math/scalar_math.h"

namespace hxgl {

// --- 1. The record ---

// A point (w = 1), a direction (w = 0), a quaternion (w the scalar part) or
// an RGBA colour. Pairs of consecutive vectors are box corners {min, max}
// or segment end points.
struct alignas(16) S_VECTOR4 {
  float x;
  float y;
  float z;
  float w;
};
static_assert(sizeof(S_VECTOR4) == 16);
static_assert(alignof(S_VECTOR4) == 16);
static_assert(offsetof(S_VECTOR4, y) == 4);
static_assert(offsetof(S_VECTOR4, z) == 8);
static_assert(offsetof(S_VECTOR4, w) == 12);

// --- 2. Construction and w handling ---

S_VECTOR4* Vec4Set(S_VECTOR4* v, float x, float y, float z, float w);
// w = 0.
S_VECTOR4* Vec4Set3(S_VECTOR4* v, float x, float y, float z);
// (0, 0, 0, 1).
S_VECTOR4* Vec4Origin(S_VECTOR4* v);
// x, y, z of v; w = 0.
S_VECTOR4* Vec3ToDirection(S_VECTOR4* out, const S_VECTOR4* v);
S_VECTOR4* Vec4ClearW(S_VECTOR4* v);
// w = 0 in both vectors of pair[0..1].
S_VECTOR4* Vec4PairClearW(S_VECTOR4* pair);
S_VECTOR4* Vec4PairClearWCopy(S_VECTOR4* pair);
// segment[0] = b, segment[1] = a (the second argument is the first end
// point), both with w = 0.
S_VECTOR4* SegmentSet(S_VECTOR4* segment, const S_VECTOR4* a, const S_VECTOR4* b);

// --- 3. Component-wise arithmetic ---

// a + b, all four.
S_VECTOR4* Vec4Add(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);
S_VECTOR4* Vec4AddInPlace(S_VECTOR4* a, const S_VECTOR4* b);
// a - b, all four.
S_VECTOR4* Vec4Sub(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);
S_VECTOR4* Vec4SubCopy(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);
S_VECTOR4* Vec4SubInPlace(S_VECTOR4* a, const S_VECTOR4* b);
// v * s, all four.
S_VECTOR4* Vec4Scale(S_VECTOR4* out, const S_VECTOR4* v, float s);
S_VECTOR4* Vec4ScaleTo(S_VECTOR4* out, const S_VECTOR4* v, float s);
S_VECTOR4* Vec4MulScalar(S_VECTOR4* out, const S_VECTOR4* v, float s);
S_VECTOR4* Vec4ScaleInPlace(S_VECTOR4* v, float s);
// v.xyz * s; w = v.w.
S_VECTOR4* Vec3Scale(S_VECTOR4* out, const S_VECTOR4* v, float s);
// v * (1 / s), the reciprocal rounded once; all four. s = 0 gives non-finite
// components (callers guard).
S_VECTOR4* Vec4Div(S_VECTOR4* out, const S_VECTOR4* v, float s);
S_VECTOR4* Vec4DivTo(S_VECTOR4* out, const S_VECTOR4* v, float s);
S_VECTOR4* Vec4DivCopy(S_VECTOR4* out, const S_VECTOR4* v, float s);
// a.xyz * s + b.xyz; w = b.w.
S_VECTOR4* Vec3MulAdd(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float s);
// a + b * t, all four.
S_VECTOR4* Vec4MulAdd(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float t);
// a - b * s, all four.
S_VECTOR4* Vec4SubScaled(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float s);
// a * s + b, all four.
S_VECTOR4* Vec4ScaleAdd(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float s);
// a += b * s, all four; returns a.
S_VECTOR4* Vec4AddScaled(S_VECTOR4* a, const S_VECTOR4* b, float s);
// a * (1 - t) + b * t, all four, 1 - t rounded first.
S_VECTOR4* Vec4Lerp(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float t);
// The same blend with the end points passed the other way round:
// a * (1 - t) + b * t where a is the third argument.
S_VECTOR4* Vec4LerpCopy(S_VECTOR4* out, const S_VECTOR4* b, const S_VECTOR4* a, float t);
// (pair[0] + pair[1]) * 0.5, all four.
S_VECTOR4* Vec4Midpoint(S_VECTOR4* out, const S_VECTOR4* pair);
// (pair[0] - pair[1]) * 0.5, all four: the half extent of a {max, min} pair.
S_VECTOR4* Vec4HalfDiff(S_VECTOR4* out, const S_VECTOR4* pair);
// -v.xyz in place; w unchanged.
S_VECTOR4* Vec3Negate(S_VECTOR4* v);
// -v.xyz; w = 0.
S_VECTOR4* Vec3NegateTo(S_VECTOR4* out, const S_VECTOR4* v);
// -v.xyz; w = v.w.
S_VECTOR4* Vec3NegateKeepW(S_VECTOR4* out, const S_VECTOR4* v);
// a * b per component, all four.
S_VECTOR4* Vec4MulComponents(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);
// Exchanges the two vectors; returns a.
S_VECTOR4* Vec4Swap(S_VECTOR4* a, S_VECTOR4* b);

// --- 4. Products and measures ---

float Vec4Dot(const S_VECTOR4* a, const S_VECTOR4* b);
float Vec4DotCopy(const S_VECTOR4* a, const S_VECTOR4* b);
float Vec3Dot(const S_VECTOR4* a, const S_VECTOR4* b);
float Vec3DotCopy(const S_VECTOR4* a, const S_VECTOR4* b);
// a x b; w = 0.
S_VECTOR4* Vec3Cross(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b);
// The same product a x b, its operands passed the other way round.
S_VECTOR4* Vec3CrossOut(S_VECTOR4* out, const S_VECTOR4* b, const S_VECTOR4* a);
float Vec3Length(const S_VECTOR4* v);
// Length of a.xyz - b.xyz.
float Vec3Distance(const S_VECTOR4* a, const S_VECTOR4* b);
// v.xyz / |v.xyz| by one rounded reciprocal square root; w copied. A zero
// vector gives non-finite components.
S_VECTOR4* Vec3NormalizeW(S_VECTOR4* out, const S_VECTOR4* v);
S_VECTOR4* Vec3NormalizeInPlace(S_VECTOR4* v);
// q / |q| over all four components (quaternions). No guard.
S_VECTOR4* Vec4Normalize(S_VECTOR4* out, const S_VECTOR4* q);
S_VECTOR4* Vec4NormalizeInPlace(S_VECTOR4* q);
// Writes q / |q| into `rotation` (the rotation member of a bone transform)
// and returns true; returns false and writes nothing when |q| is below
// 1.1920929e-5 (or is not a number).
bool Vec4SafeNormalize(const S_VECTOR4* q, S_VECTOR4* rotation);
// v.xyz - n.xyz * (n . v) for a unit normal n; w = v.w.
S_VECTOR4* Vec3ProjectOntoPlane(S_VECTOR4* out, const S_VECTOR4* n, const S_VECTOR4* v);
// A unit vector perpendicular to v, w = 0. A zero vector gives (1, 0, 0, 0).
S_VECTOR4* Vec3AnyPerpendicular(S_VECTOR4* out, const S_VECTOR4* v);
// Distance from p to the infinite line through a and b (x, y, z); *t gets
// the line parameter of the nearest point (a at 0, b at 1). a = b divides
// by zero: callers pass distinct points.
float PointLineDistance(const S_VECTOR4* p, const S_VECTOR4* a, const S_VECTOR4* b, float* t);
// Unit direction, w = 0, looking along -Z at yaw 0 and pitch 0; positive yaw
// turns towards -X, positive pitch towards -Y. Angles in degrees.
S_VECTOR4* DirFromAnglesDeg(S_VECTOR4* out, float yaw, float pitch);

// --- 5. Comparisons and finiteness tests ---

// -r < c < r for each of x, y, z.
bool Vec3IsWithin(const S_VECTOR4* v, float r);
// No component is an infinity or a NaN.
bool Vec4IsFinite(const S_VECTOR4* v);
// Some component is a NaN.
bool Vec4HasNaN(const S_VECTOR4* v);

}  // namespace hxgl

// b.xyz - a.xyz; w = b.w (note the order).
hxgl::S_VECTOR4* VectorSubtract4(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* a,
                                 const hxgl::S_VECTOR4* b);
// All four components compare equal as floats: +0 equals -0, a NaN equals
// nothing.
bool EqualsVector4(const hxgl::S_VECTOR4* a, const hxgl::S_VECTOR4* b);
// Per component: hi when hi <= c, else lo when c <= lo, else c. When the
// bounds cross (lo > hi) every component becomes hi. A NaN stays NaN.
hxgl::S_VECTOR4* ClampVector4(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* v, float lo, float hi);
