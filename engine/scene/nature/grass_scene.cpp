// The grass scene.
//
//   1. Construction, set-up and release
//   2. Heights and cell kinds
//   3. The camera and the corner table
//   4. The update: cell range, candidates, blocks, sorting, building

#include "engine/scene/nature/grass_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/math/matrix_product.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/nature/grass_block.h"
#include "engine/scene/nature/nature_alloc.h"

namespace hxgl::grass {

namespace {

// Fills a grid of grass cells with blocks of blades around the camera. Setup makes the maps and,
// for an unshared scene, the pool and streams; Update does no cell work until the kind and visited
// maps exist. SetCamera derives frustum planes relative to the field's origin and marks the scene
// dirty. Update then picks the visible cells, drops blocks whose cell is no longer wanted, creates
// the new ones, sorts by distance and hands the blocks to the builder nearest first. The visited
// map links these steps: a set mark means a wanted cell that has no block yet.
constexpr uint32_t kBlockArrayStep = 64;

// Per plane and axis: 1 when the box's maximum is the corner farthest
// inside the plane (the normal's component is negative). Rebuilt by every
// SetCamera; one table for the process.
uint8_t g_cornerTable[6][3];

// The planes in the order the cell test tries them.
constexpr int32_t kCellPlaneOrder[6] = {FRUSTUM_LEFT, FRUSTUM_RIGHT, FRUSTUM_NEAR,
                                        FRUSTUM_FAR,  FRUSTUM_BOTTOM, FRUSTUM_TOP};

// trunc(v) clamped to 0 .. limit (NaN: 0).
uint32_t ClampedCell(float v, uint32_t limit) {
  // The negated test also catches NaN, which fails every comparison.
  if (!(v > 0.0f)) return 0;
  // Tested before the cast because converting a float beyond the uint32_t range is undefined.
  if (v >= static_cast<float>(limit)) return limit;
  // The float form of a large limit may round up, so a value below it can still truncate to more
  // than the limit.
  return std::min(static_cast<uint32_t>(v), limit);
}

// Heights are stored in steps of 100 units, truncated toward zero: 1234 becomes 12, which
// CellVisible reads back as 1200. The range test keeps the int32_t cast defined and turns NaN into
// 0.
int16_t HeightWord(float h) {
  const float v = h / 100.0f;
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

template <typename T>
T* AllocZeroedArray(IMemoryAllocator* a, uint32_t count) {
  return static_cast<T*>(a->AllocZeroed(count * static_cast<uint32_t>(sizeof(T)), kNatureAllocTag));
}

// Clearing the pointer lets Setup and ReleaseResources run repeatedly without freeing an array
// twice.
template <typename T>
void FreeArray(IMemoryAllocator* a, T** p) {
  if (*p != nullptr) a->Free(*p);
  *p = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- records ---

uint32_t GrassBlockSeed(uint32_t seedBase, uint32_t cell) {
  // Single precision, as the cell index has always been scaled.
  const float t = static_cast<float>(cell) * 0.36243605613708496f;
  // The fraction is below 1, so the product stays below 100000000 and fits the cast. Cell 0 yields
  // seedBase itself; cell 3 gives about 1.0873, hence roughly 8730800 added to the base. The sum
  // may wrap, which is well defined for unsigned values.
  const float fraction = (t - std::trunc(t)) * 100000000.0f;
  return seedBase + static_cast<uint32_t>(fraction);
}

// Each quad is two triangles sharing the edge from its first to its fourth vertex, both wound the
// same way round. Quad 1 starts at vertex 4 and gives 4, 6, 7 and 7, 5, 4.
void BuildGrassQuadIndices(uint16_t out[kGrassMaxQuads * 6]) {
  for (uint32_t q = 0; q < kGrassMaxQuads; ++q) {
    const auto v = static_cast<uint16_t>(4 * q);
    uint16_t* i = out + 6 * q;
    i[0] = v;
    i[1] = static_cast<uint16_t>(v + 2);
    i[2] = static_cast<uint16_t>(v + 3);
    i[3] = static_cast<uint16_t>(v + 3);
    i[4] = static_cast<uint16_t>(v + 1);
    i[5] = v;
  }
}

// The second number of each element is its byte offset. The elements are packed without gaps, and
// the four colour bytes at 60 end the 64-byte stride, so a change of one type moves every later
// offset.
const S_DX9_GD_VERTEX_ELEMENT* GrassVertexElements() {
  // Type codes: 0 float1, 1 float2, 2 float3, 13 four bytes normalised.
  // Usages: 0 position, 1 blend weight, 3 normal, 4 point size, 5 texture
  // coordinate, 6 tangent, 10 colour.
  static const S_DX9_GD_VERTEX_ELEMENT elements[kGrassVertexElementCount] = {
      {0, 0, 2, 0, 0, 0},  {0, 12, 0, 0, 1, 0}, {0, 16, 2, 0, 4, 0}, {0, 28, 2, 0, 3, 0},
      {0, 40, 2, 0, 6, 0}, {0, 52, 1, 0, 5, 0}, {0, 60, 13, 0, 10, 0}};
  return elements;
}

// ------------------------------------------------ 1. construction, release ---

CScene::CScene(const S_GRASS_SCENE_PARAMS& p)
    : worldWidth(p.widthFactor * p.unitScale * 100.0f),
      worldDepth(p.depthFactor * p.unitScale * 100.0f),
      bladeScale(p.unitScale * 100.0f),
      viewDistance(p.viewDistance),
      rows(p.rows),
      columns(p.columns),
      maxBlocks(p.maxBlocks),
      budget(static_cast<int32_t>(p.budget)),
      shared(p.shared) {
  refCount_ = 1;
}

CScene::~CScene() {
  ReleaseResources();
  // ReleaseResources has already emptied the array, so this call finds nothing left to release.
  ReleaseBlocks();
}

void CScene::Destroy() {
  // Read before the destructor runs, because the member may not be used afterwards.
  IMemoryAllocator* owner = allocator != nullptr ? allocator : GetSystemAllocator();
  this->~CScene();
  owner->Free(this);
}

// May be called again: the old arrays are freed before new ones are made. If a map cannot be made,
// its pointer stays null, and Update and SetCellKind test for that.
bool CScene::Setup(CDX9GraphicsDevice* device) {
  // Chosen once and then kept, so that later frees go to the allocator the arrays came from.
  if (bufferAllocator == nullptr) bufferAllocator = allocator != nullptr ? allocator : GetSystemAllocator();
  IMemoryAllocator* a = bufferAllocator;
  maxQuads = kGrassMaxQuads;
  if (shared == 0) {
    ReleaseBlocks();
    ReleasePool();
    if (device == nullptr) return false;
    declaration = device->CreateVertexDeclaration(GrassVertexElements(), kGrassVertexElementCount);
    uint16_t quadIndices[kGrassMaxQuads * 6];
    BuildGrassQuadIndices(quadIndices);
    indices = device->CreateIndexStream(0, quadIndices, kGrassIndexBytes, 1, 0);
    // At least one record is requested, so a scene with no blocks does not ask for zero bytes.
    poolRecords = AllocZeroedArray<S_GRASS_POOL_RECORD>(a, std::max(maxBlocks, 1u));
    if (declaration == nullptr || indices == nullptr || poolRecords == nullptr) {
      // The pool's count is still 0 here, so no record's stream is visited; only what was made
      // above is released.
      ReleasePool();
      return false;
    }
    bytesInUse += static_cast<int32_t>(kGrassIndexBytes);
    for (uint32_t i = 0; i < maxBlocks; ++i) poolRecords[i].state = GRASS_POOL_FREE;
    pool = {poolRecords, maxBlocks, device};
  }
  FreeArray(a, &picks);
  FreeArray(a, &visitedMap);
  FreeArray(a, &kindMap);
  FreeArray(a, &heightMap);
  const uint32_t cells = Cells();
  // The division detects a wrapped product: 65536 rows of 65537 columns wrap to 65536 cells, and
  // 65536 / 65537 is 0, not 65536. The zero test comes first and also prevents a division by zero
  // columns.
  if (cells == 0 || cells / columns != rows) return false;
  visitedMap = AllocZeroedArray<uint8_t>(a, cells);
  if (visitedMap == nullptr) return false;
  kindMap = AllocZeroedArray<uint8_t>(a, cells);
  if (kindMap == nullptr) return false;
  // Without a height map every ground reads as 0.
  if (fixedHeights == 0) heightMap = AllocZeroedArray<int16_t>(a, cells);
  // Without it keep-nearest makes every candidate's block and drops the
  // farthest afterwards: the same blocks, more slowly.
  picks = AllocZeroedArray<S_GRASS_PICK>(a, maxBlocks + kGrassMaxCandidates);
  return true;
}

// Releases the streams before the record array that holds their pointers. Setup also uses it to
// undo a partly made pool.
void CScene::ReleasePool() {
  if (poolRecords != nullptr) {
    for (uint32_t i = 0; i < pool.count; ++i) ReleaseAndClear(&poolRecords[i].stream);
    bufferAllocator->Free(poolRecords);
    poolRecords = nullptr;
  }
  // The pool points into the record array just freed, so it is emptied along with it.
  pool = {};
  if (declaration != nullptr) declaration->Release();
  declaration = nullptr;
  ReleaseAndClear(&indices);
  // Every buffer the budget counted is gone.
  bytesInUse = 0;
}

void CScene::ReleaseBlocks() {
  for (uint32_t i = 0; i < blockCount; ++i) blocks[i]->Release();
  if (blocks != nullptr) bufferAllocator->Free(blocks);
  blocks = nullptr;
  // With the capacity back at 0, the next CreateBlock starts a new array.
  blockCount = blockCapacity = 0;
}

void CScene::ReleaseResources() {
  // The blocks first: releasing one hands its pool record back.
  ReleaseBlocks();
  if (shared == 0) ReleasePool();
  // A null buffer allocator means Setup has never run, so there are no arrays to free.
  if (bufferAllocator != nullptr) {
    FreeArray(bufferAllocator, &kindMap);
    FreeArray(bufferAllocator, &heightMap);
    FreeArray(bufferAllocator, &visitedMap);
    FreeArray(bufferAllocator, &picks);
  }
  // Resources go last because the blocks were created with pointers to them.
  for (CGrassResource*& r : resources) ReleaseAndClear(&r);
}

// ------------------------------------------------- 2. heights, cell kinds ---

void CScene::SampleHeights() {
  if (heightMap == nullptr) return;
  const float w = CellWidth(), d = CellDepth();
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      int16_t h = 0;
      // Without a callback every cell is still written, as 0, which removes heights sampled
      // earlier.
      if (heightCallback != nullptr) {
        // The centre is in world coordinates: with cells 200 wide and the origin at 1000, column 3
        // samples x = 3.5 * 200 + 1000 = 1700.
        const float x = (static_cast<float>(c) + 0.5f) * w + origin.x;
        const float z = (static_cast<float>(r) + 0.5f) * d + origin.z;
        h = HeightWord(heightCallback(x, z, heightUser));
      }
      heightMap[r * columns + c] = h;
    }
  }
}

// The id is stored unchecked; ResourceOfKind later reads an unknown one as no grass. The dirty
// flag is not touched, so the cells are reconsidered only once it is set again, as SetCamera does.
bool CScene::SetCellKind(uint32_t row, uint32_t column, uint8_t id) {
  if (kindMap == nullptr || row >= rows || column >= columns) return false;
  kindMap[row * columns + column] = id;
  return true;
}

CGrassResource* CScene::ResourceOfKind(uint32_t kind) const {
  // Kind 1 maps to slot 30 and kind 31 to slot 0. Kind 0 would map to slot 31, but it is reserved
  // for bare ground.
  if (kind == 0 || kind >= kGrassResourceSlots) return nullptr;
  return resources[GrassSlotOfId(kind)];
}

// --------------------------------------------- 3. camera and corner table ---

void CScene::SetCamera(const CCamera* source) {
  if (source == nullptr) return;
  camera.params = source->params;
  camera.viewDirty = 1;
  camera.projectionDirty = 1;
  // The view distance can only shorten the far plane: 3000 replaces 10000, while 0 or less leaves
  // the camera's own value.
  if (viewDistance > 0.0f && viewDistance < camera.params.farPlane) camera.params.farPlane = viewDistance;
  const S_VECTOR4 eye = camera.params.eye, target = camera.params.target;
  // With the origin subtracted, the planes are in field coordinates where cell (0, 0) starts at 0.
  // CellVisible and the cell range in Update rely on this.
  Vec4SubInPlace(&camera.params.eye, &origin);
  Vec4SubInPlace(&camera.params.target, &origin);
  camera.UpdateView();
  camera.UpdateProjection();
  MatrixProduct(&camera.params.viewProjection, &camera.params.view, &camera.params.projection);
  ExtractFrustumPlanes(&camera.params.viewProjection, &frustum);
  frustum.PrepareSignBits();
  for (int p = 0; p < 6; ++p) {
    for (int j = 0; j < 3; ++j) g_cornerTable[p][j] = frustum.signs[p][j] != 0 ? 1 : 0;
  }
  // The eye returns to world coordinates because EyeDistance compares it with block corners that
  // include the origin.
  camera.params.eye = eye;
  camera.params.target = target;
  camera.UpdateView();
  camera.UpdateProjection();
  MatrixProduct(&camera.params.viewProjection, &camera.params.view, &camera.params.projection);
  dirty = 1;
}

// Tests the cell's box, from the ground to the top of its tallest blade, against the six planes.
// Cells without a resource are refused here, so they never become candidates.
bool CScene::CellVisible(uint32_t row, uint32_t column) const {
  const uint32_t cell = row * columns + column;
  const CGrassResource* r = ResourceOfKind(kindMap[cell]);
  if (r == nullptr) return false;
  float bottom, top;
  if (fixedHeights != 0) {
    bottom = fixedBottom;
    top = fixedTop + r->tallest;
  } else {
    bottom = heightMap != nullptr ? static_cast<float>(heightMap[cell]) * 100.0f : 0.0f;
    top = bottom + r->tallest;
  }
  const float w = CellWidth(), d = CellDepth();
  const float lo[3] = {static_cast<float>(column) * w, bottom, static_cast<float>(row) * d};
  const float hi[3] = {static_cast<float>(column + 1) * w, top, static_cast<float>(row + 1) * d};
  for (int32_t p : kCellPlaneOrder) {
    const S_VECTOR4& n = frustum.planes[p];
    const float x = g_cornerTable[p][0] != 0 ? hi[0] : lo[0];
    const float y = g_cornerTable[p][1] != 0 ? hi[1] : lo[1];
    const float z = g_cornerTable[p][2] != 0 ? hi[2] : lo[2];
    // Inside is negative. If even the corner farthest inside a plane is not negative, the whole
    // box is outside. For a plane x - 100, a box from 50 to 150 tests 50 and passes with -50,
    // while one from 150 to 250 gives 50 and is rejected. A box near a frustum corner may pass
    // without being visible.
    if (!(n.x * x + n.y * y + n.z * z + n.w < 0.0f)) return false;
  }
  return true;
}

// A bare neighbour sets no bit, the same grass sets the grass bit, and another grass sets both.
// For a cell of kind 3 with kind 3 to the north, 5 to the east, bare ground to the south and the
// grid's edge to the west, the mask holds grass north, east and west, plus other east.
uint32_t CScene::NeighbourMask(uint32_t row, uint32_t column) const {
  if (edgeFading == 0) return 0;
  const uint32_t own = kindMap[row * columns + column];
  struct Step {
    int32_t dr, dc;
    uint32_t grass, other;
  } steps[4] = {{-1, 0, GRASS_NEIGHBOUR_NORTH, GRASS_OTHER_NORTH},
                {1, 0, GRASS_NEIGHBOUR_SOUTH, GRASS_OTHER_SOUTH},
                {0, -1, GRASS_NEIGHBOUR_WEST, GRASS_OTHER_WEST},
                {0, 1, GRASS_NEIGHBOUR_EAST, GRASS_OTHER_EAST}};
  uint32_t mask = 0;
  for (const Step& s : steps) {
    // Signed 64-bit arithmetic makes row 0 minus 1 a plain -1 instead of a huge unsigned row.
    const int64_t r = static_cast<int64_t>(row) + s.dr, c = static_cast<int64_t>(column) + s.dc;
    if (r < 0 || c < 0 || r >= rows || c >= columns) {
      // Outside the grid counts as the same grass, so the edge of the field is not treated as a
      // border.
      mask |= s.grass;
      continue;
    }
    const uint32_t kind = kindMap[r * columns + c];
    if (ResourceOfKind(kind) == nullptr) continue;
    mask |= s.grass;
    if (kind != own) mask |= s.other;
  }
  return mask;
}

// ------------------------------------------------------------- 4. update ---

void CScene::CreateBlock(uint32_t cell) {
  // Reverses row * columns + column: with 10 columns, cell 37 is row 3, column 7.
  const uint32_t row = cell / columns, column = cell % columns;
  CGrassResource* r = ResourceOfKind(kindMap[cell]);
  if (r == nullptr) return;
  if (blockCount == blockCapacity) {
    const uint32_t capacity = blockCapacity + kBlockArrayStep;
    const uint32_t bytes = capacity * static_cast<uint32_t>(sizeof(CBlock*));
    void* grown = blocks == nullptr ? bufferAllocator->Alloc(bytes, kNatureAllocTag)
                                    : bufferAllocator->Realloc(blocks, bytes, kNatureAllocTag);
    // The array pointer and capacity change only after success. On failure the cell simply gets no
    // block in this update.
    if (grown == nullptr) return;
    blocks = static_cast<CBlock**>(grown);
    blockCapacity = capacity;
  }
  void* memory = bufferAllocator->AllocAligned(sizeof(CBlock), alignof(CBlock), kNatureAllocTag);
  if (memory == nullptr) return;
  S_GRASS_BLOCK_PARAMS p{};
  p.resource = r;
  p.origin = origin;
  p.bladeScale = bladeScale;
  p.sizeX = CellWidth();
  p.sizeZ = CellDepth();
  p.row = row;
  p.column = column;
  // The seed depends only on the base and the cell, so a cell that leaves and returns gets the
  // same seed again.
  p.seed = GrassBlockSeed(seedBase, cell);
  p.neighbourMask = NeighbourMask(row, column);
  p.edgeFadeWidth = edgeFadeWidth;
  p.pool = &pool;
  p.templateKind = templateKind;
  p.edgeFading = edgeFading;
  blocks[blockCount++] = new (memory) CBlock(bufferAllocator, p);
}

// Closes the gap without changing the order of the rest. The next block moves into index i, so a
// caller walking the array must not advance after a removal.
void CScene::RemoveBlock(uint32_t i) {
  CBlock* gone = blocks[i];
  std::memmove(blocks + i, blocks + i + 1, (blockCount - i - 1) * sizeof(CBlock*));
  --blockCount;
  gone->Release();
}

// Horizontal distance from the eye to the centre of a cell; height is ignored. Corner (0, 0), size
// 200 by 200 and an eye at x 400, z 500 give differences of -300 and -400, hence 500.
float CScene::EyeDistance(float cornerX, float cornerZ, float sizeX, float sizeZ) const {
  const float dx = cornerX + 0.5f * sizeX - camera.params.eye.x;
  const float dz = cornerZ + 0.5f * sizeZ - camera.params.eye.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The blocks that creating a block for every candidate, sorting by distance
// and releasing the farthest would leave, without making the blocks that
// would be released at once: the existing blocks and the candidates are
// ranked together (ties in block-array order, then candidate order) and
// only the candidates among the nearest get a block.
void CScene::KeepNearest(const uint32_t* candidates, uint32_t candidateCount) {
  const float w = CellWidth(), d = CellDepth();
  uint32_t n = 0;
  for (uint32_t i = 0; i < blockCount; ++i) {
    CBlock* b = blocks[i];
    picks[n] = {EyeDistance(b->corner.x, b->corner.z, b->sizeX, b->sizeZ), n, 0, b};
    ++n;
  }
  for (uint32_t k = 0; k < candidateCount; ++k) {
    const uint32_t cell = candidates[k];
    // A cleared mark means an existing block already covers this cell and was ranked above.
    if (visitedMap[cell] == 0) continue;
    // The corner as a block computes it.
    const float x = origin.x + static_cast<float>(cell % columns) * w;
    const float z = origin.z + static_cast<float>(cell / columns) * d;
    picks[n] = {EyeDistance(x, z, w, d), n, cell, nullptr};
    ++n;
  }
  const uint32_t keep = std::min(n, maxBlocks);
  // Only the nearest entries need sorting. Partial sorting does not preserve the order of equal
  // elements, so the order number settles ties.
  std::partial_sort(picks, picks + keep, picks + n, [](const S_GRASS_PICK& a, const S_GRASS_PICK& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.order < b.order);
  });
  for (uint32_t i = keep; i < n; ++i) {
    if (picks[i].block != nullptr) picks[i].block->Release();
  }
  blockCount = 0;
  for (uint32_t i = 0; i < keep; ++i) {
    if (picks[i].block != nullptr) {
      blocks[blockCount++] = picks[i].block;
    } else {
      CreateBlock(picks[i].cell);
    }
  }
}

void CScene::Update() {
  if (shared == 0) {
    // Runs before the dirty test, so waiting records count down on every call, even when the
    // camera has not changed. A countdown of 2 frees the record on the second call.
    for (uint32_t i = 0; i < pool.count; ++i) {
      S_GRASS_POOL_RECORD& record = poolRecords[i];
      if (record.state != GRASS_POOL_WAITING) continue;
      if (--record.countdown <= 0) {
        record.state = GRASS_POOL_FREE;
        record.countdown = 0;
      }
    }
  }
  if (dirty == 0 || kindMap == nullptr || visitedMap == nullptr) return;

  uint32_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
  S_CE_AABB box;
  // If no box can be made, all ranges stay empty: no cell is wanted and every existing block is
  // removed below.
  if (frustum.GetBox(&box)) {
    const float w = CellWidth(), d = CellDepth();
    firstColumn = ClampedCell(box.min.x / w, columns);
    // The last column is exclusive, hence the added 1. With cells 200 wide, a box from 450 to 1010
    // gives first 2 and last 6, so columns 2 to 5 are tested.
    lastColumn = ClampedCell(box.max.x / w + 1.0f, columns);
    firstRow = ClampedCell(box.min.z / d, rows);
    lastRow = ClampedCell(box.max.z / d + 1.0f, rows);
  }
  std::memset(visitedMap, 0, Cells());
  uint32_t candidates[kGrassMaxCandidates];
  uint32_t candidateCount = 0;
  // Once the candidate array is full the scan stops, so row and column order, not distance,
  // decides which cells are considered.
  for (uint32_t r = firstRow; r < lastRow && candidateCount < kGrassMaxCandidates; ++r) {
    for (uint32_t c = firstColumn; c < lastColumn && candidateCount < kGrassMaxCandidates; ++c) {
      if (!CellVisible(r, c)) continue;
      const uint32_t cell = r * columns + c;
      visitedMap[cell] = 1;
      candidates[candidateCount++] = cell;
    }
  }

  // Blocks whose cell is still wanted stay; their cells leave the
  // candidates (the visited mark is cleared).
  for (uint32_t i = 0; i < blockCount;) {
    const uint32_t cell = blocks[i]->row * columns + blocks[i]->column;
    if (visitedMap[cell] == 0) {
      RemoveBlock(i);
    } else {
      visitedMap[cell] = 0;
      ++i;
    }
  }
  // The scratch array has room for the maximum number of blocks plus the candidates, so ranking is
  // used only while the existing blocks fit that maximum.
  if (keepNearest != 0 && picks != nullptr && blockCount <= maxBlocks) {
    KeepNearest(candidates, candidateCount);
  } else {
    for (uint32_t k = 0; k < candidateCount; ++k) {
      const uint32_t cell = candidates[k];
      if (visitedMap[cell] == 0) continue;
      // Without keep-nearest, candidates are taken in scan order until the maximum is reached.
      // With it, all are created here and the surplus is released after sorting.
      if (keepNearest == 0 && blockCount >= maxBlocks) break;
      CreateBlock(cell);
    }
  }

  // Distances of kept blocks are recomputed too, since the eye may have moved.
  for (uint32_t i = 0; i < blockCount; ++i) {
    CBlock* b = blocks[i];
    b->distance = EyeDistance(b->corner.x, b->corner.z, b->sizeX, b->sizeZ);
  }
  // A stable sort keeps equally distant blocks in their previous order.
  std::stable_sort(blocks, blocks + blockCount, [](const CBlock* a, const CBlock* b) { return a->distance < b->distance; });
  if (keepNearest != 0) {
    while (blockCount > maxBlocks) blocks[--blockCount]->Release();
  }
  // All builds share one byte count, so the nearest blocks come to the budget first.
  for (uint32_t i = 0; i < blockCount; ++i) {
    if (shared != 0) {
      CBlock::BuildShared(blocks[i], heightCallback, heightUser, maxQuads);
    } else {
      CBlock::Build(blocks[i], heightCallback, heightUser, levels, viewDistance, maxQuads, budget, &bytesInUse);
    }
  }
  dirty = 0;
}

}  // namespace hxgl::grass
