/*
 * Checks sphere collision against a box, bounds, triangle, cylinder, capsule, another sphere and a
 * convex hull with hand-computed answers. Each push-out query yields a point on either surface and
 * a direction, while the overlap queries give only a yes or no that must match. The first tests
 * call the pair functions directly on plain shape data. The fixture tests go further, placing a
 * hull through its record matrix and sending created objects through the dispatcher in both
 * argument orders.
 */
#include "engine/collision/pairs/sphere_pairs.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/pairs/support_mappings.h"
#include "engine/collision/shape_dispatch.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tests/engine/collision/vector_expect.h"

namespace sphere_pair_test {

using hxgl::S_CE_SPHERE;
using hxgl::S_VECTOR4;

// Spans -1 to 1 on each axis, so a sphere of radius 1 centred at x = 2 exactly touches it.
const hxgl::S_ORIENTED_BOX kUnitBox = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};
// Half length 1 along y and radius 0.5. Read as a cylinder it ends at y = 1; read as a capsule the
// round cap carries it to y = 1.5.
const hxgl::S_CE_CYLINDER kUpright = {V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f};

// The corner order matters: (3, 0, 0) crossed with (0, 0, -3) points along +y, so the face looks
// up. The centroid is (1, 0, -1).
hxgl::S_PLANE_TRIANGLE Floor() {
  hxgl::S_PLANE_TRIANGLE t;
  const S_VECTOR4 a = V(0, 0, 0), b = V(3, 0, 0), c = V(0, 0, -3);
  hxgl::TriangleSetWithPlane(&t, &a, &b, &c);
  return t;
}

// One row of the push-out table. outS lies on the fixed shape, outP is the sphere's deepest point,
// and normal points from the shape towards the sphere. On a miss the three stay empty and are not
// compared.
struct PushOutCase {
  const char* name;
  bool (*run)(S_VECTOR4*, S_VECTOR4*, const S_CE_SPHERE*, S_VECTOR4*);
  S_CE_SPHERE sphere;
  bool hit;
  Vec outS;
  Vec outP;
  Vec normal;
};

TEST(SpherePairTest, PushOutTable) {
  // Static so that the triangle lambda can use it without a capture; a lambda with a capture would
  // not convert to the plain function pointer in PushOutCase.
  static const hxgl::S_PLANE_TRIANGLE tri = Floor();
  auto box = [](S_VECTOR4* s, S_VECTOR4* p, const S_CE_SPHERE* sp, S_VECTOR4* n) {
    return hxgl::PushOutBoxSphere(s, p, &kUnitBox, sp, n);
  };
  auto triangle = [](S_VECTOR4* s, S_VECTOR4* p, const S_CE_SPHERE* sp, S_VECTOR4* n) {
    return hxgl::PushOutTriangleSphere(s, p, &tri, sp, n);
  };
  auto cylinder = [](S_VECTOR4* s, S_VECTOR4* p, const S_CE_SPHERE* sp, S_VECTOR4* n) {
    return hxgl::PushOutCylinderSphere(s, p, &kUpright, sp, n);
  };
  auto capsule = [](S_VECTOR4* s, S_VECTOR4* p, const S_CE_SPHERE* sp, S_VECTOR4* n) {
    return hxgl::PushOutCapsuleSphere(s, p, &kUpright, sp, n);
  };
  // With both centres at (1, 2, 3) there is no direction between them, and +x is the expected
  // fallback: outS.x = 1 + 2 = 3 and outP.x = 1 - 0.5 = 0.5.
  auto sphere = [](S_VECTOR4* s, S_VECTOR4* p, const S_CE_SPHERE* sp, S_VECTOR4* n) {
    const S_CE_SPHERE x = {V(1, 2, 3, 1), 2.0f};
    return hxgl::PushOutSphereSphere(s, p, &x, sp, n);
  };
  // One over the square root of two. For a centre lying on the face at (0.5, 0, -0.5), the
  // expected normal runs from the centroid (1, 0, -1) to that centre, which normalises to (-h, 0,
  // h).
  const float h = 0.70710678f;
  // A centre inside the box leaves through the nearest face: (0.5, 0.2, 0) is 0.5 from x = 1 but
  // 0.8 from y = 1, so the normal is +x and outP.x = 0.5 - 0.25 = 0.25. Exact touching counts as a
  // miss.
  const PushOutCase cases[] = {
      {"box: touching at the radius", box, {V(2, 0, 0, 1), 1.0f}, false, {}, {}, {}},
      {"box: apart", box, {V(0, 2.5f, 0, 1), 1.0f}, false, {}, {}, {}},
      {"box: sinking in", box, {V(0, 1.5f, 0, 1), 1.0f}, true, {0, 1, 0, 1}, {0, 0.5f, 0, 1}, {0, 1, 0, 0}},
      {"box: centre inside", box, {V(0.5f, 0.2f, 0, 1), 0.25f}, true, {1, 0.2f, 0, 1}, {0.25f, 0.2f, 0, 1}, {1, 0, 0, 0}},
      {"triangle: centre on the face", triangle, {V(0.5f, 0, -0.5f, 1), 0.5f}, true,
       {0.5f, 0, -0.5f, 1}, {0.5f + 0.5f * h, 0, -0.5f - 0.5f * h, 1}, {-h, 0, h, 0}},
      // Nearest point and centroid both at the centre.
      {"triangle: centre on the centroid", triangle, {V(1, 0, -1, 1), 0.5f}, true,
       {1, 0, -1, 1}, {1.5f, 0, -1, 1}, {-1, 0, 0, 0}},
      {"triangle: above the face", triangle, {V(1, 0.5f, -1, 1), 0.75f}, true,
       {1, 0, -1, 1}, {1, -0.25f, -1, 1}, {0, 1, 0, 0}},
      {"cylinder: beside", cylinder, {V(1, 0, 0, 1), 0.75f}, true, {0.5f, 0, 0, 1}, {0.25f, 0, 0, 1}, {1, 0, 0, 0}},
      {"capsule: above the end", capsule, {V(0, 2, 0, 1), 0.75f}, true, {0, 1.5f, 0, 1}, {0, 1.25f, 0, 1}, {0, 1, 0, 0}},
      {"coincident spheres", sphere, {V(1, 2, 3, 1), 0.5f}, true, {3, 2, 3, 1}, {0.5f, 2, 3, 1}, {1, 0, 0, 0}},
  };
  for (const PushOutCase& c : cases) {
    // Seeded with 9s, which match no expected result, so an output left unwritten on a hit fails
    // the comparison.
    S_VECTOR4 outS = V(9, 9, 9), outP = V(9, 9, 9), normal = V(9, 9, 9);
    ASSERT_EQ(c.run(&outS, &outP, &c.sphere, &normal), c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_TRUE(VecClose(outS, c.outS)) << c.name;
    EXPECT_TRUE(VecClose(outP, c.outP)) << c.name;
    EXPECT_TRUE(VecClose(normal, c.normal)) << c.name;
    // A null normal is allowed.
    EXPECT_TRUE(c.run(&outS, &outP, &c.sphere, nullptr)) << c.name;
  }
}

TEST(SpherePairTest, OverlapAgreesWithPushOutAndTouchingIsApart) {
  const hxgl::S_PLANE_TRIANGLE tri = Floor();
  // The maximum corner comes first, then the minimum; together they cover the same space as
  // kUnitBox.
  const hxgl::S_CE_AABB bounds = {V(1, 1, 1), V(-1, -1, -1)};
  const S_CE_SPHERE x = {V(0, 0, 0, 1), 1.0f};
  // The rows are picked so that the box, the bounds and the unit sphere share one answer. At x =
  // 1.9 with radius 1, the box gap is 0.9 and the centre distance 1.9 is under 2, so all three
  // overlap.
  struct Case {
    S_CE_SPHERE sphere;
    bool overlap;
  } const cases[] = {
      {{V(2, 0, 0, 1), 1.0f}, false},    {{V(1.9f, 0, 0, 1), 1.0f}, true}, {{V(0, 0, 0, 1), 0.1f}, true},
      {{V(0, 3, 0, 1), 1.0f}, false},    {{V(0.5f, 0.5f, 0.5f, 1), 2.0f}, true},
  };
  for (const Case& c : cases) {
    S_VECTOR4 s, p;
    EXPECT_EQ(hxgl::OverlapBoxSphere(&kUnitBox, &c.sphere), c.overlap);
    EXPECT_EQ(hxgl::PushOutBoxSphere(&s, &p, &kUnitBox, &c.sphere, nullptr), c.overlap);
    EXPECT_EQ(hxgl::OverlapAabbSphere(&bounds, &c.sphere), c.overlap);
    EXPECT_EQ(hxgl::OverlapSphereSphere(&x, &c.sphere), c.overlap);
    EXPECT_EQ(hxgl::PushOutSphereSphere(&s, &p, &x, &c.sphere, nullptr), c.overlap);
    // Cylinder, capsule and triangle reach differently from the box, so the table's flag does not
    // apply to them. At x = 1.9 the cylinder's side is 1.4 away and misses where the box hits.
    // Only agreement between the two queries is required.
    EXPECT_EQ(hxgl::OverlapCylinderSphere(&kUpright, &c.sphere),
              hxgl::PushOutCylinderSphere(&s, &p, &kUpright, &c.sphere, nullptr));
    EXPECT_EQ(hxgl::OverlapCapsuleSphere(&kUpright, &c.sphere),
              hxgl::PushOutCapsuleSphere(&s, &p, &kUpright, &c.sphere, nullptr));
    EXPECT_EQ(hxgl::OverlapTriangleSphere(&tri, &c.sphere),
              hxgl::PushOutTriangleSphere(&s, &p, &tri, &c.sphere, nullptr));
  }
  // The mesh walk's own order: the sphere first, the normal towards the
  // triangle.
  const S_CE_SPHERE above = {V(1, 0.5f, -1, 1), 0.75f};
  S_VECTOR4 onSphere, onTriangle, normal;
  ASSERT_TRUE(hxgl::PushOutSphereMeshTriangle(&onSphere, &onTriangle, &above, &tri, &normal));
  EXPECT_TRUE(VecClose(onSphere, {1, -0.25f, -1, 1}));
  EXPECT_TRUE(VecClose(onTriangle, {1, 0, -1, 1}));
  EXPECT_TRUE(VecClose(normal, {0, -1, 0, 0}));
}

class SpherePairObjectsTest : public CollisionFixture {
 protected:
  // The hull was made with the fixture's allocator_, so its reference is dropped before the base
  // class tears down. The null check covers tests that never make a hull.
  void TearDown() override {
    if (hull_ != nullptr) hull_->Release();
    CollisionFixture::TearDown();
  }
  hxgl::CConvexHull* hull_ = nullptr;
};

TEST_F(SpherePairObjectsTest, HullRecordPlacedInTheWorld) {
  const std::vector<uint8_t> block = blockfixtures::HullBlock(blockfixtures::BoxHull({1, 1, 1}), true);
  hull_ = hxgl::MakeHullResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
  ASSERT_NE(hull_, nullptr);
  hxgl::S_CE_CONVEX_DATA record;
  hxgl::InitHullRecord(&record, hull_);
  // Row 3 of the matrix holds the translation, so the hull now covers x from 4 to 6.
  record.matrix[3][0] = 5.0f;
  // Expected points are in world space. For "centre inside", 5.75 is nearest the face at x = 6,
  // and the sphere's far side is 5.75 - 0.5 = 5.25. For "touching", 7 - 1 = 6 only meets the face,
  // which is a miss.
  struct Case {
    const char* name;
    S_CE_SPHERE sphere;
    bool hit;
    Vec outS;
    Vec outP;
    Vec normal;
  } const cases[] = {
      {"beside", {V(6.5f, 0, 0, 1), 1.0f}, true, {6, 0, 0, 1}, {5.5f, 0, 0, 1}, {1, 0, 0, 0}},
      {"centre inside", {V(5.75f, 0, 0, 1), 0.5f}, true, {6, 0, 0, 1}, {5.25f, 0, 0, 1}, {1, 0, 0, 0}},
      {"touching", {V(7, 0, 0, 1), 1.0f}, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hxgl::OverlapConvexSphere(&record, &c.sphere), c.hit) << c.name;
    S_VECTOR4 outS, outP, normal;
    ASSERT_EQ(hxgl::PushOutConvexSphere(&outS, &outP, &record, &c.sphere, &normal), c.hit) << c.name;
    if (!c.hit) continue;
    EXPECT_TRUE(VecClose(outS, c.outS)) << c.name;
    EXPECT_TRUE(VecClose(outP, c.outP)) << c.name;
    EXPECT_TRUE(VecClose(normal, c.normal)) << c.name;
  }
}

TEST_F(SpherePairObjectsTest, DispatchAnswersInTheCallersOrder) {
  const hxgl::S_CE_CAPSULE capsuleData = kUpright;
  hxgl::S_CE_OBJECT* cylinder = Keep(system_->CreateCylinder(&kUpright));
  hxgl::S_CE_OBJECT* capsule = Keep(system_->CreateCapsule(&capsuleData));
  hxgl::S_CE_OBJECT* box = Keep(system_->CreateBox(&kUnitBox));
  hxgl::S_CE_OBJECT* triangle = Triangle(V(0, 0, 0), V(3, 0, 0), V(0, 0, -3));
  hxgl::S_CE_OBJECT* beside = Sphere(1, 0, 0, 0.75f);
  hxgl::S_CE_OBJECT* above = Sphere(1, 0.5f, -1, 0.75f);
  hxgl::S_CE_OBJECT* near = Sphere(1.5f, 0, 0, 1.0f);
  // Answers are written from the sphere's side. In the last row both objects are spheres: near
  // reaches down to 1.5 - 1 = 0.5 and beside reaches up to 1 + 0.75 = 1.75.
  struct Case {
    const char* name;
    hxgl::S_CE_OBJECT* sphere;
    hxgl::S_CE_OBJECT* other;
    Vec onSphere;
    Vec onOther;
    Vec sphereToOther;
  } const cases[] = {
      {"cylinder", beside, cylinder, {0.25f, 0, 0, 1}, {0.5f, 0, 0, 1}, {-1, 0, 0, 0}},
      {"capsule", beside, capsule, {0.25f, 0, 0, 1}, {0.5f, 0, 0, 1}, {-1, 0, 0, 0}},
      {"triangle", above, triangle, {1, -0.25f, -1, 1}, {1, 0, -1, 1}, {0, -1, 0, 0}},
      {"box", near, box, {0.5f, 0, 0, 1}, {1, 0, 0, 1}, {-1, 0, 0, 0}},
      {"sphere", near, beside, {0.5f, 0, 0, 1}, {1.75f, 0, 0, 1}, {-1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.other, nullptr) << c.name;
    EXPECT_TRUE(hxgl::DispatchOverlap(c.sphere, c.other)) << c.name;
    EXPECT_TRUE(hxgl::DispatchOverlap(c.other, c.sphere)) << c.name;
    S_VECTOR4 pa, pb, v;
    // The first point belongs to the first object, the second point to the second object, and v
    // points from first to second. A hit returns 1.
    ASSERT_EQ(hxgl::DispatchPushOut(&v, c.sphere, &pa, &pb, c.other), 1) << c.name;
    EXPECT_TRUE(VecClose(pa, c.onSphere)) << c.name;
    EXPECT_TRUE(VecClose(pb, c.onOther)) << c.name;
    EXPECT_TRUE(VecClose(v, c.sphereToOther)) << c.name;
    // Swapping the arguments must swap the two points and negate the direction, whichever order
    // the underlying pair function uses.
    ASSERT_EQ(hxgl::DispatchPushOut(&v, c.other, &pa, &pb, c.sphere), 1) << c.name;
    EXPECT_TRUE(VecClose(pa, c.onOther)) << c.name;
    EXPECT_TRUE(VecClose(pb, c.onSphere)) << c.name;
    EXPECT_TRUE(VecClose(v, {-c.sphereToOther.x, -c.sphereToOther.y, -c.sphereToOther.z, 0})) << c.name;
  }
  hxgl::S_CE_OBJECT* far = Sphere(0, 10, 0, 1.0f);
  S_VECTOR4 pa, pb;
  EXPECT_FALSE(hxgl::DispatchOverlap(far, cylinder));
  // A miss returns 0, here with no direction requested; the sphere's lowest point is y = 9, far
  // above the cylinder's end at 1.
  EXPECT_EQ(hxgl::DispatchPushOut(nullptr, cylinder, &pa, &pb, far), 0);
}

}  // namespace sphere_pair_test
