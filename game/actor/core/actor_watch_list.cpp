#include "game/actor/core/actor_watch_list.h"

bool AddActorToWatchList(ActorWatchList* list, CActDataBase* actor) {
  if (list == nullptr || actor == nullptr) return false;
  int32_t slot = list->count.load(std::memory_order_relaxed);
  do {
    if (slot >= kWatchListCapacity) return false;
  } while (!list->count.compare_exchange_weak(slot, slot + 1, std::memory_order_relaxed));
  list->entries[slot] = actor;
  return true;
}

void ResetActorWatchList(ActorWatchList* list) {
  for (CActDataBase*& entry : list->entries) entry = nullptr;
  list->count.store(0, std::memory_order_relaxed);
}
