#pragma once
// ParticleEmitter: an element of a particle set's list A, which emits
// particles by rate and in bursts through its spawners.
//
// The particle set calls the operations below. The emitter's record and
// behaviour come with the emitters' own code; until then the effect file
// loader refuses a set whose list A is not empty, so these bodies are never
// reached with an emitter and do nothing.

#include <cstdint>

namespace hxgl {

class CEffectContainer;

struct ParticleEmitter {
  static void Reset(ParticleEmitter* emitter);
  // Advances the emitter's attachment transform by dt within its emitter
  // group (time 0 after a re-attach).
  static void AdvanceTransform(ParticleEmitter* emitter, CEffectContainer* group, float dt);
  static void Step(ParticleEmitter* emitter, float dt);
  static void EmitByRate(ParticleEmitter* emitter, float dt);
  static bool IsAlive(ParticleEmitter* emitter);
  static void HandleEvent(ParticleEmitter* emitter, uint32_t code, uint64_t argument);
};

}  // namespace hxgl
