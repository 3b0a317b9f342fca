#pragma once
// The ocean's tile mesh: the topology of the one wave grid that every sea
// tile draws, the table of 27 stitched index ranges (own level x +x
// neighbour's level x +z neighbour's level), the level thresholds and the
// texture-coordinate values of the grid.
//
// Grid: 19 x 19 vertices, row-major, rows along z; vertex (row r, column c)
// is r * 19 + c. Rows and columns 1..17 are the surface (17 and 17 repeat 1
// one patch further on), rows and columns 0 and 18 are skirts.

#include <cstdint>

namespace hxgl {

inline constexpr uint32_t kOceanGridCells = 16;                       // N = M
inline constexpr uint32_t kOceanGridSide = kOceanGridCells + 3;       // 19
inline constexpr uint32_t kOceanGridVertexCount = kOceanGridSide * kOceanGridSide;  // 361
inline constexpr uint32_t kOceanLevelCount = 3;
inline constexpr uint32_t kOceanRangeCount = kOceanLevelCount * kOceanLevelCount * kOceanLevelCount;

// One index range of the table: a triangle strip of `count` indices.
struct OceanTileRange {
  uint32_t start;
  uint32_t count;
};
static_assert(sizeof(OceanTileRange) == 8);

// The second vertex stream of the sea: per grid vertex u and v as half floats.
struct OceanGridTexcoord {
  uint16_t u;
  uint16_t v;
};
static_assert(sizeof(OceanGridTexcoord) == 4);

// Index of the range for own level `own`, +x neighbour `x`, +z neighbour `z`.
constexpr uint32_t OceanRangeIndex(uint32_t own, uint32_t x, uint32_t z) {
  return (own * kOceanLevelCount + x) * kOceanLevelCount + z;
}

// D: the largest level difference a tile keeps to a neighbour, from the tile
// size and the far distance d: trunc(max(Lx, Lz) / (d / 3) + 1).
uint32_t OceanMaxLevelDifference(float sizeX, float sizeZ, float farDistance);

// Total number of indices of all ranges allowed by D.
uint32_t CountOceanTileIndices(uint32_t maxLevelDifference);

// Writes every allowed range into `indices` (CountOceanTileIndices(D)
// entries) and the 27 entries into `table`; ranges beyond D get (0, 0).
void BuildOceanTileIndexTable(uint16_t* indices, OceanTileRange* table, uint32_t maxLevelDifference);

// threshold[0] = 0 and threshold[l] = l * d / 3 + max(Lx, Lz) / 2.
void BuildOceanLevelThresholds(float* thresholds, float sizeX, float sizeZ, float farDistance);

// The largest level l in 1..2 whose threshold lies below `distance`, else 0.
uint32_t SelectOceanLevel(const float* thresholds, float distance);

// Texture coordinates of all 361 grid vertices: u = clamp((c - 1) / 16, 0, 1),
// v = clamp((r - 1) / 16, 0, 1), both truncated half floats.
void FillOceanGridTexcoords(OceanGridTexcoord* out);

}  // namespace hxgl
