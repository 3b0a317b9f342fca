#pragma once
// The init-program operations that depend on a particle's layout and
// placement and on the spawner that asked for it: layout set-up (0),
// placement (1), the shape velocity (2) and direction (3), the spawner's
// values (5), the scaled template values (6-9), the colour levels from the
// spawner (11) and the inverse spawn rotation (19), with the release steps
// of 0 and 1; and the spawner's random ranges and colour, which they use.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/effect/particle_init_program.h"

namespace hxgl {

struct ParticleSpawner;

void InitLayout(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t layout);
void InitPlacement(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t placement);
void InitShapeVelocity(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t mode);
void InitShapeDirection(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t mode);
void InitSpawnerValue(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t value);
void InitScaled(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t operand);
void InitScaledOffset(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t operand);
void InitScaledVelocity(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t operand);
void InitScaledBoth(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t operand);
void InitLevelFromSpawner(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t channel);
void InitInverseRotation(ParticleGroup* group, Particle* particle, const SpawnContext* context, int16_t operand);
void ReleaseLayout(ParticleGroup* group, Particle* particle, int16_t layout);
void ReleasePlacement(ParticleGroup* group, Particle* particle, int16_t placement);

inline constexpr uint32_t kParticleLayoutCount = 11;
// The group bytes past its common record that layouts read: the second
// frame table (a link at 576) whose wrap fills two bytes of layouts 3 and
// 5; the trail layout's (7) frame table (a link at 580); layout 6's pick
// selector (u16 at 576), count (u16 at 578) and the offset of its table of
// count + 1 floats (s32 at 580, from byte 576).
inline constexpr uint32_t kLayoutWrapTable = 576;
inline constexpr uint32_t kLayoutTrailAppearance = 580;
inline constexpr uint32_t kLayoutPickSelector = 576;
inline constexpr uint32_t kLayoutPickTable = 580;
inline constexpr uint32_t kLayoutGroupBytes = 584;

// The particle (and template) bytes a layout's set-up and restart touch;
// the strip layout (2) adds 12 per segment of its template.
uint32_t LayoutParticleBytes(int32_t layout);
// The group record bytes a layout reads (0: only the common record).
uint32_t LayoutGroupBytes(int32_t layout);
// Layout 6's table of weights or values, or null.
const float* LayoutPickTable(const ParticleGroup* group);

// The emitter group's extra life + LifeBase + (raw draw % LifeRange); no
// draw when the range is 0. A null spawner gives 0.
uint32_t RandomLifeFrames(const ParticleSpawner* spawner);
// FrameBase + (raw draw % FrameRange), or FrameBase alone.
uint32_t RandomStartFrame(const ParticleSpawner* spawner);
// Each channel of `source` times its colour factor, clamped to 0..255 and
// truncated (red, green, blue, alpha evaluated in that order).
uint32_t SpawnColour(const ParticleSpawner* spawner, uint32_t source);
// The identity for an angle of at most 1.1920929e-5, else the rotation
// about the axis shape's random point.
S_MATRIX44 SpawnRotation(const ParticleSpawner* spawner);
// The layout-6 scale word: v = m x 2^e with 0.5 <= m < 1 gives the word
// e + 128 and the byte (2m - 1) x 255 truncated.
void SplitLayoutScale(float v, uint32_t* word, uint8_t* byte);
// Walks table[count], table[count - 1], ... subtracting the weights from u;
// the first weight above what is left names count - i - 1; count - 1 when
// none does. `table` holds count + 1 floats (entry 0 unused).
uint32_t WeightedPick(const float* table, uint32_t count, float u);
// The trail record of layouts 2 and 7: 224, 1, 1, 0, A and B identity,
// four zero vectors, a null first source pointer at 208.
void WriteTrailRecord(uint8_t* at);

}  // namespace hxgl
