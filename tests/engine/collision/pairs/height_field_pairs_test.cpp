/*
 * Checks how spheres, boxes, capsules, cylinders, triangles, convex hulls and meshes collide with
 * a terrain height field: overlap, push-out and contact sets. Terrain is made from a height
 * function, written to bytes and loaded back, so the loader is exercised as well. Overlap and
 * push-out calls need a local shape first, built by a BuildLocal call that shifts the partner to
 * the origin and records the field; the contact functions take the field data directly, and the
 * dispatch calls take whole objects. Expected values come mostly from level ground at height 2,
 * where they can be worked out by hand, while rolling ground is used for rules on sign and
 * direction.
 */
#include "engine/collision/pairs/height_field_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/height_field_contacts.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tests/engine/collision/pairs/pair_resources_fixture.h"
#include "tools/data_writers/height_map_writer.h"

namespace height_field_pairs_test {

using hxgl::S_VECTOR4;

// Sets w to 0 for positions and directions alike. Results differ: returned points carry w = 1 and
// normals w = 0, which is why expected points below are written out with an explicit 1.
S_VECTOR4 P(float x, float y, float z) { return {x, y, z, 0.0f}; }

// A box turned by the Euler angles, its axes the rotation's rows.
hxgl::S_ORIENTED_BOX TurnedBox(S_VECTOR4 c, S_VECTOR4 half, S_VECTOR4 angles) {
  hxgl::S_MATRIX44 m;
  // The matrix is built at the origin because only its rotation is read; the box centre goes into
  // the result separately.
  const S_VECTOR4 origin = {0, 0, 0, 1};
  hxgl::MatrixFromEulerPosUnscaled(&m, &origin, &angles);
  return {c, P(m.m[0][0], m.m[0][1], m.m[0][2]), P(m.m[1][0], m.m[1][1], m.m[1][2]),
          P(m.m[2][0], m.m[2][1], m.m[2][2]), half};
}

hxgl::S_ORIENTED_BOX FlatBox(S_VECTOR4 c, float hx, float hy, float hz) {
  return {c, P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(hx, hy, hz)};
}

class HeightFieldPairsTest : public PairResourcesFixture {
 protected:
  // Fields are released before the base fixture is torn down, since they were loaded through the
  // allocator_ inherited from it.
  void TearDown() override {
    for (hxgl::CHeightFieldResource* f : fields_) f->Release();
    PairResourcesFixture::TearDown();
  }
  // n x n cells of size 1 from the origin.
  hxgl::CHeightFieldResource* Field(int n, const std::function<float(int, int)>& height,
                                    const std::function<bool(int, int)>& split = [](int, int) { return false; }) {
    const std::vector<uint8_t> map =
        datawriters::BuildHeightMap(static_cast<uint16_t>(n), static_cast<uint16_t>(n), 1.0f, height, split);
    // The stream reads straight from the bytes in `map`, which are gone once this function
    // returns, so a loaded field must not keep pointers into them.
    hxgl::CByteArrayInputStream stream;
    stream.Open(map.data(), static_cast<uint32_t>(map.size()));
    hxgl::CHeightFieldResource* f = hxgl::LoadHeightField(&stream, &allocator_);
    // A failed load is not stored, so TearDown never calls Release on null. The null still goes
    // back to the caller, and each test asserts on it before using the field.
    if (f != nullptr) fields_.push_back(f);
    return f;
  }
  hxgl::S_CE_MESH_DATA MeshBox(float half, S_VECTOR4 at) {
    hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::BoxHull({half, half, half}), 2, 2));
    hxgl::S_CE_MESH_DATA d = {};
    blockfixtures::PlacedMatrix(d.matrix, at.x, at.y, at.z);
    d.scale = 1.0f;
    d.mesh = mesh;
    return d;
  }
  std::vector<hxgl::CHeightFieldResource*> fields_;
};

float Level2(int, int) { return 2.0f; }
// Stays between -2.5 and 2.5 and climbs at most 1.05 per unit along x and 0.5 per unit along z,
// which bounds how far the ground can rise under a partner's footprint.
float Rolling(int i, int j) { return 1.5f * std::sin(0.7f * static_cast<float>(i)) + std::cos(0.5f * static_cast<float>(j)); }

TEST_F(HeightFieldPairsTest, LocalShapesPutTheReferencePointAtTheOrigin) {
  hxgl::CHeightFieldResource* field = Field(4, Level2);
  ASSERT_NE(field, nullptr);
  hxgl::S_CE_LOCAL_SHAPE local;
  const hxgl::S_CE_SPHERE sphere = {{3, 4, 5, 7}, 1.0f};
  hxgl::BuildLocalSphere(&local, &sphere, field);
  EXPECT_TRUE(VecEq(local.shape.sphere.centre, {0, 0, 0, 7}));  // its own w kept
  // The offset is the negated centre: local = world + offset, so world = local - offset. The later
  // tests turn results back to world space with the same rule.
  EXPECT_TRUE(VecEq(local.offset, {-3, -4, -5, 0}));
  EXPECT_EQ(local.heightField, field);

  hxgl::S_PLANE_TRIANGLE tri;
  const S_VECTOR4 a = P(0, 3, 0), b = P(0, 3, 3), c = P(3, 3, 0);
  hxgl::TriangleSetWithPlane(&tri, &a, &b, &c);
  hxgl::BuildLocalTriangle(&local, &tri, field);
  // A triangle's reference point is its centroid: x = (0 + 0 + 3) / 3 = 1, y = 3, z = (0 + 3 + 0)
  // / 3 = 1. Vertex c = (3, 3, 0) therefore becomes (2, 0, -1).
  EXPECT_TRUE(VecEq(local.offset, {-1, -3, -1, 0}));
  EXPECT_TRUE(VecEq(local.shape.triangle.vertex[2], {2, 0, -1, 0}));
  EXPECT_NEAR(local.shape.triangle.plane.w, 0.0f, 1e-6f);  // the plane moved with it

  const hxgl::S_CE_CONVEX_DATA hull = Hull(1.0f, P(10, 20, 30));
  hxgl::BuildLocalConvex(&local, &hull, field);
  EXPECT_TRUE(VecEq(local.offset, {-10, -20, -30, 0}));
  // Only the translation row of the hull's matrix is cleared. The hull itself is shared by
  // pointer, not rebuilt, as the last check shows.
  EXPECT_EQ(local.shape.convex.matrix[3][0], 0.0f);
  EXPECT_EQ(local.shape.convex.matrix[3][2], 0.0f);
  EXPECT_EQ(local.shape.convex.matrix[3][3], 1.0f);
  EXPECT_EQ(local.shape.convex.hull, hull.hull);
}

TEST_F(HeightFieldPairsTest, SphereExactlyOnTheGroundReachesButDoesNotOverlap) {
  hxgl::CHeightFieldResource* field = Field(16, Level2);
  ASSERT_NE(field, nullptr);
  struct Case {
    float y;
    // Reaching a plane includes touching it, overlapping does not. With radius 0.5 the lowest
    // point lies at 2.0, 1.99 and 2.01 over ground at 2; the touching case can be tested exactly
    // because 2.5, 0.5 and 2.0 are exact floats.
    bool reaches, overlaps;
  } cases[] = {{2.5f, true, false}, {2.49f, true, true}, {2.51f, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.y);
    const hxgl::S_CE_SPHERE sphere = {{5.3f, k.y, 5.6f, 0}, 0.5f};
    hxgl::S_CE_LOCAL_SHAPE local;
    hxgl::BuildLocalSphere(&local, &sphere, field);
    hxgl::S_PLANE_TRIANGLE patch[hxgl::kCePatchTriangles];
    // The patch covers 3 x 3 cells with two triangles each. The middle cell is the fifth, so its
    // triangles start at index 4 * 2 = 8.
    hxgl::BuildPatchForSphere(patch, &local, &sphere);
    // Triangle 8 is the first of the middle cell, which holds the point.
    EXPECT_EQ(hxgl::PartnerReachesPlane(hxgl::CE_SHAPE_SPHERE, &local, patch[8].plane), k.reaches);
    EXPECT_EQ(hxgl::OverlapSphereHeightField(&local, &sphere), k.overlaps);
  }
}

TEST_F(HeightFieldPairsTest, PatchLiesUnderTheLowestCornerOfATiltedBox) {
  hxgl::CHeightFieldResource* field = Field(32, Level2);
  ASSERT_NE(field, nullptr);
  // No corner is farther than about 4.15 from the centre, so the lowest one stays between 12 and
  // 21 in x and z, and the patch around it keeps clear of the edges of the 32-cell field.
  const hxgl::S_ORIENTED_BOX box = TurnedBox(P(16.5f, 6, 16.5f), P(4, 0.5f, 1), P(0.3f, 0.4f, 0.5f));
  S_VECTOR4 lowest = {0, 1e9f, 0, 0};
  for (int k = 0; k < 8; ++k) {
    S_VECTOR4 p = box.centre;
    for (int axis = 0; axis < 3; ++axis) {
      // Each bit of k picks the side along one axis, so the eight values visit all corners: k = 5
      // (binary 101) takes the plus side of axes 0 and 2 and the minus side of axis 1.
      const float s = ((k >> axis) & 1) ? 1.0f : -1.0f;
      const S_VECTOR4& a = hxgl::BoxAxis(box, axis);
      const float h = hxgl::BoxHalfExtent(box, axis) * s;
      p = P(p.x + a.x * h, p.y + a.y * h, p.z + a.z * h);
    }
    if (p.y < lowest.y) lowest = p;
  }
  const float ci = std::floor(lowest.x), cj = std::floor(lowest.z);
  // Guards the test itself: if the lowest corner shared the centre's cell, a patch placed under
  // the centre would pass as well and the bounds below would prove nothing.
  ASSERT_TRUE(ci != std::floor(box.centre.x) || cj != std::floor(box.centre.z));
  hxgl::S_CE_LOCAL_SHAPE local;
  hxgl::BuildLocalBox(&local, &box, field);
  hxgl::S_PLANE_TRIANGLE patch[hxgl::kCePatchTriangles];
  hxgl::BuildPatchForBox(patch, &local, &box);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (const hxgl::S_PLANE_TRIANGLE& t : patch) {
    EXPECT_NEAR(t.plane.y, 1.0f, 1e-6f);  // upward
    for (const S_VECTOR4& v : t.vertex) {
      // Back to world: local - offset.
      minX = std::fmin(minX, v.x - local.offset.x);
      maxX = std::fmax(maxX, v.x - local.offset.x);
      minZ = std::fmin(minZ, v.z - local.offset.z);
      maxZ = std::fmax(maxZ, v.z - local.offset.z);
      EXPECT_NEAR(v.y - local.offset.y, 2.0f, 1e-5f);
    }
  }
  // The patch runs from one cell before the corner's cell to one cell after it, so its far edge is
  // ci + 2: the corner's cell ends at ci + 1 and the next cell adds one more.
  EXPECT_NEAR(minX, ci - 1.0f, 1e-4f);
  EXPECT_NEAR(maxX, ci + 2.0f, 1e-4f);
  EXPECT_NEAR(minZ, cj - 1.0f, 1e-4f);
  EXPECT_NEAR(maxZ, cj + 2.0f, 1e-4f);
}

// Each partner on rolling ground, sunk and lifted clear, through the
// dispatch in both orders.
TEST_F(HeightFieldPairsTest, EveryPartnerOverlapsAndIsPushedOutOnlyWhenSunk) {
  hxgl::CHeightFieldResource* field = Field(32, Rolling);
  ASSERT_NE(field, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA fieldData = hxgl::MakeHeightFieldData(field);
  hxgl::S_CE_OBJECT* terrain = Keep(system_->CreateHeightField(&fieldData));
  ASSERT_NE(terrain, nullptr);
  const float x = 12.3f, z = 9.6f;
  const float ground = hxgl::GetHeightAt(field, x, z);
  // A lift of 1.0 has to beat the rise of the ground under the widest partner. The capsule reaches
  // 0.5 + 0.3 = 0.8 along x, where the ground can climb at most 0.8 * 1.05 = 0.84, so it stays
  // clear.
  for (float lift : {-0.2f, 1.0f}) {
    const bool sunk = lift < 0.0f;
    // Each partner's lowest point about `lift` over the ground at (x, z).
    const float y = ground + lift;
    std::vector<std::pair<const char*, hxgl::S_CE_OBJECT*>> partners;
    // Each centre is raised by the partner's own reach downwards. With a lift of -0.2 this box has
    // its centre at ground + 0.2 and its bottom face 0.2 below the ground at (x, z).
    const hxgl::S_ORIENTED_BOX box = FlatBox(P(x, y + 0.4f, z), 0.4f, 0.4f, 0.4f);
    partners.push_back({"box", Keep(system_->CreateBox(&box))});
    partners.push_back({"sphere", Sphere(x, y + 0.5f, z, 0.5f)});
    const hxgl::S_CE_CYLINDER cylinder = {P(x, y + 0.6f, z), P(0, 1, 0), 0.6f, 0.3f};
    partners.push_back({"cylinder", Keep(system_->CreateCylinder(&cylinder))});
    const hxgl::S_CE_CAPSULE capsule = {P(x, y + 0.3f, z), P(1, 0, 0), 0.5f, 0.3f};
    partners.push_back({"capsule", Keep(system_->CreateCapsule(&capsule))});
    partners.push_back({"triangle", Triangle(P(x, y, z), P(x - 0.3f, y + 1, z), P(x + 0.3f, y + 1, z + 0.2f))});
    hxgl::S_CE_CONVEX_DATA hull = Hull(0.4f, P(x, y + 0.4f, z));
    hxgl::S_CE_OBJECT* convex = Keep(system_->CreateConvex(hull.hull));
    ASSERT_NE(convex, nullptr);
    const S_VECTOR4 at = P(x, y + 0.4f, z);
    // CreateConvex is given the bare hull without the position passed to Hull, so the object has
    // to be placed separately. The same holds for the mesh below.
    convex->SetShapeCenter(&at);
    partners.push_back({"convex", convex});
    hxgl::S_CE_MESH_DATA meshData = MeshBox(0.4f, P(x, y + 0.4f, z));
    hxgl::S_CE_OBJECT* mesh = Keep(system_->CreateMesh(meshData.mesh));
    ASSERT_NE(mesh, nullptr);
    mesh->SetShapeCenter(&at);
    partners.push_back({"mesh", mesh});
    for (const auto& [name, object] : partners) {
      SCOPED_TRACE(testing::Message() << name << (sunk ? " sunk" : " lifted"));
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(hxgl::DispatchOverlap(object, terrain), sunk);
      EXPECT_EQ(hxgl::DispatchOverlap(terrain, object), sunk);
      // The sevens are markers no real result would give: w must become 1 for points and 0 for the
      // normal, and after a miss the partner's point must still hold them.
      S_VECTOR4 onPartner = {7, 7, 7, 7}, onField = {7, 7, 7, 7}, normal = {7, 7, 7, 7};
      EXPECT_EQ(hxgl::DispatchPushOut(&normal, object, &onPartner, &onField, terrain), sunk ? 1 : 0);
      if (!sunk) {
        EXPECT_TRUE(VecEq(onPartner, {7, 7, 7, 7}));
        continue;
      }
      EXPECT_EQ(onPartner.w, 1.0f);
      EXPECT_EQ(onField.w, 1.0f);
      EXPECT_EQ(normal.w, 0.0f);
      EXPECT_LT(normal.y, -0.5f);  // from the partner into the ground
      EXPECT_LE(onPartner.y, onField.y + 1e-4f);  // never pulled upwards
      // On the chosen triangle's plane, which a plane contact may follow a
      // little beyond the triangle.
      EXPECT_NEAR(onField.y, hxgl::GetHeightAt(field, onField.x, onField.z), 0.05f);
      // Turned round, the field's point comes first and the normal flips.
      S_VECTOR4 first, second, turned;
      // The two point outputs follow the order of the objects, so with the terrain first, `first`
      // receives what was onField before. The result must be the same contact, not a second one
      // computed differently.
      ASSERT_EQ(hxgl::DispatchPushOut(&turned, terrain, &first, &second, object), 1);
      EXPECT_TRUE(VecEq(first, {onField.x, onField.y, onField.z, 1}));
      EXPECT_TRUE(VecEq(turned, {-normal.x, -normal.y, -normal.z, 0}));
    }
  }
}

TEST_F(HeightFieldPairsTest, PushOutNeverPullsAPartnerUpIntoTheAir) {
  hxgl::CHeightFieldResource* flat = Field(16, Level2);
  ASSERT_NE(flat, nullptr);
  // The centre below the surface: the sphere's own triangle contact would
  // push it on through; the plane contact takes its lowest point instead.
  const hxgl::S_CE_SPHERE deep = {{6.3f, 1.9f, 6.4f, 0}, 0.5f};
  hxgl::S_CE_LOCAL_SHAPE local;
  hxgl::BuildLocalSphere(&local, &deep, flat);
  S_VECTOR4 a, b, n;
  ASSERT_TRUE(hxgl::PushOutSphereHeightField(&a, &b, &local, &deep, &n));
  // The lowest point is 1.9 - 0.5 = 1.4 and the ground is at 2.0, so the points lie 0.6 apart on
  // one vertical line, though the centre is already 0.1 below the surface.
  EXPECT_TRUE(VecClose(a, {6.3f, 1.4f, 6.4f, 1}, 1e-5f));
  EXPECT_TRUE(VecClose(b, {6.3f, 2.0f, 6.4f, 1}, 1e-5f));
  EXPECT_TRUE(VecEq(n, {0, -1, 0, 0}));

  hxgl::CHeightFieldResource* rolling = Field(32, Rolling);
  ASSERT_NE(rolling, nullptr);
  for (int k = 0; k < 60; ++k) {
    // x ends at 4 + 0.37 * 59 = 25.83 and z at 3 + 0.41 * 16 = 9.56, both well inside the field.
    // The cycles of 17 for z and 12 for the sink share no factor, so no pairing of the two repeats
    // within 60 steps.
    const float x = 4.0f + 0.37f * static_cast<float>(k), z = 3.0f + 0.41f * static_cast<float>(k % 17);
    const float ground = hxgl::GetHeightAt(rolling, x, z);
    const float sink = 0.05f * static_cast<float>(k % 12);  // down to the centre well below ground
    SCOPED_TRACE(k);
    const hxgl::S_CE_SPHERE sphere = {{x, ground + 0.5f - sink, z, 0}, 0.5f};
    hxgl::BuildLocalSphere(&local, &sphere, rolling);
    // Shallow steps need not give a contact, so a miss is accepted here. What is checked is that a
    // reported contact has the partner's point no higher than the ground's and a normal that
    // points down.
    if (hxgl::PushOutSphereHeightField(&a, &b, &local, &sphere, &n)) {
      EXPECT_LE(a.y, b.y + 1e-4f);
      EXPECT_LT(n.y, 0.0f);
    }
    const hxgl::S_ORIENTED_BOX box = TurnedBox(P(x, ground + 0.3f - sink, z), P(0.5f, 0.3f, 0.4f), P(0.1f, 0.7f, 0.2f));
    hxgl::BuildLocalBox(&local, &box, rolling);
    if (hxgl::PushOutBoxHeightField(&a, &b, &local, &box, &n)) {
      EXPECT_LE(a.y, b.y + 1e-4f);
      EXPECT_LT(n.y, 0.0f);
    }
  }
}

// A valley along z whose two slopes meet at x = 4: a sphere sunk in the
// middle is as deep in both, and the earlier triangle (the -x slope, whose
// normal leans towards +x) is the one reported.
TEST_F(HeightFieldPairsTest, EqualDepthsKeepTheEarlierTriangle) {
  hxgl::CHeightFieldResource* field = Field(8, [](int i, int) { return std::fabs(static_cast<float>(i) - 4.0f); });
  ASSERT_NE(field, nullptr);
  // The centre is 0.5 above the valley floor, so its distance to either slope is 0.5 * sqrt(0.5) =
  // 0.354 and the depth 0.5 - 0.354 = 0.146 on both sides. Only the order of the triangles can
  // decide.
  const hxgl::S_CE_SPHERE sphere = {{4.0f, 0.5f, 4.5f, 0}, 0.5f};
  hxgl::S_CE_LOCAL_SHAPE local;
  hxgl::BuildLocalSphere(&local, &sphere, field);
  S_VECTOR4 a, b, n;
  ASSERT_TRUE(hxgl::PushOutSphereHeightField(&a, &b, &local, &sphere, &n));
  const float s = std::sqrt(0.5f);
  // The normal points from the sphere into the ground, opposite to the slope's own. Had the later
  // triangle replaced the earlier one on a tie, x would be +s.
  EXPECT_TRUE(VecClose(n, {-s, -s, 0, 0}, 1e-5f));
}

// The same scene near the origin and 120,000 units out: the results move
// with it and keep their depth.
TEST_F(HeightFieldPairsTest, FarFromTheOriginResultsOnlyMove) {
  hxgl::CHeightFieldResource* field = Field(16, Rolling);
  ASSERT_NE(field, nullptr);
  // x + 120,000 is a float exactly, so the box sits on the same ground.
  const float ground = hxgl::GetHeightAt(field, 7.3125f, 6.2f);
  const hxgl::S_ORIENTED_BOX nearBox = TurnedBox(P(7.3125f, ground + 0.2f, 6.2f), P(0.6f, 0.4f, 0.5f), P(0.2f, 0.5f, 0.1f));
  hxgl::S_CE_LOCAL_SHAPE local;
  hxgl::BuildLocalBox(&local, &nearBox, field);
  S_VECTOR4 a0, b0, n0;
  ASSERT_TRUE(hxgl::PushOutBoxHeightField(&a0, &b0, &local, &nearBox, &n0));

  constexpr float kFar = 120000.0f;
  // The box at 120,007.3125 plus this offset gives local x = 7.3125, the very spot used near the
  // origin. 7.3125 is 936/128, which is why no rounding creeps into the sum.
  field->offsetX = -kFar;  // world = local - offset
  hxgl::S_ORIENTED_BOX farBox = nearBox;
  farBox.centre.x += kFar;
  hxgl::BuildLocalBox(&local, &farBox, field);
  S_VECTOR4 a1, b1, n1;
  ASSERT_TRUE(hxgl::PushOutBoxHeightField(&a1, &b1, &local, &farBox, &n1));
  field->offsetX = 0.0f;
  // One unit in the last place out there is 1/128.
  EXPECT_NEAR(a1.x - kFar, a0.x, 0.01f);
  EXPECT_NEAR(b1.x - kFar, b0.x, 0.01f);
  EXPECT_NEAR(a1.z, a0.z, 1e-4f);
  // Only x was moved, so depth, z and the normal are held to 1e-4, while the world x values get
  // 0.01, just over one float step of 1/128 = 0.0078.
  EXPECT_NEAR(b1.y - a1.y, b0.y - a0.y, 1e-4f);
  EXPECT_TRUE(VecClose(n1, {n0.x, n0.y, n0.z, 0}, 1e-4f));
}

// --- Contact sets ---

uint32_t FieldId(uint32_t cell, uint32_t triangleCase) { return (triangleCase << 28) | ((cell & 0x1FFFFFFu) << 3) | 3u; }

TEST_F(HeightFieldPairsTest, BoxContactsOneForEachSunkCornerOfItsLowestFeature) {
  hxgl::CHeightFieldResource* field = Field(16, Level2);
  ASSERT_NE(field, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(field);
  // Half the diagonal of the 1 x 1 cross-section. Turned by 45 degrees (0.7853982 radians) the box
  // reaches q below its centre, so a centre at 2 + q - 0.1 sinks the lowest edge by 0.1, and the
  // edge's two ends give the two contacts.
  const float q = std::sqrt(0.5f);
  struct Case {
    const char* name;
    hxgl::S_ORIENTED_BOX box;
    int32_t count;
  } cases[] = {
      {"flat on the ground", FlatBox(P(5.5f, 2.5f, 5.5f), 1, 0.5f, 1), 0},
      {"flat, sunk", FlatBox(P(5.5f, 2.4f, 5.5f), 1, 0.5f, 1), 4},
      {"on an edge", TurnedBox(P(5.5f, 2.0f + q - 0.1f, 5.5f), P(0.5f, 0.5f, 1), P(0, 0, 0.7853982f)), 2},
      {"on a corner", TurnedBox(P(5.5f, 2.5f, 5.5f), P(0.5f, 0.5f, 0.5f), P(0.6f, 0.7853982f, 0.3f)), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Starts from an empty set for each case, so nothing left by the previous box can satisfy the
    // checks.
    hxgl::S_CE_CONTACT_SET set = {};
    const int32_t n = hxgl::ContactsBoxHeightField(&set, &k.box, &data);
    ASSERT_EQ(n, k.count);
    for (int32_t i = 0; i < n; ++i) {
      const hxgl::S_CE_CONTACT& c = set.contacts[i];
      EXPECT_EQ(c.pointA.w, 1.0f);
      // On level ground the terrain point is directly above the sunk corner, with the same x and z
      // and the height of the surface.
      EXPECT_TRUE(VecClose(c.pointB, {c.pointA.x, 2.0f, c.pointA.z, 1}, 1e-5f));
      EXPECT_TRUE(VecEq(c.normal, {0, -1, 0, 0}));
      // A partner's feature id has 2 in its low three bits and an index above them. Nothing may be
      // set from bit 17 up, which leaves bits 3 to 16 for the index.
      EXPECT_EQ(c.featureA & 7u, 2u);
      EXPECT_EQ(c.featureA >> 17, 0u);
      hxgl::S_CE_HF_SAMPLE sample;
      hxgl::SampleSurface(field, c.pointA.x, c.pointA.z, &sample);
      // The field's id packs a 3 in the low three bits, the cell from bit 3 and the triangle case
      // from bit 28: cell 68 with case 0 gives 68 * 8 + 3 = 547. The case is sampled rather than
      // written down because the flat box's corners, such as (4.5, 4.5), can fall right on a
      // cell's diagonal.
      EXPECT_EQ(c.featureB, FieldId(sample.cell, static_cast<uint32_t>(sample.triangleCase)));
    }
  }
  // A face's corners are told apart.
  hxgl::S_CE_CONTACT_SET set = {};
  const hxgl::S_ORIENTED_BOX sunk = FlatBox(P(5.5f, 2.4f, 5.5f), 1, 0.5f, 1);
  ASSERT_EQ(hxgl::ContactsBoxHeightField(&set, &sunk, &data), 4);
  // Compares every pair once. Corners with equal ids could not be matched to their own earlier
  // contacts.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < i; ++j) EXPECT_NE(set.contacts[i].featureA, set.contacts[j].featureA);
  }
}

TEST_F(HeightFieldPairsTest, CapsuleEndsGiveContactsWithoutGaps) {
  hxgl::CHeightFieldResource* field = Field(16, Level2);
  ASSERT_NE(field, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(field);
  hxgl::S_CE_CONTACT_SET set = {};
  // Lying along x, sunk 0.1.
  const hxgl::S_CE_CAPSULE lying = {P(6, 2.2f, 6), P(1, 0, 0), 1.0f, 0.3f};
  ASSERT_EQ(hxgl::ContactsCapsuleHeightField(&set, &lying, &data), 2);
  EXPECT_EQ(set.count, 2);
  EXPECT_EQ(set.contacts[0].featureA, hxgl::HeightFieldPartnerFeatureId(0));
  EXPECT_NEAR(set.contacts[0].pointA.x, 7.0f, 1e-5f);  // the +axis end
  // Index 1 shifted by three plus the tag 2 gives 10. The index names the end of the capsule: 0
  // for the +axis end, 1 for the -axis end.
  EXPECT_EQ(set.contacts[1].featureA, (1u << 3) | 2u);
  EXPECT_NEAR(set.contacts[1].pointA.x, 5.0f, 1e-5f);
  // Only the -axis end sunk: its contact in slot 0, index 1.
  const hxgl::S_CE_CAPSULE tilted = {P(6, 2.5f, 6), hxgl::ce::UnitOrZero(P(1, 0.5f, 0)), 1.0f, 0.3f};
  set = {};
  // The unit axis is about (0.894, 0.447), so the lower end's centre is at 2.5 - 0.447 = 2.053 and
  // its bottom at 1.753, under the ground; the upper end's bottom is at 2.647. The skipped end
  // leaves no empty slot, yet the other keeps index 1, so slot and index must not be mixed up.
  ASSERT_EQ(hxgl::ContactsCapsuleHeightField(&set, &tilted, &data), 1);
  EXPECT_EQ(set.contacts[0].featureA, (1u << 3) | 2u);
  EXPECT_LT(set.contacts[0].pointA.x, 6.0f);
}

TEST_F(HeightFieldPairsTest, SphereContactIsStraightBelowOnLevelGroundAndAlongTheNormalOnASlope) {
  hxgl::CHeightFieldResource* level = Field(16, Level2);
  ASSERT_NE(level, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA levelData = hxgl::MakeHeightFieldData(level);
  hxgl::S_CE_CONTACT contact = {};
  const hxgl::S_CE_SPHERE sphere = {{5.7f, 2.4f, 5.6f, 0}, 0.5f};
  ASSERT_EQ(hxgl::ContactSphereHeightField(&contact, &sphere, &levelData, 3), 1);
  EXPECT_TRUE(VecClose(contact.pointA, {5.7f, 1.9f, 5.6f, 1}, 1e-6f));
  EXPECT_TRUE(VecClose(contact.pointB, {5.7f, 2.0f, 5.6f, 1}, 1e-6f));
  EXPECT_TRUE(VecEq(contact.normal, {0, -1, 0, 0}));
  // The last argument of the call, 3, comes back as the index: 3 * 8 + 2 = 26.
  EXPECT_EQ(contact.featureA, (3u << 3) | 2u);
  // Cell (5, 5) of 16, case 1 (u + v >= 1 with split 0).
  EXPECT_EQ(contact.featureB, FieldId(5 + 5 * 16, 1));
  // The lowest point sits at exactly 2.0, and mere touching gives no contact, in line with the
  // overlap rule.
  const hxgl::S_CE_SPHERE resting = {{5.7f, 2.5f, 5.6f, 0}, 0.5f};
  EXPECT_EQ(hxgl::ContactSphereHeightField(&contact, &resting, &levelData, 0), 0);

  // A slope rising 0.5 per unit along x.
  hxgl::CHeightFieldResource* slope = Field(16, [](int i, int) { return 0.5f * static_cast<float>(i); });
  ASSERT_NE(slope, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA slopeData = hxgl::MakeHeightFieldData(slope);
  const float x = 6.3f, z = 6.6f;
  const float depth = 0.2f;
  // Puts the sphere's lowest point, straight under its centre, 0.2 below the slope measured
  // vertically.
  const hxgl::S_CE_SPHERE onSlope = {{x, 0.5f * x + 0.5f - depth, z, 0}, 0.5f};
  ASSERT_EQ(hxgl::ContactSphereHeightField(&contact, &onSlope, &slopeData, 0), 1);
  const float ny = 1.0f / std::sqrt(1.25f);
  const S_VECTOR4 d = hxgl::ce::Sub(contact.pointB, contact.pointA);
  // The distance is the vertical depth times the normal's y: 0.2 * 0.894 = 0.179. This shows that
  // the contact starts from the lowest point; the sphere's deepest point along the slope's normal
  // would give 0.5 - 0.3 * 0.894 = 0.232.
  EXPECT_NEAR(std::sqrt(hxgl::ce::Dot(d, d)), depth * ny, 1e-4f);
  EXPECT_TRUE(VecClose(contact.normal, {0.5f * ny, -ny, 0, 0}, 1e-5f));

  // Triangle and box on the slope: terrain point = q + n (n.y (h - q.y)).
  hxgl::S_CE_CONTACT_SET set = {};
  hxgl::S_PLANE_TRIANGLE tri;
  // Only v0 is below the slope, by the same 0.2; the other two vertices are far above it. So a
  // single contact is expected, with index 0 and the same length of 0.179.
  const S_VECTOR4 v0 = P(x, 0.5f * x - depth, z), v1 = P(x + 0.3f, 0.5f * x + 2, z), v2 = P(x, 0.5f * x + 2, z + 0.3f);
  hxgl::TriangleSetWithPlane(&tri, &v0, &v1, &v2);
  ASSERT_EQ(hxgl::ContactsTriangleHeightField(&set, &tri, &slopeData), 1);
  EXPECT_EQ(set.contacts[0].featureA, 2u);
  const S_VECTOR4 e = hxgl::ce::Sub(set.contacts[0].pointB, set.contacts[0].pointA);
  EXPECT_NEAR(std::sqrt(hxgl::ce::Dot(e, e)), depth * ny, 1e-4f);
}

TEST_F(HeightFieldPairsTest, ContactEntriesThroughTheDispatch) {
  hxgl::CHeightFieldResource* field = Field(16, Level2);
  ASSERT_NE(field, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(field);
  hxgl::S_CE_OBJECT* terrain = Keep(system_->CreateHeightField(&data));
  ASSERT_NE(terrain, nullptr);
  hxgl::S_CE_OBJECT* sphere = Sphere(5.3f, 2.4f, 5.6f, 0.5f);
  hxgl::S_CE_CONTACT_SET set = {};
  ASSERT_EQ(hxgl::DispatchContacts(&set, sphere, terrain), 1);
  EXPECT_EQ(set.marker, 1);
  EXPECT_EQ(set.hasContacts, 1);
  EXPECT_NEAR(set.contacts[0].pointA.y, 1.9f, 1e-5f);
  // The physics asks with the height field first: the sides come swapped.
  set = {};
  ASSERT_EQ(hxgl::DispatchContacts(&set, terrain, sphere), 1);
  EXPECT_NEAR(set.contacts[0].pointA.y, 2.0f, 1e-5f);
  // Swapping the sides also flips the normal, which now points up from the ground into the sphere,
  // and the field's id, tagged 3, moves to featureA.
  EXPECT_EQ(set.contacts[0].normal.y, 1.0f);
  EXPECT_EQ(set.contacts[0].featureA & 7u, 3u);
  EXPECT_EQ(set.contacts[0].featureB, 2u);

  // A hull sunk flat: its bottom face's four corners.
  const hxgl::S_CE_CONVEX_DATA hull = Hull(0.5f, P(6.5f, 2.4f, 6.5f));
  set = {};
  EXPECT_EQ(hxgl::ContactsConvexHeightField(&set, &hull, &data), 4);
  // A lying cylinder sunk: its lowest side line.
  const hxgl::S_CE_CYLINDER cylinder = {P(6, 2.2f, 6), P(0, 0, 1), 1.0f, 0.3f};
  set = {};
  EXPECT_EQ(hxgl::ContactsCylinderHeightField(&set, &cylinder, &data), 2);

  // A mesh on the height field has no contact set.
  hxgl::S_CE_MESH_DATA meshData = MeshBox(0.5f, P(6, 2, 6));
  hxgl::S_CE_OBJECT* mesh = Keep(system_->CreateMesh(meshData.mesh));
  ASSERT_NE(mesh, nullptr);
  // The mesh is centred on the surface and reaches 0.5 below it, so the empty result comes from
  // the pairing and not from a lack of overlap.
  const S_VECTOR4 at = P(6, 2, 6);
  mesh->SetShapeCenter(&at);
  set = {};
  // A stale count is planted so the check below proves that the dispatch resets it even when the
  // pair yields nothing. The marker is still set to 1, so hasContacts or the count, not the
  // marker, tells whether there are contacts.
  set.count = 3;
  EXPECT_EQ(hxgl::DispatchContacts(&set, mesh, terrain), 0);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.marker, 1);
  EXPECT_EQ(set.hasContacts, 0);
}

}  // namespace height_field_pairs_test
