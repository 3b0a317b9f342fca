/*
 * Checks closest-point and intersection routines for segments and rays against each other and
 * against spheres, planes, triangles and boxes. Most tests run a table of named cases through one
 * routine and compare with answers worked out by hand, using small coordinates and unit directions
 * so that a ray's parameter is a distance. The cases gather at the places where a routine has to
 * choose: parallel lines, zero-length segments, clamped ends, starts inside a shape, and ties.
 * Points are expected with w = 1 and normals with w = 0.
 */
#include "engine/collision/pairs/line_primitives.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/pairs/geometry.h"
#include "tests/engine/collision/vector_expect.h"

namespace {

using hxgl::S_CE_AABB;
using hxgl::S_CE_RAY;
using hxgl::S_CE_RAYHIT;
using hxgl::S_CE_SEGMENT;
using hxgl::S_ORIENTED_BOX;
using hxgl::S_PLANE_TRIANGLE;
using hxgl::S_VECTOR4;

// Takes the vertices by value, so a case can write them in place even though the setter wants
// addresses. The vertex order decides which way the plane faces: counter-clockwise seen from +z
// gives the normal +z.
S_PLANE_TRIANGLE Triangle(S_VECTOR4 a, S_VECTOR4 b, S_VECTOR4 c) {
  S_PLANE_TRIANGLE tri;
  hxgl::TriangleSetWithPlane(&tri, &a, &b, &c);
  return tri;
}

TEST(PointsCoincide, BoundsAreIncluded) {
  const float eps = hxgl::kCeEpsilon;
  const S_VECTOR4 a = V(0, 0, 0);
  // This point is off by eps on two axes, a distance of about 1.41 eps, and still coincides, while
  // the next float above eps on one axis does not. The tolerance thus applies to each axis and not
  // to the length.
  const S_VECTOR4 atEps = V(eps, -eps, 0);
  const S_VECTOR4 past = V(std::nextafter(eps, 1.0f), 0, 0);
  EXPECT_TRUE(hxgl::PointsCoincide(&a, &atEps));
  EXPECT_FALSE(hxgl::PointsCoincide(&a, &past));
}

struct SegmentCase {
  const char* name;
  S_CE_SEGMENT first;
  S_CE_SEGMENT second;
  // The expected return value: true means the segments do not meet. The normal is compared only
  // when they do.
  bool apart;
  Vec onFirst;
  Vec onSecond;
  Vec normal;  // checked when not apart
};

TEST(ClosestPointsSegmentSegment, CrossingCollinearApartAndPointSegments) {
  // Where a whole stretch is equally close, one answer is pinned: the collinear pair overlaps from
  // x = 1 to 2 and reports 1, the start of the second segment. The crossing pair's normal is the
  // cross product of the directions, +x with +y giving +z.
  const SegmentCase cases[] = {
      {"crossing", {V(-1, 0, 0), V(1, 0, 0)}, {V(0, -1, 0), V(0, 1, 0)}, false,
       {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}},
      {"apart", {V(-1, 0, 0), V(1, 0, 0)}, {V(0, -1, 1), V(0, 1, 1)}, true,
       {0, 0, 0, 1}, {0, 0, 1, 1}, {}},
      // Parallel: a perpendicular of the second direction (+x gives -y).
      {"collinear overlapping", {V(0, 0, 0), V(2, 0, 0)}, {V(1, 0, 0), V(3, 0, 0)}, false,
       {1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 0}},
      {"second beyond the first's end", {V(0, 0, 0), V(1, 0, 0)}, {V(3, -1, 1), V(3, 1, 1)}, true,
       {1, 0, 0, 1}, {3, 0, 1, 1}, {}},
      // A capsule of half height 0: the second segment is a point.
      {"second is a point on the first", {V(-1, 0, 0), V(1, 0, 0)}, {V(0.5f, 0, 0), V(0.5f, 0, 0)},
       false, {0.5f, 0, 0, 1}, {0.5f, 0, 0, 1}, {0, -1, 0, 0}},
      {"second is a point off the first", {V(-1, 0, 0), V(1, 0, 0)}, {V(2, 1, 0), V(2, 1, 0)}, true,
       {1, 0, 0, 1}, {2, 1, 0, 1}, {}},
      {"first is a point", {V(0, 1, 0), V(0, 1, 0)}, {V(-1, 0, 0), V(1, 0, 0)}, true,
       {0, 1, 0, 1}, {0, 0, 0, 1}, {}},
  };
  for (const SegmentCase& c : cases) {
    const S_CE_SEGMENT* pair[2] = {&c.first, &c.second};
    S_VECTOR4 onFirst, onSecond, normal = V(9, 9, 9, 9);
    // The outputs come in the opposite order to the inputs: the point on the second segment goes
    // first. Swapping them would still compile.
    EXPECT_EQ(hxgl::ClosestPointsSegmentSegment(pair, &onSecond, &onFirst, &normal), c.apart)
        << c.name;
    EXPECT_TRUE(VecEq(onFirst, c.onFirst)) << c.name;
    EXPECT_TRUE(VecEq(onSecond, c.onSecond)) << c.name;
    if (!c.apart) {
      EXPECT_TRUE(VecEq(normal, c.normal)) << c.name;
    }
  }
}

TEST(ClosestParamsRayRay, ParallelAndSkewRays) {
  float s = -1, t = -1;
  const S_CE_RAY r1 = {V(0, 0, 0), V(1, 0, 0)};
  const S_CE_RAY behindSameWay = {V(-3, 1, 0), V(1, 0, 0)};
  // The second ray starts at x = -3, so it travels 3 to come level with the first ray's origin.
  // Among the many equally close pairs, the one at that origin is expected.
  hxgl::ClosestParamsRayRay(&r1, &behindSameWay, &s, &t);
  EXPECT_FLOAT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(t, 3.0f);
  const S_CE_RAY skew = {V(2, -1, 1), V(0, 1, 0)};
  // The rays pass at x = 2, one unit apart in z: the first needs 2 to get there, and the second
  // needs 1 to climb from y = -1 to 0.
  hxgl::ClosestParamsRayRay(&r1, &skew, &s, &t);
  EXPECT_FLOAT_EQ(s, 2.0f);
  EXPECT_FLOAT_EQ(t, 1.0f);
  // The crossing lies behind the second ray's origin: t clamps to 0 and s
  // is the first ray's parameter of that origin.
  const S_CE_RAY leaving = {V(2, 1, 1), V(0, 1, 0)};
  hxgl::ClosestParamsRayRay(&r1, &leaving, &s, &t);
  EXPECT_FLOAT_EQ(t, 0.0f);
  EXPECT_FLOAT_EQ(s, 2.0f);
}

TEST(ClosestParams, SegmentAgainstRayAndRayAgainstSphere) {
  float s = -1, t = -1;
  const S_CE_RAY ray = {V(0, 0, 0), V(0, 1, 0)};
  struct Case {
    const char* name;
    S_CE_SEGMENT segment;
    float s, t;
  } cases[] = {
      {"crossing in the middle", {V(-2, 3, 1), V(2, 3, 1)}, 0.5f, 3.0f},
      {"past the end", {V(-4, 5, 0), V(-2, 5, 0)}, 1.0f, 5.0f},
      {"before the start", {V(2, 1, 0), V(4, 1, 0)}, 0.0f, 1.0f},
      {"a point", {V(1, 2, 0), V(1, 2, 0)}, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    // The two parameters have different units: s is the fraction along the segment, held between 0
    // and 1, and t is the distance along the ray. For the first case, s = 0.5 takes x from -2 to
    // 0, where the ray has gone 3 up.
    hxgl::ClosestParamsSegmentRay(&c.segment, &ray, &s, &t);
    EXPECT_FLOAT_EQ(s, c.s) << c.name;
    EXPECT_FLOAT_EQ(t, c.t) << c.name;
  }

  S_VECTOR4 point;
  const hxgl::S_CE_SPHERE sphere = {V(3, 4, 0), 1.0f};
  hxgl::ClosestPointOnRayToSphere(&sphere, &point, &t, &ray);
  // The point returned is on the sphere's surface, not on the ray. The ray comes closest at (0, 4,
  // 0), and one radius from the centre (3, 4, 0) towards it is (2, 4, 0), while t stays the ray's
  // own 4.
  EXPECT_TRUE(VecEq(point, {2, 4, 0, 1}));
  EXPECT_FLOAT_EQ(t, 4.0f);
  // Behind the origin: measured from the origin; a centre on the ray falls
  // back to +x.
  const hxgl::S_CE_SPHERE behind = {V(0, -5, 0), 2.0f};
  hxgl::ClosestPointOnRayToSphere(&behind, &point, &t, &ray);
  // The ray does not extend backwards, so t is held at 0 and the surface point is the one facing
  // the origin: -5 + 2 = -3.
  EXPECT_TRUE(VecEq(point, {0, -3, 0, 1}));
  EXPECT_FLOAT_EQ(t, 0.0f);
  const hxgl::S_CE_SPHERE onRay = {V(0, 2, 0), 1.0f};
  hxgl::ClosestPointOnRayToSphere(&onRay, &point, &t, &ray);
  EXPECT_TRUE(VecEq(point, {1, 2, 0, 1}));
  EXPECT_FLOAT_EQ(t, 2.0f);
}

TEST(IntersectRayPlane, OriginOnThePlaneParallelAndBothSides) {
  const S_VECTOR4 plane = V(0, 1, 0, 0);
  struct Case {
    const char* name;
    S_CE_RAY ray;
    bool hit;
    Vec at;
  } cases[] = {
      {"starts on the plane, moving away", {V(3, 0.001f, 2), V(0, 1, 0)}, true, {3, 0.001f, 2, 1}},
      {"from above", {V(0, 2, 0), V(0, -1, 0)}, true, {0, 0, 0, 1}},
      {"from below", {V(1, -4, 0), V(0, 1, 0)}, true, {1, 0, 0, 1}},
      {"parallel", {V(0, 2, 0), V(1, 0, 0)}, false, {}},
      {"moving away", {V(0, 2, 0), V(0, 1, 0)}, false, {}},
  };
  for (const Case& c : cases) {
    S_VECTOR4 hit = V(7, 7, 7, 7), normal = V(7, 7, 7, 7);
    // A start only 0.001 off the plane counts as on it: the ray hits although it moves away, and
    // the hit is its own origin. From a height of 2 the same direction misses.
    ASSERT_EQ(hxgl::IntersectRayPlane(&hit, &normal, &plane, &c.ray), c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_TRUE(VecEq(hit, c.at)) << c.name;
    // The normal is the plane's own whichever side the ray comes from; it is not turned against a
    // ray from below.
    EXPECT_TRUE(VecEq(normal, {0, 1, 0, 0})) << c.name;
  }
  float t = -1;
  S_VECTOR4 foot;
  const S_CE_RAY parallel = {V(1, 2, 3), V(1, 0, 0)};
  // A ray parallel to the plane has no crossing, so the foot is its origin dropped straight onto
  // the plane and t is 0.
  hxgl::ProjectRayOnPlane(&plane, &t, &foot, &parallel);
  EXPECT_TRUE(VecEq(foot, {1, 0, 3, 1}));
  EXPECT_FLOAT_EQ(t, 0.0f);
}

TEST(IntersectRayTriangle, InsideOutsideAndCornerWithinTheTolerance) {
  const S_PLANE_TRIANGLE tri = Triangle(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
  struct Case {
    const char* name;
    S_VECTOR4 origin;
    bool hit;
  } cases[] = {
      {"inside", V(0.25f, 0.25f, 1), true},
      {"outside", V(1, 1, 1), false},
      // Within eps of corner v1 but outside edge v1 -> v2: the corner rule
      // lets it through.
      {"beside a corner", V(1.001f, 0.0009f, 1), true},
      {"beside an edge", V(0.5f, -0.01f, 1), false},
  };
  // The rays go straight down z, so each meets the triangle's plane at the x and y of its origin.
  const S_VECTOR4 down = V(0, 0, -1);
  for (const Case& c : cases) {
    const S_CE_RAY ray = {c.origin, down};
    S_VECTOR4 hit;
    EXPECT_EQ(hxgl::IntersectRayTriangle(&hit, &tri, &ray), c.hit) << c.name;
  }
  // The corner case really is outside the edge test.
  const S_VECTOR4 p = V(1.001f, 0.0009f, 0), n = V(0, 0, 1);
  // The hypotenuse is the line x + y = 1, and this point adds up to 1.0019. Without this check,
  // the case above could pass with no help from the corner rule.
  EXPECT_TRUE(hxgl::IsOutsideTriangleEdge(&tri.vertex[2], &p, &n, &tri.vertex[1]));
}

TEST(IntersectRayBox, EntryExitFromInsideAndMisses) {
  const S_ORIENTED_BOX box = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 2, 3)};
  // The box's first axis is world y and its second is world -x. Leaving along +x thus meets the
  // half extent 2 of the second axis, which is why that case expects t = 2 and not 1.
  const S_ORIENTED_BOX turned = {V(0, 0, 0), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), V(1, 2, 3)};
  struct Case {
    const char* name;
    const S_ORIENTED_BOX* box;
    S_CE_RAY ray;
    bool hit;
    float t;
    Vec normal;
  } cases[] = {
      {"from outside", &box, {V(-5, 0, 0), V(1, 0, 0)}, true, 4, {-1, 0, 0, 0}},
      {"from inside leaves by +x", &box, {V(0, 0, 0), V(1, 0, 0)}, true, 1, {1, 0, 0, 0}},
      {"from inside a turned box", &turned, {V(0, 0, 0), V(1, 0, 0)}, true, 2, {1, 0, 0, 0}},
      {"parallel outside a slab", &box, {V(-5, 5, 0), V(1, 0, 0)}, false, 0, {}},
      {"pointing away", &box, {V(5, 0, 0), V(1, 0, 0)}, false, 0, {}},
  };
  for (const Case& c : cases) {
    S_CE_RAYHIT hit = {};
    ASSERT_EQ(hxgl::IntersectRayBox(c.box, &hit, &c.ray), c.hit) << c.name;
    // After a miss the record's contents are not specified here, so nothing in it is read.
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(hit.t, c.t) << c.name;
    // From outside, the normal belongs to the face entered and points back at the ray; from
    // inside, to the face left, and points along it. Both times it is the face's outward normal.
    EXPECT_TRUE(VecEq(hit.normal, c.normal)) << c.name;
  }
  // The bounds list their upper corner first.
  const S_CE_AABB bounds = {V(1, 1, 1), V(-1, -1, -1)};
  const S_CE_RAY ray = {V(0, -3, 0), V(0, 1, 0)};
  S_CE_RAYHIT hit = {};
  ASSERT_TRUE(hxgl::IntersectRayAabb(&ray, &hit, &bounds));
  EXPECT_FLOAT_EQ(hit.t, 2.0f);
  EXPECT_TRUE(VecEq(hit.normal, {0, -1, 0, 0}));
  // Starting inside, the ray reports the face it leaves by: z = -1, one unit away.
  const S_CE_RAY inside = {V(0, 0, 0), V(0, 0, -1)};
  ASSERT_TRUE(hxgl::IntersectRayAabb(&inside, &hit, &bounds));
  EXPECT_FLOAT_EQ(hit.t, 1.0f);
  EXPECT_TRUE(VecEq(hit.normal, {0, 0, -1, 0}));
}

// Squared distance between the ray and edge k, as the routine measures it.
float EdgeDistance(const S_PLANE_TRIANGLE& tri, int k, const S_CE_RAY& ray) {
  // Edge k runs from vertex k to the next one, and the remainder closes the loop, so edge 2 goes
  // from vertex 2 back to vertex 0.
  const S_CE_SEGMENT edge = {tri.vertex[k], tri.vertex[(k + 1) % 3]};
  float s = 0, t = 0;
  hxgl::ClosestParamsSegmentRay(&edge, &ray, &s, &t);
  S_VECTOR4 q;
  // s is a fraction of the edge and not a length, so the point is looked up through the segment.
  hxgl::SegmentPointAt(&q, &edge, s);
  const float dx = ray.origin.x + ray.dir.x * t - q.x;
  const float dy = ray.origin.y + ray.dir.y * t - q.y;
  const float dz = ray.origin.z + ray.dir.z * t - q.z;
  return dx * dx + dy * dy + dz * dz;
}

TEST(ClosestPointRayTriangle, HitInsideAndEdgeTies) {
  // Right triangles in y = 0 with legs along x and z. The ray runs along
  // -z at height 1 beside the leg at x = 0, so it is 1.25 (squared) from
  // both legs at different points and 3 from the hypotenuse.
  const S_CE_RAY beside = {V(-0.5f, 1, 0.5f), V(0, 0, -1)};
  struct Case {
    const char* name;
    S_PLANE_TRIANGLE tri;
    int tiedA, tiedB;
    Vec point;
    float t;
  } cases[] = {
      // Legs are edges 0 and 1: edge 1 must be strictly nearer to replace 0.
      {"edges 0 and 1 tie", Triangle(V(2, 0, 0), V(0, 0, 0), V(0, 0, 2)), 0, 1, {0, 0, 0, 1}, 0.5f},
      // Legs are edges 0 and 2: edge 2 replaces the current choice on a tie.
      {"edge 2 ties the current", Triangle(V(0, 0, 0), V(2, 0, 0), V(0, 0, 2)), 0, 2,
       {0, 0, 0.5f, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    // These guards prove the setup: the two legs must be equally far to the last bit, or the case
    // would not test the tie rule at all. The coordinates are sums of powers of two, so the
    // equality can hold exactly.
    ASSERT_EQ(EdgeDistance(c.tri, c.tiedA, beside), EdgeDistance(c.tri, c.tiedB, beside)) << c.name;
    // Since the edge numbers add up to 3, this gives the remaining one: 3 - 0 - 1 = 2 in the first
    // case and 3 - 0 - 2 = 1 in the second.
    ASSERT_GT(EdgeDistance(c.tri, 3 - c.tiedA - c.tiedB, beside), EdgeDistance(c.tri, c.tiedA, beside));
    S_VECTOR4 point;
    float t = -1;
    hxgl::ClosestPointRayTriangle(&point, &t, &c.tri, &beside);
    // The point tells which leg won. The leg along x is closest at the corner, with t = 0.5, and
    // the leg along z at (0, 0, 0.5), right beside the ray's origin with t = 0.
    EXPECT_TRUE(VecEq(point, c.point)) << c.name;
    EXPECT_FLOAT_EQ(t, c.t) << c.name;
  }

  const S_PLANE_TRIANGLE tri = cases[1].tri;
  S_VECTOR4 point;
  float t = -1;
  // This ray passes through the inside of the triangle, where 0.5 + 0.5 is less than 2. The
  // crossing itself is then the answer, and no edge is chosen.
  const S_CE_RAY through = {V(0.5f, -3, 0.5f), V(0, 1, 0)};
  hxgl::ClosestPointRayTriangle(&point, &t, &tri, &through);
  EXPECT_TRUE(VecEq(point, {0.5f, 0, 0.5f, 1}));
  EXPECT_FLOAT_EQ(t, 3.0f);
}

TEST(TriangleInsidePlanes, OnePlaneInFrontRejects) {
  const S_PLANE_TRIANGLE tri = Triangle(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
  // Inside means n.p + d <= 0: a box of planes around the triangle.
  S_VECTOR4 planes[6] = {V(1, 0, 0, -5), V(-1, 0, 0, -5), V(0, 1, 0, -5),
                         V(0, -1, 0, -5), V(0, 0, 1, -5), V(0, 0, -1, -5)};
  // No vertex coordinate exceeds 1 in size, so n.p + d is at most 1 - 5 = -4 for each of these
  // planes.
  EXPECT_TRUE(hxgl::TriangleInsidePlanes(planes, &tri));
  // The triangle lies in z = 0, so each vertex gives 0 + 0.5 > 0 and is in front of this plane.
  // The other five still accept it, so this one alone has to cause the rejection.
  planes[4] = V(0, 0, -1, 0.5f);  // keeps z >= 0.5 only
  EXPECT_FALSE(hxgl::TriangleInsidePlanes(planes, &tri));
}

TEST(RecordHelpers, ClearAndMarkW) {
  S_CE_RAYHIT hit = {1.0f, V(1, 2, 3, 4)};
  // The w of 4 is deliberately not zero to begin with, so the check shows that the helper cleared
  // it.
  hxgl::RayHitClearW(&hit);
  EXPECT_EQ(hit.normal.w, 0.0f);
  S_CE_SEGMENT seg = {V(1, 2, 3, 0), V(4, 5, 6, 0)};
  hxgl::SegmentMarkW(&seg);
  EXPECT_EQ(seg.start.w, 1.0f);
  EXPECT_EQ(seg.end.w, 1.0f);
  S_VECTOR4 p = V(1, 2, 3, 0);
  // The helper returns a pointer to the point it marked, so the call can be used inside an
  // expression.
  EXPECT_EQ(hxgl::PointMarkW(&p)->w, 1.0f);
}

}  // namespace
