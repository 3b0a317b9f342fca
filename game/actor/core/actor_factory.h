#pragma once
// Building actors: the pools and index rings at scene set-up, the takers of
// free actor indices, and CreateActData, which builds an actor of a kind in
// a free block of its pool and enters it in the manager.
//
// Nothing here locks except TakeActorIndexForKind; the callers (the spawns
// on the scene's stepping thread) keep other creations and removals away.

#include <cstdint>

class CActDataBase;
struct ActorManager;

// Builds the eleven pools (block size: the largest kind of the pool, in
// multiples of 16), the ten index rings filled in increasing order, and the
// manager lock. Parts already built are kept. False when a buffer could not
// be had; a ring without a buffer stays unusable.
bool SetUpActorPools(ActorManager* manager);

// Builds the kind's actor in the first free block of its pool, registers it
// under `category` and enters it in the actor table at `actorIndex`. Null,
// with nothing taken and the table untouched, for a kind outside 0..130, an
// index outside 0..1,802, an index whose entry holds an actor, or a pool
// with no free block.
CActDataBase* CreateActData(int32_t kind, ActorManager* manager, int32_t actorIndex, int32_t category);

// The next free index of pool 2's (actors), pool 8's (objects) or pool 10's
// (the still actor) ring; -1 when the ring is empty or there is no manager.
// The forms without a manager use the global one.
int32_t TakePool2ActorIndex(ActorManager* manager);
int32_t TakePool2ActorIndex();
int32_t TakeObjectActorIndex(ActorManager* manager);
int32_t TakeObjectActorIndex();
int32_t TakeStillActorIndex(ActorManager* manager);
int32_t TakeStillActorIndex();
// Refills pool 2's ring with 300..449 in order; event scenes hand out their
// actor indices afresh each time.
void ResetPool2IndexRing(ActorManager* manager);
void ResetPool2IndexRing();
// The two reserved vehicle indices of each player (150 + slot for player 0,
// 152 + slot for player 1; any nonzero slot counts as 1); for any other
// player the next free index of pool 1's ring (-1 when empty). Global
// manager.
int32_t TakeVehicleActorIndex(int32_t player, int32_t slot);
// Under the manager lock, the next free index of the ring of pool 6, 7, 8
// or 9 for kinds 91-93, 94-106, 107-121 or 122-126; -1 for other kinds or
// an empty ring.
int32_t TakeActorIndexForKind(ActorManager* manager, int32_t kind);
// Under the manager lock, the next free index of the ring of pool 3, 4 or 5
// for the kinds motion events spawn: clones 67-86, summons 87-89 and the
// carrier 90; -1 for other kinds or an empty ring.
int32_t TakeEventActorIndex(ActorManager* manager, int32_t kind);
