/*
 * Checks the support mappings, which give a shape's centre and its farthest point along a
 * direction, for boxes, spheres, cylinders, capsules, triangles, prisms and hulls. Simple shapes
 * are compared with hand-worked points, and a placed hull with a search over its transformed
 * vertices. Cylinder pairs are then tested for overlap through the dispatcher, in both argument
 * orders. The last test covers the default state of a hull record.
 */
#include "engine/collision/pairs/support_mappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/core/math/matrix44.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tests/engine/collision/vector_expect.h"

namespace mapping_test {

using hxgl::S_VECTOR4;

TEST(SupportMappingTest, BoxSphereCylinderCapsule) {
  const S_VECTOR4 up = V(0, 1, 0);
  // Unit length, since 0.36 + 0.64 = 1, with no y part, so the box case also exercises a zero dot
  // product.
  const S_VECTOR4 slant = V(0.6f, 0.0f, -0.8f);
  const hxgl::S_ORIENTED_BOX box = {V(1, 2, 3), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.5f, 1, 2)};
  const hxgl::CBoxSupport boxSupport(&box);
  S_VECTOR4 out;
  boxSupport.Centre(&out);
  EXPECT_TRUE(VecEq(out, {1, 2, 3, 0}));
  // x and z are perpendicular to up: they take their negative sides.
  boxSupport.Support(&out, &up);
  // From centre (1, 2, 3) and half sizes (0.5, 1, 2) this gives 1 - 0.5, 2 + 1 and 3 - 2. Passing
  // out.w as its own expected value leaves w unchecked.
  EXPECT_TRUE(VecClose(out, {0.5f, 3, 1, out.w}));
  boxSupport.Support(&out, &slant);
  EXPECT_TRUE(VecClose(out, {1.5f, 1, 1, out.w}));

  // Every component is scaled and added, w included.
  const hxgl::S_CE_SPHERE sphere = {V(1, 2, 3, 1), 2.0f};
  const hxgl::CSphereSupport sphereSupport(&sphere);
  sphereSupport.Centre(&out);
  EXPECT_TRUE(VecEq(out, {1, 2, 3, 1}));
  const S_VECTOR4 pointDir = V(0.6f, 0.0f, -0.8f, 0.5f);
  sphereSupport.Support(&out, &pointDir);
  // The direction is scaled by radius 2 and added to the centre: 1 + 1.2 = 2.2, 3 - 1.6 = 1.4, and
  // w = 1 + 2 * 0.5 = 2.
  EXPECT_TRUE(VecClose(out, {2.2f, 2, 1.4f, 2}));

  const hxgl::S_CE_CYLINDER shape = {V(0, 1, 0), V(0, 1, 0), 2.0f, 0.5f};
  const hxgl::CCylinderSupport cylinder(&shape);
  const hxgl::CCapsuleSupport capsule(&shape);
  S_VECTOR4 want;
  cylinder.Centre(&out);
  EXPECT_TRUE(VecEq(out, {0, 1, 0, 0}));
  cylinder.Support(&out, &slant);
  // The free function supplies the expected value, so this checks that the class gives the same
  // answer, not that the answer is right.
  hxgl::CylinderSupport(&want, &shape, &slant);
  EXPECT_TRUE(VecEq(out, {want.x, want.y, want.z, want.w}));
  capsule.Centre(&out);
  EXPECT_TRUE(VecEq(out, {0, 1, 0, 0}));
  capsule.Support(&out, &up);
  // Centre 1 plus half length 2 plus the cap radius 0.5.
  EXPECT_TRUE(VecClose(out, {0, 3.5f, 0, out.w}));
}

TEST(SupportMappingTest, TriangleAndPrism) {
  hxgl::S_CE_TRIANGLE_PRISM prism;
  const S_VECTOR4 p0 = V(0, 0, 0), p1 = V(3, 0, 0), p2 = V(0, 0, -3);
  hxgl::TriangleSetWithPlane(&prism.triangle, &p0, &p1, &p2);
  // The prism cases rely on a face that looks up, because the slab extends away from the normal.
  ASSERT_TRUE(VecClose(prism.triangle.plane, {0, 1, 0, 0}));
  // Acts as a half thickness: the slab's centre sits 0.25 behind the face and its back side 0.5
  // behind.
  prism.thickness = 0.25f;
  const hxgl::CTriangleSupport triangle(&prism.triangle);
  const hxgl::CTrianglePrismSupport slab(&prism);
  S_VECTOR4 out;
  triangle.Centre(&out);
  EXPECT_TRUE(VecClose(out, {1, 0, -1, 0}));
  slab.Centre(&out);
  EXPECT_TRUE(VecClose(out, {1, -0.25f, -1, 0}));

  // The corner is chosen first, then pushed back only if the direction points behind the face. For
  // (0.8, -0.6, 0) the corner (3, 0, 0) wins with 2.4, and the prism moves it to y = -0.5.
  struct Case {
    const char* name;
    S_VECTOR4 dir;
    Vec face;
    Vec prism;
  };
  const Case cases[] = {
      {"in the face plane: no extrusion", V(1, 0, 0), {3, 0, 0, 0}, {3, 0, 0, 0}},
      {"in front of the face", V(0, 0.6f, -0.8f), {0, 0, -3, 0}, {0, 0, -3, 0}},
      {"behind the face", V(0.8f, -0.6f, 0), {3, 0, 0, 0}, {3, -0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    triangle.Support(&out, &c.dir);
    EXPECT_TRUE(VecClose(out, c.face)) << c.name;
    slab.Support(&out, &c.dir);
    EXPECT_TRUE(VecClose(out, c.prism)) << c.name;
  }
}

class HullSupportTest : public CollisionFixture {
 protected:
  void TearDown() override {
    if (hull_ != nullptr) hull_->Release();
    CollisionFixture::TearDown();
  }
  // Keeps the reference in hull_ for TearDown to release, so callers must not release the returned
  // pointer. Call it once per test: a second call would overwrite the first reference.
  hxgl::CConvexHull* MakeHull(datawriters::Float3 half) {
    const std::vector<uint8_t> block = blockfixtures::HullBlock(blockfixtures::BoxHull(half), true);
    hull_ = hxgl::MakeHullResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
    return hull_;
  }
  hxgl::CConvexHull* hull_ = nullptr;
};

TEST_F(HullSupportTest, PlacedRecordAndOwnCopy) {
  hxgl::CConvexHull* hull = MakeHull({1.0f, 2.0f, 0.5f});
  ASSERT_NE(hull, nullptr);

  // Turned a quarter about y, then moved: local x becomes world -z.
  hxgl::S_CE_CONVEX_DATA record;
  hxgl::InitHullRecord(&record, hull);
  hxgl::S_MATRIX44 m;
  hxgl::MatrixRotationY(&m, 1.5707963f);
  // Written after the rotation fills the matrix, so the hull turns about its own origin and then
  // moves. Half sizes (1, 2, 0.5) become (0.5, 2, 1) in world axes.
  m.m[3][0] = 10.0f;
  m.m[3][1] = -1.0f;
  m.m[3][2] = 4.0f;
  hxgl::SetShapeMatrix(record.matrix, m);
  const hxgl::CHullSupport placed(&record);
  S_VECTOR4 out;
  placed.Centre(&out);
  EXPECT_TRUE(VecEq(out, {10, -1, 4, 0}));
  // Brute force over the world corners.
  const S_VECTOR4 dirs[] = {V(1, 0, 0), V(0, 0, 1), V(0.48f, 0.6f, -0.64f), V(-0.6f, -0.8f, 0)};
  for (const S_VECTOR4& d : dirs) {
    placed.Support(&out, &d);
    EXPECT_EQ(out.w, 0.0f);
    float best = -1e30f;
    for (uint32_t k = 0; k < hull->VertexCount(); ++k) {
      S_VECTOR4 world;
      const S_VECTOR4 v = hull->Vertex(k);
      hxgl::TransformPoint(&m, &v, &world);
      best = std::fmax(best, world.x * d.x + world.y * d.y + world.z * d.z);
    }
    // Compares the distance reached along d, not the point itself: for a direction such as +x four
    // corners tie, and any one of them is a correct answer.
    EXPECT_NEAR(out.x * d.x + out.y * d.y + out.z * d.z, best, 1e-4f);
    // The answer is one of the world corners: inside the box's bounds.
    EXPECT_NEAR(std::fabs(out.x - 10.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(out.y + 1.0f), 2.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(out.z - 4.0f), 1.0f, 1e-4f);
  }

  // Built from the hull alone, this mapping fills its own record with an identity matrix and scale
  // 1, so its answers are in the hull's local space.
  const hxgl::CHullCopySupport copy(hull);
  copy.Centre(&out);
  EXPECT_TRUE(VecEq(out, {0, 0, 0, 0}));
  EXPECT_EQ(copy.Record().scale, 1.0f);
  EXPECT_EQ(copy.Record().hull, hull);
  EXPECT_EQ(copy.Record().matrix[0][0], 1.0f);
  EXPECT_EQ(copy.Record().matrix[3][0], 0.0f);
  // Bounds computed: the local bounds widened about their centre.
  EXPECT_GT(copy.Record().bounds.max.x, 1.0f);
  EXPECT_LT(copy.Record().bounds.max.x, 1.01f);
  EXPECT_LT(copy.Record().bounds.min.y, -2.0f);
  const S_VECTOR4 d = V(0.48f, 0.6f, -0.64f);
  copy.Support(&out, &d);
  // The signs of d pick the corner: positive x and y give 1 and 2, negative z gives -0.5.
  EXPECT_TRUE(VecClose(out, {1, 2, -0.5f, out.w}));
}

TEST_F(HullSupportTest, CylinderPairsOverlapThroughTheSolver) {
  const hxgl::S_CE_CYLINDER upright = {V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  // Lies along x and covers -0.1 to 1.9, so it runs through the upright cylinder.
  const hxgl::S_CE_CYLINDER near = {V(0.9f, 0, 0), V(1, 0, 0), 1.0f, 0.5f};
  // Parallel to the first cylinder with the axes 1.1 apart. The radii sum to 1.0, leaving a gap of
  // 0.1, and the capsule made from the same data has the same gap.
  const hxgl::S_CE_CYLINDER far = {V(1.1f, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  hxgl::S_CE_OBJECT* a = Keep(system_->CreateCylinder(&upright));
  hxgl::S_CE_OBJECT* nearCylinder = Keep(system_->CreateCylinder(&near));
  hxgl::S_CE_OBJECT* farCylinder = Keep(system_->CreateCylinder(&far));
  hxgl::S_CE_OBJECT* nearCapsule = Keep(system_->CreateCapsule(&near));
  hxgl::S_CE_OBJECT* farCapsule = Keep(system_->CreateCapsule(&far));
  // The upright cylinder ends at y = -1, so the plane at -0.9 cuts its lower end while the one at
  // -1.1 passes 0.1 beneath it.
  hxgl::S_CE_OBJECT* under = Triangle(V(-1, -0.9f, 1), V(1, -0.9f, 1), V(0, -0.9f, -1));
  hxgl::S_CE_OBJECT* below = Triangle(V(-1, -1.1f, 1), V(1, -1.1f, 1), V(0, -1.1f, -1));
  struct Case {
    const char* name;
    hxgl::S_CE_OBJECT* other;
    bool overlap;
  } const cases[] = {
      {"cylinder crossing", nearCylinder, true}, {"cylinder apart", farCylinder, false},
      {"capsule crossing", nearCapsule, true},   {"capsule apart", farCapsule, false},
      {"triangle through the end", under, true}, {"triangle below", below, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.other, nullptr) << c.name;
    EXPECT_EQ(hxgl::DispatchOverlap(a, c.other), c.overlap) << c.name;
    EXPECT_EQ(hxgl::DispatchOverlap(c.other, a), c.overlap) << c.name;
  }
}

TEST(SupportMappingTest, ScratchHullRecordIsIdentityWithoutHull) {
  hxgl::S_CE_CONVEX_DATA record;
  // Fills the record with a nonzero pattern first, so a field that InitHullRecord fails to set
  // cannot pass by happening to be zero.
  std::memset(&record, 0x7F, sizeof(record));
  hxgl::InitHullRecord(&record);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(record.matrix[r][c], r == c ? 1.0f : 0.0f);
  }
  // Only the w parts of the bounds are checked; without a hull this test expects nothing of their
  // x, y and z.
  EXPECT_EQ(record.bounds.max.w, 0.0f);
  EXPECT_EQ(record.bounds.min.w, 0.0f);
  EXPECT_EQ(record.scale, 1.0f);
  EXPECT_EQ(record.hull, nullptr);
}

}  // namespace mapping_test
