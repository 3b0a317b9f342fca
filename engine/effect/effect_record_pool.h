#pragma once
// EffectRecordPool: a run of fixed-size records with a free list and a used
// list, laid over an effect heap block (or an allocation of its own), and
// chained with the other pools of one particle group.
//
// The pool header overlays the block header and stays 32 bytes: its links
// to pools and records are 32-bit offsets from the pool itself. Each record
// starts with its owner's 32-byte template image, over which the pool keeps
// the state (u16 at byte 6: 7 taken, 0 free) and the list links (pointer
// slots at bytes 8 and 16). Pools are not locked: a chain belongs to one
// particle group.

#include <cstddef>
#include <cstdint>

#include "engine/effect/effect_heap.h"

namespace hxgl {

class IMemoryAllocator;

struct EffectRecordHeader {
  uint32_t size;  // the template's first word: the record size
  uint16_t word;
  uint16_t state;
  EffectRecordHeader* previous;
  EffectRecordHeader* next;
  uint64_t user;
};
static_assert(sizeof(EffectRecordHeader) == 32);
static_assert(offsetof(EffectRecordHeader, state) == 6);
static_assert(offsetof(EffectRecordHeader, previous) == 8);
static_assert(offsetof(EffectRecordHeader, next) == 16);

inline constexpr uint16_t kEffectRecordTaken = 7;
inline constexpr uint16_t kEffectRecordFree = 0;

struct EffectRecordPool {
  // The block header's fields.
  uint8_t order;
  uint8_t splitCount;
  uint16_t flags;
  uint32_t freeBytes;
  uint32_t size;
  uint16_t capacity;
  uint16_t liveCount;
  // Offsets from this header; 0 = none.
  int32_t previousPool;
  int32_t nextPool;
  int32_t freeHead;
  int32_t usedHead;

  // A pool of `count` records of the template's size in an allocation of
  // its own (zero-filled, effect tag); freeing it with EffectHeap::Free
  // returns the allocation. Null for a record size below 32 or not a
  // multiple of 8, a count above 65,535, or no memory.
  static EffectRecordPool* Create(IMemoryAllocator* allocator, const void* recordTemplate,
                                  uint32_t count);
  // Lays `count` records of `recordSize` bytes behind the header, each a
  // copy of the template, all on the free list in address order.
  static bool Build(EffectRecordPool* pool, uint32_t count, uint32_t recordSize,
                    const void* recordTemplate);
  // Build with as many records as the pool's block holds.
  static bool Rebuild(EffectRecordPool* pool, const void* recordTemplate);
  // Every pool of the chain: nothing taken, every record free in address
  // order.
  static void RelinkChain(EffectRecordPool* first, uint32_t recordSize);
  // A record from the first pool of the chain from `pool` on that has one
  // free; `source` (may be null) gets that pool. Null when all are full.
  static EffectRecordHeader* Take(EffectRecordPool* pool, EffectRecordPool** source);
  static void Give(EffectRecordHeader* record, EffectRecordPool* pool);
  // Links `pool` behind the last pool of `first`'s chain. False when the
  // two lie too far apart for a 32-bit link.
  static bool AppendBlock(EffectRecordPool* first, EffectRecordPool* pool);
  static void UnlinkBlock(EffectRecordPool* pool);
  // Unlinks every pool from `pool` on and frees its block.
  static void FreeChain(EffectRecordPool* pool);

  EffectRecordPool* Next() { return Resolve<EffectRecordPool>(nextPool); }
  EffectRecordPool* Previous() { return Resolve<EffectRecordPool>(previousPool); }
  EffectRecordHeader* FreeHead() { return Resolve<EffectRecordHeader>(freeHead); }
  EffectRecordHeader* UsedHead() { return Resolve<EffectRecordHeader>(usedHead); }
  EffectBlockHeader* Block() { return reinterpret_cast<EffectBlockHeader*>(this); }

 private:
  template <typename T>
  T* Resolve(int32_t offset) {
    return offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(this) + offset);
  }
  // False when `target` lies beyond a 32-bit offset.
  bool LinkTo(int32_t* slot, const void* target);
};
static_assert(sizeof(EffectRecordPool) == 32);
static_assert(sizeof(EffectRecordPool) == EffectHeap::kBlockOverhead);
static_assert(offsetof(EffectRecordPool, capacity) == 12);

}  // namespace hxgl
