#pragma once
// CActMemoryAllocator: the engine's binned heap as the actor resource
// managers hand it to the engine; one over each region a manager carves.

#include <cstdint>

#include "engine/core/memory/memory_allocator.h"

class CActMemoryAllocator : public hxgl::CMemoryAllocator {
 public:
  CActMemoryAllocator() = default;
  ~CActMemoryAllocator() override = default;

  // Sets the heap up over `region` (16-byte aligned blocks) and empties it.
  // False when the region cannot hold one block.
  bool SetUpOver(void* region, uint32_t bytes);
};

// One per block of a motion block pool: the heap over the block. Made with
// no base allocator.
class CActMotionAllocatorEntity : public CActMemoryAllocator {
 public:
  CActMotionAllocatorEntity() = default;
  ~CActMotionAllocatorEntity() override = default;
};
