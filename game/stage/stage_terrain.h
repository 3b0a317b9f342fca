#pragma once
// StageTerrain: the drawable ground of a stage (slot 1 of a stage set): the
// engine terrain object, which holds the height map the terrain heights
// are read from, with the shaders, textures and physics body the stage
// gives it. Either the terrain object or its height map may be absent.
//
// The loader fills the record and its release drops the references; the
// height answers (stage_heights.h) only read it.

#include <cstdint>

namespace hxgl {
class CDX9CriticalSection;
class CDX9TexContext;
class CExclusiveSafeMemoryAllocator;
class CTerrain;
class IMemoryAllocator;
}  // namespace hxgl

struct StageShader;
struct StageTexturePair;

// The heap of the terrain's own program-heap block.
inline constexpr uint32_t kStageTerrainHeapBytes = 524288;
inline constexpr int32_t kStageTerrainShaderCount = 3;
// The far distance of a terrain record as a set builds it.
inline constexpr float kStageTerrainFarValue = 40000.0f;

struct StageTerrain {
  hxgl::CTerrain* terrain = nullptr;  // referenced
  StageShader* shaders = nullptr;     // kStageTerrainShaderCount records
  hxgl::IMemoryAllocator* allocator = nullptr;
  hxgl::CDX9TexContext* textureA = nullptr;  // referenced
  hxgl::CDX9TexContext* textureB = nullptr;  // referenced
  StageTexturePair* texturePair = nullptr;
  int32_t physicsBody = -1;  // 0..1023 when the terrain has one
  float farValue = 0.0f;     // the far distance of the terrain camera
  // What PrepareStageTerrain makes: the resource lock, the exclusive
  // allocator bound to it (which `allocator` names) and the program-heap
  // block it serves; null while not prepared.
  hxgl::CDX9CriticalSection* resourceLock = nullptr;
  hxgl::CExclusiveSafeMemoryAllocator* heap = nullptr;
  void* arena = nullptr;
};

// Before a load: ReleaseStageTerrain, then the resource lock (when the
// engine system object can make one; the global resource lock stands in
// otherwise), the exclusive allocator bound to it from the program heap,
// its block with the heap reset over it, and from it the three shader
// records, empty. False, with nothing held, when the program heap or the
// block has no room. The engine's height-map creation callback that the
// lock carries waits for its owner.
bool PrepareStageTerrain(StageTerrain* terrain);
// What a load put in the record: the physics body (0..1023) queued for
// removal from the physics world, the texture pair cleared and given back
// to the terrain's allocator, the active set's env map and pattern map
// texture released, the render queue's terrain lists dropped (they point
// into the terrain), the terrain object and the two textures lose their
// references; no physics body. The prepared heap and records stay.
// Nothing for null.
void ReleaseStageTerrainData(StageTerrain* terrain);
// The terrain's data dropped (ReleaseStageTerrainData), the shader records
// emptied and freed, the heap
// detached, the allocator destroyed and freed, the block freed, the lock
// dropped; the record is as a set builds it (far distance 40,000, no
// physics body). Nothing for a record that was never prepared.
void ReleaseStageTerrain(StageTerrain* terrain);
