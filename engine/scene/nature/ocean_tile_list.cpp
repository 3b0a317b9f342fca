/*
 * Decides which patch-sized tiles of sea a camera draws and at what depth they end. The rectangle
 * from OceanVisibleRect goes into ListOceanTiles, which lays a lattice of tiles over it and writes
 * a centre and a range index, side by side, for each tile kept. OceanClipDepth stands apart and
 * needs only the view and the planes. No state is held between calls.
 */
#include "engine/scene/nature/ocean_tile_list.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/frustum.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/ocean_tile_mesh.h"

namespace hxgl {

namespace {

constexpr float kStraightDown = 0.000011920929f;
// Tiles listed per axis at most, whatever the rectangle: a view reaching
// further than this holds more tiles than any capacity.
constexpr double kMaxTilesPerAxis = 4096.0;

// Corner pairs of the frustum's twelve edges (GetCorners order).
constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

float Dot(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Points are counted without removing duplicates, and rect is written only on success.
bool OceanVisibleRect(const Frustum& frustum, float seaLevel, float* rect) {
  S_VECTOR4 corners[8];
  if (!frustum.GetCorners(corners)) return false;
  uint32_t points = 0;
  float xmin = 0.0f, zmin = 0.0f, xmax = 0.0f, zmax = 0.0f;
  auto add = [&](float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return;
    if (points == 0) {
      xmin = xmax = x;
      zmin = zmax = z;
    } else {
      xmin = std::min(xmin, x);
      xmax = std::max(xmax, x);
      zmin = std::min(zmin, z);
      zmax = std::max(zmax, z);
    }
    ++points;
  };
  for (const S_VECTOR4& c : corners) {
    if (c.y == seaLevel) add(c.x, c.z);
  }
  for (const auto& edge : kEdges) {
    const S_VECTOR4& p = corners[edge[0]];
    const S_VECTOR4& q = corners[edge[1]];
    const float dp = p.y - seaLevel, dq = q.y - seaLevel;
    // Edges that cross the plane strictly; end points on it are corners.
    if (!((dp < 0.0f && dq > 0.0f) || (dp > 0.0f && dq < 0.0f))) continue;
    // The strict sign test above keeps dp - dq away from zero. With p 10 above the sea and q 30
    // below it, t = 10 / 40 = 0.25.
    const float t = dp / (dp - dq);
    add(p.x + (q.x - p.x) * t, p.z + (q.z - p.z) * t);
  }
  if (points < 3) return false;
  rect[0] = xmin;
  rect[1] = zmin;
  rect[2] = xmax;
  rect[3] = zmax;
  return true;
}

uint32_t ListOceanTiles(const OceanTileListInput& input, OceanTileInstance* tiles, uint32_t* ranges) {
  // One slot stays unused, so a capacity of 1 leaves no room, and 0 would wrap around in capacity
  // - 1.
  if (input.capacity < 2) return 0;
  const S_CAMERA& camera = *input.camera;
  const float lx = input.sizeX, lz = input.sizeZ;
  S_VECTOR4 view{camera.target.x - camera.eye.x, camera.target.y - camera.eye.y,
                 camera.target.z - camera.eye.z, 0.0f};
  const float length = std::sqrt(Dot(view, view));
  if (!(length > 0.0f)) return 0;
  view = {view.x / length, view.y / length, view.z / length, 0.0f};
  // Snapping to multiples of the tile size keeps tiles fixed in the world as the view moves, with
  // one tile of margin on both sides. For lx = 100 and x from 130 to 370, x0 is 0 and ceil(470 /
  // 100) gives 5 columns.
  const float x0 = std::floor(input.rect[0] / lx) * lx - lx;
  const float z0 = std::floor(input.rect[1] / lz) * lz - lz;
  const double columns = std::min(kMaxTilesPerAxis, std::ceil(static_cast<double>(input.rect[2] + lx - x0) / lx));
  const double rows = std::min(kMaxTilesPerAxis, std::ceil(static_cast<double>(input.rect[3] + lz - z0) / lz));
  if (!(columns > 0.0) || !(rows > 0.0)) return 0;
  const uint32_t columnCount = static_cast<uint32_t>(columns);
  const uint32_t rowCount = static_cast<uint32_t>(rows);
  // Distance is depth along the view direction, not the straight line to the eye.
  auto level = [&](float x, float z) {
    const S_VECTOR4 toPoint{x - camera.eye.x, input.seaLevel - camera.eye.y, z - camera.eye.z, 0.0f};
    return SelectOceanLevel(input.thresholds, Dot(toPoint, view));
  };

  uint32_t count = 0;
  // The walk stops at this limit, so the visiting order decides which tiles are dropped.
  const uint32_t limit = input.capacity - 1;
  for (uint32_t row = 0; row < rowCount; ++row) {
    // Nearest first along the camera's heading.
    const uint32_t r = view.z < 0.0f ? rowCount - 1 - row : row;
    for (uint32_t column = 0; column < columnCount; ++column) {
      const uint32_t c = view.x < 0.0f ? columnCount - 1 - column : column;
      const S_VECTOR4 centre{x0 + static_cast<float>(c) * lx + lx / 2.0f, input.seaLevel,
                             z0 + static_cast<float>(r) * lz + lz / 2.0f, 1.0f};
      const S_CE_AABB box{{input.box.max.x + centre.x, input.box.max.y + centre.y, input.box.max.z + centre.z, 0.0f},
                          {input.box.min.x + centre.x, input.box.min.y + centre.y, input.box.min.z + centre.z, 0.0f}};
      if (!input.frustum->TestBox(&box)) continue;
      const uint32_t own = level(centre.x, centre.z);
      if (input.filter != nullptr) {
        const OceanGridBox tileBox{box.max, box.min};
        if (input.filter(centre, tileBox, camera, own, input.filterData)) continue;
      }
      // Only the +x and +z neighbours matter, because a range stitches just those two borders; the
      // other two are stitched by the tiles beyond them.
      const uint32_t plusX = level(centre.x + lx, centre.z);
      const uint32_t plusZ = level(centre.x, centre.z + lz);
      tiles[count] = {centre.x, centre.z};
      ranges[count] = OceanRangeIndex(own, plusX, plusZ);
      if (++count == limit) return count;
    }
  }
  return count;
}

// Here e reduces to d * sqrt(1 - u.y^2) + (level - eye) * u.y, which holds only for a unit view.
// For u = (0.8, -0.6, 0), d = 1000 and an eye 10 above the sea, e = 800 + 6 = 806.
float OceanClipDepth(const S_VECTOR4& unitView, float eyeHeight, float seaLevel, float farDistance,
                     float nearPlane, float farPlane) {
  const float flat = 1.0f - unitView.y * unitView.y;
  float e = farPlane;
  if (!(flat < kStraightDown)) {
    const float k = farDistance / std::sqrt(flat);
    const S_VECTOR4 p{unitView.x * k, seaLevel - eyeHeight, unitView.z * k, 0.0f};
    e = Dot(p, unitView);
    // The negated test also sends a NaN to the far plane.
    if (!(e >= kStraightDown)) e = farPlane;
  }
  return (e - nearPlane) * farPlane / (e * (farPlane - nearPlane));
}

}  // namespace hxgl
