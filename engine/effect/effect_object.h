#pragma once
// hxgl::CEffectObject: one running instance of an effect file: one emitter
// group (CEffectContainer) per group record, in the same allocation as the
// object. The game controls an effect only through its object and groups.
//
// Objects point at their effect system's camera and take particle storage
// from its heap: release every object of a system before the system.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/resource.h"
#include "engine/effect/effect_container.h"

namespace hxgl {

class CDX9TexContext;
class CEffectData;
class CEffectMeshContainer;
class IMemoryAllocator;
struct EffectBlockHeader;
struct EffectRecordHeader;
struct ParticleGroup;
struct EffectServices;

class CEffectObject : public CResource {
 public:
  // The game's motion callback that a particle group keeps and runs after
  // its motion node's step for each particle (ParticleMotionCallback; see
  // SendToFirstEmitter).
  using MotionCallback = void (*)(ParticleGroup* group, EffectRecordHeader* particle, float dt);

  // An object with a group per group of `data`, zero-filled with the effect
  // tag from `allocator` (null: the system object's default), its particle
  // storage to come from `heap` (may be null). Null for null data or when
  // anything cannot be built; nothing is left then.
  static CEffectObject* Create(IMemoryAllocator* allocator, const CEffectData* data, EffectBlockHeader* heap);

  // Plain count: objects are used by one stepping thread at a time.
  int32_t AddRef() { return ++refCount_; }
  int32_t Release();
  void Destroy() override;

  void SetMeshContainer(CEffectMeshContainer* container);
  void Advance(float dt);
  void SetMatrix(const S_MATRIX44& matrix);
  void SetParam0(float value);
  void SetParam1(float value);
  // Every group back to not started; every emitter reset.
  void Rewind();
  void Detach();
  void BeginFade();
  void Prewarm();
  // Code 0x00009308 to the first emitter of group `groupIndex` with the
  // block {callback, 0, value, extra}; nothing past the group count.
  void SendToFirstEmitter(uint32_t groupIndex, MotionCallback callback, uint32_t value, uint32_t extra);
  // Whether any particle group of any emitter tests collisions; computed
  // when the object is built.
  bool UsesCollision() const { return usesCollision_ != 0; }

  // Replaces the texture context: drops the old one's reference, holds one
  // on the new one (may be null).
  void SetTexContext(CDX9TexContext* context);
  CDX9TexContext* GetTexContext() const { return texContext_; }

  uint32_t GetGroupCount() const { return groupCount_; }
  CEffectContainer* GetGroup(uint32_t i) { return i < groupCount_ ? &groups_[i] : nullptr; }

  // The list an owner may keep the object in; Destroy unlinks it.
  CEffectObject* previous = nullptr;
  CEffectObject* next = nullptr;

 private:
  CEffectObject() = default;
  ~CEffectObject() override;

  IMemoryAllocator* allocator_ = nullptr;
  CDX9TexContext* texContext_ = nullptr;
  uint32_t groupCount_ = 0;
  uint8_t usesCollision_ = 0;
  CEffectContainer* groups_ = nullptr;  // behind the object, same allocation
};

// The operations the effect work channels run for effect objects: an
// advance message advances the object; kind 1 collects its drawn groups
// into the batch's display list, tagged with its texture context; the end
// of a batch ends the list's frame with the render context of the channel's
// owner, which must be the effect system. The table lives as long as the
// program.
const EffectServices* GetEffectObjectChannelServices();

}  // namespace hxgl
