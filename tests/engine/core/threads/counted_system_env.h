#pragma once
// CountedSystemEnv: the global system object standing on a TestAllocator,
// so that a thread test can see the tag and size of every engine object it
// makes and refuse one of the allocations to reach the failure paths.
//
// Thread objects go back to the allocator from the thread that ends them,
// so the allocator here serialises every call.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>

#include "engine/core/memory/dx9_system.h"
#include "tests/engine/core/memory/system_fixture.h"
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

class CountedSystemEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystemInAllocator(&allocator_, &params);
    ASSERT_NE(system_, nullptr);
    ASSERT_EQ(hxgl::GetGlobalSystem(), system_);
  }
  void TearDown() override { ReleaseGlobalSystem(); }

  hxgl::CDX9System* system() const { return system_; }
  // Blocks in use, the system object's own among them.
  int32_t Blocks() { return allocator_.GetUsedBlockCount(); }

  LockedTestAllocator allocator_;

 private:
  hxgl::CDX9System* system_ = nullptr;
};
