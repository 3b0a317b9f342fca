// The game collision world's creators (template, capsule, triangle, mesh),
// its per-id orientation, size and transform operations with their bad
// ids, the pair callbacks' registration, and loading collision files.

#include "game/actor/collision/collision_world_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_file.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_world.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/collision/vector_expect.h"
#include "tests/game/actor/collision/collision_world_fixture.h"
#include "tools/data_writers/collision_file_writer.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

// The base fixture makes a new world before each test, so ids start at 0. The literal ids asserted
// below therefore follow from the order of creation, and adding a creator call in the middle of a
// test shifts the ones after it.
class CollisionWorldContextTest : public CollisionWorldTest {
 protected:
  // Builds a box whose axes are the world's own, so its orientation starts unrotated, and returns
  // the id the creator answers. The box lives on the stack only for the call.
  static int32_t AddBox(const S_VECTOR4& centre, const S_VECTOR4& half, int32_t kind = 2, int32_t mode = 0) {
    hxgl::S_ORIENTED_BOX box{};
    box.centre = centre;
    box.axis_x = {1, 0, 0, 0};
    box.axis_y = {0, 1, 0, 0};
    box.axis_z = {0, 0, 1, 0};
    box.half_extents = half;
    return AddCollisionBox(&box, kind, mode);
  }
  // Reads the bytes through a stream that lasts only for this call. The tests release each data
  // object they get back, as the fixture's teardown expects the heap to be as full as before.
  static hxgl::CCollisionData* Load(const std::vector<uint8_t>& bytes) {
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return LoadCollisionData(&stream);
  }
};

Vec AsVec(const S_VECTOR4& v) { return {v.x, v.y, v.z, v.w}; }

TEST_F(CollisionWorldContextTest, PairCallbacksStayRegisteredWhenTheWorldIsEmptied) {
  CollisionWorldContext* context = GetCollisionWorldContext();
  // The first pass looks at a newly made world and the second at the same world after
  // ClearAllCollisionObjects, so an emptying that also dropped the callbacks would fail on pass 1.
  for (int pass = 0; pass < 2; ++pass) {
    hxgl::S_CE_WORLD* world = GetCollisionWorld();
    ASSERT_EQ(world->rows[0].count, 1) << pass;
    EXPECT_EQ(world->rows[0].entries[0].functor, &context->pairFilter);
    EXPECT_EQ(world->rows[0].entries[0].key, 0);
    EXPECT_EQ(world->rows[0].entries[0].mode, hxgl::CE_GROUP_BOTH);
    ASSERT_EQ(world->rows[1].count, 1);
    EXPECT_EQ(world->rows[1].entries[0].functor, &context->contactHandler);
    ClearAllCollisionObjects();
  }
}

TEST_F(CollisionWorldContextTest, CreatorsBuildEachShapeAndRegisterIt) {
  const int32_t box = AddBox({1, 2, 3, 1}, {4, 5, 6, 0}, 3);
  ASSERT_EQ(box, 0);
  // A quarter turn about the y axis: the sine and cosine of half the angle, 45 degrees, are both
  // the root of 0.5, and w comes last.
  const S_VECTOR4 q = {0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};
  SetCollisionOrientation(box, &q);
  // Set on the source before it is copied, so that the mask read from the clone can only have come
  // from the template.
  SetCollisionExcludeMask(box, 0x123);

  // Kind 11 differs from the template's kind 3 on purpose. The flags are one bit shifted by the
  // kind, so the clone must show 1 << 11 = 2048 and not 1 << 3 = 8.
  const int32_t copy = CreateObjectFromTemplate(GetCollisionObject(box), 11, 0);
  ASSERT_EQ(copy, 1);
  S_CE_OBJECT* clone = GetCollisionObject(copy);
  EXPECT_EQ(clone->shapeType, hxgl::CE_SHAPE_BOX);
  EXPECT_EQ(clone->GetFlags(), 1u << 11) << "the kind given, not the template's";
  EXPECT_EQ(GetCollisionExcludeMask(copy), 0x123u);
  S_VECTOR4 got;
  EXPECT_TRUE(VecEq(*GetCollisionOrientation(copy, &got), AsVec(q))) << "orientation copied";
  EXPECT_EQ(GetCollisionOwnerById(copy), kCollisionOwnerNone);
  EXPECT_TRUE(GetCollisionWorld()->ContainsObject(clone));

  const hxgl::S_CE_CYLINDER capsule = {{0, 0, 0, 1}, {0, 1, 0, 0}, 30.0f, 10.0f};
  const int32_t capsuleId = AddCollisionCapsule(&capsule, 0, 0);
  ASSERT_EQ(capsuleId, 2);
  EXPECT_EQ(GetCollisionObject(capsuleId)->shapeType, hxgl::CE_SHAPE_CAPSULE);

  hxgl::S_PLANE_TRIANGLE triangle;
  const S_VECTOR4 a = {0, 0, 0, 1}, b = {0, 0, 10, 1}, c = {10, 0, 0, 1};
  hxgl::TriangleSetWithPlane(&triangle, &a, &b, &c);
  // Mode 3 still takes the next id, 3, but leaves the object out of the world, which the
  // ContainsObject check below relies on.
  const int32_t triangleId = AddCollisionTriangle(&triangle, 2, 3);
  ASSERT_EQ(triangleId, 3);
  EXPECT_EQ(GetCollisionObject(triangleId)->shapeType, hxgl::CE_SHAPE_TRIANGLE);
  EXPECT_FALSE(GetCollisionWorld()->ContainsObject(GetCollisionObject(triangleId))) << "mode 3: table only";

  // Nothing to build from: no id taken.
  EXPECT_EQ(CreateObjectFromTemplate(nullptr, 0, 0), -1);
  EXPECT_EQ(AddCollisionCapsule(nullptr, 0, 0), -1);
  EXPECT_EQ(AddCollisionTriangle(nullptr, 0, 0), -1);
  EXPECT_EQ(AddCollisionMesh(nullptr), -1);
  // Ids 0 to 3 went to the box, the clone, the capsule and the triangle. A next free id of 4 shows
  // that none of the four refused calls kept one.
  EXPECT_EQ(FindFreeCollisionId(), 4);
}

TEST_F(CollisionWorldContextTest, ATableFullOfIdsRefusesEveryCreator) {
  const hxgl::S_CE_SPHERE sphere = {{0, 0, 0, 1}, 1.0f};
  // Mode 3 fills the id table without putting the spheres into the world. The assertion inside the
  // loop also fixes that ids are handed out in rising order with no gaps.
  for (int32_t i = 0; i < kCollisionIdCount; ++i) ASSERT_EQ(AddCollisionSphere(&sphere, 0, 3), i);
  const hxgl::S_CE_CYLINDER capsule = {{0, 0, 0, 1}, {0, 1, 0, 0}, 3.0f, 1.0f};
  EXPECT_EQ(AddCollisionCapsule(&capsule, 0, 0), -1);
  // Object 5 is a usable template, so the refusal here is due to the full table and not to a bad
  // source.
  EXPECT_EQ(CreateObjectFromTemplate(GetCollisionObject(5), 0, 0), -1);
  hxgl::S_PLANE_TRIANGLE triangle{};
  EXPECT_EQ(AddCollisionTriangle(&triangle, 0, 0), -1);
}

TEST_F(CollisionWorldContextTest, MeshesWithoutAPhysicsSceneAreRefusedAndKeepTheDataCountRight) {
  datawriters::CollisionFileWriter primitives;
  // A file holding only a sphere loads well but carries no mesh, which makes it a separate reason
  // for refusal from the missing physics scene tested below.
  primitives.AddSphere({0, 0, 0}, 2.0f);
  hxgl::CCollisionData* noMesh = Load(primitives.Build());
  ASSERT_NE(noMesh, nullptr);
  EXPECT_EQ(AddCollisionMesh(noMesh), -1);
  noMesh->Release();

  const std::vector<datawriters::Float3> vertices = {{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
  const std::vector<datawriters::Index3> faces = {{0, 1, 2}};
  hxgl::CCollisionData* data = Load(datawriters::WrapCollisionBlock(
      datawriters::BuildMeshBlock(vertices, faces, datawriters::MeshTreeLayout(1, 4, 8)), 1));
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->GetMesh(), nullptr);
  // Taken before the attempt, since the loaded data already holds its own reference. Only a return
  // to this same count shows that the refused object let go of the mesh.
  const int32_t before = data->GetMesh()->GetRefCount();
  // Meshes register as static physics bodies; without a physics scene
  // they are refused, and the object made for it goes with its reference.
  EXPECT_EQ(AddCollisionMesh(data), -1);
  EXPECT_EQ(data->GetMesh()->GetRefCount(), before);
  EXPECT_EQ(FindFreeCollisionId(), 0);
  data->Release();
}

TEST_F(CollisionWorldContextTest, OrientationSizeAndTransformByIdIgnoreBadIds) {
  const int32_t id = AddBox({10, 20, 30, 1}, {1, 2, 3, 0});
  const S_VECTOR4 angles = {0.3f, -1.1f, 0.7f, 0.0f};
  SetCollisionRotation(id, &angles);
  S_VECTOR4 want;
  // The wanted quaternion comes from the engine's own conversion, so the check ties
  // SetCollisionRotation to the same order and sense of angles as QuatFromEuler.
  hxgl::QuatFromEuler(&want, &angles);
  S_VECTOR4 q;
  EXPECT_TRUE(VecEq(*GetCollisionOrientation(id, &q), AsVec(want))) << "Euler angles";

  // The w of 9 is there to be dropped: reading the size back must give 0 in its place.
  const S_VECTOR4 size = {4, 5, 6, 9};
  SetCollisionShapeSize(id, &size);
  S_VECTOR4 got;
  EXPECT_TRUE(VecEq(*GetCollisionShapeSize(id, &got), {4, 5, 6, 0})) << "size, w 0";

  hxgl::S_MATRIX44 m;
  ASSERT_EQ(GetCollisionTransform(id, &m), &m);
  hxgl::S_MATRIX44 expect;
  // The box was just given the size 4, 5, 6, yet the expected matrix has unit scale. The transform
  // carries rotation and position only, so a size leaking into it would fail here.
  const S_VECTOR4 one = {1, 1, 1, 0};
  const S_VECTOR4 centre = {10, 20, 30, 1};
  hxgl::MatrixFromScaleQuatTrans(&expect, &one, &want, &centre);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expect.m[r][c], 1e-5f) << r << "," << c;
  }
  // The translation sits in row 3, so the centre's x of 10 is found at m[3][0].
  EXPECT_NEAR(m.m[3][0], 10.0f, 1e-5f);
  EXPECT_NEAR(m.m[3][3], 1.0f, 1e-6f);

  SetCollisionOwner(id, 77);
  EXPECT_EQ(GetCollisionHitGroup(id), 77u);

  // Bad ids: outside 0..1023, or empty; the outputs stay as they were.
  for (const int32_t bad : {-1, 1, 1024}) {
    // Only id 0 is in use here, so 1 is in range but empty, while -1 and 1024 lie just outside
    // either end.
    SCOPED_TRACE(bad);
    const S_VECTOR4 mark = {7, 7, 7, 7};
    S_VECTOR4 out = mark;
    EXPECT_TRUE(VecEq(*GetCollisionOrientation(bad, &out), AsVec(mark))) << "orientation untouched";
    EXPECT_TRUE(VecEq(*GetCollisionShapeSize(bad, &out), AsVec(mark))) << "size untouched";
    hxgl::S_MATRIX44 untouched;
    // Starting from zeros makes a written transform visible, because the real one has 1 at
    // m[3][3].
    std::memset(&untouched, 0, sizeof untouched);
    GetCollisionTransform(bad, &untouched);
    EXPECT_EQ(untouched.m[3][3], 0.0f);
    SetCollisionOrientation(bad, &mark);
    SetCollisionRotation(bad, &mark);
    SetCollisionShapeSize(bad, &mark);
    EXPECT_EQ(GetCollisionHitGroup(bad), kCollisionOwnerNone);
  }
  EXPECT_TRUE(VecEq(*GetCollisionOrientation(id, &q), AsVec(want))) << "the real object untouched";
  // Null outputs and inputs are ignored too.
  EXPECT_EQ(GetCollisionOrientation(id, nullptr), nullptr);
  SetCollisionOrientation(id, nullptr);
  SetCollisionShapeSize(id, nullptr);
}

TEST_F(CollisionWorldContextTest, LoadCollisionDataReadsGoodFilesAndRefusesBrokenOnes) {
  datawriters::CollisionFileWriter writer;
  writer.AddBox({0, 1, 0}, {1, 1, 1});
  writer.AddCapsule({5, 0, 0}, {0, 1, 0}, 3.0f, 1.0f);
  const std::vector<uint8_t> good = writer.Build();
  hxgl::CCollisionData* data = Load(good);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetObjectCount(), 2);
  EXPECT_EQ(data->GetObject(1)->shapeType, hxgl::CE_SHAPE_CAPSULE);
  // Its objects register like any template.
  EXPECT_EQ(CreateObjectFromTemplate(data->GetObject(0), 1, 0), 0);
  data->Release();

  // Each broken copy changes one thing in the good bytes, so a refusal can be traced to that one
  // change. This one loses its last 10 bytes.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
  std::vector<uint8_t> badMagic = good;
  badMagic[0] = 'X';
  std::vector<uint8_t> oldVersion = good;
  oldVersion[4] = 49;
  std::vector<uint8_t> noElements = good;
  noElements[10] = 0;
  std::vector<uint8_t> oversized = good;
  oversized[10] = 100;  // more kinds than the file holds
  std::vector<uint8_t> hugeSize = good;
  for (int32_t k = 12; k < 16; ++k) hugeSize[k] = 0xff;  // a declared size no arena holds
  for (const std::vector<uint8_t>* bytes : {&truncated, &badMagic, &oldVersion, &noElements, &oversized, &hugeSize}) {
    EXPECT_EQ(Load(*bytes), nullptr) << bytes - &truncated;
  }
  EXPECT_EQ(Load(std::vector<uint8_t>{}), nullptr);
  EXPECT_EQ(LoadCollisionData(nullptr), nullptr);
}

TEST(CollisionWorldWithoutContext, CreatorsAndLoaderAnswerNothing) {
  // This test does not use the fixture, so no context is made for it. The assertion guards that
  // precondition: a context left behind by another test would make the checks below meaningless.
  ASSERT_EQ(GetCollisionWorldContext(), nullptr);
  const hxgl::S_CE_CYLINDER capsule = {{0, 0, 0, 1}, {0, 1, 0, 0}, 3.0f, 1.0f};
  EXPECT_EQ(AddCollisionCapsule(&capsule, 0, 0), -1);
  hxgl::S_PLANE_TRIANGLE triangle{};
  EXPECT_EQ(AddCollisionTriangle(&triangle, 0, 0), -1);
  datawriters::CollisionFileWriter writer;
  // The file is well formed, so a null answer from the loader can only come from the absent
  // context.
  writer.AddSphere({0, 0, 0}, 1.0f);
  const std::vector<uint8_t> bytes = writer.Build();
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(LoadCollisionData(&stream), nullptr);
  S_VECTOR4 out = {1, 2, 3, 4};
  GetCollisionOrientation(0, &out);
  EXPECT_EQ(out.x, 1.0f);
}

}  // namespace
