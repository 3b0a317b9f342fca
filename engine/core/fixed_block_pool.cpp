/*
 * Carves one heap allocation into equal blocks and threads the free ones into a last-in, first-out
 * list stored in the blocks themselves. PopFree takes the head and PushFree puts a block back
 * there. Releasing the pool also invalidates blocks still handed out. The list updates take no
 * lock, so callers sharing a pool must serialise them.
 */
#include "engine/core/fixed_block_pool.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"

namespace {

void* LinkOf(const void* element) {
  void* next;
  memcpy(&next, element, sizeof next);
  return next;
}

void SetLink(void* element, void* next) { memcpy(element, &next, sizeof next); }

bool IsBlockOf(const FixedBlockPool& pool, const void* element) {
  if (pool.buffer == nullptr || pool.elementSize == 0) return false;
  const uintptr_t start = reinterpret_cast<uintptr_t>(pool.buffer);
  const uintptr_t at = reinterpret_cast<uintptr_t>(element);
  if (at < start) return false;
  const uint64_t offset = at - start;
  // With 80-byte blocks, offset 160 is the start of block 2, while 100 lies inside block 1 and is
  // refused.
  return offset < uint64_t{pool.count} * pool.elementSize && offset % pool.elementSize == 0;
}

}  // namespace

bool InitFixedBlockPool(FixedBlockPool* pool, uint32_t count, uint32_t elementSize) {
  if (pool == nullptr) return false;
  if (elementSize < sizeof(void*) || elementSize % sizeof(void*) != 0) return false;
  auto* buffer = static_cast<uint8_t*>(GetProgramHeap().heap.AllocArray(count, elementSize));
  if (buffer == nullptr) return false;

  pool->buffer = buffer;
  pool->head = buffer;
  pool->count = count;
  pool->elementSize = elementSize;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* element = buffer + uint64_t{i} * elementSize;
    // The last block links to null, which PopFree later reports as an empty pool.
    SetLink(element, i + 1 < count ? element + elementSize : nullptr);
  }
  return true;
}

void ReleaseFixedBlockPool(FixedBlockPool* pool) {
  if (pool == nullptr) return;
  GetProgramHeap().heap.Free(pool->buffer);
  pool->buffer = nullptr;
  pool->head = nullptr;
  pool->count = 0;
  pool->elementSize = 0;
}

void PushFree(FixedBlockPool* pool, void* element) {
  if (pool == nullptr || element == nullptr || !IsBlockOf(*pool, element)) return;
  SetLink(element, pool->head);
  pool->head = element;
}

void* PopFree(FixedBlockPool* pool) {
  if (pool == nullptr || pool->head == nullptr) return nullptr;
  void* element = pool->head;
  // The link must be read now, since the caller may overwrite the block's first word.
  pool->head = LinkOf(element);
  return element;
}
