#pragma once
// hxgl::CParticleEffect: the emitter that owns one particle set, a block of
// the effect file copied behind the object (one allocation for both), and
// forwards its operations to it.

#include <cstdint>

#include "engine/effect/effect.h"
#include "engine/effect/particle_set.h"

namespace hxgl {

struct EffectBlockHeader;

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
  void SetMeshContainer(CEffectMeshContainer* container) override;
  void Destroy() override;
  void Advance(float dt) override;
  // Codes whose second byte is 0x80 go to CEffect's handler; the others
  // address the set's lists.
  void HandleEvent(uint32_t code, uint64_t argument) override;
  // Marks the set's fade active: a linear fade continues from the current
  // level (elapsed = duration - duration x factor), any other starts at 0.
  // Nothing without a fade mode or while a fade runs.
  void BeginFade() override;
  void SetFadeFactor(float factor) override;
  bool IsAlive() override;

  ParticleSet* GetParticleSet() const { return set_; }

 private:
  CParticleEffect() = default;

  ParticleSet* set_ = nullptr;
};

}  // namespace hxgl
