/*
 * Checks that a ring queue hands items out oldest first even after growing while wrapped, and that
 * a refused allocation leaves it empty.
 */
#include "engine/physics/rigid/phys_ring_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/physics/rigid/phys_array_fixture.h"

namespace {

class PhysRingQueueTest : public PhysArrayFixture {};

using hxgl::CPhysRingQueue;

TEST_F(PhysRingQueueTest, RegrowKeepsTheOrderOfWrappedItems) {
  CPhysRingQueue<int32_t> queue;
  ASSERT_TRUE(queue.Reserve(4));
  for (int32_t k = 0; k < 4; ++k) ASSERT_TRUE(queue.Push(k));
  int32_t value = -1;
  ASSERT_TRUE(queue.Pop(&value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(queue.Push(4));  // wraps round the end of the array
  ASSERT_TRUE(queue.Push(5));  // full: regrows to 8
  EXPECT_EQ(queue.Capacity(), 8);
  std::vector<int32_t> order;
  while (queue.Pop(&value)) order.push_back(value);
  // The 4 went into the slot freed by 0, so copying the full array straight across would give 4
  // first.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(queue.Pop(&value));

  allocator_.RefuseAllocation(1);
  CPhysRingQueue<int32_t> refused;
  EXPECT_FALSE(refused.Push(1));
  EXPECT_TRUE(refused.Empty());
}

}  // namespace
