#pragma once
// hxgl::CDataChunk: a reference-counted block of raw memory. The link tree
// keeps its links and its joints in two of these and constructs them in
// place, one after another.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

class CDataChunk : public CResource {
 public:
  // A chunk of `size` bytes (16-byte aligned, IK memory) with a reference
  // count of 1; null, with nothing left allocated, when either the object
  // or its data block is refused.
  static CDataChunk* Create(IMemoryAllocator* allocator, uint32_t size);

  ~CDataChunk() override;
  // Slot 2: frees the data block, then the object.
  void Destroy() override;

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  IMemoryAllocator* allocator;
  uint8_t* data = nullptr;
  uint32_t size = 0;

 private:
  explicit CDataChunk(IMemoryAllocator* owner) : allocator(owner) {}
};

}  // namespace hxgl
