/*
 * Checks how a pooled list grows by chunks, takes nodes out and puts them in by neighbour, and
 * behaves when its memory is refused, with an allocator that counts live blocks.
 */
#include "engine/physics/rigid/phys_pooled_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_allocator.h"

namespace {

using hxgl::CPhysPooledList;

TEST(PhysPooledList, ChunksDoubleFromTwoHundredAndFreedNodesAreReused) {
  TestAllocator allocator;
  {
    CPhysPooledList<int32_t> list(&allocator);
    std::vector<CPhysPooledList<int32_t>::Node*> nodes;
    const struct {
      int32_t count;
      int32_t chunks;
    } steps[] = {{1, 1}, {200, 1}, {201, 2}, {600, 2}, {601, 3}, {1400, 3}, {1401, 4}};
    // Chunks of 200, 400 and 800 nodes fill up at 200, 600 and 1400, so the count just past each
    // total needs one more chunk.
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
        // Item 6 was unlinked too, so the loop's own increment must carry on to 7.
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
  // The chunk array had been allocated already and must be given back.
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_NE(list.Append(1), nullptr);
}

}  // namespace
