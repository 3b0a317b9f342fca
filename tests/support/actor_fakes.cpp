/*
 * Builds actors and pairs straight into a manager's pools and lists for tests. PlaceTestActor
 * constructs through the installed services, so the kinds from UseFakeActorKinds must be installed
 * before it can yield a FakeActor, whose modules then write to the shared log.
 */
#include "tests/support/actor_fakes.h"

#include <new>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pool.h"

std::vector<std::string>& ActorLog() {
  static std::vector<std::string> log;
  return log;
}

void UseFakeActorKinds(ActorServices* services) {
  // Must be the size of the class constructKind builds, since that is placed directly in the
  // block.
  services->kindSize = [](int32_t) -> uint32_t { return sizeof(FakeActor); };
  services->constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) FakeActor(); };
  services->largestPairSize = []() -> uint32_t { return sizeof(FakePair); };
}

CActDataBase* PlaceTestActor(ActorManager* manager, int32_t kind, int32_t index) {
  const int32_t pool = PoolForKind(kind);
  if (index < 0) {
    // Pool 0 has no index ring, so its callers must pass an index; pool 2 draws from
    // indexRings[1].
    if (pool == 0) return nullptr;
    index = manager->indexRings[pool - 1].Take();
    if (index < 0) return nullptr;
  }
  void* block = PopFree(&manager->pools[pool]);
  if (block == nullptr) return nullptr;
  CActDataBase* actor = GetActorServices().constructKind(kind, block);
  if (actor == nullptr) {
    // The block was already popped, so a failed construction hands it back.
    PushFree(&manager->pools[pool], block);
    return nullptr;
  }
  CActModuleStatusBase* status = actor->GetStatus();
  status->owner = actor;
  status->kind = kind;
  status->index = index;
  status->category = CategoryForKind(kind);
  manager->actors[index] = actor;
  RegisterActor(manager, status->category, actor);
  return actor;
}

FixedBlockPool* TestPairPool(ActorManager* manager) { return &manager->pairs.pairPool; }

void RegisterTestPair(ActorManager* manager, CActPairBase* pair) { RegisterPair(&manager->pairs, pair); }

FakePair* PlaceTestPair(ActorManager* manager, CActDataBase* owner, CActDataBase* partner, int32_t kind,
                        int32_t level) {
  return PlaceTestPairOf<FakePair>(manager, owner, partner, kind, level);
}
