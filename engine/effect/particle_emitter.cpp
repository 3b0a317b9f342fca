#include "engine/effect/particle_emitter.h"

namespace hxgl {

// Inert until the emitters' code exists: the loader refuses list A.
void ParticleEmitter::Reset(ParticleEmitter*) {}
void ParticleEmitter::AdvanceTransform(ParticleEmitter*, CEffectContainer*, float) {}
void ParticleEmitter::Step(ParticleEmitter*, float) {}
void ParticleEmitter::EmitByRate(ParticleEmitter*, float) {}
bool ParticleEmitter::IsAlive(ParticleEmitter*) { return false; }
void ParticleEmitter::HandleEvent(ParticleEmitter*, uint32_t, uint64_t) {}

}  // namespace hxgl
