// Sections: creation, allocation, freeing.

#include "engine/effect/effect_heap.h"

#include <new>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect_alloc_tag.h"

namespace hxgl {

namespace {

uint8_t* Bytes(EffectBlockHeader* block) { return reinterpret_cast<uint8_t*>(block); }

EffectBlockHeader* At(EffectBlockHeader* block, int64_t offset) {
  return reinterpret_cast<EffectBlockHeader*>(Bytes(block) + offset);
}

bool IsRoot(const EffectBlockHeader* block) { return (block->flags & kEffectBlockRoot) != 0; }
bool InUse(const EffectBlockHeader* block) { return (block->flags & kEffectBlockInUse) != 0; }

// The split-off block a halving at the given split count wrote.
EffectBlockHeader* SplitOff(EffectBlockHeader* block, uint32_t splitCount) {
  // Split counts start at 1, and each further halving lands at half the distance: in a block of
  // order 12, count 1 gives block + 2048 and count 2 gives block + 1024.
  return At(block, int64_t{1} << (block->order - splitCount));
}

EffectBlockHeader* Parent(EffectBlockHeader* block) { return At(block, -(int64_t{1} << block->order)); }

// Folds back the halvings of `block` whose split-off blocks are wholly free.
void MergeOwnSplits(EffectBlockHeader* block) {
  // Only the last split-off block has the same size as the own part beside it, so folding runs
  // from the last halving backwards and stops at the first that is used or still split. The own
  // part's in-use flag is not looked at here; callers make sure it is free.
  while (block->splitCount > 0) {
    const EffectBlockHeader* last = SplitOff(block, block->splitCount);
    if (last->splitCount != 0 || InUse(last)) break;
    --block->splitCount;
  }
}

}  // namespace

// ------------------------------------------------------------- creation ---

EffectBlockHeader* EffectHeap::Create(uint32_t size, IMemoryAllocator* allocator) {
  if (allocator == nullptr) return nullptr;
  // Stopping at order 31 keeps the shift within 32 bits. A size of 3000 gives order 12; one above
  // 2^31 is still larger than the final order and is refused.
  uint32_t order = kMinOrder;
  while (order < kMaxOrder && (uint32_t{1} << order) < size) ++order;
  if ((uint32_t{1} << order) < size) return nullptr;
  EffectHeapRecord* record = NewRecord(allocator, uint64_t{1} << order, 1);
  if (record == nullptr) return nullptr;
  EffectBlockHeader* root = RootOf(record);
  root->order = static_cast<uint8_t>(order);
  root->splitCount = 0;
  root->flags = kEffectBlockRoot;
  root->freeBytes = uint32_t{1} << order;
  root->size = uint32_t{1} << order;
  return root;
}

EffectHeapRecord* EffectHeap::NewRecord(IMemoryAllocator* allocator, uint64_t bytesBehind, uint32_t lockFlag) {
  const uint64_t bytes = sizeof(EffectHeapRecord) + bytesBehind;
  if (allocator == nullptr || bytes > 0xFFFFFFFFu) return nullptr;
  void* block = allocator->AllocAlignedZeroed(static_cast<uint32_t>(bytes), alignof(EffectHeapRecord), EffectAllocTag);
  if (block == nullptr) return nullptr;
  EffectHeapRecord* record = new (block) EffectHeapRecord;
  record->base = allocator;
  record->lockFlag = lockFlag;
  return record;
}

EffectBlockHeader* EffectHeap::FindRoot(EffectBlockHeader* block) {
  while (!IsRoot(block)) block = Parent(block);
  return block;
}

EffectHeapRecord* EffectHeap::RecordOf(EffectBlockHeader* root) {
  return reinterpret_cast<EffectHeapRecord*>(Bytes(root) - sizeof(EffectHeapRecord));
}

EffectBlockHeader* EffectHeap::RootOf(EffectHeapRecord* record) {
  return reinterpret_cast<EffectBlockHeader*>(reinterpret_cast<uint8_t*>(record) + sizeof(EffectHeapRecord));
}

void EffectHeap::Destroy(EffectBlockHeader* block) {
  if (block == nullptr) return;
  EffectHeapRecord* record = RecordOf(FindRoot(block));
  // The allocator pointer lives in the record, so it is copied out before the record's destructor
  // runs.
  IMemoryAllocator* base = record->base;
  record->~EffectHeapRecord();
  if (base != nullptr) base->Free(record);
}

// ----------------------------------------------------------- allocation ---

uint32_t EffectHeap::OrderFor(uint32_t bytes) {
  // Summed in 64 bits, since bytes near 2^32 would wrap. 992 bytes give order 10 and 993 give
  // order 11; the result can pass kMaxOrder, which AllocBytes checks.
  const uint64_t need = uint64_t{bytes} + kBlockOverhead;
  uint32_t order = kMinOrder;
  while ((uint64_t{1} << order) < need) ++order;
  return order;
}

EffectBlockHeader* EffectHeap::AllocBytes(EffectBlockHeader* root, uint32_t bytes) {
  if (root == nullptr) return nullptr;
  const uint32_t order = OrderFor(bytes);
  if (order > kMaxOrder) return nullptr;
  if ((root->flags & kEffectBlockOwnsAllocation) != 0) return AllocBlock(root, order);
  EffectHeapRecord* record = RecordOf(root);
  // Taken here, outside AllocBlock, because that function calls itself and a std::mutex cannot be
  // locked twice by one thread.
  std::lock_guard<std::mutex> guard(record->lock);
  return AllocBlock(root, order);
}

EffectBlockHeader* EffectHeap::AllocBlock(EffectBlockHeader* block, uint32_t order) {
  const uint32_t want = uint32_t{1} << order;
  // freeBytes sums scattered parts, so passing this test does not promise a piece of the wanted
  // size; it only cuts short hopeless searches.
  if (block->freeBytes < want) return nullptr;
  // The split count at which the block's own part has the wanted order.
  const int32_t i = static_cast<int32_t>(block->order) - static_cast<int32_t>(order);
  const int32_t d = block->splitCount;
  // The own part is free and at least as large as wanted. A whole block of order 12 asked for
  // order 10 is halved twice, writing free blocks of order 11 at +2048 and order 10 at +1024, then
  // returns itself with 1024 bytes as its own part and freeBytes at 3072.
  if (i >= d && !InUse(block)) {
    while (block->splitCount < i) {
      ++block->splitCount;
      EffectBlockHeader* half = SplitOff(block, block->splitCount);
      const uint32_t halfOrder = block->order - block->splitCount;
      *half = EffectBlockHeader{static_cast<uint8_t>(halfOrder), 0, 0, uint32_t{1} << halfOrder,
                                uint32_t{1} << halfOrder, 0};
    }
    block->flags |= kEffectBlockInUse;
    block->freeBytes -= want;
    return block;
  }
  if (i <= 0) return nullptr;
  // The split-off blocks large enough, from the smallest to the largest.
  for (int32_t m = i < d ? i : d; m >= 1; --m) {
    EffectBlockHeader* got = AllocBlock(SplitOff(block, static_cast<uint32_t>(m)), order);
    if (got != nullptr) {
      // Each level takes off the same amount as the recursion returns, so the totals above the
      // granted block stay in step.
      block->freeBytes -= want;
      return got;
    }
  }
  return nullptr;
}

// -------------------------------------------------------------- freeing ---

void EffectHeap::Free(EffectBlockHeader* block) {
  if (block == nullptr) return;
  EffectBlockHeader* root = FindRoot(block);
  EffectHeapRecord* record = RecordOf(root);
  const bool locked = record->lockFlag != 0;
  if (locked) record->lock.lock();

  // The own part's size, taken before merging lowers splitCount: order 12 with split count 2 gives
  // 4096 >> 2 = 1024.
  const uint32_t own = block->size >> block->splitCount;
  block->flags &= static_cast<uint16_t>(~kEffectBlockInUse);
  block->freeBytes += own;
  MergeOwnSplits(block);

  if (block == root) {
    if ((block->flags & kEffectBlockOwnsAllocation) != 0) {
      // Destroy runs the mutex's destructor, so the lock has to be given up first.
      if (locked) record->lock.unlock();
      Destroy(block);
      return;
    }
    if (locked) record->lock.unlock();
    return;
  }

  EffectBlockHeader* parent = Parent(block);
  if (block->splitCount == 0) {
    // While `block` is the parent's last halving and the parent's own part is
    // free, the halving folds back, and a parent left whole folds into its
    // own parent in turn.
    while (parent->order == block->order + parent->splitCount && !InUse(parent)) {
      --parent->splitCount;
      // Earlier halvings may already be free but were held apart by this later one, so they fold
      // now too.
      MergeOwnSplits(parent);
      if (parent->splitCount != 0 || parent == root) break;
      // The parent is whole again, so its total is written outright; the walk below starts above
      // it and would not reach it.
      parent->freeBytes = uint32_t{1} << parent->order;
      block = parent;
      parent = Parent(parent);
    }
  }
  // Starts at the first ancestor whose total was not rewritten above, so the freed bytes are not
  // credited twice.
  for (EffectBlockHeader* up = parent;; up = Parent(up)) {
    up->freeBytes += own;
    if (up == root) break;
  }
  if (locked) record->lock.unlock();
}

}  // namespace hxgl
