#pragma once
// Kind 7 of the particle group: one mesh of an effect mesh container per
// particle, drawn by the mesh instance command (code 6) each particle
// carries at byte 32. Culling also chooses each particle's mesh: by
// distance (levels of detail), by an index the particle holds, or by a
// particle value cycled through the group's thresholds.
//
// The container reaches the group through the effect's SetMeshContainer;
// the group holds a counted reference (changed under the global resource
// lock, containers being shared between effects and threads), and a copied
// group holds one of its own.

#include <cstdint>

namespace hxgl {

class CEffectCamera;
class CEffectMeshContainer;
class IEffectEngine;
class IMemoryAllocator;
struct ParticleGroup;
struct EffectRecordHeader;
using Particle = EffectRecordHeader;

// The kind's fields in the group record.
inline constexpr uint32_t kMeshGroupScale = 560;        // f32 x, y, z (and a reserved word)
inline constexpr uint32_t kMeshGroupSelectMode = 576;   // u16, 0..5
inline constexpr uint32_t kMeshGroupLevelCount = 578;   // u16; 0: nothing is drawn
inline constexpr uint32_t kMeshGroupThresholds = 580;   // link: LevelCount floats, ascending
inline constexpr uint32_t kMeshGroupIndices = 584;      // link: LevelCount draw-part indices
inline constexpr uint32_t kMeshGroupContainer = 592;    // the container (run time)
inline constexpr uint32_t kMeshGroupBytes = 600;

// The particle's fields.
inline constexpr uint32_t kMeshParticleScale = 52;        // the command's scale x, y, z
inline constexpr uint32_t kMeshParticleMatrix = 80;       // row 3: the position
inline constexpr uint32_t kMeshParticleDrawPart = 144;    // the command's draw part
inline constexpr uint32_t kMeshParticleSelectValue = 156; // mode 1: index; 3, 5: value offset
inline constexpr uint32_t kMeshParticleFrameState = 160;
inline constexpr uint32_t kMeshParticleBytes = 176;

// Slots whose values modes 2 to 5 cycle.
inline constexpr uint32_t kMeshSelectSlotA = 3;
inline constexpr uint32_t kMeshSelectSlotB = 4;

// The kind's operations (the rest are the common ones).
void UpdateMeshParticle(ParticleGroup* group, Particle* particle, float dt);                   // 0
void CullAndCollectMeshes(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera);  // 4
uint32_t MeshVerticesPerParticle(ParticleGroup* group);                                         // 10
void ReleaseMeshGroup(ParticleGroup* group, IMemoryAllocator* allocator);                      // 16
void SetMeshGroupContainer(ParticleGroup* group, CEffectMeshContainer* container);             // 19
void ClearMeshGroupRuntime(ParticleGroup* group);                                              // 20

CEffectMeshContainer* MeshGroupContainer(const ParticleGroup* group);

}  // namespace hxgl
