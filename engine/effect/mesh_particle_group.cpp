// Sections: fields, mesh selection, cull and collect, the container.

#include "engine/effect/mesh_particle_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_group.h"

namespace hxgl {

namespace {

// Culls a group's mesh particles against the camera, chooses which draw part each visible one
// shows, and hands its draw command to the collector. CullAndCollectMeshes reads the group's
// selection tables once, then for each particle tests a clip-space box, calls SelectMesh, writes
// the draw part into the particle and registers the command. The level and index choices carry
// over from one particle to the next within a cull. The remaining functions keep the group's
// counted reference to the container that owns the draw parts, so setting, copying and releasing a
// group must stay balanced.
uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }
const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

uint16_t LoadHalf(const uint8_t* at) {
  uint16_t v;
  std::memcpy(&v, at, sizeof(v));
  return v;
}

void StoreContainer(ParticleGroup* group, CEffectMeshContainer* container) {
  std::memcpy(Bytes(group) + kMeshGroupContainer, &container, sizeof(container));
}

// A slot the group does not carry reads as 0, so a missing slot B makes modes 4 and 5 divide by
// zero; CycledLevel then returns -1 and the index stays as it was.
float SlotFloat(const ParticleGroup* group, Particle* particle, uint32_t slot) {
  const uint8_t* at = SlotField(group, particle, slot);
  return at != nullptr ? LoadFieldFloat(at) : 0.0f;
}

S_MATRIX44 LoadMatrix(const uint8_t* at) {
  S_MATRIX44 m;
  std::memcpy(&m, at, sizeof(m));
  return m;
}

// What the selection reads of the group, once a cull.
struct MeshLevels {
  uint32_t mode;
  uint32_t count;
  const uint8_t* thresholds;
  const uint8_t* indices;
  // Neither accessor checks i; callers keep it below count, and the cull returns early when count
  // is 0 or a table is missing.
  float Threshold(uint32_t i) const { return LoadFieldFloat(thresholds + 4 * size_t{i}); }
  uint32_t Index(uint32_t i) const { return LoadFieldWord(indices + 4 * size_t{i}); }
};

// The level of the first threshold above y (modes 2 to 5), or -1.
int32_t CycledLevel(const MeshLevels& levels, float x) {
  // Wraps x into the last threshold's range: with thresholds 1, 2 and 4, x = 5.5 gives y = 1.5 and
  // level 1. A negative x stays negative and takes level 0 when the first threshold is positive.
  // An infinite or NaN x gives a NaN y, for which no comparison holds, hence -1.
  const float y = std::fmod(x, levels.Threshold(levels.count - 1));
  for (uint32_t i = 0; i < levels.count; ++i) {
    if (levels.Threshold(i) > y) return static_cast<int32_t>(i);
  }
  return -1;
}

// The draw-part index of the particle's mesh. `level` and `index` carry
// the previous particle's choice; false: the particle names no level.
bool SelectMesh(const MeshLevels& levels, ParticleGroup* group, Particle* particle, float distance,
                uint32_t* level, uint32_t* index) {
  const uint8_t* bytes = Bytes(particle);
  int32_t cycled = -1;
  switch (levels.mode) {
    case 0: {
      // With one level there is nothing to compare, and index still holds entry 0 from the start
      // of the cull.
      if (levels.count <= 1) return true;
      // The search starts from the previous particle's level and walks down or up from there,
      // which is short when neighbours lie at similar distances. With thresholds 10, 20 and 30, a
      // distance of 15 starting from level 0 stops at level 1. The last threshold is not read in
      // this mode, so anything from 20 onwards takes level 2.
      uint32_t i = std::min(*level, levels.count - 1);
      while (i > 0 && distance < levels.Threshold(i - 1)) --i;
      while (i + 1 < levels.count && distance >= levels.Threshold(i)) ++i;
      *level = i;
      *index = levels.Index(i);
      return true;
    }
    case 1: {
      int32_t value;
      std::memcpy(&value, bytes + kMeshParticleSelectValue, sizeof(value));
      // An index past the level table names nothing: the particle is skipped.
      if (value < 0 || static_cast<uint32_t>(value) >= levels.count) return false;
      *index = levels.Index(static_cast<uint32_t>(value));
      return true;
    }
    case 2: cycled = CycledLevel(levels, SlotFloat(group, particle, kMeshSelectSlotA)); break;
    case 3:
      cycled = CycledLevel(levels, SlotFloat(group, particle, kMeshSelectSlotA) +
                                       LoadFieldFloat(bytes + kMeshParticleSelectValue));
      break;
    case 4:
      cycled = CycledLevel(levels, SlotFloat(group, particle, kMeshSelectSlotA) /
                                       SlotFloat(group, particle, kMeshSelectSlotB));
      break;
    case 5:
      cycled = CycledLevel(levels, SlotFloat(group, particle, kMeshSelectSlotA) /
                                           SlotFloat(group, particle, kMeshSelectSlotB) +
                                       LoadFieldFloat(bytes + kMeshParticleSelectValue));
      break;
    default: break;
  }
  // With no level found, or a mode above 5, the index is left alone and the particle takes the
  // mesh chosen before it.
  if (cycled >= 0) *index = levels.Index(static_cast<uint32_t>(cycled));
  return true;
}

S_VECTOR4 Row(const S_MATRIX44& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }

}  // namespace

CEffectMeshContainer* MeshGroupContainer(const ParticleGroup* group) {
  CEffectMeshContainer* container;
  std::memcpy(&container, Bytes(group) + kMeshGroupContainer, sizeof(container));
  return container;
}

// ------------------------------------------------------ the particle step ---

void UpdateMeshParticle(ParticleGroup* group, Particle* particle, float dt) {
  UpdateParticleAt(group, particle, dt, kMeshParticleFrameState);
}

uint32_t MeshVerticesPerParticle(ParticleGroup*) { return 2; }

// ------------------------------------------------------ cull and collect ---

void CullAndCollectMeshes(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  CEffectMeshContainer* container = MeshGroupContainer(group);
  const uint8_t* record = Bytes(group);
  MeshLevels levels{LoadHalf(record + kMeshGroupSelectMode), LoadHalf(record + kMeshGroupLevelCount),
                    ResolveLink(record + kMeshGroupThresholds), ResolveLink(record + kMeshGroupIndices)};
  // This must precede Index(0) below and the count - 1 in SelectMesh, which would wrap for a count
  // of 0.
  if (levels.count == 0 || container == nullptr || levels.thresholds == nullptr || levels.indices == nullptr) return;
  const float scale[3] = {LoadFieldFloat(record + kMeshGroupScale), LoadFieldFloat(record + kMeshGroupScale + 4),
                          LoadFieldFloat(record + kMeshGroupScale + 8)};
  const float farPlane = camera->params.farPlane;
  // Both live outside the loop because SelectMesh reads them as the previous choice; entry 0
  // serves until a particle chooses.
  uint32_t level = 0;
  uint32_t index = levels.Index(0);
  ForEachParticle(group, [&](Particle* particle) {
    uint8_t* bytes = Bytes(particle);
    const S_MATRIX44 placement = LoadMatrix(bytes + kMeshParticleMatrix);
    S_MATRIX44 m;
    MatrixProduct(&m, &placement, &camera->depthViewProjection);
    S_VECTOR4 e{0, 0, 0, 0};
    // Sums the absolute clip-space reach of the three box axes, which bounds every corner whatever
    // the rotation. If the rows' x values are 2, -1 and 0 and the sizes 1, 3 and 5, e.x is 2 + 3 +
    // 0 = 5.
    for (int r = 0; r < 3; ++r) {
      const float size = LoadFieldFloat(bytes + kMeshParticleScale + 4 * r) * scale[r];
      const S_VECTOR4 row = Row(m, r);
      e.x += std::fabs(row.x) * size;
      e.y += std::fabs(row.y) * size;
      e.z += std::fabs(row.z) * size;
      e.w += std::fabs(row.w) * size;
    }
    const S_VECTOR4 c = Row(m, 3);
    float w = 0.0f;
    const bool visible = ClipBoxVisible(c, e, &w);
    if (!visible) {
      // Being out of view removes the particle only when the group asks for it; otherwise it just
      // goes undrawn in this cull.
      if ((group->KillFlags & kKillOffScreen) != 0) ParticleGroup::Kill(group, particle);
      return;
    }
    if (!SelectMesh(levels, group, particle, c.w * farPlane, &level, &index)) return;
    // An index past the container's draw parts skips the particle.
    const S_EFFECT_MESH_DRAW_PART* part = container->DrawPart(index);
    if (part == nullptr) return;
    // The draw part lies inside the command, so it is written before the command is registered.
    std::memcpy(bytes + kMeshParticleDrawPart, &part, sizeof(part));
    collector->Register(bytes + kParticleCommand, std::min(w, kParticleMaxDepth));
  });
}

// ----------------------------------------------------------- the container ---

void SetMeshGroupContainer(ParticleGroup* group, CEffectMeshContainer* container) {
  CEffectMeshContainer* old = MeshGroupContainer(group);
  // The new reference is taken before the old one is dropped, so setting the same container again
  // cannot bring its count to zero in between.
  if (container != nullptr) container->AddRef();
  if (old != nullptr) old->Release();
  StoreContainer(group, container);
}

void ClearMeshGroupRuntime(ParticleGroup* group) {
  kCommonParticleGroupOps.ClearRuntime(group);
  // A copy shares the container with its source and holds its own count
  // (the safe count changes under the global resource lock).
  if (CEffectMeshContainer* container = MeshGroupContainer(group)) container->AddRef();
}

void ReleaseMeshGroup(ParticleGroup* group, IMemoryAllocator* allocator) {
  // Setting null drops the reference and also clears the stored pointer, so a repeated release
  // does not drop it twice.
  SetMeshGroupContainer(group, nullptr);
  kCommonParticleGroupOps.Release(group, allocator);
}

}  // namespace hxgl
