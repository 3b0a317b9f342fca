// pf::dx math: the public D3DX definitions, in single precision.
//
//   1. Vector helpers.
//   2. Matrices: multiply, inverse, look-at, axis rotation.
//   3. Quaternion from a rotation matrix.
//   4. Plane from three points.

#include "pf/dx.h"

#include <cmath>

namespace pf::dx {
namespace {

// --- 1. Vector helpers ---

Vector3 Sub(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A zero vector stays zero instead of turning into NaNs, as D3DX does.
Vector3 Normalize(const Vector3& v) {
  const float length = std::sqrt(Dot(v, v));
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

// --- 2. Matrices ---

Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
  Matrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                  a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    }
  }
  *out = r;
  return out;
}

Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m) {
  const auto& a = m->m;
  // 2x2 minors of the top two rows (s) and the bottom two rows (c).
  const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (determinant != nullptr) *determinant = det;
  if (det == 0.0f) return nullptr;
  const float r = 1.0f / det;

  Matrix inv;
  auto& b = inv.m;
  b[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * r;
  b[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * r;
  b[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * r;
  b[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * r;
  b[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * r;
  b[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * r;
  b[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * r;
  b[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * r;
  b[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * r;
  b[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * r;
  b[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * r;
  b[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * r;
  b[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * r;
  b[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * r;
  b[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * r;
  b[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * r;
  *out = inv;
  return out;
}

Matrix* MatrixLookAtRH(Matrix* out, const Vector3* eye, const Vector3* at,
                       const Vector3* up) {
  // The camera looks down its own -Z, so Z points from the target to the eye.
  const Vector3 z = Normalize(Sub(*eye, *at));
  const Vector3 x = Normalize(Cross(*up, z));
  const Vector3 y = Cross(z, x);
  const Matrix r = {{{x.x, y.x, z.x, 0.0f},
                     {x.y, y.y, z.y, 0.0f},
                     {x.z, y.z, z.z, 0.0f},
                     {-Dot(x, *eye), -Dot(y, *eye), -Dot(z, *eye), 1.0f}}};
  *out = r;
  return out;
}

Matrix* MatrixRotationAxis(Matrix* out, const Vector3* axis, float angle) {
  const Vector3 k = Normalize(*axis);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  const float t = 1.0f - c;
  const Matrix r = {{{t * k.x * k.x + c, t * k.x * k.y + s * k.z, t * k.x * k.z - s * k.y, 0.0f},
                     {t * k.x * k.y - s * k.z, t * k.y * k.y + c, t * k.y * k.z + s * k.x, 0.0f},
                     {t * k.x * k.z + s * k.y, t * k.y * k.z - s * k.x, t * k.z * k.z + c, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}}};
  *out = r;
  return out;
}

// --- 3. Quaternion from a rotation matrix ---

Quaternion* QuaternionRotationMatrix(Quaternion* out, const Matrix* m) {
  const auto& a = m->m;
  // Take the square root of the largest of 4w^2, 4x^2, 4y^2, 4z^2 (read off
  // the diagonal) so that the divisions below never divide by a small value.
  const float trace = a[0][0] + a[1][1] + a[2][2];
  Quaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    const float f = 0.5f / s;
    q = {(a[1][2] - a[2][1]) * f, (a[2][0] - a[0][2]) * f, (a[0][1] - a[1][0]) * f, 0.5f * s};
  } else if (a[0][0] >= a[1][1] && a[0][0] >= a[2][2]) {
    const float s = std::sqrt(1.0f + a[0][0] - a[1][1] - a[2][2]);
    const float f = 0.5f / s;
    q = {0.5f * s, (a[0][1] + a[1][0]) * f, (a[0][2] + a[2][0]) * f, (a[1][2] - a[2][1]) * f};
  } else if (a[1][1] >= a[2][2]) {
    const float s = std::sqrt(1.0f + a[1][1] - a[0][0] - a[2][2]);
    const float f = 0.5f / s;
    q = {(a[0][1] + a[1][0]) * f, 0.5f * s, (a[1][2] + a[2][1]) * f, (a[2][0] - a[0][2]) * f};
  } else {
    const float s = std::sqrt(1.0f + a[2][2] - a[0][0] - a[1][1]);
    const float f = 0.5f / s;
    q = {(a[0][2] + a[2][0]) * f, (a[1][2] + a[2][1]) * f, 0.5f * s, (a[0][1] - a[1][0]) * f};
  }
  *out = q;
  return out;
}

// --- 4. Plane from three points ---

Plane* PlaneFromPoints(Plane* out, const Vector3* a, const Vector3* b,
                       const Vector3* c) {
  const Vector3 n = Normalize(Cross(Sub(*b, *a), Sub(*c, *a)));
  const Plane p = {n.x, n.y, n.z, -Dot(n, *a)};
  *out = p;
  return out;
}

}  // namespace pf::dx
