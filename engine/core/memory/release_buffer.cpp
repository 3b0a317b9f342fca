/*
 * Holds one process-wide allocator pointer and frees buffers through whichever allocator it names
 * at the time of the free, not of the allocation. A buffer must therefore be freed while the
 * allocator it came from is current.
 */
#include "engine/core/memory/release_buffer.h"

#include <atomic>
#include <cstring>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

std::atomic<IMemoryAllocator*> g_currentAllocator{nullptr};

void FreeThroughCurrent(void* buffer) {
  if (buffer == nullptr) return;
  IMemoryAllocator* allocator = g_currentAllocator.load(std::memory_order_acquire);
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator != nullptr) allocator->Free(buffer);
}

}  // namespace

void SetCurrentAllocator(IMemoryAllocator* allocator) {
  g_currentAllocator.store(allocator, std::memory_order_release);
}

IMemoryAllocator* GetCurrentAllocator() { return g_currentAllocator.load(std::memory_order_acquire); }

void ReleaseBufferPtr(void** pointer) {
  if (pointer != nullptr) FreeThroughCurrent(*pointer);
}

void ReleaseBufferField(void* record) {
  if (record == nullptr) return;
  void* buffer;
  // Copied bytewise, so the record needs no particular type or alignment.
  std::memcpy(&buffer, record, sizeof buffer);
  FreeThroughCurrent(buffer);
}

}  // namespace hxgl
