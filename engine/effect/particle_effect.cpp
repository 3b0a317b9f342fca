#include "engine/effect/particle_effect.h"

#include <cstring>
#include <new>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect_alloc_tag.h"

namespace hxgl {

static_assert(sizeof(CParticleEffect) % alignof(ParticleSet) == 0);

CParticleEffect* CParticleEffect::CreateFromRecord(CEffectContainer* group, const uint8_t** position,
                                                   IMemoryAllocator* allocator, EffectBlockHeader* heap) {
  if (position == nullptr || *position == nullptr || allocator == nullptr) return nullptr;
  CParticleEffect prepared;
  const uint8_t* setBlock = prepared.InitFromMemory(*position, allocator);
  uint32_t setSize = 0;
  std::memcpy(&setSize, setBlock, sizeof(setSize));
  if (setSize < sizeof(ParticleSet)) return nullptr;
  void* block = allocator->AllocZeroed(static_cast<uint32_t>(sizeof(CParticleEffect) + setSize),
                                       EffectAllocTag);
  if (block == nullptr) return nullptr;
  CParticleEffect* effect = new (block) CParticleEffect;
  effect->allocator_ = allocator;
  effect->owner_ = group;
  effect->local_ = prepared.local_;
  effect->time_ = prepared.time_;
  effect->flags_ = prepared.flags_;
  effect->set_ = reinterpret_cast<ParticleSet*>(effect + 1);
  std::memcpy(effect->set_, setBlock, setSize);
  *position = setBlock + setSize;
  effect->set_->Owner = effect;
  ParticleSet::Reset(effect->set_);
  if (!ParticleSet::Init(effect->set_, allocator, heap)) {
    effect->Destroy();
    return nullptr;
  }
  return effect;
}

CParticleEffect::~CParticleEffect() {
  if (set_ != nullptr) ParticleSet::Release(set_, allocator_);
}

void CParticleEffect::Reset() {
  CEffect::Reset();
  ParticleSet::Reset(set_);
  set_->Owner = this;
}

void CParticleEffect::Prewarm() { ParticleSet::StepFixed(set_); }

// Mesh containers reach mesh particle groups only; a set of this build has
// no particle group to hand it to.
void CParticleEffect::SetMeshContainer(CEffectMeshContainer*) {}

void CParticleEffect::Destroy() {
  IMemoryAllocator* allocator = allocator_;
  this->~CParticleEffect();
  if (allocator != nullptr) allocator->Free(this);
}

void CParticleEffect::Advance(float dt) { ParticleSet::Step(set_, dt); }

// The other selectors address the set's element lists, which are empty in
// every set this build loads.
void CParticleEffect::HandleEvent(uint32_t code, uint64_t argument) {
  if (((code >> 8) & 0xFFu) == 0x80u) CEffect::HandleEvent(code, argument);
}

void CParticleEffect::BeginFade() {
  if (set_->FadeMode == 0 || set_->FadeActive != 0) return;
  set_->FadeActive = 1;
  set_->FadeElapsed = set_->FadeMode == 1 ? set_->FadeDuration - set_->FadeDuration * set_->FadeFactor : 0.0f;
}

void CParticleEffect::SetFadeFactor(float factor) {
  if (set_->FadeActive != 0 && set_->FadeMode == 1) {
    set_->FadeElapsed = set_->FadeDuration - set_->FadeDuration * factor;
  }
  set_->FadeFactor = factor;
}

bool CParticleEffect::IsAlive() { return ParticleSet::IsAlive(set_); }

}  // namespace hxgl
