/*
 * Casts rays at objects backed by resources: convex hulls, triangle meshes and height fields, and
 * last at a world holding a mesh and a hull. Fixture helpers turn a generated byte block into a
 * resource, remember it for release and, for hulls and meshes, wrap it in an object. The tests
 * place the object and cast through its RayCast method, or through the world's CastRay. Expected
 * values come from simple geometry, from testing the mesh's triangles one by one, or from the
 * field's own height lookup.
 */
#include "engine/collision/pairs/resource_ray_casts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/line_primitives.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tools/data_writers/height_map_writer.h"

namespace {

using blockfixtures::Shape;
using hxgl::S_CE_RAY;
using hxgl::S_VECTOR4;

// Collects the resources that tests make, so that a test need not release them itself, even when
// an assertion ends it early.
class ResourceCastTest : public CollisionFixture {
 protected:
  // The resources were made with the allocator of the base fixture, so they are released before
  // the base is torn down.
  void TearDown() override {
    for (hxgl::CCollisionBlock* b : blocks_) b->Release();
    for (hxgl::CHeightFieldResource* f : fields_) f->Release();
    CollisionFixture::TearDown();
  }
  // Returns null if the resource cannot be made, so callers assert on the result before using it.
  hxgl::S_CE_OBJECT* HullObject(const Shape& s) {
    const std::vector<uint8_t> b = blockfixtures::HullBlock(s);
    hxgl::CConvexHull* hull = hxgl::MakeHullResource(b.data(), static_cast<uint32_t>(b.size()), &allocator_);
    // Leaving here keeps null out of blocks_, whose entries TearDown calls without a check.
    if (hull == nullptr) return nullptr;
    blocks_.push_back(hull);
    return Keep(system_->CreateConvex(hull));
  }
  // The values leaf and fanout go straight to MeshBlock; the tree walk test passes 3 and 3 in
  // place of the defaults.
  hxgl::S_CE_OBJECT* MeshObject(const Shape& s, uint32_t leaf = 4, uint32_t fanout = 4) {
    const std::vector<uint8_t> b = blockfixtures::MeshBlock(s, leaf, fanout);
    hxgl::CTriangleMesh* mesh = hxgl::MakeMeshResource(b.data(), static_cast<uint32_t>(b.size()), &allocator_);
    if (mesh == nullptr) return nullptr;
    blocks_.push_back(mesh);
    return Keep(system_->CreateMesh(mesh));
  }
  // Returns the bare resource rather than an object, which lets the caller set the offsets before
  // making the field's data from it.
  hxgl::CHeightFieldResource* Field(const std::vector<uint8_t>& map) {
    hxgl::CByteArrayInputStream stream;
    stream.Open(map.data(), static_cast<uint32_t>(map.size()));
    hxgl::CHeightFieldResource* f = hxgl::LoadHeightField(&stream, &allocator_);
    if (f != nullptr) fields_.push_back(f);
    return f;
  }

  std::vector<hxgl::CCollisionBlock*> blocks_;
  std::vector<hxgl::CHeightFieldResource*> fields_;
};

TEST_F(ResourceCastTest, HullEntryAndExitFaces) {
  hxgl::S_CE_OBJECT* hull = HullObject(blockfixtures::BoxHull({1, 2, 3}));
  ASSERT_NE(hull, nullptr);
  // A quarter turn about y. It also takes local z to world x, so the half extents (1, 2, 3) become
  // 3 along x, 2 along y and 1 along z.
  const S_VECTOR4 q = V(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));  // local x becomes world -z
  const S_VECTOR4 c = V(10, 0, 0, 1);
  hull->SetOrientation(&q);
  hull->SetShapeCenter(&c);
  struct Case {
    S_CE_RAY ray;
    bool hit;
    Vec point, normal;
  };
  // With the centre at x = 10 the hull spans 7 to 13 in x: a ray from x = 0 enters at 7, and one
  // from the centre leaves at 13. The two misses pass above the top at y = 2 and start beyond 13.
  const Case cases[] = {
      {UnitRay(V(0, 0.5f, 0.2f), V(1, 0, 0)), true, {7, 0.5f, 0.2f, 1}, {-1, 0, 0, 0}},
      {UnitRay(V(10, 0.5f, 0), V(1, 0, 0)), true, {13, 0.5f, 0, 1}, {1, 0, 0, 0}},  // from inside
      {UnitRay(V(10, 0, 0), V(0, 0, 1)), true, {10, 0, 1, 1}, {0, 0, 1, 0}},
      {UnitRay(V(10, 5, 0), V(0, -1, 0)), true, {10, 2, 0, 1}, {0, 1, 0, 0}},
      {UnitRay(V(0, 5, 0), V(1, 0, 0)), false, {}, {}},
      {UnitRay(V(20, 0, 0), V(1, 0, 0)), false, {}, {}},
  };
  for (const Case& k : cases) {
    S_VECTOR4 p, n;
    ASSERT_EQ(hull->RayCast(&p, &n, &k.ray, nullptr) != 0, k.hit);
    if (!k.hit) continue;
    EXPECT_TRUE(VecClose(p, k.point));
    EXPECT_TRUE(VecClose(n, k.normal));
  }
}

TEST_F(ResourceCastTest, MeshNearestHitAndBackFaceCulling) {
  Shape two = blockfixtures::GridMesh(4);
  const Shape upper = blockfixtures::GridMesh(4);
  // Taken before the loop below adds vertices: it is the index at which the upper sheet's vertices
  // begin, and the upper faces are shifted by it.
  const auto base = static_cast<uint16_t>(two.vertices.size());
  for (auto v : upper.vertices) two.vertices.push_back({v[0], 1.0f, v[2]});
  for (auto f : upper.faces) {
    // The sums are promoted to int, and a braced list does not accept narrowing, hence the casts.
    two.faces.push_back({static_cast<uint16_t>(f[0] + base), static_cast<uint16_t>(f[1] + base),
                         static_cast<uint16_t>(f[2] + base)});
  }
  hxgl::S_CE_OBJECT* mesh = MeshObject(two);
  ASSERT_NE(mesh, nullptr);
  // The leading 1 turns culling on. The final 0 sets no length limit: the down ray below still
  // hits 4 units away with these options.
  const hxgl::S_CE_RAY_OPTIONS cull = {1, {0, 0, 0}, 0.0f};
  S_VECTOR4 p, n;
  const S_CE_RAY down = UnitRay(V(1.3f, 5, 2.6f), V(0, -1, 0));
  ASSERT_TRUE(mesh->RayCast(&p, &n, &down, nullptr));
  EXPECT_TRUE(VecClose(p, {1.3f, 1, 2.6f, 1}));
  EXPECT_TRUE(VecClose(n, {0, 1, 0, 0}));
  // From below the upper sheet's back faces: hit without culling, passed
  // through with it (and the lower sheet is behind the origin).
  const S_CE_RAY up = UnitRay(V(1.3f, 0.5f, 2.6f), V(0, 1, 0));
  ASSERT_TRUE(mesh->RayCast(&p, &n, &up, nullptr));
  EXPECT_TRUE(VecClose(p, {1.3f, 1, 2.6f, 1}));
  // The normal stays that of the face and is not turned towards the ray, so here it points the
  // same way as the ray.
  EXPECT_TRUE(VecClose(n, {0, 1, 0, 0}));
  EXPECT_FALSE(mesh->RayCast(&p, &n, &up, &cull));
  ASSERT_TRUE(mesh->RayCast(&p, &n, &down, &cull));
  EXPECT_TRUE(VecClose(p, {1.3f, 1, 2.6f, 1}));
}

// Compares the mesh cast with a plain loop over the triangles, which keeps the nearest hit and so
// gives the answer the tree must reproduce.
TEST_F(ResourceCastTest, MeshTreeWalkMatchesEveryTriangle) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> u(0.0f, 8.0f), h(-0.5f, 0.5f);
  Shape terrain = blockfixtures::GridMesh(8);
  // Uneven heights give neighbouring triangles different planes, so a hit on the wrong triangle
  // tends to show in the point.
  for (auto& v : terrain.vertices) v[1] = h(rng);
  hxgl::S_CE_OBJECT* mesh = MeshObject(terrain, 3, 3);
  ASSERT_NE(mesh, nullptr);
  const S_VECTOR4 c = V(-4, 1, 2, 1);
  mesh->SetShapeCenter(&c);  // the mesh's origin moves to c
  for (int n = 0; n < 300; ++n) {
    // Origins lie in x from -4 to 4 and z from 2 to 10, following the moved mesh. Their height of
    // 3 is above the highest possible vertex, 0.5 + 1 = 1.5.
    const S_CE_RAY ray = UnitRay(V(u(rng) - 4.0f, 3.0f, u(rng) + 2.0f), V(u(rng) - 4.0f, -4.0f, u(rng) - 4.0f));
    // Infinity stands for no hit and is compared with the cast's answer below.
    float best = INFINITY;
    S_VECTOR4 bestPoint = {};
    for (const auto& f : terrain.faces) {
      hxgl::S_PLANE_TRIANGLE tri;
      // Adds the centre c by hand, so -4, 1 and 2 here must change together with c.
      S_VECTOR4 a = V(terrain.vertices[f[0]][0] - 4, terrain.vertices[f[0]][1] + 1, terrain.vertices[f[0]][2] + 2);
      S_VECTOR4 b = V(terrain.vertices[f[1]][0] - 4, terrain.vertices[f[1]][1] + 1, terrain.vertices[f[1]][2] + 2);
      S_VECTOR4 d = V(terrain.vertices[f[2]][0] - 4, terrain.vertices[f[2]][1] + 1, terrain.vertices[f[2]][2] + 2);
      hxgl::TriangleSetWithPlane(&tri, &a, &b, &d);
      S_VECTOR4 p;
      if (!hxgl::IntersectRayTriangle(&p, &tri, &ray)) continue;
      const float dist = std::hypot(p.x - ray.origin.x, p.y - ray.origin.y, p.z - ray.origin.z);
      // The comma keeps both assignments under the if, so the distance and its point stay a pair.
      if (dist < best) best = dist, bestPoint = p;
    }
    S_VECTOR4 p, nrm;
    const bool hit = mesh->RayCast(&p, &nrm, &ray, nullptr) != 0;
    ASSERT_EQ(hit, best < INFINITY) << n;
    if (hit) {
      // Only the point is compared: on a shared edge two triangles can give the same point with
      // different normals.
      EXPECT_TRUE(VecClose(p, {bestPoint.x, bestPoint.y, bestPoint.z, 1}, 1e-3f)) << n;
    }
  }
}

TEST_F(ResourceCastTest, HeightFieldMissesLimitsAndSlopes) {
  // 8 x 8 cells of size 2 on the slope y = 0.25 x + 1, moved by the offsets.
  hxgl::CHeightFieldResource* f = Field(datawriters::BuildHeightMap(
      8, 8, 2.0f, [](int i, int) { return 0.25f * (2.0f * i) + 1.0f; },
      [](int i, int j) { return (i + j) % 2 == 0; }));
  ASSERT_NE(f, nullptr);
  f->offsetX = 4.0f;  // world x = local x - 4
  // Made after the offset is set. The 8 cells of size 2 now span x from -4 to 12 in the world.
  const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(f);
  hxgl::S_CE_OBJECT* field = Keep(system_->CreateHeightField(&data));
  ASSERT_NE(field, nullptr);
  S_VECTOR4 p, n;
  // From above the bounds, straight down: a hit on the slope.
  const S_CE_RAY down = UnitRay(V(3.3f, 20, 7.1f), V(0, -1, 0));
  ASSERT_TRUE(field->RayCast(&p, &n, &down, nullptr));
  // World x 3.3 is local 7.3, so the height is 0.25 * 7.3 + 1 = 2.825.
  EXPECT_NEAR(p.y, 0.25f * (3.3f + 4.0f) + 1.0f, 1e-4f);
  EXPECT_NEAR(p.y, hxgl::GetHeightAt(f, p.x, p.z), 1e-4f);
  // A slope of 0.25 along x has the upward normal (-0.25, 1, 0), whose length is sqrt(0.0625 + 1).
  const float len = std::sqrt(0.0625f + 1.0f);
  EXPECT_TRUE(VecClose(n, {-0.25f / len, 1.0f / len, 0, 0}));
  // A slanting ray: the hit lies on the surface.
  const S_CE_RAY slant = UnitRay(V(-4, 10, 1), V(1, -0.6f, 0.4f));
  ASSERT_TRUE(field->RayCast(&p, &n, &slant, nullptr));
  EXPECT_NEAR(p.y, hxgl::GetHeightAt(f, p.x, p.z), 1e-3f);
  // Above the surface to the exit: no hit.
  const S_CE_RAY over = UnitRay(V(-4, 6, 3), V(1, 0.05f, 0.2f));
  // The ray climbs 0.05 per unit of x and the slope 0.25, so they would meet only at x = 21. At
  // the grid's edge, x = 12, the ray is at 6.8 and the surface at 5.
  EXPECT_FALSE(field->RayCast(&p, &n, &over, nullptr));
  // A length limit short of the surface: no hit; long enough: the hit.
  const S_CE_RAY fromInside = UnitRay(V(0, 3.5f, 5), V(0, -1, 0));  // surface at y 2
  // The surface is 3.5 - 2 = 1.5 below the origin, so the limits 1.0 and 1.6 fall on either side
  // of it.
  const hxgl::S_CE_RAY_OPTIONS shortLimit = {0, {0, 0, 0}, 1.0f};
  const hxgl::S_CE_RAY_OPTIONS longLimit = {0, {0, 0, 0}, 1.6f};
  EXPECT_FALSE(field->RayCast(&p, &n, &fromInside, &shortLimit));
  ASSERT_TRUE(field->RayCast(&p, &n, &fromInside, &longLimit));
  EXPECT_NEAR(p.y, 2.0f, 1e-4f);
  // Beside the grid: nothing.
  const S_CE_RAY beside = UnitRay(V(30, 20, 5), V(0, -1, 0));
  EXPECT_FALSE(field->RayCast(&p, &n, &beside, nullptr));
}

TEST_F(ResourceCastTest, WorldQueryFindsStageGeometry) {
  hxgl::S_CE_WORLD* world = hxgl::S_CE_WORLD::Create(system_, nullptr);
  ASSERT_NE(world, nullptr);
  hxgl::S_CE_OBJECT* mesh = MeshObject(blockfixtures::GridMesh(16, 4.0f));
  ASSERT_NE(mesh, nullptr);
  // The cube spans y from 0 to 2 and stands on the sheet, so a ray down through it has both
  // objects in its path.
  hxgl::S_CE_OBJECT* hull = HullObject(blockfixtures::BoxHull({1, 1, 1}, {20, 1, 20}));
  ASSERT_NE(hull, nullptr);
  ASSERT_TRUE(world->AddObject(mesh));
  ASSERT_TRUE(world->AddObject(hull));
  // Runs after both objects are added and before the first cast through the broad phase.
  ASSERT_TRUE(world->Update());
  hxgl::S_CE_RAY_QUERY q = {};
  q.origin = V(20.5f, 10, 20.5f, 1);
  q.direction = V(0, -1, 0);
  q.length = 50;
  // The hull's top is 8 units down and the sheet 10, both within the length of 50, so the nearer
  // hull must win.
  EXPECT_EQ(world->CastRay(&q, world->broadPhase), hull);
  // The walk starts where the ray enters the bounds, 0.001 above the hull
  // (its bounds' margin), which counts as on its face.
  EXPECT_TRUE(VecClose(q.hitPoint, {20.5f, 2, 20.5f, 1}, 2e-3f));
  // Only the origin changes; direction and length carry over. This spot is outside the cube,
  // leaving just the sheet to hit.
  q.origin = V(40.5f, 10, 30.5f, 1);
  EXPECT_EQ(world->CastRay(&q, world->broadPhase), mesh);
  EXPECT_TRUE(VecClose(q.hitPoint, {40.5f, 0, 30.5f, 1}));
  // The fixture does not track the world, so the test releases it itself, before TearDown releases
  // the resources.
  world->Release();
}

}  // namespace
