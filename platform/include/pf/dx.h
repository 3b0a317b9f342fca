#pragma once
// pf::dx: the D3DX helper math the engine calls (row vectors, single
// precision, the layouts of the public D3DX records).
//
// Every function takes the output first and returns it, and every output may
// alias an input: all inputs are read before anything is written.
// MatrixInverse returns null for a singular matrix and then leaves the output
// untouched.

#include <cstddef>

namespace pf::dx {

// m[r][c]; a row vector v is transformed as v * M, so row 3 is the translation.
struct Matrix {
  float m[4][4];
};
static_assert(sizeof(Matrix) == 64);

struct Vector3 {
  float x, y, z;
};
static_assert(sizeof(Vector3) == 12);

// w is the scalar part.
struct Quaternion {
  float x, y, z, w;
};
static_assert(sizeof(Quaternion) == 16);
static_assert(offsetof(Quaternion, w) == 12);

// The points p with a*p.x + b*p.y + c*p.z + d = 0.
struct Plane {
  float a, b, c, d;
};
static_assert(sizeof(Plane) == 16);
static_assert(offsetof(Plane, d) == 12);

// out = a * b (a is applied first to a row vector).
Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);

// Full 4x4 inverse. `determinant` (may be null) receives the determinant
// even when it is 0; a determinant of exactly 0 returns null.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix* m);

// Right-handed view matrix: the camera looks from `eye` towards `at`.
Matrix* MatrixLookAtRH(Matrix* out, const Vector3* eye, const Vector3* at,
                       const Vector3* up);

// Rotation by `angle` radians about `axis`, which is normalised first.
Matrix* MatrixRotationAxis(Matrix* out, const Vector3* axis, float angle);

// The rotation quaternion of the upper-left 3x3 of m (taken as it is, not
// orthonormalised); the scalar part is non-negative when the trace is positive.
Quaternion* QuaternionRotationMatrix(Quaternion* out, const Matrix* m);

// Plane through a, b, c with the unit normal (b - a) x (c - a); collinear
// points give the zero plane.
Plane* PlaneFromPoints(Plane* out, const Vector3* a, const Vector3* b,
                       const Vector3* c);

}  // namespace pf::dx
