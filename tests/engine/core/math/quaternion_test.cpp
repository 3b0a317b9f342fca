// Quaternions: product order, rotation of vectors against the matrix form,
// construction from axis-angle, Euler angles and two vectors, differences,
// axis-angle read-back and the approximate slerp.

#include "engine/core/math/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector_rotation.h"
#include "tests/engine/core/math/math_test_util.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;
using math_test::ExpectVecBits;
using math_test::ExpectVecNear;
using math_test::V;

S_VECTOR4 Unit(S_VECTOR4 q) {
  hxgl::Vec4Normalize(&q, &q);
  return q;
}

// A spread of unit quaternions, including the identity and half turns.
const S_VECTOR4 kQuats[] = {
    V(0, 0, 0, 1),
    V(1, 0, 0, 0),
    V(0, 0.6f, 0, 0.8f),
    Unit(V(0.1f, -0.7f, 0.3f, 0.64f)),
    Unit(V(-0.5f, 0.5f, 0.5f, -0.5f)),
    Unit(V(0.9f, 0.1f, -0.2f, 0.05f)),
};

const S_VECTOR4 kVectors[] = {V(1, 0, 0, 7), V(0.2f, -3, 1.5f, 0), V(-2, 4, 0.5f, 1)};

TEST(Quaternion, RotatingAVectorEqualsTransformingItByQuatToMatrix) {
  for (const S_VECTOR4& q : kQuats) {
    S_MATRIX44 m;
    hxgl::QuatToMatrix(&m, &q);
    for (const S_VECTOR4& v : kVectors) {
      S_VECTOR4 rotated, transformed;
      hxgl::QuatRotateVec3(&rotated, &v, &q);
      hxgl::Vec3TransformNormal(&transformed, &m, &v);
      ExpectVecNear(transformed, rotated, 1e-5f);
      EXPECT_EQ(v.w, rotated.w);
      S_VECTOR4 copy = v;
      hxgl::QuatRotateVec3Copy(&copy, &q, &copy);
      ExpectVecBits(rotated, copy);
    }
  }
}

TEST(Quaternion, ProductRotatesByTheRightOperandFirst) {
  const S_VECTOR4 about_z = V(0, 0, std::sin(0.5f), std::cos(0.5f));
  const S_VECTOR4 about_x = V(std::sin(0.5f), 0, 0, std::cos(0.5f));
  S_VECTOR4 q;
  hxgl::QuatMul(&q, &about_z, &about_x);
  for (const S_VECTOR4& v : kVectors) {
    S_VECTOR4 expected, actual;
    hxgl::Vec3RotateX(&expected, &v, 1.0f);
    hxgl::Vec3RotateZ(&expected, &expected, 1.0f);
    hxgl::QuatRotateVec3(&actual, &v, &q);
    ExpectVecNear(expected, actual, 3e-5f);  // the axis rotations use the fast sine
  }
  S_VECTOR4 aliased = about_z;
  hxgl::QuatMul(&aliased, &aliased, &about_x);
  ExpectVecBits(q, aliased);
}

TEST(Quaternion, AxisAngleAndEulerMatchTheirMatrixForms) {
  const float n = 1.0f / std::sqrt(14.0f);
  const S_VECTOR4 axis = V(n, 2 * n, -3 * n);
  const float angles[] = {0.0f, 0.7f, -2.4f, 3.1f};
  for (float a : angles) {
    S_VECTOR4 q;
    hxgl::QuatFromAxisAngle(&q, &axis, a);
    for (const S_VECTOR4& v : kVectors) {
      S_VECTOR4 expected, actual;
      RotateVectorAxisAngle(&expected, &v, &axis, a);
      hxgl::QuatRotateVec3(&actual, &v, &q);
      ExpectVecNear(expected, actual, 1e-4f);
    }
  }
  const S_VECTOR4 eulers[] = {V(0.3f, -0.7f, 1.2f), V(0, 1.5707964f, 0), V(-2.0f, 0.4f, 3.0f)};
  for (const S_VECTOR4& e : eulers) {
    S_VECTOR4 q;
    hxgl::QuatFromEuler(&q, &e);
    S_MATRIX44 from_quat, from_euler;
    hxgl::QuatToMatrix(&from_quat, &q);
    MakeEulerRotationMatrix(&from_euler, &e);
    math_test::ExpectMatrixNear(from_euler, from_quat, 5e-5f);
  }
}

TEST(Quaternion, FromTwoVectorsCarriesFromOntoTo) {
  struct Case {
    S_VECTOR4 from, to;
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {V(1, 0, 0), V(0, 1, 0)},
      {V(0, 0, 1), V(h, 0, h)},
      {V(0.6f, 0.8f, 0), V(0, -0.6f, 0.8f)},
      {V(1, 0, 0), V(-0.9995f, 0.0316188f, 0)},  // nearly opposite: half-turn branch
  };
  for (const Case& c : cases) {
    S_VECTOR4 q, moved;
    hxgl::QuatFromTwoVectors(&c.to, &c.from, &q);
    EXPECT_NEAR(1.0f, std::sqrt(hxgl::Vec4Dot(&q, &q)), 1e-5f);
    hxgl::QuatRotateVec3(&moved, &c.from, &q);
    // The half turn for nearly opposite vectors lands within their angle.
    ExpectVecNear(c.to, moved, c.to.x < -0.99f ? 0.07f : 1e-5f, false);
  }
}

TEST(Quaternion, FromTwoVectorsSpecialCases) {
  const S_VECTOR4 x = V(1, 0, 0), minus_x = V(-1, 0, 0);
  S_VECTOR4 q;
  hxgl::QuatFromTwoVectors(&x, &x, &q);
  ExpectVecBits(V(0, 0, 0, 1), q);
  // Opposite: |y| and |z| tie at 0, so Z is the helper axis and the result
  // is a half turn about -Y.
  hxgl::QuatFromTwoVectors(&x, &minus_x, &q);
  ExpectVecNear(V(0, -1, 0, 0), q, 0.0f);
  const S_VECTOR4 y = V(0, 1, 0), minus_y = V(0, -1, 0);
  hxgl::QuatFromTwoVectors(&minus_y, &y, &q);
  S_VECTOR4 moved;
  hxgl::QuatRotateVec3(&moved, &y, &q);
  ExpectVecNear(minus_y, moved, 1e-6f);
  EXPECT_EQ(0.0f, q.w);
}

TEST(Quaternion, DifferenceTakesTheFirstOntoTheSecondAlongTheShortWay) {
  const S_VECTOR4 q1 = kQuats[3];
  const S_VECTOR4 q0 = kQuats[5];
  S_VECTOR4 diff, composed;
  hxgl::QuatDifference(&q1, &q0, &diff);
  hxgl::QuatMul(&composed, &diff, &q1);
  // diff * q1 is q0 up to sign; either way it rotates vectors like q0.
  for (const S_VECTOR4& v : kVectors) {
    S_VECTOR4 a, b;
    hxgl::QuatRotateVec3(&a, &v, &composed);
    hxgl::QuatRotateVec3(&b, &v, &q0);
    ExpectVecNear(b, a, 1e-5f);
  }
  // q0 and -q0 give the same difference, with a non-negative scalar part.
  const S_VECTOR4 minus_q0 = V(-q0.x, -q0.y, -q0.z, -q0.w);
  S_VECTOR4 other;
  hxgl::QuatDifference(&q1, &minus_q0, &other);
  ExpectVecNear(diff, other, 1e-6f);
  EXPECT_GE(diff.w, 0.0f);
}

TEST(Quaternion, ToAxisAngle) {
  struct Case {
    S_VECTOR4 q;
    S_VECTOR4 axis;
    float angle;
  };
  const float s = std::sin(0.6f), c = std::cos(0.6f);
  const Case cases[] = {
      {V(0, 0, 0, 1), V(1, 0, 0, 0), 0.0f},
      {V(0, 0, 0, -1), V(1, 0, 0, 0), 0.0f},
      {V(0, s, 0, c), V(0, 1, 0, 0), 1.2f},
      {V(0, 0, -s, c), V(0, 0, -1, 0), 1.2f},
      {V(s, 0, 0, -c), V(1, 0, 0, 0), 2.0f * (3.1415927f - 0.6f)},
      {V(0, 1, 0, 0), V(0, 1, 0, 0), 3.1415927f},
  };
  for (const Case& k : cases) {
    S_VECTOR4 axis;
    float angle = -1.0f;
    hxgl::QuatToAxisAngle(&axis, &k.q, &angle);
    ExpectVecNear(k.axis, axis, 1e-6f);
    EXPECT_NEAR(k.angle, angle, 1e-5f);
  }
}

TEST(Quaternion, ToAxisAngleWPacksTheAngleIntoW) {
  const float s = std::sin(0.6f), c = std::cos(0.6f);
  // Not unit length: the quaternion is normalised first.
  const S_VECTOR4 q = V(0, 0, 2 * s, 2 * c);
  S_VECTOR4 out;
  hxgl::QuatToAxisAngleW(&q, &out);
  ExpectVecNear(V(0, 0, 1, 1.2f), out, 2e-5f);
  const S_VECTOR4 identity = V(0, 0, 0, 1);
  hxgl::QuatToAxisAngleW(&identity, &out);
  ExpectVecBits(V(0, 0, 1, 0), out);
}

TEST(QuaternionSlerp, EndPointsAndTheShorterArc) {
  struct Case {
    S_VECTOR4 from, to;
  };
  const Case cases[] = {
      {kQuats[0], kQuats[2]},  // d = 0.8: the arc formula
      {kQuats[3], kQuats[5]},  // d < 0: towards -to
      {kQuats[2], Unit(V(0, 0.62f, 0.05f, 0.78f))},  // d > 0.9: linear
  };
  for (const Case& c : cases) {
    const bool negative = hxgl::Vec4Dot(&c.from, &c.to) < 0.0f;
    S_VECTOR4 out;
    hxgl::QuatSlerp(&c.to, &c.from, &out, 0.0f);
    ExpectVecNear(c.from, out, 1e-6f);
    hxgl::QuatSlerp(&c.to, &c.from, &out, 1.0f);
    const S_VECTOR4 target = negative ? V(-c.to.x, -c.to.y, -c.to.z, -c.to.w) : c.to;
    ExpectVecNear(target, out, 1e-6f);
  }
}

TEST(QuaternionSlerp, MidpointFollowsTheArcOrTheChord) {
  // Arc: halfway between the identity and a 1.2 rad turn about Y is a
  // 0.6 rad turn, to the accuracy of the arccosine and sine series.
  const S_VECTOR4 from = V(0, 0, 0, 1);
  const S_VECTOR4 to = V(0, std::sin(0.6f), 0, std::cos(0.6f));
  S_VECTOR4 out;
  hxgl::QuatSlerp(&to, &from, &out, 0.5f);
  ExpectVecNear(V(0, std::sin(0.3f), 0, std::cos(0.3f)), out, 1e-3f);

  // Chord: for |d| >= 0.9 the plain blend is returned, not renormalised.
  const S_VECTOR4 near_to = V(0, std::sin(0.2f), 0, std::cos(0.2f));
  hxgl::QuatSlerp(&near_to, &from, &out, 0.5f);
  ExpectVecNear(V(0, near_to.y * 0.5f, 0, 0.5f + near_to.w * 0.5f), out, 1e-7f);
  EXPECT_LT(std::sqrt(hxgl::Vec4Dot(&out, &out)), 0.999f);
}

}  // namespace
