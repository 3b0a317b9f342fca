// Triangle and oriented-box records: planes, vertex order and cleared w.

#include "engine/core/math/shape_records.h"

#include <gtest/gtest.h>

#include "tests/engine/core/math/math_test_util.h"

namespace {

using hxgl::S_ORIENTED_BOX;
using hxgl::S_PLANE_TRIANGLE;
using hxgl::S_VECTOR4;
using math_test::ExpectVecBits;
using math_test::ExpectVecNear;
using math_test::V;

// The expected planes follow the convention dot(n, p) + w = 0 with n = normalize((b - a) x (c -
// a)). In the second case the edges (0, 0, 1) and (1, 0, 0) cross to (0, 1, 0), and w = -5 because
// the triangle lies at y = 5. Swapping two vertices would flip all four plane components.
TEST(TriangleSetWithPlane, StoresVerticesAsDirectionsAndTheirPlane) {
  struct Case {
    S_VECTOR4 a, b, c;
    S_VECTOR4 plane;
  };
  const Case cases[] = {
      {V(0, 0, 0, 1), V(1, 0, 0, 1), V(0, 1, 0, 1), V(0, 0, 1, 0)},
      {V(0, 5, 0), V(0, 5, 1), V(1, 5, 0), V(0, 1, 0, -5)},
      {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.57735026f, 0.57735026f, 0.57735026f, -0.57735026f)},
  };
  for (const Case& k : cases) {
    S_PLANE_TRIANGLE tri;
    EXPECT_EQ(&tri, hxgl::TriangleSetWithPlane(&tri, &k.a, &k.b, &k.c));
    ExpectVecBits(V(k.a.x, k.a.y, k.a.z, 0), tri.vertex[0]);
    ExpectVecBits(V(k.b.x, k.b.y, k.b.z, 0), tri.vertex[1]);
    ExpectVecBits(V(k.c.x, k.c.y, k.c.z, 0), tri.vertex[2]);
    ExpectVecNear(k.plane, tri.plane, 1e-6f);

    // The Copy form takes the same triangle with its vertices reversed.
    S_PLANE_TRIANGLE copy;
    // Passing c, b, a must give the record that a, b, c gave above, plane included, bit for bit.
    hxgl::TriangleSetWithPlaneCopy(&copy, &k.c, &k.b, &k.a);
    for (int i = 0; i < 3; ++i) ExpectVecBits(tri.vertex[i], copy.vertex[i]);
    ExpectVecBits(tri.plane, copy.plane);
  }
}

TEST(TriangleSetWithPlane, DegenerateTriangleGetsAFinitePlane) {
  // The points lie on one line, so the edges (1, 1, 1) and (2, 2, 2) cross to zero. Dividing by
  // that length would put NaN or infinity in the plane. Only finiteness is required here, not a
  // particular normal.
  const S_VECTOR4 a = V(1, 1, 1), b = V(2, 2, 2), c = V(3, 3, 3);
  S_PLANE_TRIANGLE tri;
  hxgl::TriangleSetWithPlane(&tri, &a, &b, &c);
  EXPECT_TRUE(hxgl::Vec4IsFinite(&tri.plane));
}

TEST(ShapeRecords, SettersClearEveryW) {
  S_PLANE_TRIANGLE tri = {{V(1, 2, 3, 4), V(5, 6, 7, 8), V(9, 10, 11, 12)}, V(0, 0, 1, 5)};
  hxgl::TriangleClearW(&tri);
  for (const S_VECTOR4& v : tri.vertex) EXPECT_EQ(0.0f, v.w);
  // The plane's w is its distance term, not a point or direction flag, so clearing the vertices
  // must leave it at 5.
  EXPECT_EQ(5.0f, tri.plane.w);

  const S_VECTOR4 centre = V(1, 2, 3, 1), ax = V(1, 0, 0, 1), ay = V(0, 1, 0, 1),
                  az = V(0, 0, 1, 1), half = V(4, 5, 6, 1);
  S_ORIENTED_BOX box;
  hxgl::OrientedBoxSet(&box, &centre, &ax, &ay, &az, &half);
  ExpectVecBits(V(1, 2, 3, 0), box.centre);
  ExpectVecBits(V(1, 0, 0, 0), box.axis_x);
  ExpectVecBits(V(0, 1, 0, 0), box.axis_y);
  ExpectVecBits(V(0, 0, 1, 0), box.axis_z);
  ExpectVecBits(V(4, 5, 6, 0), box.half_extents);
  S_ORIENTED_BOX cleared;
  hxgl::OrientedBoxSetClearW(&cleared, &centre, &ax, &ay, &az, &half);
  ExpectVecBits(box.half_extents, cleared.half_extents);
  ExpectVecBits(box.centre, cleared.centre);
}

}  // namespace
