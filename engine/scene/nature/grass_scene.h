#pragma once
// hxgl::grass::CScene: the grass of a stage as a grid of cells, each naming
// a grass resource or none, and the blocks of blades streamed in and out
// around the camera. (Not the drawing scene hxgl::CScene.)
//
// Per frame, on the stepping thread: SetCamera, then Update. The renderer
// reads the block array on the drawing thread after the frame hand-over:
// per block with a pool record and a quad count Q it binds the record's
// stream (stride 64) with the scene's declaration and index stream and
// draws 4 Q vertices, 2 Q triangles from index 0.
//
// The corner table of the cell test is one process-wide table rebuilt by
// every SetCamera, and the blade generator is process-wide too: two scenes
// are never updated at the same time.

#include <cstdint>

#include "engine/collision/frustum.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/grass_records.h"
#include "engine/scene/nature/grass_resource.h"

namespace hxgl {
class CDX9IndexStream;
class IMemoryAllocator;
}  // namespace hxgl

namespace hxgl::grass {

class CBlock;

// The constructor's parameter record, in its order.
struct S_GRASS_SCENE_PARAMS {
  float widthFactor;
  float depthFactor;
  float unitScale;
  uint32_t rows;
  uint32_t columns;
  uint32_t maxBlocks;
  float viewDistance;
  uint32_t budget;  // bytes of vertex and index buffers
  uint8_t shared;   // blades go to an outside renderer
};

// Cells a dirty update considers at most.
inline constexpr uint32_t kGrassMaxCandidates = 4096;

// A block or a candidate cell ranked by its distance to the eye.
struct S_GRASS_PICK {
  float distance;
  uint32_t order;  // ties keep this order
  uint32_t cell;
  CBlock* block;   // null for a candidate
};

class CScene : public CResource {
 public:
  explicit CScene(const S_GRASS_SCENE_PARAMS& params);
  ~CScene() override;
  // The scene goes back to `allocator` (set by its creator).
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Maximum quads, and unless shared the declaration, the index stream (its
  // bytes counted against the budget) and the vertex pool; then zeroed
  // visited, kind and (without fixed heights) height maps. False when the
  // kind or visited map, or the streams of an unshared scene, cannot be
  // made; a missing height map only reads every ground as 0.
  bool Setup(CDX9GraphicsDevice* device);
  // Each cell's height map value: the callback at the cell centre / 100.
  void SampleHeights();
  void SetCamera(const CCamera* camera);
  void Update();
  void ReleaseBlocks();
  void ReleaseResources();

  // Writes a cell's resource id; false outside the grid.
  bool SetCellKind(uint32_t row, uint32_t column, uint8_t id);
  // The resource of a kind-map value, or null (0, above 31, empty slot).
  CGrassResource* ResourceOfKind(uint32_t kind) const;
  float CellWidth() const { return worldWidth / static_cast<float>(columns); }
  float CellDepth() const { return worldDepth / static_cast<float>(rows); }

  // --- fields, in order ---
  IMemoryAllocator* allocator = nullptr;  // the scene's own block
  uint32_t blockCount = 0;
  uint32_t blockCapacity = 0;
  CBlock** blocks = nullptr;  // referenced
  CGrassResource* resources[kGrassResourceSlots] = {};  // referenced
  IMemoryAllocator* bufferAllocator = nullptr;
  uint8_t* kindMap = nullptr;
  int16_t* heightMap = nullptr;
  S_GRASS_POOL_RECORD* poolRecords = nullptr;
  S_GRASS_VERTEX_POOL pool{};
  CDX9VertexDeclaration* declaration = nullptr;
  CDX9IndexStream* indices = nullptr;
  GrassHeightCallback heightCallback = nullptr;
  void* heightUser = nullptr;
  uint8_t* visitedMap = nullptr;
  Frustum frustum{};
  CCamera camera;
  S_VECTOR4 origin{};
  float worldWidth;
  float worldDepth;
  float bladeScale;
  float viewDistance;
  float fixedBottom = 0.0f;
  float fixedTop = 0.0f;
  float edgeFadeWidth = 0.0f;
  uint32_t rows;
  uint32_t columns;
  uint32_t maxBlocks;
  uint32_t maxQuads = 0;
  uint32_t seedBase = 0;
  int32_t budget;
  int32_t bytesInUse = 0;
  uint32_t templateKind = 1;
  uint8_t shared;
  uint8_t dirty = 1;
  uint8_t keepNearest = 0;
  uint8_t edgeFading = 0;
  uint8_t fixedHeights = 0;
  S_GRASS_LEVEL levels[2] = {{1.0f, -1.0f}, {1.0f, -1.0f}};
  // Scratch of keep-nearest updates: maximum blocks + candidates.
  S_GRASS_PICK* picks = nullptr;

 private:
  uint32_t Cells() const { return rows * columns; }
  bool CellVisible(uint32_t row, uint32_t column) const;
  uint32_t NeighbourMask(uint32_t row, uint32_t column) const;
  void CreateBlock(uint32_t cell);
  float EyeDistance(float cornerX, float cornerZ, float sizeX, float sizeZ) const;
  void KeepNearest(const uint32_t* candidates, uint32_t candidateCount);
  void RemoveBlock(uint32_t i);
  void ReleasePool();
};

// The seed of the block of a cell.
uint32_t GrassBlockSeed(uint32_t seedBase, uint32_t cell);
// The 12,288 bytes of the quad index stream.
void BuildGrassQuadIndices(uint16_t out[kGrassMaxQuads * 6]);
// The seven elements of the grass vertex.
inline constexpr uint32_t kGrassVertexElementCount = 7;
const S_DX9_GD_VERTEX_ELEMENT* GrassVertexElements();

}  // namespace hxgl::grass
