#pragma once
// The quad kinds of the particle group: one textured quad per particle,
// drawn by the draw command each particle carries at byte 32.
//   kind 0: faces the camera, edges parallel to the screen (code 0);
//   kind 1: faces the camera, turned by the particle's angle (code 1);
//   kind 2: lies in the plane of the particle's own axes (code 2).
// Moving a particle updates its command's fields; drawing registers the
// command itself (nothing is copied) with the particle's depth.
//
// Kinds 0 and 1 keep the common layout (frame state at 96); kind 2's
// command is 112 bytes, so its frame state lies at 144 and its slots
// start at 160.

#include <cstdint>

#include "engine/effect/particle_draw_command.h"

namespace hxgl {

class CEffectCamera;
class IEffectEngine;
struct ParticleGroup;
struct EffectRecordHeader;
using Particle = EffectRecordHeader;

inline constexpr uint32_t kOrientedParticleFrameState = 144;
inline constexpr uint32_t kOrientedParticleBytes = 160;

// Bytes of a particle's fixed fields by kind: slots lie behind them.
uint32_t QuadParticleFixedBytes(uint32_t kind);

// Kind operation 4, one form per kind: registers every visible particle,
// and kills an invisible one when KillFlags bit 3 is set.
void CullAndCollectFacingQuads(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);
void CullAndCollectTurnedQuads(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);
void CullAndCollectOrientedQuads(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);
// Kind 2's operation 0: the common steps on its offsets.
void UpdateOrientedQuadParticle(ParticleGroup* group, Particle* particle, float dt);

}  // namespace hxgl
