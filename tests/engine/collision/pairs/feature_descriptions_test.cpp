/*
 * Checks how a packed feature id is turned back into points, a normal, corner ids and a radius for
 * the shapes under test: box, triangle, cylinder, capsule, hull, mesh and height field. Describe
 * looks up the function for the object's shape type and hands it a description holding the object
 * and the id. Flat shapes must report radius 0, while round ones report points on their axis and
 * leave the radius to cover the rest. Objects are created through the fixture's system, and the
 * hull and mesh resources behind them are released in TearDown.
 */
#include "engine/collision/pairs/feature_descriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/height_field.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/core/math/matrix44.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tools/data_writers/height_map_writer.h"
#include "tests/engine/collision/collision_fixture.h"

namespace feature_descriptions_test {

using hxgl::S_VECTOR4;

// Adds to the shared collision fixture a direct way into the describe table and a list of
// resources that the test itself holds references to.
class DescribeTest : public CollisionFixture {
 protected:
  // The blocks were made with the fixture's allocator_, so the test's references are dropped
  // before the base class takes its own state down.
  void TearDown() override {
    for (hxgl::CCollisionBlock* b : blocks_) b->Release();
    CollisionFixture::TearDown();
  }
  // Everything else starts at zero, so a count of 0 means nothing was described. The radius starts
  // at 99 instead, so that a 0 in the result must have been written by the describe function.
  hxgl::S_CE_SHAPEDESC Describe(hxgl::S_CE_OBJECT* object, uint32_t feature) {
    hxgl::S_CE_SHAPEDESC desc = {};
    desc.object = object;
    desc.feature = feature;
    desc.radius = 99.0f;
    hxgl::ShapeDescribeTable()[object->shapeType](&desc);
    return desc;
  }
  // One entry per hull or mesh reference to release. The height field does not go in here, because
  // its test releases it as soon as the object exists.
  std::vector<hxgl::CCollisionBlock*> blocks_;
};

TEST_F(DescribeTest, BoxFacesEdgesAndCorners) {
  // Centre (1, 2, 3), half extents 1, 2, 3 on the world axes.
  const hxgl::S_ORIENTED_BOX data = {{1, 2, 3, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 0}};
  hxgl::S_CE_OBJECT* box = Keep(system_->CreateBox(&data));
  ASSERT_NE(box, nullptr);

  // 0x20 is the +axis2 side: the face lies at z = 3 + 3 = 6 and its corners come from row 5 of the
  // table.
  const hxgl::S_CE_SHAPEDESC face = Describe(box, hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 0x20));
  ASSERT_EQ(face.count, 4);
  EXPECT_EQ(face.radius, 0.0f);
  EXPECT_FLOAT_EQ(face.normal.z, 1.0f);
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(face.points[c].z, 6.0f);
    EXPECT_EQ(face.points[c].w, 1.0f);
    EXPECT_EQ(face.ids[c], hxgl::kBoxFaceCorners[5][c]);
  }

  // The ends come back in the order of the word. 0x07 is the corner with three negative sides, (1
  // - 1, 2 - 2, 3 - 3) = (0, 0, 0), and 0x23 differs from it in z alone, giving (0, 0, 6).
  const hxgl::S_CE_SHAPEDESC edge = Describe(box, hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 0x07, 0x23));
  ASSERT_EQ(edge.count, 2);
  EXPECT_EQ(edge.ids[0], 0x07);
  EXPECT_EQ(edge.ids[1], 0x23);
  EXPECT_FLOAT_EQ(edge.points[0].z, 0.0f);  // all three negative sides
  EXPECT_FLOAT_EQ(edge.points[1].z, 6.0f);
  EXPECT_FLOAT_EQ(edge.points[1].x, 0.0f);

  const hxgl::S_CE_SHAPEDESC corner = Describe(box, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0x38));
  ASSERT_EQ(corner.count, 1);
  EXPECT_FLOAT_EQ(corner.points[0].x, 2.0f);
  EXPECT_FLOAT_EQ(corner.points[0].y, 4.0f);
  EXPECT_FLOAT_EQ(corner.points[0].z, 6.0f);
}

TEST_F(DescribeTest, EveryFaceOfATurnedBoxTakesTheFirstBitInTestOrder) {
  // A quarter turn about z: axis0 = +y, axis1 = -x, axis2 = +z; centre
  // (1, 2, 3), half extents 1, 2, 3.
  const hxgl::S_ORIENTED_BOX data = {{1, 2, 3, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 0}};
  hxgl::S_CE_OBJECT* box = Keep(system_->CreateBox(&data));
  ASSERT_NE(box, nullptr);
  struct Case {
    uint32_t bits;
    // Rows go in pairs per axis, negative side first, which is not the order of the bits: 0x08 is
    // row 1 although 0x02 is row 2.
    int row;  // the kBoxFaceCorners row of the face described
    Vec normal;
    float extent;
  } const cases[] = {
      {0x01, 0, {0, -1, 0, 0}, 1}, {0x08, 1, {0, 1, 0, 0}, 1},  {0x02, 2, {1, 0, 0, 0}, 2},
      {0x10, 3, {-1, 0, 0, 0}, 2}, {0x04, 4, {0, 0, -1, 0}, 3}, {0x20, 5, {0, 0, 1, 0}, 3},
      // Several bits: the faces are tried -axis0, +axis0, -axis1, +axis1,
      // -axis2, +axis2, and the first set one is described.
      {0x09, 0, {0, -1, 0, 0}, 1}, {0x30, 3, {-1, 0, 0, 0}, 2}, {0x24, 4, {0, 0, -1, 0}, 3},
  };
  // The turned axes show that the bits belong to the box and not to the world. Bit 0x02 is -axis1,
  // which points along +x here, so its face has normal +x, extent 2 and points at x = 1 + 2 = 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const hxgl::S_CE_SHAPEDESC face = Describe(box, hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, c.bits));
    ASSERT_EQ(face.count, 4);
    EXPECT_EQ(face.radius, 0.0f);
    EXPECT_TRUE(VecClose(face.normal, c.normal, 1e-6f));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(face.ids[k], hxgl::kBoxFaceCorners[c.row][k]);
      EXPECT_EQ(face.points[k].w, 1.0f);
      const S_VECTOR4& p = face.points[k];
      // The distance from the centre along the normal must equal the half extent of that axis,
      // which puts the point on the plane of the face whatever its place among the corners.
      EXPECT_NEAR((p.x - 1) * c.normal.x + (p.y - 2) * c.normal.y + (p.z - 3) * c.normal.z, c.extent, 1e-5f);
    }
    // Four distinct corners of the face.
    for (int a = 0; a < 4; ++a) {
      for (int b = a + 1; b < 4; ++b) EXPECT_NE(face.ids[a], face.ids[b]);
    }
  }
}

TEST_F(DescribeTest, TriangleGivesItsCentroidAndCylinderItsEndsAndRadius) {
  hxgl::S_CE_OBJECT* triangle = Triangle(V(0, 0, 0), V(3, 0, 0), V(0, 3, 6));
  ASSERT_NE(triangle, nullptr);
  // Face, edge and corner ids give the same answer, the mean of the three vertices: ((0 + 3 + 0) /
  // 3, (0 + 0 + 3) / 3, (0 + 0 + 6) / 3) = (1, 1, 2).
  for (uint32_t feature : {hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 0), hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 1, 2),
                           hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 2)}) {
    SCOPED_TRACE(feature);
    const hxgl::S_CE_SHAPEDESC d = Describe(triangle, feature);
    ASSERT_EQ(d.count, 1);
    EXPECT_TRUE(VecClose(d.points[0], {1, 1, 2, 1}, 1e-6f));
    EXPECT_EQ(d.ids[0], 0);
    EXPECT_EQ(d.radius, 0.0f);
  }

  const hxgl::S_CE_CYLINDER data = {V(1, 0, 0), V(0, 0, 1), 2.0f, 0.75f};
  hxgl::S_CE_OBJECT* cylinder = Keep(system_->CreateCylinder(&data));
  ASSERT_NE(cylinder, nullptr);
  // The side is given as the axis segment, not as a line on the surface: the centre (1, 0, 0) with
  // half height 2 along z gives z = -2 and z = 2. Id 0 is the end against the axis and id 1 the
  // end along it.
  const hxgl::S_CE_SHAPEDESC side = Describe(cylinder, hxgl::kCeSideFeatureId);
  ASSERT_EQ(side.count, 2);
  EXPECT_EQ(side.radius, 0.75f);
  EXPECT_TRUE(VecClose(side.points[0], {1, 0, -2, 1}, 1e-6f));
  EXPECT_TRUE(VecClose(side.points[1], {1, 0, 2, 1}, 1e-6f));
  EXPECT_EQ(side.ids[0], 0);
  EXPECT_EQ(side.ids[1], 1);
  // A flat end is described like a sphere of the cylinder's radius at the
  // end's centre.
  const hxgl::S_CE_SHAPEDESC end = Describe(cylinder, hxgl::MakeFeatureId(hxgl::CE_FEATURE_END, 1));
  ASSERT_EQ(end.count, 1);
  EXPECT_EQ(end.radius, 0.75f);
  EXPECT_EQ(end.ids[0], 1);
  EXPECT_TRUE(VecClose(end.points[0], {1, 0, 2, 1}, 1e-6f));
}

TEST_F(DescribeTest, CapsuleSideGivesBothEndsAndAnEndGivesOne) {
  const hxgl::S_CE_CAPSULE data = {{0, 0, 0, 0}, {0, 1, 0, 0}, 2.0f, 0.5f};
  hxgl::S_CE_OBJECT* capsule = Keep(system_->CreateCapsule(&data));
  ASSERT_NE(capsule, nullptr);
  // The points are the centres of the round ends at y = -2 and 2, not the tips at -2.5 and 2.5;
  // the radius of 0.5 makes up the difference.
  const hxgl::S_CE_SHAPEDESC side = Describe(capsule, hxgl::kCeSideFeatureId);
  ASSERT_EQ(side.count, 2);
  EXPECT_EQ(side.radius, 0.5f);
  EXPECT_FLOAT_EQ(side.points[0].y, -2.0f);
  EXPECT_FLOAT_EQ(side.points[1].y, 2.0f);
  const hxgl::S_CE_SHAPEDESC plusEnd = Describe(capsule, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 1));
  ASSERT_EQ(plusEnd.count, 1);
  EXPECT_FLOAT_EQ(plusEnd.points[0].y, 2.0f);
  // Bits above 10 do not name the +axis end.
  const hxgl::S_CE_SHAPEDESC minusEnd = Describe(capsule, hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0x100));
  ASSERT_EQ(minusEnd.count, 1);
  EXPECT_FLOAT_EQ(minusEnd.points[0].y, -2.0f);
}

TEST_F(DescribeTest, HullAndMeshFacesGiveThreeWorldPointsAndAUnitNormal) {
  const std::vector<uint8_t> hullBlock = blockfixtures::HullBlock(blockfixtures::BoxHull({1, 1, 1}));
  hxgl::CConvexHull* hull = hxgl::MakeHullResource(hullBlock.data(), static_cast<uint32_t>(hullBlock.size()), &allocator_);
  ASSERT_NE(hull, nullptr);
  // Stored right after the null check, so that TearDown still releases the block when a later
  // assertion ends the test early.
  blocks_.push_back(hull);
  const std::vector<uint8_t> meshBlock = blockfixtures::MeshBlock(blockfixtures::GridMesh(2), 4, 4);
  hxgl::CTriangleMesh* mesh = hxgl::MakeMeshResource(meshBlock.data(), static_cast<uint32_t>(meshBlock.size()), &allocator_);
  ASSERT_NE(mesh, nullptr);
  blocks_.push_back(mesh);
  hxgl::S_CE_OBJECT* convex = Keep(system_->CreateConvex(hull));
  hxgl::S_CE_OBJECT* floor = Keep(system_->CreateMesh(mesh));
  ASSERT_NE(convex, nullptr);
  ASSERT_NE(floor, nullptr);
  // Both turned a quarter about z and moved to (10, 0, 0).
  hxgl::S_MATRIX44 m;
  hxgl::MatrixRotationZ(&m, 1.5707963f);
  // Row 3 holds the translation and rows 0 to 2 the rotation. The matrix is copied straight into
  // both objects, so the describe functions must read it from there.
  m.m[3][0] = 10.0f;
  std::memcpy(convex->data.convex.matrix, m.m, sizeof(m.m));
  std::memcpy(floor->data.mesh.matrix, m.m, sizeof(m.m));

  for (hxgl::S_CE_OBJECT* object : {convex, floor}) {
    const hxgl::S_CE_SHAPEDESC face = Describe(object, hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 0));
    ASSERT_EQ(face.count, 3);
    EXPECT_EQ(face.radius, 0.0f);
    EXPECT_NEAR(std::sqrt(face.normal.x * face.normal.x + face.normal.y * face.normal.y + face.normal.z * face.normal.z),
                1.0f, 1e-5f);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(face.points[c].w, 1.0f);
      // The wide tolerance tests the move, not the exact shape: without the translation these
      // points would have x between -2 and 2 and fail.
      EXPECT_NEAR(face.points[c].x, 10.0f, 2.0f);  // moved with the object
    }
  }
  // The floor's face normal +y turned a quarter about z.
  const hxgl::S_CE_SHAPEDESC floorFace = Describe(floor, hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 1));
  // The quarter turn carries the y axis onto the x axis. The sign is left open here, and the
  // winding check below compares against whichever one came out.
  EXPECT_NEAR(std::fabs(floorFace.normal.x), 1.0f, 1e-5f);
  const hxgl::S_CE_SHAPEDESC floorEdge = Describe(floor, hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 0, 1));
  EXPECT_EQ(floorEdge.count, 2);
  // Under the winding flag a face is described as it is assembled (its
  // last two vertices exchanged), so its normal turns round with the
  // normals the mesh contacts report.
  floor->data.mesh.winding = 1;
  // Exchanging two vertices reverses the cross product of the edges, so the normal flips.
  // floorFace was described before the flag was set and serves as the reference: id 0 stays, ids 1
  // and 2 trade places and the points move with them.
  const hxgl::S_CE_SHAPEDESC wound = Describe(floor, hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 1));
  ASSERT_EQ(wound.count, 3);
  EXPECT_NEAR(wound.normal.x, -floorFace.normal.x, 1e-5f);
  EXPECT_EQ(wound.ids[0], floorFace.ids[0]);
  EXPECT_EQ(wound.ids[1], floorFace.ids[2]);
  EXPECT_EQ(wound.ids[2], floorFace.ids[1]);
  EXPECT_TRUE(VecEq(wound.points[1], {floorFace.points[2].x, floorFace.points[2].y, floorFace.points[2].z, 1}));
}

TEST_F(DescribeTest, HeightFieldCellGivesItsFourCornersAndNoRadius) {
  // 4 x 4 cells of size 2 on the level y = 3.
  const std::vector<uint8_t> map = datawriters::BuildHeightMap(
      4, 4, 2.0f, [](int, int) { return 3.0f; }, [](int, int) { return false; });
  hxgl::CByteArrayInputStream stream;
  ASSERT_TRUE(stream.Open(map.data(), static_cast<uint32_t>(map.size())));
  hxgl::CHeightFieldResource* field = hxgl::LoadHeightField(&stream, &allocator_);
  ASSERT_NE(field, nullptr);
  const hxgl::S_CE_HEIGHTFIELD_DATA data = hxgl::MakeHeightFieldData(field);
  hxgl::S_CE_OBJECT* object = Keep(system_->CreateHeightField(&data));
  // Released before the object is used, so the describe calls below also show that the object
  // keeps the field alive.
  field->Release();  // the object holds its own reference
  ASSERT_NE(object, nullptr);
  // Cell 1 (i 1, j 0), triangle case 0, kind 3.
  const hxgl::S_CE_SHAPEDESC cell = Describe(object, (0u << 28) | (1u << 3) | 3u);
  ASSERT_EQ(cell.count, 4);
  EXPECT_EQ(cell.radius, 0.0f);
  EXPECT_NEAR(cell.normal.y, 1.0f, 1e-5f);
  // The largest distance from corner 0 on each axis. For a cell of size 2 both come to 2 whatever
  // order the corners are in.
  float spanX = 0.0f, spanZ = 0.0f;
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(cell.points[c].w, 1.0f);
    spanX = std::fmax(spanX, std::fabs(cell.points[c].x - cell.points[0].x));
    spanZ = std::fmax(spanZ, std::fabs(cell.points[c].z - cell.points[0].z));
  }
  EXPECT_FLOAT_EQ(spanX, 2.0f);
  EXPECT_FLOAT_EQ(spanZ, 2.0f);
  // A cell index outside the grid describes nothing.
  EXPECT_EQ(Describe(object, (99u << 3) | 3u).count, 0);
}

}  // namespace feature_descriptions_test
