// The edit-mode scale singleton: made once on the program heap, absent
// without room, given back at shutdown.

#include "game/actor/model/edit_model_scale_array.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/scoped_program_heap.h"

namespace {

TEST(EditModelScaleArrayTest, MadeOnceAlignedAndUnitUntilFilled) {
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  // The singleton is process-wide and has to be null at this point, so a test that makes it must
  // destroy it again before its own heap leaves scope.
  ASSERT_EQ(GetEditModelScaleArray(), nullptr);
  CreateEditModelScaleArray();
  CEditModelScaleArray* array = GetEditModelScaleArray();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(array) % 16, 0u);
  for (int32_t i : {0, kEditModelScaleEntries / 2, kEditModelScaleEntries - 1}) {
    EXPECT_EQ(array->scales[i].x, 1.0f);
    EXPECT_EQ(array->scales[i].w, 1.0f);
  }
  // A value other than the unit 1.0 marks the first object: if the second create refilled the
  // array, this would read 1.0 again even though the pointer still matched.
  array->scales[3].x = 2.0f;
  CreateEditModelScaleArray();
  EXPECT_EQ(GetEditModelScaleArray(), array) << "a second call keeps the first object";
  EXPECT_EQ(GetEditModelScaleArray()->scales[3].x, 2.0f);
  DestroyEditModelScaleArray();
  EXPECT_EQ(GetEditModelScaleArray(), nullptr);
  // Destroying with nothing there must be a no-op.
  DestroyEditModelScaleArray();
}

TEST(EditModelScaleArrayTest, NoRoomLeavesItAbsentAndALaterCallMakesIt) {
  {
    // Half the array's own size cannot hold it. The inner scope ends this heap before the roomy
    // one is set up.
    ScopedProgramHeap small(kEditModelScaleArrayBytes / 2);
    ASSERT_TRUE(small.ok());
    CreateEditModelScaleArray();
    EXPECT_EQ(GetEditModelScaleArray(), nullptr);
  }
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  CreateEditModelScaleArray();
  EXPECT_NE(GetEditModelScaleArray(), nullptr);
  DestroyEditModelScaleArray();
}

}  // namespace
