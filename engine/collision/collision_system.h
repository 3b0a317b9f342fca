#pragma once
// hxgl::CCollisionSystem: the one collision system of the process. It owns
// the pool every collision object comes from, creates the objects, and
// keeps the list of live worlds (releasing the system destroys them).
//
// Pool: chunks of 512 object slots, each slot large enough for the object
// header and the largest shape data; each chunk threads a free list of
// slot indices through its free slots. A chunk that gives out a slot moves
// to the head of the chunk list, so the next request finds it first.

#include <cstdint>

#include "engine/collision/collision_object.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/resource.h"
#include "pf/os/sync.h"

namespace hxgl {

class IMemoryAllocator;
class CDX9System;
class CCollisionSystem;
class S_CE_WORLD;
struct S_CE_WORLD_PARAMETERS;

struct S_CE_SYSTEM_OPTIONS {
  IMemoryAllocator* allocator;  // used instead of the one passed to Acquire
  CCollisionSystem* adopt;      // an existing system to share
};

inline constexpr int32_t kCeSlotsPerChunk = 512;
inline constexpr AllocTag kCollisionTag = MakeAllocTag(ALLOC_KIND_COLLISION_WORLD);

class CCollisionSystem : public CResource {
 public:
  // The global system with one more reference when there is one (or the
  // system named by options->adopt, which becomes the global one); else a
  // new one with its first pool chunk, from options->allocator, else
  // `allocator`, else the engine system's allocator. Null when there is no
  // allocator or an allocation fails. Holds a reference on the engine
  // system object while it lives, when there is one.
  static CCollisionSystem* Acquire(IMemoryAllocator* allocator, const S_CE_SYSTEM_OPTIONS* options);
  static CCollisionSystem* GetGlobal();

  // Drops one reference; at 0 frees every pool chunk (every object still
  // alive with it) and the system, and clears the global.
  int32_t Release();
  // Slot 2.
  void Destroy() override;

  // Each returns an object with a count of 1, in no world, or null when the
  // pool cannot grow.
  S_CE_OBJECT* CreateBox(const S_ORIENTED_BOX* data);
  S_CE_OBJECT* CreateSphere(const S_CE_SPHERE* data);
  S_CE_OBJECT* CreateCylinder(const S_CE_CYLINDER* data);
  S_CE_OBJECT* CreateCapsule(const S_CE_CAPSULE* data);
  S_CE_OBJECT* CreateTriangle(const S_PLANE_TRIANGLE* data);
  // Take a reference on the resource; the shape is placed at the origin
  // unturned with scale 1. Null for a null resource.
  S_CE_OBJECT* CreateConvex(CConvexHull* hull);
  S_CE_OBJECT* CreateMesh(CTriangleMesh* mesh);
  // Takes a reference on data->field (MakeHeightFieldData fills the rest).
  S_CE_OBJECT* CreateHeightField(const S_CE_HEIGHTFIELD_DATA* data);
  // Copies the shape data, the orientation, the category word and the user
  // id of `source`; a shared resource gains a reference.
  S_CE_OBJECT* CloneObject(S_CE_OBJECT* source);

  // A free slot, or null when a new chunk cannot be allocated.
  void* AllocateObjectSlot();
  // Returns a slot to the chunk it came from.
  void FreeObjectSlot(void* slot);

  int32_t GetChunkCount() const;

  // A new world (S_CE_WORLD::Create) listed here with one more reference
  // for the list; null when it cannot be created or listed.
  S_CE_WORLD* CreateWorld(const S_CE_WORLD_PARAMETERS* parameters);
  // Takes the world out of the list, later entries moving down; called by
  // the world's destruction.
  void DetachWorld(S_CE_WORLD* world);
  int32_t GetWorldCount();
  // 1 at creation: worlds run their broad phase with the parallel pass.
  void SetParallelFlag(bool on) { parallel_ = on ? 1 : 0; }
  IMemoryAllocator* GetAllocator() const { return allocator_; }
  bool GetParallelFlag() const { return parallel_ != 0; }

 private:
  struct Chunk;

  explicit CCollisionSystem(IMemoryAllocator* allocator);
  ~CCollisionSystem() override = default;
  Chunk* NewChunk();
  // Allocates a slot and builds an object of the type in it, with the
  // data copied in and `q` applied.
  S_CE_OBJECT* Create(uint8_t type, const void* data, uint32_t size, const S_VECTOR4* q);
  template <typename Data, typename Resource>
  S_CE_OBJECT* CreatePlaced(uint8_t type, Resource* resource, Resource* Data::*slot,
                            S_CE_AABB* (*bounds)(const Data*, S_CE_AABB*));

  Chunk* chunks_ = nullptr;
  int32_t worldCount_ = 0;
  int32_t worldCapacity_ = 0;
  S_CE_WORLD** worlds_ = nullptr;
  IMemoryAllocator* allocator_;
  CDX9System* engineSystem_ = nullptr;
  pf::os::CSpinLock lock_;
  uint8_t parallel_ = 1;
};

}  // namespace hxgl
