/*
 * Checks the queries that pair tests put to convex hulls and triangle meshes: support points and
 * faces, containment, closest points, bounds and half-space tests. Shapes are written into byte
 * blocks, made into reference-counted resources and placed by a record of matrix, scale and
 * resource pointer, or by a collision object that takes an orientation and a centre. Random
 * directions are compared with a full scan over the vertices, and the other cases with numbers
 * worked out by hand. Queries run in the shape's own frame, so many checks are about carrying
 * input in and results out.
 */
#include "engine/collision/pairs/hull_mesh_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/plane_tests.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"

namespace {

using blockfixtures::Shape;
using datawriters::Float3;
using hxgl::CConvexHull;
using hxgl::CTriangleMesh;
using hxgl::S_VECTOR4;

// Leaves w out, so the same helper serves points, directions and the vector part of a quaternion.
// The quaternion checks add the product of the w components themselves.
float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Holds one reference to each hull and mesh the tests make, in a single list of their common base
// type. The generator has a fixed seed, so a failing random case comes back on the next run.
class ServicesTest : public CollisionFixture {
 protected:
  void TearDown() override {
    // Drops only the fixture's own reference, ahead of the base teardown. An object made from a
    // hull holds another one, as the count of 2 in ConvexObjectPlacementAndBounds shows, so this
    // does not free a hull from under a live object.
    for (hxgl::CCollisionBlock* b : blocks_) b->Release();
    CollisionFixture::TearDown();
  }
  CConvexHull* Hull(const Shape& s, bool faceOctants = true) {
    const std::vector<uint8_t> block = blockfixtures::HullBlock(s, faceOctants);
    CConvexHull* hull = hxgl::MakeHullResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
    // A failed build returns null and is kept out of the list that teardown releases; the tests
    // assert on the result themselves.
    if (hull != nullptr) blocks_.push_back(hull);
    return hull;
  }
  CTriangleMesh* Mesh(const Shape& s, uint32_t leaf, uint32_t fanout) {
    const std::vector<uint8_t> block = blockfixtures::MeshBlock(s, leaf, fanout);
    CTriangleMesh* mesh = hxgl::MakeMeshResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
    if (mesh != nullptr) blocks_.push_back(mesh);
    return mesh;
  }
  static hxgl::S_CE_CONVEX_DATA Placed(CConvexHull* hull) {
    // Starts from all zeros, so the loop only has to set the diagonal to get an identity
    // placement. The record takes no reference and is valid only while blocks_ holds the hull.
    hxgl::S_CE_CONVEX_DATA d = {};
    for (int r = 0; r < 4; ++r) d.matrix[r][r] = 1.0f;
    d.scale = 1.0f;
    d.hull = hull;
    return d;
  }
  // A triangle with unit normal n: c, c + t1, c + t2 with t1, t2 unit and
  // t1 x t2 = n.
  static void AddFace(Shape* s, Float3 c, Float3 n) {
    // The helper axis must not run along n, or the cross product below would have no length to
    // divide by. With n = (0, 1, 0) it is +x, giving t1 = (0, 0, -1) and t2 = (-1, 0, 0), whose
    // cross product is n again.
    const Float3 ref = std::fabs(n[0]) < 0.9f ? Float3{1, 0, 0} : Float3{0, 0, 1};
    Float3 t1 = {n[1] * ref[2] - n[2] * ref[1], n[2] * ref[0] - n[0] * ref[2], n[0] * ref[1] - n[1] * ref[0]};
    const float l = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
    t1 = {t1[0] / l, t1[1] / l, t1[2] / l};
    const Float3 t2 = {n[1] * t1[2] - n[2] * t1[1], n[2] * t1[0] - n[0] * t1[2], n[0] * t1[1] - n[1] * t1[0]};
    // Each face gets three vertices of its own, so no two faces share an index.
    // SupportFacesTiesAndTolerances relies on that to tell faces apart. The indices are 16 bits
    // wide, which bounds the vertex count.
    const auto base = static_cast<uint16_t>(s->vertices.size());
    s->vertices.push_back(c);
    s->vertices.push_back({c[0] + t1[0], c[1] + t1[1], c[2] + t1[2]});
    s->vertices.push_back({c[0] + t2[0], c[1] + t2[1], c[2] + t2[2]});
    s->faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
  }
  static Float3 Tilted(float dropFromOne) {
    // A unit normal whose y is 1 - dropFromOne, leaning towards -x.
    const float y = 1.0f - dropFromOne;
    // The square root keeps the length at 1. A drop of 0.005 gives y = 0.995 and x of about -0.1.
    // Against the direction +y the face scores exactly its y, so the drop is the amount by which
    // it misses the best score.
    return {-std::sqrt(1.0f - y * y), y, 0.0f};
  }

  std::vector<hxgl::CCollisionBlock*> blocks_;
  std::mt19937 rng_{1234};
};

TEST_F(ServicesTest, OctantSupportVertexMatchesAFullScan) {
  std::normal_distribution<float> g(0.0f, 1.0f);
  Shape cloud;
  // The differing factors stretch the cloud along x and flatten it along z, so the octants are not
  // mirror images of one another.
  for (int k = 0; k < 200; ++k) cloud.vertices.push_back({g(rng_) * 2.0f, g(rng_), g(rng_) * 0.5f});
  // The search only looks at vertices; this single face merely gives the shape a face list.
  cloud.faces.push_back({0, 1, 2});
  CConvexHull* hull = Hull(cloud);
  ASSERT_NE(hull, nullptr);
  const hxgl::S_CE_CONVEX_DATA data = Placed(hull);
  for (int n = 0; n < 1000; ++n) {
    S_VECTOR4 dir = {g(rng_), g(rng_), g(rng_), 0.0f};
    // With y at zero the direction belongs to neither side of that axis, so whichever octant is
    // picked must still list the best vertex.
    if (n % 10 == 0) dir.y = 0.0f;  // on an octant boundary
    float best = -INFINITY;
    for (uint32_t k = 0; k < hull->VertexCount(); ++k) best = std::fmax(best, Dot3(hull->Vertex(k), dir));
    S_VECTOR4 got;
    hxgl::GetHullSupportVertex(&data, &got, &dir);
    // Compares scores and not vertices, because two vertices may tie. Equality can be exact since
    // both sides run Dot3 on the hull's stored vertices.
    EXPECT_EQ(Dot3(got, dir), best) << n;
  }
  // The lists are real restrictions, not every vertex.
  EXPECT_LT(hull->VertexOctant(0).count, hull->VertexCount());
}

TEST_F(ServicesTest, SupportFacesTiesAndTolerances) {
  const float tiny = hxgl::kCeTiny;
  struct Case {
    const char* name;
    std::vector<float> drops;  // each face's 1 - n.y, in list order
    bool ok;
    int count;
    int firstFace;
  };
  // The faces are scored in list order. A score within tiny of the best joins it, and one better
  // by more than eps starts the list over. Between the two, as with 5e-4, a better face is passed
  // over and face 0 stays. Seven faces fit; the eighth turns the result to false while the count
  // still reads 8.
  const Case cases[] = {
      {"tie within tiny keeps both", {0.0f, tiny * 0.5f}, true, 2, 0},
      {"better by less than eps is ignored", {5e-4f, 0.0f}, true, 1, 0},
      {"better by more than eps restarts", {5e-3f, 0.0f}, true, 1, 1},
      {"seven equal faces", std::vector<float>(7, 0.0f), true, 7, 0},
      {"eight equal faces fail", std::vector<float>(8, 0.0f), false, 8, 0},
  };
  for (const Case& c : cases) {
    Shape s;
    for (size_t f = 0; f < c.drops.size(); ++f) AddFace(&s, {-0.1f * f, 0.5f, -0.2f}, Tilted(c.drops[f]));
    CConvexHull* hull = Hull(s);
    ASSERT_NE(hull, nullptr) << c.name;
    hxgl::S_CE_HULLFACES record = {};
    record.dir = {0, 1, 0, 0};
    // The caller has to seed the record: with the best score this low the first face is sure to
    // take over, and the zeroed count starts the list empty.
    record.best = -hxgl::kCeHuge;
    EXPECT_EQ(hxgl::GetHullSupportFaces(&record, &record.dir, hull), c.ok) << c.name;
    EXPECT_EQ(record.count, c.count) << c.name;
    // AddFace shares no vertices between faces, so the first index is enough to name the face.
    EXPECT_EQ(record.faces[0].index[0], hull->Face(c.firstFace).index[0]) << c.name;
  }
}

TEST_F(ServicesTest, CubeHullFeatureContainmentAndClosestPoint) {
  CConvexHull* hull = Hull(blockfixtures::BoxHull({1, 1, 1}));
  ASSERT_NE(hull, nullptr);
  hxgl::S_CE_CONVEX_DATA data = Placed(hull);
  // The support faces are found in the hull's own frame without this move; it matters only once
  // the feature's points are taken to the world.
  data.matrix[3][0] = 5.0f;  // placed at x = 5
  hxgl::S_CE_HULLFACES record = {};
  record.dir = {0, 1, 0, 0};
  record.best = -hxgl::kCeHuge;
  ASSERT_TRUE(hxgl::GetHullSupportFaces(&record, &record.dir, hull));
  // The top of the cube is two triangles with equal normals. Their six corners include two shared
  // ones, which is why the feature below has four points and not six.
  EXPECT_EQ(record.count, 2);
  hxgl::S_CE_FEATURE feature;
  hxgl::GetHullSupportFeature(&record, &feature, &data);
  ASSERT_EQ(feature.count, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(feature.point[k].y, 1.0f);
    // The corners lie at x = 4 and x = 6. Together with the pairwise check further down, these
    // distances leave only the four distinct corners of the top face.
    EXPECT_EQ(std::fabs(feature.point[k].x - 5.0f), 1.0f);
    EXPECT_EQ(std::fabs(feature.point[k].z), 1.0f);
    EXPECT_EQ(feature.point[k].w, 0.0f);
  }
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) EXPECT_FALSE(VecEq(feature.point[a], {feature.point[b].x, feature.point[b].y, feature.point[b].z, 0}));
  }
  // Containment, by the octant's faces and by all faces.
  const S_VECTOR4 points[] = {V(0.5f, 0.5f, 0.5f), V(-0.9f, 0.2f, -0.3f), V(1, 0, 0),
                              V(1.5f, 0, 0),       V(-0.2f, -1.2f, 0.1f), V(0.9f, 0.9f, 1.01f)};
  // A point on a face, like (1, 0, 0), counts as inside, while the last point is outside by only
  // 0.01 in z.
  const bool inside[] = {true, true, true, false, false, false};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(hxgl::HullContainsAll(&points[k], hull), inside[k]) << k;
    EXPECT_EQ(hxgl::HullContainsOctant(&points[k], hull), inside[k]) << k;
  }
  // Closest point from outside, query given in world space.
  const S_VECTOR4 query = V(8, 0.2f, 0.1f, 1);
  for (bool octant : {false, true}) {
    hxgl::S_CE_HULLPOINT closest;
    hxgl::BeginHullClosestPoint(&closest, &data, &query);
    // The query is moved into the hull's frame, 8 - 5 = 3, and its w cleared. The results stay in
    // that frame: the closest point is on the face x = 1, and the squared distance is 2 * 2 = 4.
    EXPECT_TRUE(VecEq(closest.query, {3, 0.2f, 0.1f, 0}));
    if (octant) {
      hxgl::HullClosestPointOctant(&closest, hull);
    } else {
      hxgl::HullClosestPointAll(&closest, hull);
    }
    EXPECT_NEAR(closest.point.x, 1.0f, 1e-5f);
    EXPECT_NEAR(closest.point.y, 0.2f, 1e-5f);
    EXPECT_NEAR(closest.point.z, 0.1f, 1e-5f);
    EXPECT_NEAR(closest.distSq, 4.0f, 1e-4f);
    // Either triangle of the square face may win, so only a valid index is asked for.
    EXPECT_GE(closest.face, 0);
  }
}

TEST_F(ServicesTest, MeshSupportSearchMatchesAFullScan) {
  std::uniform_real_distribution<float> u(-10.0f, 10.0f);
  Shape cloud;
  for (int k = 0; k < 96; ++k) cloud.vertices.push_back({u(rng_), u(rng_) * 0.3f, u(rng_)});
  for (int t = 0; t < 32; ++t) {
    // Each triangle takes the next three vertices, so all 96 belong to a triangle and a scan over
    // the whole cloud is a fair reference for the mesh search.
    cloud.faces.push_back({static_cast<uint16_t>(3 * t), static_cast<uint16_t>(3 * t + 1),
                           static_cast<uint16_t>(3 * t + 2)});
  }
  // Two levels (root and leaves), then three.
  for (const auto& layout : {std::pair<uint32_t, uint32_t>{4, 8}, {2, 4}}) {
    CTriangleMesh* mesh = Mesh(cloud, layout.first, layout.second);
    ASSERT_NE(mesh, nullptr);
    hxgl::S_CE_MESH_DATA data = {};
    hxgl::S_MATRIX44 m;
    // A quaternion holds half the angle, so this is a turn of 0.8 radians about y.
    const S_VECTOR4 q = V(0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f));
    const S_VECTOR4 t = V(3, -2, 1);
    hxgl::MatrixFromQuatTrans(&m, &q, &t);
    hxgl::SetShapeMatrix(data.matrix, m);
    data.scale = 1.0f;
    data.mesh = mesh;
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (int n = 0; n < 200; ++n) {
      const S_VECTOR4 dir = V(g(rng_), g(rng_), g(rng_));
      float best = -INFINITY;
      for (const Float3& v : cloud.vertices) {
        S_VECTOR4 world;
        const S_VECTOR4 local = V(v[0], v[1], v[2], 1);
        // The reference is taken in world space after moving every vertex, whereas the search gets
        // a world direction and has to bring it into the mesh's frame. An error in that step would
        // show up as a lower score.
        hxgl::TransformPoint(&m, &local, &world);
        best = std::fmax(best, Dot3(world, dir));
      }
      S_VECTOR4 got;
      hxgl::S_PLANE_TRIANGLE tri;
      hxgl::GetMeshSupportPointAndTriangle(&data, &dir, &got, &tri);
      EXPECT_NEAR(Dot3(got, dir), best, 1e-3f) << n;
      EXPECT_EQ(got.w, 0.0f);
      // The triangle, in the mesh frame, holds the vertex.
      hxgl::S_MATRIX44 inverse;
      // The support point comes back in world space but the triangle in the mesh's frame, so the
      // point is moved back before the two are compared.
      hxgl::MatrixInverseAffine(&m, &inverse);
      S_VECTOR4 local;
      hxgl::TransformPoint(&inverse, &got, &local);
      bool holds = false;
      // Any of the three corners may be the support vertex; the order within the triangle is left
      // open.
      for (const S_VECTOR4& v : tri.vertex) {
        holds = holds || (std::fabs(v.x - local.x) < 1e-3f && std::fabs(v.y - local.y) < 1e-3f &&
                          std::fabs(v.z - local.z) < 1e-3f);
      }
      EXPECT_TRUE(holds) << n;
    }
  }
}

TEST_F(ServicesTest, WindingFlagFlipsThePlane) {
  CTriangleMesh* mesh = Mesh(blockfixtures::GridMesh(1), 2, 2);
  ASSERT_NE(mesh, nullptr);
  const hxgl::S_CE_INDEX_TRIPLE triple = mesh->Triangle(0);
  hxgl::S_PLANE_TRIANGLE plain, flipped;
  hxgl::GetMeshTriangle(mesh, &triple, &plain, 0);
  // The flag exchanges vertices 1 and 2. That reverses the cross product of the edges, so the
  // plane's normal turns from +y to -y while the triangle covers the same area.
  hxgl::GetMeshTriangle(mesh, &triple, &flipped, 1);
  EXPECT_TRUE(VecEq(plain.plane, {0, 1, 0, 0}));
  EXPECT_TRUE(VecEq(flipped.plane, {0, -1, 0, 0}));
  EXPECT_TRUE(VecEq(flipped.vertex[1], {plain.vertex[2].x, plain.vertex[2].y, plain.vertex[2].z, 0}));
}

TEST_F(ServicesTest, ConvexObjectPlacementAndBounds) {
  CConvexHull* hull = Hull(blockfixtures::BoxHull({1, 2, 3}));
  ASSERT_NE(hull, nullptr);
  hxgl::S_CE_OBJECT* object = Keep(system_->CreateConvex(hull));
  ASSERT_NE(object, nullptr);
  // One reference belongs to the fixture's list and the other to the new object.
  EXPECT_EQ(hull->GetRefCount(), 2);
  hxgl::S_CE_AABB box;
  object->GetBounds(&box);
  // The bounds are wider than the hull by a factor of 1.001, so the half extents 1 and 3 come out
  // as 1.001 and 3.003.
  EXPECT_NEAR(box.max.x, 1.001f, 1e-5f);
  EXPECT_NEAR(box.min.z, -3.003f, 1e-5f);
  // A quarter turn about y swaps the x and z extents; the centre moves.
  const S_VECTOR4 q = V(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
  const S_VECTOR4 c = V(10, 0, -5, 1);
  object->SetOrientation(&q);
  object->SetShapeCenter(&c);
  object->GetBounds(&box);
  EXPECT_NEAR(box.max.x, 10 + 3.003f, 1e-4f);
  EXPECT_NEAR(box.max.z, -5 + 1.001f, 1e-4f);
  S_VECTOR4 got;
  hxgl::GetShapeOrientation(&got, object->data.convex.matrix, object->data.convex.scale);
  // A quaternion and its negative describe the same turn, so the absolute value of the dot product
  // is compared with 1.
  EXPECT_NEAR(std::fabs(Dot3(got, q) + got.w * q.w), 1.0f, 1e-5f);
  object->GetShapeCenter(&got);
  EXPECT_TRUE(VecEq(got, {10, 0, -5, 1}));
}

// A world matrix of a quarter turn about y, scale 2 and a move to
// (10, 0, -5): the orientation drops the scale, the bounds grow with it,
// and world directions shrink by it on the way into the shape's frame.
TEST_F(ServicesTest, ScaledPlacementTurnsBoundsAndDirections) {
  CConvexHull* hull = Hull(blockfixtures::BoxHull({1, 2, 3}));
  CTriangleMesh* mesh = Mesh(blockfixtures::GridMesh(2), 2, 2);
  ASSERT_NE(hull, nullptr);
  ASSERT_NE(mesh, nullptr);
  // Local x goes to world -z, local z to world +x.
  const float m[4][4] = {{0, 0, -2, 0}, {0, 2, 0, 0}, {2, 0, 0, 0}, {10, 0, -5, 1}};
  hxgl::S_CE_CONVEX_DATA convex = Placed(hull);
  std::memcpy(convex.matrix, m, sizeof(m));
  // The scale is kept beside the matrix as well as in the length of its rows, so the two have to
  // agree. GetShapeOrientation is given both and needs the scale to get back to a pure turn.
  convex.scale = 2.0f;
  hxgl::S_CE_MESH_DATA sheet = {};
  std::memcpy(sheet.matrix, m, sizeof(m));
  sheet.scale = 2.0f;
  sheet.mesh = mesh;

  S_VECTOR4 q;
  const S_VECTOR4 quarter = V(0, std::sqrt(0.5f), 0, std::sqrt(0.5f));
  hxgl::GetShapeOrientation(&q, convex.matrix, convex.scale);
  EXPECT_NEAR(std::fabs(Dot3(q, quarter) + q.w * quarter.w), 1.0f, 1e-5f);

  // The hull's local half extents 1, 2, 3 widened by 1.001, doubled, x and
  // z exchanged.
  hxgl::S_CE_AABB bounds;
  hxgl::GetHullWorldBounds(&convex, &bounds);
  // Passing the result's own w as the expected value leaves w out of the comparison.
  EXPECT_TRUE(VecClose(bounds.max, {10 + 6.006f, 4.004f, -5 + 2.002f, bounds.max.w}, 1e-4f));
  EXPECT_TRUE(VecClose(bounds.min, {10 - 6.006f, -4.004f, -5 - 2.002f, bounds.min.w}, 1e-4f));
  S_VECTOR4 half;
  hxgl::GetHullHalfExtents(&convex, &half);
  EXPECT_TRUE(VecClose(half, {6.006f, 4.004f, 2.002f, 0}, 1e-4f));
  // Setting half extents keeps the centre.
  const S_VECTOR4 one = V(1, 1, 1);
  // The centre stays at (10, 0, -5), so unit half extents give a top corner of (11, 1, -4).
  hxgl::SetBoundsHalfExtents(&bounds, &one);
  EXPECT_TRUE(VecClose(bounds.max, {11, 1, -4, bounds.max.w}, 1e-4f));
  EXPECT_TRUE(VecClose(bounds.min, {9, -1, -6, bounds.min.w}, 1e-4f));

  // The mesh's bounds are its root box moved the same way.
  const hxgl::S_CE_MESH_NODE root = mesh->Node(mesh->RootOffset());
  hxgl::GetMeshWorldBounds(&sheet, &bounds);
  EXPECT_NEAR(bounds.max.x, 10 + 2 * root.max.z, 1e-4f);
  EXPECT_NEAR(bounds.min.x, 10 + 2 * root.min.z, 1e-4f);
  // Local x runs towards world -z, so the ends trade places: the largest world z comes from the
  // smallest local x.
  EXPECT_NEAR(bounds.max.z, -5 - 2 * root.min.x, 1e-4f);
  EXPECT_NEAR(bounds.min.z, -5 - 2 * root.max.x, 1e-4f);

  // World +x is local +z at half the length; no translation on directions.
  const S_VECTOR4 east = V(1, 0, 0);
  S_VECTOR4 local;
  hxgl::ShapeDirectionToLocal(convex.matrix, &east, &local);
  EXPECT_TRUE(VecClose(local, {0, 0, 0.5f, 0}, 1e-6f));
  hxgl::ShapeDirectionToLocal(sheet.matrix, &east, &local);
  EXPECT_TRUE(VecClose(local, {0, 0, 0.5f, 0}, 1e-6f));
  // The mesh's support vertex along world +x: local z = 2, moved back.
  S_VECTOR4 support;
  hxgl::GetMeshSupportPoint(&sheet, &east, &support);
  // 10 + 2 * 2 = 14, the move plus the scaled local z.
  EXPECT_NEAR(support.x, 14.0f, 1e-5f);
  EXPECT_EQ(support.w, 0.0f);
}

// The hull and the mesh sink into a half-space by their support point
// along -n, found in their own frame.
TEST_F(ServicesTest, HullAndMeshAgainstAPlane) {
  CConvexHull* hull = Hull(blockfixtures::BoxHull({1, 1, 1}));
  ASSERT_NE(hull, nullptr);
  hxgl::S_CE_OBJECT* box = Keep(system_->CreateConvex(hull));
  ASSERT_NE(box, nullptr);
  const S_VECTOR4 q = V(0, std::sin(0.3f), 0, std::cos(0.3f));  // about y: the bottom stays flat
  const S_VECTOR4 at = V(0, 3, 0, 1);
  box->SetOrientation(&q);
  box->SetShapeCenter(&at);
  const S_VECTOR4 below = V(0, 1, 0, -2.5f);  // inside: y <= 2.5
  S_VECTOR4 onShape, onPlane, n;
  EXPECT_TRUE(hxgl::OverlapConvexPlane(&box->data.convex, &below));
  ASSERT_TRUE(hxgl::PushOutConvexPlane(&onShape, &onPlane, &box->data.convex, &below, &n));
  // The cube's centre is at y = 3 and its half height is 1, so the lowest point is at 2, half a
  // unit below the plane. The 1.001 widening of the bounds plays no part here.
  EXPECT_NEAR(onShape.y, 2.0f, 1e-5f);
  EXPECT_NEAR(onPlane.y, 2.5f, 1e-5f);
  // The point on the plane is the support point moved along the plane's normal, so x does not
  // change.
  EXPECT_NEAR(onShape.x, onPlane.x, 1e-6f);
  EXPECT_EQ(onShape.w, 1.0f);
  EXPECT_TRUE(VecEq(n, {0, 1, 0, 0}));
  // This half-space ends at y = 1.5, half a unit below the cube's lowest point.
  const S_VECTOR4 lower = V(0, 1, 0, -1.5f);
  EXPECT_FALSE(hxgl::OverlapConvexPlane(&box->data.convex, &lower));
  EXPECT_FALSE(hxgl::PushOutConvexPlane(&onShape, &onPlane, &box->data.convex, &lower, nullptr));

  CTriangleMesh* mesh = Mesh(blockfixtures::GridMesh(3), 2, 2);
  ASSERT_NE(mesh, nullptr);
  hxgl::S_CE_OBJECT* sheet = Keep(system_->CreateMesh(mesh));
  ASSERT_NE(sheet, nullptr);
  const S_VECTOR4 up = V(0, 1, 0, 1);
  sheet->SetShapeCenter(&up);
  // A plane tilted towards -x: the deepest vertex is at x = 3.
  const float k = std::sqrt(0.5f);
  // The sheet lies at y = 1, so its deepest point (3, 1) is the square root of 2 inside. Moving it
  // out along the normal gives (2, 2), which is on y = x.
  const S_VECTOR4 tilted = V(-k, k, 0, 0.0f);  // inside: y <= x
  ASSERT_TRUE(hxgl::PushOutMeshPlane(&onShape, &onPlane, &sheet->data.mesh, &tilted, nullptr));
  EXPECT_NEAR(onShape.x, 3.0f, 1e-5f);
  EXPECT_NEAR(onShape.y, 1.0f, 1e-5f);
  EXPECT_NEAR(onPlane.x - onPlane.y, 0.0f, 1e-5f);
  // The sheet at y = 1 lies 1.5 above this half-space, so there is nothing to push out.
  const S_VECTOR4 under = V(0, 1, 0, 0.5f);  // inside: y <= -0.5
  EXPECT_FALSE(hxgl::PushOutMeshPlane(&onShape, &onPlane, &sheet->data.mesh, &under, nullptr));
}

}  // namespace
