/*
 * Feeds hand-made shape records to the size, extent and conversion helpers and checks the exact
 * values written; every vector they fill must come back with w 0.
 */
#include "engine/collision/pairs/shape_record_functions.h"

#include <gtest/gtest.h>

#include "tests/engine/collision/vector_expect.h"

namespace {

TEST(ShapeRecordFunctions, ExtentsPairsAndSpheres) {
  const hxgl::S_CE_CYLINDER capsule = {V(1, 2, 3), V(0, 1, 0), 2.0f, 0.5f};
  EXPECT_EQ(hxgl::ShapeSizeGetA(&capsule), 2.0f);
  EXPECT_EQ(hxgl::ShapeSizeGetB(&capsule), 0.5f);
  hxgl::S_VECTOR4 out;
  hxgl::ShapeExtentBAB(&out, &capsule);
  EXPECT_TRUE(VecEq(out, {0.5f, 2, 0.5f, 0}));
  const hxgl::S_CE_SPHERE sphere = {V(0, 0, 0), 3.0f};
  hxgl::ShapeExtentRRR(&out, &sphere);
  EXPECT_TRUE(VecEq(out, {3, 3, 3, 0}));
  // The two middle results differ in origin: x is 4 / 2, y is (3 - -1) / 2 and z is 6 / 2.
  const hxgl::S_CE_SIZE_SPAN span = {4.0f, 6.0f, -1.0f, 3.0f};
  hxgl::ShapeHalfExtent(&out, &span);
  EXPECT_TRUE(VecEq(out, {2, 2, 3, 0}));
  const float packed[6] = {1, 2, 3, 4, 5, 6};
  hxgl::S_CE_SEGMENT pair;
  hxgl::PairFromPacked(&pair, packed);
  EXPECT_TRUE(VecEq(pair.start, {1, 2, 3, 0}));
  EXPECT_TRUE(VecEq(pair.end, {4, 5, 6, 0}));
  // The w of 1 here must not reach the sphere's centre, which is expected with w 0.
  const hxgl::S_VECTOR4 centre = V(7, 8, 9, 1);
  hxgl::S_CE_SPHERE set;
  hxgl::SphereSet(&set, &centre, 2.5f);
  EXPECT_TRUE(VecEq(set.centre, {7, 8, 9, 0}));
  EXPECT_EQ(set.radius, 2.5f);
}

}  // namespace
