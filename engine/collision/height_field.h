#pragma once
// Height fields: a regular grid of heights over the horizontal plane, two
// triangles per cell, loaded from a "_MHQ" height map into a shared
// resource that answers height and normal queries.
//
//   1. The file and the resource.
//   2. The cursor: locating a point on the surface.
//   3. Queries.
//
// "_MHQ" (little-endian): magic, version "0100", a reserved word, the total
// size ((w + 1) x (d + 1) x 4 + 32), w and d (cells along x and z, 16-bit),
// the cell size, the minimum and maximum height, then one 32-bit sample
// per grid vertex, row by row along z: the low byte is the split flag of
// the cell whose lowest corner the vertex is, the high 24 bits the height
// code (height = minimum + code x step, step = range x 0x33800001).
//
// Field-local vertex V(i, j) = (i x cell, height, j x cell); the field lies
// at world = local - offset. A cell with split flag 0 has its diagonal from
// (i, j + 1) to (i + 1, j), otherwise from (i, j) to (i + 1, j + 1).

#include <cstdint>

#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"

namespace hxgl {

class IInputStream;
class IMemoryAllocator;

// --- 1. The file and the resource ---

inline constexpr uint32_t kHeightMapHeaderSize = 32;

class CHeightFieldResource : public CResource {
 public:
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }
  // Slot 2: the destructor, then the block goes back to its allocator.
  void Destroy() override;

  uint32_t Width() const;   // cells along x
  uint32_t Depth() const;   // cells along z
  float CellSize() const;
  float MinHeight() const;
  float MaxHeight() const;
  uint32_t Sample(uint32_t i, uint32_t j) const;  // clamped to the grid
  float VertexHeight(uint32_t i, uint32_t j) const;
  bool Split(uint32_t i, uint32_t j) const { return (Sample(i, j) & 0xFFu) != 0; }
  // V(i, j) in field-local coordinates (w 0).
  S_VECTOR4 LocalVertex(uint32_t i, uint32_t j) const;

  float range = 0.0f;
  float step = 0.0f;
  float extentX = 0.0f;
  float extentZ = 0.0f;
  float offsetX = 0.0f;
  float offsetZ = 0.0f;
  float offsetY = 0.0f;

 private:
  friend CHeightFieldResource* InitHeightFieldResource(void* block, IMemoryAllocator* allocator);
  explicit CHeightFieldResource(IMemoryAllocator* allocator) : allocator_(allocator) {
    refCount_ = 1;
  }
  ~CHeightFieldResource() override = default;
  const uint8_t* Header() const;

  IMemoryAllocator* allocator_;
};

// The room ReadHeightMap leaves in front of the header for the resource.
inline constexpr uint32_t kHeightFieldPrefix =
    static_cast<uint32_t>((sizeof(CHeightFieldResource) + 15u) & ~size_t{15});

// `prefix` free bytes, then the header and the samples, in one block from
// `allocator` (16-aligned; freed with allocator->Free). Null on a short
// read, a wrong magic, a version other than "0100", a size that does not
// match w and d, w or d of 0, a cell size, minimum or maximum that is not
// finite, a cell size <= 0, or a maximum below the minimum.
uint8_t* ReadHeightMap(IInputStream* stream, IMemoryAllocator* allocator, uint32_t prefix);
// Builds the resource in the prefix of a block that ReadHeightMap read with
// kHeightFieldPrefix: count 1, range, step and extents set, offsets 0.
CHeightFieldResource* InitHeightFieldResource(void* block, IMemoryAllocator* allocator);
// Both steps; null when the map is refused.
CHeightFieldResource* LoadHeightField(IInputStream* stream, IMemoryAllocator* allocator);

// The shape data of an object on the field, with the resource's current
// offsets, extents and heights.
S_CE_HEIGHTFIELD_DATA MakeHeightFieldData(CHeightFieldResource* field);
void RefreshHeightFieldData(S_CE_HEIGHTFIELD_DATA* data);

// --- 2. The cursor ---

struct S_CE_HF_CURSOR {
  uint32_t block[4][4];  // samples of vertices (i - 1 .. i + 2) x (j - 1 .. j + 2), [z][x], clamped
  // The located triangle in world position: v0 the corner with the right
  // angle, v1 its neighbour along x, v2 along z.
  S_VECTOR4 tri[3];
  float blockX, blockZ;  // world x and z of the block's first vertex
  float u, v;            // the point inside the cell, along x and z
  float weight[2];       // distances from v0 along x and z
  float cellSize;
  int32_t i, j;
  const CHeightFieldResource* field;
  int32_t triangleCase;  // 0, 1 (split 0), 2, 3 (split set)
  uint8_t split;
};

// The cell and triangle under world (x, z). Points outside the grid take
// the border cell and continue its triangle's plane.
void LocateOnHeightField(S_CE_HF_CURSOR* cursor, const CHeightFieldResource* field, float x, float z);
// World height of the located point.
float HeightOnTriangle(const S_CE_HF_CURSOR* cursor);
// The unit surface normal there: the triangle's, or near a grid vertex or
// edge the normalised sum of the triangles meeting there.
S_VECTOR4* SurfaceNormalAt(const S_CE_HF_CURSOR* cursor, S_VECTOR4* out);

// --- 3. Queries ---

struct S_CE_HF_SAMPLE {
  S_VECTOR4 normal;
  float height;
  uint32_t cell;  // i + j x w
  int32_t triangleCase;
  uint8_t split;
};

struct S_CE_HF_QUAD {
  // V(i, j), V(i, j + 1), V(i + 1, j + 1), V(i + 1, j), world, w 1.
  S_VECTOR4 corner[4];
  S_VECTOR4 normal;  // of the case's triangle
};

float GetHeightAt(const CHeightFieldResource* field, float x, float z);
float GetHeightAndNormalAt(const CHeightFieldResource* field, float x, float z, S_VECTOR4* normal);
void SampleSurface(const CHeightFieldResource* field, float x, float z, S_CE_HF_SAMPLE* out);
// The two triangles of cell (i, j), field-local, with their planes; false
// for a cell outside the grid.
bool GetCellTriangles(const CHeightFieldResource* field, uint32_t i, uint32_t j,
                      S_PLANE_TRIANGLE out[2]);
// The cell 0..count-1 holding a grid-frame coordinate, cells `cell` wide;
// a coordinate off the grid (or too far to convert) gives the edge cell.
int32_t GridCellOf(float coordinate, float cell, int32_t count);
// False for a cell index outside the grid.
bool GetCellQuad(const CHeightFieldResource* field, uint32_t cell, int32_t triangleCase,
                 S_CE_HF_QUAD* out);
// The two triangles of each of the 3 x 3 cells around the located cell
// (from the cursor's clamped samples), world position, with planes.
void GetPatchTriangles(const S_CE_HF_CURSOR* cursor, S_PLANE_TRIANGLE out[18]);

}  // namespace hxgl
