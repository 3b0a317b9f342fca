/*
 * Checks the basic shape functions (closest points, support points, bounds, containment, features,
 * frame changes and plane helpers) against values worked out by hand. Many cases sit on a tie or a
 * degenerate input, such as a point on an axis or a zero direction, because the choice made there
 * is part of the expected result. Shapes are mostly small and placed at the origin, so an expected
 * value can be followed from the numbers in its row. Points usually come back with w = 1 and
 * directions with w = 0, and the vector comparisons include w.
 */
#include "engine/collision/pairs/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/collision/vector_expect.h"

namespace {

using hxgl::S_CE_AABB;
using hxgl::S_CE_CYLINDER;
using hxgl::S_CE_FEATURE;
using hxgl::S_CE_SPHERE;
using hxgl::S_ORIENTED_BOX;
using hxgl::S_PLANE_TRIANGLE;
using hxgl::S_VECTOR4;

// Centred at the origin on the world axes, so local and world coordinates agree.
S_ORIENTED_BOX AxisBox(float ex, float ey, float ez) {
  return {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(ex, ey, ez)};
}

// A right triangle in the plane z = 0. The order a, b, c gives the normal (1, 0, 0) x (0, 1, 0) =
// +z and the plane (0, 0, 1, 0), which the later plane checks start from.
S_PLANE_TRIANGLE UnitTriangle() {
  S_PLANE_TRIANGLE tri;
  const S_VECTOR4 a = V(0, 0, 0), b = V(1, 0, 0), c = V(0, 1, 0);
  hxgl::TriangleSetWithPlane(&tri, &a, &b, &c);
  return tri;
}

// An upright cylinder (or capsule): centre 0, axis +y, half height 2,
// radius 1.
const S_CE_CYLINDER kUpright = {V(0, 0, 0), V(0, 1, 0), 2.0f, 1.0f};

// The box lists its maximum corner before its minimum. The bits are the function's return value:
// 1, 2 and 4 stand for x, y and z lying within the box's range, so 7 means the point is inside.
struct ClosestCase {
  const char* name;
  S_CE_AABB box;
  S_VECTOR4 p;
  Vec expected;
  int32_t bits;
};

// An inside point is pushed out through the nearest face. In the cube, (1, 0, 1) is 1 from the x
// face, 2 from y and 1 from z, and z wins the tie; y has to be strictly nearer than x to replace
// it. An outside point is clamped axis by axis: (5, -10, 0) becomes (2, -3, 0), and since z alone
// was in range the result is 4.
TEST(AabbClosestPoint, ClampsOutsideAndMovesInsidePointsToTheNearestFace) {
  const S_CE_AABB box234 = {V(2, 3, 4), V(-2, -3, -4)};
  const S_CE_AABB cube = {V(2, 2, 2), V(-2, -2, -2)};
  const S_CE_AABB flat = {V(2, 2, 4), V(-2, -2, -4)};
  const S_CE_AABB box123 = {V(1, 2, 3), V(-1, -2, -3)};
  const ClosestCase cases[] = {
      {"x nearest", box234, V(1.5f, 0, 0), {2, 0, 0, 1}, 7},
      {"y strictly nearer", box234, V(0, 2.5f, 0), {0, 3, 0, 1}, 7},
      {"y as near as x keeps x", flat, V(1, 1, 0), {2, 1, 0, 1}, 7},
      {"z as near as the best takes z", cube, V(1, 0, 1), {1, 0, 2, 1}, 7},
      {"equal faces take the maximum", box123, V(0, 0, 0), {1, 0, 0, 1}, 7},
      {"minimum face when nearer", box234, V(-1.5f, 0, 0), {-2, 0, 0, 1}, 7},
      {"outside on two axes", box234, V(5, -10, 0), {2, -3, 0, 1}, 4},
  };
  for (const ClosestCase& c : cases) {
    S_VECTOR4 out;
    EXPECT_EQ(hxgl::AabbClosestPoint(&out, &c.box, &c.p), c.bits) << c.name;
    EXPECT_TRUE(VecEq(out, c.expected)) << c.name;
  }
}

TEST(AabbTests, OpenedContainmentStrictOverlapAndOctants) {
  const S_CE_AABB box = {V(1, 1, 1), V(-1, -1, -1)};
  // Containment opens the box by a small tolerance: 0.001 beyond the face still counts as inside
  // and 0.002 does not.
  const S_VECTOR4 justOutside = V(1.001f, 0, 0), tooFar = V(1.002f, 0, 0);
  EXPECT_TRUE(hxgl::PointInAabb(&box, &justOutside));
  EXPECT_FALSE(hxgl::PointInAabb(&box, &tooFar));
  const S_CE_AABB touching = {V(3, 1, 1), V(1, -1, -1)};
  const S_CE_AABB crossing = {V(3, 1, 1), V(0.5f, -1, -1)};
  // The boxes share the plane x = 1 but no volume, and the overlap test is strict. Moving the
  // second box's minimum to 0.5 makes them cross.
  EXPECT_FALSE(hxgl::AabbOverlap(&box, &touching));
  EXPECT_TRUE(hxgl::AabbOverlap(&box, &crossing));
  const S_VECTOR4 v = V(1, 0, 2);
  // Positive x adds 1, y adds 2 and z adds 4; a zero component adds nothing, so (1, 0, 2) gives 1
  // + 4 = 5.
  EXPECT_EQ(hxgl::VectorOctant(&v), 5);
  S_CE_AABB flat = {V(1, 2, 3), V(-1, 2, -3)};
  // A box without thickness on y gets its minimum lowered by the epsilon, while an axis that
  // already has thickness keeps its corners.
  hxgl::SeparateBoxCorners(&flat);
  EXPECT_FLOAT_EQ(flat.min.y, 2.0f - hxgl::kCeEpsilon);
  EXPECT_FLOAT_EQ(flat.min.x, -1.0f);
}

TEST(BoxSupport, PerpendicularAxesTakeTheirNegativeSide) {
  const S_ORIENTED_BOX box = AxisBox(1, 2, 3);
  struct Case {
    S_VECTOR4 d;
    Vec expected;
  } cases[] = {
      {V(1, 0, 0), {1, -2, -3, 1}},
      {V(0, 0, 0), {-1, -2, -3, 1}},
      {V(-1, 1, 1), {-1, 2, 3, 1}},
  };
  // A side is positive only when the direction has a positive part along that axis. A zero part
  // therefore picks the negative side, and the zero direction gives the lowest corner, so the
  // answer is the same on every call.
  for (const Case& c : cases) {
    S_VECTOR4 out;
    hxgl::BoxSupport(&out, &box, &c.d);
    EXPECT_TRUE(VecEq(out, c.expected));
  }
}

TEST(BoxGeometry, RotatedBoxBoundsClosestPointAndFace) {
  // Turned a quarter about z: local x is world y.
  const S_ORIENTED_BOX box = {V(10, 0, 0), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), V(1, 2, 3)};
  // The half extents swap with the axes: the 2 of local y spreads along world x and the 1 of local
  // x along world y, giving x from 8 to 12 and y from -1 to 1.
  S_CE_AABB bounds;
  hxgl::BoxAabb(&bounds, &box);
  EXPECT_TRUE(VecEq(bounds.max, {12, 1, 3, 1}));
  EXPECT_TRUE(VecEq(bounds.min, {8, -1, -3, 1}));

  const S_VECTOR4 outside = V(10, 5, 0);
  S_VECTOR4 closest;
  // The point lies 5 along local x, beyond the half extent of 1, but within local y and z, hence 2
  // + 4 = 6. Clamping 5 to 1 leads back to (10, 1, 0), which the next check counts as contained
  // although it is on the surface.
  EXPECT_EQ(hxgl::BoxClosestPoint(&closest, &box, &outside), 6);
  EXPECT_TRUE(VecEq(closest, {10, 1, 0, 1}));
  EXPECT_TRUE(hxgl::BoxContainsPoint(&box, &closest));
  EXPECT_FALSE(hxgl::BoxContainsPoint(&box, &outside));

  S_CE_FEATURE face;
  const S_VECTOR4 down = V(0, 0, -1);
  hxgl::BoxFaceFeature(&face, &box, &down);
  ASSERT_EQ(face.count, 4);
  // Absolute values leave the order of the corners open: x is 8 or 12, y is -1 or 1, and z must be
  // on the lower face.
  for (const S_VECTOR4& p : face.point) {
    EXPECT_FLOAT_EQ(p.z, -3.0f);
    EXPECT_FLOAT_EQ(std::fabs(p.x - 10.0f), 2.0f);
    EXPECT_FLOAT_EQ(std::fabs(p.y), 1.0f);
  }
}

TEST(BoxGeometry, BoundsToBoxAndIntoFrame) {
  const S_CE_AABB bounds = {V(4, 2, 1, 1), V(0, -2, -1, 1)};
  S_ORIENTED_BOX box;
  // The centre is the mean of the corners and the half extents half their difference: on x, (4 +
  // 0) / 2 = 2 and (4 - 0) / 2 = 2.
  hxgl::BoundsToBox(&box, &bounds);
  EXPECT_TRUE(VecEq(box.centre, {2, 0, 0, 0}));
  EXPECT_TRUE(VecEq(box.half_extents, {2, 2, 1, 0}));
  EXPECT_TRUE(VecEq(box.axis_y, {0, 1, 0, 0}));

  // Scale 2 and move by (1, 1, 1).
  hxgl::S_MATRIX44 m;
  const S_VECTOR4 two = V(2, 2, 2);
  hxgl::ScaleMatrix(&m, &two);
  const S_VECTOR4 move = V(1, 1, 1);
  hxgl::MatrixSetTranslation(&m, &move);
  S_ORIENTED_BOX moved;
  // The scale moves into the half extents and the axes stay unit length. The centre goes through
  // the whole matrix: 2 * 2 + 1 = 5 on x and 0 * 2 + 1 = 1 on y and z.
  hxgl::BoxIntoFrame(&moved, &m, &box);
  EXPECT_TRUE(VecEq(moved.centre, {5, 1, 1, 0}));
  EXPECT_TRUE(VecEq(moved.axis_x, {1, 0, 0, 0}));
  EXPECT_TRUE(VecEq(moved.half_extents, {4, 4, 2, 0}));
}

TEST(SphereSurfacePoint, CentreFallsBackToPlusX) {
  const S_CE_SPHERE sphere = {V(1, 2, 3), 2.0f};
  struct Case {
    S_VECTOR4 p;
    Vec expected;
  } cases[] = {
      {V(1, 2, 3), {3, 2, 3, 1}},
      {V(1, 2, 10), {1, 2, 5, 1}},
      {V(1, -8, 3), {1, 0, 3, 1}},
  };
  // The result is the centre plus the radius along the direction to the point: towards (1, -8, 3)
  // that is y = 2 - 2 = 0. The centre itself has no direction and takes +x, 1 + 2 = 3.
  for (const Case& c : cases) {
    S_VECTOR4 out;
    hxgl::SphereSurfacePoint(&out, &sphere, &c.p);
    EXPECT_TRUE(VecEq(out, c.expected));
  }
  // The offset's length decides, not each axis alone: along a diagonal
  // every axis is below the tolerance while the length is above it.
  const S_CE_SPHERE atOrigin = {V(0, 0, 0), 2.0f};
  const Case diagonal[] = {
      {V(1e-5f, 1e-5f, 1e-5f), {1.1547005f, 1.1547005f, 1.1547005f, 1}},
      {V(6e-6f, 6e-6f, 6e-6f), {2, 0, 0, 1}},  // shorter: the fallback
  };
  // The first offset has length 1.73e-5 and keeps its direction, 2 / sqrt(3) = 1.1547 per axis.
  // The second has length 1.04e-5 and is treated as the centre.
  for (const Case& c : diagonal) {
    S_VECTOR4 out;
    hxgl::SphereSurfacePoint(&out, &atOrigin, &c.p);
    EXPECT_TRUE(VecClose(out, c.expected)) << c.p.x;
  }
}

TEST(CylinderClosestPoint, AxisInsideSideAndCapCases) {
  struct Case {
    const char* name;
    S_VECTOR4 p;
    Vec expected;
  } cases[] = {
      {"on the axis beyond the cap", V(0, 5, 0), {0, 2, 0, 1}},
      {"on the axis nearer the cap than the side", V(0, 1.5f, 0), {0, 2, 0, 1}},
      // The fixed perpendicular of +y is -z.
      {"on the axis nearer the side", V(0, 0.5f, 0), {0, 0.5f, -1, 1}},
      {"inside nearer the side", V(0.5f, 0, 0), {1, 0, 0, 1}},
      {"inside nearer the cap", V(0.5f, 1.8f, 0), {0.5f, 2, 0, 1}},
      {"outside the side", V(3, 1, 0), {1, 1, 0, 1}},
      {"beyond the cap within the radius", V(0.5f, 3, 0), {0.5f, 2, 0, 1}},
      {"beyond the lower rim", V(3, -5, 4), {0.6f, -2, 0.8f, 1}},
  };
  // Inside, the smaller distance picks the surface: (0.5, 1.8, 0) is 0.5 from the side and 0.2
  // from the cap, so it moves to y = 2. Outside, the height and the distance from the axis are
  // clamped separately: (3, -5, 4) is 5 from the axis, which scales to (0.6, 0.8), and its height
  // goes to -2.
  for (const Case& c : cases) {
    S_VECTOR4 out;
    hxgl::CylinderClosestPoint(&out, &kUpright, &c.p);
    EXPECT_TRUE(VecEq(out, c.expected)) << c.name;
  }
}

TEST(CapsuleClosestPoint, SideEndAndZeroLengthCapsule) {
  S_VECTOR4 out;
  const S_VECTOR4 side = V(3, 1, 0), above = V(0, 6, 0), onAxis = V(0, 1, 0);
  // The closest point on the axis segment comes first, then one radius towards the query. (0, 6,
  // 0) is held at y = 2 and ends at 3; a point on the axis has no such direction and takes the
  // same fixed -z as the cylinder.
  hxgl::CapsuleClosestPoint(&out, &kUpright, &side);
  EXPECT_TRUE(VecEq(out, {1, 1, 0, 1}));
  hxgl::CapsuleClosestPoint(&out, &kUpright, &above);
  EXPECT_TRUE(VecEq(out, {0, 3, 0, 1}));
  hxgl::CapsuleClosestPoint(&out, &kUpright, &onAxis);
  EXPECT_TRUE(VecEq(out, {0, 1, -1, 1}));
  // Half height 0: a sphere, no division by the zero length.
  const S_CE_CYLINDER ball = {V(0, 0, 0), V(0, 1, 0), 0.0f, 1.0f};
  const S_VECTOR4 p = V(0, 3, 0);
  hxgl::CapsuleClosestPoint(&out, &ball, &p);
  EXPECT_TRUE(VecEq(out, {0, 1, 0, 1}));
}

TEST(CylinderSideFeature, PerpendicularDirectionGivesTheSideLine) {
  S_CE_FEATURE f;
  // Starts at -1 so that the 0 expected for an exactly perpendicular direction must have been
  // written.
  float k = -1.0f;
  const S_VECTOR4 across = V(1, 0, 0);
  ASSERT_TRUE(hxgl::CylinderSideFeature(&f, &k, &kUpright, &across));
  EXPECT_EQ(f.count, 2);
  EXPECT_FLOAT_EQ(k, 0.0f);
  EXPECT_TRUE(VecEq(f.point[0], {1, -2, 0, 1}));
  EXPECT_TRUE(VecEq(f.point[1], {1, 2, 0, 1}));
  // Limit r * 0.034899 / (2 h) = 0.0087: a slope of 0.01 is an end.
  S_VECTOR4 tilted = V(1, 0.01f, 0);
  hxgl::Vec3NormalizeInPlace(&tilted);
  EXPECT_FALSE(hxgl::CylinderSideFeature(&f, &k, &kUpright, &tilted));
  // The capsule uses the same limit: the tilted direction gives a single point on the upper round
  // end, above y = 2, while the perpendicular one gives the two ends of the side line.
  hxgl::CapsuleFeature(&f, &kUpright, &tilted);
  EXPECT_EQ(f.count, 1);
  EXPECT_GT(f.point[0].y, 2.0f);
  hxgl::CapsuleFeature(&f, &kUpright, &across);
  EXPECT_EQ(f.count, 2);
}

TEST(RoundSupport, CylinderAndCapsuleSupportPointsAndBounds) {
  S_VECTOR4 out;
  const S_VECTOR4 up = V(0, 1, 0), side = V(0, 0, -1);
  hxgl::CylinderSupport(&out, &kUpright, &up);
  EXPECT_TRUE(VecEq(out, {0, 2, 0, 1}));
  // A direction across the axis has no part along it, and the tie goes to the lower end, as a
  // perpendicular axis does for the box. Straight up there is no sideways part, so the result
  // above is the centre of the cap and not a point on its rim.
  hxgl::CylinderSupport(&out, &kUpright, &side);
  EXPECT_TRUE(VecEq(out, {0, -2, -1, 1}));
  hxgl::CapsuleSupport(&out, &kUpright, &up);
  EXPECT_TRUE(VecEq(out, {0, 3, 0, 1}));
  S_CE_AABB box;
  hxgl::CylinderAabb(&box, &kUpright);
  EXPECT_TRUE(VecEq(box.max, {1, 2, 1, 1}));
  EXPECT_TRUE(VecEq(box.min, {-1, -2, -1, 1}));
  hxgl::CapsuleAabb(&box, &kUpright);
  EXPECT_TRUE(VecEq(box.max, {1, 3, 1, 1}));
  // This point is 0.5 above the end of the axis segment: inside the capsule's round end of radius
  // 1 but past the cylinder's flat cap at y = 2.
  const S_VECTOR4 inCap = V(0, 2.5f, 0);
  EXPECT_TRUE(hxgl::CapsuleContainsPoint(&kUpright, &inCap));
  EXPECT_FALSE(hxgl::CylinderContainsPoint(&kUpright, &inCap));
  S_VECTOR4 plane;
  // End 0 is the lower one. The plane faces outwards, and -y - 2 = 0 puts it at y = -2.
  hxgl::CapsuleEndPlane(&plane, &kUpright, 0);
  EXPECT_TRUE(VecEq(plane, {0, -1, 0, -2}));
}

TEST(PointOnTriangle, VertexIsOnAndAboveTheToleranceIsNot) {
  const S_PLANE_TRIANGLE tri = UnitTriangle();
  struct Case {
    S_VECTOR4 p;
    bool on;
  } cases[] = {
      {V(1, 0, 0), true},
      {V(0.25f, 0.25f, 0.002f), false},
      {V(0.25f, 0.25f, 0.001f), true},
      {V(2, 2, 0), false},
  };
  // The distance from the plane has a tolerance, which accepts 0.001 and rejects 0.002. (2, 2, 0)
  // lies in the plane but outside the edges, so being in the plane is not enough.
  for (const Case& c : cases) EXPECT_EQ(hxgl::PointOnTriangle(&tri, &c.p), c.on);
}

TEST(TriangleSupportVertex, TiesGoToTheLaterVertexOnlyAsTheRulesSay) {
  const S_PLANE_TRIANGLE tri = UnitTriangle();
  struct Case {
    S_VECTOR4 d;
    int32_t vertex;
  } cases[] = {
      {V(0, 0, 1), 2},    // all equal
      {V(1, -1, 0), 1},   // v1 strictly largest
      {V(-1, -1, 0), 0},  // v0 strictly largest
      {V(0, -1, 0), 0},   // v0 = v1 > v2: v1 is not strictly larger
      {V(1, 0, 0), 1},    // v1 strictly larger than v2
  };
  // The dot products with v0, v1 and v2 decide. For (0, -1, 0) they are 0, 0 and -1, and the tie
  // between the first two stays with v0; for (0, 0, 1) they are equal and v2 is taken.
  for (const Case& c : cases) EXPECT_EQ(hxgl::TriangleSupportVertex(&tri, &c.d), c.vertex);
}

TEST(TriangleGeometry, CentroidClosestPointAndFrame) {
  const S_PLANE_TRIANGLE tri = UnitTriangle();
  const S_VECTOR4 above = V(0.25f, 0.25f, 3), beyond = V(2, -1, 0);
  S_VECTOR4 out;
  hxgl::TriangleClosestPoint(&out, &tri, &above);
  EXPECT_TRUE(VecEq(out, {0.25f, 0.25f, 0, 1}));
  // This point lies outside the edges that meet at (1, 0, 0), so the nearest point is that vertex
  // and not a projection onto the plane.
  hxgl::TriangleClosestPoint(&out, &tri, &beyond);
  EXPECT_TRUE(VecEq(out, {1, 0, 0, 1}));

  S_PLANE_TRIANGLE moved = tri;
  const S_VECTOR4 target = V(5, 5, 5);
  // Moves the whole triangle, plane included: the centroid goes to (5, 5, 5), and with normal +z
  // the plane's w becomes -5.
  hxgl::TriangleSetCentroid(&moved, &target);
  hxgl::TriangleCentroid(&out, &moved);
  EXPECT_TRUE(VecEq(out, {5, 5, 5, 1}));
  EXPECT_TRUE(VecEq(moved.plane, {0, 0, 1, -5}));

  hxgl::S_MATRIX44 frame;
  hxgl::TriangleFrame(&frame, &tri);
  // Row 2 is the normal, row 0 points at v0 from the centroid.
  EXPECT_FLOAT_EQ(frame.m[2][2], 1.0f);
  // The centroid is (1/3, 1/3, 0), so the direction to v0 is (-1, -1, 0) scaled to unit length,
  // -0.7071 on x. Row 3 is the centroid itself.
  EXPECT_FLOAT_EQ(frame.m[0][0], -std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(frame.m[3][0], 1.0f / 3.0f);
}

TEST(IntoFrame, SpheresCylindersAndTrianglesFollowAScaledMove) {
  // Scale 2, a quarter turn about z (x goes to y), then a move by (1, 0, 0).
  hxgl::S_MATRIX44 m = {{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 0, 0, 1}}};
  const S_CE_SPHERE sphere = {V(1, 0, 0), 0.5f};
  S_CE_SPHERE movedSphere;
  // Points multiply the rows, so x goes to (0, 2, 0) before the move: the centre (1, 0, 0) becomes
  // (0, 2, 0) + (1, 0, 0) = (1, 2, 0), and the scale doubles the radius.
  hxgl::SphereIntoFrame(&movedSphere, &m, &sphere);
  EXPECT_TRUE(VecEq(movedSphere.centre, {1, 2, 0, 1}));
  EXPECT_FLOAT_EQ(movedSphere.radius, 1.0f);

  const S_CE_CYLINDER lying = {V(0, 1, 0), V(1, 0, 0), 2.0f, 0.5f};
  S_CE_CYLINDER movedCylinder;
  // The axis is turned but kept at unit length, with the scale going into the half height (2 to 4)
  // and the radius (0.5 to 1). The centre (0, 1, 0) goes to (-2, 0, 0) and then moves to (-1, 0,
  // 0).
  hxgl::CylinderIntoFrame(&movedCylinder, &m, &lying);
  EXPECT_TRUE(VecEq(movedCylinder.centre, {-1, 0, 0, 1}));
  EXPECT_TRUE(VecEq(movedCylinder.axis, {0, 1, 0, 0}));
  EXPECT_FLOAT_EQ(movedCylinder.halfHeight, 4.0f);
  EXPECT_FLOAT_EQ(movedCylinder.radius, 1.0f);

  S_PLANE_TRIANGLE moved;
  const S_PLANE_TRIANGLE tri = UnitTriangle();
  // The vertices take the scale, but the plane's normal must stay at unit length or distances
  // measured with it would be wrong.
  hxgl::TriangleIntoFrame(&moved, &m, &tri);
  EXPECT_TRUE(VecEq(moved.vertex[1], {1, 2, 0, 0}));
  EXPECT_TRUE(VecEq(moved.vertex[2], {-1, 0, 0, 0}));
  EXPECT_TRUE(VecEq(moved.plane, {0, 0, 1, 0}));

  S_PLANE_TRIANGLE shifted = tri;
  const S_VECTOR4 up = V(0, 0, 3);
  hxgl::TriangleTranslate(&shifted, &up);
  EXPECT_TRUE(VecEq(shifted.vertex[0], {0, 0, 3, 0}));
  EXPECT_TRUE(VecEq(shifted.plane, {0, 0, 1, -3}));
}

TEST(PlaneHelpers, DistanceProjectionShiftAndSegmentPoints) {
  const S_VECTOR4 plane = V(0, 1, 0, -2);
  const S_VECTOR4 p = V(1, 5, 1, 1);
  EXPECT_FLOAT_EQ(hxgl::PlaneDistance(&plane, &p), 3.0f);
  S_VECTOR4 out;
  hxgl::ProjectOntoPlane(&out, &plane, &p);
  EXPECT_TRUE(VecEq(out, {1, 2, 1, 1}));
  S_VECTOR4 shifted = plane;
  // Moving the plane y = 2 by p takes the normal's part of the move off w: -2 - 5 = -7, which is
  // the plane y = 7.
  hxgl::PlaneShift(&shifted, &p);
  EXPECT_FLOAT_EQ(shifted.w, -7.0f);
  // The limit applies to each component and includes the limit itself. Both components of the
  // first vector sit on it, so the vector as a whole is longer than the limit and still passes.
  const S_VECTOR4 near = V(0.0011920929f, -0.0011920929f, 0), far = V(0.0012f, 0, 0);
  EXPECT_TRUE(hxgl::IsNearZero(&near));
  EXPECT_FALSE(hxgl::IsNearZero(&far));
  const hxgl::S_CE_SEGMENT seg = {V(0, 0, 0, 1), V(4, 0, 0, 0)};
  // The parameter is held between 0 and 1. Outside that range an end point comes back with its own
  // w, 1 at the start and 0 at the far end, while a point in between gets w = 1.
  hxgl::SegmentPointAt(&out, &seg, -1.0f);
  EXPECT_TRUE(VecEq(out, {0, 0, 0, 1}));
  hxgl::SegmentPointAt(&out, &seg, 2.0f);
  EXPECT_TRUE(VecEq(out, {4, 0, 0, 0}));
  hxgl::SegmentPointAt(&out, &seg, 0.25f);
  EXPECT_TRUE(VecEq(out, {1, 0, 0, 1}));
}

}  // namespace
