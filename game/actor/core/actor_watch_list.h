#pragma once
// The actor manager's watch list: actors that entered a node which asks the
// battle to keep an eye on them. Any bucket's job may append while the
// others run, so an entry is claimed in one indivisible step; the list is
// read between frames.

#include <atomic>
#include <cstdint>

class CActDataBase;

inline constexpr int32_t kWatchListCapacity = 300;

struct ActorWatchList {
  std::atomic<int32_t> count{0};
  CActDataBase* entries[kWatchListCapacity] = {};
};

// Appends the actor; false (nothing kept) for a full list or no actor.
bool AddActorToWatchList(ActorWatchList* list, CActDataBase* actor);
// Empties the list.
void ResetActorWatchList(ActorWatchList* list);
