#pragma once
// The allocator the harnesses give a reader whose counts size a block
// before anything is read: a few bytes can ask for gigabytes, which the
// fuzzer's memory limit would report as a fault. Blocks a real file never
// needs (over 16 MiB) are refused here as an allocator refuses them.

#include <cstdint>

#include "tests/support/test_allocator.h"

namespace fuzz {

inline constexpr uint32_t kLargestAllocatorBlock = 16u << 20;

class CappedAllocator : public TestAllocator {
 public:
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    return size > kLargestAllocatorBlock ? nullptr : TestAllocator::AllocAligned(size, alignment, tag);
  }
};

}  // namespace fuzz
