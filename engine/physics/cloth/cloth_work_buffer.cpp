/*
 * Manages one block of memory as a stack of 16-byte-aligned pieces and shares it by reference
 * count. Bind or Reserve has to supply the block before Push can succeed, and each successful Push
 * is matched by a Pop in reverse order. Replacing the block frees the old one, so pieces still
 * pushed at that moment become invalid.
 */
#include "engine/physics/cloth/cloth_work_buffer.h"

#include <cstring>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "pf/os/interlocked.h"

namespace hxgl {

namespace {

constexpr AllocTag kClothTag{ALLOC_KIND_CLOTH, 0};

void FreeBlock(ClothWorkBuffer* buffer) {
  if (buffer->base != nullptr && buffer->allocator != nullptr) buffer->allocator->Free(buffer->base);
  buffer->base = nullptr;
  buffer->top = nullptr;
}

bool AllocateBlock(ClothWorkBuffer* buffer) {
  buffer->base = static_cast<uint8_t*>(buffer->allocator->AllocAligned(buffer->size, 16, kClothTag));
  buffer->top = buffer->base;
  return buffer->base != nullptr;
}

}  // namespace

bool ClothWorkBuffer::Bind(IMemoryAllocator* newAllocator, uint32_t newSize) {
  if (newAllocator == allocator && (newSize == 0 || newSize == size)) return true;
  // The old block goes back before `allocator` is overwritten, because FreeBlock returns it
  // through that field.
  FreeBlock(this);
  if (newSize != 0) size = newSize;
  allocator = newAllocator;
  if (newAllocator != nullptr && size != 0) return AllocateBlock(this);
  size = 0;
  return false;
}

bool ClothWorkBuffer::Reserve(uint32_t bytes) {
  if (allocator == nullptr) return false;
  if (base != nullptr) {
    if (size >= bytes) return true;
    FreeBlock(this);
    size = bytes;
  } else {
    size = bytes > kMinimumReserve ? bytes : kMinimumReserve;
  }
  return AllocateBlock(this);
}

ClothWorkBuffer* ClothWorkBuffer::AcquireDefault() {
  static ClothWorkBuffer buffer{nullptr, nullptr, nullptr, 0, 0};
  buffer.AddRef();
  return &buffer;
}

void ClothWorkBuffer::AddRef() { pf::os::InterlockedIncrement(&references); }

int32_t ClothWorkBuffer::Release() {
  const int32_t count = pf::os::InterlockedDecrement(&references);
  if (count == 0) {
    // The size stays: a later Bind with size 0 allocates it again.
    FreeBlock(this);
    allocator = nullptr;
  }
  return count;
}

void* ClothWorkBuffer::Push(uint32_t bytes) {
  if (base == nullptr || top == nullptr) return nullptr;
  const uint64_t used = static_cast<uint64_t>(top - base);
  // A push of 100 bytes costs 112 + 16 = 128. Costs are multiples of 16, so blocks stay aligned as
  // long as the base is.
  const uint64_t cost = static_cast<uint64_t>(PushCost(bytes));
  if (bytes > 0xFFFFFFEFu || used + cost > size) return nullptr;
  uint8_t* block = top;
  top += cost;
  if (used + cost > peak) peak = static_cast<uint32_t>(used + cost);
  std::memcpy(top - sizeof(uint8_t*), &block, sizeof block);
  return block;
}

void ClothWorkBuffer::Pop() {
  // An idle or unallocated buffer has no saved top to load, so the pop does nothing.
  if (top == nullptr || top == base) return;
  uint8_t* old;
  std::memcpy(&old, top - sizeof(uint8_t*), sizeof old);
  top = old;
}

}  // namespace hxgl
