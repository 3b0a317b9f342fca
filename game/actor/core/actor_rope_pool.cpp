/*
 * Lends fixed blocks, lowest free index first, with the bit in inUse alone deciding whether a
 * block is taken; acquiring leaves its nodes as they were, so clearing them takes a separate
 * ResetRopeBlock call.
 */
#include "game/actor/core/actor_rope_pool.h"

int32_t RopeBlockKey(int32_t owner, int32_t slot, int32_t ropeId) {
  // Negative parts are refused as well as large ones: they would name
  // another rope's key.
  if (ropeId < 0 || ropeId >= kRopeIdLimit || slot < 0 || slot >= kRopeSlotLimit || owner < 0 ||
      owner >= kRopeOwnerNone) {
    return -1;
  }
  // Owner 149 with slot 7 gives 149 x 8 + 7 = 1199, just below the rope step of 1200, so keys
  // never collide; rope 2, owner 3, slot 5 gives 2429.
  return ropeId * 1200 + owner * kRopeSlotLimit + slot;
}

RopeWorkBlock* AcquireRopeBlock(int32_t owner, int32_t slot, ActorRopePool* pool, int32_t ropeId) {
  if (pool == nullptr) return nullptr;
  for (int32_t i = 0; i < kRopeBlockCount; ++i) {
    const uint32_t bit = 1u << i;
    if ((pool->inUse & bit) != 0) continue;
    pool->inUse |= bit;
    pool->keys[i] = RopeBlockKey(owner, slot, ropeId);
    return &pool->blocks[i];
  }
  return nullptr;
}

void ReleaseRopeBlock(ActorRopePool* pool, RopeWorkBlock* block) {
  if (pool == nullptr || block == nullptr) return;
  for (int32_t i = 0; i < kRopeBlockCount; ++i) {
    if (&pool->blocks[i] != block) continue;
    pool->inUse &= ~(1u << i);
    pool->keys[i] = -1;
    return;
  }
}

void ResetRopeBlock(RopeWorkBlock* block) {
  for (RopeNode& node : block->nodes) node = RopeNode{{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
}

void ResetActorRopePool(ActorRopePool* pool) {
  pool->inUse = 0;
  for (int32_t& key : pool->keys) key = -1;
}
