#include "engine/collision/pairs/mesh_contacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/feature_descriptions.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tests/engine/collision/pairs/pair_resources_fixture.h"
#include "tests/engine/collision/vector_expect.h"

namespace mesh_contacts_test {

using blockfixtures::Shape;
using hxgl::S_VECTOR4;

constexpr uint32_t Face(uint32_t triangle) { return triangle << 3; }
constexpr uint32_t Vertex(uint32_t index) { return hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, index); }
constexpr uint32_t Edge(uint32_t a, uint32_t b) { return hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, a, b); }
constexpr uint32_t kSphereId = 2;

// The square [0, 2] x [0, 2] at y = 0, cut along x + z = 2: triangle 0
// (vertices 0, 1, 2) where x + z < 2, triangle 1 (2, 1, 3) beyond; both
// face +y. Vertex 1 is (0, 0, 2), vertex 2 (2, 0, 0).
Shape TwoTriangleFloor() {
  Shape s;
  s.vertices = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {2, 0, 2}};
  s.faces = {{0, 1, 2}, {2, 1, 3}};
  return s;
}

// A roof: two faces falling from the ridge x = 0, y = 0 (vertices 2 and 3,
// z from 0 to 2) to y = -2 at x = -2 (triangles 0, 1) and x = 2 (2, 3).
Shape Roof() {
  Shape s;
  s.vertices = {{-2, -2, 0}, {-2, -2, 2}, {0, 0, 0}, {0, 0, 2}, {2, -2, 0}, {2, -2, 2}};
  s.faces = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}};
  return s;
}

// A box of half size h with its (-x, -y, -z) corner (side mask 0x07)
// pointing straight down: the three axes each rise 1/sqrt(3) per unit.
hxgl::S_ORIENTED_BOX CornerDownBox(S_VECTOR4 corner, float h) {
  const float r3 = 1.0f / std::sqrt(3.0f), r6 = 1.0f / std::sqrt(6.0f), r2 = 1.0f / std::sqrt(2.0f);
  const float lift = h * std::sqrt(3.0f);
  return {V(corner.x, corner.y + lift, corner.z), V(2.0f * r6, r3, 0), V(-r6, r3, r2), V(-r6, r3, -r2),
          V(h, h, h)};
}

hxgl::S_MATRIX44 Identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// A contact as computed by hand, in the mesh's own frame.
struct Want {
  S_VECTOR4 onPartner;
  S_VECTOR4 onMesh;
  uint32_t featureA;
  uint32_t featureB;
};

class MeshContactsTest : public PairResourcesFixture {
 protected:
  hxgl::S_CE_MESH_DATA Placed(hxgl::CTriangleMesh* mesh, const hxgl::S_MATRIX44& world = Identity()) {
    hxgl::S_CE_MESH_DATA d = {};
    std::memcpy(d.matrix, world.m, sizeof(d.matrix));
    d.scale = 1.0f;
    d.mesh = mesh;
    return d;
  }
  hxgl::CTriangleMesh* Mesh(const Shape& s, uint32_t leafSize = 1, uint32_t fanout = 2) {
    hxgl::CTriangleMesh* mesh = Resource(blockfixtures::MeshBlock(s, leafSize, fanout));
    EXPECT_NE(mesh, nullptr);
    return mesh;
  }
};

// The set against contacts computed in the mesh frame, moved by `world`:
// points w 1, the normal from the partner into the mesh.
void ExpectContacts(const hxgl::S_CE_CONTACT_SET& set, int32_t count, const std::vector<Want>& want,
                    const hxgl::S_MATRIX44& world) {
  ASSERT_EQ(count, static_cast<int32_t>(want.size()));
  ASSERT_EQ(set.count, count);
  for (int32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(testing::Message() << "contact " << i);
    const hxgl::S_CE_CONTACT& c = set.contacts[i];
    const S_VECTOR4 a = hxgl::ce::Point(want[i].onPartner), b = hxgl::ce::Point(want[i].onMesh);
    S_VECTOR4 wa, wb;
    hxgl::TransformPoint(&world, &a, &wa);
    hxgl::TransformPoint(&world, &b, &wb);
    const S_VECTOR4 n = hxgl::ce::UnitOrZero(hxgl::ce::Sub(wa, wb));
    EXPECT_TRUE(VecClose(c.pointA, {wa.x, wa.y, wa.z, 1.0f}, 2e-4f));
    EXPECT_TRUE(VecClose(c.pointB, {wb.x, wb.y, wb.z, 1.0f}, 2e-4f));
    EXPECT_TRUE(VecClose(c.normal, {n.x, n.y, n.z, 0.0f}, 1e-3f));
    EXPECT_EQ(c.featureA, want[i].featureA) << std::hex << c.featureA;
    EXPECT_EQ(c.featureB, want[i].featureB) << std::hex << c.featureB;
  }
}

// A sphere of radius 0.5 over the two-triangle floor, at the origin and on
// the turned floor: a face, the shared edge and a shared vertex each give
// one contact (both triangles name the same feature pair there); resting
// or lifted gives none.
TEST_F(MeshContactsTest, SphereOnATwoTriangleFloor) {
  hxgl::CTriangleMesh* mesh = Mesh(TwoTriangleFloor());
  ASSERT_NE(mesh, nullptr);
  struct Case {
    const char* name;
    S_VECTOR4 centre;
    std::vector<Want> want;
  } cases[] = {
      {"sunk 0.1 into triangle 1", V(1.5f, 0.4f, 1.5f), {{V(1.5f, -0.1f, 1.5f), V(1.5f, 0, 1.5f), kSphereId, Face(1)}}},
      {"sunk 0.1 into triangle 0", V(0.5f, 0.4f, 0.5f), {{V(0.5f, -0.1f, 0.5f), V(0.5f, 0, 0.5f), kSphereId, Face(0)}}},
      {"over the shared edge", V(1, 0.4f, 1), {{V(1, -0.1f, 1), V(1, 0, 1), kSphereId, Edge(1, 2)}}},
      {"over shared vertex 2", V(2, 0.3f, 0), {{V(2, -0.2f, 0), V(2, 0, 0), kSphereId, Vertex(2)}}},
      {"resting on the floor", V(1.5f, 0.5f, 1.5f), {}},
      {"above the floor", V(1.5f, 0.6f, 1.5f), {}},
  };
  for (bool turned : {false, true}) {
    const hxgl::S_MATRIX44 world = turned ? TurnedMeshFrame() : Identity();
    const hxgl::S_CE_MESH_DATA data = Placed(mesh, world);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.name << (turned ? ", turned floor" : ""));
      hxgl::S_CE_SPHERE sphere = {k.centre, 0.5f};
      hxgl::SphereIntoFrame(&sphere, &world, &sphere);
      hxgl::S_CE_CONTACT_SET set = {};
      set.count = -1;
      const int32_t n = hxgl::ContactsSphereMesh(&set, &sphere, &data);
      if (k.want.empty()) {
        // Candidates whose points coincide are passed over: the set is
        // written with no contacts; no candidate at all leaves it alone.
        EXPECT_EQ(n, 0);
        continue;
      }
      ExpectContacts(set, n, k.want, world);
    }
  }
}

// The floor stood up to face +x and moved 100,000 units out, where one
// step of a world coordinate (1/128) is wider than a 0.003 sinking: the
// two world points of the contact round to one, yet its normal is still
// the face's, from the partner into the mesh.
TEST_F(MeshContactsTest, ShallowContactFarOutKeepsTheFaceNormal) {
  hxgl::CTriangleMesh* mesh = Mesh(TwoTriangleFloor());
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_MATRIX44 world = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {100000, 0, 0, 1}}};
  const hxgl::S_CE_MESH_DATA data = Placed(mesh, world);
  // The mesh frame's (1.5, 0.5, 1.5), radius 0.503.
  const hxgl::S_CE_SPHERE sphere = {V(100000.5f, -1.5f, 1.5f), 0.503f};
  hxgl::S_CE_CONTACT_SET set = {};
  ASSERT_EQ(hxgl::ContactsSphereMesh(&set, &sphere, &data), 1);
  EXPECT_EQ(set.contacts[0].featureB, Face(1));
  EXPECT_TRUE(VecClose(set.contacts[0].normal, {-1, 0, 0, 0}, 1e-5f));
}

// The two-triangle floor with its vertices stored from index 16,382 on,
// past what a vertex id's 14 bits hold: over a vertex, over the shared
// edge and over a face, every contact's mesh feature, as the physics
// describes it, still holds the contact's mesh point.
TEST_F(MeshContactsTest, FeaturesOfABigMeshNameWhereTheyAre) {
  const Shape floor = TwoTriangleFloor();
  Shape big;
  const auto base = static_cast<uint16_t>(16382);
  big.vertices.assign(base, {50, 50, 50});
  big.vertices.insert(big.vertices.end(), floor.vertices.begin(), floor.vertices.end());
  for (const auto& f : floor.faces) {
    big.faces.push_back({static_cast<uint16_t>(base + f[0]), static_cast<uint16_t>(base + f[1]),
                         static_cast<uint16_t>(base + f[2])});
  }
  hxgl::CTriangleMesh* mesh = Mesh(big);
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_OBJECT* object = Keep(system_->CreateMesh(mesh));
  ASSERT_NE(object, nullptr);
  for (const S_VECTOR4 centre : {V(2, 0.3f, 0), V(0, 0.3f, 2), V(2, 0.3f, 2), V(1, 0.4f, 1), V(1.5f, 0.4f, 1.5f)}) {
    SCOPED_TRACE(testing::Message() << centre.x << " " << centre.z);
    const hxgl::S_CE_SPHERE sphere = {centre, 0.5f};
    hxgl::S_CE_CONTACT_SET set = {};
    const int32_t n = hxgl::ContactsSphereMesh(&set, &sphere, &object->data.mesh);
    ASSERT_GE(n, 1);
    for (int32_t i = 0; i < n; ++i) {
      const S_VECTOR4 p = set.contacts[i].pointB;
      EXPECT_TRUE(VecClose(p, {centre.x, 0, centre.z, 1}, 1e-5f));
      hxgl::S_CE_SHAPEDESC desc = {};
      desc.object = object;
      desc.feature = set.contacts[i].featureB;
      hxgl::DescribeMeshFeature(&desc);
      ASSERT_GE(desc.count, 1);
      if (desc.count == 3) {
        const float off = hxgl::ce::Dot(hxgl::ce::Sub(p, desc.points[0]), desc.normal);
        EXPECT_NEAR(off, 0.0f, 1e-5f) << std::hex << desc.feature;
        continue;
      }
      // A vertex or an edge: p is one of its ends or lies between them.
      const S_VECTOR4 a = desc.points[0], b = desc.points[desc.count - 1];
      const float along = hxgl::ce::Dot(hxgl::ce::Sub(p, a), hxgl::ce::Sub(b, a));
      const float span = hxgl::ce::Dot(hxgl::ce::Sub(b, a), hxgl::ce::Sub(b, a));
      const S_VECTOR4 onLine = span > 0 ? hxgl::ce::Add(a, hxgl::ce::Mul(hxgl::ce::Sub(b, a), along / span)) : a;
      EXPECT_TRUE(VecClose(hxgl::ce::Point(onLine), {p.x, p.y, p.z, 1}, 1e-5f)) << std::hex << desc.feature;
    }
  }
}

// The floor's winding flag flipped: its faces look down and the stored
// vertex order is read back to front. A sphere under shared vertex 2, under
// vertex 1 and under the shared edge names the same vertices and edge as
// from above, and the physics' description of that id is the point itself;
// the face under the sphere is described facing down, as it is wound.
TEST_F(MeshContactsTest, ReversedWindingNamesTheVerticesThePointsLieOn) {
  hxgl::CTriangleMesh* mesh = Mesh(TwoTriangleFloor());
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_OBJECT* floor = Keep(system_->CreateMesh(mesh));
  ASSERT_NE(floor, nullptr);
  floor->data.mesh.winding = 1;
  const hxgl::S_CE_MESH_DATA& data = floor->data.mesh;
  const struct {
    S_VECTOR4 centre;
    Want want;
  } cases[] = {
      {V(2, -0.3f, 0), {V(2, 0.2f, 0), V(2, 0, 0), kSphereId, Vertex(2)}},
      {V(0, -0.3f, 2), {V(0, 0.2f, 2), V(0, 0, 2), kSphereId, Vertex(1)}},
      {V(1, -0.4f, 1), {V(1, 0.1f, 1), V(1, 0, 1), kSphereId, Edge(1, 2)}},
      {V(1.5f, -0.4f, 1.5f), {V(1.5f, 0.1f, 1.5f), V(1.5f, 0, 1.5f), kSphereId, Face(1)}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.centre.x << " " << k.centre.y << " " << k.centre.z);
    const hxgl::S_CE_SPHERE sphere = {k.centre, 0.5f};
    hxgl::S_CE_CONTACT_SET set = {};
    ExpectContacts(set, hxgl::ContactsSphereMesh(&set, &sphere, &data), {k.want}, Identity());
    hxgl::S_CE_SHAPEDESC desc = {};
    desc.object = floor;
    desc.feature = set.contacts[0].featureB;
    hxgl::DescribeMeshFeature(&desc);
    if (hxgl::FeatureKind(set.contacts[0].featureB) == hxgl::CE_FEATURE_FACE) {
      // Outward, towards the partner: against the contact normal.
      ASSERT_EQ(desc.count, 3);
      EXPECT_TRUE(VecClose(desc.normal, {0, -1, 0, 0}, 1e-6f));
      continue;
    }
    if (hxgl::FeatureKind(set.contacts[0].featureB) != hxgl::CE_FEATURE_CORNER) continue;
    ASSERT_EQ(desc.count, 1);
    EXPECT_TRUE(VecClose(desc.points[0], {k.want.onMesh.x, k.want.onMesh.y, k.want.onMesh.z, 1}, 1e-6f));
  }
}

// A box standing on its corner: the corner sunk 0.1 into a face names the
// corner and the face; moved on (deeper, elsewhere on the face) the next
// frame it names the same pair, on the turned mesh too. Sunk right under
// the shared vertex, the box is pushed out sideways from the vertex: one
// contact, its mesh point and id the vertex.
TEST_F(MeshContactsTest, BoxCornerInTheFloorKeepsItsFeaturesFromFrameToFrame) {
  hxgl::CTriangleMesh* mesh = Mesh(TwoTriangleFloor());
  ASSERT_NE(mesh, nullptr);
  const uint32_t corner = hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0x07);
  struct Case {
    const char* name;
    S_VECTOR4 tip;
    std::vector<Want> want;
  } cases[] = {
      {"frame 1", V(1.4f, -0.1f, 1.3f), {{V(1.4f, -0.1f, 1.3f), V(1.4f, 0, 1.3f), corner, Face(1)}}},
      {"frame 2", V(1.45f, -0.12f, 1.33f), {{V(1.45f, -0.12f, 1.33f), V(1.45f, 0, 1.33f), corner, Face(1)}}},
      {"frame 3", V(1.5f, -0.15f, 1.38f), {{V(1.5f, -0.15f, 1.38f), V(1.5f, 0, 1.38f), corner, Face(1)}}},
      {"triangle 0", V(0.6f, -0.1f, 0.7f), {{V(0.6f, -0.1f, 0.7f), V(0.6f, 0, 0.7f), corner, Face(0)}}},
  };
  for (bool turned : {false, true}) {
    const hxgl::S_MATRIX44 world = turned ? TurnedMeshFrame() : Identity();
    const hxgl::S_CE_MESH_DATA data = Placed(mesh, world);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.name << (turned ? ", turned floor" : ""));
      hxgl::S_ORIENTED_BOX box = CornerDownBox(k.tip, 0.5f);
      hxgl::BoxIntoFrame(&box, &world, &box);
      hxgl::S_CE_CONTACT_SET set = {};
      ExpectContacts(set, hxgl::ContactsBoxMesh(&set, &box, &data), k.want, world);
    }
    hxgl::S_ORIENTED_BOX box = CornerDownBox(V(0, -0.1f, 2), 0.5f);
    hxgl::BoxIntoFrame(&box, &world, &box);
    hxgl::S_CE_CONTACT_SET set = {};
    ASSERT_EQ(hxgl::ContactsBoxMesh(&set, &box, &data), 1);
    S_VECTOR4 vertex;
    const S_VECTOR4 stored = V(0, 0, 2, 1);
    hxgl::TransformPoint(&world, &stored, &vertex);
    EXPECT_TRUE(VecClose(set.contacts[0].pointB, {vertex.x, vertex.y, vertex.z, 1}, 2e-4f));
    EXPECT_EQ(set.contacts[0].featureB, Vertex(1));
  }
}

// A capsule lying across the roof's ridge, 0.1 into it: both ridge
// triangles meet it at the same ridge point, so one contact names the
// capsule's side and the ridge edge.
TEST_F(MeshContactsTest, CapsuleAcrossARidgeEdge) {
  hxgl::CTriangleMesh* mesh = Mesh(Roof());
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  hxgl::S_CE_CAPSULE capsule = {V(0, 0.2f, 1.5f), V(1, 0, 0), 1.5f, 0.3f};
  hxgl::S_CE_CONTACT_SET set = {};
  ExpectContacts(set, hxgl::ContactsCapsuleMesh(&set, &capsule, &data),
                 {{V(0, -0.1f, 1.5f), V(0, 0, 1.5f), hxgl::kCeSideFeatureId, Edge(2, 3)}}, Identity());
}

// A box turned 45 degrees about x, its lowest edge (corners 0x07 and
// 0x0E) across the roof's ridge and 0.1 below it: both ridge triangles
// push it straight up, and the one contact pairs that box edge with the
// ridge edge, the two crossing edges the physics meets again.
TEST_F(MeshContactsTest, BoxEdgeAcrossARidgeEdgeKeepsBothEdges) {
  hxgl::CTriangleMesh* mesh = Mesh(Roof());
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  const float r2 = 1.0f / std::sqrt(2.0f);
  const hxgl::S_ORIENTED_BOX box = {V(0, 0.5f * std::sqrt(2.0f) - 0.1f, 1), V(1, 0, 0), V(0, r2, -r2), V(0, r2, r2),
                                    V(0.5f, 0.5f, 0.5f)};
  hxgl::S_CE_CONTACT_SET set = {};
  ExpectContacts(set, hxgl::ContactsBoxMesh(&set, &box, &data),
                 {{V(0, -0.1f, 1), V(0, 0, 1), Edge(0x07, 0x0E), Edge(2, 3)}}, Identity());
}

// A sphere over a stack of horizontal faces (one leaf, so the candidates
// come in triangle order), each sunk a different depth: the four
// shallowest are reported, shallowest first, equal depths in candidate
// order.
TEST_F(MeshContactsTest, MoreThanFourFeaturePairsKeepTheFourShallowest) {
  const float depths[] = {0.05f, 0.3f, 0.1f, 0.25f, 0.2f, 0.15f, 0.1f};
  Shape stack;
  for (float depth : depths) {
    const float y = depth - 1.0f;
    const auto base = static_cast<uint16_t>(stack.vertices.size());
    stack.vertices.push_back({-3, y, -3});
    stack.vertices.push_back({-3, y, 6});
    stack.vertices.push_back({6, y, -3});
    stack.faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
  }
  hxgl::CTriangleMesh* mesh = Mesh(stack, 8, 2);
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  const hxgl::S_CE_SPHERE sphere = {V(0, 0, 0), 1.0f};
  auto want = [&](uint32_t t) { return Want{V(0, -1, 0), V(0, depths[t] - 1.0f, 0), kSphereId, Face(t)}; };
  // The set sits in front of a canary: nothing is written past four.
  struct {
    hxgl::S_CE_CONTACT_SET set;
    uint8_t canary[64];
  } guarded;
  std::memset(&guarded, 0xA5, sizeof(guarded));
  ExpectContacts(guarded.set, hxgl::ContactsSphereMesh(&guarded.set, &sphere, &data),
                 {want(0), want(2), want(6), want(5)}, Identity());
  for (uint8_t b : guarded.canary) ASSERT_EQ(b, 0xA5);
}

// A box face sunk 0.1 into a fine grid touches well over 64 triangles:
// the candidate buffer keeps overwriting its last slot, and the set holds
// four distinct pairs, each 0.1 deep, with nothing written past it.
TEST_F(MeshContactsTest, ManyTouchedTrianglesStillGiveFourContacts) {
  hxgl::CTriangleMesh* mesh = Mesh(blockfixtures::GridMesh(16, 0.25f), 4, 4);
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);
  const hxgl::S_ORIENTED_BOX box = {V(2.0f, 1.4f, 2.0f), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1.5f, 1.5f, 1.5f)};
  struct {
    hxgl::S_CE_CONTACT_SET set;
    uint8_t canary[64];
  } guarded;
  std::memset(&guarded, 0xA5, sizeof(guarded));
  ASSERT_EQ(hxgl::ContactsBoxMesh(&guarded.set, &box, &data), 4);
  EXPECT_EQ(guarded.set.count, 4);
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const hxgl::S_CE_CONTACT& c = guarded.set.contacts[i];
    EXPECT_NEAR(c.pointB.y, 0.0f, 1e-4f);
    EXPECT_NEAR(c.pointA.y, -0.1f, 1e-4f);
    EXPECT_TRUE(VecClose(c.normal, {0, -1, 0, 0}, 1e-4f));
    for (int32_t j = 0; j < i; ++j) {
      EXPECT_FALSE(guarded.set.contacts[j].featureA == c.featureA && guarded.set.contacts[j].featureB == c.featureB);
    }
  }
  for (uint8_t b : guarded.canary) ASSERT_EQ(b, 0xA5);
}

// Every partner pressed into triangle 1 of the floor through its own
// query, at the origin and on the turned floor: the depth, the normal and
// the partner's feature id.
TEST_F(MeshContactsTest, EveryPartnerThroughItsOwnQuery) {
  hxgl::CTriangleMesh* mesh = Mesh(TwoTriangleFloor());
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_CONVEX_DATA cube = Hull(0.3f, V(1.5f, 0.2f, 1.4f));
  for (bool turned : {false, true}) {
    const hxgl::S_MATRIX44 world = turned ? TurnedMeshFrame() : Identity();
    const hxgl::S_CE_MESH_DATA data = Placed(mesh, world);
    struct Case {
      const char* name;
      int32_t count;
      float depth;  // pointB.y - pointA.y in the mesh frame
      uint32_t featureA;
      bool checkA;
    };
    std::vector<Case> cases;
    std::vector<hxgl::S_CE_CONTACT_SET> sets;
    std::vector<int32_t> counts;
    auto run = [&](const char* name, auto query, const auto& shape, float depth, uint32_t featureA, bool checkA) {
      hxgl::S_CE_CONTACT_SET set = {};
      counts.push_back(query(&set, &shape, &data));
      sets.push_back(set);
      cases.push_back({name, 1, depth, featureA, checkA});
    };
    hxgl::S_ORIENTED_BOX box = CornerDownBox(V(1.5f, -0.1f, 1.4f), 0.4f);
    hxgl::BoxIntoFrame(&box, &world, &box);
    run("box", hxgl::ContactsBoxMesh, box, 0.1f, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0x07), true);
    hxgl::S_CE_SPHERE sphere = {V(1.5f, 0.3f, 1.4f), 0.4f};
    hxgl::SphereIntoFrame(&sphere, &world, &sphere);
    run("sphere", hxgl::ContactsSphereMesh, sphere, 0.1f, kSphereId, true);
    // Upright, its lower end flat on the face.
    hxgl::S_CE_CYLINDER cylinder = {V(1.5f, 0.3f, 1.4f), V(0, 1, 0), 0.4f, 0.2f};
    hxgl::CylinderIntoFrame(&cylinder, &world, &cylinder);
    run("cylinder", hxgl::ContactsCylinderMesh, cylinder, 0.1f, hxgl::MakeFeatureId(hxgl::CE_FEATURE_END, 0), true);
    // Upright: its lower end sphere.
    hxgl::S_CE_CAPSULE capsule = {V(1.5f, 0.5f, 1.4f), V(0, 1, 0), 0.4f, 0.2f};
    hxgl::CylinderIntoFrame(&capsule, &world, &capsule);
    run("capsule", hxgl::ContactsCapsuleMesh, capsule, 0.1f, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0), true);
    // Upright, one corner 0.1 below the face.
    hxgl::S_PLANE_TRIANGLE triangle = {{V(1.5f, -0.1f, 1.4f), V(1.3f, 0.5f, 1.4f), V(1.7f, 0.5f, 1.4f)}, {}};
    hxgl::TriangleUpdatePlane(&triangle);
    hxgl::TriangleIntoFrame(&triangle, &world, &triangle);
    run("triangle", hxgl::ContactsTriangleMesh, triangle, 0.1f, 0, true);
    hxgl::S_CE_CONVEX_DATA hull = cube;
    hxgl::SetShapeMatrix(hull.matrix, hxgl::MatrixProductOf(hxgl::ShapeMatrix(cube.matrix), world));
    run("convex", hxgl::ContactsConvexMesh, hull, 0.1f, 0, false);

    hxgl::S_MATRIX44 inverse;
    ASSERT_NE(hxgl::MatrixInverseAffine(&world, &inverse), nullptr);
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(testing::Message() << cases[i].name << (turned ? ", turned floor" : ""));
      ASSERT_GE(counts[i], cases[i].count);
      const hxgl::S_CE_CONTACT& c = sets[i].contacts[0];
      S_VECTOR4 a, b, n;
      hxgl::TransformPoint(&inverse, &c.pointA, &a);
      hxgl::TransformPoint(&inverse, &c.pointB, &b);
      hxgl::Vec3TransformNormal(&n, &inverse, &c.normal);
      EXPECT_NEAR(b.y, 0.0f, 2e-4f);
      EXPECT_NEAR(b.y - a.y, cases[i].depth, 2e-4f);
      EXPECT_TRUE(VecClose(n, {0, -1, 0, 0}, 1e-3f));
      EXPECT_EQ(c.featureB, Face(1)) << std::hex << c.featureB;
      if (cases[i].checkA) {
        EXPECT_EQ(c.featureA, cases[i].featureA) << std::hex << c.featureA;
      }
    }
  }
}

// Through the dispatch with real objects: the partner's order gives the
// query's contact as it is, the mesh first turns it round; marker 1.
TEST_F(MeshContactsTest, DispatchTurnsTheSetRoundForTheMeshFirst) {
  hxgl::CTriangleMesh* mesh = Mesh(TwoTriangleFloor());
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_OBJECT* floor = Keep(system_->CreateMesh(mesh));
  ASSERT_NE(floor, nullptr);
  hxgl::S_CE_OBJECT* ball = Sphere(1.5f, 0.4f, 1.5f, 0.5f);
  const Want partnerFirst = {V(1.5f, -0.1f, 1.5f), V(1.5f, 0, 1.5f), kSphereId, Face(1)};
  const Want meshFirst = {V(1.5f, 0, 1.5f), V(1.5f, -0.1f, 1.5f), Face(1), kSphereId};
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "mesh first" : "sphere first");
    hxgl::S_CE_CONTACT_SET set = {};
    const int32_t n = swapped ? hxgl::DispatchContacts(&set, floor, ball) : hxgl::DispatchContacts(&set, ball, floor);
    ExpectContacts(set, n, {swapped ? meshFirst : partnerFirst}, Identity());
    EXPECT_EQ(set.marker, 1);
    EXPECT_EQ(set.hasContacts, 1);
  }
}

// Geometry that cannot be measured gives no contact, never a NaN: flat
// mesh triangles are passed over (the sound one beside them still
// counts), partners with a zero-length axis or a flat triangle have no
// contacts and leave the set alone.
TEST_F(MeshContactsTest, DegenerateGeometryGivesNoContact) {
  Shape s;
  s.vertices = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {1, 0, 1}, {5, 0, 5}, {5, 0, 7}, {7, 0, 5}};
  // Two corners on one point; three on one line; a sound triangle far off.
  s.faces = {{0, 0, 2}, {1, 3, 2}, {4, 5, 6}};
  hxgl::CTriangleMesh* mesh = Mesh(s);
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_MESH_DATA data = Placed(mesh);

  hxgl::S_CE_CONTACT_SET set = {};
  const hxgl::S_CE_SPHERE overFlat = {V(1, 0.4f, 1), 0.5f};
  EXPECT_EQ(hxgl::ContactsSphereMesh(&set, &overFlat, &data), 0);
  const hxgl::S_CE_SPHERE overSound = {V(5.5f, 0.4f, 5.5f), 0.5f};
  ExpectContacts(set, hxgl::ContactsSphereMesh(&set, &overSound, &data),
                 {{V(5.5f, -0.1f, 5.5f), V(5.5f, 0, 5.5f), kSphereId, Face(2)}}, Identity());

  const S_VECTOR4 zero = V(0, 0, 0);
  hxgl::S_CE_SHAPE_DATA partners[4];
  partners[0].box = {V(5.5f, 0.2f, 5.5f), V(1, 0, 0), zero, V(0, 0, 1), V(0.3f, 0.3f, 0.3f)};
  partners[1].cylinder = {V(5.5f, 0.2f, 5.5f), zero, 0.3f, 0.3f};
  partners[2].capsule = {V(5.5f, 0.2f, 5.5f), zero, 0.3f, 0.3f};
  partners[3].triangle = {{V(5.5f, -0.1f, 5.5f), V(5.6f, 0.3f, 5.6f), V(5.7f, 0.7f, 5.7f)}, {}};
  const uint8_t types[4] = {hxgl::CE_SHAPE_BOX, hxgl::CE_SHAPE_CYLINDER, hxgl::CE_SHAPE_CAPSULE,
                            hxgl::CE_SHAPE_TRIANGLE};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(static_cast<int>(types[i]));
    std::memset(&set, 0x5A, sizeof(set));
    EXPECT_EQ(hxgl::ContactsMeshPartner(&set, types[i], &partners[i], &data), 0);
    EXPECT_EQ(set.count, 0x5A5A5A5A);
  }
  // A mesh partner that is no convex body, a mesh without a resource, no
  // mesh at all.
  EXPECT_EQ(hxgl::ContactsMeshPartner(&set, hxgl::CE_SHAPE_MESH, &partners[0], &data), 0);
  hxgl::S_CE_MESH_DATA empty = data;
  empty.mesh = nullptr;
  EXPECT_EQ(hxgl::ContactsSphereMesh(&set, &overSound, &empty), 0);
  EXPECT_EQ(hxgl::ContactsSphereMesh(&set, &overSound, nullptr), 0);
}

// The reduction on hand-made candidates: none fails and leaves the set
// alone; candidates whose points coincide, or whose partner point lies in
// front of the face, are passed over, and the set is written empty.
TEST(MeshContactReduction, PassesOverCandidatesThatAreNoContact) {
  hxgl::S_CE_MESH_CONTACT_QUERY query;
  query.partnerType = hxgl::CE_SHAPE_SPHERE;
  query.partner.sphere = {V(0, 0, 0), 1.0f};
  hxgl::S_CE_MESH_DATA mesh = {};
  for (int r = 0; r < 4; ++r) mesh.matrix[r][r] = 1.0f;
  query.mesh = &mesh;
  query.candidates.count = 0;
  hxgl::S_CE_CONTACT_SET set = {};
  set.count = 9;
  EXPECT_FALSE(hxgl::ReduceContactsSphere(&query, &set));
  EXPECT_EQ(set.count, 9);

  hxgl::S_PLANE_TRIANGLE up = {{V(0, 0, 0), V(0, 0, 2), V(2, 0, 0)}, {}};
  hxgl::TriangleUpdatePlane(&up);
  const hxgl::S_CE_INDEX_TRIPLE triple = {{0, 1, 2}};
  const S_VECTOR4 onFace = V(0.5f, 0, 0.5f), within = V(0.5f, 0.001f, 0.5f), inFront = V(0.5f, 0.2f, 0.5f);
  hxgl::AddContactCandidate(&query.candidates, &up, &within, &onFace, &triple, 0);
  hxgl::AddContactCandidate(&query.candidates, &up, &inFront, &onFace, &triple, 0);
  EXPECT_TRUE(hxgl::ReduceContactsSphere(&query, &set));
  EXPECT_EQ(set.count, 0);

  // A candidate behind the face joins; a partner's own ids per reduction.
  const S_VECTOR4 behind = V(0.5f, -0.2f, 0.5f);
  hxgl::AddContactCandidate(&query.candidates, &up, &behind, &onFace, &triple, 0);
  ASSERT_TRUE(hxgl::ReduceContactsSphere(&query, &set));
  ASSERT_EQ(set.count, 1);
  EXPECT_EQ(set.contacts[0].featureA, kSphereId);
  EXPECT_TRUE(VecClose(set.contacts[0].normal, {0, -1, 0, 0}, 1e-6f));
  ASSERT_TRUE(hxgl::ReduceContactsTriangle(&query, &set));
  EXPECT_EQ(set.contacts[0].featureA, 0u);
}

}  // namespace mesh_contacts_test

namespace mesh_contacts_test {

// Two floor triangles sharing vertex 1, both with a candidate from the
// box's point 0.1 straight under it to the vertex: how the box's feature
// there meets the vertex decides whether the two are one contact.
TEST(MeshContactReduction, BoxFeaturesAgainstASharedVertex) {
  const float r2 = 1.0f / std::sqrt(2.0f);
  const uint32_t cornerDown = hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0x07);
  const uint32_t bottomFace = hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 0x02);
  const uint32_t bottomEdge = hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 0x07, 0x23);
  struct Case {
    const char* name;
    hxgl::S_ORIENTED_BOX box;
    std::vector<Want> want;
  } cases[] = {
      // Corner against vertex: each triangle's face.
      {"corner down", CornerDownBox(V(0, -0.1f, 2), 0.5f),
       {{V(0, -0.1f, 2), V(0, 0, 2), cornerDown, Face(0)}, {V(0, -0.1f, 2), V(0, 0, 2), cornerDown, Face(1)}}},
      // Face against vertex: the vertex alone, the same pair twice.
      {"face down", {V(0, 0.4f, 2), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.5f, 0.5f, 0.5f)},
       {{V(0, -0.1f, 2), V(0, 0, 2), bottomFace, Vertex(1)}}},
      // Edge against vertex: the vertex becomes the triangle's edge from it.
      {"edge down", {V(0, 0.5f * std::sqrt(2.0f) - 0.1f, 2), V(r2, r2, 0), V(-r2, r2, 0), V(0, 0, 1),
                     V(0.5f, 0.5f, 0.5f)},
       {{V(0, -0.1f, 2), V(0, 0, 2), bottomEdge, Edge(1, 2)}, {V(0, -0.1f, 2), V(0, 0, 2), bottomEdge, Edge(1, 3)}}},
  };
  hxgl::S_PLANE_TRIANGLE t0 = {{V(0, 0, 0), V(0, 0, 2), V(2, 0, 0)}, {}};
  hxgl::S_PLANE_TRIANGLE t1 = {{V(2, 0, 0), V(0, 0, 2), V(2, 0, 2)}, {}};
  hxgl::TriangleUpdatePlane(&t0);
  hxgl::TriangleUpdatePlane(&t1);
  const hxgl::S_CE_INDEX_TRIPLE i0 = {{0, 1, 2}}, i1 = {{2, 1, 3}};
  const S_VECTOR4 onBox = V(0, -0.1f, 2), onVertex = V(0, 0, 2);
  hxgl::S_CE_MESH_DATA mesh = {};
  for (int r = 0; r < 4; ++r) mesh.matrix[r][r] = 1.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    hxgl::S_CE_MESH_CONTACT_QUERY query;
    query.partnerType = hxgl::CE_SHAPE_BOX;
    query.partner.box = k.box;
    query.mesh = &mesh;
    query.candidates.count = 0;
    hxgl::AddContactCandidate(&query.candidates, &t0, &onBox, &onVertex, &i0, 0);
    hxgl::AddContactCandidate(&query.candidates, &t1, &onBox, &onVertex, &i1, 1);
    hxgl::S_CE_CONTACT_SET set = {};
    ASSERT_TRUE(hxgl::ReduceContactsBox(&query, &set));
    ExpectContacts(set, set.count, k.want, Identity());
  }
}

}  // namespace mesh_contacts_test

namespace mesh_contacts_test {

// The records go nearest first by |pointA - pointB|^2 of their candidates;
// records of equal depth keep the order they were found in.
TEST(MeshContactReduction, FeatureRecordsSortStablyByDepth) {
  hxgl::S_CE_MESH_CANDIDATES candidates;
  candidates.count = 0;
  hxgl::S_PLANE_TRIANGLE up = {{V(0, 0, 0), V(0, 0, 2), V(2, 0, 0)}, {}};
  hxgl::TriangleUpdatePlane(&up);
  const hxgl::S_CE_INDEX_TRIPLE triple = {{0, 1, 2}};
  const float depths[] = {0.3f, 0.1f, 0.3f, 0.1f, 0.2f};
  hxgl::S_CE_FEATURE_RECORD records[5];
  for (int32_t i = 0; i < 5; ++i) {
    const S_VECTOR4 onFace = V(0.1f * i, 0, 0.1f), below = V(0.1f * i, -depths[i], 0.1f);
    hxgl::AddContactCandidate(&candidates, &up, &below, &onFace, &triple, 0);
    records[i] = {static_cast<uint32_t>(i), 0u, i};
  }
  hxgl::SortFeatureRecords(records, 5, &candidates);
  const int32_t order[] = {1, 3, 4, 0, 2};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(records[i].candidate, order[i]) << i;
}

}  // namespace mesh_contacts_test
