/*
 * Checks that six planes drawn from a projection matrix cull boxes and give back the corners of
 * the view volume. Plane normals point outward, so a point is inside where its plane value is
 * negative. An identity matrix, whose volume is the cube from -1 to 1, makes the planes and box
 * cases easy to follow by hand; a perspective matrix exercises the corners and their enclosing
 * box.
 */
#include "engine/collision/frustum.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/collision/vector_expect.h"

namespace {

using hxgl::Frustum;
using hxgl::S_CE_AABB;
using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

Frustum FromMatrix(const S_MATRIX44& m) {
  Frustum f;
  hxgl::ExtractFrustumPlanes(&m, &f);
  // The sign bits are derived from the plane normals, so they are prepared after the extraction.
  f.PrepareSignBits();
  return f;
}

S_MATRIX44 Identity() {
  S_MATRIX44 m = {};
  for (int k = 0; k < 4; ++k) m.m[k][k] = 1.0f;
  return m;
}

// Looking along +z, x scaled by 1 and y by 2, clip z from -w at z = 1 to
// w at z = 10.
S_MATRIX44 Perspective() {
  const float n = 1.0f, f = 10.0f;
  S_MATRIX44 m = {};
  m.m[0][0] = 1.0f;
  m.m[1][1] = 2.0f;
  m.m[2][2] = (f + n) / (f - n);
  m.m[2][3] = 1.0f;
  // Points are row vectors, so this row is the offset: clip z = (11 z - 20) / 9 and w = z. At z =
  // 1 that gives -1, and at z = 10 it gives 10.
  m.m[3][2] = -2.0f * f * n / (f - n);
  return m;
}

testing::AssertionResult VecNear(const S_VECTOR4& got, const S_VECTOR4& want, float tolerance) {
  // A NaN component fails its comparison, so it is reported as a mismatch.
  if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance &&
      std::fabs(got.z - want.z) <= tolerance && std::fabs(got.w - want.w) <= tolerance) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ", "
                                     << got.w << ")";
}

S_CE_AABB Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  // The record stores max before min, the reverse of this helper's argument order.
  return {V(x1, y1, z1), V(x0, y0, z0)};
}

TEST(Frustum, IdentityGivesUnitPlanesWithOutwardNormals) {
  const Frustum f = FromMatrix(Identity());
  const Vec want[6] = {{-1, 0, 0, -1}, {1, 0, 0, -1}, {0, -1, 0, -1},
                       {0, 1, 0, -1},  {0, 0, -1, -1}, {0, 0, 1, -1}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_TRUE(VecEq(f.planes[k], want[k])) << k;
    // A bit is 1 where the normal is negative on that axis: even planes face the negative side,
    // odd ones the positive.
    EXPECT_EQ(f.signs[k][k / 2], k % 2 == 0 ? 1 : 0) << k;
  }
}

TEST(Frustum, BoxesAreDroppedOnlyWhollyOutsideOnePlane) {
  const Frustum f = FromMatrix(Identity());
  struct Case {
    const char* name;
    S_CE_AABB box;
    bool kept;
  };
  const Case cases[] = {
      {"inside", Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), true},
      {"straddles right", Box(0.5f, -0.5f, -0.5f, 1.5f, 0.5f, 0.5f), true},
      {"beyond right", Box(1.5f, -0.5f, -0.5f, 2.5f, 0.5f, 0.5f), false},
      {"beyond far", Box(-0.5f, -0.5f, 1.5f, 0.5f, 0.5f, 2.5f), false},
      // Outside the right-top edge's corner region yet inside each plane's
      // half-space by the per-plane test: kept.
      {"corner region", Box(0.9f, 0.9f, -0.5f, 1.2f, 1.2f, 0.5f), true},
      {"innermost corner on right plane", Box(1.0f, -0.5f, -0.5f, 2.0f, 0.5f, 0.5f), false},
      {"innermost corner on bottom plane", Box(-0.5f, -3.0f, -0.5f, 0.5f, -1.0f, 0.5f), false},
  };
  // What counts is the corner furthest inside each plane. Against the right plane, x - 1, a box
  // from 0.5 gives -0.5 and is kept, while one from 1.0 gives 0 and is dropped. The corner-region
  // box gives -0.1 on both right and top, so neither plane drops it.
  for (const Case& c : cases) EXPECT_EQ(f.TestBox(&c.box), c.kept) << c.name;
}

TEST(Frustum, CornersOfAPerspectiveMatrixAndTheirBox) {
  const Frustum f = FromMatrix(Perspective());
  S_VECTOR4 corners[8];
  ASSERT_TRUE(f.GetCorners(corners));
  // Top corners come first, then bottom, each near pair before the far one. At depth z the volume
  // reaches x = z and y = z / 2, hence 1 and 0.5 near, 10 and 5 far.
  const S_VECTOR4 want[8] = {V(-1, 0.5f, 1, 1),  V(1, 0.5f, 1, 1),  V(10, 5, 10, 1),
                             V(-10, 5, 10, 1),   V(-1, -0.5f, 1, 1), V(1, -0.5f, 1, 1),
                             V(10, -5, 10, 1),   V(-10, -5, 10, 1)};
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(VecNear(corners[k], want[k], 1e-4f)) << k;
  S_CE_AABB box;
  ASSERT_TRUE(f.GetBox(&box));
  EXPECT_TRUE(VecNear(box.max, V(10, 5, 10), 1e-4f));
  EXPECT_TRUE(VecNear(box.min, V(-10, -5, 1), 1e-4f));
  // Planes that do not meet in a point give no corners.
  Frustum flat = f;
  // With top equal to near, the two planes meet everywhere on themselves, so no single point can
  // be solved for.
  flat.planes[hxgl::FRUSTUM_TOP] = flat.planes[hxgl::FRUSTUM_NEAR];
  EXPECT_FALSE(flat.GetCorners(corners));
}

}  // namespace
