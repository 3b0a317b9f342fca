#pragma once
// hxgl::ClothWorkBuffer: the reference-counted scratch area the cloth
// objects of a set use as a stack during a step.
//
// A push of n bytes advances the top by n rounded up to 16, plus 16 bytes
// of headroom whose last pointer-sized slot keeps the old top; a pop loads
// the top back from that slot. Pushes nest strictly and are bounds-checked:
// a push that does not fit is refused (null) and changes nothing, and the
// caller then skips the work it needed the block for. The buffer never
// grows during a step; the sizes reserved at construction cover each
// kind's deepest nesting.
//
// The references change with interlocked operations; the contents are
// used by one thread at a time (the thread stepping the set that holds the
// buffer).

#include <cstdint>

namespace hxgl {

class IMemoryAllocator;

struct ClothWorkBuffer {
  static constexpr uint32_t kMinimumReserve = 65536;

  IMemoryAllocator* allocator;  // null while unbound
  uint8_t* base;                // null when no block is allocated
  uint8_t* top;                 // base when idle
  uint32_t size;
  int32_t references;
  // The deepest the stack has been since the block was allocated (bytes
  // above the base), for the reservation checks of tests and benchmarks.
  uint32_t peak = 0;

  // Frees the current block through the old allocator and allocates `size`
  // bytes (0 keeps the current size) from `allocator`. Binding the bound
  // allocator with size 0 or the current size keeps the block. False when
  // no block could be had (the buffer is then bound without one).
  bool Bind(IMemoryAllocator* newAllocator, uint32_t newSize);
  // Makes the buffer at least `bytes` large (at least kMinimumReserve when
  // it has no block yet); the top goes back to the base whenever a new
  // block is allocated. False when the allocator gives nothing.
  bool Reserve(uint32_t bytes);

  // The process-wide default buffer with one more reference; created
  // zeroed on first use, it lives until the process ends.
  static ClothWorkBuffer* AcquireDefault();

  void AddRef();
  // At zero the block goes back to the allocator and the buffer is
  // unbound (its size kept). Returns the new count.
  int32_t Release();

  // A block of `bytes` at the old top, 16-byte aligned; null when it would
  // pass the end of the buffer (nothing changes then).
  void* Push(uint32_t bytes);
  // Undoes the latest push that succeeded.
  void Pop();
  // Bytes a push of `bytes` takes from the buffer.
  static uint32_t PushCost(uint32_t bytes) { return ((bytes + 15u) & ~15u) + 16u; }
};

}  // namespace hxgl
