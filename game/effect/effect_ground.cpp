// Effects standing on the ground, and the ambient spawner of the stage's
// single-instance effect kinds.

#include <cmath>

#include "engine/core/frame_timer.h"
#include "engine/core/math/matrix_product.h"
#include "engine/core/shared_random.h"
#include "engine/effect/particle_slot_access.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_resources.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/stage_effect_manager.h"

// Sections: the ground, ambient effects.

namespace Effect {

namespace {

// cos of about 0.28 degrees: a forward axis this close to the normal has
// no direction in the ground's plane.
constexpr float kParallelDot = 0.9999881f;
constexpr float kAmbientViewDistance = 8000.0f;

// Looks at the translation row only; the rotation part is not tested.
bool Finite(const hxgl::S_MATRIX44& m) {
  return std::isfinite(m.m[3][0]) && std::isfinite(m.m[3][1]) && std::isfinite(m.m[3][2]);
}

}  // namespace

// ---------------------------------------------------------------- the ground ---

bool GetGroundPoint(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* normal, float* height) {
  const EffectServices& services = GetEffectServices();
  // No ground is queried while the collision world is being updated. Every false return leaves the
  // caller's normal and height unwritten.
  if (services.collisionWorldUpdating()) return false;
  hxgl::S_VECTOR4 n{0.0f, 1.0f, 0.0f, 0.0f};
  float h = 0.0f;
  if (!services.terrainGround(position, &n, &h)) return false;
  hxgl::S_VECTOR4 cn{};
  float ch = 0.0f;
  // The highest surface wins. With terrain at 10, collision at 12 and the stage grid at 13, the
  // height is 13 and the normal is the collision one.
  if (services.collisionGround(position, &cn, &ch) && ch > h) {
    h = ch;
    n = cn;
  }
  float gh = 0.0f;
  // The grid supplies a height but no normal, so the normal of the surface below it stays.
  if (services.stageGridHeight(position, &gh) && gh > h) h = gh;
  *normal = n;
  *height = h;
  return true;
}

void AlignMatrixToGround(hxgl::S_MATRIX44* out, const hxgl::S_MATRIX44& m) {
  const hxgl::S_VECTOR4 forward{m.m[2][0], m.m[2][1], m.m[2][2], 0.0f};
  const hxgl::S_VECTOR4 position{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
  hxgl::S_VECTOR4 n{};
  float h = 0.0f;
  // Without ground the matrix is copied through, so the output is written on every path.
  if (!GetGroundPoint(position, &n, &h)) {
    *out = m;
    return;
  }
  const float dot = forward.x * n.x + forward.y * n.y + forward.z * n.z;
  // The absolute value catches a forward axis along the normal and one against it. Both would
  // leave a projected direction close to zero, so the orientation is kept and only the height
  // changes.
  if (std::fabs(dot) >= kParallelDot) {
    *out = m;
    out->m[3][1] = h;
    return;
  }
  // The forward axis without its part along the normal.
  const hxgl::S_VECTOR4 dir{forward.x - dot * n.x, forward.y - dot * n.y, forward.z - dot * n.z, 0.0f};
  hxgl::MatrixFromDirUpPos(out, &position, &n, &dir);
  // The position passed in still has its old height; the ground height replaces it here.
  out->m[3][1] = h;
}

void AlignParticleToGround(hxgl::S_MATRIX44* particle, const hxgl::S_MATRIX44& emitterWorld) {
  if (particle == nullptr || !Finite(*particle)) return;
  // The particle's matrix is relative to its emitter, while the ground is known in world space.
  // The product goes to world space, and multiplying the aligned result by the emitter's inverse
  // brings it back, so that applying the emitter again gives the aligned matrix. The emitter
  // matrix must therefore be invertible.
  const hxgl::S_MATRIX44 world = hxgl::MatrixProductOf(*particle, emitterWorld);
  hxgl::S_MATRIX44 aligned{};
  AlignMatrixToGround(&aligned, world);
  hxgl::S_MATRIX44 inverse{};
  hxgl::MatrixInverseAffine(&emitterWorld, &inverse);
  *particle = hxgl::MatrixProductOf(aligned, inverse);
}

void GroundAlignCallback(hxgl::ParticleGroup* group, hxgl::EffectRecordHeader* particle, float /*dt*/) {
  if (group == nullptr || particle == nullptr) return;
  // A group that has no matrix slot for its particles is left alone.
  if (hxgl::SlotField(group, particle, hxgl::PARTICLE_SLOT_MATRIX) == nullptr) return;
  hxgl::S_MATRIX44 matrix = hxgl::SlotMatrix(group, particle, hxgl::PARTICLE_SLOT_MATRIX);
  const hxgl::S_MATRIX44 emitterWorld = hxgl::OwnerMatrix(group, particle, hxgl::kOwnerWorldMatrix);
  // Leaves early so that a matrix with a broken position is not written back.
  if (!Finite(matrix)) return;
  AlignParticleToGround(&matrix, emitterWorld);
  hxgl::SetSlotMatrix(group, particle, hxgl::PARTICLE_SLOT_MATRIX, matrix);
}

// ----------------------------------------------------------- ambient effects ---

bool SpawnAmbientEffects(int32_t kind, const hxgl::S_VECTOR4& position, const hxgl::S_VECTOR4& orientation,
                         int32_t state) {
  // Each path returns true, so the result does not tell whether an effect was spawned.
  const uint8_t* record = GetStageKindRecord(kind);
  const int32_t id = GetStageKindEffectId(kind);
  if (record == nullptr || id < 0) return true;
  const EffectServices& services = GetEffectServices();
  if (IsDemoEventOfType(6) && !IsEffectIdClassC(id)) return true;
  const int32_t ticks = GetCurrentTicksPerFrame() < 1 ? 1 : GetCurrentTicksPerFrame();
  // The division is done first and in integers: 3 with 2 ticks per frame gives 3 * 30 = 90. More
  // than 60 ticks per frame gives 0, which the next test turns away.
  const int32_t period = record[3] * (60 / ticks);
  // An interval of 0 seconds names no period: nothing is spawned.
  if (period <= 0) return true;
  // One byte carries two values. 40 means a 40 percent chance with mode 1; 250 means a 100 percent
  // chance with mode 2.
  const uint32_t chance = record[4] < 100 ? record[4] : 100u;
  const uint32_t mode = record[4] / 100 < 1 ? 1u : record[4] / 100u;
  if (services.nearestViewDistance(position) > kAmbientViewDistance) return true;
  // The window is as wide as one frame's ticks, so a counter that advances by that amount meets it
  // once per period. With period 90 and 2 ticks, 90 and 91 pass and 92 does not.
  if (state < 0 || state % period >= ticks) return true;
  if (!RandomPercent(chance)) return true;
  // The rotations start from an identity at the origin and alternate between the two matrices,
  // ending in t. The position is written last so that the rotations cannot affect it.
  hxgl::S_MATRIX44 m = TranslationOf(hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f});
  hxgl::S_MATRIX44 t{};
  hxgl::MatrixPreRotateY(&t, &m, orientation.y);
  hxgl::MatrixPreRotateZ(&m, &t, orientation.z);
  hxgl::MatrixPreRotateX(&t, &m, orientation.x);
  t.m[3][0] = position.x;
  t.m[3][1] = position.y;
  t.m[3][2] = position.z;
  if (g_pEffectRoot != nullptr) g_pEffectRoot->AcquireAndStart(id, t, mode, 0);
  return true;
}

}  // namespace Effect
