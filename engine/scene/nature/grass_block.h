#pragma once
// hxgl::grass::CBlock: the grass of one cell of the grass scene. Building
// it scatters the blades of every element of the cell's resource with the
// blade generator, seeded from the cell, and writes one quad of four grass
// vertices per blade into a vertex buffer from the scene's pool (or, for a
// shared scene, per-blade records into three arrays for an outside
// renderer). Blades thin out towards edges whose neighbour has no grass and
// change size towards edges whose neighbour has another kind.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/nature/grass_records.h"

namespace hxgl {
class IMemoryAllocator;
}

namespace hxgl::grass {

class CGrassResource;

// Neighbour-mask bits: the neighbour is outside the grid or has grass
// (low nibble), the neighbour has another kind of grass (high nibble).
enum GRASS_NEIGHBOUR_ID : uint32_t {
  GRASS_NEIGHBOUR_NORTH = 1u << 0,  // row - 1
  GRASS_NEIGHBOUR_SOUTH = 1u << 1,  // row + 1
  GRASS_NEIGHBOUR_WEST = 1u << 2,   // column - 1
  GRASS_NEIGHBOUR_EAST = 1u << 3,   // column + 1
  GRASS_OTHER_NORTH = 1u << 4,
  GRASS_OTHER_SOUTH = 1u << 5,
  GRASS_OTHER_WEST = 1u << 6,
  GRASS_OTHER_EAST = 1u << 7,
};

// Normals of the quad templates: kind 0 up, kind 1 the two halves turned
// 60 degrees apart, any other tilted 45 degrees towards +z.
enum GRASS_TEMPLATE_ID : uint32_t { GRASS_TEMPLATE_UP = 0, GRASS_TEMPLATE_SPLIT = 1 };

struct S_GRASS_BLOCK_PARAMS {
  CGrassResource* resource;
  S_VECTOR4 origin;       // the scene's origin; the block adds its cell offset
  float bladeScale;
  float sizeX, sizeZ;     // cell size
  uint32_t row, column;
  uint32_t seed;
  uint32_t neighbourMask;
  float edgeFadeWidth;
  S_GRASS_VERTEX_POOL* pool;
  uint32_t templateKind;
  uint8_t edgeFading;
};

class CBlock : public CResource {
 public:
  CBlock(IMemoryAllocator* allocator, const S_GRASS_BLOCK_PARAMS& params);
  ~CBlock() override;
  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Blades into a vertex buffer from the pool. `levels` holds two levels;
  // `viewDistance` is V; `budget` below 0 is no limit and `bytesInUse` the
  // pool's running total. Nothing to do when built at the same level; left
  // unbuilt when there are no blades or no room (the next update retries).
  static void Build(CBlock* block, GrassHeightCallback height, void* user, const S_GRASS_LEVEL* levels,
                    float viewDistance, uint32_t maxQuads, int32_t budget, int32_t* bytesInUse);
  // Blade roots and size scales into the block's own arrays.
  static void BuildShared(CBlock* block, GrassHeightCallback height, void* user, uint32_t maxQuads);
  // Unbuilt; the pool record waits one scene update before reuse; the
  // shared arrays are freed.
  void ReleaseGeometry();

  // --- fields, in order ---
  IMemoryAllocator* allocator;
  CGrassResource* resource;  // not referenced
  S_VECTOR4* bladePositions = nullptr;
  float* bladeWidthScales = nullptr;
  float* bladeHeightScales = nullptr;
  float bladeScale;
  S_VECTOR4 corner;
  float sizeX, sizeZ;
  uint32_t row, column;
  uint32_t quadCount = 0;
  uint32_t elementBlades[32] = {};
  uint8_t built = 0;
  float distance = 0.0f;
  uint32_t seed;
  uint32_t neighbourMask;
  float edgeFadeWidth;
  S_GRASS_POOL_RECORD* poolRecord = nullptr;
  S_GRASS_VERTEX_POOL* pool;
  uint32_t templateKind;
  int32_t level = 0;
  uint8_t edgeFading;
};

// A free pool record with room for `bytes` under `budget` (below 0: no
// limit), releasing the streams of the free records it passes; null when
// there is none.
S_GRASS_POOL_RECORD* TakePoolRecord(S_GRASS_VERTEX_POOL* pool, uint32_t bytes, int32_t budget, int32_t* bytesInUse);

}  // namespace hxgl::grass
