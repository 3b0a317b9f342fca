// Segment against box, box against cylinder and capsule, capsule pairs.

#include "engine/collision/pairs/segment_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/pairs/box_cylinder.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/capsule_pairs.h"
#include "engine/collision/pairs/contact_sets.h"
#include "engine/collision/pairs/cylinder_pairs.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/shape_dispatch.h"
#include "tests/engine/collision/vector_expect.h"

namespace segment_box_test {

using hxgl::S_VECTOR4;

const hxgl::S_CE_AABB kUnitBounds = {V(1, 1, 1), V(-1, -1, -1)};
const hxgl::S_ORIENTED_BOX kUnitBox = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(SegmentBoxTest, SeparatingAxesAndPushAxis) {
  struct Case {
    const char* name;
    hxgl::S_CE_SEGMENT segment;
    bool overlap;
  } const cases[] = {
      {"along the top face", {V(-0.5f, 1, 0), V(0.5f, 1, 0)}, true},
      {"just above the top face", {V(-0.5f, 1.01f, 0), V(0.5f, 1.01f, 0)}, false},
      {"past a corner, crossing no face slab alone", {V(0.5f, 2.5f, 0), V(2.5f, 0.5f, 0)}, false},
      {"through the middle", {V(-3, 0.2f, 0.1f), V(3, 0.2f, 0.1f)}, true},
  };
  for (const Case& c : cases) {
    hxgl::S_CE_SEGAABB_SAT sat;
    sat.bounds = &kUnitBounds;
    sat.segment = &c.segment;
    EXPECT_EQ(hxgl::OverlapSegmentAabb(&sat), c.overlap) << c.name;
  }
  // A segment along x through the box: its cross axis with x is passed
  // over, and the push axis is the nearest face, +y.
  const hxgl::S_CE_SEGMENT along = {V(-3, 0.8f, 0.1f), V(3, 0.8f, 0.1f)};
  hxgl::S_CE_SEGAABB_SAT sat;
  sat.bounds = &kUnitBounds;
  sat.segment = &along;
  ASSERT_TRUE(hxgl::OverlapSegmentAabb(&sat));
  S_VECTOR4 axis;
  hxgl::ChooseSegmentAabbAxis(&sat, &axis);
  EXPECT_EQ(sat.sep[3], -hxgl::kCeHuge);
  EXPECT_TRUE(VecClose(axis, {0, 1, 0, 0}));
  EXPECT_NEAR(sat.depth, 0.2f, 1e-6f);
}

TEST(SegmentBoxTest, ClosestAndPenetrationPoints) {
  S_VECTOR4 onBox, onSegment;
  // The start is the segment's nearest point.
  const hxgl::S_CE_SEGMENT away = {V(2, 0.5f, 0), V(4, 0.5f, 0)};
  EXPECT_TRUE(hxgl::ClosestPointsSegmentAabbLocal(&onBox, &onSegment, &kUnitBounds, &away));
  EXPECT_TRUE(VecClose(onSegment, {2, 0.5f, 0, 1}));
  EXPECT_TRUE(VecClose(onBox, {1, 0.5f, 0, 1}));
  // Starting inside and leaving through the top: the deepest end stays in
  // the box and the box point is a depth above it on the face.
  const hxgl::S_CE_SEGMENT out = {V(0.2f, 0.7f, 0), V(0.2f, 3, 0)};
  EXPECT_FALSE(hxgl::ClosestPointsSegmentAabbLocal(&onBox, &onSegment, &kUnitBounds, &out));
  EXPECT_TRUE(VecClose(onSegment, {0.2f, 0.7f, 0, 1}));
  // The box's turned frame: world points come back.
  const float h = 0.70710678f;
  const hxgl::S_ORIENTED_BOX turned = {V(5, 0, 0), V(h, h, 0), V(-h, h, 0), V(0, 0, 1), V(1, 1, 1)};
  const hxgl::S_CE_SEGMENT above = {V(5, 3, -1), V(5, 3, 1)};
  hxgl::S_CE_SEGBOX context;
  hxgl::MakeSegmentBoxContext(&turned, &context, &above);
  EXPECT_TRUE(hxgl::ClosestPointsSegmentBox(&context, &onBox, &onSegment));
  EXPECT_NEAR(onBox.y, std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(onSegment.y, 3.0f, 1e-5f);
}

TEST(SegmentBoxTest, RayFromInsideStartsBehindTheBox) {
  // Straight along x from the centre: looking down the ray the face across
  // the thinnest axis (z) is taken, and t is measured from the origin.
  const hxgl::S_ORIENTED_BOX thin = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 0.5f, 0.25f)};
  const hxgl::S_CE_RAY ray = UnitRay(V(0, 0, 0), V(1, 0, 0));
  S_VECTOR4 onBox;
  float t = -1.0f;
  hxgl::ClosestPointRayBox(&onBox, &t, &thin, &ray);
  EXPECT_NEAR(std::fabs(onBox.z), 0.25f, 1e-6f);
  EXPECT_EQ(t, onBox.x > 0.0f ? onBox.x : 0.0f);
  // From outside straight at a face: the point lies on that face.
  const hxgl::S_CE_RAY at = UnitRay(V(-5, 0.1f, 0.05f), V(1, 0, 0));
  hxgl::ClosestPointRayBox(&onBox, &t, &thin, &at);
  EXPECT_NEAR(onBox.x, -1.0f, 1e-5f);
}

TEST(BoxCylinderTest, UprightCylinderOnAFaceAndProjectionPasses) {
  const hxgl::S_CE_CYLINDER touching = {V(0.3f, 1.5f, 0), V(0, 1, 0), 0.5f, 0.4f};
  S_VECTOR4 b, c, n;
  EXPECT_FALSE(hxgl::SeparatedBoxCylinder(&c, &n, &kUnitBox, &touching, &b));
  const hxgl::S_CE_CYLINDER sunk = {V(0.3f, 1.4f, 0), V(0, 1, 0), 0.5f, 0.4f};
  ASSERT_FALSE(hxgl::SeparatedBoxCylinder(&c, &n, &kUnitBox, &sunk, &b));
  EXPECT_TRUE(VecClose(n, {0, 1, 0, 0}));
  EXPECT_NEAR(Dot3(V(b.x - c.x, b.y - c.y, b.z - c.z), n), 0.1f, 1e-4f);
  const hxgl::S_CE_CYLINDER above = {V(0.3f, 1.6f, 0), V(0, 1, 0), 0.5f, 0.4f};
  EXPECT_TRUE(hxgl::SeparatedBoxCylinder(&c, nullptr, &kUnitBox, &above, &b));
  EXPECT_NEAR(b.y, 1.0f, 1e-5f);
  EXPECT_NEAR(c.y, 1.1f, 1e-5f);
  // Points already together: one pass; apart and turned: more.
  S_VECTOR4 onBox = V(0.3f, 1, 0, 1), onCylinder;
  EXPECT_EQ(hxgl::RefineBoxCylinderPoints(&onBox, &onCylinder, &kUnitBox, &touching), 1);
  const float h = 0.70710678f;
  const hxgl::S_CE_CYLINDER leaning = {V(1.8f, 1.8f, 0), V(h, -h, 0), 0.5f, 0.3f};
  onBox = V(1, 1, 0, 1);
  EXPECT_GT(hxgl::RefineBoxCylinderPoints(&onBox, &onCylinder, &kUnitBox, &leaning), 1);
}

TEST(BoxCylinderTest, CornerContactClearsTheSecondId) {
  const float s = 0.57735027f;
  const float h = 0.70710678f;
  const hxgl::S_CE_CYLINDER across = {V(1 + 0.2f * s, 1 + 0.2f * s, 1 + 0.2f * s), V(h, -h, 0), 0.5f, 0.3f};
  hxgl::S_CE_CONTACT contact = {};
  contact.featureA = 0xFFFF0000u;
  ASSERT_EQ(hxgl::ContactsBoxCylinder(&contact, &kUnitBox, &across), 1);
  EXPECT_EQ(hxgl::FeatureKind(contact.featureA), hxgl::CE_FEATURE_CORNER);
  EXPECT_EQ(contact.featureA, 2u | (0x38u << 3));
  EXPECT_TRUE(VecClose(contact.normal, {s, s, s, 0}, 1e-3f));
}

TEST(BoxCapsuleTest, SegmentThroughAndBeside) {
  // Through the box: the push runs from the box centre towards the axis.
  const hxgl::S_CE_CAPSULE through = {V(0, 0.3f, 0), V(1, 0, 0), 3.0f, 0.2f};
  EXPECT_TRUE(hxgl::OverlapBoxCapsule(&kUnitBox, &through));
  // Beside, within the radius: the capsule point on its surface towards
  // the box.
  const hxgl::S_CE_CAPSULE beside = {V(1.3f, 0, 0), V(0, 1, 0), 0.5f, 0.5f};
  hxgl::S_CE_SEGMENT segment;
  hxgl::CapsuleSegment(&segment, &beside);
  S_VECTOR4 b, c, n;
  ASSERT_TRUE(hxgl::PushOutBoxCapsule(&b, &c, &kUnitBox, &beside, &segment, &n));
  EXPECT_TRUE(VecClose(b, {1, 0, 0, 1}));
  EXPECT_TRUE(VecClose(c, {0.8f, 0, 0, 1}));
  EXPECT_TRUE(VecClose(n, {1, 0, 0, 0}));
  const hxgl::S_CE_CAPSULE clear = {V(1.6f, 0, 0), V(0, 1, 0), 0.5f, 0.5f};
  EXPECT_FALSE(hxgl::OverlapBoxCapsule(&kUnitBox, &clear));
  // The mesh walk's node tests against bounds.
  const hxgl::S_CE_AABB node = {V(3, 1, 1), V(1, -1, -1)};
  EXPECT_TRUE(hxgl::OverlapAabbCapsule(&beside, &node));
  const hxgl::S_CE_CAPSULE short_ = {V(0, 0, 0), V(0, 1, 0), 0.5f, 0.4f};
  EXPECT_FALSE(hxgl::OverlapAabbCapsule(&short_, &node));
  EXPECT_TRUE(hxgl::OverlapAabbCylinder(&node, &beside));
  EXPECT_FALSE(hxgl::OverlapAabbCylinder(&node, &short_));
}

TEST(CapsulePairTest, CapsulesAndTriangles) {
  // Exactly r1 + r2 apart overlaps; a hair more does not.
  const hxgl::S_CE_CAPSULE a = {V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  const hxgl::S_CE_CAPSULE touching = {V(1, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  const hxgl::S_CE_CAPSULE apart = {V(1.01f, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  S_VECTOR4 p, q, n;
  EXPECT_FALSE(hxgl::SeparatedCapsuleCapsule(&q, &n, &a, &touching, &p));
  EXPECT_TRUE(hxgl::SeparatedCapsuleCapsule(&q, &n, &a, &apart, &p));
  // Parallel on one line: a normal across the first axis.
  const hxgl::S_CE_CAPSULE coaxial = {V(0, 0.5f, 0), V(0, 1, 0), 1.0f, 0.25f};
  ASSERT_FALSE(hxgl::SeparatedCapsuleCapsule(&q, &n, &a, &coaxial, &p));
  EXPECT_NEAR(Dot3(n, a.axis), 0.0f, 1e-6f);
  EXPECT_NEAR(Dot3(n, n), 1.0f, 1e-5f);
  // Antiparallel on one line too.
  const hxgl::S_CE_CAPSULE reversed = {V(0, 0.5f, 0), V(0, -1, 0), 1.0f, 0.25f};
  ASSERT_FALSE(hxgl::SeparatedCapsuleCapsule(&q, &n, &a, &reversed, &p));
  EXPECT_NEAR(Dot3(n, n), 1.0f, 1e-5f);

  hxgl::S_PLANE_TRIANGLE floor;
  const S_VECTOR4 v0 = V(-1, 0, 1), v1 = V(1, 0, 1), v2 = V(0, 0, -1);
  hxgl::TriangleSetWithPlane(&floor, &v0, &v1, &v2);
  // Crossing the triangle: overlap at any radius, the crossing recorded.
  const hxgl::S_CE_CAPSULE needle = {V(0, 0, 0.2f), V(0, 1, 0), 2.0f, 0.0001f};
  EXPECT_TRUE(hxgl::OverlapCapsuleTriangle(&needle, &floor));
  hxgl::S_CE_SEGMENT segment;
  hxgl::CapsuleSegment(&segment, &needle);
  hxgl::S_CE_SEGTRI record = {{}, &floor, &segment};
  EXPECT_FALSE(hxgl::ClosestPointsSegmentTriangle(&p, &record, &q));
  EXPECT_TRUE(VecClose(record.pierce, {0, 0, 0.2f, 1}));
  // Equally near edges 0 and 1 of a triangle: the earlier edge is kept.
  hxgl::S_PLANE_TRIANGLE corner;
  const S_VECTOR4 c0 = V(0, 0, 0), c1 = V(2, 0, 0), c2 = V(0, 0, 2);
  const hxgl::S_CE_SEGMENT over = {V(0.5f, 1, -5), V(0.5f, 1, 5)};
  hxgl::S_CE_SEGTRI both = {{}, &corner, &over};
  // The x-axis edge first, then the long edge; then the other way round.
  hxgl::TriangleSetWithPlane(&corner, &c0, &c1, &c2);
  EXPECT_TRUE(hxgl::ClosestPointsSegmentTriangle(&p, &both, &q));
  EXPECT_TRUE(VecClose(p, {0.5f, 0, 0, 1}));
  hxgl::TriangleSetWithPlane(&corner, &c0, &c2, &c1);
  EXPECT_TRUE(hxgl::ClosestPointsSegmentTriangle(&p, &both, &q));
  EXPECT_TRUE(VecClose(p, {0.5f, 0, 1.5f, 1}));
  // In the plane: the ray test decides (starting inside: a hit).
  const hxgl::S_CE_SEGMENT inPlane = {V(0, 0, 0.2f), V(3, 0, 0.2f)};
  record.segment = &inPlane;
  EXPECT_FALSE(hxgl::ClosestPointsSegmentTriangle(&p, &record, &q));
  const hxgl::S_CE_SEGMENT inPlaneOutside = {V(3, 0, 3), V(5, 0, 3)};
  record.segment = &inPlaneOutside;
  EXPECT_TRUE(hxgl::ClosestPointsSegmentTriangle(&p, &record, &q));
  // Lying on the floor: pushed up, the normal from the capsule down to it.
  const hxgl::S_CE_CAPSULE lying = {V(0, 0.2f, 0.3f), V(1, 0, 0), 0.3f, 0.25f};
  ASSERT_TRUE(hxgl::PushOutCapsuleTriangleDirect(&lying, &n, &p, &q, &floor));
  EXPECT_TRUE(VecClose(n, {0, -1, 0, 0}));
  EXPECT_NEAR(p.y - q.y, -0.05f, 1e-5f);
}

TEST(CapsulePairTest, CapsuleContactsNameSidesAndEnds) {
  const hxgl::S_CE_CAPSULE a = {V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  struct Case {
    const char* name;
    hxgl::S_CE_CAPSULE second;
    Vec onFirst, onSecond, normal;
    uint32_t featureA, featureB;
  } const cases[] = {
      {"crossed side by side", {V(0.8f, 0, 0), V(0, 0, 1), 1.0f, 0.5f}, Vec{0.5f, 0, 0, 1},
       Vec{0.3f, 0, 0, 1}, Vec{1, 0, 0, 0}, hxgl::kCeSideFeatureId, hxgl::kCeSideFeatureId},
      {"end on end", {V(0, 2.8f, 0), V(0, 1, 0), 1.0f, 0.5f}, Vec{0, 1.5f, 0, 1}, Vec{0, 1.3f, 0, 1},
       Vec{0, 1, 0, 0}, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 1),
       hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hxgl::S_CE_CONTACT contact = {};
    ASSERT_EQ(hxgl::ContactsCapsuleCapsule(&contact, &a, &c.second), 1);
    EXPECT_TRUE(VecClose(contact.pointA, c.onFirst, 1e-5f));
    EXPECT_TRUE(VecClose(contact.pointB, c.onSecond, 1e-5f));
    EXPECT_TRUE(VecClose(contact.normal, c.normal, 1e-5f));
    EXPECT_EQ(contact.featureA, c.featureA);
    EXPECT_EQ(contact.featureB, c.featureB);
  }
  hxgl::S_CE_CONTACT contact = {};
  const hxgl::S_CE_CAPSULE far = {V(1.2f, 0, 0), V(0, 0, 1), 1.0f, 0.1f};
  EXPECT_EQ(hxgl::ContactsCapsuleCapsule(&contact, &a, &far), 0);
}

TEST(CapsulePairTest, SegmentEndingOnThePlaneCrosses) {
  hxgl::S_PLANE_TRIANGLE floor;
  const S_VECTOR4 v0 = V(-1, 0, 1), v1 = V(1, 0, 1), v2 = V(0, 0, -1);
  hxgl::TriangleSetWithPlane(&floor, &v0, &v1, &v2);
  S_VECTOR4 p, q;
  // One end exactly on the plane: the product is 0, so the ray decides.
  const hxgl::S_CE_SEGMENT onto = {V(0, 1, 0.2f), V(0, 0, 0.2f)};
  hxgl::S_CE_SEGTRI record = {{}, &floor, &onto};
  EXPECT_FALSE(hxgl::ClosestPointsSegmentTriangle(&p, &record, &q));
  EXPECT_TRUE(VecClose(record.pierce, {0, 0, 0.2f, 1}));
  const hxgl::S_CE_SEGMENT beside = {V(3, 1, 3), V(3, 0, 3)};
  record.segment = &beside;
  EXPECT_TRUE(hxgl::ClosestPointsSegmentTriangle(&p, &record, &q));
  // A capsule standing on the floor overlaps it however thin it is.
  const hxgl::S_CE_CAPSULE standing = {V(0, 0.5f, 0.2f), V(0, 1, 0), 0.5f, 0.0001f};
  EXPECT_TRUE(hxgl::OverlapCapsuleTriangle(&standing, &floor));
  const hxgl::S_CE_CAPSULE hovering = {V(0, 0.6f, 0.2f), V(0, 1, 0), 0.5f, 0.05f};
  EXPECT_FALSE(hxgl::OverlapCapsuleTriangle(&hovering, &floor));
}

TEST(CapsulePairTest, PushOutOffTheTriangle) {
  hxgl::S_PLANE_TRIANGLE floor;
  const S_VECTOR4 v0 = V(-1, 0, 1), v1 = V(1, 0, 1), v2 = V(0, 0, -1);
  hxgl::TriangleSetWithPlane(&floor, &v0, &v1, &v2);
  struct Case {
    const char* name;
    hxgl::S_CE_CAPSULE capsule;
    Vec onCapsule, onTriangle, normal;
  } const cases[] = {
      // The segment crosses: pushed up from its deepest point.
      {"crossing", {V(0, 0.45f, 0.2f), V(0, 1, 0), 0.55f, 0.25f}, Vec{0, -0.35f, 0.2f, 1},
       Vec{0, 0, 0.2f, 1}, Vec{0, -1, 0, 0}},
      // The segment ends on the triangle: the centroid (0, 0, 1/3) gives the way.
      {"end on the triangle", {V(0, 0.5f, 0), V(0, 1, 0), 0.5f, 0.25f}, Vec{0, 0, 0.25f, 1},
       Vec{0, 0, 0, 1}, Vec{0, 0, 1, 0}},
      // Touching, the two outputs one point: the normal runs to the axis.
      {"lying, just touching", {V(0, 0.25f, 0.3f), V(1, 0, 0), 0.3f, 0.25f},
       Vec{-0.3f, 0, 0.3f, 1}, Vec{-0.3f, 0, 0.3f, 1}, Vec{0, -1, 0, 0}},
      {"standing on an end sphere", {V(0, 0.75f, 0.2f), V(0, 1, 0), 0.5f, 0.25f},
       Vec{0, 0, 0.2f, 1}, Vec{0, 0, 0.2f, 1}, Vec{0, -1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S_VECTOR4 onCapsule, onTriangle, n;
    ASSERT_TRUE(hxgl::PushOutCapsuleTriangleDirect(&c.capsule, &n, &onCapsule, &onTriangle, &floor));
    EXPECT_TRUE(VecClose(onCapsule, c.onCapsule, 1e-5f));
    EXPECT_TRUE(VecClose(onTriangle, c.onTriangle, 1e-5f));
    EXPECT_TRUE(VecClose(n, c.normal, 1e-5f));
    // The record form hands back the normal the other way round.
    hxgl::S_CE_SEGMENT segment;
    hxgl::CapsuleSegment(&segment, &c.capsule);
    S_VECTOR4 raw;
    ASSERT_TRUE(hxgl::PushOutCapsuleTriangle(&onCapsule, &floor, &c.capsule, &segment, &onTriangle, &raw));
    EXPECT_TRUE(VecClose(raw, {-c.normal.x, -c.normal.y, -c.normal.z, 0}, 1e-5f));
  }
  const hxgl::S_CE_CAPSULE lifted = {V(0, 0.3f, 0.3f), V(1, 0, 0), 0.3f, 0.25f};
  S_VECTOR4 onCapsule, onTriangle;
  EXPECT_FALSE(hxgl::PushOutCapsuleTriangleDirect(&lifted, nullptr, &onCapsule, &onTriangle, &floor));
  EXPECT_FALSE(hxgl::OverlapCapsuleTriangle(&lifted, &floor));
}

TEST(CylinderPairTest, TriangleNormalRunsFromTheCylinder) {
  hxgl::S_PLANE_TRIANGLE floor;
  const S_VECTOR4 v0 = V(-2, 0, 2), v1 = V(2, 0, 2), v2 = V(0, 0, -2);
  hxgl::TriangleSetWithPlane(&floor, &v0, &v1, &v2);
  // Standing on the floor and sunk 0.1 into it.
  const hxgl::S_CE_CYLINDER standing = {V(0, 0.4f, 0), V(0, 1, 0), 0.5f, 0.3f};
  S_VECTOR4 onCylinder, onTriangle, n;
  ASSERT_TRUE(hxgl::PushOutCylinderTriangle(&onCylinder, &onTriangle, &standing, &floor, &n));
  EXPECT_TRUE(VecClose(n, {0, -1, 0, 0}, 1e-4f));
  EXPECT_NEAR(onCylinder.y - onTriangle.y, -0.1f, 1e-4f);
  EXPECT_TRUE(hxgl::PushOutCylinderTriangleDirect(&onCylinder, &onTriangle, &standing, &floor, nullptr));
  EXPECT_TRUE(hxgl::OverlapCylinderTriangle(&standing, &floor));
  const hxgl::S_CE_CYLINDER lifted = {V(0, 0.6f, 0), V(0, 1, 0), 0.5f, 0.3f};
  EXPECT_FALSE(hxgl::OverlapCylinderTriangle(&lifted, &floor));
  // Against a capsule and a cylinder the normal runs from the first.
  const hxgl::S_CE_CAPSULE beside = {V(0.7f, 0.4f, 0), V(0, 1, 0), 0.5f, 0.5f};
  ASSERT_TRUE(hxgl::PushOutCylinderCapsule(&onCylinder, &onTriangle, &standing, &beside, &n));
  EXPECT_GT(n.x, 0.9f);
  ASSERT_TRUE(hxgl::PushOutCylinderCylinder(&onCylinder, &onTriangle, &standing, &beside, nullptr));
}

}  // namespace segment_box_test
