// Sections: process-wide state, creation, effect objects, destruction.

#include "engine/effect/effect_system.h"

#include <atomic>
#include <new>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/effect_heap.h"
#include "engine/effect/effect_lock.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_system_services.h"

namespace hxgl {

// ------------------------------------------------- process-wide state ---

namespace {

// Relaxed order is enough because the size stands alone and no other data is published through it.
// A change affects only systems created afterwards.
std::atomic<uint32_t> g_effectHeapSize{0};
int32_t g_liveSystems = 0;  // under the global resource lock

// The first live system takes a reference on each installed collision
// object and the last one drops it, so an installed object outlives every
// system that may hand particles to it.
void HoldCollisionObjects(bool hold) {
  // Reads the installed pointers afresh on each call, so the references balance only if the same
  // objects are installed at the first system's creation and the last one's end.
  const EffectSystemServices& services = GetEffectSystemServices();
  if (services.particleTable != nullptr) {
    if (hold) {
      services.particleTable->AddRef();
    } else {
      services.particleTable->Release();
    }
  }
  if (services.collisionHandler != nullptr) {
    if (hold) {
      services.collisionHandler->AddRef();
    } else {
      services.collisionHandler->Release();
    }
  }
}

}  // namespace

uint32_t GetEffectHeapSize() { return g_effectHeapSize.load(std::memory_order_relaxed); }
void SetEffectHeapSize(uint32_t bytes) { g_effectHeapSize.store(bytes, std::memory_order_relaxed); }

// The lock gives a consistent read, but the count may already have changed when the caller looks
// at it.
int32_t LiveEffectSystemCount() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  const int32_t count = g_liveSystems;
  global.Leave();
  return count;
}

// ------------------------------------------------------------- creation ---

CEffectSystem::CEffectSystem(IMemoryAllocator* allocator) : allocator_(allocator) {
  // The context stores only the address of the shader beside it; both live and die with the
  // system, so no reference is counted.
  EffectRenderContext::Init(&context_, &fixedShader_);
}

CEffectSystem* CEffectSystem::Create(CDX9GraphicsDevice* device, IMemoryAllocator* allocator) {
  if (device == nullptr) return nullptr;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  void* block = allocator->AllocAlignedZeroed(sizeof(CEffectSystem), alignof(CEffectSystem), EffectAllocTag);
  if (block == nullptr) return nullptr;
  CEffectSystem* system = new (block) CEffectSystem(allocator);
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  // Counted before any step that can fail, because Destroy lowers the count unconditionally.
  if (g_liveSystems++ == 0) HoldCollisionObjects(true);
  global.Leave();
  system->SetRefCount(0);
  // Leaves exactly one reference, the caller's. The failure paths below drop it, so Destroy undoes
  // whatever was built so far.
  system->AddRef();

  if (!EffectRenderContext::Setup(&system->context_, device)) {
    system->Release();
    return nullptr;
  }
  // Read once, so the test and the creation use the same size. With 0, heap_ stays null and effect
  // objects are created with a null heap.
  const uint32_t heapSize = GetEffectHeapSize();
  if (heapSize != 0) {
    system->heap_ = EffectHeap::Create(heapSize, allocator);
    if (system->heap_ == nullptr) {
      system->Release();
      return nullptr;
    }
  }
  // Remembered in the system so that Destroy gives the lock back only if it was obtained.
  system->holdsEffectLock_ = AcquireEffectLock();
  if (!system->holdsEffectLock_) {
    system->Release();
    return nullptr;
  }
  CCamera camera;
  camera.Setup(S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, S_VECTOR4{0.0f, 0.0f, 1.0f, 1.0f}, S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f},
               0.0f, 0.7853982f, 1.0f, 10.0f, 1.0f, 1.0f);
  // The local camera serves only to fill a parameter block; storing it this way marks the matrices
  // for rebuilding, just as later passes do.
  StoreCreateParams(&camera.params, system);
  return system;
}

void CEffectSystem::StoreCreateParams(const S_CAMERA* params, CEffectSystem* system) {
  if (params == nullptr || system == nullptr) return;
  system->camera_.params = *params;
  system->camera_.viewDirty = 1;
  system->camera_.projectionDirty = 1;
  system->camera_.flag3 = 0;
}

// ------------------------------------------------------- effect objects ---

CEffectObject* CEffectSystem::CreateEffectObject(CEffectSystem* system, const CEffectData* data,
                                                 CDX9TexContext* textures, IMemoryAllocator* allocator) {
  if (system == nullptr || data == nullptr) return nullptr;
  CEffectObject* object = CEffectObject::Create(allocator, data, system->heap_);
  if (object == nullptr) return nullptr;
  // Each group gets the address of the system's one camera, so a block stored later by
  // StoreCreateParams reaches all of them without visiting the objects.
  for (uint32_t g = 0; g < object->GetGroupCount(); ++g) object->GetGroup(g)->attachments[1] = &system->camera_;
  object->SetTexContext(textures);
  return object;
}

// ---------------------------------------------------------- destruction ---

void CEffectSystem::Destroy() {
  pf::os::CCriticalSection& global = GetGlobalResourceLock();
  global.Enter();
  // The holds change with the count under the lock: a system made while
  // the last one goes still finds the objects held.
  if (--g_liveSystems == 0) HoldCollisionObjects(false);
  global.Leave();
  if (heap_ != nullptr) {
    EffectHeap::Destroy(heap_);
    heap_ = nullptr;
  }
  // Must run before the destructor, since the context holds raw pointers whose references nothing
  // else would return.
  EffectRenderContext::Release(&context_);
  // Both values are copied out because the members are gone once the destructor has run.
  const bool holdsLock = holdsEffectLock_;
  IMemoryAllocator* allocator = allocator_;
  // The object was built by placement new in the allocator's block, so it is destroyed explicitly
  // and the block goes back to that same allocator.
  this->~CEffectSystem();
  if (allocator != nullptr) allocator->Free(this);
  // Comes last, after the heap, the context and the system's own memory are gone, and uses only
  // the local copy.
  if (holdsLock) ReleaseEffectLock();
}

}  // namespace hxgl
