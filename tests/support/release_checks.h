#pragma once
// The check every release form of a record made on an allocator shares:
// the block goes back once, zeroed, the holder is cleared, and a second
// release (or a null holder) frees nothing more.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_allocator.h"

// `release` (allocator, holder) is called on a holder of `block`, which
// `allocator` made and which is its only live block.
template <typename T, typename Release>
void ExpectZeroedAndFreedOnce(ZeroCheckingAllocator* allocator, T* block, Release release) {
  T* holder = block;
  release(allocator, &holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(allocator->LiveBlocks(), 0);
  EXPECT_EQ(allocator->FreedZeroed(), std::vector<bool>{true});
  release(allocator, &holder);
  release(allocator, static_cast<T**>(nullptr));
  EXPECT_EQ(allocator->BadFrees(), 0);
  EXPECT_EQ(allocator->FreedZeroed().size(), 1u);
}
