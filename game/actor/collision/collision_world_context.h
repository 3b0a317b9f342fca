#pragma once
// The game's collision world: one per process while a 3D scene runs. The
// engine's collision system and world live in a private 5 MB arena; every
// collision object the game registers gets a small id 0..1023, and actors,
// stage objects and physics bodies name their objects only by these ids.
// A released id stays valid until the next collision step, so objects
// released while the frame runs outlive the pair pass.
//
// Each registered object carries its kind bit (1 << kind, kinds 0..11), a
// 12-bit exclude mask (the engine's user id), a user word (low half the
// game id, high half the owner index: an actor index or a stage object
// number, 0xffff none) and group bit 0.
//
// The collision step tests every overlapping pair the exclude masks allow
// (a push-out test each) and runs the delivery pass, but no pair filter,
// contact handler or event slot is registered yet, so nothing receives the
// results.
//
// Not here yet: the pair filter and contact handler (the context's
// `pairFilter` and `contactHandler` fields, their registration with the
// world and their reset when the context goes); the physics bodies of
// modes 1 and 2 and `AddPhysicsBox` (those registrations fail); the
// template, capsule, type-4 and mesh shape creators (only boxes and
// spheres are made); `LoadCollisionData`; and the per-id orientation,
// size and transform operations (`GetCollisionOrientation`,
// `SetCollisionOrientation`, `SetCollisionRotation`,
// `GetCollisionShapeSize`, `SetCollisionShapeSize`,
// `GetCollisionTransform`).

#include <cstdint>
#include <typeinfo>

#include "engine/core/math/vector4.h"

namespace hxgl {
class CCollisionSystem;
class CDX9CriticalSection;
class CExclusiveSafeMemoryAllocator;
class S_CE_OBJECT;
class S_CE_WORLD;
struct S_ORIENTED_BOX;
struct S_CE_SPHERE;
}  // namespace hxgl

inline constexpr int32_t kCollisionIdCount = 1024;
// The arena the engine allocates this world's memory from.
inline constexpr uint32_t kCollisionArenaBytes = 0x500000u + 32u;
inline constexpr uint32_t kCollisionOwnerNone = 0xffffu;

// The last answer of one ray cast.
struct RayCacheEntry {
  hxgl::S_VECTOR4 hitPoint{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 hitNormal{0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 start{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 direction{0.0f, 0.0f, 0.0f, 0.0f};
  float length = 0.0f;
  int32_t key = 0;
  int32_t hitId = -1;
  // The kind of visitor that chose the objects (null: none): visitors
  // accept different objects, so an answer stands only for the same kind.
  const std::type_info* visitor = nullptr;
};
inline constexpr int32_t kRayCacheEntries = 4;

struct alignas(16) CollisionWorldContext {
  void* arena = nullptr;
  hxgl::CCollisionSystem* system = nullptr;
  hxgl::S_CE_WORLD* world = nullptr;
  // The table holds one reference on each object.
  hxgl::S_CE_OBJECT* objects[kCollisionIdCount] = {};
  hxgl::CExclusiveSafeMemoryAllocator* allocator = nullptr;
  uint32_t releaseCount = 0;
  uint32_t rayCacheNext = 0;
  int32_t releaseIds[kCollisionIdCount];
  RayCacheEntry rayCache[kRayCacheEntries];
  hxgl::CDX9CriticalSection* lock = nullptr;

  CollisionWorldContext();
};

// The context, null when none exists.
CollisionWorldContext* GetCollisionWorldContext();

// Makes the context when none exists (from the program heap) and sets its
// world up; the pointer stays null when the heap has no room. Clears the
// stepping flag either way.
void CreateCollisionWorldContext();
// Rebuilds the current context's world: the old one released, a new lock,
// the arena from the program heap (no world when the heap's largest free
// block is smaller), the allocator over it, the system and the world.
void SetupCollisionWorld();
// Every registered object out of the world and the table, the release
// queue emptied, the world emptied, the ray cache forgotten.
void ClearCollisionObjects(CollisionWorldContext* context);
void ClearAllCollisionObjects();
// ClearCollisionObjects, then the world, system, allocator, arena and lock
// go; the context is back to its initial values. The system made here is
// the process's collision system, which others may acquire too: while one
// of them still holds it, the arena it lives in and the allocator over it
// are kept (with this world's reference on the system) instead of being
// freed under it, and go at a later release or setup that finds that
// reference the last.
void ReleaseCollisionWorld(CollisionWorldContext* context);
// ReleaseCollisionWorld, then the context itself is freed.
void DestroyCollisionWorldContext();

// Registers an object: the caller hands over one reference. Mode 0 puts it
// into the world, modes 1 and 2 make a static or dynamic physics body for
// it (not available yet: refused), any other mode only enters it in the
// table. The id, or -1 (the reference dropped, except when the world
// already holds the object).
int32_t AddCollisionObject(hxgl::S_CE_OBJECT* object, int32_t kind, int32_t mode);
// Builds a box or sphere through the context's system and registers it;
// -1 without a context or a system.
int32_t AddCollisionBox(const hxgl::S_ORIENTED_BOX* box, int32_t kind, int32_t mode);
int32_t AddCollisionSphere(const hxgl::S_CE_SPHERE* sphere, int32_t kind, int32_t mode);

// Per-id operations: an id outside 0..1023, no context or an empty entry
// is ignored (the stated default is returned).
hxgl::S_CE_OBJECT* GetCollisionObject(int32_t id);
void ClearCollisionObjectSlot(int32_t id);
// Appends the id to the release queue while it has room (1,024 ids).
void QueueCollisionRelease(int32_t id);
// The lowest id with an empty entry, -1 when all are used or there is no
// context.
int32_t FindFreeCollisionId();
// The low half of the object's user word as a signed 16-bit value; -1 for
// no object.
int32_t GetCollisionId(hxgl::S_CE_OBJECT* object);
// The high half of the object's user word; 0xffff for no object.
uint32_t GetCollisionOwner(hxgl::S_CE_OBJECT* object);
uint32_t GetCollisionOwnerById(int32_t id);
void SetCollisionOwner(int32_t id, uint32_t owner);
uint32_t GetCollisionExcludeMask(int32_t id);
void SetCollisionExcludeMask(int32_t id, uint32_t mask);
void SetCollisionKind(int32_t id, int32_t kind);
void SetCollisionCentre(int32_t id, const hxgl::S_VECTOR4* centre);
hxgl::S_CE_WORLD* GetCollisionWorld();

// The exclude mask the stage gives its collision objects of a kind.
uint32_t GetStageKindExcludeMask(int32_t kind);

// The collision step, once a frame between the actor phases: under the
// context lock, forgets the ray cache, frees the queued ids and runs the
// world's pair and delivery passes (whose results nobody receives yet).
void BeginCollisionWorldUpdate();
bool IsCollisionWorldStepping();
// One broad-phase pass of the world under the context lock, so that the
// objects a scene registered while loading can be asked about before its
// first step. Nothing without a world.
void UpdateCollisionWorld();

// Every ray-cache entry back to its reset values; next entry 0.
void ResetRayCache(CollisionWorldContext* context);

// The context lock, or the engine's global resource lock when the context
// has none (or there is no context).
void EnterCollisionContextLock(CollisionWorldContext* context);
void LeaveCollisionContextLock(CollisionWorldContext* context);
