#pragma once
// LockedTestAllocator: the TestAllocator for tests whose engine objects
// allocate and free on threads of their own. Every call is serialised, and
// it tells the engine so (IsThreadSafe).

#include <cstdint>
#include <mutex>

#include "tests/support/test_allocator.h"

class LockedTestAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return true; }
  // Realloc goes through AllocAligned and Free: the lock is re-entered.
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return TestAllocator::AllocAligned(size, alignment, tag);
  }
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, AllocTag tag) override {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return TestAllocator::ReallocAligned(pointer, size, alignment, tag);
  }
  void Free(void* pointer) override {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    TestAllocator::Free(pointer);
  }
  int32_t GetUsedBlockCount() override {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return TestAllocator::GetUsedBlockCount();
  }
  uint32_t GetBlockSize(const void* pointer) override {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return TestAllocator::GetBlockSize(pointer);
  }
  // The tag of the latest allocation ({0, 0} before the first).
  AllocTag LastTag() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return Tags().empty() ? AllocTag{0, 0} : Tags().back();
  }
  void Refuse(int32_t k) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    RefuseAllocation(k);
  }

 private:
  std::recursive_mutex mutex_;
};
