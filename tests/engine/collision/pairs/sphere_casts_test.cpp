#include "engine/collision/pairs/sphere_casts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"
#include "tools/data_writers/height_map_writer.h"

namespace {

using blockfixtures::Shape;
using hxgl::S_CE_OBJECT;
using hxgl::S_CE_SPHERE_CAST;
using hxgl::S_CE_SPHERE_HIT;
using hxgl::S_VECTOR4;

S_CE_SPHERE_CAST Cast(S_VECTOR4 o, S_VECTOR4 d, float length, float radius, bool skipLeaving = false) {
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {V(o.x, o.y, o.z, 1), V(d.x / len, d.y / len, d.z / len), length, radius,
          static_cast<uint8_t>(skipLeaving ? 1 : 0)};
}

Vec Unit(float x, float y, float z) {
  const float len = std::sqrt(x * x + y * y + z * z);
  return {x / len, y / len, z / len, 0.0f};
}

class SphereCastTest : public CollisionFixture {
 protected:
  void TearDown() override {
    for (hxgl::CCollisionBlock* b : blocks_) b->Release();
    for (hxgl::CHeightFieldResource* f : fields_) f->Release();
    CollisionFixture::TearDown();
  }
  S_CE_OBJECT* Box(S_VECTOR4 centre, S_VECTOR4 x, S_VECTOR4 y, S_VECTOR4 z, S_VECTOR4 half) {
    const hxgl::S_ORIENTED_BOX data = {centre, x, y, z, half};
    return Keep(system_->CreateBox(&data));
  }
  S_CE_OBJECT* Capsule(S_VECTOR4 centre, S_VECTOR4 axis, float h, float r) {
    const hxgl::S_CE_CAPSULE data = {centre, axis, h, r};
    return Keep(system_->CreateCapsule(&data));
  }
  S_CE_OBJECT* PlacedCylinder(S_VECTOR4 centre, S_VECTOR4 axis, float h, float r) {
    const hxgl::S_CE_CYLINDER data = {centre, axis, h, r};
    return Keep(system_->CreateCylinder(&data));
  }
  S_CE_OBJECT* HullObject(const Shape& s) {
    const std::vector<uint8_t> b = blockfixtures::HullBlock(s);
    hxgl::CConvexHull* hull = hxgl::MakeHullResource(b.data(), static_cast<uint32_t>(b.size()), &allocator_);
    if (hull == nullptr) return nullptr;
    blocks_.push_back(hull);
    return Keep(system_->CreateConvex(hull));
  }
  S_CE_OBJECT* MeshObject(const Shape& s) {
    const std::vector<uint8_t> b = blockfixtures::MeshBlock(s, 3, 3);
    hxgl::CTriangleMesh* mesh = hxgl::MakeMeshResource(b.data(), static_cast<uint32_t>(b.size()), &allocator_);
    if (mesh == nullptr) return nullptr;
    blocks_.push_back(mesh);
    return Keep(system_->CreateMesh(mesh));
  }
  // 8 x 8 cells of size 2 on the slope y = 0.25 x + 1.
  S_CE_OBJECT* SlopeField() {
    const std::vector<uint8_t> map = datawriters::BuildHeightMap(
        8, 8, 2.0f, [](int i, int) { return 0.25f * (2.0f * i) + 1.0f; },
        [](int i, int j) { return (i + j) % 2 == 0; });
    hxgl::CByteArrayInputStream stream;
    stream.Open(map.data(), static_cast<uint32_t>(map.size()));
    hxgl::CHeightFieldResource* f = hxgl::LoadHeightField(&stream, &allocator_);
    if (f == nullptr) return nullptr;
    fields_.push_back(f);
    const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(f);
    return Keep(system_->CreateHeightField(&data));
  }

  // A hull or mesh object's world matrix made scale s (turned a quarter
  // about y when asked: local x to world -z, local z to world x) with the
  // origin at x 10. Only the casts read it here, so the bounds are left.
  static S_CE_OBJECT* Placed(S_CE_OBJECT* object, float s, bool turned) {
    if (object == nullptr) return nullptr;
    float(&m)[4][4] = object->shapeType == hxgl::CE_SHAPE_MESH ? object->data.mesh.matrix : object->data.convex.matrix;
    blockfixtures::PlacedMatrix(m, 10, 0, 0);
    m[0][0] = m[1][1] = m[2][2] = s;
    if (turned) {
      m[0][0] = 0;
      m[0][2] = -s;
      m[2][2] = 0;
      m[2][0] = s;
    }
    if (object->shapeType == hxgl::CE_SHAPE_MESH) {
      object->data.mesh.scale = s;
    } else {
      object->data.convex.scale = s;
    }
    return object;
  }

  std::vector<hxgl::CCollisionBlock*> blocks_;
  std::vector<hxgl::CHeightFieldResource*> fields_;
};

// One cast per shape kind with its answer worked out by hand: the
// distance the centre moves and the normal at the touch (from the touched
// point towards the centre, so the touched point lies one radius from the
// centre against the normal). The grazing cases touch with the sphere's
// side only: the centre line passes the shape.
TEST_F(SphereCastTest, DistanceAndNormalMatchTheAnalyticAnswerForEveryShape) {
  const float capsuleX = 10.0f - std::sqrt(3.75f);
  const float slope = std::sqrt(1.0625f);
  struct Case {
    const char* name;
    std::function<S_CE_OBJECT*()> make;
    S_VECTOR4 origin;
    S_VECTOR4 dir;
    float radius;
    float distance;
    Vec normal;
  };
  const Case cases[] = {
      {"sphere head-on", [&] { return Sphere(10, 0, 0, 2); }, V(0, 0, 0), V(1, 0, 0), 1, 7, {-1, 0, 0, 0}},
      {"sphere grazed", [&] { return Sphere(10, 0, 0, 2); }, V(0, 2.5f, 0), V(1, 0, 0), 1, 10 - std::sqrt(9 - 6.25f),
       Unit(-std::sqrt(2.75f), 2.5f, 0)},
      {"box face", [&] { return Box(V(10, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)); }, V(0, 0.5f, 0),
       V(1, 0, 0), 1, 8, {-1, 0, 0, 0}},
      {"box edge grazed", [&] { return Box(V(10, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)); },
       V(0, 1.5f, 0), V(1, 0, 0), 1, 9 - std::sqrt(0.75f), Unit(-std::sqrt(0.75f), 0.5f, 0)},
      {"box corner grazed", [&] { return Box(V(10, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)); },
       V(0, 1.5f, 1.5f), V(1, 0, 0), 1, 9 - std::sqrt(0.5f), Unit(-std::sqrt(0.5f), 0.5f, 0.5f)},
      // Turned a quarter about z: 1 deep along x, 2 tall along y.
      {"turned box face", [&] { return Box(V(10, 0, 0), V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), V(2, 1, 1)); },
       V(0, 1.5f, 0), V(1, 0, 0), 1, 8, {-1, 0, 0, 0}},
      {"cylinder side", [&] { return PlacedCylinder(V(10, 0, 0), V(0, 1, 0), 2, 1); }, V(0, 0, 0), V(1, 0, 0), 1, 8,
       {-1, 0, 0, 0}},
      {"cylinder cap", [&] { return PlacedCylinder(V(10, 0, 0), V(0, 1, 0), 2, 1); }, V(10.5f, 10, 0), V(0, -1, 0),
       1, 7, {0, 1, 0, 0}},
      {"cylinder rim grazed", [&] { return PlacedCylinder(V(10, 0, 0), V(0, 1, 0), 2, 1); }, V(0, 2.5f, 0),
       V(1, 0, 0), 1, 9 - std::sqrt(0.75f), Unit(-std::sqrt(0.75f), 0.5f, 0)},
      {"capsule side", [&] { return Capsule(V(10, 0, 0), V(0, 1, 0), 2, 1); }, V(0, 1, 0), V(1, 0, 0), 1, 8,
       {-1, 0, 0, 0}},
      {"capsule end", [&] { return Capsule(V(10, 0, 0), V(0, 1, 0), 2, 1); }, V(0, 2.5f, 0), V(1, 0, 0), 1,
       capsuleX, Unit(capsuleX - 10, 0.5f, 0)},
      {"triangle face", [&] { return Triangle(V(10, -5, -5), V(10, 5, 0), V(10, -5, 5)); }, V(0, -1, 0), V(1, 0, 0),
       1, 9, {-1, 0, 0, 0}},
      {"triangle from behind", [&] { return Triangle(V(10, -5, -5), V(10, 5, 0), V(10, -5, 5)); }, V(20, -1, 0),
       V(-1, 0, 0), 1, 9, {1, 0, 0, 0}},
      {"triangle edge grazed", [&] { return Triangle(V(10, -5, -5), V(10, 5, 0), V(10, -5, 5)); }, V(0, -5.5f, 0),
       V(1, 0, 0), 1, 10 - std::sqrt(0.75f), Unit(-std::sqrt(0.75f), -0.5f, 0)},
      {"hull face", [&] { return HullObject(blockfixtures::BoxHull({1, 1, 1}, {10, 0, 0})); }, V(0, 0.5f, 0),
       V(1, 0, 0), 1, 8, {-1, 0, 0, 0}},
      {"hull edge grazed", [&] { return HullObject(blockfixtures::BoxHull({1, 1, 1}, {10, 0, 0})); }, V(0, 1.5f, 0),
       V(1, 0, 0), 1, 9 - std::sqrt(0.75f), Unit(-std::sqrt(0.75f), 0.5f, 0)},
      // Turned a quarter about y and moved to x 10: 1 deep along x, 2 wide
      // along z.
      {"turned hull face", [&] { return Placed(HullObject(blockfixtures::BoxHull({2, 1, 1})), 1.0f, true); },
       V(0, 0, 1.5f), V(1, 0, 0), 1, 8, {-1, 0, 0, 0}},
      // Twice the size and moved to x 10: x 10..18 at y 0.
      {"scaled mesh border grazed", [&] { return Placed(MeshObject(blockfixtures::GridMesh(4)), 2.0f, false); },
       V(18.5f, 5, 4), V(0, -1, 0), 1, 5 - std::sqrt(0.75f), Unit(0.5f, std::sqrt(0.75f), 0)},
      {"mesh", [&] { return MeshObject(blockfixtures::GridMesh(4)); }, V(2.2f, 5, 1.7f), V(0, -1, 0), 1, 4,
       {0, 1, 0, 0}},
      {"mesh border grazed", [&] { return MeshObject(blockfixtures::GridMesh(4)); }, V(4.5f, 5, 2), V(0, -1, 0), 1,
       5 - std::sqrt(0.75f), Unit(0.5f, std::sqrt(0.75f), 0)},
      {"height field", [&] { return SlopeField(); }, V(5, 10, 5), V(0, -1, 0), 1, 10 - 2.25f - slope,
       Unit(-0.25f, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S_CE_OBJECT* object = c.make();
    ASSERT_NE(object, nullptr);
    const S_CE_SPHERE_CAST cast = Cast(c.origin, c.dir, 50, c.radius);
    S_CE_SPHERE_HIT hit;
    ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, object, &cast));
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
    EXPECT_TRUE(VecClose(hit.normal, c.normal, 2e-3f));
    EXPECT_EQ(hit.startOverlap, 0);
    // The touched point lies on the sphere where it stopped.
    const S_VECTOR4 centre = hxgl::ce::Add(cast.origin, hxgl::ce::Mul(cast.dir, hit.distance));
    const S_VECTOR4 touch = hxgl::ce::Sub(centre, hxgl::ce::Mul(hit.normal, c.radius));
    EXPECT_TRUE(VecClose(hit.point, {touch.x, touch.y, touch.z, 1.0f}, 3e-3f));

    // Too short to reach: no hit, nothing written.
    S_CE_SPHERE_HIT untouched = {};
    untouched.distance = -7.0f;
    const S_CE_SPHERE_CAST shortCast = Cast(c.origin, c.dir, c.distance - 0.05f, c.radius);
    EXPECT_FALSE(hxgl::ShapeSphereCast(&untouched, object, &shortCast));
    EXPECT_EQ(untouched.distance, -7.0f);

    // Started a little past the touch: overlapping at distance 0, pushed
    // out along the same normal; moving away again it is left alone when
    // the caller asks so.
    const S_VECTOR4 inside = hxgl::ce::Add(c.origin, hxgl::ce::Mul(cast.dir, c.distance + 0.1f));
    const S_CE_SPHERE_CAST deeper = Cast(inside, c.dir, 50, c.radius);
    ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, object, &deeper));
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.startOverlap, 1);
    EXPECT_GT(hxgl::ce::Dot(hit.normal, V(c.normal.x, c.normal.y, c.normal.z)), 0.9f);
    const S_CE_SPHERE_CAST back = Cast(inside, hxgl::ce::Mul(c.dir, -1.0f), 50, c.radius, true);
    EXPECT_FALSE(hxgl::ShapeSphereCast(&hit, object, &back));
    const S_CE_SPHERE_CAST backReported = Cast(inside, hxgl::ce::Mul(c.dir, -1.0f), 50, c.radius, false);
    EXPECT_TRUE(hxgl::ShapeSphereCast(&hit, object, &backReported));

    // No length: only the overlap where the sphere is.
    const S_CE_SPHERE_CAST stillInside = Cast(inside, c.dir, 0, c.radius);
    EXPECT_TRUE(hxgl::ShapeSphereCast(&hit, object, &stillInside));
    const S_CE_SPHERE_CAST stillApart = Cast(c.origin, c.dir, 0, c.radius);
    EXPECT_FALSE(hxgl::ShapeSphereCast(&hit, object, &stillApart));
  }
}

// A sphere that rests exactly on a surface and moves along it or away
// from it never overlaps: no hit; moving into it is hit at once.
TEST_F(SphereCastTest, TouchingAtTheStartCountsOnlyWhenMovingIn) {
  S_CE_OBJECT* floor = Box(V(0, -1, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(10, 1, 10));
  S_CE_OBJECT* ball = Sphere(0, -2, 0, 2);
  ASSERT_NE(floor, nullptr);
  ASSERT_NE(ball, nullptr);
  for (S_CE_OBJECT* object : {floor, ball}) {
    S_CE_SPHERE_HIT hit;
    const S_CE_SPHERE_CAST along = Cast(V(0, 1, 0), V(1, 0, 0), 5, 1);
    const S_CE_SPHERE_CAST away = Cast(V(0, 1, 0), V(0, 1, 0), 5, 1);
    const S_CE_SPHERE_CAST into = Cast(V(0, 1, 0), V(0.6f, -0.8f, 0), 5, 1);
    EXPECT_FALSE(hxgl::ShapeSphereCast(&hit, object, &away));
    ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, object, &into));
    EXPECT_NEAR(hit.distance, 0.0f, 1e-5f);
    EXPECT_TRUE(VecClose(hit.normal, {0, 1, 0, 0}, 1e-4f));
    if (object == floor) {
      EXPECT_FALSE(hxgl::ShapeSphereCast(&hit, object, &along));
    }
  }
}

// Closing in on a wide flat side at a shallow angle: the gap shrinks by
// only a hundredth per stride of the gap, so a walk by gaps alone takes
// hundreds of strides. The touch is 50 along; a cast of 40 must miss, a
// cast of 60 must stop at 50, not wherever the walk ran out of strides.
TEST_F(SphereCastTest, AShallowApproachToAFlatSideStopsAtTheTouchOrMisses) {
  struct Case {
    const char* name;
    std::function<S_CE_OBJECT*()> make;
  };
  // Each has a side at x 9 reaching far along z.
  const Case cases[] = {
      {"hull", [&] { return HullObject(blockfixtures::BoxHull({1, 200, 200}, {10, 0, 0})); }},
      {"cylinder", [&] { return PlacedCylinder(V(109, 0, 0), V(0, 0, 1), 200, 100); }},
  };
  const float along = std::sqrt(1.0f - 0.01f * 0.01f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    S_CE_OBJECT* object = c.make();
    ASSERT_NE(object, nullptr);
    S_CE_SPHERE_HIT hit;
    const S_CE_SPHERE_CAST tooShort = Cast(V(7.5f, 0, -40), V(0.01f, 0, along), 40, 1);
    EXPECT_FALSE(hxgl::ShapeSphereCast(&hit, object, &tooShort));
    const S_CE_SPHERE_CAST reaching = Cast(V(7.5f, 0, -40), V(0.01f, 0, along), 60, 1);
    ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, object, &reaching));
    EXPECT_NEAR(hit.distance, 50.0f, 0.05f);
    EXPECT_TRUE(VecClose(hit.normal, {-1, 0, 0, 0}, 1e-2f));
  }
}

// A long sweep that drifts across the rows only a little: the sphere
// starts beside the field, out of reach of its first row, and its slow
// drift along z brings it within reach of that row's border by the time
// it reaches the slope.
TEST_F(SphereCastTest, AHeightFieldRowReachedOnlyByASlowDriftIsStillSwept) {
  S_CE_OBJECT* field = SlopeField();
  ASSERT_NE(field, nullptr);
  const float drift = 1e-5f;  // z per unit moved
  const S_CE_SPHERE_CAST cast = Cast(V(-20000, 4, -1.05f), V(1, 0, drift), 20016, 1);
  S_CE_SPHERE_HIT hit;
  ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, field, &cast));
  // Where the sphere's side meets the field's border edge z 0 on the slope.
  EXPECT_NEAR(hit.point.z, 0.0f, 1e-3f);
  EXPECT_GT(hit.point.x, 0.0f);
  EXPECT_LT(hit.point.x, 16.0f);
}

// Moving all but parallel to a long capsule's axis, the sphere drifts
// onto its side half-way along: 0.05 to close at 1e-5 per unit moved is
// 5,000 along, long before the far end.
TEST_F(SphereCastTest, ASweepAllButParallelToACapsuleMeetsItsSide) {
  S_CE_OBJECT* capsule = Capsule(V(0, 0, 0), V(1, 0, 0), 5000, 1);
  ASSERT_NE(capsule, nullptr);
  const S_CE_SPHERE_CAST cast = Cast(V(-4000, 2.05f, 0), V(1, -1e-5f, 0), 9500, 1);
  S_CE_SPHERE_HIT hit;
  ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, capsule, &cast));
  // The capsule's stored axis is itself true only to a float's last bits,
  // which at so slow a closing moves the touch by tens of units.
  EXPECT_NEAR(hit.distance, 5000.0f, 50.0f);
  EXPECT_TRUE(VecClose(hit.normal, {0, 1, 0, 0}, 1e-3f));
}

// A hull or mesh placed by a matrix without an inverse has no frame to be
// cast in: never hit, whether the sphere starts on it or moves through it.
TEST_F(SphereCastTest, AShapeWhoseMatrixCannotBeInvertedIsNeverHit) {
  S_CE_OBJECT* hull = HullObject(blockfixtures::BoxHull({1, 1, 1}));
  S_CE_OBJECT* mesh = MeshObject(blockfixtures::GridMesh(4));
  ASSERT_NE(hull, nullptr);
  ASSERT_NE(mesh, nullptr);
  for (S_CE_OBJECT* object : {hull, mesh}) {
    float(&m)[4][4] = object == mesh ? object->data.mesh.matrix : object->data.convex.matrix;
    for (auto& row : m) {
      for (float& v : row) v = 0.0f;
    }
    S_CE_SPHERE_HIT hit;
    for (const S_CE_SPHERE_CAST& cast : {Cast(V(0, 0, 0), V(1, 0, 0), 50, 1), Cast(V(-10, 0, 0), V(1, 0, 0), 50, 1)}) {
      EXPECT_FALSE(hxgl::ShapeSphereCast(&hit, object, &cast));
    }
  }
}

// With no radius the cast is a ray: the triangle and the box give their
// face normals.
TEST_F(SphereCastTest, ARadiusOfZeroCastsARay) {
  S_CE_OBJECT* box = Box(V(10, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1));
  S_CE_OBJECT* tri = Triangle(V(10, -5, -5), V(10, 5, 0), V(10, -5, 5));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(tri, nullptr);
  S_CE_SPHERE_HIT hit;
  const S_CE_SPHERE_CAST ray = Cast(V(0, 0.5f, 0.5f), V(1, 0, 0), 50, 0);
  ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, box, &ray));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-4f);
  EXPECT_TRUE(VecClose(hit.normal, {-1, 0, 0, 0}));
  EXPECT_TRUE(VecClose(hit.point, {9, 0.5f, 0.5f, 1}));
  ASSERT_TRUE(hxgl::ShapeSphereCast(&hit, tri, &ray));
  EXPECT_NEAR(hit.distance, 10.0f, 1e-4f);
  EXPECT_TRUE(VecClose(hit.normal, {-1, 0, 0, 0}));
  // Beside the box's edge the ray passes where a sphere would touch.
  const S_CE_SPHERE_CAST beside = Cast(V(0, 1.5f, 0), V(1, 0, 0), 50, 0);
  EXPECT_FALSE(hxgl::ShapeSphereCast(&hit, box, &beside));
}

}  // namespace
