/*
 * Sorts kind codes into pools and update groups, and builds and releases the two stores an actor
 * draws on: a pool of equal blocks and a ring of free indices. A ring starts empty after building
 * and must be filled through Push before Take can answer an index.
 */
#include "game/actor/core/actor_pool.h"

#include "engine/core/memory/program_heap.h"

const ActorPoolRow kActorPoolRows[kActorPoolCount] = {
    {0, 46, 150, 0, 149, -1},        // units, talk units, gallery figures
    {47, 48, 150, 150, 299, 154},    // vehicles; 150-153 are never in the ring
    {49, 66, 150, 300, 449, 300},    // actors and talk actors
    {67, 86, 75, 450, 524, 450},     // clones
    {87, 89, 30, 525, 554, 525},     // summons
    {90, 90, 22, 555, 576, 555},     // vehicle summon
    {91, 93, 75, 577, 651, 577},     // fade actors
    {94, 106, 600, 652, 1251, 652},  // weapons
    {107, 121, 450, 1252, 1701, 1252},  // objects and event objects
    {122, 126, 100, 1702, 1801, 1702},  // items and dropped weapons
    {127, 130, 1, 1802, 1802, 1802},    // still actors
};

int32_t PoolForKind(int32_t kind) {
  if (kind < 0 || kind > 126) return kStillActorPool;
  for (int32_t p = 0; p < kStillActorPool; ++p) {
    // Only the last kind is compared, so the rows must stay in rising order without gaps: kind 48
    // passes over row 0, which ends at 46, and stops at row 1.
    if (kind <= kActorPoolRows[p].lastKind) return p;
  }
  return kStillActorPool;
}

int32_t CategoryForKind(int32_t kind) {
  if ((kind >= 0 && kind <= 46) || (kind >= 49 && kind <= 66)) return 0;
  if (kind >= 67 && kind <= 89) return 1;
  if (kind == 47 || kind == 48 || kind == 90) return 2;
  return 3;
}

bool BuildActorPool(ActorPool* pool, uint32_t count, uint32_t blockSize) {
  *pool = ActorPool{};
  // The upper limit keeps the addition of 15 below from wrapping round to a small size.
  if (count == 0 || blockSize == 0 || blockSize > 0xFFFFFFF0u) return false;
  // A size of 100 becomes 112, and 112 stays 112.
  const uint32_t rounded = (blockSize + 15u) & ~15u;
  return InitFixedBlockPool(pool, count, rounded);
}

void ReleaseActorPool(ActorPool* pool) {
  if (pool->buffer != nullptr) ReleaseFixedBlockPool(pool);
  *pool = ActorPool{};
}

void ActorIndexRing::Push(uint16_t index) {
  if (entries == nullptr || count >= capacity) return;
  // With capacity 4, head 3 and count 2, the new index goes to entry 1.
  entries[(head + count) % capacity] = index;
  ++count;
}

int32_t ActorIndexRing::Take() {
  if (entries == nullptr || count <= 0) return -1;
  const int32_t index = entries[head];
  head = (head + 1) % capacity;
  --count;
  return index;
}

bool BuildActorIndexRing(ActorIndexRing* ring, int32_t capacity) {
  *ring = ActorIndexRing{nullptr, 0, 0, 0, 0};
  if (capacity <= 0) return false;
  auto* entries = static_cast<uint16_t*>(
      GetProgramHeap().heap.AllocArray(static_cast<uint32_t>(capacity), sizeof(uint16_t)));
  if (entries == nullptr) return false;
  *ring = ActorIndexRing{entries, capacity, 0, 0, 1};
  return true;
}

void ReleaseActorIndexRing(ActorIndexRing* ring) {
  if (ring->ownsBuffer != 0 && ring->entries != nullptr) GetProgramHeap().heap.Free(ring->entries);
  *ring = ActorIndexRing{nullptr, 0, 0, 0, 0};
}
