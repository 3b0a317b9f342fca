// Vector rotations: agreement with the rotation matrices (row vectors) and
// between the axis rotations and the general axis-angle rotation.

#include "engine/core/math/vector_rotation.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix44.h"
#include "tests/engine/core/math/math_test_util.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;
using math_test::ExpectVecBits;
using math_test::ExpectVecNear;
using math_test::V;

TEST(VectorRotation, AxisRotationsEqualTheRowVectorMatrices) {
  struct Case {
    const char* name;
    S_VECTOR4* (*rotate)(S_VECTOR4*, const S_VECTOR4*, float);
    S_MATRIX44* (*build)(S_MATRIX44*, float);
    S_VECTOR4 axis;
  };
  const Case cases[] = {
      {"X", hxgl::Vec3RotateX, hxgl::MatrixRotationX, V(1, 0, 0)},
      {"Y", RotateVectorAboutY, hxgl::MatrixRotationY, V(0, 1, 0)},
      {"Z", hxgl::Vec3RotateZ, hxgl::MatrixRotationZ, V(0, 0, 1)},
  };
  // No component is zero, so a wrong sign or swapped sine term in any row shows. The angles
  // include negative ones and 7.5, which is more than a full turn.
  const S_VECTOR4 v = V(0.3f, -1.2f, 2.5f, 6.0f);
  const float angles[] = {0.0f, 0.4f, -1.3f, 2.9f, 7.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (float a : angles) {
      S_VECTOR4 rotated;
      c.rotate(&rotated, &v, a);
      // The w check is exact because a carried value needs no arithmetic, whereas xyz is compared
      // within a tolerance.
      EXPECT_EQ(v.w, rotated.w);  // w is carried
      S_MATRIX44 m;
      c.build(&m, a);
      S_VECTOR4 by_matrix;
      hxgl::Vec3TransformNormal(&by_matrix, &m, &v);
      ExpectVecNear(by_matrix, rotated, 2e-6f);
      S_VECTOR4 by_axis;
      // The same turn about the matching unit axis must agree with the dedicated function, which
      // ties the sign convention of all three forms together.
      RotateVectorAxisAngle(&by_axis, &v, &c.axis, a);
      ExpectVecNear(rotated, by_axis, 2e-6f);
    }
  }
}

TEST(VectorRotation, PositiveAnglesTurnTheNextAxisForward) {
  // About X, Y turns towards Z; about Y, Z towards X; about Z, X towards Y.
  const float quarter = 1.5707964f;
  S_VECTOR4 out;
  const S_VECTOR4 y = V(0, 1, 0, 1), z = V(0, 0, 1, 1), x = V(1, 0, 0, 1);
  hxgl::Vec3RotateX(&out, &y, quarter);
  ExpectVecNear(V(0, 0, 1, 1), out, 1e-6f);
  RotateVectorAboutY(&out, &z, quarter);
  ExpectVecNear(V(1, 0, 0, 1), out, 1e-6f);
  hxgl::Vec3RotateZ(&out, &x, quarter);
  ExpectVecNear(V(0, 1, 0, 1), out, 1e-6f);
}

TEST(VectorRotation, AxisAngleKeepsTheAxisComponentAndMayAlias) {
  const float n = 1.0f / 3.0f;
  // The axis has unit length: 1/9 + 4/9 + 4/9 = 1. Its dot product with v is 1/3 - 2/3 + 1/3 = 0,
  // so v lies in the plane of rotation and the result must stay there with its length of 1.5.
  const S_VECTOR4 axis = V(n, 2 * n, 2 * n);
  const S_VECTOR4 v = V(1, -1, 0.5f, 3);
  S_VECTOR4 out;
  RotateVectorAxisAngle(&out, &v, &axis, 1.1f);
  EXPECT_NEAR(hxgl::Vec3Dot(&axis, &v), hxgl::Vec3Dot(&axis, &out), 1e-6f);
  EXPECT_NEAR(hxgl::Vec3Length(&v), hxgl::Vec3Length(&out), 1e-6f);
  EXPECT_EQ(3.0f, out.w);
  S_VECTOR4 aliased = v;
  RotateVectorAxisAngle(&aliased, &aliased, &axis, 1.1f);
  // Bit equality shows that the in-place call reads all of v before overwriting it.
  ExpectVecBits(out, aliased);
}

}  // namespace
