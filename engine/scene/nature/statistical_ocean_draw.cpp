// The statistical ocean's drawing: the part of the sea plane in view, the
// tiles over it out to the far distance (instanced, stitched between
// levels), then one flat quad on to the horizon beyond the clip plane.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/collision/frustum.h"
#include "engine/core/math/matrix44.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/ocean_shader.h"
#include "engine/scene/nature/statistical_ocean.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

// Corner pairs of the frustum's twelve edges (corner order of
// Frustum::GetCorners: near then far on top, then the same at the bottom).
constexpr int32_t kFrustumEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                          {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

struct SeaRectangle {
  float xmin, zmin, xmax, zmax;
};

// The bounds of where the frustum meets the plane y = level; false when it
// meets it in fewer than three points.
bool VisibleRectangle(const Frustum& frustum, float level, SeaRectangle* out) {
  S_VECTOR4 corners[8];
  if (!frustum.GetCorners(corners)) return false;
  // Room for the worst case: 8 corners plus one crossing on each of 12 edges.
  S_VECTOR4 points[20];
  uint32_t n = 0;
  for (const S_VECTOR4& c : corners) {
    // Corners exactly on the plane are taken here because the strict sign test on the edges leaves
    // them out. This also keeps a corner from being added again by the edges that meet in it.
    if (c.y == level) points[n++] = c;
  }
  for (const auto& edge : kFrustumEdges) {
    const S_VECTOR4& a = corners[edge[0]];
    const S_VECTOR4& b = corners[edge[1]];
    const float da = a.y - level, db = b.y - level;
    if (!(da * db < 0.0f)) continue;
    // The signs differ, so the divisor cannot be zero. With da = 6 and db = -2, t is 6 / 8 = 0.75,
    // three quarters of the way from a to b.
    const float t = da / (da - db);
    points[n++] = {a.x + (b.x - a.x) * t, level, a.z + (b.z - a.z) * t, 1.0f};
  }
  if (n < 3) return false;
  *out = {points[0].x, points[0].z, points[0].x, points[0].z};
  for (uint32_t i = 1; i < n; ++i) {
    out->xmin = std::min(out->xmin, points[i].x);
    out->xmax = std::max(out->xmax, points[i].x);
    out->zmin = std::min(out->zmin, points[i].z);
    out->zmax = std::max(out->zmax, points[i].z);
  }
  return true;
}

S_VECTOR4 UnitDirection(const S_CAMERA& camera) {
  S_VECTOR4 u{camera.target.x - camera.eye.x, camera.target.y - camera.eye.y, camera.target.z - camera.eye.z, 0};
  const float length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  // An eye that coincides with its target leaves the zero vector instead of dividing by zero.
  if (length > 0.0f) u = {u.x / length, u.y / length, u.z / length, 0};
  return u;
}

// Signed depth along the view direction, negative behind the eye. Levels are chosen by this and
// not by the straight distance to the tile.
float Along(const S_VECTOR4& p, const S_CAMERA& camera, const S_VECTOR4& u) {
  return (p.x - camera.eye.x) * u.x + (p.y - camera.eye.y) * u.y + (p.z - camera.eye.z) * u.z;
}

}  // namespace

bool CStatisticalOcean::Draw(COceanShader* shader, const S_CAMERA& camera) {
  // Cleared before any early way out, so a sea out of view reports no tiles instead of the last
  // count.
  drawnTiles_ = 0;
  CDX9GraphicsDevice* device = device_;
  if (shader == nullptr || device == nullptr) return true;
  S_DX9_GD_RENDER_STATE_SET saved;
  device->GetRenderStateSet(&saved);
  device->SetAlphaBlendEnable(0, false);
  device->SetAlphaTestCached(false);
  if (shader->ApplyRenderStates()) {
    const uint32_t passes = shader->Begin();
    for (uint32_t pass = 0; pass < passes; ++pass) {
      // A pass that did not begin must not be ended, so both the drawing and EndPass are skipped.
      if (!shader->BeginPass(static_cast<int32_t>(pass))) continue;
      DrawSea(shader, camera);
      shader->EndPass();
    }
    shader->End();
    shader->ReleaseRenderStates();
  }
  device->SetAlphaBlendEnable(0, saved.alphaBlend[0] != 0);
  device->SetAlphaTestCached(saved.alphaTest != 0);
  return true;
}

void CStatisticalOcean::DrawSea(COceanShader* shader, const S_CAMERA& camera) {
  CDX9GraphicsDevice* device = device_;
  Frustum frustum;
  ExtractFrustumPlanes(&camera.viewProjection, &frustum);
  frustum.PrepareSignBits();
  SeaRectangle view;
  // Leaves before any stream, index or clip state is touched, so nothing needs putting back.
  if (!VisibleRectangle(frustum, seaLevel, &view)) return;

  shader->SetOcean(*this);
  shader->SetupProjections(*this, camera);
  shader->SetOceanParameters(*this, camera);
  device->SetIndices(tileIndices_);
  device->SetVertexDeclaration(tileDeclaration_);
  device->SetStreamSource(0, gridStreams_[gridRing_], sizeof(OceanGridVertex), 0);
  if (texcoordStream_ != nullptr) device->SetStreamSource(2, texcoordStream_, sizeof(OceanGridTexcoord), 0);

  // The tiles over the rectangle, nearest first along the view.
  const S_VECTOR4 u = UnitDirection(camera);
  const float lx = sizeX_, lz = sizeZ_;
  // Snapping to whole tiles keeps the centres fixed in the world while the camera moves, and one
  // more tile is added on each side. With xmin 25,000, xmax 47,000 and lx 10,000, x0 is 10,000 and
  // columns is ceil(4.7) = 5, reaching 60,000.
  const float x0 = std::floor(view.xmin / lx) * lx - lx;
  const float z0 = std::floor(view.zmin / lz) * lz - lz;
  const uint32_t columns = static_cast<uint32_t>(std::max(0.0f, std::ceil((view.xmax + lx - x0) / lx)));
  const uint32_t rows = static_cast<uint32_t>(std::max(0.0f, std::ceil((view.zmax + lz - z0) / lz)));
  CDX9VertexStream* instances = instanceStreams_[instanceRing_];
  void* bytes = nullptr;
  instances->Lock(&bytes);
  if (bytes == nullptr) return;
  auto* centres = static_cast<float*>(bytes);
  const OceanTileRange* table = tile_->GetRangeTable();
  const uint32_t room = instanceCapacity_ - 1;  // the far quad takes the last
  uint32_t n = 0;
  for (uint32_t row = 0; row < rows && n < room; ++row) {
    // Runs backwards when the view points towards negative z, so near rows come first and a full
    // instance buffer costs tiles farther along the view.
    const uint32_t zi = u.z < 0.0f ? rows - 1 - row : row;
    for (uint32_t column = 0; column < columns && n < room; ++column) {
      const uint32_t xi = u.x < 0.0f ? columns - 1 - column : column;
      const S_VECTOR4 c{x0 + static_cast<float>(xi) * lx + lx / 2, seaLevel, z0 + static_cast<float>(zi) * lz + lz / 2,
                        1.0f};
      // The patch's box is relative to a tile's centre, so adding the centre gives the world box
      // of this tile, waves included.
      const S_CE_AABB box{{box_.max.x + c.x, box_.max.y + c.y, box_.max.z + c.z, 0},
                          {box_.min.x + c.x, box_.min.y + c.y, box_.min.z + c.z, 0}};
      if (!frustum.TestBox(&box)) continue;
      const uint32_t own = SelectLevel(Along(c, camera, u));
      const OceanGridBox tileBox{box.max, box.min};
      if (tileFilter != nullptr && tileFilter(c, tileBox, camera, own, tileFilterData)) continue;
      // Only the +x and +z neighbours are looked up. The other two edges fall to the tiles on
      // those sides, which find this tile's level by the same measure; a different measure here
      // would make the stitching disagree.
      const uint32_t px = SelectLevel(Along({c.x + lx, c.y, c.z, 1.0f}, camera, u));
      const uint32_t pz = SelectLevel(Along({c.x, c.y, c.z + lz, 1.0f}, camera, u));
      centres[2 * n] = c.x;
      centres[2 * n + 1] = c.z;
      instanceRanges_[n++] = &table[OceanRangeIndex(own, px, pz)];
    }
  }
  // Slot n exists because the loops stop at room. It is zero because the far quad's corners are
  // already written in world x and z.
  centres[2 * n] = centres[2 * n + 1] = 0.0f;  // the far quad's instance
  instances->Unlock();
  drawnTiles_ = n;

  // Tiles end a little beyond the far distance: the clip plane sits at its
  // projected depth.
  // Looking straight down (or with the far distance behind the eye) the
  // tiles run to the far plane.
  constexpr float kTiny = 1.1920929e-05f;
  // For a unit u this is the squared horizontal length; dividing by its root makes u.x * reach and
  // u.z * reach a horizontal step of exactly farDistance_.
  const float flat = 1.0f - u.y * u.y;
  const float reach = flat >= kTiny ? farDistance_ / std::sqrt(flat) : 0.0f;
  // View depth of the sea point that lies the far distance ahead. With u = (0.8, -0.6, 0), a far
  // distance of 1,000 and the eye 100 above the sea, reach is 1,250 and e is 800 + 60 = 860.
  const float e = u.x * reach * u.x + (seaLevel - camera.eye.y) * u.y + u.z * reach * u.z;
  const float nearPlane = camera.nearPlane, farPlane = camera.farPlane;
  float depth = 1.0f;
  if (flat >= kTiny && e >= kTiny && farPlane != nearPlane) {
    // The perspective depth of e: 0 at the near plane and 1 at the far plane.
    depth = (e - nearPlane) * farPlane / (e * (farPlane - nearPlane));
  }
  // Keeps what has z / w up to this limit, a fifth of the way from depth to 1. At depth 0.9 tiles
  // run to 0.92 while the far quad starts at 0.9, so the two overlap instead of leaving a gap.
  const float tilesEnd[4] = {0.0f, 0.0f, -1.0f, depth + (1.0f - depth) * 0.2f};
  device->SetClipPlaneValues(0, tilesEnd);
  device->SetClipPlaneMask(1);

  if (CShaderStateManager* manager = shader->manager) {
    const S_MATRIX44 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    manager->SetLocalToWorld(identity);
  }
  shader->CommitChanges();
  // The ring moves on for the next fill; instances still names the stream just written, which the
  // draws below read.
  instanceRing_ = (instanceRing_ + 1) % kRingSize;
  g::CDevice9* d3d = device->GetD3DDevice();
  d3d->SetStreamSourceFreq(0, g::kStreamSourceIndexedData | 1u);
  d3d->SetStreamSourceFreq(1, g::kStreamSourceInstanceData | 1u);
  if (texcoordStream_ != nullptr) d3d->SetStreamSourceFreq(2, g::kStreamSourceIndexedData | 1u);
  for (uint32_t i = 0; i < n; ++i) {
    const OceanTileRange& range = *instanceRanges_[i];
    // A strip needs three indices for its first triangle.
    if (range.count < 3) continue;
    // Each draw is a single instance, since the index range differs with the levels of a tile and
    // its neighbours. The byte offset picks the centre: tile 3 starts at byte 24.
    device->SetStreamSource(1, instances, 8, 8 * i);
    device->DrawIndexedPrimitive(kPrimTriangleStrip, range.count, 0, kOceanGridVertexCount, range.start);
  }

  // On to the horizon: the far quad beyond the tiles' end.
  const float beyond[4] = {0.0f, 0.0f, 1.0f, -depth};
  device->SetClipPlaneValues(0, beyond);
  CDX9VertexStream* quad = farQuadStreams_[farQuadRing_];
  void* quadBytes = nullptr;
  quad->Lock(&quadBytes);
  if (quadBytes != nullptr) {
    const OceanGridVertex corners[4] = {{view.xmin, 0, view.zmin, 0, 0},
                                        {view.xmax, 0, view.zmin, 0, 0},
                                        {view.xmin, 0, view.zmax, 0, 0},
                                        {view.xmax, 0, view.zmax, 0, 0}};
    std::memcpy(quadBytes, corners, sizeof corners);
    quad->Unlock();
    device->SetIndices(farQuadIndices_);
    device->SetVertexDeclaration(farQuadDeclaration_);
    device->SetStreamSource(0, quad, sizeof(OceanGridVertex), 0);
    device->SetStreamSource(1, instances, 8, 8 * n);
    device->DrawIndexedPrimitive(kPrimTriangleStrip, 4, 0, 4, 0);
  }
  farQuadRing_ = (farQuadRing_ + 1) % kRingSize;

  device->SetClipPlaneMask(0);
  // Stream frequencies stay on the device until changed, so instancing left on would spoil later
  // draws that are not instanced.
  for (uint32_t s = 0; s < 3; ++s) d3d->SetStreamSourceFreq(s, 1);
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetStreamSource(1, nullptr, 0, 0);
  if (texcoordStream_ != nullptr) device->SetStreamSource(2, nullptr, 0, 0);
  device->SetVertexDeclaration(nullptr);
  device->SetIndices(nullptr);
}

}  // namespace hxgl
