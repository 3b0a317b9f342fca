/*
 * Checks overlap and push-out against the ground y = 0 with shapes whose deepest point can be
 * worked out by hand. A push-out call returns whether the shape reaches the plane and, on a hit,
 * gives that deepest point and its foot on the plane. Exact touching counts as a hit for the box,
 * the sphere and the triangle, and ties between equally deep points have a fixed winner.
 */
#include "engine/collision/pairs/plane_tests.h"

#include <gtest/gtest.h>

#include "tests/engine/collision/vector_expect.h"

namespace {

using hxgl::S_VECTOR4;

// The ground y = 0; inside is below it.
const S_VECTOR4 kGround = {0, 1, 0, 0};

TEST(PlaneTests, BoxCornerOnThePlaneTouchesWithDepthZero) {
  const hxgl::S_ORIENTED_BOX box = {V(0, 1, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};
  EXPECT_TRUE(hxgl::OverlapBoxPlane(&box, &kGround));
  S_VECTOR4 onShape, onPlane, normal;
  ASSERT_TRUE(hxgl::PushOutBoxPlane(&onShape, &onPlane, &box, &kGround, &normal));
  // The deepest corner takes the negative side of the axes across -n.
  EXPECT_TRUE(VecEq(onShape, {-1, 0, -1, 1}));
  EXPECT_TRUE(VecEq(onPlane, {-1, 0, -1, 1}));
  EXPECT_TRUE(VecEq(normal, {0, 1, 0, 0}));

  // Raised by 0.5, its lowest corners stand at y = 0.5, clear of the plane.
  const hxgl::S_ORIENTED_BOX lifted = {V(0, 1.5f, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1),
                                       V(1, 1, 1)};
  EXPECT_FALSE(hxgl::OverlapBoxPlane(&lifted, &kGround));
  // The 7s would reveal a write: a miss must leave the shape point as it was.
  S_VECTOR4 untouched = V(7, 7, 7, 7);
  EXPECT_FALSE(hxgl::PushOutBoxPlane(&untouched, &onPlane, &lifted, &kGround, nullptr));
  EXPECT_TRUE(VecEq(untouched, {7, 7, 7, 7}));
}

TEST(PlaneTests, SphereTouchesExactlyWhenHeightIsAtMostRadius) {
  struct Case {
    float h;
    bool touches;
  } cases[] = {{0.5f, true}, {2.0f, true}, {2.001f, false}, {-1.0f, true}};
  // The inside is a half-space, so a centre below the plane still hits: h = -1 puts the deepest
  // point at -1 - 2 = -3.
  for (const Case& c : cases) {
    const hxgl::S_CE_SPHERE sphere = {V(3, c.h, 4), 2.0f};
    S_VECTOR4 onShape, onPlane;
    ASSERT_EQ(hxgl::PushOutSpherePlane(&onShape, &onPlane, &sphere, &kGround, nullptr), c.touches)
        << c.h;
    if (!c.touches) continue;
    EXPECT_TRUE(VecEq(onShape, {3, c.h - 2.0f, 4, 1}));
    EXPECT_TRUE(VecEq(onPlane, {3, 0, 4, 1}));
  }
}

TEST(PlaneTests, TriangleInThePlanePicksItsThirdCorner) {
  hxgl::S_PLANE_TRIANGLE tri;
  // All three corners are at depth 0, so the result shows the tie rule: c wins.
  const S_VECTOR4 a = V(0, 0, 0), b = V(0, 0, 1), c = V(1, 0, 0);
  hxgl::TriangleSetWithPlane(&tri, &a, &b, &c);
  EXPECT_TRUE(hxgl::OverlapTrianglePlane(&tri, &kGround));
  S_VECTOR4 onShape, onPlane, normal;
  ASSERT_TRUE(hxgl::PushOutTrianglePlane(&onShape, &onPlane, &tri, &kGround, &normal));
  EXPECT_TRUE(VecEq(onShape, {1, 0, 0, 1}));
  EXPECT_TRUE(VecEq(onPlane, {1, 0, 0, 1}));
}

TEST(PlaneTests, CylinderAndCapsuleDeepestPoints) {
  // Lying along x, centre at height 1.5.
  const hxgl::S_CE_CYLINDER lying = {V(0, 1.5f, 0), V(1, 0, 0), 2.0f, 2.0f};
  S_VECTOR4 onShape, onPlane;
  ASSERT_TRUE(hxgl::PushOutCylinderPlane(&onShape, &onPlane, &lying, &kGround, nullptr));
  // The lowest line of the side lies at 1.5 - 2 = -0.5; of its equally deep points the end at
  // negative x is expected.
  EXPECT_TRUE(VecEq(onShape, {-2, -0.5f, 0, 1}));
  EXPECT_TRUE(VecEq(onPlane, {-2, 0, 0, 1}));
  // Upright capsule: the lower end sphere reaches 3.5 - 2 - 1 = 0.5.
  const hxgl::S_CE_CAPSULE upright = {V(0, 3.5f, 0), V(0, 1, 0), 2.0f, 1.0f};
  EXPECT_FALSE(hxgl::PushOutCapsulePlane(&onShape, &onPlane, &upright, &kGround, nullptr));
  // One unit lower, the end sphere reaches 2.5 - 2 - 1 = -0.5.
  const hxgl::S_CE_CAPSULE lower = {V(0, 2.5f, 0), V(0, 1, 0), 2.0f, 1.0f};
  ASSERT_TRUE(hxgl::PushOutCapsulePlane(&onShape, &onPlane, &lower, &kGround, nullptr));
  EXPECT_TRUE(VecEq(onShape, {0, -0.5f, 0, 1}));
}

}  // namespace
