#include "engine/collision/collision_world.h"

#include <cstring>
#include <new>

#include "engine/collision/collision_object.h"
#include "engine/collision/collision_system.h"
#include "engine/collision/spin_lock_guard.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {

namespace {

constexpr int32_t kDefaultCapacity = 32;
constexpr int32_t kDefaultPrimarySlabs = 8;
constexpr int32_t kDefaultSecondarySlabs = 4;

S_CE_WORLD_PARAMETERS ApplyRules(const S_CE_WORLD_PARAMETERS* given, IMemoryAllocator* fallback) {
  S_CE_WORLD_PARAMETERS p = {};
  if (given == nullptr) {
    p.initialCapacity = kDefaultCapacity;
    p.primarySlabs = kDefaultPrimarySlabs;
    p.secondarySlabs = kDefaultSecondarySlabs;
  } else {
    p = *given;
  }
  if (p.initialCapacity < kCeLeastObjectCapacity) p.initialCapacity = kCeLeastObjectCapacity;
  if (p.growthStep <= 0) p.growthStep = p.initialCapacity;
  if (p.queueCapacity <= 0) p.queueCapacity = p.initialCapacity;
  if (p.queueGrowth <= 0) p.queueGrowth = p.queueCapacity;
  if (p.broadPhaseAllocator == nullptr) p.broadPhaseAllocator = fallback;
  if (p.callbackAllocator == nullptr) p.callbackAllocator = fallback;
  if (p.primarySlabs <= 0) p.primarySlabs = 1;
  if (p.primarySlabs > kCeMaxSlabs) p.primarySlabs = kCeMaxSlabs;
  if (p.secondarySlabs <= 0) p.secondarySlabs = 1;
  if (p.secondarySlabs > kCeMaxSlabs) p.secondarySlabs = kCeMaxSlabs;
  if (p.secondarySlabs > p.primarySlabs) p.secondarySlabs = p.primarySlabs;
  return p;
}

}  // namespace

bool AppendDirtyIndex(S_CE_WORLD* world, int32_t index) {
  return world->broadPhase->AppendDirty(index);
}

S_CE_WORLD* S_CE_WORLD::Create(CCollisionSystem* system, const S_CE_WORLD_PARAMETERS* given) {
  if (system == nullptr) return nullptr;
  IMemoryAllocator* allocator = system->GetAllocator();
  void* memory = allocator->AllocAligned(sizeof(S_CE_WORLD), alignof(S_CE_WORLD), kCollisionTag);
  if (memory == nullptr) return nullptr;
  S_CE_WORLD* world = new (memory) S_CE_WORLD();
  world->refCount_ = 1;
  world->allocator = allocator;
  world->system = system;
  world->parameters = ApplyRules(given, allocator);
  const S_CE_WORLD_PARAMETERS& p = world->parameters;
  bool ok = world->GrowObjects(static_cast<uint32_t>(p.initialCapacity));
  if (ok) {
    void* bp = p.broadPhaseAllocator->AllocAligned(sizeof(S_CE_BROADPHASE), 128, kCollisionTag);
    if (bp != nullptr) {
      world->broadPhase = static_cast<S_CE_BROADPHASE*>(bp);
      std::memset(bp, 0, sizeof(S_CE_BROADPHASE));
      ok = world->broadPhase->Init(p.broadPhaseAllocator, &world->objects, p.primarySlabs,
                                   p.secondarySlabs, p.growthStep, system->GetParallelFlag()) &&
           world->broadPhase->Reserve(p.initialCapacity);
    } else {
      ok = false;
    }
  }
  if (!ok) {
    world->Destroy();
    return nullptr;
  }
  return world;
}

void S_CE_WORLD::Destroy() {
  {
    SpinLockGuard guard(&worldLock);
    RemoveAllLocked();
  }
  if (broadPhase != nullptr) {
    IMemoryAllocator* bpAllocator = broadPhase->allocator;
    broadPhase->Free();
    bpAllocator->Free(broadPhase);
    broadPhase = nullptr;
  }
  if (objects.objects != nullptr) allocator->Free(objects.objects);
  if (system != nullptr) system->DetachWorld(this);
  IMemoryAllocator* own = allocator;
  this->~S_CE_WORLD();
  own->Free(this);
}

bool S_CE_WORLD::GrowObjects(uint32_t capacity) {
  void* memory = allocator->Alloc(static_cast<uint32_t>(sizeof(S_CE_OBJECT*) * capacity),
                                  kCollisionTag);
  if (memory == nullptr) return false;
  S_CE_OBJECT** grown = static_cast<S_CE_OBJECT**>(memory);
  if (objects.objects != nullptr) {
    std::memcpy(grown, objects.objects, sizeof(S_CE_OBJECT*) * objects.count);
    allocator->Free(objects.objects);
  }
  objects.objects = grown;
  objects.capacity = capacity;
  return true;
}

bool S_CE_WORLD::ContainsObject(S_CE_OBJECT* object) {
  SpinLockGuard guard(&worldLock);
  return object != nullptr && object->world == this && object->index >= 0 &&
         static_cast<uint32_t>(object->index) < objects.count &&
         objects.objects[object->index] == object;
}

bool S_CE_WORLD::AddObject(S_CE_OBJECT* object) {
  if (object == nullptr) return false;
  SpinLockGuard guard(&worldLock);
  if (object->world != nullptr || objects.count >= kCeMaxWorldObjects) return false;
  if (objects.count >= objects.capacity) {
    uint32_t capacity = objects.capacity + static_cast<uint32_t>(parameters.growthStep);
    if (capacity > kCeMaxWorldObjects) capacity = kCeMaxWorldObjects;
    // The broad phase first: its dirty list must have room for every
    // object before the array says the object is in.
    if (broadPhase->entryCapacity < static_cast<int32_t>(capacity) &&
        !broadPhase->Reserve(static_cast<int32_t>(capacity))) {
      return false;
    }
    if (!GrowObjects(capacity)) return false;
  }
  const int32_t index = static_cast<int32_t>(objects.count);
  objects.objects[objects.count++] = object;
  object->AddRef();
  {
    SpinLockGuard objectGuard(&object->lock);
    object->world = this;
    object->index = index;
    object->dirty = 1;
  }
  broadPhase->AppendDirty(index);
  changed = 1;
  return true;
}

void S_CE_WORLD::RemoveObject(S_CE_OBJECT* object) {
  if (object == nullptr) return;
  {
    SpinLockGuard guard(&worldLock);
    if (object->world != this || object->index < 0 ||
        static_cast<uint32_t>(object->index) >= objects.count ||
        objects.objects[object->index] != object) {
      return;
    }
    const int32_t i = object->index;
    const int32_t l = static_cast<int32_t>(objects.count) - 1;
    if (l < broadPhase->entryCapacity) broadPhase->RemoveIndex(i, l, object);
    S_CE_OBJECT* last = objects.objects[l];
    objects.objects[i] = last;
    last->index = i;
    --objects.count;
    object->world = nullptr;
    object->index = -1;
    changed = 1;
  }
  object->Release();
}

void S_CE_WORLD::RemoveAllLocked() {
  for (uint32_t k = 0; k < objects.count; ++k) {
    S_CE_OBJECT* object = objects.objects[k];
    object->world = nullptr;
    object->index = -1;
    object->Release();
  }
  objects.count = 0;
  if (broadPhase != nullptr) broadPhase->dirty.count = 0;
  changed = 1;
}

void S_CE_WORLD::RemoveAllObjects() {
  SpinLockGuard guard(&worldLock);
  RemoveAllLocked();
}

bool S_CE_WORLD::Update() {
  SpinLockGuard guard(&worldLock);
  broadPhase->parallel = system->GetParallelFlag() ? 1 : 0;
  const bool ok = broadPhase->Run();
  if (ok) broadPhase->Resolve();
  for (uint32_t k = 0; k < objects.count; ++k) {
    S_CE_OBJECT* object = objects.objects[k];
    if (object->dirty == 0 && object->world != nullptr) {
      object->dirty = 1;
      broadPhase->AppendDirty(static_cast<int32_t>(k));
    }
  }
  changed = 0;
  return ok;
}

}  // namespace hxgl
