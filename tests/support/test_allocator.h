#pragma once
// TestAllocator: an engine allocator over the C heap for tests. It
// counts live blocks, remembers the tags it was given and can be told to
// refuse the k-th allocation (or reallocation) from now, so that failure
// paths can be shown to leave nothing behind.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/core/memory/i_memory_allocator.h"

class TestAllocator : public hxgl::IMemoryAllocator {
 public:
  ~TestAllocator() override {
    for (auto& [pointer, size] : live_) std::free(pointer);
  }

  // 1 refuses the next allocation, 2 the one after it; 0 refuses none.
  void RefuseAllocation(int32_t k) { refuseIn_ = k; }
  int32_t LiveBlocks() const { return static_cast<int32_t>(live_.size()); }
  const std::vector<AllocTag>& Tags() const { return tags_; }

  uint32_t GetMaxFreeBlockSize() override { return 0x7FFFFFFF; }
  uint32_t GetUsedSizeByTag(uint32_t) override { return 0; }
  uint32_t GetUsedSize() override {
    uint32_t total = 0;
    for (auto& [pointer, size] : live_) total += size;
    return total;
  }
  uint32_t GetHeapSize() override { return 0x7FFFFFFF; }
  void* Alloc(uint32_t size, AllocTag tag) override { return AllocAligned(size, 16, tag); }
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    if (refuseIn_ > 0 && --refuseIn_ == 0) return nullptr;
    const size_t rounded = (static_cast<size_t>(size) + alignment - 1) / alignment * alignment;
    void* pointer = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    if (pointer == nullptr) return nullptr;
    live_[pointer] = size;
    tags_.push_back(tag);
    return pointer;
  }
  // A new block with the old contents, the old block freed; a refusal
  // (counted like any allocation) keeps the old block.
  void* Realloc(void* pointer, uint32_t size, AllocTag tag) override {
    return ReallocAligned(pointer, size, 16, tag);
  }
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, AllocTag tag) override {
    if (pointer != nullptr && live_.find(pointer) == live_.end()) {
      ++badFrees_;
      return nullptr;
    }
    void* moved = AllocAligned(size, alignment, tag);
    if (moved == nullptr || pointer == nullptr) return moved;
    const uint32_t old = live_[pointer];
    std::memcpy(moved, pointer, old < size ? old : size);
    Free(pointer);
    return moved;
  }
  void Free(void* pointer) override {
    if (pointer == nullptr) return;
    auto it = live_.find(pointer);
    if (it == live_.end()) {
      ++badFrees_;
      return;
    }
    live_.erase(it);
    std::free(pointer);
  }
  int32_t GetUsedBlockCount() override { return LiveBlocks(); }
  uint32_t GetPeakUsedSize() override { return 0; }
  void ResetPeakUsedSize() override {}
  uint32_t GetBlockSize(const void* pointer) override {
    auto it = live_.find(const_cast<void*>(pointer));
    return it == live_.end() ? 0 : it->second;
  }
  bool IsThreadSafe() override { return false; }
  AllocTag* GetBlockTag(void*) override { return nullptr; }

  int32_t BadFrees() const { return badFrees_; }

 private:
  std::map<void*, uint32_t> live_;
  std::vector<AllocTag> tags_;
  int32_t refuseIn_ = 0;
  int32_t badFrees_ = 0;
};

// A TestAllocator that notes, for every block given back, whether all of
// its bytes were zero then: a release that must clear a record before it
// frees it can be seen to have done so.
class ZeroCheckingAllocator : public TestAllocator {
 public:
  void Free(void* pointer) override {
    if (pointer != nullptr && GetBlockSize(pointer) != 0) {
      const auto* bytes = static_cast<const uint8_t*>(pointer);
      bool zero = true;
      for (uint32_t i = 0, size = GetBlockSize(pointer); i < size && zero; ++i) zero = bytes[i] == 0;
      freedZeroed_.push_back(zero);
    }
    TestAllocator::Free(pointer);
  }
  const std::vector<bool>& FreedZeroed() const { return freedZeroed_; }

 private:
  std::vector<bool> freedZeroed_;
};
