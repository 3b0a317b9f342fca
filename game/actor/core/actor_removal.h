#pragma once
// Taking actors out of play: the modules' shutdown and the return of a
// slot, the dissolving of an actor's pairs, deletion at once or deferred,
// the despawn of defeated units with its fade path, and the small entry
// points of the event scenes, the battle and the model viewer.
//
// Sections: slots and pairs, deletion, despawn and fade, entry points.
//
// Everything runs on the scene's stepping thread, or inside a parallel
// pass where only the actor's own lane is written (the lane requests).
// The unlocked queueing takes no lock: it belongs to the stepping thread
// outside the passes.

#include <cstdint>

class CActDataBase;
class CActModuleStatusBase;
struct ActorManager;
struct ActorPairRegistry;

// ----------------------------------------------------------- slots and pairs

// Slot 2 of the Behavior, Effect, Motion, Input, Collision, Model, Action,
// Position and Status modules, in this order.
void ShutdownActorModules(CActDataBase* actor);
// Out of the lists (the deferred-deletion table too), hold flags cleared,
// index back to its ring, generation advanced, table entry cleared, the
// pairs that still name it unlinked from it, then (kinds 0..130) destroyed
// in place and its block pushed onto the kind's pool. An index outside
// 0..1,802 touches no per-index table.
void ReleaseActorSlot(int32_t category, ActorManager* manager, CActDataBase* actor, int32_t kind, int32_t index);
// Dissolves every pair whose IsPartner accepts the actor or whose second
// actor has the actor's index.
void RemoveActorFromLists(ActorPairRegistry* registry, CActDataBase* actor);
// The actor index of the second actor of the first kind-6 pair, in the
// level list of the actor's category, that accepts the actor; -1 when none,
// and without a registry or an actor.
int32_t FindSideListActorType6(ActorPairRegistry* registry, CActDataBase* actor);

// ------------------------------------------------------------------ deletion

// Detaches a unit actor (index below 150) from its group slots.
void ClearActorGroupSlot(CActDataBase* actor);
// Immediate: the pairs dissolved, the modules shut down, the slot returned.
// Deferred: a removal request for every pair kind in the actor's lane, then
// the unlocked or the locked queueing.
void DeleteActor(CActDataBase* actor, bool immediate, bool unlocked);

// --------------------------------------------------------- despawn and fade

// Takes actor `index` out of play: a defeated unit during the unit report
// may leave through a fade actor; otherwise it is destroyed at once. A
// mounted officer's mount (150..299) is deleted at once as well.
void DespawnActor(int32_t index);
// Asks the pair step for a fade actor (kinds 91-93) for the actor, in its
// lane; nothing when no fade index is free.
void RequestFadeActor(CActDataBase* actor);
// Asks the pair step for a weapon actor (kind 94, pair kind 1) with the
// parameter byte, in the actor's lane.
void RequestWeaponActor(CActDataBase* actor, int32_t parameter);

// ------------------------------------------------------------- entry points

// Destroys the actor at the index at once; an empty slot or an index
// outside the table is ignored. The event scenes use it.
void DestroyActorAt(int32_t index);
// DeleteActor with the locked queueing; nothing for an empty slot.
void DeleteActorAt(int32_t index, bool immediate);
void DeleteActorNowAt(int32_t index);
// Destroys every item and dropped weapon (slots 1,702..1,801) at once.
ActorManager* DestroyItemActors();
// DeleteActor on actor 0; 0 when there is none, else 1.
int32_t DeleteLeadActor(bool immediate);
