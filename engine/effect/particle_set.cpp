#include "engine/effect/particle_set.h"

#include "engine/effect/effect.h"

namespace hxgl {

bool ParticleSet::IsListSupported(uint32_t) { return false; }

void ParticleSet::Reset(ParticleSet* set) {
  if (set->Started == 0) set->Started = 1;
  set->FadeElapsed = 0.0f;
  set->FadeActive = 0;
  set->FadeFactor = 1.0f;
}

bool ParticleSet::Init(ParticleSet*, IMemoryAllocator*, EffectBlockHeader*) { return true; }

void ParticleSet::Release(ParticleSet*, IMemoryAllocator*) {}

void ParticleSet::UpdateFade(ParticleSet* set, float dt) {
  if (set->FadeActive == 0) return;
  set->FadeElapsed += dt;
  if (set->FadeMode == 1) {
    set->FadeFactor = set->FadeElapsed < set->FadeDuration
                          ? (set->FadeDuration - set->FadeElapsed) / set->FadeDuration
                          : 0.0f;
  } else {
    set->FadeFactor = set->FadeFactor - dt * (3.0f * set->FadeFactor) / set->FadeDuration;
  }
  // The fade stays at its low level while anything still lives.
  if (set->FadeFactor < kFadeEndLevel && !IsAlive(set)) {
    if (set->Owner != nullptr) set->Owner->SetActive(false);
    set->FadeActive = 0;
  }
}

void ParticleSet::Step(ParticleSet* set, float dt) { UpdateFade(set, dt); }

void ParticleSet::StepFixed(ParticleSet* set) {
  for (uint32_t i = 0; i < set->SubStepCount; ++i) Step(set, set->SubStepTime);
}

bool ParticleSet::IsAlive(const ParticleSet*) { return false; }

}  // namespace hxgl
