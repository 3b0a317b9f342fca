// Sections: creation, destruction, control, the channel's operations.

#include "engine/effect/effect_object.h"

#include <new>
#include <type_traits>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_services.h"
#include "engine/effect/effect_system.h"
#include "engine/effect/particle_group.h"
#include "engine/gfx/dx9_tex_context.h"

namespace hxgl {

namespace {

// Builds, drives and tears down a running effect whose object and groups share one zeroed
// allocation, and fills the table through which the effect work channels operate on such objects.
// Creation loads the groups from their records and then scans the emitters for collision use; the
// control calls walk the groups, often down to the emitters, and pass the request on. Dropping the
// last reference runs Destroy, which ends the groups before the memory goes back. The groups begin
// at the object's size rounded up to their alignment: size 100 with alignment 16 gives offset 112.
constexpr uint64_t GroupsOffset() {
  return (sizeof(CEffectObject) + alignof(CEffectContainer) - 1) / alignof(CEffectContainer) *
         alignof(CEffectContainer);
}

}  // namespace

// ------------------------------------------------------------- creation ---

CEffectObject* CEffectObject::Create(IMemoryAllocator* allocator, const CEffectData* data,
                                     EffectBlockHeader* heap) {
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr || data == nullptr) return nullptr;
  const uint32_t groupCount = CEffectData::GetGroupCount(data);
  // The sum is formed in 64 bits so that a huge group count cannot wrap to a small size before the
  // limit check below.
  const uint64_t bytes = GroupsOffset() + sizeof(CEffectContainer) * uint64_t{groupCount};
  if (bytes > 0x7FFFFFFFu) return nullptr;
  void* block = allocator->AllocZeroed(static_cast<uint32_t>(bytes), EffectAllocTag);
  if (block == nullptr) return nullptr;
  CEffectObject* object = new (block) CEffectObject;
  object->allocator_ = allocator;
  object->groups_ = reinterpret_cast<CEffectContainer*>(static_cast<uint8_t*>(block) + GroupsOffset());
  // All groups are constructed before the first one loads, because Destroy after a failed load
  // walks groupCount_ groups, including those not loaded yet.
  for (uint32_t i = 0; i < groupCount; ++i) new (&object->groups_[i]) CEffectContainer;
  object->groupCount_ = groupCount;
  for (uint32_t i = 0; i < groupCount; ++i) {
    if (object->groups_[i].Load(data->GetGroupRecord(i), allocator, heap) == nullptr) {
      // Destroy is called directly because the reference count is set to 1 further down, once all
      // groups have loaded.
      object->Destroy();
      return nullptr;
    }
  }
  object->refCount_ = 1;
  object->usesCollision_ = 0;
  for (uint32_t g = 0; g < groupCount; ++g) {
    for (uint32_t e = 0; e < object->groups_[g].GetEmitterCount(); ++e) {
      if (object->groups_[g].GetEmitter(e)->UsesCollision()) object->usesCollision_ = 1;
    }
  }
  return object;
}

// ---------------------------------------------------------- destruction ---

int32_t CEffectObject::Release() {
  // The count is kept in a local because Destroy frees this object, so refCount_ cannot be read
  // afterwards.
  const int32_t count = --refCount_;
  if (count == 0) Destroy();
  return count;
}

// Neither the groups nor the memory are handled here; Destroy deals with the groups before this
// call and with the memory after it.
CEffectObject::~CEffectObject() = default;

void CEffectObject::Destroy() {
  // This walks the emitters through the groups, so it has to come before the groups are cleared.
  SetMeshContainer(nullptr);
  // The neighbours are joined to each other. A head pointer that an owner keeps elsewhere is not
  // updated here.
  if (previous != nullptr) previous->next = next;
  if (next != nullptr) next->previous = previous;
  previous = nullptr;
  next = nullptr;
  for (uint32_t i = 0; i < groupCount_; ++i) {
    // The end goes out before Clear, while the group still has its contents.
    groups_[i].SendEnd();
    groups_[i].Clear();
  }
  HoldTexContext(&texContext_, nullptr);
  // The groups were made by placement new inside the block, so their destructors have to be called
  // by hand.
  for (uint32_t i = 0; i < groupCount_; ++i) groups_[i].~CEffectContainer();
  // Copied out first, since the member may not be read once the destructor has run.
  IMemoryAllocator* allocator = allocator_;
  this->~CEffectObject();
  if (allocator != nullptr) allocator->Free(this);
}

// -------------------------------------------------------------- control ---

void CEffectObject::SetMeshContainer(CEffectMeshContainer* container) {
  for (uint32_t g = 0; g < groupCount_; ++g) {
    for (uint32_t e = 0; e < groups_[g].GetEmitterCount(); ++e) groups_[g].GetEmitter(e)->SetMeshContainer(container);
  }
}

void CEffectObject::Advance(float dt) {
  for (uint32_t g = 0; g < groupCount_; ++g) groups_[g].Advance(dt);
}

void CEffectObject::SetMatrix(const S_MATRIX44& matrix) {
  for (uint32_t g = 0; g < groupCount_; ++g) groups_[g].world = matrix;
}

void CEffectObject::SetParam0(float value) {
  for (uint32_t g = 0; g < groupCount_; ++g) groups_[g].SetFloatParam(0, value);
}

void CEffectObject::SetParam1(float value) {
  for (uint32_t g = 0; g < groupCount_; ++g) groups_[g].SetFloatParam(1, value);
}

void CEffectObject::Rewind() {
  for (uint32_t g = 0; g < groupCount_; ++g) {
    CEffectContainer& group = groups_[g];
    group.elapsed = 0.0f;
    // Only the started bit is cleared; the other state bits keep their values.
    group.stateFlags &= ~kEffectGroupStarted;
    for (uint32_t e = 0; e < group.GetEmitterCount(); ++e) group.GetEmitter(e)->Reset();
  }
}

void CEffectObject::Detach() {
  for (uint32_t g = 0; g < groupCount_; ++g) {
    // The world matrix is left alone, so a detached group keeps the last one it was given.
    groups_[g].parent = nullptr;
    groups_[g].nodeIndex = 0;
  }
}

void CEffectObject::BeginFade() {
  for (uint32_t g = 0; g < groupCount_; ++g) {
    for (uint32_t e = 0; e < groups_[g].GetEmitterCount(); ++e) groups_[g].GetEmitter(e)->BeginFade();
  }
}

void CEffectObject::Prewarm() {
  for (uint32_t g = 0; g < groupCount_; ++g) {
    for (uint32_t e = 0; e < groups_[g].GetEmitterCount(); ++e) groups_[g].GetEmitter(e)->Prewarm();
  }
}

// The particle group calls what it stores with its own callback type.
static_assert(std::is_same_v<CEffectObject::MotionCallback, ParticleMotionCallback>);

void CEffectObject::SendToFirstEmitter(uint32_t groupIndex, MotionCallback callback, uint32_t value,
                                       uint32_t extra) {
  if (groupIndex >= groupCount_) return;
  CEffect* first = groups_[groupIndex].GetEmitter(0);
  // A group without emitters yields null here and the call does nothing.
  if (first == nullptr) return;
  // The block lives on this stack frame, so its address is good only until HandleEvent returns.
  EffectEventBlock block{reinterpret_cast<uintptr_t>(callback), 0, value, extra};
  first->HandleEvent(kEffectEventFirstGroupMotion, reinterpret_cast<uintptr_t>(&block));
}

void CEffectObject::SetTexContext(CDX9TexContext* context) {
  HoldTexContext(&texContext_, nullptr);
  texContext_ = context;
  if (context != nullptr) context->AddRef();
}

// ------------------------------------------------ the channel's operations ---

const EffectServices* GetEffectObjectChannelServices() {
  // Built once, on the first call; initialisation of a local static is thread-safe, and later
  // callers get the same address.
  static const EffectServices services = [] {
    EffectServices s{};
    // The void pointer must have been made from a CEffectObject pointer, because a cast back from
    // void does not adjust the address for a base class.
    s.advanceClock = [](void* object, float timeStep) { static_cast<CEffectObject*>(object)->Advance(timeStep); };
    // The tag is the bare texture context pointer, handed out without an added reference.
    s.tagOf = [](void* object) -> void* { return static_cast<CEffectObject*>(object)->GetTexContext(); };
    s.registerLayers = [](void* object, IEffectEngine* reg, void* list) {
      if (list != nullptr) {
        static_cast<CDX9EffectDisplayList*>(list)->CollectEffectObjectWith(static_cast<CEffectObject*>(object), reg);
      }
    };
    s.registerEffect = [](void* list, void* item, float depth, void* tag) {
      if (list != nullptr) static_cast<CDX9EffectDisplayList*>(list)->Register(item, depth, tag);
    };
    s.holdDisplayList = [](void* list, bool hold) {
      auto* displayList = static_cast<CDX9EffectDisplayList*>(list);
      // The list must not be null here. A hold with true is to be matched by one with false.
      if (hold) {
        displayList->AddRef();
      } else {
        displayList->Release();
      }
    };
    s.finishDisplayList = [](void* list, void* owner) {
      // A null list or owner makes this a no-op. The owner is cast back to CSafeResource first,
      // the type it was passed as, and only then down to the effect system, so the address is
      // adjusted correctly.
      if (list != nullptr && owner != nullptr) {
        // The channel hands its owner as a CSafeResource.
        auto* system = static_cast<CEffectSystem*>(static_cast<CSafeResource*>(owner));
        static_cast<CDX9EffectDisplayList*>(list)->EndFrame(system->GetRenderContext());
      }
    };
    return s;
  }();
  return &services;
}

}  // namespace hxgl
