// Boxes appended to a stage box batch: each lands as its unit-cube matrix
// in the slot after the batch's first slot plus its count, beside its
// object; a full batch takes nothing more.

#include "game/stage/stage_box_batch.h"

#include <gtest/gtest.h>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"

namespace {

TEST(StageBoxBatchTest, BoxesFillTheSlotsFromTheFirstSlotOnBesideTheirObjects) {
  hxgl::S_MATRIX44 slots[5] = {};
  const void* objects[2] = {};
  StageBoxBatch batch;
  batch.matrices = slots;
  batch.slotCount = 5;
  batch.firstSlot = 2;
  batch.objects = objects;
  batch.capacity = 2;
  const int a = 1, b = 2, c = 3;
  const hxgl::S_BOX_BOUNDS boxA = {{-1, -1, -1, 1}, {1, 1, 1, 1}, nullptr};
  const hxgl::S_BOX_BOUNDS boxB = {{0, 0, 0, 1}, {4, 2, 6, 1}, nullptr};

  ASSERT_TRUE(BoxBatchAppend(&boxA, &batch, &a));
  ASSERT_TRUE(BoxBatchAppend(&boxB, &batch, &b));
  EXPECT_EQ(batch.count, 2);
  EXPECT_EQ(objects[0], &a);
  EXPECT_EQ(objects[1], &b);
  hxgl::S_MATRIX44 expected;
  hxgl::BoxToMatrix(&expected, &boxB);
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(slots[3].m[r][k], expected.m[r][k]) << r << "," << k;
  }
  EXPECT_EQ(slots[3].m[3][0], 2.0f) << "the centre of the second box";
  EXPECT_EQ(slots[1].m[0][0], 0.0f) << "slots before the first slot untouched";

  EXPECT_FALSE(BoxBatchAppend(&boxA, &batch, &c)) << "object array full";
  EXPECT_EQ(batch.count, 2);
  batch.capacity = 8;
  batch.count = 3;  // slot 5 is past the table
  EXPECT_FALSE(BoxBatchAppend(&boxA, &batch, &c));
  EXPECT_EQ(batch.count, 3);
  EXPECT_FALSE(BoxBatchAppend(nullptr, &batch, &c));
  EXPECT_FALSE(BoxBatchAppend(&boxA, nullptr, &c));
}

}  // namespace
