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
// The collision step offers every overlapping pair the exclude masks allow
// to the pair filter, which marks it solid, trigger or nothing, and hands
// the pairs that touched to the contact handler (collision_pair_callbacks.h).
//
// Registrations in modes 1 and 2 make their physics bodies in the physics
// body table (physics_body_table.h), and fail while it has no scene.

#include <cstdint>
#include <typeinfo>

#include "engine/core/lazy_functionoid.h"
#include "engine/core/math/vector4.h"

namespace hxgl {
class CCollisionBpPair;
class CCollisionData;
class CCollisionSystem;
class IInputStream;
struct S_CE_BNP_INPUT;
struct S_CE_CYLINDER;
struct S_MATRIX44;
struct S_PLANE_TRIANGLE;
union S_CE_BNP_OUTPUT;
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
// The kind collision meshes of the stage are registered with, and the kind
// of the dynamic physics boxes.
inline constexpr int32_t kCollisionKindMesh = 1;
inline constexpr int32_t kCollisionKindPhysicsBox = 5;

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
  // The world's row-0 and row-1 callbacks under key 0 (both objects in
  // group 0); they stay bound while the context lives.
  gp::LazyConcreteFunctionoid<unsigned int (*)(hxgl::CCollisionBpPair*)> pairFilter;
  gp::LazyConcreteFunctionoid<unsigned int (*)(hxgl::S_CE_BNP_INPUT*, hxgl::S_CE_BNP_OUTPUT*)> contactHandler;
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
// Every registered object out of the world, the table and the physics
// scene, the release queue emptied, the world emptied (the pair callbacks
// and the physics scene's bound again), the ray cache forgotten.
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
// it (refused without a physics scene, beyond its limits), any other mode
// only enters it in the table. The id, or -1 (the reference dropped,
// except when the world already holds the object).
int32_t AddCollisionObject(hxgl::S_CE_OBJECT* object, int32_t kind, int32_t mode);
// Each builds an object through the context's system and registers it;
// -1 without a context or a system, or for null data. A template's shape,
// orientation, kind word and exclude mask are copied (its shared
// resource gains a reference). The triangle is the shape of type 4, made
// from its 64-byte record (three corners, then the plane).
int32_t CreateObjectFromTemplate(hxgl::S_CE_OBJECT* source, int32_t kind, int32_t mode);
int32_t AddCollisionBox(const hxgl::S_ORIENTED_BOX* box, int32_t kind, int32_t mode);
int32_t AddCollisionSphere(const hxgl::S_CE_SPHERE* sphere, int32_t kind, int32_t mode);
int32_t AddCollisionCapsule(const hxgl::S_CE_CYLINDER* capsule, int32_t kind, int32_t mode);
int32_t AddCollisionTriangle(const hxgl::S_PLANE_TRIANGLE* triangle, int32_t kind, int32_t mode);
// A mesh object over loaded collision data's mesh (the object holds one
// more reference on it), registered as kind 1 in mode 1, a static
// physics body. -1 for data without a mesh, or without a physics scene.
int32_t AddCollisionMesh(hxgl::CCollisionData* data);

// A dynamic physics box (kind 5, mode 2): half extents, its rotation as a
// quaternion, its centre. -1 (nothing made) when an extent, the rotation
// or the centre is NaN or infinite.
int32_t AddPhysicsBox(const hxgl::S_VECTOR4* halfExtents, const hxgl::S_VECTOR4* q, const hxgl::S_VECTOR4* centre);

// Reads a collision file ("OC1G") from the stream through the context's
// system: the container of its objects (one reference, the caller's), or
// null without a system or for a file the reader refuses. The file image
// is read into, and freed back to, the system's allocator.
hxgl::CCollisionData* LoadCollisionData(hxgl::IInputStream* stream);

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
// The shape centre, passed on to the id's physics body.
void SetCollisionCentre(int32_t id, const hxgl::S_VECTOR4* centre);
// The orientation quaternion; `out` is returned (untouched for a bad id).
hxgl::S_VECTOR4* GetCollisionOrientation(int32_t id, hxgl::S_VECTOR4* out);
// Also passed on to the id's physics body.
void SetCollisionOrientation(int32_t id, const hxgl::S_VECTOR4* q);
// The orientation of three Euler angles (x, y, z), as the Euler rotation
// matrix turns.
void SetCollisionRotation(int32_t id, const hxgl::S_VECTOR4* angles);
// The shape's size in its type's terms (half extents of a box; radius and
// half height of a capsule), w 0.
void SetCollisionShapeSize(int32_t id, const hxgl::S_VECTOR4* size);
hxgl::S_VECTOR4* GetCollisionShapeSize(int32_t id, hxgl::S_VECTOR4* out);
// The matrix of scale 1, the orientation and the shape centre; `out` is
// returned (untouched for a bad id).
hxgl::S_MATRIX44* GetCollisionTransform(int32_t id, hxgl::S_MATRIX44* out);
// The owner index of the id's object as the stage's queries name it (its
// hit group); 0xffff for a bad id.
uint32_t GetCollisionHitGroup(int32_t id);
hxgl::S_CE_WORLD* GetCollisionWorld();

// The exclude mask the stage gives its collision objects of a kind.
uint32_t GetStageKindExcludeMask(int32_t kind);

// The collision step, once a frame between the actor phases: under the
// context lock, forgets the ray cache, frees the queued ids and runs the
// world's pair and delivery passes through the pair filter and contact
// handler.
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
