// Quaternion operations.
//
//   1. Product and rotation of a vector.
//   2. Construction: axis-angle, Euler angles, two vectors.
//   3. Difference and axis-angle read-back.
//   4. Approximate slerp.

#include "engine/core/math/quaternion.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"

namespace hxgl {

// --- 1. Product and rotation of a vector ---

S_VECTOR4* QuatMul(S_VECTOR4* out, const S_VECTOR4* a, const S_VECTOR4* b) {
  // Built in a local because out may be a or b; writing the components straight to out would
  // change inputs the later lines still read.
  S_VECTOR4 r;
  r.x = a->x * b->w + b->x * a->w + (a->y * b->z - a->z * b->y);
  r.y = a->y * b->w + a->w * b->y + (a->z * b->x - a->x * b->z);
  r.z = a->z * b->w + a->w * b->z + (a->x * b->y - a->y * b->x);
  r.w = a->w * b->w - (a->x * b->x + a->y * b->y + a->z * b->z);
  *out = r;
  return out;
}

S_VECTOR4* QuatRotateVec3(S_VECTOR4* out, const S_VECTOR4* v, const S_VECTOR4* q) {
  // q * (v, 0) = (t, -s); multiplying by conj(q) on the right finishes it.
  const float tx = q->w * v->x + (q->y * v->z - q->z * v->y);
  const float ty = q->w * v->y + (q->z * v->x - q->x * v->z);
  const float tz = q->w * v->z + (q->x * v->y - q->y * v->x);
  // s is the negated scalar part of q * (v, 0), and b adds cross(q.xyz, t) to q.xyz * s. For q =
  // (0, 0, 0.7071, 0.7071) and v = (1, 0, 0), t is (0.7071, 0.7071, 0), s is 0 and b is (-0.5,
  // 0.5, 0), so the result is (0, 1, 0). A q that is not of unit length also scales v by its
  // squared length.
  const float s = q->x * v->x + q->y * v->y + q->z * v->z;
  const float bx = q->y * tz - q->z * ty + q->x * s;
  const float by = q->z * tx - q->x * tz + q->y * s;
  const float bz = q->x * ty - q->y * tx + q->z * s;
  *out = {q->w * tx + bx, q->w * ty + by, q->w * tz + bz, v->w};
  return out;
}

S_VECTOR4* QuatRotateVec3Copy(S_VECTOR4* out, const S_VECTOR4* q, const S_VECTOR4* v) {
  return QuatRotateVec3(out, v, q);
}

// --- 2. Construction: axis-angle, Euler angles, two vectors ---

S_VECTOR4* QuatFromAxisAngle(S_VECTOR4* out, const S_VECTOR4* axis, float a) {
  float s = 0.0f, c = 0.0f;
  SinCos(a * 0.5f, &s, &c);
  *out = {axis->x * s, axis->y * s, axis->z * s, c};
  return out;
}

S_VECTOR4* QuatFromAxisAngleCopy(const S_VECTOR4* axis, S_VECTOR4* out, float a) {
  return QuatFromAxisAngle(out, axis, a);
}

S_VECTOR4* QuatFromEuler(S_VECTOR4* out, const S_VECTOR4* angles) {
  float sx = 0, cx = 0, sy = 0, cy = 0, sz = 0, cz = 0;
  // Half angles, since a quaternion acts twice in q * v * conj(q). With only x set the result
  // reduces to (sx, 0, 0, cx).
  SinCos(angles->x * 0.5f, &sx, &cx);
  SinCos(angles->y * 0.5f, &sy, &cy);
  SinCos(angles->z * 0.5f, &sz, &cz);
  *out = {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
          cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz};
  return out;
}

namespace {

// The cosine of about 177.2 degrees; past that angle the half-turn branch takes over.
constexpr float kNearlyOpposite = std::bit_cast<float>(uint32_t{0xBF7FB1E0});  // -0.9988079

}  // namespace

S_VECTOR4* QuatFromTwoVectors(const S_VECTOR4* to, const S_VECTOR4* from, S_VECTOR4* out) {
  S_VECTOR4 c;
  Vec3Cross(&c, from, to);
  const float d = Vec3Dot(from, to);
  // A vanishing cross product means same or opposite direction, and the sign of d tells which. A d
  // that rounding pushed above 1 also counts as the same direction.
  const bool parallel = std::fabs(c.x) <= kSmallLength && std::fabs(c.y) <= kSmallLength &&
                        std::fabs(c.z) <= kSmallLength;
  if (d > 1.0f || (parallel && d >= 0.0f)) {
    *out = {0.0f, 0.0f, 0.0f, 1.0f};
    return out;
  }
  if (!parallel && d >= kNearlyOpposite) {
    // Half the angle: cos(h) = sqrt((1 + cos) / 2), and |c| = sin = 2 sin(h) cos(h).
    const float h = std::sqrt((d + 1.0f) * 0.5f);
    // The bound on d keeps h at or above about 0.024, so the division is well away from zero. From
    // x to y: c = (0, 0, 1), d = 0, h = 0.7071, giving (0, 0, 0.7071, 0.7071).
    const float twice = h * 2.0f;
    *out = {c.x / twice, c.y / twice, c.z / twice, h};
    return out;
  }
  // Opposite or nearly so: the cross product is too short to give an axis.
  // Turn half way round an axis perpendicular to `from`, built from the
  // coordinate axis along its smallest component.
  const float ax = std::fabs(from->x);
  const float ay = std::fabs(from->y);
  const float az = std::fabs(from->z);
  S_VECTOR4 e = {1.0f, 0.0f, 0.0f, 0.0f};
  float smallest = ax;
  if (!(ay > ax)) {
    e = {0.0f, 1.0f, 0.0f, 0.0f};
    smallest = ay;
  }
  // Ties go to the later axis: from = (1, 0, 0) picks y, then z, and n becomes y. The smallest
  // component of a unit vector is at most 0.577, so the cross product is at least 0.816 long
  // before normalising.
  if (!(az > smallest)) e = {0.0f, 0.0f, 1.0f, 0.0f};
  S_VECTOR4 n;
  Vec3Cross(&n, &e, from);
  Vec3NormalizeW(&n, &n);
  *out = {n.x, n.y, n.z, 0.0f};
  return out;
}

// --- 3. Difference and axis-angle read-back ---

S_VECTOR4* QuatDifference(const S_VECTOR4* q1, const S_VECTOR4* q0, S_VECTOR4* out) {
  S_VECTOR4 sum, diff, near = *q0;
  Vec4Add(&sum, q1, q0);
  Vec4Sub(&diff, q1, q0);
  // q and -q are the same rotation. The sum is shorter than the difference exactly when the dot
  // product is negative; flipping then makes the result's w non-negative, so it turns by at most
  // 180 degrees.
  if (Vec4Dot(&sum, &sum) < Vec4Dot(&diff, &diff)) Vec4Scale(&near, &near, -1.0f);
  const S_VECTOR4 conj1 = {-q1->x, -q1->y, -q1->z, q1->w};
  return QuatMul(out, &near, &conj1);
}

namespace {

constexpr float kNoAxisLength = std::bit_cast<float>(uint32_t{0x283424DC});  // 1e-14
constexpr float kNoAxisSine = std::bit_cast<float>(uint32_t{0x3A9C4000});    // 0.0011920929

}  // namespace

void QuatToAxisAngle(S_VECTOR4* axis_out, const S_VECTOR4* q, float* angle_out) {
  const float length = Vec3Length(q);
  if (length < kNoAxisLength) {
    *axis_out = {1.0f, 0.0f, 0.0f, 0.0f};
    *angle_out = 0.0f;
    return;
  }
  const float r = 1.0f / length;
  // For a unit q the length is the sine of the half angle; the cap keeps rounding above 1 from
  // making asin return NaN.
  const float half = std::asin(std::fmin(length, 1.0f));
  // asin only reaches pi/2, so a negative w selects the supplement: (0, 0, 0.7071, -0.7071) gives
  // 270 degrees. Computed before axis_out is written, which may be q itself.
  const float angle = q->w < 0.0f ? 2.0f * (kPi - half) : 2.0f * half;
  *axis_out = {q->x * r, q->y * r, q->z * r, 0.0f};
  *angle_out = angle;
}

S_VECTOR4* QuatToAxisAngleW(const S_VECTOR4* q, S_VECTOR4* out) {
  S_VECTOR4 n;
  Vec4Normalize(&n, q);
  // Even after normalising, w can round just past 1, where acos would give NaN.
  const float w = n.w > 1.0f ? 1.0f : (n.w < -1.0f ? -1.0f : n.w);
  const float h = std::acos(w);
  const float s = FastSin(h);
  // The sine is small near h = 0 and near h = pi, so turns within about 0.14 degrees of 0 or of
  // 360 both count as having no axis.
  if (-kNoAxisSine <= s && s <= kNoAxisSine) {
    *out = {0.0f, 0.0f, 1.0f, 0.0f};
    return out;
  }
  *out = {n.x / s, n.y / s, n.z / s, 2.0f * h};
  return out;
}

// --- 4. Approximate slerp ---

namespace {

constexpr float kLinearAbove = std::bit_cast<float>(uint32_t{0x3F666666});  // 0.9
// Arcsine series coefficients (arccos d = pi/2 - asin d).
constexpr float kAsin1 = std::bit_cast<float>(uint32_t{0x3E2AAAAB});  // 0.16666667
constexpr float kAsin2 = std::bit_cast<float>(uint32_t{0x3D99999A});  // 0.075
constexpr float kAsin3 = std::bit_cast<float>(uint32_t{0x3D36DB6E});  // 0.04464286
// The first three coefficients are the Taylor terms 1/6, 3/40 and 15/336. This one exceeds the
// Taylor value of 0.0304, which offsets part of the dropped higher terms.
constexpr float kAsin4 = std::bit_cast<float>(uint32_t{0x3D2B2E08});  // 0.041791946

}  // namespace

S_VECTOR4* QuatSlerp(const S_VECTOR4* to, const S_VECTOR4* from, S_VECTOR4* out, float t) {
  const float d = Vec4Dot(from, to);
  float w_to = t;
  float w_from = 1.0f - t;
  // Outside this range the plain weights t and 1 - t stay; at d = 0.9 and t = 0.5 the blend of
  // unit inputs has length 0.975.
  if (-kLinearAbove < d && d < kLinearAbove) {
    const float f = d * d;
    float theta = kHalfPi - d * (1.0f + f * (kAsin1 + f * (kAsin2 + f * (kAsin3 + f * kAsin4))));
    // For negative d this is the angle to -to, matching the sign flip of w_to below. With d =
    // -0.5, theta goes from 2.094 to 1.047, and t = 0.5 gives both weights a size of about 0.577.
    if (theta >= kHalfPi) theta = kPi - theta;
    // sin(t theta) / sin(theta) with sin(x) replaced by x (120 - 20x^2 + x^4) / 120;
    // the factors theta and 1/120 cancel.
    const float h = theta * theta;
    // theta is at most pi/2 here, so the denominator stays above 76. At t = 0 or 1 one weight's
    // polynomial equals it, giving weights of 1 and 0 up to rounding.
    const float k = 1.0f / (h * (h - 20.0f) + 120.0f);
    const float u = 1.0f - t;
    const float m = h * (t * t);
    const float n = h * (u * u);
    w_to = k * t * (m * (m - 20.0f) + 120.0f);
    w_from = k * u * (n * (n - 20.0f) + 120.0f);
  }
  // Applies to the linear weights too, so the blend takes the shorter way round in both cases.
  if (d < 0.0f) w_to = -w_to;
  S_VECTOR4 r;
  r.x = from->x * w_from + to->x * w_to;
  r.y = from->y * w_from + to->y * w_to;
  r.z = from->z * w_from + to->z * w_to;
  r.w = from->w * w_from + to->w * w_to;
  *out = r;
  return out;
}

S_VECTOR4* QuatSlerpCopy(const S_VECTOR4* to, const S_VECTOR4* from, S_VECTOR4* out, float t) {
  return QuatSlerp(to, from, out, t);
}

}  // namespace hxgl
