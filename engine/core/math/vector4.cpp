// Vector operations.
//
//   1. Construction and w handling.
//   2. Component-wise arithmetic.
//   3. Products and measures.
//   4. Comparisons and finiteness tests.
//
// Each function builds its result in a local and stores it last, which is
// what lets every output alias an input. Where a value is said to be rounded
// to single precision it is a float local; the house flags keep the compiler
// from fusing or widening the arithmetic in between.

#include "engine/core/math/vector4.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"

namespace hxgl {

// --- 1. Construction and w handling ---

S_VECTOR4* Vec4Set(S_VECTOR4* v, float x, float y, float z, float w) {
  *v = {x, y, z, w};
  return v;
}

S_VECTOR4* Vec4Set3(S_VECTOR4* v, float x, float y, float z) {
  *v = {x, y, z, 0.0f};
  return v;
}

S_VECTOR4* Vec4Origin(S_VECTOR4* v) {
  *v = {0.0f, 0.0f, 0.0f, 1.0f};
  return v;
}

S_VECTOR4* Vec3ToDirection(S_VECTOR4* out, const S_VECTOR4* v) {
  *out = {v->x, v->y, v->z, 0.0f};
  return out;
}

S_VECTOR4* Vec4ClearW(S_VECTOR4* v) {
  v->w = 0.0f;
  return v;
}

S_VECTOR4* Vec4PairClearW(S_VECTOR4* pair) {
  pair[0].w = 0.0f;
  pair[1].w = 0.0f;
  return pair;
}

S_VECTOR4* Vec4PairClearWCopy(S_VECTOR4* pair) { return Vec4PairClearW(pair); }

S_VECTOR4* SegmentSet(S_VECTOR4* segment, const S_VECTOR4* a, const S_VECTOR4* b) {
  // Both ends are copied before either is stored, so passing &segment[0] and &segment[1] as a and
  // b exchanges the two end points in place.
  const S_VECTOR4 first = {b->x, b->y, b->z, 0.0f};
  const S_VECTOR4 second = {a->x, a->y, a->z, 0.0f};
  segment[0] = first;
  segment[1] = second;
  return segment;
}

// --- 2. Component-wise arithmetic ---

S_VECTOR4* Vec4Add(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  *out = {a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
  return out;
}

S_VECTOR4* Vec4AddInPlace(S_VECTOR4* a, const S_VECTOR4* b) { return Vec4Add(a, a, b); }

S_VECTOR4* Vec4Sub(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  *out = {a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
  return out;
}

S_VECTOR4* Vec4SubCopy(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  return Vec4Sub(out, a, b);
}

S_VECTOR4* Vec4SubInPlace(S_VECTOR4* a, const S_VECTOR4* b) { return Vec4Sub(a, a, b); }

S_VECTOR4* Vec4Scale(S_VECTOR4* out, const S_VECTOR4* v, float s) {
  *out = {v->x * s, v->y * s, v->z * s, v->w * s};
  return out;
}

S_VECTOR4* Vec4ScaleTo(S_VECTOR4* out, const S_VECTOR4* v, float s) { return Vec4Scale(out, v, s); }

S_VECTOR4* Vec4MulScalar(S_VECTOR4* out, const S_VECTOR4* v, float s) {
  return Vec4Scale(out, v, s);
}

S_VECTOR4* Vec4ScaleInPlace(S_VECTOR4* v, float s) { return Vec4Scale(v, v, s); }

S_VECTOR4* Vec3Scale(S_VECTOR4* out, const S_VECTOR4* v, float s) {
  *out = {v->x * s, v->y * s, v->z * s, v->w};
  return out;
}

S_VECTOR4* Vec4Div(S_VECTOR4* out, const S_VECTOR4* v, float s) {
  // One division and four multiplications, so a component can differ in its last bit from a direct
  // v / s. With s = 0 the reciprocal is infinite: a component of 2 becomes infinity and a
  // component of 0 becomes NaN.
  const float r = 1.0f / s;
  return Vec4Scale(out, v, r);
}

S_VECTOR4* Vec4DivTo(S_VECTOR4* out, const S_VECTOR4* v, float s) { return Vec4Div(out, v, s); }

S_VECTOR4* Vec4DivCopy(S_VECTOR4* out, const S_VECTOR4* v, float s) { return Vec4Div(out, v, s); }

// The factor applies to a here but to b in Vec4MulAdd, so the two are not interchangeable. With
// a.x = 2, b.x = 5 and a factor of 3 this gives 11, while Vec4MulAdd gives 17.
S_VECTOR4* Vec3MulAdd(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float s) {
  *out = {a->x * s + b->x, a->y * s + b->y, a->z * s + b->z, b->w};
  return out;
}

S_VECTOR4* Vec4MulAdd(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float t) {
  *out = {a->x + b->x * t, a->y + b->y * t, a->z + b->z * t, a->w + b->w * t};
  return out;
}

S_VECTOR4* Vec4SubScaled(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float s) {
  *out = {a->x - b->x * s, a->y - b->y * s, a->z - b->z * s, a->w - b->w * s};
  return out;
}

S_VECTOR4* Vec4ScaleAdd(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float s) {
  *out = {a->x * s + b->x, a->y * s + b->y, a->z * s + b->z, a->w * s + b->w};
  return out;
}

S_VECTOR4* Vec4AddScaled(S_VECTOR4* a, const S_VECTOR4* b, float s) { return Vec4MulAdd(a, a, b, s); }

S_VECTOR4* Vec4Lerp(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b, float t) {
  // Weighting both ends makes t = 1 return finite inputs as exactly b, which a + (b - a) * t can
  // miss through rounding. t is not clamped: with a.x = 0 and b.x = 10, t = 1.5 extrapolates to
  // 15.
  const float u = 1.0f - t;
  *out = {a->x * u + b->x * t, a->y * u + b->y * t, a->z * u + b->z * t, a->w * u + b->w * t};
  return out;
}

S_VECTOR4* Vec4LerpCopy(S_VECTOR4* out, const S_VECTOR4* b, const S_VECTOR4* a, float t) {
  // t = 0 therefore yields the third argument and t = 1 the second.
  return Vec4Lerp(out, a, b, t);
}

S_VECTOR4* Vec4Midpoint(S_VECTOR4* out, const S_VECTOR4* pair) {
  const S_VECTOR4& a = pair[0];
  const S_VECTOR4& b = pair[1];
  // Two points with w = 1 give a midpoint with w = 1. The sum is taken before halving, so it
  // overflows to infinity when two components of the same sign are each above about 1.7e38.
  const S_VECTOR4 sum = {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
  return Vec4Scale(out, &sum, 0.5f);
}

S_VECTOR4* Vec4HalfDiff(S_VECTOR4* out, const S_VECTOR4* pair) {
  const S_VECTOR4& a = pair[0];
  const S_VECTOR4& b = pair[1];
  // The sign follows the order of the pair: a component of 3 then -1 gives 2, but -1 then 3 gives
  // -2. Equal w values cancel to 0, so two points yield a direction.
  const S_VECTOR4 diff = {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
  return Vec4Scale(out, &diff, 0.5f);
}

S_VECTOR4* Vec3Negate(S_VECTOR4* v) {
  *v = {-v->x, -v->y, -v->z, v->w};
  return v;
}

S_VECTOR4* Vec3NegateTo(S_VECTOR4* out, const S_VECTOR4* v) {
  *out = {-v->x, -v->y, -v->z, 0.0f};
  return out;
}

S_VECTOR4* Vec3NegateKeepW(S_VECTOR4* out, const S_VECTOR4* v) {
  *out = {-v->x, -v->y, -v->z, v->w};
  return out;
}

S_VECTOR4* Vec4MulComponents(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  *out = {a->x * b->x, a->y * b->y, a->z * b->z, a->w * b->w};
  return out;
}

S_VECTOR4* Vec4Swap(S_VECTOR4* a, S_VECTOR4* b) {
  // The temporary also makes swapping a vector with itself harmless. The returned a holds what b
  // held before.
  const S_VECTOR4 t = *a;
  *a = *b;
  *b = t;
  return a;
}

// --- 3. Products and measures ---

float Vec4Dot(const S_VECTOR4* a, const S_VECTOR4* b) {
  // w takes part, as quaternions need; two points with w = 1 come out 1 larger than with Vec3Dot.
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float Vec4DotCopy(const S_VECTOR4* a, const S_VECTOR4* b) { return Vec4Dot(a, b); }

float Vec3Dot(const S_VECTOR4* a, const S_VECTOR4* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}

float Vec3DotCopy(const S_VECTOR4* a, const S_VECTOR4* b) { return Vec3Dot(a, b); }

S_VECTOR4* Vec3Cross(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x, 0.0f};
  return out;
}

S_VECTOR4* Vec3CrossOut(S_VECTOR4* out, const S_VECTOR4* b, const S_VECTOR4* a) {
  // A cross product changes sign when its operands are exchanged, so the forwarding must keep a
  // first.
  return Vec3Cross(out, a, b);
}

// The squares are summed in single precision, so a component above about 1.8e19 makes the length
// infinite, and very tiny ones underflow to 0.
float Vec3Length(const S_VECTOR4* v) { return std::sqrt(Vec3Dot(v, v)); }

float Vec3Distance(const S_VECTOR4* a, const S_VECTOR4* b) {
  const S_VECTOR4 d = {a->x - b->x, a->y - b->y, a->z - b->z, 0.0f};
  return Vec3Length(&d);
}

S_VECTOR4* Vec3NormalizeW(S_VECTOR4* out, const S_VECTOR4* v) {
  // For (3, 0, 4) the squares sum to 25, r is 0.2 and the result is (0.6, 0, 0.8). Callers must
  // rule out a zero vector, since 0 times an infinite r is NaN.
  const float r = RecipSqrtF(Vec3Dot(v, v));
  *out = {v->x * r, v->y * r, v->z * r, v->w};
  return out;
}

S_VECTOR4* Vec3NormalizeInPlace(S_VECTOR4* v) { return Vec3NormalizeW(v, v); }

S_VECTOR4* Vec4Normalize(S_VECTOR4* out, const S_VECTOR4* q) {
  // There is no test for a zero q; Vec4SafeNormalize is the form that refuses one.
  const float squares = Vec4Dot(q, q);
  const float r = RecipSqrtF(squares);
  return Vec4Scale(out, q, r);
}

S_VECTOR4* Vec4NormalizeInPlace(S_VECTOR4* q) { return Vec4Normalize(q, q); }

bool Vec4SafeNormalize(const S_VECTOR4* q, S_VECTOR4* rotation) {
  const float length = std::sqrt(Vec4Dot(q, q));
  // Written so that a NaN length is refused too.
  if (!(length >= kSmallLength)) return false;
  // The length test comes first so that the reciprocal stays finite; after a refusal the caller's
  // rotation keeps its earlier value.
  Vec4Scale(rotation, q, 1.0f / length);
  return true;
}

S_VECTOR4* Vec3ProjectOntoPlane(S_VECTOR4* out, const S_VECTOR4* n, const S_VECTOR4* v) {
  // d is the signed length of v along n, which is right only for a unit n. With n = (0, 0, 1) and
  // v = (3, 4, 5), d is 5 and the result (3, 4, 0); an n twice as long would give z = 5 - 2 * 10 =
  // -15.
  const float d = Vec3Dot(n, v);
  *out = {v->x - n->x * d, v->y - n->y * d, v->z - n->z * d, v->w};
  return out;
}

S_VECTOR4* Vec3AnyPerpendicular(S_VECTOR4* out, const S_VECTOR4* v) {
  const float ax = std::fabs(v->x);
  const float ay = std::fabs(v->y);
  const float az = std::fabs(v->z);
  // Drop the smallest component and turn the other two by a quarter turn in
  // their plane; that pair is never both zero unless v is.
  S_VECTOR4 p;
  // The mixed strict and loose comparisons settle ties so that one branch is taken. For (1, 2, 3)
  // x is smallest and p = (0, 3, -2), whose dot product with v is 6 - 6 = 0.
  if (ay > ax && ax <= az) {
    p = {0.0f, v->z, -v->y, 0.0f};
  } else if (ay <= ax && ay < az) {
    p = {-v->z, 0.0f, v->x, 0.0f};
  } else {
    // Also takes the case of three equal magnitudes: (1, 1, 1) gives (1, -1, 0).
    p = {v->y, -v->x, 0.0f, 0.0f};
  }
  const float squares = Vec3Dot(&p, &p);
  // True for a zero v and for components so small that their squares underflow. Without this exit
  // the reciprocal root would be infinite and the zeros in p would turn into NaN.
  if (squares == 0.0f) {
    *out = {1.0f, 0.0f, 0.0f, 0.0f};
    return out;
  }
  const float r = RecipSqrtF(squares);
  *out = {p.x * r, p.y * r, p.z * r, 0.0f};
  return out;
}

float PointLineDistance(const S_VECTOR4* p, const S_VECTOR4* a, const S_VECTOR4* b, float* t) {
  const S_VECTOR4 d = {b->x - a->x, b->y - a->y, b->z - a->z, 0.0f};
  const S_VECTOR4 w = {p->x - a->x, p->y - a->y, p->z - a->z, 0.0f};
  // u is not clamped, so values outside 0 to 1 mean the nearest point lies beyond the segment.
  // With a at the origin, b = (4, 0, 0) and p = (6, 3, 0), u = 24 / 16 = 1.5 and the distance is
  // 3.
  const float u = Vec3Dot(&d, &w) / Vec3Dot(&d, &d);
  *t = u;
  const S_VECTOR4 off = {w.x - d.x * u, w.y - d.y * u, w.z - d.z * u, 0.0f};
  return Vec3Length(&off);
}

S_VECTOR4* DirFromAnglesDeg(S_VECTOR4* out, float yaw, float pitch) {
  const float yaw_rad = yaw * kDegToRad;
  const float pitch_rad = pitch * kDegToRad;
  float sy = 0.0f, cy = 0.0f, sp = 0.0f, cp = 0.0f;
  SinCos(yaw_rad, &sy, &cy);
  SinCos(pitch_rad, &sp, &cp);
  // Yaw 90 with pitch 0 gives (-1, 0, 0), and pitch 90 gives (0, -1, 0). The vector has unit
  // length in exact arithmetic; normalising removes the error left by the sines and cosines.
  const S_VECTOR4 d = {-sy * cp, -sp, -cy * cp, 0.0f};
  return Vec3NormalizeW(out, &d);
}

// --- 4. Comparisons and finiteness tests ---

bool Vec3IsWithin(const S_VECTOR4* v, float r) {
  // The bounds are strict, unlike IsWithinRange: a component equal to r fails, as does a NaN, and
  // with r = 0 nothing passes.
  return -r < v->x && v->x < r && -r < v->y && v->y < r && -r < v->z && v->z < r;
}

namespace {

// With the sign bit cleared, the bit patterns order as unsigned integers: finite values up to
// 0x7F7FFFFF, infinity at 0x7F800000, NaNs above it.
uint32_t Magnitude(float f) { return std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu; }

}  // namespace

bool Vec4IsFinite(const S_VECTOR4* v) {
  return Magnitude(v->x) <= 0x7F7FFFFFu && Magnitude(v->y) <= 0x7F7FFFFFu &&
         Magnitude(v->z) <= 0x7F7FFFFFu && Magnitude(v->w) <= 0x7F7FFFFFu;
}

bool Vec4HasNaN(const S_VECTOR4* v) {
  // Infinities do not count here, so a false result does not imply Vec4IsFinite.
  return Magnitude(v->x) > 0x7F800000u || Magnitude(v->y) > 0x7F800000u ||
         Magnitude(v->z) > 0x7F800000u || Magnitude(v->w) > 0x7F800000u;
}

}  // namespace hxgl

using hxgl::S_VECTOR4;

// Subtracts the first operand from the second, the reverse of Vec4Sub: a.x = 2 and b.x = 5 give 3,
// not -3.
S_VECTOR4* VectorSubtract4(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  *out = {b->x - a->x, b->y - a->y, b->z - a->z, b->w};
  return out;
}

bool EqualsVector4(const S_VECTOR4* a, const S_VECTOR4* b) {
  // No tolerance is applied, and a vector holding a NaN is unequal even to itself.
  return a->x == b->x && a->y == b->y && a->z == b->z && a->w == b->w;
}

S_VECTOR4* ClampVector4(S_VECTOR4* out, const S_VECTOR4* v, float lo, float hi) {
  // With crossed bounds (lo > hi) the upper bound wins for every value,
  // those below hi included.
  const float floor = lo <= hi ? lo : hi;
  // The upper bound is tested first. With lo = 5 and hi = 2 the floor becomes 2, so inputs 1 and 3
  // both give 2. A NaN fails both comparisons and falls through unchanged.
  const auto clamp = [floor, hi](float c) { return hi <= c ? hi : (c <= floor ? floor : c); };
  *out = {clamp(v->x), clamp(v->y), clamp(v->z), clamp(v->w)};
  return out;
}
