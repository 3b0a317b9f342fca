#pragma once
// hxgl::CParticleEffect: the emitter that owns one particle set, a block of
// the effect file copied behind the object (one allocation for both), and
// forwards its operations to it. A clone copies the set and shares no
// particle storage with its source.

#include <cstdint>

#include "engine/effect/attached_point_words.h"
#include "engine/effect/effect.h"
#include "engine/effect/particle_set.h"

namespace hxgl {

class CParticleEffect : public CEffect {
 public:
  // Builds the emitter from the entry at *position (the entry behind its
  // kind word: matrix, time, two words, flags, then the particle set
  // block), zero-filled with the effect tag from `allocator`, and moves
  // *position past the entry. Null when the allocation or the set's Init
  // fails; nothing is left then.
  static CParticleEffect* CreateFromRecord(CEffectContainer* group, const uint8_t** position,
                                           IMemoryAllocator* allocator, EffectBlockHeader* heap);

  ~CParticleEffect() override;
  void Reset() override;
  void Prewarm() override;
  // Hands the container to every particle group (group operation 19).
  void SetMeshContainer(CEffectMeshContainer* container) override;
  void Destroy() override;
  void Advance(float dt) override;
  void Collect(IEffectEngine* engine, CEffectCamera* camera) override;
  void CountParticles(uint32_t* live, uint32_t* bytes) override;
  // Codes whose second byte is 0x80 go to CEffect's handler; the others
  // address the set's lists.
  void HandleEvent(uint32_t code, uint64_t argument) override;
  void EmitByRate(float dt) override;
  // `request` is an EmitRequest (particle_spawner.h).
  void EmitOnRequest(const void* request) override;
  // Marks the set's fade active: a linear fade continues from the current
  // level (elapsed = duration - duration x factor), any other starts at 0.
  // Nothing without a fade mode or while a fade runs.
  void BeginFade() override;
  void SetFadeFactor(float factor) override;
  bool IsAlive() override;
  bool UsesCollision() override;
  CEffect* Clone(CEffectContainer* group, IMemoryAllocator* allocator, EffectBlockHeader* heap) override;

  AttachedPointWords* GetAttachedPointWords() override { return &attachedPointWords_; }
  ParticleSet* GetParticleSet() const { return set_; }

 private:
  CParticleEffect() = default;

  // A zero-filled particle effect with room for `setSize` bytes of set
  // behind it, its fields taken from `fields`; null without memory.
  static CParticleEffect* Allocate(const CParticleEffect& fields, CEffectContainer* group,
                                   IMemoryAllocator* allocator, uint32_t setSize);

  ParticleSet* set_ = nullptr;
  AttachedPointWords attachedPointWords_;
};

}  // namespace hxgl
