#pragma once
// What the statistical ocean draws in a frame, worked out from the camera:
// the rectangle of sea the view frustum reaches, the tiles over it (culled,
// levelled, filtered, at most the instance capacity less one, visited
// towards the camera's heading), and the projected depth at which the
// tiles give way to the flat far quad.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/scene/nature/choppy_water_tile.h"

namespace hxgl {

struct Frustum;
struct S_CAMERA;

// True to skip a tile: (tile centre, tile box, camera, level, user data).
using OceanTileFilter = bool (*)(const S_VECTOR4& centre, const OceanGridBox& box, const S_CAMERA& camera,
                                 uint32_t level, void* userData);

// The xz bounds (xmin, zmin, xmax, zmax) of the points where the frustum
// meets the plane y = sea level: its corners on the plane and its edges'
// crossings. False (sea not in view) for fewer than three such points.
bool OceanVisibleRect(const Frustum& frustum, float seaLevel, float* rect);

struct OceanTileListInput {
  const S_CAMERA* camera;
  const Frustum* frustum;
  const float* rect;  // from OceanVisibleRect
  float sizeX;
  float sizeZ;
  float seaLevel;
  OceanGridBox box;          // the finished patch box, local to a tile
  const float* thresholds;   // the three level thresholds
  uint32_t capacity;         // instance capacity C; at most C - 1 tiles
  OceanTileFilter filter;    // may be null
  void* filterData;
};

// One listed tile: its centre and the index of its range (OceanRangeIndex).
struct OceanTileInstance {
  float x;
  float z;
};

// Lists the tiles into `tiles` and `ranges` (room for capacity - 1 each);
// returns the count.
uint32_t ListOceanTiles(const OceanTileListInput& input, OceanTileInstance* tiles, uint32_t* ranges);

// L, the projected depth of the far distance d along the unit view
// direction u: with K = d / sqrt(1 - u.y^2), p = (u.x K, level - eye.y,
// u.z K) and e = p . u, L = (e - n) f / (e (f - n)). A view straight down
// (1 - u.y^2 or e below 0.000011920929) clips at the far plane: L = 1.
float OceanClipDepth(const S_VECTOR4& unitView, float eyeHeight, float seaLevel, float farDistance,
                     float nearPlane, float farPlane);

}  // namespace hxgl
