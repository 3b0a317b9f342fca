#include "engine/collision/pairs/mesh_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/mesh_contacts.h"
#include "engine/collision/pairs/mesh_walk.h"
#include "engine/collision/shape_dispatch.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tests/engine/collision/pairs/pair_resources_fixture.h"

namespace mesh_pairs_test {

using blockfixtures::Shape;
using datawriters::MeshNodeSpec;
using hxgl::S_VECTOR4;

S_VECTOR4 V(float x, float y, float z) { return {x, y, z, 0.0f}; }

hxgl::S_ORIENTED_BOX Box(S_VECTOR4 c, float h) {
  return {c, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(h, h, h)};
}

hxgl::S_PLANE_TRIANGLE Tri(S_VECTOR4 a, S_VECTOR4 b, S_VECTOR4 c) {
  hxgl::S_PLANE_TRIANGLE t = {{a, b, c}, {}};
  hxgl::TriangleUpdatePlane(&t);
  return t;
}

// Records the triangles it is handed; stops at `stopAt`; every node box
// touches unless `touch` is off.
struct RecordingQuery {
  bool hit = false;
  bool touch = true;
  int64_t stopAt = -1;
  std::vector<uint32_t> seen;
  std::vector<hxgl::S_PLANE_TRIANGLE> triangles;
  bool Touches(const hxgl::S_CE_AABB&) const { return touch; }
  bool Triangle(const hxgl::S_PLANE_TRIANGLE& tri, uint32_t index, const hxgl::S_CE_INDEX_TRIPLE&) {
    seen.push_back(index);
    triangles.push_back(tri);
    return static_cast<int64_t>(index) == stopAt;
  }
};

// A strip of unit triangles along +x in the plane y = 0, triangle k over
// [k, k + 1].
Shape Strip(int count) {
  Shape s;
  for (int k = 0; k <= count; ++k) {
    s.vertices.push_back({static_cast<float>(k), 0.0f, 0.0f});
    s.vertices.push_back({static_cast<float>(k), 0.0f, 1.0f});
  }
  for (int k = 0; k < count; ++k) {
    const auto a = static_cast<uint16_t>(2 * k);
    s.faces.push_back({a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2)});
  }
  return s;
}

// A chain `levels` nodes deep: inner node i has a leaf (triangle i) and the
// next inner node; the last inner node has two leaves.
std::vector<MeshNodeSpec> Chain(int levels) {
  std::vector<MeshNodeSpec> nodes;
  for (int i = 0; i < levels - 1; ++i) {
    nodes.push_back({2, 1, 0, 0});
    nodes.push_back({0, 0, 1, static_cast<uint32_t>(i)});
  }
  nodes.push_back({0, 0, 1, static_cast<uint32_t>(levels - 1)});
  return nodes;
}

class MeshPairsTest : public PairResourcesFixture {
 protected:
  hxgl::S_CE_MESH_DATA Placed(hxgl::CTriangleMesh* mesh, const hxgl::S_MATRIX44* world = nullptr) {
    hxgl::S_CE_MESH_DATA d = {};
    for (int r = 0; r < 4; ++r) d.matrix[r][r] = 1.0f;
    if (world != nullptr) std::memcpy(d.matrix, world->m, sizeof(d.matrix));
    d.scale = 1.0f;
    d.mesh = mesh;
    return d;
  }
};

TEST_F(MeshPairsTest, WalkVisitsLeavesBeforeInnerChildrenAndStopsAtTheFirstHit) {
  // Root: [inner A, leaf (triangle 2)]; A: [leaf (0), leaf (1)].
  const std::vector<MeshNodeSpec> nodes = {{2, 1, 0, 0}, {2, 2, 0, 0}, {0, 0, 1, 2}, {0, 0, 1, 0}, {0, 0, 1, 1}};
  const Shape strip = Strip(3);
  hxgl::CTriangleMesh* mesh = Resource(datawriters::BuildMeshBlock(strip.vertices, strip.faces, nodes));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);

  RecordingQuery all;
  hxgl::MeshWalkTree(&data, &all);
  EXPECT_EQ(all.seen, (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_FALSE(all.hit);

  RecordingQuery stopping;
  stopping.stopAt = 2;
  hxgl::MeshWalkTree(&data, &stopping);
  EXPECT_EQ(stopping.seen, (std::vector<uint32_t>{2}));
  EXPECT_TRUE(stopping.hit);

  RecordingQuery missing;
  missing.touch = false;
  EXPECT_EQ(hxgl::MeshRootTest(mesh->RootOffset(), &missing, &data), hxgl::CE_MESH_ROOT_NOTHING);
}

TEST_F(MeshPairsTest, RootLeafIsTestedTriangleByTriangleWithoutABoxTest) {
  const Shape strip = Strip(3);
  hxgl::CTriangleMesh* mesh =
      Resource(datawriters::BuildMeshBlock(strip.vertices, strip.faces, {{0, 0, 3, 0}}));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  RecordingQuery q;
  q.touch = false;
  q.stopAt = 1;
  EXPECT_EQ(hxgl::MeshRootTest(mesh->RootOffset(), &q, &data), hxgl::CE_MESH_ROOT_ANSWERED);
  EXPECT_EQ(q.seen, (std::vector<uint32_t>{0, 1}));
  EXPECT_TRUE(q.hit);
}

TEST_F(MeshPairsTest, WindingByteFlipsEveryAssembledNormal) {
  const Shape strip = Strip(2);
  hxgl::CTriangleMesh* mesh =
      Resource(datawriters::BuildMeshBlock(strip.vertices, strip.faces, {{0, 0, 2, 0}}));
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_MESH_DATA data = Placed(mesh);
  for (uint8_t winding : {uint8_t{0}, uint8_t{1}}) {
    data.winding = winding;
    RecordingQuery q;
    hxgl::MeshWalkTree(&data, &q);
    ASSERT_EQ(q.triangles.size(), 2u);
    for (const hxgl::S_PLANE_TRIANGLE& t : q.triangles) {
      // (0,0,0), (0,0,1), (1,0,0): (v1 - v0) x (v2 - v0) = +y.
      EXPECT_FLOAT_EQ(t.plane.y, winding == 0 ? 1.0f : -1.0f);
    }
  }
}

TEST_F(MeshPairsTest, ChainTreeOfSixtyFourLevelsWalksWholly) {
  const Shape strip = Strip(64);
  hxgl::CTriangleMesh* mesh = Resource(datawriters::BuildMeshBlock(strip.vertices, strip.faces, Chain(64)));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  RecordingQuery q;
  hxgl::MeshWalkTree(&data, &q);
  ASSERT_EQ(q.seen.size(), 64u);
  for (uint32_t k = 0; k < 64; ++k) EXPECT_EQ(q.seen[k], k);
  // The same through a real partner: a sphere over the last triangle.
  const hxgl::S_CE_SPHERE sphere = {{63.3f, 0.05f, 0.3f, 0.0f}, 0.1f};
  EXPECT_TRUE(hxgl::OverlapSphereMesh(&sphere, &data));
}

// The 8 x 8 floor at y = 0, partners that cross it and partners just above.
TEST_F(MeshPairsTest, EveryPartnerOverlapsTheFloorOnlyWhenCrossingIt) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(8), 4, 4));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_MATRIX44 world = TurnedMeshFrame();

  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved floor" : "floor at the origin");
    hxgl::S_MATRIX44 frame = {};
    for (int r = 0; r < 4; ++r) frame.m[r][r] = 1.0f;
    if (moved) frame = world;
    const hxgl::S_CE_MESH_DATA data = Placed(mesh, &frame);
    for (float y : {0.3f, 0.6f}) {
      const bool crossing = y < 0.5f;
      SCOPED_TRACE(crossing ? "crossing" : "above");
      hxgl::S_CE_SHAPE_DATA box, cylinder, capsule, triangle, convex;
      box.box = Box(V(3.3f, y, 4.6f), 0.4f);
      hxgl::BoxIntoFrame(&box.box, &frame, &box.box);
      cylinder.cylinder = {V(3.3f, y, 4.6f), V(0, 1, 0), 0.4f, 0.3f};
      hxgl::CylinderIntoFrame(&cylinder.cylinder, &frame, &cylinder.cylinder);
      capsule.capsule = {V(3.3f, y, 4.6f), V(1, 0, 0), 0.3f, 0.4f};
      hxgl::CylinderIntoFrame(&capsule.capsule, &frame, &capsule.capsule);
      triangle.triangle = Tri(V(3.3f, y - 0.4f, 4.6f), V(3.6f, y + 0.4f, 4.6f), V(3.3f, y + 0.4f, 4.9f));
      hxgl::TriangleIntoFrame(&triangle.triangle, &frame, &triangle.triangle);
      convex.convex = Hull(0.4f, V(3.3f, y, 4.6f));
      hxgl::S_MATRIX44 hullWorld;
      std::memcpy(hullWorld.m, convex.convex.matrix, sizeof(hullWorld.m));
      hxgl::S_MATRIX44 placed;
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          float s = 0.0f;
          for (int k = 0; k < 4; ++k) s += hullWorld.m[r][k] * frame.m[k][c];
          placed.m[r][c] = s;
        }
      }
      std::memcpy(convex.convex.matrix, placed.m, sizeof(placed.m));
      hxgl::S_CE_SHAPE_DATA worldSphere, sphereData;
      worldSphere.sphere = {{3.3f, y + 0.1f, 4.6f, 0.0f}, 0.45f};
      hxgl::SphereIntoFrame(&worldSphere.sphere, &frame, &worldSphere.sphere);
      ASSERT_TRUE(hxgl::MeshShapeInMeshFrame(&sphereData, hxgl::CE_SHAPE_SPHERE, &worldSphere, &data));
      const hxgl::S_CE_SPHERE& sphere = sphereData.sphere;

      EXPECT_EQ(hxgl::OverlapBoxMesh(&box.box, &data), crossing);
      EXPECT_EQ(hxgl::OverlapSphereMesh(&sphere, &data), crossing);
      EXPECT_EQ(hxgl::OverlapCylinderMesh(&cylinder.cylinder, &data), crossing);
      EXPECT_EQ(hxgl::OverlapCapsuleMesh(&capsule.capsule, &data), crossing);
      EXPECT_EQ(hxgl::OverlapTriangleMesh(&triangle.triangle, &data), crossing);
      EXPECT_EQ(hxgl::OverlapConvexMesh(&convex.convex, &data), crossing);
    }
  }
}

TEST_F(MeshPairsTest, PartnerInsideAHollowMeshTouchesNoTriangle) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::BoxHull({2, 2, 2}), 2, 2));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  const hxgl::S_ORIENTED_BOX inside = Box(V(0, 0, 0), 1.0f);
  EXPECT_FALSE(hxgl::OverlapBoxMesh(&inside, &data));
  const hxgl::S_ORIENTED_BOX throughWall = Box(V(1.5f, 0, 0), 1.0f);
  EXPECT_TRUE(hxgl::OverlapBoxMesh(&throughWall, &data));
}

TEST_F(MeshPairsTest, SingularMeshMatrixOverlapsNothing) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(2), 4, 4));
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_MESH_DATA data = Placed(mesh);
  data.matrix[1][1] = 0.0f;  // flattened
  const hxgl::S_ORIENTED_BOX box = Box(V(1, 0, 1), 0.5f);
  EXPECT_FALSE(hxgl::OverlapBoxMesh(&box, &data));
  data.matrix[1][1] = 1.0f;
  EXPECT_TRUE(hxgl::OverlapBoxMesh(&box, &data));
}

// A convex record without its hull has nothing to test against the mesh:
// no overlap, no push-out, no contact, and the outputs left alone.
TEST_F(MeshPairsTest, ConvexWithoutItsHullMeetsNothing) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(2), 4, 4));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  hxgl::S_CE_CONVEX_DATA hollow = Hull(0.5f, V(1, 0, 1));
  ASSERT_TRUE(hxgl::OverlapConvexMesh(&hollow, &data));
  hollow.hull = nullptr;
  EXPECT_FALSE(hxgl::OverlapConvexMesh(&hollow, &data));
  S_VECTOR4 a = {7, 7, 7, 7}, b = {7, 7, 7, 7};
  EXPECT_FALSE(hxgl::PushOutConvexMesh(&a, &b, &hollow, &data, nullptr));
  EXPECT_EQ(a.x, 7.0f);
  hxgl::S_CE_CONTACT_SET set = {};
  set.count = 9;
  EXPECT_EQ(hxgl::ContactsConvexMesh(&set, &hollow, &data), 0);
  EXPECT_EQ(set.count, 9);
}

struct PushCase {
  const char* name;
  uint8_t type;
  S_VECTOR4 centre;  // box half 1.5, sphere radius 0.5
  float depth;  // below 0: the solver's slab contact, only its direction checked
};

// The floor at y = 0; each partner pushed up out of it by `depth`, at the
// origin and on a turned and moved floor (the same results moved).
TEST_F(MeshPairsTest, PushOutOfTheFloorGivesTheDepthAlongTheFloorNormal) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(8), 4, 4));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_MATRIX44 world = TurnedMeshFrame();
  const PushCase cases[] = {
      {"box sunk 1", hxgl::CE_SHAPE_BOX, V(4.5f, 0.5f, 4.5f), 1.0f},
      {"sphere sunk 0.2 over a vertex", hxgl::CE_SHAPE_SPHERE, V(4.0f, 0.3f, 4.0f), 0.2f},
      {"sphere centre behind the face", hxgl::CE_SHAPE_SPHERE, V(4.0f, -0.1f, 4.0f), -1.0f},
  };
  for (const PushCase& c : cases) {
    for (bool moved : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (moved ? ", moved floor" : ""));
      hxgl::S_MATRIX44 frame = {};
      for (int r = 0; r < 4; ++r) frame.m[r][r] = 1.0f;
      if (moved) frame = world;
      const hxgl::S_CE_MESH_DATA data = Placed(mesh, &frame);
      S_VECTOR4 onPartner, onMesh, normal;
      bool ok = false;
      if (c.type == hxgl::CE_SHAPE_BOX) {
        hxgl::S_ORIENTED_BOX box = Box(c.centre, 1.5f);
        hxgl::BoxIntoFrame(&box, &frame, &box);
        ok = hxgl::PushOutBoxMesh(&onPartner, &onMesh, &box, &data, &normal);
      } else {
        hxgl::S_CE_SPHERE sphere = {c.centre, 0.5f};
        hxgl::SphereIntoFrame(&sphere, &frame, &sphere);
        ok = hxgl::PushOutSphereMesh(&onPartner, &onMesh, &sphere, &data, &normal);
      }
      ASSERT_TRUE(ok);
      EXPECT_EQ(onPartner.w, 1.0f);
      EXPECT_EQ(onMesh.w, 1.0f);
      // Back in the floor's own frame: the mesh point on the floor, the
      // partner point `depth` below it, the normal straight down.
      hxgl::S_MATRIX44 inverse;
      ASSERT_NE(hxgl::MatrixInverseAffine(&frame, &inverse), nullptr);
      S_VECTOR4 a, b, n;
      hxgl::TransformPoint(&inverse, &onPartner, &a);
      hxgl::TransformPoint(&inverse, &onMesh, &b);
      hxgl::Vec3TransformNormal(&n, &inverse, &normal);
      if (c.depth >= 0.0f) {
        EXPECT_NEAR(b.y, 0.0f, 1e-3f);
        EXPECT_NEAR(b.y - a.y, c.depth, 1e-3f);
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
      } else {
        // Pushed back up through the face it passed, never further down.
        EXPECT_GT(b.y - a.y, 0.4f);
      }
      EXPECT_NEAR(n.x, 0.0f, 1e-4f);
      EXPECT_NEAR(n.y, -1.0f, 1e-4f);
      EXPECT_NEAR(n.z, 0.0f, 1e-4f);
    }
  }
}

TEST_F(MeshPairsTest, PushOutFailsWithoutPenetrationOrWithASingularMesh) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(8), 4, 4));
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_MESH_DATA data = Placed(mesh);
  S_VECTOR4 a = {7, 7, 7, 7}, b = {7, 7, 7, 7};
  const hxgl::S_ORIENTED_BOX above = Box(V(4.5f, 1.6f, 4.5f), 1.5f);
  EXPECT_FALSE(hxgl::PushOutBoxMesh(&a, &b, &above, &data, nullptr));
  const hxgl::S_ORIENTED_BOX onFloor = Box(V(4.5f, 1.5f, 4.5f), 1.5f);
  EXPECT_FALSE(hxgl::PushOutBoxMesh(&a, &b, &onFloor, &data, nullptr));
  const hxgl::S_ORIENTED_BOX sunk = Box(V(4.5f, 0.5f, 4.5f), 1.5f);
  data.matrix[0][0] = 0.0f;
  EXPECT_FALSE(hxgl::PushOutBoxMesh(&a, &b, &sunk, &data, nullptr));
  EXPECT_EQ(a.x, 7.0f);
  EXPECT_EQ(b.x, 7.0f);
}

TEST(MeshCandidates, FullBufferKeepsTheFirstSixtyThreeAndTheLast) {
  hxgl::S_CE_MESH_CANDIDATES buffer;
  buffer.count = 0;
  const hxgl::S_PLANE_TRIANGLE tri = Tri(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
  for (int k = 0; k < 70; ++k) {
    const S_VECTOR4 p = V(static_cast<float>(k), 0, 0);
    hxgl::AddMeshCandidate(&buffer, &tri, &p, &p);
  }
  EXPECT_EQ(buffer.count, hxgl::kCeMeshCandidateCapacity);
  EXPECT_EQ(buffer.items[62].pointA.x, 62.0f);
  EXPECT_EQ(buffer.items[63].pointA.x, 69.0f);
}

// Two candidates whose depth directions cancel: sumD is near zero, the
// summed face normals decide; with the normals cancelling too, it fails.
TEST(MeshCandidates, ReductionFallsBackAndFailsWhenEverySumIsNearZero) {
  const hxgl::S_CE_SPHERE sphere = {V(0, 0, 0), 1.0f};
  hxgl::S_CE_MESH_CANDIDATES buffer;
  buffer.count = 0;
  const hxgl::S_PLANE_TRIANGLE up = Tri(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
  const hxgl::S_PLANE_TRIANGLE down = Tri(V(0, 0, 0), V(1, 0, 0), V(0, 0, 1));
  const S_VECTOR4 a0 = V(0, -0.5f, 0), b0 = V(0, 0, 0);
  const S_VECTOR4 a1 = V(0, 0.5f, 0), b1 = V(0, 0, 0);
  S_VECTOR4 onPartner, onMesh, dir;
  hxgl::AddMeshCandidate(&buffer, &up, &a0, &b0);
  hxgl::AddMeshCandidate(&buffer, &down, &a1, &b1);
  EXPECT_FALSE(hxgl::ReducePushOutSphere(&onPartner, &onMesh, &dir, &sphere, &buffer));
  // The same depths on two upward faces: the normals carry it.
  buffer.count = 0;
  hxgl::AddMeshCandidate(&buffer, &up, &a0, &b0);
  hxgl::AddMeshCandidate(&buffer, &up, &a1, &b1);
  ASSERT_TRUE(hxgl::ReducePushOutSphere(&onPartner, &onMesh, &dir, &sphere, &buffer));
  EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
  // Normals mode: the partner point is the sphere's point nearest to the
  // line through the mesh point along dir.
  EXPECT_NEAR(onPartner.y, -1.0f, 1e-5f);
}

// One candidate whose depth runs across an upward face (as in a concave
// corner): the mesh point at the origin, the partner point half a unit
// along -x.
hxgl::S_CE_MESH_CANDIDATES CandidateAcrossAnUpwardFace() {
  hxgl::S_CE_MESH_CANDIDATES buffer;
  buffer.count = 0;
  const hxgl::S_PLANE_TRIANGLE up = Tri(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
  const S_VECTOR4 a = V(-0.5f, 0, 0), b = V(0, 0, 0);
  hxgl::AddMeshCandidate(&buffer, &up, &a, &b);
  return buffer;
}

// A depth direction across the face (as in a concave corner) disagrees
// with the face normal: the push follows the normal alone, and the partner
// point is the partner's support point below the mesh point.
TEST(MeshCandidates, DisagreeingDepthsTakeTheNormalsMode) {
  const hxgl::S_CE_SPHERE sphere = {V(0.3f, 0, 0), 1.0f};
  const hxgl::S_CE_MESH_CANDIDATES buffer = CandidateAcrossAnUpwardFace();
  S_VECTOR4 onPartner, onMesh, dir;
  ASSERT_TRUE(hxgl::ReducePushOutSphere(&onPartner, &onMesh, &dir, &sphere, &buffer));
  EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
  EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
  EXPECT_NEAR(onMesh.x, 0.0f, 1e-6f);
  // The sphere's lowest point (0.3, -1, 0) projected on the line through
  // the mesh point along dir is (0, -1, 0); the sphere's point nearest to it.
  const float len = std::sqrt(0.3f * 0.3f + 1.0f);
  EXPECT_NEAR(onPartner.x, 0.3f - 0.3f / len, 1e-5f);
  EXPECT_NEAR(onPartner.y, -1.0f / len, 1e-5f);
}

// Each partner's own reduction on a flat floor (blend mode): the mesh
// point is the first of the deepest candidates and the partner point lies
// the deepest penetration below it, whatever the partner; with no
// candidate every reduction fails and writes nothing.
TEST(MeshCandidates, EveryPartnerReductionPushesOutOfAFlatFloor) {
  using Reduce = bool (*)(S_VECTOR4*, S_VECTOR4*, S_VECTOR4*, const hxgl::S_CE_MESH_CANDIDATES*);
  static const hxgl::S_ORIENTED_BOX box = Box(V(0, -0.4f, 0), 0.5f);
  static const hxgl::S_CE_SPHERE sphere = {V(0, -0.4f, 0), 0.5f};
  static const hxgl::S_CE_CYLINDER upright = {V(0, -0.4f, 0), V(0, 1, 0), 0.5f, 0.5f};
  static const hxgl::S_PLANE_TRIANGLE piece = Tri(V(0, -0.5f, 0), V(0, -0.2f, 1), V(1, -0.2f, 0));
  const struct {
    const char* partner;
    Reduce reduce;
  } cases[] = {
      {"box", [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutBox(a, b, d, &box, c);
       }},
      {"sphere", [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutSphere(a, b, d, &sphere, c);
       }},
      {"cylinder", [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutCylinder(a, b, d, &upright, c);
       }},
      {"capsule", [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutCapsule(a, b, d, &upright, c);
       }},
      {"triangle", [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutTriangle(a, b, d, &piece, c);
       }},
  };
  const hxgl::S_PLANE_TRIANGLE up = Tri(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
  const S_VECTOR4 a0 = V(0.2f, -0.2f, 0), b0 = V(0.2f, 0, 0);
  const S_VECTOR4 a1 = V(0.6f, -0.5f, 0), b1 = V(0.6f, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partner);
    hxgl::S_CE_MESH_CANDIDATES buffer;
    buffer.count = 0;
    S_VECTOR4 onPartner = V(9, 9, 9), onMesh = V(9, 9, 9), dir = V(9, 9, 9);
    EXPECT_FALSE(c.reduce(&onPartner, &onMesh, &dir, &buffer));
    EXPECT_EQ(onPartner.x, 9.0f);
    EXPECT_EQ(onMesh.x, 9.0f);
    hxgl::AddMeshCandidate(&buffer, &up, &a0, &b0);
    hxgl::AddMeshCandidate(&buffer, &up, &a1, &b1);
    ASSERT_TRUE(c.reduce(&onPartner, &onMesh, &dir, &buffer));
    EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
    // Both mesh points are equally high: the first is kept.
    EXPECT_NEAR(onMesh.x, 0.2f, 1e-6f);
    EXPECT_NEAR(onPartner.x, 0.2f, 1e-6f);
    EXPECT_NEAR(onPartner.y, -0.5f, 1e-6f);
  }
}

// A box wedged so that its depth runs across the face: the normals mode
// places the box's point at its support point below the mesh point.
TEST(MeshCandidates, BoxReductionInTheNormalsModeUsesTheBoxSupport) {
  const hxgl::S_ORIENTED_BOX box = Box(V(0.3f, -1, 0), 1.0f);
  const hxgl::S_CE_MESH_CANDIDATES buffer = CandidateAcrossAnUpwardFace();
  S_VECTOR4 onPartner, onMesh, dir;
  ASSERT_TRUE(hxgl::ReducePushOutBox(&onPartner, &onMesh, &dir, &box, &buffer));
  EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
  EXPECT_NEAR(onPartner.x, 0.0f, 1e-5f);
  EXPECT_NEAR(onPartner.y, -2.0f, 1e-5f);
  EXPECT_NEAR(onPartner.z, 0.0f, 1e-5f);
}

// The normals mode is where each reduction reads its own partner: one
// candidate whose depth runs across an upward face, and every partner's
// point is its own support point below the mesh point, moved to the
// partner's nearest point. The shapes differ so that an entry reading its
// partner as another shape type lands elsewhere.
TEST(MeshCandidates, EachPartnerReductionPlacesItsOwnPointInTheNormalsMode) {
  using Reduce = bool (*)(S_VECTOR4*, S_VECTOR4*, S_VECTOR4*, const hxgl::S_CE_MESH_CANDIDATES*);
  static const hxgl::S_ORIENTED_BOX box = Box(V(0, -0.4f, 0), 0.5f);
  static const hxgl::S_CE_SPHERE sphere = {V(0.3f, -0.4f, 0), 0.5f};
  static const hxgl::S_CE_CYLINDER tall = {V(0, -0.4f, 0), V(0, 1, 0), 0.7f, 0.5f};
  static const hxgl::S_PLANE_TRIANGLE piece = Tri(V(0, -0.5f, 0), V(0, -0.2f, 1), V(1, -0.2f, 0));
  const float k = 0.5f / std::sqrt(0.34f);
  const struct {
    const char* partner;
    Reduce reduce;
    S_VECTOR4 expected;
  } cases[] = {
      {"box",
       [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutBox(a, b, d, &box, c);
       },
       V(0, -0.9f, 0)},
      {"sphere",
       [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutSphere(a, b, d, &sphere, c);
       },
       V(0.3f - 0.3f * k, -0.4f - 0.5f * k, 0)},
      {"cylinder",
       [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutCylinder(a, b, d, &tall, c);
       },
       V(0, -1.1f, 0)},
      {"capsule",
       [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutCapsule(a, b, d, &tall, c);
       },
       V(0, -1.6f, 0)},
      {"triangle",
       [](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* d, const hxgl::S_CE_MESH_CANDIDATES* c) {
         return hxgl::ReducePushOutTriangle(a, b, d, &piece, c);
       },
       V(0, -0.5f, 0)},
  };
  const hxgl::S_CE_MESH_CANDIDATES buffer = CandidateAcrossAnUpwardFace();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partner);
    S_VECTOR4 onPartner, onMesh, dir;
    ASSERT_TRUE(c.reduce(&onPartner, &onMesh, &dir, &buffer));
    EXPECT_NEAR(dir.y, 1.0f, 1e-6f);
    EXPECT_NEAR(onPartner.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(onPartner.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(onPartner.z, c.expected.z, 1e-5f);
  }
}

// Triangle 9 with vertex indices 4, 7, 5 at (0,0,0), (0,0,2), (2,0,0).
hxgl::S_CE_MESH_CANDIDATE FeatureCandidate() {
  hxgl::S_CE_MESH_CANDIDATE c = {};
  c.triangle = Tri(V(0, 0, 0), V(0, 0, 2), V(2, 0, 0));
  c.vertexIndex[0] = 4;
  c.vertexIndex[1] = 7;
  c.vertexIndex[2] = 5;
  c.triangleIndex = 9;
  return c;
}

TEST(MeshFeatures, PointsOnTheTriangleNameItsFaceEdgesAndVertices) {
  const hxgl::S_CE_MESH_CANDIDATE c = FeatureCandidate();
  struct Case {
    const char* name;
    S_VECTOR4 p;
    uint32_t id;
  } cases[] = {
      {"inside", V(0.5f, 0, 0.5f), (9u << 3) | 0},
      {"above the plane", V(0.5f, 0.01f, 0.5f), (9u << 3) | 5},
      {"vertex 1", V(0, 0, 2), hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 7, 5)},
      {"edge 0-1, smaller first", V(0, 0, 1), hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 4, 7)},
      {"edge 1-2 sorted", V(1, 0, 1), hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 5, 7)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(hxgl::MeshFeatureId(&c, &k.p), k.id);
  }
}

TEST(MeshFeatures, ReconcileFollowsTheKindTable) {
  const hxgl::S_CE_MESH_CANDIDATE c = FeatureCandidate();
  const uint32_t edge = hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 3, 2);
  const uint32_t corner = hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 3, 6);
  const uint32_t face = hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 1);
  struct Case {
    uint32_t a, b, wantA, wantB;
  } cases[] = {
      {corner, edge, hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 3, 6), edge},
      {face, edge, face, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 3)},
      {edge, corner, edge, hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 3, 6)},
      {corner, corner, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 3), (9u << 3) | 0},
      {edge, face, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 3), face},
  };
  for (const Case& k : cases) {
    uint32_t a = k.a, b = k.b;
    hxgl::ReconcileFeatureIds(&a, &b, &c);
    EXPECT_EQ(a, k.wantA) << std::hex << k.a << " " << k.b;
    EXPECT_EQ(b, k.wantB) << std::hex << k.a << " " << k.b;
  }
}

TEST_F(MeshPairsTest, ContactsOfABoxOnTheFloorAreDistinctAndNearestFirst) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(8), 4, 4));
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_MESH_DATA data = Placed(mesh);
  hxgl::S_CE_SHAPE_DATA box;
  // Sunk 0.05, its sides well away from the grid lines: every touched
  // triangle is penetrated through its face.
  box.box = Box(V(4.3f, 1.45f, 4.6f), 1.5f);
  hxgl::S_CE_CONTACT_SET set = {};
  const int32_t n = hxgl::ContactsMeshPartner(&set, hxgl::CE_SHAPE_BOX, &box, &data);
  ASSERT_GE(n, 1);
  ASSERT_LE(n, 4);
  EXPECT_EQ(set.count, n);
  float last = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const hxgl::S_CE_CONTACT& c = set.contacts[i];
    EXPECT_EQ(c.pointA.w, 1.0f);
    EXPECT_NEAR(c.pointB.y, 0.0f, 1e-3f);
    EXPECT_NEAR(c.normal.y, -1.0f, 1e-3f);  // from the box into the mesh
    const float d = (c.pointA.y - c.pointB.y) * (c.pointA.y - c.pointB.y);
    EXPECT_GE(d, last - 1e-6f);
    last = d;
    for (int32_t j = 0; j < i; ++j) {
      EXPECT_FALSE(set.contacts[j].featureA == c.featureA && set.contacts[j].featureB == c.featureB);
    }
  }
  box.box = Box(V(4.5f, 1.5f, 4.5f), 1.5f);  // resting exactly on the floor
  EXPECT_EQ(hxgl::ContactsMeshPartner(&set, hxgl::CE_SHAPE_BOX, &box, &data), 0);
  hxgl::S_CE_SHAPE_DATA sphere;
  sphere.sphere = {V(4.0f, 0.3f, 4.0f), 0.5f};
  ASSERT_GE(hxgl::ContactsMeshPartner(&set, hxgl::CE_SHAPE_SPHERE, &sphere, &data), 1);
  EXPECT_EQ(set.contacts[0].featureA, 2u);
  data.matrix[2][2] = 0.0f;
  EXPECT_EQ(hxgl::ContactsMeshPartner(&set, hxgl::CE_SHAPE_SPHERE, &sphere, &data), 0);
}

// Partners sunk into the floor at the origin and into the turned and moved
// floor: the same contacts, moved. (Depths differ from triangle to
// triangle, so rounding cannot reorder the set.)
TEST_F(MeshPairsTest, ContactsOnATurnedMeshAreTheSameContactsMoved) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(8), 4, 4));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_MATRIX44 world = TurnedMeshFrame();
  const hxgl::S_CE_MESH_DATA still = Placed(mesh);
  const hxgl::S_CE_MESH_DATA turned = Placed(mesh, &world);
  hxgl::S_CE_SHAPE_DATA partners[2], moved[2];
  const uint8_t types[2] = {hxgl::CE_SHAPE_SPHERE, hxgl::CE_SHAPE_CAPSULE};
  partners[0].sphere = {V(4.3f, 0.4f, 4.2f), 0.5f};
  hxgl::SphereIntoFrame(&moved[0].sphere, &world, &partners[0].sphere);
  partners[1].capsule = {V(3.4f, 0.25f, 4.3f), hxgl::ce::UnitOrZero(V(1, 0.2f, 0.3f)), 1.2f, 0.4f};
  hxgl::CylinderIntoFrame(&moved[1].capsule, &world, &partners[1].capsule);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(p == 0 ? "sphere" : "capsule");
    hxgl::S_CE_CONTACT_SET near = {}, far = {};
    const int32_t n = hxgl::ContactsMeshPartner(&near, types[p], &partners[p], &still);
    ASSERT_GE(n, 1);
    ASSERT_EQ(hxgl::ContactsMeshPartner(&far, types[p], &moved[p], &turned), n);
    for (int32_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      const hxgl::S_CE_CONTACT& a = near.contacts[i];
      const hxgl::S_CE_CONTACT& b = far.contacts[i];
      S_VECTOR4 pa, pb, normal;
      hxgl::TransformPoint(&world, &a.pointA, &pa);
      hxgl::TransformPoint(&world, &a.pointB, &pb);
      hxgl::Vec3TransformNormal(&normal, &world, &a.normal);
      EXPECT_TRUE(VecClose(b.pointA, {pa.x, pa.y, pa.z, 1}, 2e-3f));
      EXPECT_TRUE(VecClose(b.pointB, {pb.x, pb.y, pb.z, 1}, 2e-3f));
      EXPECT_TRUE(VecClose(b.normal, {normal.x, normal.y, normal.z, b.normal.w}, 1e-3f));
      EXPECT_EQ(b.featureA, a.featureA);
      EXPECT_EQ(b.featureB, a.featureB);
    }
  }
}

// An L of floor (y = 0, x >= 0) and wall (x = 0, y >= 0) with the solid
// behind both; a box wedged into the corner comes out of both at once.
TEST_F(MeshPairsTest, BoxInAConcaveCornerIsPushedOutOfBothFaces) {
  Shape corner;
  corner.vertices = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {4, 0, 4}, {0, 4, 0}, {0, 4, 4}};
  corner.faces = {{0, 1, 2}, {2, 1, 3}, {0, 4, 1}, {1, 4, 5}};
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(corner, 2, 2));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  // Sunk 0.2 into the floor and 0.3 into the wall.
  const hxgl::S_ORIENTED_BOX box = Box(V(0.7f, 0.8f, 2.0f), 1.0f);
  S_VECTOR4 onPartner, onMesh, normal;
  ASSERT_TRUE(hxgl::PushOutBoxMesh(&onPartner, &onMesh, &box, &data, &normal));
  // From the box into the mesh: down and towards -x.
  EXPECT_LT(normal.x, -0.1f);
  EXPECT_LT(normal.y, -0.1f);
  EXPECT_NEAR(normal.z, 0.0f, 1e-4f);
  EXPECT_NEAR(normal.x * normal.x + normal.y * normal.y, 1.0f, 1e-4f);
  // The mesh point lies on one of the two faces.
  EXPECT_TRUE(std::fabs(onMesh.x) < 1e-3f || std::fabs(onMesh.y) < 1e-3f);
  // A sphere in a symmetric V groove: the sideways depths cancel.
  Shape groove;
  groove.vertices = {{-2, 2, 0}, {-2, 2, 4}, {0, 0, 0}, {0, 0, 4}, {2, 2, 0}, {2, 2, 4}};
  groove.faces = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}};
  hxgl::CTriangleMesh* grooveMesh = Resource(blockfixtures::MeshBlock(groove, 2, 2));
  ASSERT_NE(grooveMesh, nullptr);
  const hxgl::S_CE_MESH_DATA grooveData = Placed(grooveMesh);
  const hxgl::S_CE_SPHERE sphere = {V(0, 0.6f, 2), 0.5f};
  ASSERT_TRUE(hxgl::PushOutSphereMesh(&onPartner, &onMesh, &sphere, &grooveData, &normal));
  EXPECT_NEAR(normal.x, 0.0f, 1e-4f);
  EXPECT_NEAR(normal.y, -1.0f, 1e-4f);
}

// A box over a fine grid penetrates more triangles than the candidate
// buffer holds: the walk's first 63 and its last take part.
TEST_F(MeshPairsTest, MoreThanSixtyFourTouchedTrianglesKeepTheFirstAndTheLast) {
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(blockfixtures::GridMesh(16, 0.25f), 4, 4));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  hxgl::S_CE_SHAPE_DATA box;
  box.box = Box(V(2.0f, 1.4f, 2.0f), 1.5f);
  hxgl::S_CE_MESH_CANDIDATES candidates;
  candidates.count = 0;
  // Hands each triangle to the push-out callback and notes those it
  // collects (the ones the box's direct contact reaches).
  struct CollectingQuery {
    hxgl::S_CE_MESH_TRIANGLE_CONTEXT context;
    std::vector<hxgl::S_PLANE_TRIANGLE> penetrated;
    bool hit = false;
    bool Touches(const hxgl::S_CE_AABB& node) const {
      return hxgl::MeshPartnerTouchesNode(context.partnerType, context.partner, node);
    }
    bool Triangle(const hxgl::S_PLANE_TRIANGLE& tri, uint32_t, const hxgl::S_CE_INDEX_TRIPLE&) {
      S_VECTOR4 a, b;
      if (hxgl::PartnerTriangleContact(&a, &b, context.partnerType, context.partner, &tri)) penetrated.push_back(tri);
      return hxgl::OnTrianglePushOut(&context, &tri);
    }
  };
  CollectingQuery query{{hxgl::CE_SHAPE_BOX, &box, &candidates, 1.5f}, {}};
  hxgl::MeshWalkTree(&data, &query);
  ASSERT_GT(query.penetrated.size(), 64u);
  ASSERT_EQ(candidates.count, hxgl::kCeMeshCandidateCapacity);
  for (int k = 0; k < 63; ++k) {
    EXPECT_EQ(std::memcmp(&candidates.items[k].triangle, &query.penetrated[k], sizeof(hxgl::S_PLANE_TRIANGLE)), 0) << k;
  }
  EXPECT_EQ(std::memcmp(&candidates.items[63].triangle, &query.penetrated.back(), sizeof(hxgl::S_PLANE_TRIANGLE)), 0);
  // The reduction still finds the floor's depth.
  S_VECTOR4 onPartner, onMesh;
  ASSERT_TRUE(hxgl::PushOutBoxMesh(&onPartner, &onMesh, &box.box, &data, nullptr));
  EXPECT_NEAR(onMesh.y - onPartner.y, 0.1f, 1e-3f);
}

// One large triangle under a sunk box: one candidate, one contact per
// query (the physics builds its manifold over several steps).
TEST_F(MeshPairsTest, OneLargeTriangleGivesOneContact) {
  Shape big;
  big.vertices = {{-50, 0, -50}, {-50, 0, 100}, {100, 0, -50}};
  big.faces = {{0, 1, 2}};
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(big, 1, 2));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  hxgl::S_CE_SHAPE_DATA box;
  box.box = Box(V(3.3f, 0.9f, 2.6f), 1.0f);
  hxgl::S_CE_CONTACT_SET set = {};
  ASSERT_EQ(hxgl::ContactsMeshPartner(&set, hxgl::CE_SHAPE_BOX, &box, &data), 1);
  EXPECT_NEAR(set.contacts[0].pointB.y, 0.0f, 1e-4f);
  EXPECT_NEAR(set.contacts[0].pointA.y, -0.1f, 1e-4f);
  EXPECT_NEAR(set.contacts[0].normal.y, -1.0f, 1e-4f);
}

// Triangles whose corners span no plane (two on one point, three on one
// line) push nothing out; a sound triangle beside them still does.
TEST_F(MeshPairsTest, FlatTrianglesPushNothingOut) {
  Shape s;
  s.vertices = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {1, 0, 1}, {5, 0, 5}, {5, 0, 7}, {7, 0, 5}};
  s.faces = {{0, 0, 2}, {1, 3, 2}, {4, 5, 6}};
  hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(s, 1, 2));
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  S_VECTOR4 onPartner, onMesh, normal;
  const hxgl::S_CE_SPHERE overFlat = {V(1, 0.4f, 1), 0.5f};
  EXPECT_FALSE(hxgl::PushOutSphereMesh(&onPartner, &onMesh, &overFlat, &data, &normal));
  const hxgl::S_ORIENTED_BOX boxOverFlat = Box(V(1, 0.2f, 1), 0.3f);
  EXPECT_FALSE(hxgl::PushOutBoxMesh(&onPartner, &onMesh, &boxOverFlat, &data, &normal));
  const hxgl::S_CE_SPHERE overSound = {V(5.5f, 0.4f, 5.5f), 0.5f};
  ASSERT_TRUE(hxgl::PushOutSphereMesh(&onPartner, &onMesh, &overSound, &data, &normal));
  EXPECT_TRUE(VecClose(onMesh, {5.5f, 0, 5.5f, 1}, 1e-4f));
  EXPECT_TRUE(VecClose(normal, {0, -1, 0, 0}, 1e-4f));
}

}  // namespace mesh_pairs_test
