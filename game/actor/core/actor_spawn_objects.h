#pragma once
// The object spawns of the battle: items and dropped weapons (kinds
// 122-126) by object type 0..82, the stage objects a battle snapshot
// brings back, and the fixed object spawns of the screens.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct ActorManager;
struct ActorSnapshotStageObject;
struct ObjectSpawnRequest;

// The direction range of an object that may fly off in any direction.
inline constexpr float kFullCircleRange = 6.2831855f;

// Appends the request to the manager's object queue under the manager's
// lock and answers the queue's count; when the queue is full it is dropped,
// its index goes back to its kind's ring in the same hold of the lock (so a
// dropped request does not use up the ring) and the answer is 0.
int32_t QueueObjectRequest(ActorManager* manager, const ObjectSpawnRequest& request);

// Spawns an object actor of `type` (0..82) at `position`. The kind is 122
// (an item) unless the type's object type entry names a weapon (word 4
// above 23): then 123, or 125 under actor flag 0x4; such a weapon whose
// weapon type has a class byte of 7 or less also gets a variant actor of
// kind 124 (126), queued with the same placement, type and value. The
// request carries the type (word 19), `value` (word 34, the direction
// range) and `extra` (word 36, the side: 0, 1 or -1 for none). With
// `force`, or with a variant, the actor is spawned at once; otherwise the
// request waits in the manager's object queue for the next frame. While a
// parallel pass runs everything is queued (creating an actor is not safe
// off the stepping thread). Returns the immediate spawn's result (zero when
// no actor was made) or the queue's count; 0, taking nothing, for a type
// outside 0..82, when the object ring has no free index or when the queue
// is full. A queued variant is linked to its weapon in link group 0.
int32_t SpawnObjectActor(int32_t type, const hxgl::S_VECTOR4* position, float value, int32_t extra, int32_t force);

// The battle's item drop: item `item` (an object type) at `position`
// with direction range `angle`, for `owner` (the side, -1 for any);
// SpawnObjectActor under the name the battle uses.
int32_t SpawnDroppedItem(int32_t item, const hxgl::S_VECTOR4* position, float angle, int32_t owner, int32_t force);

// Spawns the saved stage objects: each entry whose type (bits 0..29) is
// below 83 becomes an object actor at its position with the full-circle
// direction range, on side 0 when bit 31 is set, else side 1 when bit 30
// is set, else on no side. At most 100 entries are read.
void SpawnStageObjectActors(const ActorSnapshotStageObject* entries, int32_t count);

// The weapon stand of the screens: object type 11 at the origin with the
// full-circle direction range, on no side, queued.
int32_t SpawnWeaponStandObject();
