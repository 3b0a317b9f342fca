// hxgl::CCascadeLSPShadowMapper
//
//   1. The cascade fitting (the channel's mapper table)
//   2. Creation, targets and the channel
//   3. Tiles
//   4. Frame: reset, compute, finalize, visitors
//   5. Passes and receiver parameters

#include "engine/gfx/cascade_lsp_shadow_mapper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/threads/cascade_lsp_shadow_map_channel.h"
#include "engine/core/threads/cascade_shadow_mapper_ops.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/core/threads/shadow_map_channel_result.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_geometry.h"
#include "pf/os/sync.h"
#include "pf/os/wait.h"

namespace hxgl {

namespace {

// Fits one light matrix to each slice of the camera's view, places the cascades in shadow texture
// tiles and passes the outcome to receiver shaders. The fitting functions are reached through the
// table kCascadeOps, which the channel's worker uses: the slices are fitted first, then casters
// are tested against them, then the matrices are built from both boxes. On the mapper's side
// Compute submits the frame's job and Finalize waits for it, applies the result and lays out the
// tiles. The pass getters, the visitor and SetReceiverParameters read what Finalize left, so they
// belong after it. Vectors are rows, with translation in a matrix's last row.
const S_MATRIX44 kZeroMatrix{};
// Sends every point to (0, 0, 0, 1). Keeping w at 1 leaves the perspective division defined, which
// an all-zero matrix would not.
const S_MATRIX44 kEmptyMatrix{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}};

// --- 1. The cascade fitting ---
//
// Light space is LookAtLH along the light: z is the depth from the light,
// and for a warped cascade +y is the view direction made perpendicular to
// the light (the warp axis). computeFrusta leaves in each cascade the light
// view (lightMatrix), the slice's light-space rectangle and depth range
// (the receivers' box) and, in values[0], the warp's n (-1: no warp this
// frame). The caster tests grow the casters' box; the matrix builders crop
// the union of both boxes, so every caster and receiver maps into the unit
// cube.

constexpr float kNoWarp = -1.0f;

S_VECTOR4 V(const float* f) { return {f[0], f[1], f[2], 0.0f}; }
float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
S_VECTOR4 Normalised(const S_VECTOR4& a) {
  const float l = std::sqrt(Dot3(a, a));
  // A zero vector is returned as it is, so callers never get NaN from it.
  return l > 0.0f ? S_VECTOR4{a.x / l, a.y / l, a.z / l, 0.0f} : a;
}

// c.rect packs minimum x, minimum y, maximum x and maximum y into x, y, z and w.
void ReceiverBox(const S_SHADOW_CASCADE& c, S_VECTOR4* lo, S_VECTOR4* hi) {
  *lo = {c.rect.x, c.rect.y, c.nearDepth, 1.0f};
  *hi = {c.rect.z, c.rect.w, c.farDepth, 1.0f};
}

void ComputeFrusta(S_SHADOW_CASCADE_SET* set, const S_SHADOW_JOB_PARAMS* job, S_MATRIX44*) {
  const float* cam = job->camera.values;
  const S_VECTOR4 eye{cam[0], cam[1], cam[2], 1.0f};
  const S_VECTOR4 target{cam[4], cam[5], cam[6], 1.0f};
  const S_VECTOR4 light = Normalised(V(job->light.values));
  const S_VECTOR4 view = Normalised(S_VECTOR4{target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f});
  // The indices into cam are set by the value list in Compute, and both have to change together.
  // The thresholds are stored before CheckLightDirection runs, and its outcome is read from the
  // set afterwards.
  set->directionThresholdB = cam[12];  // t_warp
  set->directionThresholdA = cam[13];  // t_near
  // Both vectors have unit length, so d is the cosine of the angle between view and light.
  const float d = Dot3(view, light);
  CheckLightDirection(set, d);
  const bool warp = set->belowThresholdB != 0;
  // The warp axis: the view made perpendicular to the light.
  const S_VECTOR4 warpUp =
      Normalised(S_VECTOR4{view.x - d * light.x, view.y - d * light.y, view.z - d * light.z, 0.0f});
  for (int32_t i = 0; i < set->count; ++i) {
    S_SHADOW_CASCADE& c = set->cascades[i];
    // Slices are chained: with the camera's near distance 1 and splits 10 and 40, cascade 0 covers
    // 1 to 10 and cascade 1 covers 10 to 40.
    const float n = i == 0 ? cam[10] : set->cascades[i - 1].split;
    // Keeps some depth in the slice even when two splits are equal or out of order.
    const float f = std::max(c.split, n + kShadowEpsilon);
    S_SHADOW_FRUSTUM slice;
    BuildCameraFrustum(&slice, eye, target, cam[8], cam[9], n, f);
    // The mean of the eight corners becomes the origin of the light view, which keeps light-space
    // coordinates small around the slice.
    S_VECTOR4 centre{0, 0, 0, 1};
    for (const S_VECTOR4& p : slice.corners) {
      centre.x += p.x / 8;
      centre.y += p.y / 8;
      centre.z += p.z / 8;
    }
    // BuildWarped puts its perspective along +y, so a warped cascade needs warpUp there. Otherwise
    // the up vector depends on the light alone, and turning the camera does not rotate the shadow
    // map.
    LookAtLH(&c.lightMatrix, centre, light, warp ? warpUp : LightUpVector(light));
    S_VECTOR4 lo, hi;
    ResetBounds(&lo, &hi);
    GrowBoundsTransformed(&lo, &hi, c.lightMatrix, slice.corners, 8);
    c.rect = S_VECTOR4{lo.x, lo.y, hi.x, hi.y};
    c.nearDepth = lo.z;
    c.farDepth = hi.z;
    if (!warp) {
      // BuildWarped tests for this exact value and then uses the uniform fit.
      c.values[0] = kNoWarp;
      continue;
    }
    // n: the distance of the warp's projection centre before the slice.
    float warpN = c.values[0];
    // A positive n already in the record is kept while mapperFlag is zero; the marker -1 counts as
    // not set.
    if (set->mapperFlag != 0 || warpN <= 0.0f) {
      const float sine = std::max(set->warpSine, kShadowEpsilon);
      // With n = 1, f = 16 and sine 0.5 the first form gives (4 + 1) / 0.5 = 10. With n = 1, a
      // depth range of 20 and the same sine the second gives 1 + 20 * 0.5 = 11. The lower limit on
      // sine avoids dividing by zero.
      warpN = set->belowThresholdA != 0 ? (std::sqrt(n * f) + n) / sine : n + (hi.z - lo.z) * sine;
    }
    // values[1] is a lower bound for n. The epsilon keeps n positive, so a warped cascade can
    // never be mistaken for one marked -1.
    c.values[0] = std::max(std::max(warpN, c.values[1]), kShadowEpsilon);
  }
}

// The light view cropped to the union of the casters' and the receivers'
// boxes.
void BuildUniform(S_SHADOW_CASCADE* c, S_MATRIX44* out) {
  // The receivers' box is always included, so a cascade without casters still gets a matrix that
  // covers its slice.
  S_VECTOR4 lo, hi;
  ReceiverBox(*c, &lo, &hi);
  if (c->hasCasters != 0) {
    Vec3Min(&lo, &lo, &c->casterMin);
    Vec3Max(&hi, &hi, &c->casterMax);
  }
  S_MATRIX44 crop;
  // A box that cannot be cropped leaves the cascade with the collapsing matrix, so `out` is
  // written on every path.
  if (!OrthographicCrop(&crop, lo, hi)) {
    *out = kEmptyMatrix;
    return;
  }
  // Working from a copy keeps the operand intact even if `out` points at the cascade's own light
  // matrix.
  const S_MATRIX44 view = c->lightMatrix;
  MatrixMultiply4x4(out, &view, &crop);
}

// The light-space perspective along +y: the projection centre n before the
// receivers' near end, x and z divided by the distance along y, y mapped
// projectively; then the orthographic crop of everything in that space.
void BuildWarped(S_SHADOW_CASCADE* c, S_MATRIX44* out) {
  if (c->values[0] == kNoWarp) {
    BuildUniform(c, out);
    return;
  }
  S_VECTOR4 rlo, rhi;
  ReceiverBox(*c, &rlo, &rhi);
  // The second box starts as the receivers' and is replaced only when the cascade has casters.
  S_VECTOR4 boxes[2][2] = {{rlo, rhi}, {rlo, rhi}};
  bool casters = false;
  if (c->hasCasters != 0) {
    // A directional light's shadow runs along z only: a caster's part
    // outside the receivers' y range shades nothing and is clipped away,
    // which also keeps every point in front of the projection centre.
    boxes[1][0] = {c->casterMin.x, std::max(c->casterMin.y, rlo.y), c->casterMin.z, 1.0f};
    boxes[1][1] = {c->casterMax.x, std::min(c->casterMax.y, rhi.y), c->casterMax.z, 1.0f};
    // Clipping can leave nothing: receivers at y -5 to 5 and casters at 7 to 9 give 7 to 5, so the
    // casters' box is ignored.
    casters = boxes[1][0].y <= boxes[1][1].y;
  }
  const float n = c->values[0];
  // The minimum depth keeps f above n, without which a and b below would divide by zero.
  const float depth = std::max(rhi.y - rlo.y, kShadowEpsilon);
  const float f = n + depth;
  // The centre lies n before the receivers' near end. With y from -5 to 5 and n = 10 it is at y =
  // -15, so after the shift the receivers run from 10 to 20, that is from n to f.
  const S_VECTOR4 centre{0.5f * (rlo.x + rhi.x), rlo.y - n, 0.5f * (rlo.z + rhi.z), 1.0f};
  S_MATRIX44 shift{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-centre.x, -centre.y, -centre.z, 1}}};
  // out = (x, a y + b, z, y): y in n..f goes to -1..1 after the division.
  const float a = (n + f) / (f - n), b = 2.0f * n * f / (n - f);
  // For n = 10 and f = 20, a is 3 and b is -40: y = 10 gives (30 - 40) / 10 = -1 and y = 20 gives
  // (60 - 40) / 20 = 1. x and z are divided by the same y, so the near end gets twice the width of
  // the far end.
  S_MATRIX44 warp{{{1, 0, 0, 0}, {0, a, 0, 1}, {0, 0, 1, 0}, {0, b, 0, 0}}};
  S_MATRIX44 warped;
  MatrixMultiply4x4(&warped, &shift, &warp);
  S_VECTOR4 lo, hi;
  ResetBounds(&lo, &hi);
  for (int k = 0; k < (casters ? 2 : 1); ++k) {
    // Bits 0, 1 and 2 of i choose the minimum or maximum of x, y and z. Bounds are taken after the
    // warp because a box does not stay a box under it; the corners are enough while every y is
    // positive.
    for (int i = 0; i < 8; ++i) {
      const S_VECTOR4 p{(i & 1) ? boxes[k][1].x : boxes[k][0].x, (i & 2) ? boxes[k][1].y : boxes[k][0].y,
                        (i & 4) ? boxes[k][1].z : boxes[k][0].z, 1.0f};
      GrowBoundsTransformed(&lo, &hi, warped, &p, 1);
    }
  }
  S_MATRIX44 crop;
  // When the warped box cannot be cropped, the uniform fit still gives the cascade a matrix.
  if (!OrthographicCrop(&crop, lo, hi)) {
    BuildUniform(c, out);
    return;
  }
  S_MATRIX44 viewWarp;
  MatrixMultiply4x4(&viewWarp, &c->lightMatrix, &warped);
  MatrixMultiply4x4(out, &viewWarp, &crop);
}

void Finish(S_SHADOW_CASCADE_SET* set, S_SHADOW_SPLIT_RECORD* out) {
  *out = S_SHADOW_SPLIT_RECORD{};
  // Slots of cascades beyond the count stay zero from the reset above. Slots 4 and 5 hold the
  // count and whether the warp was on.
  for (int32_t i = 0; i < set->count && i < kMaxShadowCascades; ++i) out->values[i] = set->cascades[i].split;
  out->values[4] = static_cast<float>(set->count);
  out->values[5] = set->belowThresholdB != 0 ? 1.0f : 0.0f;
}

// boxMin, boxMax and depth are written only on success, so a rejected caster leaves the caller's
// values alone.
bool ProjectCaster(float* depth, S_SHADOW_CASCADE* c, const S_MATRIX44* object, S_VECTOR4* boxMin,
                   S_VECTOR4* boxMax) {
  S_MATRIX44 m;
  MatrixMultiply4x4(&m, object, &c->lightMatrix);
  S_VECTOR4 corners[8];
  UnitBoxCorners(m, corners);
  S_VECTOR4 lo, hi;
  ResetBounds(&lo, &hi);
  for (const S_VECTOR4& p : corners) GrowBounds(&lo, &hi, p);
  // Only the far side is tested: an object nearer to the light than the slice can still throw a
  // shadow into it.
  if (!(lo.z < c->farDepth)) return false;
  // The overlap of both rectangles: a caster from x = 4 to 9 against -5 to 5 gives 5 - 4 = 1.
  // Touching edges give 0 and are rejected.
  const float w = std::fmin(hi.x, c->rect.z) - std::fmax(lo.x, c->rect.x);
  const float h = std::fmin(hi.y, c->rect.w) - std::fmax(lo.y, c->rect.y);
  if (!(w > 0.0f && h > 0.0f)) return false;
  *boxMin = lo;
  *boxMax = hi;
  *depth = lo.z;
  return true;
}

bool WarpedCasterTest(float* depth, S_SHADOW_CASCADE* c, const S_MATRIX44* object) {
  return BoxInLightRectangle(c, object, depth);
}

// Expects the centre in a space where z is the depth. Both ends are inclusive, so a sphere that
// just touches the range counts as inside.
bool SphereInDepthRange(const S_VECTOR4* centre, float radius, float nearDepth, float farDepth) {
  return centre->z + radius >= nearDepth && centre->z - radius <= farDepth;
}

void BoxCorners(const S_MATRIX44* m, S_VECTOR4* corners) { UnitBoxCorners(*m, corners); }

// The cast is unchecked, so the table may be used only with mappers of this class.
CCascadeLSPShadowMapper* Mapper(CShadowMapper* m) { return static_cast<CCascadeLSPShadowMapper*>(m); }

// Entries are positional and must follow the member order of CascadeShadowMapperOps. BuildWarped
// and WarpedCasterTest fill two slots each; they can serve unwarped frames too, as BuildWarped
// falls back by itself.
const CascadeShadowMapperOps kCascadeOps = {
    &ComputeFrusta,
    &BuildWarped,
    &BuildWarped,
    &BuildUniform,
    &Finish,
    &WarpedCasterTest,
    &WarpedCasterTest,
    &ProjectCaster,
    &SphereInDepthRange,
    &BoxCorners,
    [](CShadowMapper* m, const S_MATRIX44* matrices, int32_t count) {
      for (int32_t i = 0; i < count && i < kMaxShadowCascades; ++i) Mapper(m)->cascadeMatrices[i] = matrices[i];
    },
    [](CShadowMapper* m, const S_SHADOW_SPLIT_RECORD* s) { Mapper(m)->splits = *s; },
    [](const CShadowMapper* m) { return m->activeMask; },
    [](CShadowMapper* m, uint32_t mask) { m->activeMask = mask; },
    [](CShadowMapper* m, uint32_t mask, S_SHADOW_TILE* out) {
      CCascadeLSPShadowMapper* c = Mapper(m);
      // The layout is redone for the requested mask before it is read, so this query also changes
      // the mapper's own tiles and transforms. A cascade outside the mask comes back as (0, 0, 1,
      // 1).
      c->LayoutTiles(mask);
      for (int32_t i = 0; i < kMaxShadowCascades; ++i) {
        const S_SHADOW_TILE_RECT& t = c->tiles[i];
        out[i] = S_SHADOW_TILE{static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.width),
                               static_cast<float>(t.height)};
      }
    },
    [](CShadowMapper* m) { m->lightChanged = 1; },
};

}  // namespace

const CascadeShadowMapperOps* CascadeLSPShadowMapperOps() { return &kCascadeOps; }

// --- 2. Creation, targets and the channel ---

CCascadeLSPShadowMapper::CCascadeLSPShadowMapper(IMemoryAllocator* from) : CShadowMapper(from) {}

CCascadeLSPShadowMapper* CCascadeLSPShadowMapper::Create(IMemoryAllocator* from, uint32_t cascades) {
  // Zero cascades would leave nothing to fit, and more than the maximum would run past the
  // per-cascade arrays.
  if (cascades < 1 || cascades > static_cast<uint32_t>(kMaxShadowCascades)) return nullptr;
  // The allocator goes in by address, so the constructor takes whatever value the call leaves in
  // `from`.
  void* memory = AllocateMapper(&from, sizeof(CCascadeLSPShadowMapper));
  if (memory == nullptr) return nullptr;
  auto* mapper = new (memory) CCascadeLSPShadowMapper(from);
  mapper->cascadeCount = cascades;
  // One bit for each cascade: three cascades give 7.
  mapper->clearMask = (1u << cascades) - 1u;
  mapper->mode = 1;
  return mapper;
}

CCascadeLSPShadowMapper::~CCascadeLSPShadowMapper() {
  for (CDX9Texture*& t : cascadeTextures) ReleaseAndClear(&t);
  ReleaseAndClear(&result);
  ReleaseAndClear(&channel);
}

bool CCascadeLSPShadowMapper::SetShadowTarget(CDX9Texture* texture, CDX9Surface* surface) {
  CShadowMapper::SetShadowTarget(texture, surface);
  lightChanged = 0;
  // The old matrices no longer count for the new target, so no cascade is active until a result is
  // applied. The full clear mask makes the first pass clear the new texture.
  activeMask = 0;
  clearMask = ~0u;
  // Comes after the base call because the tile sizes depend on the target; all cascades get a tile
  // until the real mask is known.
  LayoutTiles((1u << cascadeCount) - 1u);
  return true;
}

// A null array returns to the shared texture. Otherwise four entries are read whatever the cascade
// count, so the array must have that many, though single entries may be null.
void CCascadeLSPShadowMapper::SetCascadeTextures(CDX9Texture* const* textures) {
  separateTargets = textures != nullptr ? 1 : 0;
  for (uint32_t i = 0; i < 4; ++i) {
    CDX9Texture* t = textures != nullptr ? textures[i] : nullptr;
    // The new reference is taken before the old one is dropped, so setting the same texture again
    // cannot destroy it in between.
    if (t != nullptr) t->AddRef();
    ReleaseAndClear(&cascadeTextures[i]);
    cascadeTextures[i] = t;
  }
  singleClear = separateTargets != 0 ? 0 : 1;
  LayoutTiles(activeMask != 0 ? activeMask : (1u << cascadeCount) - 1u);
}

void CCascadeLSPShadowMapper::SetChannel(CCascadeLSPShadowMapChannel* c, CShadowMapChannelResult* r) {
  // New references come first here too, in case the same channel or result is passed again.
  if (c != nullptr) c->AddRef();
  if (r != nullptr) r->AddRef();
  ReleaseAndClear(&channel);
  ReleaseAndClear(&result);
  channel = c;
  result = r;
  // A job submitted to the old channel is forgotten, so Finalize will not wait on the new result
  // for it.
  jobPending = 0;
}

// --- 3. Tiles ---

void ShadowTileGrid(uint32_t n, uint32_t width, uint32_t height, uint32_t* columns, uint32_t* rows) {
  *columns = 1;
  *rows = 1;
  // Two or three tiles are lined up along the longer side: two on 2048 x 1024 become two columns
  // of 1024 x 1024. A square texture is split into rows. Counts other than 2 to 4 keep the single
  // tile.
  if (n == 2 || n == 3) {
    if (width > height) {
      *columns = n;
    } else {
      *rows = n;
    }
  } else if (n == 4) {
    *columns = 2;
    *rows = 2;
  }
}

void CCascadeLSPShadowMapper::LayoutTiles(uint32_t mask) {
  mask &= (1u << cascadeCount) - 1u;
  if (separateTargets != 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      const CDX9Texture* t = cascadeTextures[i];
      // A missing texture counts as 1 x 1, which keeps the divisions below defined.
      const int32_t w = t != nullptr ? t->slot.width : 1, h = t != nullptr ? t->slot.height : 1;
      tiles[i] = (mask & (1u << i)) != 0 ? S_SHADOW_TILE_RECT{1, 1, w - 2, h - 2} : S_SHADOW_TILE_RECT{0, 0, 1, 1};
      // For an active 1024 texture the tile is 1022 wide, so the scale is 1024 / 1024 = 1 and the
      // offset is just half a texel.
      tileTransforms[i] = S_VECTOR4{static_cast<float>(tiles[i].width + 2) / w, static_cast<float>(tiles[i].height + 2) / h,
                                    0.5f / w + static_cast<float>(tiles[i].x - 1) / w,
                                    0.5f / h + static_cast<float>(tiles[i].y - 1) / h};
    }
    return;
  }
  const uint32_t W = shadowTexture != nullptr ? shadowTexture->slot.width : defaultWidth;
  const uint32_t H = shadowTexture != nullptr ? shadowTexture->slot.height : defaultHeight;
  uint32_t columns, rows;
  // The grid follows the number of active cascades, not their indices, so each tile is as large as
  // this frame allows.
  ShadowTileGrid(static_cast<uint32_t>(std::popcount(mask)), W, H, &columns, &rows);
  const int32_t tileW = static_cast<int32_t>(W / columns), tileH = static_cast<int32_t>(H / rows);
  uint32_t k = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if ((mask & (1u << i)) == 0) {
      tiles[i] = S_SHADOW_TILE_RECT{0, 0, 1, 1};
      continue;
    }
    // k counts active cascades only, leaving no gap for inactive ones. With mask 1011 on 3072 x
    // 1024, cascade 3 has k = 2 and starts at x = 1 + 2 * 1024 = 2049.
    const int32_t c = static_cast<int32_t>(k % columns), r = static_cast<int32_t>(k / columns);
    // One texel is left free on every side, so neighbouring tiles do not touch.
    tiles[i] = S_SHADOW_TILE_RECT{1 + c * tileW, 1 + r * tileH, tileW - 2, tileH - 2};
    ++k;
  }
  // The vertical extent of a tile reaches into the border of an inactive
  // neighbour above and gives up a texel to an active one below.
  const float fw = W != 0 ? static_cast<float>(W) : 1.0f, fh = H != 0 ? static_cast<float>(H) : 1.0f;
  for (uint32_t i = 0; i < 4; ++i) {
    const S_SHADOW_TILE_RECT& t = tiles[i];
    // Two active cascades on 1024 x 2048 have tiles 1022 high. Cascade 0 starts with 1024 rows at
    // 0 and ends with 1023 at row 1, because cascade 1 is active. Cascade 1 gets 1023 rows at row
    // 1024.
    float extent = static_cast<float>(t.height) + (i == 0 ? 2.0f : 1.0f);
    if (i > 0 && (mask & (1u << (i - 1))) == 0) extent += 1.0f;
    float start = static_cast<float>(t.y - 1);
    if (i + 1 < cascadeCount && (mask & (1u << (i + 1))) != 0) {
      start = static_cast<float>(t.y);
      extent -= 1.0f;
    }
    tileTransforms[i] = S_VECTOR4{static_cast<float>(t.width + 2) / fw, extent / fh,
                                  0.5f / fw + static_cast<float>(t.x - 1) / fw, 0.5f / fh + start / fh};
  }
}

// --- 4. Frame ---

bool CCascadeLSPShadowMapper::Reset() {
  // The cascade records are the channel worker's; it resets them when it
  // begins the frame's job.
  return mode == 1;
}

// Only starts the job; the matrices stay the previous frame's until Finalize. Camera and
// thresholds are copied into the blocks at this point, so later changes to the mapper's fields do
// not reach the submitted values.
void CCascadeLSPShadowMapper::Compute(const void*) {
  if (mode != 1 || channel == nullptr || result == nullptr) return;
  S_SHADOW_CAMERA_BLOCK cam{};
  const float values[14] = {camera.eye.x,    camera.eye.y,    camera.eye.z,         1.0f,
                            camera.target.x, camera.target.y, camera.target.z,      1.0f,
                            camera.fov,      camera.aspect,   camera.nearDistance,  camera.farDistance,
                            warpThreshold,   nearThreshold};
  std::memcpy(cam.values, values, sizeof values);
  S_SHADOW_LIGHT_BLOCK light{};
  light.values[0] = camera.lightDirection.x;
  light.values[1] = camera.lightDirection.y;
  light.values[2] = camera.lightDirection.z;
  // A refused job leaves the flag at 0, so Finalize does not wait for a signal that would not
  // come.
  jobPending = channel->SubmitJob(&light, &cam) ? 1 : 0;
}

void CCascadeLSPShadowMapper::Finalize() {
  if (jobPending != 0 && channel != nullptr && result != nullptr) {
    // Blocks without a time limit until the worker signals. The result is applied only afterwards,
    // since it is being written until then.
    pf::os::WaitOne(result->GetEvent(), pf::os::kInfinite);
    jobPending = 0;
    // A result that cannot be applied switches every cascade off, so the old matrices are not
    // drawn with.
    if (!channel->ApplyResult(this, result)) activeMask = 0;
  }
  LayoutTiles(activeMask);
  // Split planes: a receiver's view depth from its cascade-0 shadow
  // coordinates, and the split differences.
  S_MATRIX44 bias, b, inverse, transposed;
  TextureBias(&bias, 0.0f, 0.0f);
  MatrixMultiply4x4(&b, &cascadeMatrices[0], &bias);
  // Multiplied with a world position, this row gives the negated view z less the first split, so
  // it is positive for receivers beyond cascade 0.
  const S_VECTOR4 depthRow{-camera.view.m[0][2], -camera.view.m[1][2], -camera.view.m[2][2],
                           -camera.view.m[3][2] - splits.values[0]};
  // A plane moves into another space by the inverse transpose. Afterwards the dot product with
  // cascade-0 shadow coordinates gives the same distance the world position would.
  if (MatrixInverseFull(&inverse, b)) {
    MatrixTranspose(&transposed, &inverse);
    Vec4Transform(&depthPlane, &transposed, &depthRow);
  } else {
    depthPlane = S_VECTOR4{0, 0, 0, 0};
  }
  // Relative to the first split, because depthPlane has it subtracted already. With splits 10, 40
  // and 100 the differences are 30 and 90; a receiver at depth 50 measures 40 and falls in cascade
  // 2.
  splitDiffs = S_VECTOR4{splits.values[1] - splits.values[0], splits.values[2] - splits.values[0],
                         splits.values[3] - splits.values[0], 0.0f};
  // Tells SetReceiverParameters to rebuild its cached tree rows from the new matrices.
  lightChanged = 1;
}

ShadowFitVisitor CCascadeLSPShadowMapper::GetFitVisitor(uint32_t m) {
  // With no active cascade there is nothing to fit against, so callers must be ready for a null
  // visitor.
  if (m != 1 || activeMask == 0) return nullptr;
  return [](CShadowMapper* mapper, const S_MATRIX44* object) -> uint32_t {
    auto* c = static_cast<CCascadeLSPShadowMapper*>(mapper);
    uint32_t mask = 0;
    for (uint32_t i = 0; i < c->cascadeCount; ++i) {
      if ((c->activeMask & (1u << i)) == 0) continue;
      S_MATRIX44 m2;
      MatrixMultiply4x4(&m2, object, &c->cascadeMatrices[i]);
      S_VECTOR4 corners[8];
      UnitBoxCorners(m2, corners);
      S_VECTOR4 lo, hi;
      ResetBounds(&lo, &hi);
      for (S_VECTOR4 p : corners) {
        // Warped matrices give a w other than 1, so corners are divided before they are compared.
        // A corner with w of zero or less is left undivided, as dividing would flip or overflow
        // it.
        if (p.w > 0.0f) p = {p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
        GrowBounds(&lo, &hi, p);
      }
      // There is no lower limit on z, since objects between the light and the near plane still
      // cast. Each cascade touched sets its own bit, so a large object can be drawn into several.
      if (hi.x >= -1.0f && lo.x <= 1.0f && hi.y >= -1.0f && lo.y <= 1.0f && lo.z <= 1.0f) mask |= 1u << i;
    }
    return mask;
  };
}

ShadowCollectVisitor CCascadeLSPShadowMapper::GetCollectVisitor(uint32_t) {
  // Casters are collected by the channel's worker through the mapper
  // table's caster tests.
  return nullptr;
}

const S_MATRIX44* CCascadeLSPShadowMapper::GetCascadeMatrix(uint32_t i) const {
  // Cascade 0 is handed out even when inactive. The range test stands before the shift, so a large
  // index cannot shift out of range.
  if (i < 4 && (i == 0 || (activeMask & (1u << i)) != 0)) return &cascadeMatrices[i];
  return &kZeroMatrix;
}

// --- 5. Passes and receiver parameters ---

const S_MATRIX44* CCascadeLSPShadowMapper::PassMatrix(uint32_t i) const { return GetCascadeMatrix(i); }

void CCascadeLSPShadowMapper::PassRect(uint32_t i, int32_t rect[4]) const {
  // An index out of range takes tile 0, so `rect` is always filled.
  const S_SHADOW_TILE_RECT& t = tiles[i < 4 ? i : 0];
  rect[0] = t.x;
  rect[1] = t.y;
  rect[2] = t.width;
  rect[3] = t.height;
}

CDX9Texture* CCascadeLSPShadowMapper::PassTexture(uint32_t i) const {
  return separateTargets != 0 ? (i < 4 ? cascadeTextures[i] : nullptr) : shadowTexture;
}

bool CCascadeLSPShadowMapper::TakeClear(uint32_t i) {
  // Separate textures each need their own clear, which the base tracks by cascade.
  if (singleClear == 0) return CShadowMapper::TakeClear(i);
  // One texture for all cascades: the frame's first pass clears it whole.
  const bool clear = clearMask != 0;
  clearMask = 0;
  return clear;
}

void CCascadeLSPShadowMapper::SetReceiverParameters(CShader* shader) {
  CShaderStateManager* manager = CShaderStateManager::Current();
  if (manager == nullptr) return;
  ShaderRegisterBlock* object = manager->Block(SHADER_BLOCK_OBJECT);
  if (separateTargets != 0) {
    for (uint32_t i = 0; i < 4; ++i) {
      const CDX9Texture* t = cascadeTextures[i];
      // A missing texture gives zero size vectors and so avoids dividing by zero.
      const float w = t != nullptr ? t->slot.width : 0.0f, h = t != nullptr ? t->slot.height : 0.0f;
      separateSizes[i][0] = w > 0 && h > 0 ? S_VECTOR4{1 / w, 1 / h, w, h} : S_VECTOR4{0, 0, 0, 0};
      separateSizes[i][1] = w > 0 && h > 0 ? S_VECTOR4{-1.5f / w, -1.5f / h, 2 / w, 2 / h} : S_VECTOR4{0, 0, 0, 0};
    }
    // separateSizes holds the two vectors of a cascade side by side, while each register array
    // needs its four vectors in one run, so they are regrouped here.
    S_VECTOR4 sizes[4], sizes2[4];
    for (uint32_t i = 0; i < 4; ++i) {
      sizes[i] = separateSizes[i][0];
      sizes2[i] = separateSizes[i][1];
    }
    SetShaderRegVec4Array(&sizes[0].x, object, SHADER_scSMD, 4);
    SetShaderRegVec4Array(&sizes2[0].x, object, SHADER_scSM2D, 4);
  } else if (shadowTexture != nullptr && shadowTexture->slot.width != 0 && shadowTexture->slot.height != 0) {
    const float w = shadowTexture->slot.width, h = shadowTexture->slot.height;
    const float size[4] = {1 / w, 1 / h, w, h};
    const float size2[4] = {-1.5f / w, -1.5f / h, 2 / w, 2 / h};
    SetCachedVec4(object, SHADER_scSM, size);
    SetCachedVec4(object, SHADER_scSM2, size2);
  }
  S_MATRIX44 bias, t[4];
  // The same bias as in Finalize, so depthPlane fits the coordinates that receivers get from t[0].
  TextureBias(&bias, 0.0f, 0.0f);
  for (uint32_t i = 0; i < 4; ++i) {
    // Cascade 0 keeps its matrix even when inactive, as in GetCascadeMatrix; the other unused
    // slots collapse to a single point.
    if (i < cascadeCount && (i == 0 || (activeMask & (1u << i)) != 0)) {
      MatrixMultiply4x4(&t[i], &cascadeMatrices[i], &bias);
    } else {
      t[i] = kEmptyMatrix;
    }
  }
  manager->SetShadowMatrices(&t[0].m[0][0], cascadeCount);
  SetCachedVec4(object, SHADER_vS2VZ, &depthPlane.x);
  // With two cascades the sign of the depthPlane distance already picks one, so the differences
  // matter only from three on.
  if (cascadeCount > 2) SetCachedVec4(object, SHADER_vSMDF, &splitDiffs.x);
  SetShaderRegVec4Array(&tileTransforms[0].x, object, SHADER_vSMOf, 4);
  // Everything above is set whatever the shader; the rest depends on its shadow mode and is
  // skipped without a shader or without option bit 0.
  if (shader == nullptr || (shader->optionPresence & 1u) == 0) return;
  const uint32_t kind = shader->ShadowMode();
  if (kind == 9) {
    // The rows are rebuilt once after each Finalize and kept for later draws, but uploaded on
    // every call because the register block is shared.
    if (lightChanged != 0) {
      for (uint32_t i = 0; i < cascadeCount; ++i) BuildTreeRows(t[i], &cascadeTreeRows[i][0].x);
      lightChanged = 0;
    }
    SetShaderRegVec4Array(&cascadeTreeRows[0][0].x, object, SHADER_vS2LZ, 2 * cascadeCount);
    SetCachedFloat(object, SHADER_fLSize, lightSize * 0.003f);
    return;
  }
  if (kind <= 3) return;
  for (uint32_t i = 0; i < cascadeCount; ++i) {
    // The first two rows go through the shadow matrix itself and the third through its inverse
    // transpose, which is how a plane is carried over. A matrix without an inverse zeroes the
    // third row.
    Vec4Transform(&lightPlaneRows[i][0], &t[i], &lightPlanes[0]);
    Vec4Transform(&lightPlaneRows[i][1], &t[i], &lightPlanes[1]);
    S_MATRIX44 inverse, transposed;
    if (MatrixInverseFull(&inverse, t[i])) {
      MatrixTranspose(&transposed, &inverse);
      Vec4Transform(&lightPlaneRows[i][2], &transposed, &lightPlanes[2]);
    } else {
      lightPlaneRows[i][2] = S_VECTOR4{0, 0, 0, 0};
    }
  }
  SetShaderRegVec4Array(&lightPlaneRows[0][0].x, object, SHADER_vLPlane, 3 * cascadeCount);
  // The jitter is worked out from cascade 0's matrix alone and serves all cascades.
  const S_VECTOR4 jitter = ReceiverJitter(kind, t[0], object);
  SetCachedVec4(object, SHADER_jitter, &jitter.x);
}

}  // namespace hxgl
