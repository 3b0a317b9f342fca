// pf::dx math: products, inverses, view and axis matrices, quaternions from
// matrices and planes from points, checked against independent constructions.

#include "pf/dx.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using pf::dx::Matrix;
using pf::dx::Plane;
using pf::dx::Quaternion;
using pf::dx::Vector3;

// The value every matrix-times-inverse product is compared with, and the starting matrix for the
// quaternion test that adds a translation.
Matrix Identity() {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// v * M for a point (w = 1), divided by the resulting w.
Vector3 TransformPoint(const Matrix& m, const Vector3& v) {
  // Points are row vectors, so the translation sits in row 3 and enters each sum unscaled because
  // w is 1. The final division has no check: a matrix that sends the point to w = 0 gives
  // infinities or NaN.
  float r[4];
  for (int c = 0; c < 4; ++c) {
    r[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + m.m[3][c];
  }
  return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

// Uses the non-fatal EXPECT_NEAR, so one failure still lets the other entries report their row and
// column. A tolerance of 0 demands equal values.
void ExpectMatrixNear(const Matrix& expected, const Matrix& actual, float tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tolerance) << "at [" << r << "][" << c << "]";
    }
  }
}

// Operand order matters here: with the two swapped, (1, 1, 1) would first move to (2, 3, 4) and
// then scale to (4, 6, 8).
TEST(DxMatrixMultiply, AppliesTheLeftOperandFirst) {
  // Scale by 2, then translate by (1, 2, 3): the point (1, 1, 1) lands on (3, 4, 5).
  const Matrix scale = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
  const Matrix move = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
  Matrix out;
  // The call returns its output pointer, which lets one call be passed straight into another.
  EXPECT_EQ(&out, pf::dx::MatrixMultiply(&out, &scale, &move));
  const Vector3 p = TransformPoint(out, {1, 1, 1});
  EXPECT_FLOAT_EQ(3.0f, p.x);
  EXPECT_FLOAT_EQ(4.0f, p.y);
  EXPECT_FLOAT_EQ(5.0f, p.z);
}

TEST(DxMatrixMultiply, OutputMayAliasEitherOperand) {
  const Matrix a = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  // Multiplying by b swaps columns 0 with 1 and 2 with 3, so row (1, 2, 3, 4) becomes (2, 1, 4,
  // 3). Writing straight into an aliased left operand would store 2 in column 0 and then read it
  // back for column 1, giving 2 instead of 1.
  const Matrix b = {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}};
  Matrix expected;
  pf::dx::MatrixMultiply(&expected, &a, &b);
  Matrix left = a;
  pf::dx::MatrixMultiply(&left, &left, &b);
  // Small integers multiply and add exactly in float, so the aliased result must match with no
  // tolerance.
  ExpectMatrixNear(expected, left, 0.0f);
  Matrix right = b;
  pf::dx::MatrixMultiply(&right, &a, &right);
  ExpectMatrixNear(expected, right, 0.0f);
}

TEST(DxMatrixInverse, InvertsAGeneralMatrixAndReportsTheDeterminant) {
  // Not affine: the fourth column is not (0, 0, 0, 1), so every cofactor counts.
  const Matrix m = {{{2, 0, 1, 0}, {1, 3, 0, 1}, {0, 1, 4, 0}, {1, 0, 0, 2}}};
  Matrix inv;
  float det = 0.0f;
  ASSERT_EQ(&inv, pf::dx::MatrixInverse(&inv, &det, &m));
  // By the last row: 2 times the upper-left minor, 2 * 25 = 50, plus the signed cofactor of the
  // leading 1, which is -1, gives 49.
  EXPECT_FLOAT_EQ(49.0f, det);
  Matrix product;
  pf::dx::MatrixMultiply(&product, &m, &inv);
  ExpectMatrixNear(Identity(), product, 1e-6f);
  pf::dx::MatrixMultiply(&product, &inv, &m);
  ExpectMatrixNear(Identity(), product, 1e-6f);
}

TEST(DxMatrixInverse, SingularMatrixReturnsNullAndLeavesTheOutput) {
  // Row 1 is twice row 0, which makes the determinant zero; with integers this small the terms
  // cancel exactly, so the check can ask for exactly 0.
  const Matrix singular = {{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The sevens and the 99 below are markers: the matrix must keep its value, while the determinant
  // must be written even though the inversion fails.
  Matrix out = {{{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}};
  const Matrix before = out;
  float det = 99.0f;
  EXPECT_EQ(nullptr, pf::dx::MatrixInverse(&out, &det, &singular));
  EXPECT_EQ(0.0f, det);
  ExpectMatrixNear(before, out, 0.0f);
  // The determinant pointer is optional.
  EXPECT_EQ(nullptr, pf::dx::MatrixInverse(&out, nullptr, &singular));
}

TEST(DxMatrixInverse, OutputMayAliasTheInput) {
  Matrix m = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}}};
  // The input is overwritten by its own inverse, so the product below needs this copy.
  const Matrix original = m;
  ASSERT_EQ(&m, pf::dx::MatrixInverse(&m, nullptr, &m));
  Matrix product;
  pf::dx::MatrixMultiply(&product, &original, &m);
  ExpectMatrixNear(Identity(), product, 1e-6f);
}

TEST(DxMatrixLookAtRH, PutsTheEyeAtTheOriginLookingDownMinusZ) {
  const Vector3 eye = {1, 2, 3};
  // The offset is (3, 4, 0), whose length is 5; a right-handed view looks down -Z, which puts the
  // target at z = -5.
  const Vector3 at = {4, 6, 3};  // five units away along (0.6, 0.8, 0)
  const Vector3 up = {0, 0, 1};
  Matrix view;
  EXPECT_EQ(&view, pf::dx::MatrixLookAtRH(&view, &eye, &at, &up));
  const Vector3 e = TransformPoint(view, eye);
  EXPECT_NEAR(0.0f, e.x, 1e-6f);
  EXPECT_NEAR(0.0f, e.y, 1e-6f);
  EXPECT_NEAR(0.0f, e.z, 1e-6f);
  const Vector3 t = TransformPoint(view, at);
  EXPECT_NEAR(0.0f, t.x, 1e-6f);
  EXPECT_NEAR(0.0f, t.y, 1e-6f);
  EXPECT_NEAR(-5.0f, t.z, 1e-5f);
  // World up maps onto view +Y.
  const Vector3 above = TransformPoint(view, {eye.x, eye.y, eye.z + 1});
  // Up is at right angles to the line of sight here, so one unit up lands on (0, 1, 0) with no z
  // part.
  EXPECT_NEAR(0.0f, above.x, 1e-6f);
  EXPECT_NEAR(1.0f, above.y, 1e-6f);
  EXPECT_NEAR(0.0f, above.z, 1e-6f);
}

TEST(DxMatrixRotationAxis, MatchesTheCoordinateRotationsAndNormalisesTheAxis) {
  const float a = 0.7f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  struct Case {
    Vector3 axis;
    Matrix expected;
  };
  // Axis lengths of 3, 0.5 and 2 distort the result unless the axis is normalised. With row
  // vectors, row 0 is the image of the x axis: about z it goes to (c, s, 0).
  const Case cases[] = {
      {{3, 0, 0}, {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}}},
      {{0, 0.5f, 0}, {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}}},
      {{0, 0, 2}, {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
  };
  for (const Case& k : cases) {
    Matrix out;
    EXPECT_EQ(&out, pf::dx::MatrixRotationAxis(&out, &k.axis, a));
    ExpectMatrixNear(k.expected, out, 1e-6f);
  }
}

TEST(DxMatrixRotationAxis, KeepsPointsOnTheAxis) {
  const Vector3 axis = {1, 2, 2};
  Matrix m;
  pf::dx::MatrixRotationAxis(&m, &axis, 2.0f);
  // The axis vector, of length 3, doubles as the test point, since a rotation leaves its own axis
  // in place.
  const Vector3 p = TransformPoint(m, axis);
  EXPECT_NEAR(1.0f, p.x, 1e-5f);
  EXPECT_NEAR(2.0f, p.y, 1e-5f);
  EXPECT_NEAR(2.0f, p.z, 1e-5f);
}

// Each case drives a different branch: positive trace, then the largest
// diagonal entry being x, y or z (half turns have trace -1).
TEST(DxQuaternionRotationMatrix, RecoversTheAxisAngleQuaternionOnEveryBranch) {
  struct Case {
    Vector3 axis;  // unit
    float angle;
  };
  const float third = 1.0f / std::sqrt(3.0f);
  // The trace is 1 + 2cos(angle), so the last three angles are also negative, near -0.98, -0.94
  // and -0.88. Their tilted axes make y, z and x the largest diagonal entry, which exercises the
  // off-diagonal terms that the pure half turns leave at zero.
  const Case cases[] = {
      {{0, 0, 1}, 0.0f},           {{third, third, third}, 1.0f},
      {{1, 0, 0}, 3.14159265f},    {{0, 1, 0}, 3.14159265f},
      {{0, 0, 1}, 3.14159265f},    {{0.6f, 0.8f, 0}, 3.0f},
      {{0, 0.6f, 0.8f}, 2.9f},     {{0.8f, 0, 0.6f}, -2.8f},
  };
  for (const Case& k : cases) {
    Matrix m;
    pf::dx::MatrixRotationAxis(&m, &k.axis, k.angle);
    Quaternion q;
    EXPECT_EQ(&q, pf::dx::QuaternionRotationMatrix(&q, &m));
    // Half-angle form: the axis times sin(angle / 2), with cos(angle / 2) as w. It does not
    // normalise, which is why the table's axes must be unit length.
    const float h = std::sin(k.angle * 0.5f);
    Quaternion e = {k.axis.x * h, k.axis.y * h, k.axis.z * h, std::cos(k.angle * 0.5f)};
    // q and -q are the same rotation.
    const float dot = q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w;
    if (dot < 0) e = {-e.x, -e.y, -e.z, -e.w};
    EXPECT_NEAR(e.x, q.x, 1e-5f) << "angle " << k.angle;
    EXPECT_NEAR(e.y, q.y, 1e-5f) << "angle " << k.angle;
    EXPECT_NEAR(e.z, q.z, 1e-5f) << "angle " << k.angle;
    EXPECT_NEAR(e.w, q.w, 1e-5f) << "angle " << k.angle;
  }
}

TEST(DxQuaternionRotationMatrix, IgnoresTranslationAndFourthColumn) {
  Matrix m = Identity();
  // Translation in row 3 and a value in the fourth column leave the upper 3 x 3 block as identity,
  // so the answer must stay (0, 0, 0, 1).
  m.m[3][0] = 10;
  m.m[3][1] = -4;
  m.m[0][3] = 3;
  Quaternion q;
  pf::dx::QuaternionRotationMatrix(&q, &m);
  EXPECT_FLOAT_EQ(0.0f, q.x);
  EXPECT_FLOAT_EQ(0.0f, q.y);
  EXPECT_FLOAT_EQ(0.0f, q.z);
  EXPECT_FLOAT_EQ(1.0f, q.w);
}

TEST(DxPlaneFromPoints, NormalFollowsTheWindingAndDPlacesThePlane) {
  struct Case {
    Vector3 a, b, c;
    Plane expected;
  };
  // The normal is (b - a) x (c - a) at unit length and d is minus the normal dotted with a. In the
  // third case the edges (5, 0, 0) and (0, 3, 0) give (0, 0, 15), normalised to (0, 0, 1), and d =
  // -2.
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, -1, 0}},
      {{0, 0, 2}, {5, 0, 2}, {0, 3, 2}, {0, 0, 1, -2}},
      {{3, 0, 0}, {3, 1, 0}, {3, 0, 1}, {1, 0, 0, -3}},
  };
  for (const Case& k : cases) {
    Plane p;
    EXPECT_EQ(&p, pf::dx::PlaneFromPoints(&p, &k.a, &k.b, &k.c));
    EXPECT_FLOAT_EQ(k.expected.a, p.a);
    EXPECT_FLOAT_EQ(k.expected.b, p.b);
    EXPECT_FLOAT_EQ(k.expected.c, p.c);
    EXPECT_FLOAT_EQ(k.expected.d, p.d);
  }
}

TEST(DxPlaneFromPoints, CollinearPointsGiveTheZeroPlaneNotNaN) {
  // The edges (1, 1, 1) and (2, 2, 2) are parallel, so their cross product is zero and dividing by
  // its length would give NaN, which fails the comparisons below.
  const Vector3 a = {1, 1, 1}, b = {2, 2, 2}, c = {3, 3, 3};
  Plane p;
  pf::dx::PlaneFromPoints(&p, &a, &b, &c);
  EXPECT_EQ(0.0f, p.a);
  EXPECT_EQ(0.0f, p.b);
  EXPECT_EQ(0.0f, p.c);
  EXPECT_EQ(0.0f, p.d);
}

}  // namespace
