/*
 * Runs three containers (a key map, a pooled list and a ring queue) against a counting test
 * allocator, checking both their contents and the blocks they hold. The map and queue take memory
 * from an allocator set globally, so their tests use a fixture that installs it, while the list is
 * handed its own. Each part also refuses an allocation and checks that the container stays empty.
 */
#include "engine/physics/rigid/phys_containers.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_allocator.h"

namespace {

using hxgl::CPhysKeyMap;
using hxgl::CPhysPooledList;
using hxgl::CPhysRingQueue;

class PhysContainers : public testing::Test {
 protected:
  void SetUp() override { hxgl::SetPhysArrayAllocator(&allocator_); }
  void TearDown() override {
    // Containers local to a test body are destroyed before this runs, so their frees are already
    // counted. The setting is cleared because the allocator dies with the fixture.
    hxgl::SetPhysArrayAllocator(nullptr);
    EXPECT_EQ(allocator_.BadFrees(), 0);
  }
  TestAllocator allocator_;
};

TEST_F(PhysContainers, KeyMapHoldsKeyZeroApartAndCountsIt) {
  CPhysKeyMap<int32_t> map;
  ASSERT_TRUE(map.Reserve(5));
  EXPECT_TRUE(map.Insert(0, 7));
  // A duplicate is refused and the first value stays: the lookup below gives 7, not 8.
  EXPECT_FALSE(map.Insert(0, 8));
  EXPECT_TRUE(map.Insert(16, 9));  // 16 mod 16 = 0: the slot key 0 would have used
  int32_t value = 0;
  EXPECT_TRUE(map.Find(0, &value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(map.Size(), 2);
  EXPECT_TRUE(map.Erase(0));
  EXPECT_FALSE(map.Find(0, nullptr));
  EXPECT_TRUE(map.Find(16, &value));
  EXPECT_EQ(value, 9);
  EXPECT_EQ(map.Size(), 1);
}

TEST_F(PhysContainers, KeyMapEraseInsideAProbeRunKeepsLaterKeysFindable) {
  CPhysKeyMap<int32_t> map;
  ASSERT_TRUE(map.Reserve(5));
  ASSERT_EQ(map.Capacity(), 16);
  // 3, 19 and 35 share home slot 3; 4 is pushed from its home to slot 6;
  // 7 sits at home right after them and must stay there; 15, 31 and 47
  // wrap round the end of the table.
  for (uint32_t key : {3u, 19u, 35u, 4u, 7u, 15u, 31u, 47u}) ASSERT_TRUE(map.Insert(key, static_cast<int32_t>(key)));
  // Erasing 19 opens slot 4 in the middle of the run 3, 19, 35, 4. A lookup that stopped at that
  // gap would miss 35 and 4, just as a gap at slot 15 would hide 31 and 47.
  for (uint32_t gone : {19u, 15u}) {
    ASSERT_TRUE(map.Erase(gone));
    EXPECT_FALSE(map.Find(gone, nullptr));
  }
  for (uint32_t key : {3u, 35u, 4u, 7u, 31u, 47u}) {
    int32_t value = -1;
    EXPECT_TRUE(map.Find(key, &value)) << key;
    EXPECT_EQ(value, static_cast<int32_t>(key));
  }
  EXPECT_EQ(map.Size(), 6);
}

TEST_F(PhysContainers, KeyMapFullTableRefusesAndReserveAddsEleven) {
  CPhysKeyMap<uint8_t> map;
  EXPECT_FALSE(map.Insert(1, 1));  // no table yet
  ASSERT_TRUE(map.Reserve(1));
  EXPECT_EQ(map.Capacity(), 12);
  // Multiples of 7 up to 84 fill all 12 slots; as 7 and 12 share no factor, each key has its own
  // home slot.
  for (uint32_t key = 1; key <= 12; ++key) ASSERT_TRUE(map.Insert(key * 7, 1));
  EXPECT_FALSE(map.Insert(200, 1));
  // With no empty slot to stop at, a search for a missing key must still end.
  EXPECT_FALSE(map.Find(200, nullptr));
  ASSERT_TRUE(map.Reserve(40));
  EXPECT_EQ(map.Capacity(), 51);
  for (uint32_t key = 1; key <= 12; ++key) EXPECT_TRUE(map.Find(key * 7, nullptr));
  // Reserving zero releases the table even though it holds 12 keys, hence no live blocks while the
  // map still exists.
  EXPECT_TRUE(map.Reserve(0));
  EXPECT_EQ(map.Capacity(), 0);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

TEST_F(PhysContainers, KeyMapGrowsAtCapacityLessOneToTwiceTheSize) {
  CPhysKeyMap<int32_t> map;
  ASSERT_TRUE(map.InsertGrowing(1, 1));
  EXPECT_EQ(map.Capacity(), 64 + 11);
  // Key 74 goes in at size 73 without growth. Key 75 then meets size 74, which is capacity less
  // one, and the table grows to 148 + 11 = 159.
  for (uint32_t key = 2; key <= 74; ++key) ASSERT_TRUE(map.InsertGrowing(key, 1));
  EXPECT_EQ(map.Size(), 74);
  EXPECT_EQ(map.Capacity(), 75);
  ASSERT_TRUE(map.InsertGrowing(75, 1));
  EXPECT_EQ(map.Capacity(), 2 * 74 + 11);
  for (uint32_t key = 1; key <= 75; ++key) EXPECT_TRUE(map.Find(key, nullptr));

  // A refused growth leaves the map as it was.
  CPhysKeyMap<int32_t> refused;
  allocator_.RefuseAllocation(1);
  EXPECT_FALSE(refused.InsertGrowing(5, 1));
  EXPECT_EQ(refused.Size(), 0);
}

TEST(PhysPooledList, ChunksDoubleFromTwoHundredAndFreedNodesAreReused) {
  // Declared outside the block so that it outlives the list and can be checked after the list's
  // destructor.
  TestAllocator allocator;
  {
    CPhysPooledList<int32_t> list(&allocator);
    std::vector<CPhysPooledList<int32_t>::Node*> nodes;
    const struct {
      int32_t count;
      int32_t chunks;
    } steps[] = {{1, 1}, {200, 1}, {201, 2}, {600, 2}, {601, 3}, {1400, 3}, {1401, 4}};
    for (const auto& step : steps) {
      while (list.Count() < step.count) nodes.push_back(list.Append(list.Count()));
      EXPECT_EQ(list.ChunkCount(), step.chunks) << step.count;
    }
    EXPECT_EQ(list.ChunkNodes(0), 200);
    EXPECT_EQ(list.ChunkNodes(1), 400);
    EXPECT_EQ(list.ChunkNodes(2), 800);
    // The four chunks and the chunk array.
    EXPECT_EQ(allocator.LiveBlocks(), 5);

    list.Unlink(nodes[5]);
    list.Unlink(nodes[6]);
    CPhysPooledList<int32_t>::Node* again = list.InsertBefore(nodes[7], -1);
    EXPECT_EQ(list.ChunkCount(), 4);
    EXPECT_EQ(again->next, nodes[7]);
    EXPECT_EQ(again->prev, nodes[4]);
    int32_t expected = 0;
    for (auto* node = list.Begin(); node != list.End(); node = node->next, ++expected) {
      if (expected == 5) {
        EXPECT_EQ(node->value, -1);
        // The new node stands in for 5 and 6; the loop's own increment still runs after continue
        // and makes this 7.
        expected = 6;
        continue;
      }
      ASSERT_EQ(node->value, expected);
    }
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

TEST(PhysPooledList, RefusedChunkGivesNull) {
  TestAllocator allocator;
  CPhysPooledList<int32_t> list(&allocator);
  allocator.RefuseAllocation(2);  // the chunk, after the chunk array
  EXPECT_EQ(list.Append(1), nullptr);
  EXPECT_EQ(list.Count(), 0);
  // The chunk array obtained before the refusal must be given back too.
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_NE(list.Append(1), nullptr);
}

TEST_F(PhysContainers, RingQueueRegrowKeepsTheOrderOfWrappedItems) {
  CPhysRingQueue<int32_t> queue;
  ASSERT_TRUE(queue.Reserve(4));
  for (int32_t k = 0; k < 4; ++k) ASSERT_TRUE(queue.Push(k));
  int32_t value = -1;
  ASSERT_TRUE(queue.Pop(&value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(queue.Push(4));  // wraps round the end of the array
  // The array now reads 4, 1, 2, 3 with its head at 1, so a regrow that copied it straight would
  // pop 4 first.
  ASSERT_TRUE(queue.Push(5));  // full: regrows to 8
  EXPECT_EQ(queue.Capacity(), 8);
  std::vector<int32_t> order;
  while (queue.Pop(&value)) order.push_back(value);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(queue.Pop(&value));

  allocator_.RefuseAllocation(1);
  CPhysRingQueue<int32_t> refused;
  EXPECT_FALSE(refused.Push(1));
  EXPECT_TRUE(refused.Empty());
}

}  // namespace
