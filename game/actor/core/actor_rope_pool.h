#pragma once
// The rope work pool of the actor manager: 20 blocks in which the weapon
// ropes keep their bones' pose of the previous frame (16 nodes a block),
// with an in-use mask and one key per block naming its rope, holder and
// slot. Blocks are taken and given back in the actor model phase on the
// thread that steps the actors, so the pool takes no lock.

#include <cstdint>

inline constexpr int32_t kRopeBlockCount = 20;
inline constexpr int32_t kRopeNodesPerBlock = 16;
inline constexpr int32_t kRopeIdLimit = 3600;     // rope ids 0..3599
inline constexpr int32_t kRopeOwnerNone = 150;    // no holder (unit actors are 0..149)
inline constexpr int32_t kRopeSlotLimit = 8;      // slots 0..7

// One bone's pose: a rotation quaternion and a translation (w in the
// fourth float).
struct RopeNode {
  float rotation[4];
  float translation[4];
};
static_assert(sizeof(RopeNode) == 32);

struct RopeWorkBlock {
  RopeNode nodes[kRopeNodesPerBlock];
};
static_assert(sizeof(RopeWorkBlock) == 512);

struct ActorRopePool {
  RopeWorkBlock blocks[kRopeBlockCount] = {};
  uint32_t inUse = 0;  // bit i: block i is taken
  int32_t keys[kRopeBlockCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// RopeId x 1200 + owner x 8 + slot; -1 when any of them is outside its
// range (rope 0..3599, owner 0..149, slot 0..7).
int32_t RopeBlockKey(int32_t owner, int32_t slot, int32_t ropeId);
// Takes the first free block, marks it and stores its key (a key outside
// the ranges is stored as -1, the block is still taken); null when all 20
// are in use or without a pool.
RopeWorkBlock* AcquireRopeBlock(int32_t owner, int32_t slot, ActorRopePool* pool, int32_t ropeId);
// Gives a block of the pool back: its bit cleared, its key -1. A block that
// is not one of the pool's changes nothing.
void ReleaseRopeBlock(ActorRopePool* pool, RopeWorkBlock* block);
// Every node at rotation (0, 0, 0, 0) and translation (0, 0, 0, 1).
void ResetRopeBlock(RopeWorkBlock* block);
// Every block free, every key -1.
void ResetActorRopePool(ActorRopePool* pool);
