#pragma once
// The actor manager's watch list: actors that entered a node which asks the
// battle to keep an eye on them. Any bucket's job may add while the others
// run, so the first empty entry is claimed in one indivisible step; an
// actor's entries are emptied when the actor is removed, so an entry never
// names an actor returned to its pool and its place can be taken again.

#include <atomic>
#include <cstdint>

class CActDataBase;

inline constexpr int32_t kWatchListCapacity = 300;

struct ActorWatchList {
  std::atomic<CActDataBase*> entries[kWatchListCapacity] = {};
};

// Puts the actor into the first empty entry and answers its index;
// kWatchListCapacity (nothing kept) for a full list or no actor. An actor
// already listed takes another entry: each entering of the node is one
// entry, and removal empties them all.
int32_t AddActorToWatchList(ActorWatchList* list, CActDataBase* actor);
// Empties every entry that names the actor.
void RemoveActorFromWatchList(ActorWatchList* list, CActDataBase* actor);
// Empties the list.
void ResetActorWatchList(ActorWatchList* list);
