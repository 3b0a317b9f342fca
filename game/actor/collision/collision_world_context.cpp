#include "game/actor/collision/collision_world_context.h"

#include <atomic>
#include <new>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/collision_world.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"

namespace {

using hxgl::S_CE_OBJECT;

CollisionWorldContext* g_collisionContext = nullptr;
std::atomic<bool> g_collisionStepping{false};

// The world's descriptor: 32 objects to start, growing by 32, a job queue
// of 32 growing by 32, the system's allocators, 8 primary and 4 secondary
// slabs.
constexpr hxgl::S_CE_WORLD_PARAMETERS kWorldParameters = {32, 32, 32, 32, nullptr, nullptr, 8, 4};

// The allocator object sits at the arena's start; the heap it manages
// begins at the next 16-byte boundary after it and ends at arena + 5 MB.
constexpr uint32_t kAllocatorBytes = (sizeof(hxgl::CExclusiveSafeMemoryAllocator) + 15u) & ~15u;
constexpr uint32_t kArenaHeapEnd = 0x500000u;

CollisionWorldContext* Context() { return g_collisionContext; }

S_CE_OBJECT* ObjectOf(int32_t id) {
  CollisionWorldContext* context = Context();
  if (context == nullptr || id < 0 || id >= kCollisionIdCount) return nullptr;
  return context->objects[id];
}

// Takes the object out of the world (when there) and drops the table's
// reference; the entry is cleared.
void DropEntry(CollisionWorldContext* context, int32_t id) {
  S_CE_OBJECT* object = context->objects[id];
  if (object == nullptr) return;
  if (context->world != nullptr && context->world->ContainsObject(object)) context->world->RemoveObject(object);
  object->Release();
  context->objects[id] = nullptr;
}

void EmptyReleaseQueue(CollisionWorldContext* context) {
  context->releaseCount = 0;
  for (int32_t& id : context->releaseIds) id = -1;
}

void FlushCollisionReleases(CollisionWorldContext* context) {
  const uint32_t count = context->releaseCount < static_cast<uint32_t>(kCollisionIdCount)
                             ? context->releaseCount
                             : static_cast<uint32_t>(kCollisionIdCount);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t id = context->releaseIds[i];
    if (id >= 0 && id < kCollisionIdCount) DropEntry(context, id);
    context->releaseIds[i] = -1;
  }
  context->releaseCount = 0;
}

}  // namespace

CollisionWorldContext::CollisionWorldContext() {
  for (int32_t& id : releaseIds) id = -1;
}

CollisionWorldContext* GetCollisionWorldContext() { return g_collisionContext; }

void EnterCollisionContextLock(CollisionWorldContext* context) {
  EnterLockOrGlobal(context != nullptr ? context->lock : nullptr);
}

void LeaveCollisionContextLock(CollisionWorldContext* context) {
  LeaveLockOrGlobal(context != nullptr ? context->lock : nullptr);
}

void CreateCollisionWorldContext() {
  if (g_collisionContext == nullptr) {
    g_collisionContext = NewOnProgramHeap<CollisionWorldContext>();
    if (g_collisionContext != nullptr) SetupCollisionWorld();
  }
  g_collisionStepping.store(false, std::memory_order_relaxed);
}

void SetupCollisionWorld() {
  CollisionWorldContext* context = Context();
  if (context == nullptr) return;
  ReleaseCollisionWorld(context);
  context->lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  CBlockHeap& heap = GetProgramHeap().heap;
  context->arena = heap.AllocAligned(kCollisionArenaBytes, 16);
  if (context->arena == nullptr) return;
  auto* base = static_cast<uint8_t*>(context->arena);
  context->allocator = new (base) hxgl::CExclusiveSafeMemoryAllocator(context->lock);
  if (!context->allocator->InitOver(base + kAllocatorBytes, kArenaHeapEnd - kAllocatorBytes)) {
    ReleaseCollisionWorld(context);
    return;
  }
  const hxgl::S_CE_SYSTEM_OPTIONS options = {context->allocator, nullptr};
  context->system = hxgl::CCollisionSystem::Acquire(context->allocator, &options);
  if (context->system == nullptr) return;
  context->world = hxgl::S_CE_WORLD::Create(context->system, &kWorldParameters);
  // The pair filter and contact handler are registered here once the pair
  // callbacks exist; until then the step's passes find no pairs to settle.
}

void ClearCollisionObjects(CollisionWorldContext* context) {
  if (context == nullptr) return;
  for (int32_t id = 0; id < kCollisionIdCount; ++id) DropEntry(context, id);
  EmptyReleaseQueue(context);
  if (context->world != nullptr) context->world->RemoveAllObjects();
}

void ClearAllCollisionObjects() { ClearCollisionObjects(Context()); }

void ReleaseCollisionWorld(CollisionWorldContext* context) {
  if (context == nullptr) return;
  ClearCollisionObjects(context);
  ReleaseAndClear(&context->world);
  ReleaseAndClear(&context->system);
  if (context->allocator != nullptr) {
    context->allocator->Detach();
    context->allocator->~CExclusiveSafeMemoryAllocator();
    context->allocator = nullptr;
  }
  if (context->arena != nullptr) {
    GetProgramHeap().heap.Free(context->arena);
    context->arena = nullptr;
  }
  ReleaseAndClear(&context->lock);
  context->rayCacheNext = 0;
  for (RayCacheEntry& entry : context->rayCache) entry = RayCacheEntry{};
}

void DestroyCollisionWorldContext() {
  if (g_collisionContext == nullptr) return;
  ReleaseCollisionWorld(g_collisionContext);
  DeleteOnProgramHeap(g_collisionContext);
  g_collisionContext = nullptr;
}

int32_t AddCollisionObject(S_CE_OBJECT* object, int32_t kind, int32_t mode) {
  CollisionWorldContext* context = Context();
  if (object == nullptr) return -1;
  if (context != nullptr && context->world != nullptr && context->world->ContainsObject(object)) return -1;
  const int32_t id = FindFreeCollisionId();
  if (id < 0) {
    object->Release();
    return -1;
  }
  object->SetUserWord((kCollisionOwnerNone << 16) | static_cast<uint32_t>(id));
  object->SetCategory(static_cast<uint32_t>(kind));
  if (mode == 0) {
    if (context->world != nullptr && !context->world->AddObject(object)) {
      object->Release();
      return -1;
    }
  } else if (mode == 1 || mode == 2) {
    // Physics bodies come with the rigid-body scene holder; without it a
    // body cannot be made.
    object->Release();
    return -1;
  }
  object->SetGroupBit(0);
  context->objects[id] = object;
  return id;
}

int32_t AddCollisionBox(const hxgl::S_ORIENTED_BOX* box, int32_t kind, int32_t mode) {
  CollisionWorldContext* context = Context();
  if (context == nullptr || context->system == nullptr || box == nullptr) return -1;
  return AddCollisionObject(context->system->CreateBox(box), kind, mode);
}

int32_t AddCollisionSphere(const hxgl::S_CE_SPHERE* sphere, int32_t kind, int32_t mode) {
  CollisionWorldContext* context = Context();
  if (context == nullptr || context->system == nullptr || sphere == nullptr) return -1;
  return AddCollisionObject(context->system->CreateSphere(sphere), kind, mode);
}

S_CE_OBJECT* GetCollisionObject(int32_t id) { return ObjectOf(id); }

void ClearCollisionObjectSlot(int32_t id) {
  if (ObjectOf(id) != nullptr) Context()->objects[id] = nullptr;
}

void QueueCollisionRelease(int32_t id) {
  CollisionWorldContext* context = Context();
  if (ObjectOf(id) == nullptr) return;
  if (context->releaseCount < static_cast<uint32_t>(kCollisionIdCount)) {
    context->releaseIds[context->releaseCount++] = id;
  }
}

int32_t FindFreeCollisionId() {
  CollisionWorldContext* context = Context();
  if (context == nullptr) return -1;
  for (int32_t id = 0; id < kCollisionIdCount; ++id) {
    if (context->objects[id] == nullptr) return id;
  }
  return -1;
}

int32_t GetCollisionId(S_CE_OBJECT* object) {
  if (object == nullptr) return -1;
  return static_cast<int16_t>(object->GetUserWord() & 0xffffu);
}

uint32_t GetCollisionOwner(S_CE_OBJECT* object) {
  if (object == nullptr) return kCollisionOwnerNone;
  return object->GetUserWord() >> 16;
}

uint32_t GetCollisionOwnerById(int32_t id) { return GetCollisionOwner(ObjectOf(id)); }

void SetCollisionOwner(int32_t id, uint32_t owner) {
  if (S_CE_OBJECT* object = ObjectOf(id)) {
    object->SetUserWord((owner << 16) | (static_cast<uint32_t>(id) & 0xffffu));
  }
}

uint32_t GetCollisionExcludeMask(int32_t id) {
  S_CE_OBJECT* object = ObjectOf(id);
  return object != nullptr ? object->GetUserId() & 0xfffu : 0u;
}

void SetCollisionExcludeMask(int32_t id, uint32_t mask) {
  if (S_CE_OBJECT* object = ObjectOf(id)) object->SetUserId(mask & 0xfffu);
}

void SetCollisionKind(int32_t id, int32_t kind) {
  if (S_CE_OBJECT* object = ObjectOf(id)) object->SetCategory(static_cast<uint32_t>(kind));
}

void SetCollisionCentre(int32_t id, const hxgl::S_VECTOR4* centre) {
  // The physics body, when the id has one, follows once bodies exist.
  if (S_CE_OBJECT* object = ObjectOf(id)) object->SetShapeCenter(centre);
}

hxgl::S_CE_WORLD* GetCollisionWorld() {
  CollisionWorldContext* context = Context();
  return context != nullptr ? context->world : nullptr;
}

uint32_t GetStageKindExcludeMask(int32_t kind) {
  switch (kind) {
    case 1:
      return 4063u;
    case 2:
    case 3:
    case 11:
      return 4094u;
    case 5:
      return 4081u;
    default:
      return 0u;
  }
}

void ResetRayCache(CollisionWorldContext* context) {
  if (context == nullptr) return;
  for (RayCacheEntry& entry : context->rayCache) entry = RayCacheEntry{};
  context->rayCacheNext = 0;
}

void BeginCollisionWorldUpdate() {
  CollisionWorldContext* context = Context();
  // Without a context there is nothing to step (and no lock to take).
  if (context == nullptr) return;
  EnterCollisionContextLock(context);
  g_collisionStepping.store(true, std::memory_order_relaxed);
  ResetRayCache(context);
  FlushCollisionReleases(context);
  // The pair pass (the broad phase, the kinds' exclude masks, the pair
  // filter) and the contact pass.
  if (context->world != nullptr) context->world->Collide();
  g_collisionStepping.store(false, std::memory_order_relaxed);
  LeaveCollisionContextLock(context);
}

bool IsCollisionWorldStepping() {
  CollisionWorldContext* context = Context();
  EnterCollisionContextLock(context);
  const bool stepping = g_collisionStepping.load(std::memory_order_relaxed);
  LeaveCollisionContextLock(context);
  return stepping;
}

void UpdateCollisionWorld() {
  CollisionWorldContext* context = Context();
  if (context == nullptr || context->world == nullptr) return;
  EnterCollisionContextLock(context);
  context->world->Update();
  LeaveCollisionContextLock(context);
}
