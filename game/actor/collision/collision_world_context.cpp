#include "game/actor/collision/collision_world_context.h"

#include <atomic>

#include "engine/collision/collision_file.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/collision_world.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/scalar_math.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/collision/collision_arena.h"
#include "game/actor/collision/collision_pair_callbacks.h"
#include "game/actor/collision/physics_body_table.h"

namespace {

using hxgl::S_CE_OBJECT;

CollisionWorldContext* g_collisionContext = nullptr;
std::atomic<bool> g_collisionStepping{false};

// The world's descriptor: 32 objects to start, growing by 32, a job queue
// of 32 growing by 32, the system's allocators, 8 primary and 4 secondary
// slabs.
constexpr hxgl::S_CE_WORLD_PARAMETERS kWorldParameters = {32, 32, 32, 32, nullptr, nullptr, 8, 4};

// The heap the arena's allocator manages ends at arena + 5 MB.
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
  RemovePhysicsBody(id);
  if (context->world != nullptr && context->world->ContainsObject(object)) context->world->RemoveObject(object);
  object->Release();
  context->objects[id] = nullptr;
}

// An arena kept because the collision system in it was still held by
// another user when the world went, with the world's own reference on that
// system; freed once that reference is the last.
struct ParkedArena {
  void* arena;
  hxgl::CExclusiveSafeMemoryAllocator* allocator;
  hxgl::CCollisionSystem* system;
};
ParkedArena g_parked = {nullptr, nullptr, nullptr};

void FreeParkedArenaWhenUnheld() {
  if (g_parked.system == nullptr || g_parked.system->GetRefCount() > 1) return;
  const ParkedArena parked = g_parked;
  g_parked = {nullptr, nullptr, nullptr};
  // Acquired again since the test above: the memory is left to that holder.
  if (parked.system->Release() != 0) return;
  FreeArena(parked.arena, parked.allocator);
}

bool LivesInArena(const CollisionWorldContext* context, const void* p) {
  if (context->arena == nullptr) return false;
  const auto base = reinterpret_cast<uintptr_t>(context->arena);
  const auto at = reinterpret_cast<uintptr_t>(p);
  return at >= base && at - base < kCollisionArenaBytes;
}

void EmptyReleaseQueue(CollisionWorldContext* context) {
  context->releaseCount = 0;
  for (int32_t& id : context->releaseIds) id = -1;
}

// The pair filter (row 0) and the contact handler (row 1) under key 0,
// applying to pairs whose objects both have group bit 0.
void RegisterPairCallbacks(CollisionWorldContext* context) {
  if (context->world == nullptr) return;
  context->world->SetGroupCallback(0, 0, hxgl::CE_GROUP_BOTH, &context->pairFilter);
  context->world->SetGroupCallback(1, 0, hxgl::CE_GROUP_BOTH, &context->contactHandler);
}

// The world may outlive the context (another holder keeps a reference):
// it must not call into callables that go with the context.
void UnregisterPairCallbacks(CollisionWorldContext* context) {
  if (context->world == nullptr) return;
  context->world->RemoveGroupCallback(0, 0, &context->pairFilter);
  context->world->RemoveGroupCallback(1, 0, &context->contactHandler);
}

// The last release destroys the system under the global resource lock,
// freeing into the arena under the context lock: the context lock is taken
// first, in the order the step takes them.
int32_t ReleaseSystemInOrder(CollisionWorldContext* context, hxgl::CCollisionSystem* system) {
  EnterLockOrGlobal(context->lock);
  const int32_t left = system->Release();
  LeaveLockOrGlobal(context->lock);
  return left;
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

CollisionWorldContext::CollisionWorldContext() : pairFilter(&PairFilter), contactHandler(&ContactHandler) {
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
  if (!PlaceArenaAllocator(context->arena, kArenaHeapEnd, context->lock, &context->allocator)) {
    ReleaseCollisionWorld(context);
    return;
  }
  const hxgl::S_CE_SYSTEM_OPTIONS options = {context->allocator, nullptr};
  // The system is made under the global resource lock and allocates from
  // the arena under the context lock; the step takes the context lock and
  // then, releasing objects, the global one. Taking the context lock first
  // here too keeps one order between the two.
  EnterCollisionContextLock(context);
  context->system = hxgl::CCollisionSystem::Acquire(context->allocator, &options);
  LeaveCollisionContextLock(context);
  if (context->system == nullptr) return;
  context->world = hxgl::S_CE_WORLD::Create(context->system, &kWorldParameters);
  RegisterPairCallbacks(context);
}

void ClearCollisionObjects(CollisionWorldContext* context) {
  if (context == nullptr) return;
  for (int32_t id = 0; id < kCollisionIdCount; ++id) DropEntry(context, id);
  EmptyReleaseQueue(context);
  if (context->world != nullptr) {
    // Emptying the world frees its callback rows with its objects; the
    // world rebuilt with the stage still needs the pair callbacks.
    context->world->RemoveAllObjects();
    RegisterPairCallbacks(context);
    RestorePhysicsCallbacks();
  }
  RemoveAllPhysicsBodies(GetPhysicsBodyTable());
  // A remembered answer names an id that is now empty or, as ids are
  // taken lowest first, soon another object.
  ResetRayCache(context);
}

void ClearAllCollisionObjects() { ClearCollisionObjects(Context()); }

void ReleaseCollisionWorld(CollisionWorldContext* context) {
  if (context == nullptr) return;
  ClearCollisionObjects(context);
  UnregisterPairCallbacks(context);
  // The physics scene is bound to this world and holds a reference on it:
  // it goes first, so that nothing steps a world whose memory is freed.
  if (PhysicsBodyTable* table = GetPhysicsBodyTable(); table != nullptr && table->scene != nullptr) {
    ReleasePhysicsScene(table);
  }
  ReleaseAndClear(&context->world);
  hxgl::CCollisionSystem* system = context->system;
  context->system = nullptr;
  if (system != nullptr && LivesInArena(context, system)) {
    if (system->GetRefCount() > 1 && g_parked.system == nullptr) {
      // The process's collision system was made in this arena and someone
      // else still holds it: the arena and the allocator over it stay, with
      // this reference, until that holder lets go.
      g_parked = {context->arena, context->allocator, system};
    } else if (ReleaseSystemInOrder(context, system) == 0) {
      FreeArena(context->arena, context->allocator);
    }
    // A release that leaves a count (acquired again meanwhile, or a second
    // arena would have to be kept) leaves the memory to the holder rather
    // than freeing it under a live system.
    context->arena = nullptr;
    context->allocator = nullptr;
  } else if (system != nullptr) {
    system->Release();
  }
  FreeArena(context->arena, context->allocator);
  context->arena = nullptr;
  context->allocator = nullptr;
  ReleaseAndClear(&context->lock);
  FreeParkedArenaWhenUnheld();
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
    // Static (1) or dynamic (2): the body puts the object into the world.
    if (!AddPhysicsBody(object, kPhysicsRegistrationDensity, mode == 2)) {
      object->Release();
      return -1;
    }
  }
  object->SetGroupBit(0);
  context->objects[id] = object;
  return id;
}

namespace {

hxgl::CCollisionSystem* SystemOf() {
  CollisionWorldContext* context = Context();
  return context != nullptr ? context->system : nullptr;
}

// Builds the object through the system's creator and registers it.
template <typename Data>
int32_t AddCreated(S_CE_OBJECT* (hxgl::CCollisionSystem::*create)(const Data*), const Data* data, int32_t kind,
                   int32_t mode) {
  hxgl::CCollisionSystem* system = SystemOf();
  if (system == nullptr || data == nullptr) return -1;
  return AddCollisionObject((system->*create)(data), kind, mode);
}

// x, y and z are numbers (a point's or an extent's w says nothing here).
bool IsFinite3(const hxgl::S_VECTOR4& v) {
  return hxgl::FloatIsFinite(v.x) && hxgl::FloatIsFinite(v.y) && hxgl::FloatIsFinite(v.z);
}

}  // namespace

int32_t CreateObjectFromTemplate(S_CE_OBJECT* source, int32_t kind, int32_t mode) {
  hxgl::CCollisionSystem* system = SystemOf();
  if (system == nullptr || source == nullptr) return -1;
  return AddCollisionObject(system->CloneObject(source), kind, mode);
}

int32_t AddCollisionBox(const hxgl::S_ORIENTED_BOX* box, int32_t kind, int32_t mode) {
  return AddCreated(&hxgl::CCollisionSystem::CreateBox, box, kind, mode);
}

int32_t AddCollisionSphere(const hxgl::S_CE_SPHERE* sphere, int32_t kind, int32_t mode) {
  return AddCreated(&hxgl::CCollisionSystem::CreateSphere, sphere, kind, mode);
}

int32_t AddCollisionCapsule(const hxgl::S_CE_CYLINDER* capsule, int32_t kind, int32_t mode) {
  return AddCreated(&hxgl::CCollisionSystem::CreateCapsule, capsule, kind, mode);
}

int32_t AddCollisionTriangle(const hxgl::S_PLANE_TRIANGLE* triangle, int32_t kind, int32_t mode) {
  return AddCreated(&hxgl::CCollisionSystem::CreateTriangle, triangle, kind, mode);
}

int32_t AddCollisionMesh(hxgl::CCollisionData* data) {
  hxgl::CCollisionSystem* system = SystemOf();
  if (system == nullptr || data == nullptr || data->GetMesh() == nullptr) return -1;
  return AddCollisionObject(system->CreateMesh(data->GetMesh()), kCollisionKindMesh, 1);
}

int32_t AddPhysicsBox(const hxgl::S_VECTOR4* halfExtents, const hxgl::S_VECTOR4* q, const hxgl::S_VECTOR4* centre) {
  if (halfExtents == nullptr || q == nullptr || centre == nullptr) return -1;
  // The callers build boxes from model bounds and part matrices read from
  // files; a NaN or infinite body would spread through the solver to
  // everything it touches.
  if (!IsFinite3(*halfExtents) || !hxgl::Vec4IsFinite(q) || !IsFinite3(*centre)) return -1;
  hxgl::S_MATRIX44 rotation;
  hxgl::QuatToMatrix(&rotation, q);
  hxgl::S_ORIENTED_BOX box;
  box.centre = {centre->x, centre->y, centre->z, 0.0f};
  box.axis_x = {rotation.m[0][0], rotation.m[0][1], rotation.m[0][2], 0.0f};
  box.axis_y = {rotation.m[1][0], rotation.m[1][1], rotation.m[1][2], 0.0f};
  box.axis_z = {rotation.m[2][0], rotation.m[2][1], rotation.m[2][2], 0.0f};
  box.half_extents = {halfExtents->x, halfExtents->y, halfExtents->z, 0.0f};
  return AddCollisionBox(&box, kCollisionKindPhysicsBox, 2);
}

hxgl::CCollisionData* LoadCollisionData(hxgl::IInputStream* stream) {
  hxgl::CCollisionSystem* system = SystemOf();
  if (system == nullptr || stream == nullptr) return nullptr;
  hxgl::IMemoryAllocator* allocator = system->GetAllocator();
  uint8_t* file = hxgl::ReadCollisionFile(stream, allocator);
  if (file == nullptr) return nullptr;
  hxgl::CCollisionData* data = hxgl::BuildCollisionData(file, system);
  // The container copies what it keeps (objects, the shared block).
  allocator->Free(file);
  return data;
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
  S_CE_OBJECT* object = ObjectOf(id);
  if (object == nullptr || centre == nullptr) return;
  object->SetShapeCenter(centre);
  SetPhysicsBodyPosition(id, centre);
}

hxgl::S_VECTOR4* GetCollisionOrientation(int32_t id, hxgl::S_VECTOR4* out) {
  S_CE_OBJECT* object = ObjectOf(id);
  if (object != nullptr && out != nullptr) object->GetOrientation(out);
  return out;
}

void SetCollisionOrientation(int32_t id, const hxgl::S_VECTOR4* q) {
  S_CE_OBJECT* object = ObjectOf(id);
  if (object == nullptr || q == nullptr) return;
  object->SetOrientation(q);
  SetPhysicsBodyOrientation(id, q);
}

void SetCollisionRotation(int32_t id, const hxgl::S_VECTOR4* angles) {
  if (ObjectOf(id) == nullptr || angles == nullptr) return;
  hxgl::S_VECTOR4 q;
  hxgl::QuatFromEuler(&q, angles);
  SetCollisionOrientation(id, &q);
}

void SetCollisionShapeSize(int32_t id, const hxgl::S_VECTOR4* size) {
  S_CE_OBJECT* object = ObjectOf(id);
  if (object == nullptr || size == nullptr) return;
  const hxgl::S_VECTOR4 v = {size->x, size->y, size->z, 0.0f};
  object->SetSize(&v);
}

hxgl::S_VECTOR4* GetCollisionShapeSize(int32_t id, hxgl::S_VECTOR4* out) {
  S_CE_OBJECT* object = ObjectOf(id);
  if (object != nullptr && out != nullptr) object->GetHalfExtents(out);
  return out;
}

hxgl::S_MATRIX44* GetCollisionTransform(int32_t id, hxgl::S_MATRIX44* out) {
  S_CE_OBJECT* object = ObjectOf(id);
  if (object == nullptr || out == nullptr) return out;
  const hxgl::S_VECTOR4 scale = {1.0f, 1.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 q;
  hxgl::S_VECTOR4 centre;
  object->GetOrientation(&q);
  object->GetShapeCenter(&centre);
  centre.w = 1.0f;
  return hxgl::MatrixFromScaleQuatTrans(out, &scale, &q, &centre);
}

uint32_t GetCollisionHitGroup(int32_t id) { return GetCollisionOwnerById(id); }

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
  // filter's marks, a job for each marked pair) and the delivery pass,
  // which hands the pairs that touched to the contact handler.
  if (context->world != nullptr) {
    context->world->Collide();
    context->world->DeliverResults();
  }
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
