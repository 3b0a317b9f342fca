#pragma once
// A pool of equal-sized blocks on the program heap with an intrusive free
// list: each free block's first word links to the next free block. The
// battle set-up keeps its 80-byte records in such pools.

#include <cstdint>

inline constexpr uint32_t kFixedBlockPoolElementBytes = 80;

struct FixedBlockPool {
  void* buffer;
  void* head;  // first free block, null when none is left
  uint32_t count;
  uint32_t elementSize;
};

// Takes count x elementSize bytes from the program heap (16-byte aligned) and
// links every block into the free list in address order. The element size
// must hold the link word: at least 8 and a multiple of 8. False, with the
// pool left as it was, for a null pool, an unusable size or a failed
// allocation.
bool InitFixedBlockPool(FixedBlockPool* pool, uint32_t count,
                        uint32_t elementSize = kFixedBlockPoolElementBytes);

// Gives the buffer back to the program heap and empties the pool.
void ReleaseFixedBlockPool(FixedBlockPool* pool);

// Puts a block back on the free list. Null, and anything that is not the
// start of one of this pool's blocks, is ignored.
void PushFree(FixedBlockPool* pool, void* element);

// Takes the first free block; null when none is left.
void* PopFree(FixedBlockPool* pool);
