// Sections: helpers, cull and collect, the particle step.

#include "engine/effect/quad_particle_group.h"

#include <algorithm>
#include <cmath>

#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

namespace {

// Byte offsets from the start of a particle. They must match the layout the particles are created
// with, since the fields are read by address and the compiler cannot check them.
constexpr uint32_t kParticleWidth = 52;
constexpr uint32_t kParticleHeight = 56;
constexpr uint32_t kParticleCentre = 80;  // kinds 0 and 1
// The same offset as kParticleCentre: what lies at 80 depends on the group's kind, so a cull
// function must only be given groups of its own kind.
constexpr uint32_t kParticleFirstAxis = 80;  // kind 2: rows 0, 1 and 3 of its matrix
constexpr uint32_t kParticleSecondAxis = 96;
constexpr uint32_t kParticlePosition = 128;

uint8_t* Bytes(Particle* particle) { return reinterpret_cast<uint8_t*>(particle); }

S_VECTOR4 LoadVector(const uint8_t* at) {
  return {LoadFieldFloat(at), LoadFieldFloat(at + 4), LoadFieldFloat(at + 8), LoadFieldFloat(at + 12)};
}
S_VECTOR4 Through(const S_MATRIX44& m, const S_VECTOR4& v) {
  S_VECTOR4 out;
  Vec4Transform(&out, &m, &v);
  return out;
}
S_VECTOR4 Absolute(const S_VECTOR4& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), std::fabs(v.w)}; }

// Registers the particle's own command, or kills it when off screen and
// the group asks for that.
void Collect(ParticleGroup* group, Particle* particle, IEffectEngine* collector, bool visible, float depth) {
  // What is registered is the address of the command inside the particle, so the particle must
  // stay in place while the collector uses it.
  if (visible) collector->Register(Bytes(particle) + kParticleCommand, depth);
  else if ((group->KillFlags & kKillOffScreen) != 0) ParticleGroup::Kill(group, particle);
}

// Kinds 0 and 1: the centre against the frustum widened by the quad's
// half extents on screen.
template <bool kTurned>
void CullAndCollectCameraQuads(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  // Half of the projection's scale turns a full width into a half extent in clip units: scale 2
  // and width 3 give 3.
  const float sx = camera->depthProjection.m[0][0] * 0.5f;
  const float sy = camera->depthProjection.m[1][1] * 0.5f;
  const S_MATRIX44& vp = camera->depthViewProjection;
  ForEachParticle(group, [&](Particle* particle) {
    const uint8_t* bytes = Bytes(particle);
    const S_VECTOR4 c = Through(vp, LoadVector(bytes + kParticleCentre));
    // The extents are compared with w directly, which avoids dividing by it.
    const float w = std::fabs(c.w);
    const float width = LoadFieldFloat(bytes + kParticleWidth);
    const float height = LoadFieldFloat(bytes + kParticleHeight);
    // A turned quad is bounded by the sum of its sides whatever its angle.
    const float hx = kTurned ? (width + height) * std::fabs(sx) : std::fabs(width * sx);
    // Half the sum of the sides is never less than half the diagonal: sides 3 and 4 give 3.5
    // against 2.5. The test may keep a quad just off screen but does not drop a visible one.
    const float hy = kTurned ? (width + height) * std::fabs(sy) : std::fabs(height * sy);
    // Only x and y are widened; a quad facing the camera has no depth, so its centre decides for
    // z.
    const bool visible =
        -w < c.z && c.z < w && -w < c.x + hx && c.x - hx < w && -w < c.y + hy && c.y - hy < w;
    Collect(group, particle, collector, visible, w);
  });
}

}  // namespace

// Kind 2 needs its own size because it stores a matrix where the other kinds store a centre.
uint32_t QuadParticleFixedBytes(uint32_t kind) { return kind == 2 ? kOrientedParticleBytes : kCommonParticleBytes; }

// ---------------------------------------------------- cull and collect ---

void CullAndCollectFacingQuads(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  CullAndCollectCameraQuads<false>(group, collector, camera);
}

void CullAndCollectTurnedQuads(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  CullAndCollectCameraQuads<true>(group, collector, camera);
}

void CullAndCollectOrientedQuads(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  const S_MATRIX44& vp = camera->depthViewProjection;
  ForEachParticle(group, [&](Particle* particle) {
    const uint8_t* bytes = Bytes(particle);
    const float halfWidth = LoadFieldFloat(bytes + kParticleWidth) * 0.5f;
    const float halfHeight = LoadFieldFloat(bytes + kParticleHeight) * 0.5f;
    const S_VECTOR4 x = LoadVector(bytes + kParticleFirstAxis);
    const S_VECTOR4 y = LoadVector(bytes + kParticleSecondAxis);
    // The absolute clip-space images of the two half axes add up to a box around the quad,
    // whatever its orientation.
    const S_VECTOR4 ex = Absolute(Through(vp, {x.x * halfWidth, x.y * halfWidth, x.z * halfWidth, x.w * halfWidth}));
    // Transformed at full length and scaled by the half height below; the transform is linear, so
    // the result matches scaling first, as done for x.
    const S_VECTOR4 ey = Absolute(Through(vp, y));
    const S_VECTOR4 e{ex.x + ey.x * halfHeight, ex.y + ey.y * halfHeight, ex.z + ey.z * halfHeight,
                      ex.w + ey.w * halfHeight};
    const S_VECTOR4 c = Through(vp, LoadVector(bytes + kParticlePosition));
    float w = 0.0f;
    // ClipBoxVisible also supplies the depth through `w`, so it has to run before Collect.
    const bool visible = ClipBoxVisible(c, e, &w);
    // The depth is capped here, unlike for the camera-facing kinds, which pass theirs on
    // unchanged.
    Collect(group, particle, collector, visible, std::min(w, kParticleMaxDepth));
  });
}

// ---------------------------------------------------- the particle step ---

void UpdateOrientedQuadParticle(ParticleGroup* group, Particle* particle, float dt) {
  // The shared step does all the work; this kind only supplies its own frame state constant, as
  // its particle layout differs.
  UpdateParticleAt(group, particle, dt, kOrientedParticleFrameState);
}

}  // namespace hxgl
