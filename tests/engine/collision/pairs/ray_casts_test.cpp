/*
 * Casts rays at single shapes and compares the hit point and normal with values worked out by
 * hand. Most cases are rows of one table: a parameterised test builds one shape of each kind,
 * picks the cast by the row's kind and checks the result. A ray starting inside a solid shape
 * reports the point where it leaves, with the outward normal there, and a shape behind the origin
 * is a miss. Two separate tests cover a cylinder with a slanted axis and the casts and yes/no
 * tests against bounds and boxes.
 */
#include "engine/collision/pairs/ray_casts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/pairs/geometry.h"
#include "tests/engine/collision/vector_expect.h"

namespace {

using hxgl::S_CE_RAY;
using hxgl::S_VECTOR4;

// Selects the shape and the cast function in the switch of the table test; a new kind needs a
// branch there, or its rows would count as misses.
enum Kind { kBox, kSphere, kCylinder, kCapsule, kTriangle };

// One row of the table. For example, CylinderSideBeyondCapMovesToCap starts at (-3, 4.5) and falls
// one unit per unit of x: it meets the side x = -1 at height 2.5, above the cap at 2, so the hit
// moves on to (-0.5, 2) on the cap.
struct CastCase {
  const char* name;
  Kind kind;
  S_VECTOR4 origin;
  // Need not have unit length, as in the row with (1, -1, 0); the test passes it through UnitRay.
  S_VECTOR4 dir;
  bool hit;
  // Left empty in the rows that miss, where the test returns before reading the point or the
  // normal.
  Vec point;
  Vec normal;
};

// Box half (1, 2, 3), sphere r 2, cylinder and capsule on the y axis with
// half height 2 and radius 1, all at the origin; the triangle lies in
// y = 0 with the normal -y.
const CastCase kCastCases[] = {
    {"BoxFromOutside", kBox, V(-5, 0, 0), V(1, 0, 0), true, {-1, 0, 0, 1}, {-1, 0, 0, 0}},
    {"BoxFromInsideLeaves", kBox, V(0, 0, 0), V(0, 0, 1), true, {0, 0, 3, 1}, {0, 0, 1, 0}},
    {"BoxBehind", kBox, V(-5, 0, 0), V(-1, 0, 0), false, {}, {}},
    {"SphereFromOutside", kSphere, V(-5, 0, 0), V(1, 0, 0), true, {-2, 0, 0, 1}, {-1, 0, 0, 0}},
    {"SphereFromInsideLeaves", kSphere, V(0, 0, 0), V(1, 0, 0), true, {2, 0, 0, 1},
     {1, 0, 0, 0}},
    {"SphereBehind", kSphere, V(5, 0, 0), V(1, 0, 0), false, {}, {}},
    {"SphereBeside", kSphere, V(-5, 2.5f, 0), V(1, 0, 0), false, {}, {}},
    {"CylinderAxisFromBelow", kCylinder, V(0, -5, 0), V(0, 1, 0), true, {0, -2, 0, 1},
     {0, -1, 0, 0}},
    {"CylinderAxisFromAbove", kCylinder, V(0, 5, 0), V(0, -1, 0), true, {0, 2, 0, 1},
     {0, 1, 0, 0}},
    {"CylinderAxisAwayBelow", kCylinder, V(0, -5, 0), V(0, -1, 0), false, {}, {}},
    {"CylinderSide", kCylinder, V(-5, 0, 0), V(1, 0, 0), true, {-1, 0, 0, 1}, {-1, 0, 0, 0}},
    {"CylinderSideBeyondCapMovesToCap", kCylinder, V(-3, 4.5f, 0), V(1, -1, 0), true,
     {-0.5f, 2, 0, 1}, {0, 1, 0, 0}},
    {"CylinderInsideDown", kCylinder, V(0, 0, 0), V(0, -1, 0), true, {0, -2, 0, 1},
     {0, -1, 0, 0}},
    {"CylinderInsideUp", kCylinder, V(0, 0, 0), V(0, 1, 0), true, {0, 2, 0, 1}, {0, 1, 0, 0}},
    {"CylinderInsideSide", kCylinder, V(0, 0, 0), V(1, 0, 0), true, {1, 0, 0, 1}, {1, 0, 0, 0}},
    {"CylinderMissesBeside", kCylinder, V(-5, 0, 1.5f), V(1, 0, 0), false, {}, {}},
    {"CapsuleGrazesEndSphere", kCapsule, V(-5, 2.5f, 0), V(1, 0, 0), true,
     {-0.8660254f, 2.5f, 0, 1}, {-0.8660254f, 0.5f, 0, 0}},
    {"CapsuleSide", kCapsule, V(-5, 1, 0), V(1, 0, 0), true, {-1, 1, 0, 1}, {-1, 0, 0, 0}},
    {"CapsuleAxisFromBelow", kCapsule, V(0, -5, 0), V(0, 1, 0), true, {0, -3, 0, 1},
     {0, -1, 0, 0}},
    {"CapsuleAxisFromAbove", kCapsule, V(0, 5, 0), V(0, -1, 0), true, {0, 3, 0, 1},
     {0, 1, 0, 0}},
    {"CapsuleInsideDown", kCapsule, V(0, 0, 0), V(0, -1, 0), true, {0, -3, 0, 1},
     {0, -1, 0, 0}},
    {"CapsuleInsideUp", kCapsule, V(0, 0, 0), V(0, 1, 0), true, {0, 3, 0, 1}, {0, 1, 0, 0}},
    {"CapsuleInsideEndSphereDown", kCapsule, V(0, 2.5f, 0), V(0, -1, 0), true, {0, -3, 0, 1},
     {0, -1, 0, 0}},
    {"CapsuleInsideLeavesSide", kCapsule, V(0, 0, 0), V(0.6f, 0.8f, 0), true,
     {1, 1.3333333f, 0, 1}, {1, 0, 0, 0}},
    {"CapsuleInsideLeavesEndSphere", kCapsule, V(0, 1.5f, 0), V(0.6f, 0.8f, 0), true,
     {0.8123724f, 2.5831632f, 0, 1}, {0.8123724f, 0.5831632f, 0, 0}},
    {"CapsuleMissesAboveEnd", kCapsule, V(-5, 3.5f, 0), V(1, 0, 0), false, {}, {}},
    {"TriangleFromFront", kTriangle, V(0.2f, -5, 0.2f), V(0, 1, 0), true, {0.2f, 0, 0.2f, 1},
     {0, -1, 0, 0}},
    {"TriangleFromBehindKeepsNormal", kTriangle, V(0.2f, 5, 0.2f), V(0, -1, 0), true,
     {0.2f, 0, 0.2f, 1}, {0, -1, 0, 0}},
    {"TriangleOutsideEdge", kTriangle, V(0.8f, 5, 0.8f), V(0, -1, 0), false, {}, {}},
};

class RayCastTable : public testing::TestWithParam<CastCase> {};

TEST_P(RayCastTable, HitPointAndNormal) {
  const CastCase& c = GetParam();
  const S_CE_RAY ray = UnitRay(c.origin, c.dir);
  const hxgl::S_ORIENTED_BOX box = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 2, 3)};
  const hxgl::S_CE_SPHERE sphere = {V(0, 0, 0), 2.0f};
  // Serves both the cylinder and the capsule cast. With half height 2 and radius 1 the cylinder
  // ends at y = -2 and 2, while the capsule's end spheres carry it on to -3 and 3.
  const hxgl::S_CE_CYLINDER round = {V(0, 0, 0), V(0, 1, 0), 2.0f, 1.0f};
  hxgl::S_PLANE_TRIANGLE tri;
  // The corner order sets the normal: (b - a) x (cc - a) is x cross z, which is -y. Swapping two
  // corners would flip the expected normals.
  const S_VECTOR4 a = V(0, 0, 0), b = V(1, 0, 0), cc = V(0, 0, 1);
  hxgl::TriangleSetWithPlane(&tri, &a, &b, &cc);
  // A value that no row expects, so a write to the outputs on a miss shows up.
  const S_VECTOR4 untouched = V(99, 99, 99, 99);
  S_VECTOR4 point = untouched, normal = untouched;
  bool hit = false;
  switch (c.kind) {
    case kBox: hit = hxgl::RayCastBox(&point, &normal, &box, &ray); break;
    case kSphere: hit = hxgl::RayCastSphere(&point, &normal, &sphere, &ray); break;
    case kCylinder: hit = hxgl::RayCastCylinder(&point, &normal, &round, &ray); break;
    case kCapsule: hit = hxgl::RayCastCapsule(&point, &normal, &round, &ray); break;
    case kTriangle: hit = hxgl::RayCastTriangle(&point, &normal, &tri, &ray); break;
  }
  ASSERT_EQ(hit, c.hit);
  if (!c.hit) {
    EXPECT_TRUE(VecEq(point, {99, 99, 99, 99}));
    EXPECT_TRUE(VecEq(normal, {99, 99, 99, 99}));
    return;
  }
  // Compared with a tolerance because some expected values are rounded roots: the capsule grazed
  // at height 2.5 is 0.5 above its end centre, so x is -sqrt(1 - 0.25) = -0.8660254.
  EXPECT_TRUE(VecClose(point, c.point));
  EXPECT_TRUE(VecClose(normal, c.normal));
}

INSTANTIATE_TEST_SUITE_P(Shapes, RayCastTable, testing::ValuesIn(kCastCases),
                         [](const testing::TestParamInfo<CastCase>& info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // use only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// A turned cylinder: the cap hit follows the axis, not the world y.
TEST(RayCastCylinder, TurnedAxisCapNormal) {
  const float s = std::sqrt(0.5f);
  const hxgl::S_CE_CYLINDER cylinder = {V(10, 0, 0), V(s, s, 0), 1.0f, 0.5f};
  // Starts at the centre minus 3 axis lengths and runs along the axis, so it meets the near cap 1
  // unit before the centre, at (10 - s, -s, 0), where the outward normal is the reversed axis.
  const S_CE_RAY ray = UnitRay(V(10 - 3 * s, -3 * s, 0), V(1, 1, 0));
  S_VECTOR4 point, normal;
  ASSERT_TRUE(hxgl::RayCastCylinder(&point, &normal, &cylinder, &ray));
  EXPECT_TRUE(VecClose(point, {10 - s, -s, 0, 1}));
  EXPECT_TRUE(VecClose(normal, {-s, -s, 0, 0}));
}

TEST(RayCastBounds, AabbAndBoxTests) {
  // The upper corner comes first, then the lower one.
  const hxgl::S_CE_AABB bounds = {V(1, 1, 1, 1), V(-1, -1, -1, 1)};
  const S_CE_RAY towards = UnitRay(V(0, 5, 0), V(0, -1, 0));
  // Its line crosses the bounds, but only behind the origin, so the calls must treat it as a ray
  // with a start.
  const S_CE_RAY away = UnitRay(V(0, 5, 0), V(0, 1, 0));
  S_VECTOR4 point, normal;
  ASSERT_TRUE(hxgl::RayCastAabb(&point, &normal, &bounds, &towards));
  EXPECT_TRUE(VecClose(point, {0, 1, 0, 1}));
  EXPECT_TRUE(VecClose(normal, {0, 1, 0, 0}));
  EXPECT_TRUE(hxgl::RayHitsAabb(&bounds, &towards));
  EXPECT_FALSE(hxgl::RayHitsAabb(&bounds, &away));
  EXPECT_FALSE(hxgl::RayCastAabb(&point, &normal, &bounds, &away));
  // The same cube as the bounds above, given as an oriented box, so the two rays must get the same
  // answers.
  const hxgl::S_ORIENTED_BOX box = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};
  EXPECT_TRUE(hxgl::RayHitsBox(&box, &towards));
  EXPECT_FALSE(hxgl::RayHitsBox(&box, &away));
}

}  // namespace
