#pragma once
// Small operations of the rendering layer that the stage, the collision
// world and the model code call:
//   MakeBox: a box from two corners, flat axes opened;
//   ConvertStageLight: a stage file's light definition into the record the
//     light manager registers;
//   CopyMatrix: a 4 x 4 float matrix copied;
//   CreateHeightMapCallback: the terrain loader's reader of a "_MHQ" height
//     map (hxgl::TerrainServices::readHeightMap).

#include <cstdint>

namespace hxgl {
class CHeightFieldResource;
class IInputStream;
class IMemoryAllocator;
struct S_CE_AABB;
struct S_MATRIX44;
struct S_VECTOR4;
}  // namespace hxgl

// box = {first (x, y, z, 0), second (x, y, z, 0)}, then the engine's
// corner separation (hxgl::SeparateBoxCorners): on each axis where the two
// are equal the second corner is lowered by 0.0011920929, so no box is
// flat. Answers `box`; null, with nothing written, for a null argument.
hxgl::S_CE_AABB* MakeBox(const hxgl::S_VECTOR4* first, const hxgl::S_VECTOR4* second, hxgl::S_CE_AABB* box);

// A stage light as the stage files hold it: three vectors (x, y, z used)
// and three factors.
struct StageLightDefinition {
  float a[4];
  float b[4];
  float c[4];
  float range;
  float scale;
  float exponent;
};
static_assert(sizeof(StageLightDefinition) == 60);

// The light record the light manager registers: the vectors {C, 1}, {A, 1},
// {B, 1}, then 1 / (range x scale)^2, 1 + exponent, 1.0 and range^2. What
// each means is the light manager's; they pass through unchanged.
struct StageLightRecord {
  float vectors[3][4];
  float factors[4];
};
static_assert(sizeof(StageLightRecord) == 64);

void ConvertStageLight(const StageLightDefinition* definition, StageLightRecord* record);

void CopyMatrix(const hxgl::S_MATRIX44* source, hxgl::S_MATRIX44* destination);

// Reads one height map from `data` with `allocator` (the engine system
// allocator when null) and sets the field up; null when the map is
// refused. The shell installs it as the terrain loader's height-map reader.
hxgl::CHeightFieldResource* CreateHeightMapCallback(hxgl::IInputStream* data, hxgl::IMemoryAllocator* allocator);
