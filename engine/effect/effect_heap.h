#pragma once
// EffectHeap: the effect system's power-of-two block heap over one
// allocation, from which particle groups take their record pools.
//
// A block of order k spans 2^k bytes, header included. A block keeps the
// first 2^(order - split count) bytes as its own part; every halving writes
// a block of its own at block + 2^(order - 1), + 2^(order - 2), ... So the
// parent of a non-root block of order k at B is the block at B - 2^k, and
// walking parents from any block reaches the root, which lies just behind
// the heap record. Headers keep 32-bit sizes only, so a header stays 16
// bytes whatever the pointer width.

#include <cstdint>
#include <mutex>

namespace hxgl {

class IMemoryAllocator;

struct EffectBlockHeader {
  uint8_t order;
  uint8_t splitCount;
  uint16_t flags;      // kEffectBlock...
  uint32_t freeBytes;  // free bytes in the block and all blocks split off it
  uint32_t size;       // 2^order; a stand-alone pool keeps its allocation size here
  uint32_t word;
};
static_assert(sizeof(EffectBlockHeader) == 16);

inline constexpr uint16_t kEffectBlockRoot = 0x1;
inline constexpr uint16_t kEffectBlockInUse = 0x2;
// Freeing this block returns the whole allocation (stand-alone pools).
inline constexpr uint16_t kEffectBlockOwnsAllocation = 0x4;

// Lies just before the root header.
struct alignas(16) EffectHeapRecord {
  std::mutex lock;
  IMemoryAllocator* base = nullptr;
  uint32_t lockFlag = 0;  // 1 for a heap; a stand-alone pool takes no lock
};

class EffectHeap {
 public:
  static constexpr uint32_t kMinOrder = 10;
  static constexpr uint32_t kMaxOrder = 31;
  // What a block spends on its record pool header.
  static constexpr uint32_t kBlockOverhead = 32;

  // The root of a heap of the smallest power of two of at least 1,024 bytes
  // not below `size`, zero-filled from `allocator` with the effect tag; null
  // when the allocation fails or the size is above 2^31.
  static EffectBlockHeader* Create(uint32_t size, IMemoryAllocator* allocator);
  // The order of the block that serves `bytes` of payload: the smallest
  // whose size is at least bytes + 32, never below 10.
  static uint32_t OrderFor(uint32_t bytes);
  // A block of OrderFor(bytes) under the heap's lock, or null.
  static EffectBlockHeader* AllocBytes(EffectBlockHeader* root, uint32_t bytes);
  // A block of order `order` from B or the blocks split off it, or null.
  // The caller holds the heap's lock.
  static EffectBlockHeader* AllocBlock(EffectBlockHeader* block, uint32_t order);
  static void Free(EffectBlockHeader* block);
  // Returns the whole allocation that holds `block` to its base allocator.
  static void Destroy(EffectBlockHeader* block);

  // A heap record with `bytesBehind` zero-filled bytes behind it for the
  // root block, from `allocator` with the effect tag; null when the
  // allocation fails or would pass 32 bits.
  static EffectHeapRecord* NewRecord(IMemoryAllocator* allocator, uint64_t bytesBehind, uint32_t lockFlag);
  static EffectBlockHeader* FindRoot(EffectBlockHeader* block);
  static EffectHeapRecord* RecordOf(EffectBlockHeader* root);
  // The block header just behind a heap record.
  static EffectBlockHeader* RootOf(EffectHeapRecord* record);
};

}  // namespace hxgl
