#pragma once
// The actor pools: eleven fixed-block pools, one per group of kinds, and the
// rings of free actor indices of pools 1..10. An actor of kind k is built in
// a block of k's pool and takes an index from the range that belongs to it.
// Nothing here takes a lock: the manager's callers serialise.

#include <cstdint>

#include "engine/core/fixed_block_pool.h"

// {buffer, free head, block count, block size}; a free block's first word
// links to the next.
using ActorPool = FixedBlockPool;

inline constexpr int32_t kActorPoolCount = 11;
inline constexpr int32_t kActorIndexRingCount = 10;  // pools 1..10
inline constexpr int32_t kActorKindCount = 131;      // codes 0..130
inline constexpr int32_t kStillActorPool = 10;

struct ActorPoolRow {
  int32_t firstKind;
  int32_t lastKind;
  uint32_t blocks;
  int32_t firstIndex;  // actor indices of the pool
  int32_t lastIndex;
  int32_t firstRingIndex;  // the first index the ring holds (pool 1: 154)
};
extern const ActorPoolRow kActorPoolRows[kActorPoolCount];

// The pool of a kind code; codes below 0 or above 126 go to pool 10.
int32_t PoolForKind(int32_t kind);
// The update group (category) of a kind code: 0 for 0-46 and 49-66, 1 for
// 67-89, 2 for 47, 48 and 90, 3 for the rest and codes outside 0..130.
int32_t CategoryForKind(int32_t kind);

// Takes count blocks of blockSize (raised to a multiple of 16) from the
// program heap. False, with the pool left empty, for a size or count of 0
// or a failed allocation.
bool BuildActorPool(ActorPool* pool, uint32_t count, uint32_t blockSize);
// Gives the buffer back (nothing when there is none) and zeroes the header.
void ReleaseActorPool(ActorPool* pool);

struct ActorIndexRing {
  uint16_t* entries;
  int32_t capacity;
  int32_t count;
  int32_t head;
  uint8_t ownsBuffer;

  // Ignored when the ring is full.
  void Push(uint16_t index);
  // -1 when the ring is empty.
  int32_t Take();
};

// Takes a buffer of `capacity` entries from the program heap; the ring
// starts empty. False when the allocation fails (the ring holds nothing).
bool BuildActorIndexRing(ActorIndexRing* ring, int32_t capacity);
// Frees an owned buffer and empties the ring.
void ReleaseActorIndexRing(ActorIndexRing* ring);
