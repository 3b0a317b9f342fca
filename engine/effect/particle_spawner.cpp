#include "engine/effect/particle_spawner.h"

namespace hxgl {

// Inert until the spawners' code exists: the loader refuses list B.
void ParticleSpawner::Reset(ParticleSpawner*) {}
void ParticleSpawner::HandleEvent(ParticleSpawner*, uint32_t, uint64_t) {}
void ParticleSpawner::Request(ParticleSpawner*, uint64_t) {}
void ParticleSpawner::SetParameter(ParticleSpawner*, uint64_t) {}
void ParticleSpawner::Emit(ParticleSpawner*, const float*, const float*) {}
void ParticleSpawner::EmitAtPoint(ParticleSpawner*, const float*, const float*) {}

}  // namespace hxgl
