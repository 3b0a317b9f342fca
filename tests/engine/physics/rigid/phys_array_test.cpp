/*
 * Grows one physics array by pushes and reserves, checking that its capacity doubles and its items
 * survive, and that a refused allocation leaves it as it was.
 */
#include "engine/physics/rigid/phys_array.h"

#include <gtest/gtest.h>

#include "tests/engine/physics/rigid/phys_array_fixture.h"

namespace {

class PhysArrayTest : public PhysArrayFixture {};

TEST_F(PhysArrayTest, GrowsByDoublingFromSixtyFourAndKeepsItsItemsWhenRefused) {
  hxgl::PhysArray<int32_t> array;
  for (int32_t k = 0; k < 64; ++k) ASSERT_TRUE(array.Push(k));
  EXPECT_EQ(array.capacity, 64);
  ASSERT_TRUE(array.Push(64));
  EXPECT_EQ(array.capacity, 128);
  ASSERT_TRUE(array.Reserve(300));
  // Doubling from 128 passes 256, still short of 300, and stops at 512.
  EXPECT_EQ(array.capacity, 512);
  for (int32_t k = 0; k <= 64; ++k) ASSERT_EQ(array.items[k], k);
  EXPECT_EQ(allocator_.Tags().back().kind, ALLOC_KIND_PHYSICS);

  allocator_.RefuseAllocation(1);
  // One more than the capacity, so it has to allocate.
  EXPECT_FALSE(array.Reserve(513));
  EXPECT_EQ(array.capacity, 512);
  EXPECT_EQ(array.items[64], 64);
  array.Free();
  EXPECT_EQ(allocator_.LiveBlocks(), 0);

  hxgl::SetPhysArrayAllocator(nullptr);
  EXPECT_FALSE(array.Push(1));  // no allocator: nothing to grow with
}

}  // namespace
