// Triangle against box and triangle against triangle.

#include "engine/collision/pairs/triangle_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/collision/pairs/contact_sets.h"
#include "engine/collision/pairs/triangle_box.h"
#include "engine/collision/shape_dispatch.h"
#include "tests/engine/collision/vector_expect.h"

namespace triangle_pairs_test {

using hxgl::S_PLANE_TRIANGLE;
using hxgl::S_VECTOR4;

const hxgl::S_ORIENTED_BOX kUnitBox = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};
const hxgl::S_CE_AABB kUnitBounds = {V(1, 1, 1), V(-1, -1, -1)};

S_PLANE_TRIANGLE Tri(S_VECTOR4 a, S_VECTOR4 b, S_VECTOR4 c) {
  S_PLANE_TRIANGLE t;
  hxgl::TriangleSetWithPlane(&t, &a, &b, &c);
  return t;
}

TEST(TriangleBoxTest, AxisTestCases) {
  struct Case {
    const char* name;
    S_PLANE_TRIANGLE tri;
    bool overlap;
  } const cases[] = {
      {"flat on the top face", Tri(V(-0.5f, 1, 0.5f), V(0.5f, 1, 0.5f), V(0, 1, -0.5f)), true},
      {"just above the top face", Tri(V(-0.5f, 1.01f, 0.5f), V(0.5f, 1.01f, 0.5f), V(0, 1.01f, -0.5f)), false},
      {"cutting a corner off", Tri(V(1.4f, 0.75f, 0.75f), V(0.75f, 1.4f, 0.75f), V(0.75f, 0.75f, 1.4f)), true},
      // Beyond the corner along the diagonal only an edge axis separates.
      {"past an edge", Tri(V(1.2f, 1.2f, -1), V(1.2f, 1.2f, 1), V(3, 0.5f, 0)), false},
      {"standing through the box", Tri(V(0, -3, 0), V(0.1f, 3, 0.2f), V(0.2f, 3, -0.2f)), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hxgl::OverlapTriangleAabb(&c.tri, &kUnitBounds), c.overlap) << c.name;
    EXPECT_EQ(hxgl::OverlapBoxTriangle(&c.tri, &kUnitBox), c.overlap) << c.name;
    S_VECTOR4 b, t;
    EXPECT_EQ(hxgl::PushOutBoxTriangle(&b, &t, &kUnitBox, &c.tri, nullptr), c.overlap) << c.name;
  }
}

TEST(TriangleBoxTest, EdgeAlongABoxAxisIsNeverChosen) {
  // Edge 0 runs along x: its crossing with x has no length.
  const S_PLANE_TRIANGLE tri = Tri(V(-3, 0.9f, 0), V(3, 0.9f, 0), V(0, 3, 0));
  hxgl::S_CE_TRIBOX record;
  record.bounds = &kUnitBounds;
  record.triangle = &tri;
  ASSERT_TRUE(hxgl::RunTriangleAabbSat(&record));
  EXPECT_EQ(record.sep[3][0], -hxgl::kCeHuge);
  EXPECT_EQ(record.sep[3][1], -hxgl::kCeHuge);
  int32_t index = -1, side = 0;
  float depth = 0.0f;
  S_VECTOR4 axis;
  ASSERT_TRUE(hxgl::ChooseTriangleAabbAxis(&record, &index, &side, &depth, &axis));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(VecEq(axis, {0, 1, 0, 0}));
  // Its corners lie outside the box: the triangle point is where the edge
  // from the deepest corner enters it.
  S_VECTOR4 b, t, n;
  ASSERT_TRUE(hxgl::PushOutBoxTriangle(&b, &t, &kUnitBox, &tri, &n));
  EXPECT_TRUE(VecClose(t, {-1, 0.9f, 0, 1}));
  EXPECT_TRUE(VecClose(b, {-1, 1, 0, 1}));
  EXPECT_TRUE(VecClose(n, {0, 1, 0, 0}));
}

TEST(TriangleBoxTest, PushedIntoTheTopFace) {
  const S_PLANE_TRIANGLE tri = Tri(V(-0.3f, 0.9f, -0.3f), V(0.4f, 1.2f, 0), V(-0.2f, 1.3f, 0.5f));
  const S_PLANE_TRIANGLE local = tri;
  hxgl::S_CE_TRIBOX record;
  record.bounds = &kUnitBounds;
  record.triangle = &local;
  ASSERT_TRUE(hxgl::RunTriangleAabbSat(&record));
  int32_t index = -1, side = 0;
  float depth = 0.0f;
  S_VECTOR4 axis;
  ASSERT_TRUE(hxgl::ChooseTriangleAabbAxis(&record, &index, &side, &depth, &axis));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(side, 1);
  EXPECT_NEAR(depth, -0.1f, 1e-6f);
  // In a box moved and turned the same answer comes back in the world.
  const float h = 0.70710678f;
  const hxgl::S_ORIENTED_BOX turned = {V(2, 3, 4), V(h, 0, -h), V(0, 1, 0), V(h, 0, h), V(1, 1, 1)};
  S_VECTOR4 corners[3];
  for (int k = 0; k < 3; ++k) {
    const S_VECTOR4& c = tri.vertex[k];
    corners[k] = V(2 + c.x * h + c.z * h, 3 + c.y, 4 - c.x * h + c.z * h);
  }
  const S_PLANE_TRIANGLE world = Tri(corners[0], corners[1], corners[2]);
  S_VECTOR4 b, t, n;
  ASSERT_TRUE(hxgl::PushOutBoxTriangle(&b, &t, &turned, &world, &n));
  EXPECT_TRUE(VecClose(t, {corners[0].x, corners[0].y, corners[0].z, 1}));
  EXPECT_TRUE(VecClose(b, {corners[0].x, 4, corners[0].z, 1}));
  EXPECT_TRUE(VecClose(n, {0, 1, 0, 0}));
}

TEST(TriangleBoxTest, EdgeCrossingAndTriangleNormalAxesBuildTheirOwnPoints) {
  const float third = 2.9f / 3.0f;
  const float r2 = 0.70710678f, r6 = 0.40824829f;
  // A wide triangle in the plane x + y + z = 2.9, cutting 0.1 / sqrt(3)
  // into the box's (1, 1, 1) corner: only its normal comes that close.
  const S_VECTOR4 c = V(third, third, third);
  const S_VECTOR4 u = V(r2, -r2, 0), v = V(r6, r6, -2 * r6);
  auto at = [&](float a, float b) { return V(c.x + a * u.x + b * v.x, c.y + a * u.y + b * v.y, c.z + a * u.z + b * v.z); };
  // Edge 0 from (1.95, 0, 0) to (0, 1.95, 0) passes 0.05 / sqrt(2) inside
  // the box's edge x = y = 1; the rest of the triangle lies beyond it.
  struct Case {
    const char* name;
    S_PLANE_TRIANGLE tri;
    int32_t index;
    int32_t side;
    float depth;
    Vec onBox, onTri, normal;
  } const cases[] = {
      {"triangle normal", Tri(at(10, 0), at(-5, 8.66f), at(-5, -8.66f)), 12, 1, -0.1f / std::sqrt(3.0f),
       {1, 1, 1, 1}, {third, third, third, 1}, {0.57735027f, 0.57735027f, 0.57735027f, 0}},
      {"z crossed with edge 0", Tri(V(1.95f, 0, 0), V(0, 1.95f, 0), V(3, 3, 0)), 9, -1, -0.05f * r2,
       {1, 1, 0, 1}, {0.975f, 0.975f, 0, 1}, {r2, r2, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    hxgl::S_CE_TRIBOX record;
    record.bounds = &kUnitBounds;
    record.triangle = &k.tri;
    ASSERT_TRUE(hxgl::RunTriangleAabbSat(&record));
    int32_t index = -1, side = 0;
    float depth = 0.0f;
    S_VECTOR4 axis;
    ASSERT_TRUE(hxgl::ChooseTriangleAabbAxis(&record, &index, &side, &depth, &axis));
    EXPECT_EQ(index, k.index);
    EXPECT_EQ(side, k.side);
    EXPECT_NEAR(depth, k.depth, 1e-5f);
    // The chosen axis points from the box towards the triangle.
    EXPECT_GT(axis.x * k.normal.x + axis.y * k.normal.y + axis.z * k.normal.z, 0.0f);
    S_VECTOR4 b, t, n;
    ASSERT_TRUE(hxgl::PushOutBoxTriangle(&b, &t, &kUnitBox, &k.tri, &n));
    EXPECT_TRUE(VecClose(b, k.onBox));
    EXPECT_TRUE(VecClose(t, k.onTri));
    EXPECT_TRUE(VecClose(n, k.normal));
  }
}

TEST(TrianglePairTest, IntersectCases) {
  const S_PLANE_TRIANGLE a = Tri(V(-1, 0, 1), V(1, 0, 1), V(0, 0, -1));
  struct Case {
    const char* name;
    S_PLANE_TRIANGLE b;
    bool overlap;
  } const cases[] = {
      {"parallel plane above", Tri(V(-1, 0.1f, 1), V(1, 0.1f, 1), V(0, 0.1f, -1)), false},
      {"an edge piercing the interior", Tri(V(0, -1, 0.2f), V(0, 1, 0.2f), V(0, 1, 2)), true},
      {"crossing beyond one edge", Tri(V(-2, -1, 1.5f), V(2, 1, 1.5f), V(0, 1, 3)), false},
      {"a single corner touching inside", Tri(V(0, 0, 0.2f), V(0.5f, 1, 0.2f), V(-0.5f, 1, 0.2f)), true},
      {"a single corner touching outside", Tri(V(3, 0, 0), V(3.5f, 1, 0), V(2.5f, 1, 0)), false},
      // The crossing runs past A's apex, its ends outside two different
      // edges.
      {"passing outside a corner", Tri(V(-0.5f, -1, -1.2f), V(-0.5f, 1, -1.2f), V(0.5f, 0, -1.0f)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hxgl::OverlapTriangleTriangle(&a, &c.b), c.overlap) << c.name;
  }
  // Coplanar and overlapping: the first two crossing points decide.
  const S_PLANE_TRIANGLE same = a;
  EXPECT_TRUE(hxgl::OverlapTriangleTriangle(&a, &same));
}

TEST(TrianglePairTest, FaceContactDepthAndNonFiniteInput) {
  const S_PLANE_TRIANGLE a = Tri(V(-3, 0, 3), V(3, 0, 3), V(0, 0, -3));
  const S_PLANE_TRIANGLE b = Tri(V(0, -0.1f, 0), V(0.5f, 1, 0.3f), V(-0.5f, 1, 0.3f));
  S_VECTOR4 pa, pb, n;
  ASSERT_TRUE(hxgl::PushOutTriangleTriangle(&pa, &pb, &a, &b, &n));
  EXPECT_TRUE(VecClose(pb, {0, -0.1f, 0, 1}));
  EXPECT_TRUE(VecClose(pa, {0, 0, 0, 1}));
  EXPECT_TRUE(VecClose(n, {0, 1, 0, 0}));
  hxgl::S_CE_CONTACT contact = {};
  contact.featureA = 0xABC00000u | 0x1FFFFu;
  contact.featureB = 0x12345u;
  ASSERT_EQ(hxgl::ContactsTriangleTriangle(&contact, &a, &b), 1);
  // A triangle's word: face 0, the upper bits kept as they were.
  EXPECT_EQ(contact.featureA, 0xABC00000u);
  EXPECT_EQ(contact.featureB, 0x00000u);
  // Nothing finite: no axis is ever recorded, so no contact.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const S_PLANE_TRIANGLE bad = {{V(nan, 0, 0), V(nan, 1, 0), V(0, nan, 1)}, V(nan, nan, nan, nan)};
  EXPECT_FALSE(hxgl::PushOutTriangleTriangle(&pa, &pb, &a, &bad, &n));
}

}  // namespace triangle_pairs_test
