/*
 * Owns one stage's grid of cells, bit maps, wall index and occluder pair, and answers position
 * queries against them. ResetStageLayout takes an arena from the program heap and builds the fixed
 * parts in it; the cells are allocated later from the same arena, and ReleaseStageLayout hands
 * everything back in reverse. Point queries turn coordinates into a cell index, fetch the cell or
 * a constant default, and choose between its two values by the side of a diagonal. Several queries
 * take no layout and use the active one from GetCurStageSetSlot0, with a fixed answer when there
 * is none.
 */
#include "game/stage/stage_layout.h"

// Sections: life cycle, cell lookups, areas and maps, occlusion.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/collision/pairs/geometry_records.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "engine/scene/occluder.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_walls.h"

using hxgl::S_VECTOR4;

namespace {

// The cell that stands in for every place off the grid and fills a new grid: all zero except
// wallShape, where -1 is kept apart from shape 0.
constexpr StageCell MakeDefaultCell() {
  StageCell cell{};
  cell.wallShape = -1;
  return cell;
}
constexpr StageCell kDefaultStageCell = MakeDefaultCell();

// The header is raw bytes, so the word is copied out rather than read through a cast pointer,
// which would need alignment. The layout must not be null; callers test it first.
uint32_t HeaderWord(const StageLayout* layout, uint32_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, layout->header + offset, sizeof(value));
  return value;
}

uint16_t HeaderHalf(const StageLayout* layout, uint32_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, layout->header + offset, sizeof(value));
  return value;
}

void FreeToArena(StageLayout* layout, void* pointer) {
  if (pointer != nullptr) layout->allocator.Free(pointer);
}

// The cell holding a point: both coordinates clamped to 0..255 first.
const StageCell& CellAtPoint(const StageLayout* layout, const S_VECTOR4* point, int32_t* outX, int32_t* outZ) {
  *outX = StageCellIndexOf(point->x);
  *outZ = StageCellIndexOf(point->z);
  // The clamp is to 0..255 and not to the layout's own size, so a point past the edge of a smaller
  // grid gets the default cell, not the nearest border cell.
  return GetStageCell(layout, *outX, *outZ);
}

// The clamp applies to the combined bit number, not to each coordinate. With side 256, z = 1 and x
// = -1 give bit 255, the last square of row 0, while z = -1 and x = 0 give bit 0. The 64-bit
// product keeps large square numbers from overflowing before the clamp.
bool TestMapBit(const uint8_t* map, uint32_t side, int32_t zSquare, int32_t xSquare) {
  const uint32_t bits = side * side;
  const int64_t wanted = static_cast<int64_t>(zSquare) * side + xSquare;
  const uint32_t bit = static_cast<uint32_t>(std::clamp<int64_t>(wanted, 0, bits - 1));
  return (map[bit / 8] >> (bit % 8) & 1u) != 0;
}

bool TestActiveMapBit(uint32_t offset, uint32_t side, int32_t zSquare, int32_t xSquare) {
  const StageLayout* layout = GetCurStageSetSlot0();
  if (layout == nullptr || layout->bitMaps == nullptr) return false;
  return TestMapBit(layout->bitMaps + offset, side, zSquare, xSquare);
}

// Set B contains set A, so a class that passes A passes B as well.
bool InClassSetA(int32_t value) { return value == 3 || value == 7 || value == 15; }
bool InClassSetB(int32_t value) { return InClassSetA(value) || value == 13 || value == 14; }

}  // namespace

// --- life cycle ---

StageLayout::~StageLayout() {
  ReleaseStageLayout(this);
  // ReleaseStageLayout detaches only when it holds an arena; this call covers a layout that holds
  // none.
  allocator.Detach();
}

// Pointers are overwritten without being freed, so this is for a layout that owns nothing yet; one
// in use has to go through ReleaseStageLayout first. The allocator is not touched.
void InitStageLayout(StageLayout* layout) {
  if (layout == nullptr) return;
  layout->arena = nullptr;
  layout->stageNumber = -1;
  layout->wallIndex = nullptr;
  layout->occluders = nullptr;
  layout->bitMaps = nullptr;
  layout->soundPoints = nullptr;
  layout->soundLines = nullptr;
  layout->cells = nullptr;
  std::memset(layout->header, 0, sizeof(layout->header));
  std::memset(layout->areaRecords, 0, sizeof(layout->areaRecords));
  std::memset(layout->areaSettings, 0, sizeof(layout->areaSettings));
}

uint8_t* AllocateLayoutBitMaps(hxgl::IMemoryAllocator* allocator) {
  if (allocator == nullptr) return nullptr;
  auto* block = static_cast<uint8_t*>(allocator->AllocAligned(kStageBitMapBytes, 16, kGameWorkTag));
  if (block != nullptr) std::memset(block, 0, kStageBitMapBytes);
  return block;
}

void ReleaseBitMapRecord(hxgl::IMemoryAllocator* allocator, uint8_t** holder) {
  if (holder == nullptr || *holder == nullptr) return;
  std::memset(*holder, 0, kStageBitMapBytes);
  // Without an allocator the zeroed block is only let go, and freeing it stays with whoever made
  // it.
  if (allocator != nullptr) allocator->Free(*holder);
  *holder = nullptr;
}

bool CopyLayoutBitMaps(uint8_t* block, const uint8_t* image, uint32_t imageSize) {
  struct MapPlace {
    uint32_t offsetWord;  // where the image keeps the map's offset
    uint32_t blockOffset;
    uint32_t bytes;
  };
  constexpr MapPlace kPlaces[3] = {{4, kStageBitMap0Offset, kStageBitMap0Bytes},
                                   {12, kStageBitMap1Offset, kStageBitMapFineBytes},
                                   {20, kStageBitMap2Offset, kStageBitMapFineBytes}};
  // The last offset word starts at byte 20 and takes 4 bytes, so 24 is the smallest image whose
  // three offsets can be read.
  if (block == nullptr || image == nullptr || imageSize < 24) return false;
  uint32_t offsets[3] = {};
  for (uint32_t i = 0; i < 3; ++i) {
    // The offset is compared with the image size before being subtracted from it, so the remaining
    // length cannot wrap around to a huge value and let a map run past the image.
    std::memcpy(&offsets[i], image + kPlaces[i].offsetWord, sizeof(offsets[i]));
    // Every map is checked before any is copied, so a bad image leaves the
    // maps as they were.
    if (offsets[i] > imageSize || kPlaces[i].bytes > imageSize - offsets[i]) return false;
  }
  for (uint32_t i = 0; i < 3; ++i) {
    std::memcpy(block + kPlaces[i].blockOffset, image + offsets[i], kPlaces[i].bytes);
  }
  return true;
}

// Either every fixed part exists on return or the layout is empty again. Whatever it held before
// is released first, so earlier pointers into it are dead even when this fails.
bool ResetStageLayout(StageLayout* layout) {
  if (layout == nullptr) return false;
  ReleaseStageLayout(layout);
  void* arena = TakeArenaOnProgramHeap(&layout->allocator, kStageLayoutArenaBytes);
  if (arena == nullptr) return false;
  layout->arena = arena;
  // The arena gives raw memory, so the object is constructed in place before InitStageWallIndex
  // sets it up.
  if (void* block = layout->allocator.AllocAligned(sizeof(StageWallIndex), 16, kGameWorkTag)) {
    layout->wallIndex = new (block) StageWallIndex;
    InitStageWallIndex(layout->wallIndex);
  }
  if (void* block = layout->allocator.AllocAligned(sizeof(StageOccluderPair), 16, kGameWorkTag)) {
    layout->occluders = new (block) StageOccluderPair;
    (void)CreateLayoutOccluders(layout->occluders, &layout->allocator);
  }
  layout->bitMaps = AllocateLayoutBitMaps(&layout->allocator);
  // The result of CreateLayoutOccluders was dropped above, so both occluders are tested here along
  // with the blocks that hold them.
  const bool complete = layout->wallIndex != nullptr && layout->occluders != nullptr &&
                        layout->occluders->occluders[0] != nullptr && layout->occluders->occluders[1] != nullptr &&
                        layout->bitMaps != nullptr;
  if (!complete) ReleaseStageLayout(layout);
  return complete;
}

void ClearLayoutBitMaps(StageLayout* layout) {
  if (layout == nullptr || layout->bitMaps == nullptr) return;
  std::memset(layout->bitMaps + kStageBitMap0Offset, 0, kStageBitMap0Bytes);
  std::memset(layout->bitMaps + kStageBitMap1Offset, 0, kStageBitMapFineBytes);
  std::memset(layout->bitMaps + kStageBitMap2Offset, 0, kStageBitMapFineBytes);
}

// Drops the contents of a stage but keeps the arena, the wall index object, the occluders and the
// bit map block for the next one. The header keeps its old cell and sound point counts, so a
// reader has to test the pointers before relying on them, as GetStageCell does.
void ClearStageLayout(StageLayout* layout) {
  if (layout == nullptr) return;
  ClearLayoutBitMaps(layout);
  EmptyStageWallIndex(layout->wallIndex);
  FreeToArena(layout, layout->soundPoints);
  FreeToArena(layout, layout->soundLines);
  FreeToArena(layout, layout->cells);
  layout->soundPoints = nullptr;
  layout->soundLines = nullptr;
  layout->cells = nullptr;
}

// Each pointer is cleared as its block is freed, so a second call finds nothing to do. That lets
// both ResetStageLayout and the destructor call it whatever state the layout is in.
void ReleaseStageLayout(StageLayout* layout) {
  if (layout == nullptr) return;
  ClearStageLayout(layout);
  ReleaseBitMapRecord(&layout->allocator, &layout->bitMaps);
  if (StageOccluderPair* pair = layout->occluders) {
    ReleaseLayoutOccluders(pair);
    // The pair was built by placement new, so its destructor is called by hand before the memory
    // returns to the arena.
    pair->~StageOccluderPair();
    FreeToArena(layout, pair);
    layout->occluders = nullptr;
  }
  if (layout->wallIndex != nullptr) {
    FreeToArena(layout, layout->wallIndex);
    layout->wallIndex = nullptr;
  }
  // The arena goes last, since the blocks freed above lie inside it. The allocator is detached
  // first so that it no longer refers to memory the program heap has taken back.
  if (layout->arena != nullptr) {
    layout->allocator.Detach();
    GetProgramHeap().heap.Free(layout->arena);
    layout->arena = nullptr;
  }
}

// Makes a grid of default cells for the caller to fill. Zero or oversized dimensions are refused
// before anything changes, so the old grid survives such a call.
StageCell* AllocateStageLayoutCells(StageLayout* layout, uint32_t cellsX, uint32_t cellsZ) {
  if (layout == nullptr || layout->arena == nullptr) return nullptr;
  if (cellsX == 0 || cellsZ == 0 || cellsX > kStageMaxCells || cellsZ > kStageMaxCells) return nullptr;
  // The old grid is freed before the new one is requested, so a failed allocation leaves the
  // layout with no cells at all.
  FreeToArena(layout, layout->cells);
  layout->cells = nullptr;
  const uint32_t count = cellsX * cellsZ;
  auto* cells = static_cast<StageCell*>(layout->allocator.AllocAligned(count * sizeof(StageCell), 16, kGameWorkTag));
  if (cells == nullptr) return nullptr;
  std::fill(cells, cells + count, kDefaultStageCell);
  // The dimensions are written only once the new grid exists. GetStageCell uses cellsX as its row
  // length, so the counts and the cells must change together.
  std::memcpy(layout->header + kStageHeaderCellsX, &cellsX, sizeof(cellsX));
  std::memcpy(layout->header + kStageHeaderCellsZ, &cellsZ, sizeof(cellsZ));
  layout->cells = cells;
  return cells;
}

uint32_t GetStageLayoutCellsX(const StageLayout* layout) {
  return layout != nullptr ? HeaderWord(layout, kStageHeaderCellsX) : 0;
}

uint32_t GetStageLayoutCellsZ(const StageLayout* layout) {
  return layout != nullptr ? HeaderWord(layout, kStageHeaderCellsZ) : 0;
}

// --- cell lookups ---

const StageCell& GetDefaultStageCell() { return kDefaultStageCell; }

// Returns a reference that is valid for any index, which lets the getters below read a field
// without a test of their own. Cells are stored row by row along x: in a grid 100 cells wide, cell
// (3, 2) is element 3 + 2 * 100 = 203.
const StageCell& GetStageCell(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  if (layout == nullptr || layout->cells == nullptr || cellX < 0 || cellZ < 0) return kDefaultStageCell;
  const uint32_t cellsX = GetStageLayoutCellsX(layout);
  const uint32_t cellsZ = GetStageLayoutCellsZ(layout);
  if (static_cast<uint32_t>(cellX) >= cellsX || static_cast<uint32_t>(cellZ) >= cellsZ) return kDefaultStageCell;
  return layout->cells[static_cast<uint32_t>(cellX) + static_cast<uint32_t>(cellZ) * cellsX];
}

// The range is tested on the float, before the cast, because converting a float that does not fit
// an int32_t is undefined. The negated comparison is what catches NaN.
int32_t StageCellIndexOf(float coordinate) {
  const float cell = std::trunc(coordinate * kStageCellScale);
  if (!(cell >= 0.0f)) return 0;  // negative and NaN coordinates
  return cell > 255.0f ? 255 : static_cast<int32_t>(cell);
}

float GetCellHeight(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  return static_cast<float>(GetStageCell(layout, cellX, cellZ).height);
}

// One field packs two kinds: 0x52 gives upper kind 5 here and lower kind 2 in
// GetCellLowerWallKind.
int32_t GetCellUpperWallKind(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  return GetStageCell(layout, cellX, cellZ).wallKinds >> 4;
}

int32_t GetCellLowerWallKind(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  return GetStageCell(layout, cellX, cellZ).wallKinds & 0x0F;
}

int32_t GetCellNoWallFlag(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  return GetStageCell(layout, cellX, cellZ).noWall;
}

// Gives -1 off the grid, unlike the neighbouring getters, whose default is 0.
int32_t GetCellWallShape(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  return GetStageCell(layout, cellX, cellZ).wallShape;
}

int32_t GetCellWallAttribute(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  return GetStageCell(layout, cellX, cellZ).wallAttribute;
}

int32_t GetCellClassSplitKind(const StageLayout* layout, int32_t cellX, int32_t cellZ) {
  return GetStageCell(layout, cellX, cellZ).classSplit;
}

// Kinds 0 and 5 ignore the position; the others cut the cell along a diagonal. Kind 2 and the
// default use the line x = z from the lower corner, kinds 3 and 4 the opposite one, each pair with
// the answers swapped. A point half a cell along x and a quarter along z gives first for kinds 2
// and 3, second for kind 4 and the default. A point exactly on the line gives second for kinds 2
// and 3, first for the other two.
int32_t SelectSplitValue(uint32_t kind, int32_t first, int32_t second, float x, float z, int32_t cellX,
                         int32_t cellZ) {
  const float u = x - static_cast<float>(cellX) * kStageCellSize;
  const float fromLower = z - static_cast<float>(cellZ) * kStageCellSize;
  const float fromUpper = z - static_cast<float>(cellZ + 1) * kStageCellSize;
  switch (kind) {
    case 0: return first;
    case 2: return u - fromLower > 0.0f ? first : second;
    case 3: return u + fromUpper < 0.0f ? first : second;
    case 4: return u + fromUpper < 0.0f ? second : first;
    case 5: return second;
    default: return u - fromLower > 0.0f ? second : first;
  }
}

// The material belongs to the whole cell, so no diagonal is consulted.
int32_t GetCellMaterialAt(const StageLayout* layout, const S_VECTOR4* point) {
  int32_t x = 0;
  int32_t z = 0;
  return CellAtPoint(layout, point, &x, &z).material;
}

// Off the grid the default cell has split kind 0 and class 0, so the answer is 0, which is in
// neither class set. A point beyond the clamped range is still measured from the edges of the
// clamped cell.
int32_t GetCellClassAt(const StageLayout* layout, const S_VECTOR4* point) {
  int32_t x = 0;
  int32_t z = 0;
  const StageCell& cell = CellAtPoint(layout, point, &x, &z);
  return SelectSplitValue(cell.classSplit, cell.classFirst, cell.classSecond, point->x, point->z, x, z);
}

int32_t GetCellAreaAt(const StageLayout* layout, const S_VECTOR4* point) {
  int32_t x = 0;
  int32_t z = 0;
  const StageCell& cell = CellAtPoint(layout, point, &x, &z);
  return SelectSplitValue(cell.areaSplit, cell.areaFirst, cell.areaSecond, point->x, point->z, x, z);
}

int32_t GetCellThirdValueAt(const StageLayout* layout, const S_VECTOR4* point) {
  int32_t x = 0;
  int32_t z = 0;
  const StageCell& cell = CellAtPoint(layout, point, &x, &z);
  return SelectSplitValue(cell.thirdSplit, cell.thirdFirst, cell.thirdSecond, point->x, point->z, x, z);
}

// Gathers the area ids under a box as a 128-bit set: area 37 sets bit 5 of outSet[1]. Lower must
// not exceed upper on x or z, or the loops visit no cell.
void CollectCellAreas(const S_VECTOR4* lower, const StageLayout* layout, uint32_t* outSet, const S_VECTOR4* upper) {
  // Cleared before any early return, so the caller gets an empty set, not stale bits, when there
  // is no grid.
  std::fill(outSet, outSet + 4, 0u);
  // Capping the count before the cast keeps a damaged header value from turning negative.
  const int32_t cellsX = static_cast<int32_t>(std::min<uint32_t>(GetStageLayoutCellsX(layout), kStageMaxCells));
  const int32_t cellsZ = static_cast<int32_t>(std::min<uint32_t>(GetStageLayoutCellsZ(layout), kStageMaxCells));
  if (layout == nullptr || layout->cells == nullptr || cellsX == 0 || cellsZ == 0) return;
  // Corners are clamped to the grid here, so a box past the edge still marks border cells: with
  // 100 cells along x, a box over cells 120..130 reads column 99.
  const int32_t x0 = std::clamp(StageCellIndexOf(lower->x), 0, cellsX - 1);
  const int32_t z0 = std::clamp(StageCellIndexOf(lower->z), 0, cellsZ - 1);
  const int32_t x1 = std::clamp(StageCellIndexOf(upper->x), 0, cellsX - 1);
  const int32_t z1 = std::clamp(StageCellIndexOf(upper->z), 0, cellsZ - 1);
  auto mark = [outSet](int8_t area) {
    // Ids outside 0..127 (a damaged cell) have no bit.
    if (area >= 0) outSet[static_cast<uint32_t>(area) / 32] |= 1u << (static_cast<uint32_t>(area) % 32);
  };
  for (int32_t z = z0; z <= z1; ++z) {
    for (int32_t x = x0; x <= x1; ++x) {
      const StageCell& cell = GetStageCell(layout, x, z);
      // Both halves are marked without asking which one the box touches, so the set may name an
      // area the box only comes near.
      mark(cell.areaFirst);
      mark(cell.areaSecond);
    }
  }
}

void CollectCellAreasInActiveLayout(const S_VECTOR4* lower, uint32_t* outSet, const S_VECTOR4* upper) {
  CollectCellAreas(lower, GetCurStageSetSlot0(), outSet, upper);
}

bool IsCellClassSetA(const StageLayout* layout, const S_VECTOR4* point) {
  return InClassSetA(GetCellClassAt(layout, point));
}

bool IsCellClassSetB(const StageLayout* layout, const S_VECTOR4* point) {
  return InClassSetB(GetCellClassAt(layout, point));
}

bool IsCellClassSetBInActiveLayout(const S_VECTOR4* point) { return IsCellClassSetB(GetCurStageSetSlot0(), point); }

// Mode 4 asks for the narrower set A, which leaves out classes 13 and 14; every other mode accepts
// them.
bool IsCellClassSetForMode(const S_VECTOR4* point, int32_t mode) {
  const StageLayout* layout = GetCurStageSetSlot0();
  return mode == 4 ? IsCellClassSetA(layout, point) : IsCellClassSetB(layout, point);
}

void SnapToCellClass(S_VECTOR4* point, const S_VECTOR4* target, const S_VECTOR4* reference, int32_t mode) {
  // A point already in the class set takes the whole target, height included. Otherwise only a
  // target nearer than 3 over the ground is taken, with the height from reference: offsets of 1
  // and 2 give about 2.24 and snap, while 3 and 0 give exactly 3 and leave the point alone.
  if (IsCellClassSetForMode(point, mode)) {
    *point = *target;
    return;
  }
  const float dx = target->x - point->x;
  const float dz = target->z - point->z;
  if (std::sqrt(dx * dx + dz * dz) < 3.0f) {
    *point = *target;
    point->y = reference->y;
  }
}

// --- areas and maps ---

const uint8_t* GetStageAreaRecord(int32_t areaId, const StageLayout* layout) {
  // The result points into the layout itself, so it is good only as long as the layout lives and
  // must not be freed.
  if (layout == nullptr || areaId < 0 || areaId >= static_cast<int32_t>(kStageAreaCount)) return nullptr;
  return layout->areaRecords[areaId];
}

const uint8_t* GetStageAreaSetting(int32_t areaId, const StageLayout* layout) {
  if (layout == nullptr || areaId < 0 || areaId >= static_cast<int32_t>(kStageAreaCount)) return nullptr;
  return layout->areaSettings[areaId];
}

bool TestStageBitMap0(int32_t zSquare, int32_t xSquare) {
  return TestActiveMapBit(kStageBitMap0Offset, kStageBitMap0Side, zSquare, xSquare);
}

bool TestStageBitMap1(int32_t zSquare, int32_t xSquare) {
  return TestActiveMapBit(kStageBitMap1Offset, kStageBitMapFineSide, zSquare, xSquare);
}

bool TestStageBitMap2(int32_t zSquare, int32_t xSquare) {
  return TestActiveMapBit(kStageBitMap2Offset, kStageBitMapFineSide, zSquare, xSquare);
}

int32_t GetStageSoundPointCount() {
  const StageLayout* layout = GetCurStageSetSlot0();
  return layout != nullptr ? HeaderHalf(layout, kStageHeaderSoundPointCount) : 0;
}

bool IsStageLayoutFlagSet() {
  const StageLayout* layout = GetCurStageSetSlot0();
  return layout != nullptr && layout->header[kStageHeaderFlag] != 0;
}

// Both outputs are written on every path and must not be null.
void GetStageExtent(float* outX, float* outZ) {
  const StageLayout* layout = GetCurStageSetSlot0();
  // A layout without cells (a set whose load was refused) is no stage: the
  // whole square stays open rather than shrinking to nothing.
  if (layout == nullptr || layout->cells == nullptr) {
    *outX = kStageMaxExtent;
    *outZ = kStageMaxExtent;
    return;
  }
  *outX = static_cast<float>(GetStageLayoutCellsX(layout)) * kStageCellSize;
  *outZ = static_cast<float>(GetStageLayoutCellsZ(layout)) * kStageCellSize;
}

// --- occlusion ---

void ReleaseLayoutOccluders(StageOccluderPair* pair) {
  if (pair == nullptr) return;
  for (hxgl::COccluder*& occluder : pair->occluders) {
    // Clearing the pointer after its reference is dropped keeps a repeated call from releasing it
    // twice.
    if (occluder != nullptr) occluder->Release();
    occluder = nullptr;
  }
}

bool CreateLayoutOccluders(StageOccluderPair* pair, hxgl::IMemoryAllocator* source) {
  if (pair == nullptr) return false;
  ReleaseLayoutOccluders(pair);
  pair->allocator = source;
  // The creation's reference is the pair's: one more would keep the
  // occluders alive past their release.
  bool made = true;
  // A failure does not stop the loop, so one occluder may exist while the other is null; the pair
  // keeps it until ReleaseLayoutOccluders runs.
  for (hxgl::COccluder*& occluder : pair->occluders) {
    occluder = hxgl::COccluder::Create(source);
    if (occluder == nullptr) made = false;
  }
  return made;
}

// A missing pair or occluder and an n other than 0 or 1 answer false, so nothing counts as hidden
// without an occluder to hide it.
bool TestLayoutOccluder(const StageOccluderPair* pair, int32_t n, const S_VECTOR4* centre, float radius) {
  if (pair == nullptr || n < 0 || n > 1 || pair->occluders[n] == nullptr) return false;
  const hxgl::S_CE_SPHERE sphere{S_VECTOR4{centre->x, centre->y, centre->z, 0.0f}, radius};
  return hxgl::COccluder::IsSphereOccluded(&sphere, pair->occluders[n]);
}

bool StageOcclusionTest(const S_VECTOR4* centre, int32_t n, float radius) {
  const StageLayout* layout = GetCurStageSetSlot0();
  return layout != nullptr && TestLayoutOccluder(layout->occluders, n, centre, radius);
}

// Unpacks a query of at least five floats: the centre in 0..2 and the radius in 4. Element 3 is
// not read.
bool StageOccluderTest(const float* query, int32_t n) {
  const S_VECTOR4 centre{query[0], query[1], query[2], 0.0f};
  return StageOcclusionTest(&centre, n, query[4]);
}
