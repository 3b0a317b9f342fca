/*
 * Creates a chunk object and its data block as two allocations from one allocator, and frees both
 * again in Destroy.
 */
#include "engine/physics/ik/fb_ik_data_chunk.h"

#include <new>

#include "engine/physics/ik/ik_matrix.h"

namespace hxgl {

CDataChunk* CDataChunk::Create(IMemoryAllocator* allocator, uint32_t size) {
  if (allocator == nullptr) return nullptr;
  void* memory = allocator->Alloc(sizeof(CDataChunk), kIkTag);
  if (memory == nullptr) return nullptr;
  auto* chunk = new (memory) CDataChunk(allocator);
  // A size of 0 still allocates 16 bytes, while the recorded size stays 0.
  chunk->data = static_cast<uint8_t*>(allocator->AllocAligned(size == 0 ? 16 : size, 16, kIkTag));
  if (chunk->data == nullptr) {
    chunk->~CDataChunk();
    allocator->Free(memory);
    return nullptr;
  }
  chunk->size = size;
  chunk->refCount_ = 1;
  return chunk;
}

CDataChunk::~CDataChunk() {
  if (data != nullptr) allocator->Free(data);
  data = nullptr;
  size = 0;
}

void CDataChunk::Destroy() {
  // Copied first, because the member must not be read after the destructor has run.
  IMemoryAllocator* owner = allocator;
  this->~CDataChunk();
  owner->Free(this);
}

}  // namespace hxgl
