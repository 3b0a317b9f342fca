// Grass blocks: construction, the blade builders, the edge rule, the quad
// templates and the vertex pool.

#include "engine/scene/nature/grass_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/grass_blade_random.h"
#include "engine/scene/nature/grass_resource.h"
#include "engine/scene/nature/nature_alloc.h"

namespace hxgl::grass {

namespace {

// One normal per quad corner, in the corner order WriteQuad uses: bottom left, bottom right, top
// left, top right.
struct S_QUAD_TEMPLATE {
  float normals[4][3];
};

constexpr float kTangent[3] = {0.0f, 1.0f, 0.0f};
constexpr uint32_t kWhite = 0xFFFFFFFFu;

const S_QUAD_TEMPLATE& QuadTemplate(uint32_t kind) {
  static const S_QUAD_TEMPLATE kUp = {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
  // Left corners lean to -x and right corners to +x, each 60 degrees away from +z, so a flat quad
  // is lit as if it were rounded.
  static const S_QUAD_TEMPLATE kSplit = {
      {{-0.866025f, 0, 0.5f}, {0.866025f, 0, 0.5f}, {-0.866025f, 0, 0.5f}, {0.866025f, 0, 0.5f}}};
  static const S_QUAD_TEMPLATE kTilted = {
      {{0, 0.707107f, 0.707107f}, {0, 0.707107f, 0.707107f}, {0, 0.707107f, 0.707107f}, {0, 0.707107f, 0.707107f}}};
  if (kind == GRASS_TEMPLATE_UP) return kUp;
  if (kind == GRASS_TEMPLATE_SPLIT) return kSplit;
  return kTilted;
}

// Blades of an element in a cell of `area` square units at a density factor.
uint32_t BladeCount(float density, float factor, float area) {
  // Density counts blades per 10000 square units: density 500 at factor 1 in a 10 by 10 cell gives
  // 100 * 500 / 10000 = 5 blades. Fractions are cut off, so 7.9 gives 7.
  const float n = area * factor * density / 10000.0f;
  // Bad stage data (negative, NaN or huge) asks for no blades or for as
  // many as a block can take.
  if (!(n >= 1.0f)) return 0;
  // The limit is tested while the number is still a float, because converting a float too large
  // for uint32_t is undefined.
  return n >= static_cast<float>(kGrassMaxQuads) ? kGrassMaxQuads : static_cast<uint32_t>(n);
}

// The per-element seeds: the generator started at the block's seed, one
// step per element, even one without blades.
void ElementSeeds(uint32_t blockSeed, uint32_t count, uint32_t seeds[kGrassMaxElements]) {
  // All seeds are drawn before any blade, since the blade loops restart this same generator state.
  // Taking the upper 16 bits avoids the low bits, which repeat after short periods in a generator
  // of this kind.
  SetBladeRandomState(blockSeed);
  for (uint32_t e = 0; e < count; ++e) seeds[e] = StepBladeRandom() >> 16;
}

struct S_BLADE_SCALE {
  float width = 1.0f;
  float height = 1.0f;
};

// The edge rule for one candidate: false when the blade is dropped. Only
// the thinning draw is conditional; it is taken only when the distance
// test passes.
bool ApplyEdgeRule(uint32_t k, float rx, float rz, uint32_t mask, float f, const S_GRASS_ELEMENT_PARAMS& p,
                   S_BLADE_SCALE* scale) {
  // Distance from the cell's centre line, 0 in the middle and 1 at the edge: rx = 0.9 gives 0.8.
  const float ex = std::fabs(rx - 0.5f) * 2.0f;
  const float ez = std::fabs(rz - 0.5f) * 2.0f;
  // Maps the fade band from f to 1 onto 0 to 1: with f = 0.6, a distance of 0.8 gives 0.5.
  auto t = [f](float e) { return std::fabs((e - f) / (1.0f - f)); };
  // Candidate 0 is never thinned, so an element with any candidates keeps at least one if there is
  // room. The bounds on f also keep the divisor in t away from 0.
  if (k > 0 && f > 0.0f && f < 1.0f) {
    const bool openX = ((mask & GRASS_NEIGHBOUR_EAST) == 0 && rx > 0.5f) ||
                       ((mask & GRASS_NEIGHBOUR_WEST) == 0 && rx < 0.5f);
    // The chance of dropping a blade equals t, rising from 0 at the band's start to 1 at the edge.
    // The draw must stay last in the condition: taking it for blades outside the band would shift
    // every later blade of the element.
    if (openX && ex > f && NextBladeUnit() < t(ex)) return false;
    const bool openZ = ((mask & GRASS_NEIGHBOUR_SOUTH) == 0 && rz > 0.5f) ||
                       ((mask & GRASS_NEIGHBOUR_NORTH) == 0 && rz < 0.5f);
    if (openZ && ez > f && NextBladeUnit() < t(ez)) return false;
  }
  const bool otherX = ((mask & GRASS_OTHER_EAST) != 0 && rx > 0.5f) || ((mask & GRASS_OTHER_WEST) != 0 && rx < 0.5f);
  // Since ex is at most 1, passing this test also means f < 1, so t can divide. With t = 0.5 and
  // an edge scale of 0.5 the factor is 0.75, reaching 0.5 at the edge itself.
  if (otherX && f < ex) {
    scale->width = t(ex) * (p.edgeWidthScale - 1.0f) + 1.0f;
    scale->height = t(ex) * (p.edgeHeightScale - 1.0f) + 1.0f;
  }
  const bool otherZ = ((mask & GRASS_OTHER_SOUTH) != 0 && rz > 0.5f) || ((mask & GRASS_OTHER_NORTH) != 0 && rz < 0.5f);
  // In a corner where both directions apply, the z result replaces the x result; the two are not
  // multiplied.
  if (otherZ && f < ez) {
    scale->width = t(ez) * (p.edgeWidthScale - 1.0f) + 1.0f;
    scale->height = t(ez) * (p.edgeHeightScale - 1.0f) + 1.0f;
  }
  return true;
}

// One kept or dropped candidate: rx, rz and the edge rule. False: dropped.
bool NextBladeRoot(const CBlock& block, uint32_t k, const S_GRASS_ELEMENT_PARAMS& p, float* rx, float* rz,
                   S_BLADE_SCALE* scale) {
  *rx = NextBladeUnit();
  *rz = NextBladeUnit();
  // Both root draws are already taken here, so blocks with and without fading start each candidate
  // the same way. Without fading the scale stays at 1.
  if (block.edgeFading == 0 || !(block.edgeFadeWidth > 0.0f)) return true;
  return ApplyEdgeRule(k, *rx, *rz, block.neighbourMask, 1.0f - block.edgeFadeWidth, p, scale);
}

// The height callback gets the finished world x and z, and its result is added to the corner's y.
// w stays 0 for the caller to fill.
S_VECTOR4 BladeRoot(const CBlock& block, float rx, float rz, GrassHeightCallback height, void* user) {
  S_VECTOR4 root{};
  root.x = block.corner.x + rx * block.sizeX;
  root.z = block.corner.z + rz * block.sizeZ;
  root.y = block.corner.y;
  if (height != nullptr) root.y += height(root.x, root.z, user);
  return root;
}

// All four vertices share the root position; the blade's extent is carried only in corner. A half
// width of 2 and a height of 9 give (-2, 0), (2, 0), (-2, 9) and (2, 9). The uv and normal tables
// must keep this corner order.
void WriteQuad(S_GRASS_VERTEX* v, const S_VECTOR4& root, float fade, float halfWidth, float height, const float uv[4][2],
               const S_QUAD_TEMPLATE& shape) {
  const float corners[4][2] = {{-halfWidth, 0.0f}, {halfWidth, 0.0f}, {-halfWidth, height}, {halfWidth, height}};
  for (int i = 0; i < 4; ++i) {
    S_GRASS_VERTEX& out = v[i];
    out.position[0] = root.x;
    out.position[1] = root.y;
    out.position[2] = root.z;
    out.fadeDistance = fade;
    out.corner[0] = corners[i][0];
    out.corner[1] = corners[i][1];
    out.corner[2] = 0.0f;
    std::memcpy(out.normal, shape.normals[i], sizeof out.normal);
    std::memcpy(out.tangent, kTangent, sizeof out.tangent);
    out.uv[0] = uv[i][0];
    out.uv[1] = uv[i][1];
    out.colour = kWhite;
  }
}

void AtlasCell(const CGrassResource& r, const S_GRASS_ELEMENT_PARAMS& p, float uv[4][2]) {
  const float columns = static_cast<float>(r.atlasColumns);
  const float rows = static_cast<float>(r.atlasRows);
  const float u0 = static_cast<float>(p.atlasColumn) / columns, u1 = static_cast<float>(p.atlasColumn + 1) / columns;
  const float v0 = static_cast<float>(p.atlasRow) / rows, v1 = static_cast<float>(p.atlasRow + 1) / rows;
  // The bottom corners take v1 because v grows downwards in the texture. Column 1 of 4 covers u
  // from 0.25 to 0.5.
  const float cells[4][2] = {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}};
  std::memcpy(uv, cells, sizeof cells);
}

// Gives the record's bytes back to the running total and zeroes them, so a repeated call subtracts
// nothing.
void ReleaseStream(S_GRASS_POOL_RECORD* record, int32_t* bytesInUse) {
  if (record->stream != nullptr) {
    record->stream->Release();
    record->stream = nullptr;
  }
  *bytesInUse -= static_cast<int32_t>(record->bytes);
  record->bytes = 0;
  record->vertexCount = 0;
}

}  // namespace

S_GRASS_POOL_RECORD* TakePoolRecord(S_GRASS_VERTEX_POOL* pool, uint32_t bytes, int32_t budget, int32_t* bytesInUse) {
  if (pool == nullptr) return nullptr;
  for (uint32_t i = 0; i < pool->count; ++i) {
    S_GRASS_POOL_RECORD* record = &pool->records[i];
    if (record->state != GRASS_POOL_FREE) continue;
    // The old stream goes before the budget test, so each free record passed makes room for the
    // next try. With a budget of 100000, 90000 in use and 25600 wanted, freeing 10000 still leaves
    // 105600; freeing 8000 more from the next record gives 97600, which fits.
    ReleaseStream(record, bytesInUse);
    if (budget < 0 || static_cast<int64_t>(*bytesInUse) + bytes <= budget) return record;
  }
  return nullptr;
}

CBlock::CBlock(IMemoryAllocator* owner, const S_GRASS_BLOCK_PARAMS& p)
    : allocator(owner),
      resource(p.resource),
      bladeScale(p.bladeScale),
      sizeX(p.sizeX),
      sizeZ(p.sizeZ),
      row(p.row),
      column(p.column),
      seed(p.seed),
      neighbourMask(p.neighbourMask),
      edgeFadeWidth(p.edgeFadeWidth),
      pool(p.pool),
      templateKind(p.templateKind),
      edgeFading(p.edgeFading) {
  refCount_ = 1;
  // Columns run along x and rows along z: column 2, row 3 with cells of 10 moves the origin by 20
  // and 30. w is kept from the origin, and BuildShared reads it.
  corner = p.origin;
  corner.x += static_cast<float>(p.column) * p.sizeX;
  corner.z += static_cast<float>(p.row) * p.sizeZ;
}

CBlock::~CBlock() { ReleaseGeometry(); }

void CBlock::Destroy() {
  // The allocator is read first because the member is gone once the destructor has run.
  IMemoryAllocator* owner = allocator;
  this->~CBlock();
  owner->Free(this);
}

void CBlock::ReleaseGeometry() {
  built = 0;
  // The stream stays with the record and its bytes stay counted until TakePoolRecord reaches the
  // record again.
  if (poolRecord != nullptr) {
    poolRecord->state = GRASS_POOL_WAITING;
    poolRecord->countdown = 1;
    poolRecord = nullptr;
  }
  for (void* array : {static_cast<void*>(bladePositions), static_cast<void*>(bladeWidthScales),
                      static_cast<void*>(bladeHeightScales)}) {
    if (array != nullptr) allocator->Free(array);
  }
  bladePositions = nullptr;
  bladeWidthScales = bladeHeightScales = nullptr;
}

void CBlock::Build(CBlock* block, GrassHeightCallback height, void* user, const S_GRASS_LEVEL* levels,
                   float viewDistance, uint32_t maxQuads, int32_t budget, int32_t* bytesInUse) {
  if (block == nullptr || block->resource == nullptr || levels == nullptr || bytesInUse == nullptr) return;
  const float V = viewDistance;
  // With fractions 0.5 and 1 and V = 100, a block at distance 60 is past level 0's reach of 50 and
  // takes level 1. A negative fraction matches at once.
  int32_t lvl = 0;
  for (int32_t i = 0; i < 2; ++i) {
    const float reach = levels[i].distanceFraction * V;
    if (reach < 0.0f || !(block->distance > reach)) {
      lvl = i;
      break;
    }
  }
  if (block->built != 0) {
    if (block->level == lvl) return;
    // The old record goes into waiting here, so a change of level needs another free record from
    // the pool.
    block->ReleaseGeometry();
  }
  block->level = lvl;

  const CGrassResource& r = *block->resource;
  const float m = std::max(block->sizeX, block->sizeZ);
  // Pulled in by half the longer cell side: fraction 0.5, V = 100 and a side of 10 give 45. If
  // that falls below 0, the unshifted distance is used.
  float d0 = levels[0].distanceFraction * V - 0.5f * m;
  if (d0 < 0.0f) d0 = levels[0].distanceFraction * V;

  uint32_t seeds[kGrassMaxElements];
  ElementSeeds(block->seed, r.elementCount, seeds);
  const float area = block->sizeX * block->sizeZ;
  uint32_t wanted = 0;
  for (uint32_t e = 0; e < r.elementCount; ++e) {
    wanted += BladeCount(r.elements[e]->params.density, levels[lvl].densityFactor, area);
  }
  // An upper bound, as the edge rule may still drop candidates. It sizes the buffer and stops the
  // blade loop from writing past it.
  const uint32_t quads = std::min({wanted, maxQuads, kGrassMaxQuads});
  block->quadCount = quads;
  if (quads == 0) return;

  const uint32_t bytes = quads * kGrassQuadBytes;
  S_GRASS_POOL_RECORD* record = TakePoolRecord(block->pool, bytes, budget, bytesInUse);
  // A null pool also ends here, since TakePoolRecord returns null for it before pool->device is
  // read.
  if (record == nullptr || block->pool->device == nullptr) return;
  record->stream = block->pool->device->CreateVertexStream(nullptr, bytes, 0);
  if (record->stream == nullptr) {
    record->state = GRASS_POOL_FREE;
    return;
  }
  void* locked = nullptr;
  record->stream->Lock(&locked);
  if (locked == nullptr) {
    record->stream->Release();
    record->stream = nullptr;
    record->state = GRASS_POOL_FREE;
    return;
  }
  *bytesInUse += static_cast<int32_t>(bytes);
  // Must equal what was just added to bytesInUse, because ReleaseStream later subtracts this
  // field.
  record->bytes = bytes;
  record->vertexCount = 4 * quads;
  record->state = GRASS_POOL_IN_USE;
  record->countdown = 0;
  block->poolRecord = record;

  auto* out = static_cast<S_GRASS_VERTEX*>(locked);
  const S_QUAD_TEMPLATE& shape = QuadTemplate(block->templateKind);
  uint32_t written = 0;
  for (uint32_t e = 0; e < r.elementCount; ++e) {
    const S_GRASS_ELEMENT_PARAMS& p = r.elements[e]->params;
    // Restarting for each element keeps one element's number of draws from moving the blades of
    // the next.
    SetBladeRandomState(seeds[e]);
    float uv[4][2];
    AtlasCell(r, p, uv);
    const uint32_t n = BladeCount(p.density, levels[lvl].densityFactor, area);
    const uint32_t n1 = BladeCount(p.density, levels[1].densityFactor, area);
    block->elementBlades[e] = 0;
    for (uint32_t k = 0; k < n && written < quads; ++k) {
      // Both levels start from the same seeds, so the first n1 candidates have the same roots at
      // either level. The ones beyond exist only at level 0 and get the nearer distance d0: with n
      // = 80 and n1 = 20, that is candidates 20 to 79.
      const float fade = (lvl == 0 && k >= n1) ? d0 : V;
      float rx, rz;
      S_BLADE_SCALE scale;
      // A dropped candidate is not replaced and takes no size draws; its quad place goes to the
      // next kept one.
      if (!NextBladeRoot(*block, k, p, &rx, &rz, &scale)) continue;
      const S_VECTOR4 root = BladeRoot(*block, rx, rz, height, user);
      // Width must be drawn before height. A minimum of 4, a range of 2 and a draw of 0.5 give 5,
      // so a half width of 2.5 at scale 1.
      const float halfWidth = (NextBladeUnit() * p.widthRange + p.widthMin) * block->bladeScale * 0.5f * scale.width;
      const float bladeHeight = (NextBladeUnit() * p.heightRange + p.heightMin) * block->bladeScale * scale.height;
      WriteQuad(out + 4 * written, root, fade, halfWidth, bladeHeight, uv, shape);
      ++written;
      ++block->elementBlades[e];
    }
  }
  record->stream->Unlock();
  // The buffer may be longer than what was filled; only the first quadCount quads hold blades.
  block->quadCount = written;
  block->built = 1;
}

// Uses the seeds and draw order of Build at a fixed density factor of 1, with no level or pool. A
// built block is left as it is.
void CBlock::BuildShared(CBlock* block, GrassHeightCallback height, void* user, uint32_t maxQuads) {
  if (block == nullptr || block->resource == nullptr || block->built != 0) return;
  const CGrassResource& r = *block->resource;
  uint32_t seeds[kGrassMaxElements];
  ElementSeeds(block->seed, r.elementCount, seeds);
  const float area = block->sizeX * block->sizeZ;
  uint32_t wanted = 0;
  for (uint32_t e = 0; e < r.elementCount; ++e) wanted += BladeCount(r.elements[e]->params.density, 1.0f, area);
  const uint32_t quads = std::min({wanted, maxQuads, kGrassMaxQuads});
  block->quadCount = quads;
  if (quads == 0) return;
  IMemoryAllocator* a = block->allocator;
  block->bladePositions = static_cast<S_VECTOR4*>(a->AllocAligned(quads * sizeof(S_VECTOR4), 16, kNatureAllocTag));
  block->bladeWidthScales = static_cast<float*>(a->Alloc(quads * sizeof(float), kNatureAllocTag));
  block->bladeHeightScales = static_cast<float*>(a->Alloc(quads * sizeof(float), kNatureAllocTag));
  if (block->bladePositions == nullptr || block->bladeWidthScales == nullptr || block->bladeHeightScales == nullptr) {
    // ReleaseGeometry skips null arrays, so it also cleans up when only some of the three
    // allocations succeeded.
    block->ReleaseGeometry();
    block->quadCount = 0;
    return;
  }
  uint32_t written = 0;
  for (uint32_t e = 0; e < r.elementCount; ++e) {
    const S_GRASS_ELEMENT_PARAMS& p = r.elements[e]->params;
    SetBladeRandomState(seeds[e]);
    const uint32_t n = BladeCount(p.density, 1.0f, area);
    block->elementBlades[e] = 0;
    for (uint32_t k = 0; k < n && written < quads; ++k) {
      float rx, rz;
      S_BLADE_SCALE scale;
      if (!NextBladeRoot(*block, k, p, &rx, &rz, &scale)) continue;
      S_VECTOR4 root = BladeRoot(*block, rx, rz, height, user);
      // BladeRoot leaves w at 0, so it is set here from the w the corner took from the scene's
      // origin.
      root.w = block->corner.w + 1.0f;
      // The sizes are the outside renderer's; the two draws keep the
      // sequence the vertex builder has.
      StepBladeRandom();
      StepBladeRandom();
      block->bladePositions[written] = root;
      block->bladeWidthScales[written] = scale.width;
      block->bladeHeightScales[written] = scale.height;
      ++written;
      ++block->elementBlades[e];
    }
  }
  block->quadCount = written;
  block->built = 1;
}

}  // namespace hxgl::grass
