/*
 * Keeps actor pointers in a fixed array of atomic slots, so adding and removing need no lock. A
 * slot is free while it is null.
 */
#include "game/actor/core/actor_watch_list.h"

int32_t AddActorToWatchList(ActorWatchList* list, CActDataBase* actor) {
  if (list == nullptr || actor == nullptr) return kWatchListCapacity;
  for (int32_t i = 0; i < kWatchListCapacity; ++i) {
    CActDataBase* expected = nullptr;
    if (list->entries[i].load(std::memory_order_relaxed) != nullptr) continue;
    // The load above only skips taken slots; this exchange decides who gets the slot, and a thread
    // that loses it moves on to the next.
    if (list->entries[i].compare_exchange_strong(expected, actor, std::memory_order_acq_rel)) return i;
  }
  return kWatchListCapacity;
}

void RemoveActorFromWatchList(ActorWatchList* list, CActDataBase* actor) {
  if (list == nullptr || actor == nullptr) return;
  for (std::atomic<CActDataBase*>& entry : list->entries) {
    CActDataBase* expected = actor;
    // The loop does not stop at a match, so an actor added twice is removed from both slots.
    entry.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
}

void ResetActorWatchList(ActorWatchList* list) {
  for (std::atomic<CActDataBase*>& entry : list->entries) entry.store(nullptr, std::memory_order_relaxed);
}
