#pragma once
// Deleting an actor named by a handle: the deferred removal for code that
// kept only the handle (a remembered target, a spawned object).

#include <cstdint>

// When the handle still names the actor in its slot (index 0..1,802, the
// slot's generation, an actor there whose status index is that slot, not
// yet marked), posts the release of all its pairs on its job's lane and
// queues it for the next drain under the manager lock. Any other handle,
// a stale one whose slot holds a new actor included, changes nothing.
void DeleteActorByHandle(uint32_t handle);
