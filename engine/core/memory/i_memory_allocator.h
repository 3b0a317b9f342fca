#pragma once
// hxgl::IMemoryAllocator: the one interface every engine allocator answers.
//
// Sizes are 32-bit: every engine arena lies below 4 GiB. Failures are null
// pointers or 0; nothing throws and nothing is logged.

#include <cstdint>

#include "engine/core/memory/alloc_tag.h"

namespace hxgl {

class IMemoryAllocator {
 public:
  // The operations in their slot order; slot 0 is the destructor.
  virtual ~IMemoryAllocator() = default;
  virtual uint32_t GetMaxFreeBlockSize() = 0;                       // 1
  virtual uint32_t GetUsedSizeByTag(uint32_t kind) = 0;             // 2
  virtual uint32_t GetUsedSize() = 0;                               // 3
  virtual uint32_t GetHeapSize() = 0;                               // 4
  virtual void* Alloc(uint32_t size, AllocTag tag) = 0;             // 5
  virtual void* AllocZeroed(uint32_t size, AllocTag tag);           // 6
  virtual void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) = 0;  // 7
  virtual void* AllocAlignedZeroed(uint32_t size, uint32_t alignment, AllocTag tag);  // 8
  virtual void* Realloc(void* pointer, uint32_t size, AllocTag tag) = 0;  // 9
  virtual void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment,
                               AllocTag tag) = 0;                   // 10
  virtual void Free(void* pointer) = 0;                             // 11
  // -1 when the heap is not set up.
  virtual int32_t GetUsedBlockCount() = 0;                          // 12
  virtual uint32_t GetPeakUsedSize() = 0;                           // 13
  virtual void ResetPeakUsedSize() = 0;                             // 14
  virtual uint32_t GetBlockSize(const void* pointer) = 0;           // 15
  virtual bool IsThreadSafe() = 0;                                  // 16
  // The tag record inside the block's header; null for null or when the
  // heap is not set up.
  virtual AllocTag* GetBlockTag(void* pointer) = 0;                 // 17
  virtual IMemoryAllocator* GetBaseAllocator();                     // 18

 protected:
  IMemoryAllocator() = default;
  IMemoryAllocator(const IMemoryAllocator&) = default;
  IMemoryAllocator& operator=(const IMemoryAllocator&) = default;
};

}  // namespace hxgl
