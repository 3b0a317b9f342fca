#pragma once
// Taking an actor out of its slot: the modules' shutdown and the return of
// its slot, index and block.

#include <cstdint>

class CActDataBase;
struct ActorManager;

// Slot 2 of the Behavior, Effect, Motion, Input, Collision, Model, Action,
// Position and Status modules, in this order.
void ShutdownActorModules(CActDataBase* actor);
// Out of the lists (the deferred-deletion table too), hold flags cleared, index back to its ring, generation
// advanced, table entry cleared, then (kinds 0..130) destroyed in place and
// its block pushed onto the kind's pool. An index outside 0..1,802 touches
// no per-index table.
void ReleaseActorSlot(int32_t category, ActorManager* manager, CActDataBase* actor, int32_t kind, int32_t index);
