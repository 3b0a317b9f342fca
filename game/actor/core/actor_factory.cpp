#include "game/actor/core/actor_factory.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr int32_t kPool2 = 2;
constexpr int32_t kObjectPool = 8;

ActorIndexRing* RingOfPool(ActorManager* manager, int32_t pool) {
  if (manager == nullptr || pool < 1 || pool >= kActorPoolCount) return nullptr;
  return &manager->indexRings[pool - 1];
}

int32_t TakeFromPool(ActorManager* manager, int32_t pool) {
  ActorIndexRing* ring = RingOfPool(manager, pool);
  return ring != nullptr ? ring->Take() : -1;
}

// The next free index of the kind's ring under the manager lock, for kinds
// first..last; -1 for other kinds.
int32_t TakeLockedForKind(ActorManager* manager, int32_t kind, int32_t first, int32_t last) {
  if (manager == nullptr || kind < first || kind > last) return -1;
  EnterLockOrGlobal(manager->lock);
  const int32_t index = TakeFromPool(manager, PoolForKind(kind));
  LeaveLockOrGlobal(manager->lock);
  return index;
}

}  // namespace

bool SetUpActorPools(ActorManager* manager) {
  bool complete = true;
  for (int32_t p = 0; p < kActorPoolCount; ++p) {
    if (manager->pools[p].buffer != nullptr) continue;
    if (manager->poolBlockSizes[p] == 0) continue;  // no kind of this pool can be built
    complete &= BuildActorPool(&manager->pools[p], kActorPoolRows[p].blocks, manager->poolBlockSizes[p]);
  }
  for (int32_t r = 0; r < kActorIndexRingCount; ++r) {
    ActorIndexRing& ring = manager->indexRings[r];
    if (ring.entries != nullptr) continue;
    const ActorPoolRow& row = kActorPoolRows[r + 1];
    if (!BuildActorIndexRing(&ring, row.lastIndex - row.firstRingIndex + 1)) {
      complete = false;
      continue;
    }
    for (int32_t index = row.firstRingIndex; index <= row.lastIndex; ++index) {
      ring.Push(static_cast<uint16_t>(index));
    }
  }
  // Without a system object there is no lock; its users fall back to the
  // global resource lock.
  EnsureLock(&manager->lock);
  return complete;
}

CActDataBase* CreateActData(int32_t kind, ActorManager* manager, int32_t actorIndex, int32_t category) {
  // Every refusal comes before the block is taken: a kind that builds
  // nothing would lose its block, an index outside the table would be
  // written past its end, and a taken entry would orphan the live actor.
  if (manager == nullptr || kind < 0 || kind >= kActorKindCount) return nullptr;
  if (actorIndex < 0 || actorIndex > kLastActorIndex || manager->actors[actorIndex] != nullptr) return nullptr;
  ActorPool* pool = &manager->pools[PoolForKind(kind)];
  void* block = PopFree(pool);
  if (block == nullptr) return nullptr;
  CActDataBase* actor = GetActorServices().constructKind(kind, block);
  if (actor == nullptr) {
    PushFree(pool, block);
    return nullptr;
  }
  RegisterActor(manager, category, actor);
  manager->actors[actorIndex] = actor;
  return actor;
}

int32_t TakePool2ActorIndex(ActorManager* manager) { return TakeFromPool(manager, kPool2); }
int32_t TakePool2ActorIndex() { return TakePool2ActorIndex(GetActorManager()); }
int32_t TakeObjectActorIndex(ActorManager* manager) { return TakeFromPool(manager, kObjectPool); }
int32_t TakeObjectActorIndex() { return TakeObjectActorIndex(GetActorManager()); }
int32_t TakeStillActorIndex(ActorManager* manager) { return TakeFromPool(manager, kStillActorPool); }
int32_t TakeStillActorIndex() { return TakeStillActorIndex(GetActorManager()); }

void ResetPool2IndexRing(ActorManager* manager) {
  ActorIndexRing* ring = RingOfPool(manager, kPool2);
  if (ring == nullptr || ring->entries == nullptr) return;
  const ActorPoolRow& row = kActorPoolRows[kPool2];
  ring->count = 0;
  ring->head = 0;
  for (int32_t index = row.firstRingIndex; index <= row.lastIndex; ++index) {
    ring->Push(static_cast<uint16_t>(index));
  }
}

void ResetPool2IndexRing() { ResetPool2IndexRing(GetActorManager()); }

int32_t TakeVehicleActorIndex(int32_t player, int32_t slot) {
  const int32_t second = slot != 0 ? 1 : 0;
  if (player == 0) return 150 + second;
  if (player == 1) return 152 + second;
  return TakeFromPool(GetActorManager(), 1);
}

int32_t TakeEventActorIndex(ActorManager* manager, int32_t kind) { return TakeLockedForKind(manager, kind, 67, 90); }

int32_t TakeActorIndexForKind(ActorManager* manager, int32_t kind) {
  return TakeLockedForKind(manager, kind, 91, 126);
}
