/*
 * Builds, copies, runs and frees an effect whose particle set lies directly behind the object in
 * the same allocation. Loading from a record and cloning both go through Allocate, fill the set,
 * reserve the attached-point words and finish with ParticleSet::Init; a failure after Allocate
 * ends in Destroy. From then on the methods mostly pass set_ to ParticleSet's static functions,
 * while the fade state is written straight into the set here.
 */
#include "engine/effect/particle_effect.h"

#include <cstring>
#include <new>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/effect/effect_alloc_tag.h"
#include "engine/effect/particle_emitter.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_spawner.h"

namespace hxgl {

// The set starts at effect + 1, so the object's size alone decides whether the set is aligned
// within the block.
static_assert(sizeof(CParticleEffect) % alignof(ParticleSet) == 0);
static_assert(sizeof(CParticleEffect) % 8 == 0, "particle groups in the set need 8-byte alignment");

CParticleEffect* CParticleEffect::Allocate(const CParticleEffect& fields, CEffectContainer* group,
                                           IMemoryAllocator* allocator, uint32_t setSize) {
  // Summed in 64 bits so that a huge setSize cannot wrap to a small allocation: 0xFFFFFFF0 plus
  // the object's size stays above 0x7FFFFFFF and gives null.
  const uint64_t bytes = sizeof(CParticleEffect) + uint64_t{setSize};
  if (bytes > 0x7FFFFFFFu) return nullptr;
  void* block = allocator->AllocZeroed(static_cast<uint32_t>(bytes), EffectAllocTag);
  if (block == nullptr) return nullptr;
  CParticleEffect* effect = new (block) CParticleEffect;
  effect->allocator_ = allocator;
  effect->owner_ = group;
  effect->local_ = fields.local_;
  effect->time_ = fields.time_;
  effect->words_[0] = fields.words_[0];
  effect->words_[1] = fields.words_[1];
  effect->flags_ = fields.flags_;
  effect->built_ = 1;
  effect->set_ = reinterpret_cast<ParticleSet*>(effect + 1);
  return effect;
}

CParticleEffect* CParticleEffect::CreateFromRecord(CEffectContainer* group, const uint8_t** position,
                                                   IMemoryAllocator* allocator, EffectBlockHeader* heap) {
  if (position == nullptr || *position == nullptr || allocator == nullptr) return nullptr;
  // A stack object that only carries the parsed fields to Allocate; its set_ stays null.
  CParticleEffect prepared;
  const uint8_t* setBlock = prepared.InitFromMemory(*position, allocator);
  uint32_t setSize = 0;
  std::memcpy(&setSize, setBlock, sizeof(setSize));
  // A smaller block would leave fields of ParticleSet outside the bytes copied below. *position
  // has not moved yet on this return.
  if (setSize < sizeof(ParticleSet)) return nullptr;
  CParticleEffect* effect = Allocate(prepared, group, allocator, setSize);
  if (effect == nullptr) return nullptr;
  std::memcpy(static_cast<void*>(effect->set_), setBlock, setSize);
  *position = setBlock + setSize;
  // The copied bytes brought the record's own value for this pointer, so it is replaced before the
  // set is used.
  effect->set_->Owner = effect;
  ParticleSet::ForgetFileReferences(effect->set_);
  // The emitters' attached-point words get their room now: binding them
  // later never allocates.
  if (!effect->attachedPointWords_.Reserve(allocator, ParticleSet::CountAttachedPoints(effect->set_))) {
    effect->Destroy();
    return nullptr;
  }
  ParticleSet::Reset(effect->set_);
  if (!ParticleSet::Init(effect->set_, allocator, heap)) {
    effect->Destroy();
    return nullptr;
  }
  return effect;
}

CEffect* CParticleEffect::Clone(CEffectContainer* group, IMemoryAllocator* allocator, EffectBlockHeader* heap) {
  if (allocator == nullptr) return nullptr;
  CParticleEffect* copy = Allocate(*this, group, allocator, set_->TotalSize);
  if (copy == nullptr) return nullptr;
  // Before the set's copy: its emitters' reset hands template words on.
  if (!copy->attachedPointWords_.Reserve(allocator, attachedPointWords_.Capacity())) {
    // The set is still zero-filled here, and Destroy passes it to ParticleSet::Release in that
    // state.
    copy->Destroy();
    return nullptr;
  }
  copy->attachedPointWords_.CopyRebased(attachedPointWords_, set_, copy->set_, set_->TotalSize);
  ParticleSet::Clone(set_, copy->set_, copy);
  if (!ParticleSet::Init(copy->set_, allocator, heap)) {
    copy->Destroy();
    return nullptr;
  }
  return copy;
}

CParticleEffect::~CParticleEffect() {
  // set_ is null for the temporary in CreateFromRecord, which owns no set.
  if (set_ != nullptr) ParticleSet::Release(set_, allocator_);
}

void CParticleEffect::Reset() {
  CEffect::Reset();
  ParticleSet::Reset(set_);
  // Written after the set's reset, so the owner is right whatever that reset leaves in the field.
  set_->Owner = this;
}

void CParticleEffect::Prewarm() { ParticleSet::StepFixed(set_); }

void CParticleEffect::SetMeshContainer(CEffectMeshContainer* container) {
  ParticleSet::ForEachGroup(set_, [&](ParticleGroup* group) { OpsOf(group).SetMeshContainer(group, container); });
}

void CParticleEffect::Destroy() {
  // Read first because the member is gone once the destructor has run. The one Free also returns
  // the set's bytes.
  IMemoryAllocator* allocator = allocator_;
  this->~CParticleEffect();
  if (allocator != nullptr) allocator->Free(this);
}

void CParticleEffect::Advance(float dt) { ParticleSet::Step(set_, dt); }

void CParticleEffect::Collect(IEffectEngine* engine, CEffectCamera* camera) {
  ParticleSet::Collect(set_, engine, camera);
}

void CParticleEffect::CountParticles(uint32_t* live, uint32_t* bytes) {
  ParticleSet::CountParticles(set_, live, bytes);
}

void CParticleEffect::HandleEvent(uint32_t code, uint64_t argument) {
  // Only bits 8 to 15 decide: 0x8012 goes to CEffect, 0x0112 to the set.
  if (((code >> 8) & 0xFFu) == 0x80u) CEffect::HandleEvent(code, argument);
  else ParticleSet::HandleEvent(set_, code, argument);
}

void CParticleEffect::EmitByRate(float dt) {
  if (dt > 0.0f) ParticleSet::EmitByRate(set_, dt);
}

bool CParticleEffect::UsesCollision() {
  bool uses = false;
  // Once one group says yes, the remaining groups are visited but no longer asked.
  ParticleSet::ForEachGroup(set_, [&](ParticleGroup* group) { uses = uses || OpsOf(group).IsCollisionActive(group); });
  return uses;
}

void CParticleEffect::EmitOnRequest(const void* request) {
  ParticleSet::EmitOnRequest(set_, static_cast<const EmitRequest*>(request));
}

void CParticleEffect::BeginFade() {
  if (set_->FadeMode == 0 || set_->FadeActive != 0) return;
  set_->FadeActive = 1;
  // With mode 1, a duration of 2 and a factor of 0.25, the fade starts at 1.5 elapsed, leaving 0.5
  // to run.
  set_->FadeElapsed = set_->FadeMode == 1 ? set_->FadeDuration - set_->FadeDuration * set_->FadeFactor : 0.0f;
}

void CParticleEffect::SetFadeFactor(float factor) {
  // A running mode 1 fade is moved to the time matching the new factor: 1 gives 0 elapsed, 0 gives
  // the full duration. Otherwise the factor is just stored, and BeginFade reads it later if the
  // mode is 1.
  if (set_->FadeActive != 0 && set_->FadeMode == 1) {
    set_->FadeElapsed = set_->FadeDuration - set_->FadeDuration * factor;
  }
  set_->FadeFactor = factor;
}

bool CParticleEffect::IsAlive() { return ParticleSet::IsAlive(set_); }

}  // namespace hxgl
