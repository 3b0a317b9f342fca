#pragma once
// StageLayout: the flat map of a stage (slot 0 of a stage set). A grid of
// square cells of 500 x 500 units over x and z, at most 256 x 256 cells,
// with per-cell height, wall kinds, ground material, split attributes and
// area ids; three bit maps at finer resolution; two 128-entry area tables;
// the sound point and line tables; the stage's two occluders; and the
// wall-segment index built from the cells (stage_walls.h).
//
// Sections:
//   1. Records (cell, sound entries, occluder pair, the layout)
//   2. Life cycle (init, reset, clear, release, table allocation)
//   3. Cell lookups and split values
//   4. Area, bit-map, extent and flag queries
//   5. Occlusion tests
//
// Everything lives in one 3 MiB arena of the program heap taken at reset,
// so a stage switch frees the tables in one step. The layout is written
// only while its set loads and read-only afterwards: queries take no lock.
// Nothing here fails loudly: an index outside the grid reads the default
// cell, a missing table or an id out of range gives null, -1 or false.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/memory_allocator.h"

namespace hxgl {
class COccluder;
}  // namespace hxgl

struct StageWallIndex;

// --- 1. Records ---

inline constexpr float kStageCellSize = 500.0f;
inline constexpr float kStageCellScale = 0.002f;  // 1 / kStageCellSize
inline constexpr int32_t kStageMaxCells = 256;
inline constexpr float kStageMaxExtent = 128000.0f;
inline constexpr uint32_t kStageAreaCount = 128;
inline constexpr uint32_t kStageLayoutHeaderBytes = 128;
// Bytes of the arena, asked of the program heap aligned to 16.
inline constexpr uint32_t kStageLayoutArenaBytes = 3u * 1024u * 1024u;

// One cell, as in the layout file (file and memory layout are the same).
struct StageCell {
  int16_t height;          // height of the cell centre
  uint8_t classSplit;      // split kind of the class value
  int8_t classFirst;
  uint8_t classSecond;
  uint8_t wallKinds;       // low nibble lower wall kind, high nibble upper
  uint8_t material;        // ground material 0..15
  uint8_t areaSplit;       // split kind of the area id
  int8_t areaFirst;        // 0..127, -1 none
  int8_t areaSecond;
  uint8_t thirdSplit;
  int8_t thirdFirst;
  uint8_t thirdSecond;
  uint8_t noWall;          // non-zero: no shaped wall segments
  int8_t wallShape;        // 0..7, -1 none
  uint8_t wallAttribute;   // 0: shaped walls of attribute 8, else 16
  uint8_t unread[3];
  uint8_t soundMaterial;   // the ground's sound, 0..15
  uint8_t layerSound[4];   // the sounds of four features near the cell, 0..15
  uint8_t unread24[8];
};
static_assert(sizeof(StageCell) == 32);
static_assert(offsetof(StageCell, wallKinds) == 5);
static_assert(offsetof(StageCell, areaFirst) == 8);
static_assert(offsetof(StageCell, noWall) == 13);
static_assert(offsetof(StageCell, wallAttribute) == 15);
static_assert(offsetof(StageCell, soundMaterial) == 19);
static_assert(offsetof(StageCell, layerSound) == 20);

// A sound point: its cell, kind 0..15 (255 unused), one byte not read.
struct StageSoundPoint {
  uint8_t cellX;
  uint8_t cellZ;
  uint8_t kind;
  uint8_t unread;
};
static_assert(sizeof(StageSoundPoint) == 4);

// A sound line between two cells, group 0..15 (255 unused).
struct StageSoundLine {
  uint8_t firstX;
  uint8_t firstZ;
  uint8_t secondX;
  uint8_t secondZ;
  uint8_t group;
  uint8_t unread[3];
};
static_assert(sizeof(StageSoundLine) == 8);

// The stage's two engine occluders and the allocator they came from.
struct StageOccluderPair {
  hxgl::COccluder* occluders[2] = {nullptr, nullptr};
  hxgl::IMemoryAllocator* allocator = nullptr;
};

// Header offsets the program reads (the other bytes are kept as loaded).
inline constexpr uint32_t kStageHeaderCellsX = 8;
inline constexpr uint32_t kStageHeaderCellsZ = 12;
inline constexpr uint32_t kStageHeaderFlag = 46;
// Sixteen signed bytes, one per ship slot of the gimmick set (-1 unused).
inline constexpr uint32_t kStageHeaderShipSlots = 100;
inline constexpr uint32_t kStageHeaderSoundPointCount = 116;
inline constexpr uint32_t kStageHeaderSoundLineCount = 118;

// Bit maps: map 0 is 512 x 512 bits of 250-unit squares (no placement),
// maps 1 and 2 are 1280 x 1280 bits of 100-unit squares.
inline constexpr uint32_t kStageBitMap0Offset = 0;
inline constexpr uint32_t kStageBitMap0Side = 512;
inline constexpr uint32_t kStageBitMap1Offset = 0x8000;
inline constexpr uint32_t kStageBitMap2Offset = 0x3a000;
inline constexpr uint32_t kStageBitMapFineSide = 1280;
inline constexpr uint32_t kStageBitMapBytes = 0x6c000;
inline constexpr uint32_t kStageBitMap0Bytes = kStageBitMap1Offset - kStageBitMap0Offset;
inline constexpr uint32_t kStageBitMapFineBytes = kStageBitMap2Offset - kStageBitMap1Offset;
static_assert(kStageBitMapFineBytes == 204800 && kStageBitMap2Offset + kStageBitMapFineBytes == kStageBitMapBytes);

struct StageLayout {
  void* arena = nullptr;  // the program-heap block, 16-aligned
  int32_t stageNumber = -1;
  StageWallIndex* wallIndex = nullptr;
  StageOccluderPair* occluders = nullptr;
  uint8_t* bitMaps = nullptr;
  StageSoundPoint* soundPoints = nullptr;
  StageSoundLine* soundLines = nullptr;
  StageCell* cells = nullptr;  // cellsX x cellsZ, index x + z * cellsX
  uint8_t header[kStageLayoutHeaderBytes] = {};
  uint8_t areaRecords[kStageAreaCount][16] = {};
  // Byte 0 read by the battle sound code, byte 1 the area's location.
  uint8_t areaSettings[kStageAreaCount][4] = {};
  hxgl::CMemoryAllocator allocator;

  StageLayout() = default;
  ~StageLayout();
  StageLayout(const StageLayout&) = delete;
  StageLayout& operator=(const StageLayout&) = delete;
};

// --- 2. Life cycle ---

// stageNumber -1, every pointer null, header and area tables zeroed.
void InitStageLayout(StageLayout* layout);
// Releases everything, takes a new arena from the program heap and makes,
// from it, the empty wall-segment index, the occluder pair (two empty
// occluders) and the zeroed bit-map block. False when the program heap has
// no room for the arena or one of the tables fails; the layout is then
// left released.
bool ResetStageLayout(StageLayout* layout);
// Zeroes the bit maps, empties the wall-segment index and frees the sound
// and cell tables back to the arena.
void ClearStageLayout(StageLayout* layout);
// Zeroes the three bit maps (32 KiB, then 200 KiB twice) and nothing else;
// nothing without a layout or bit maps.
void ClearLayoutBitMaps(StageLayout* layout);
// Clears, frees the bit maps, the occluders and the wall-segment index, and
// gives the arena back to the program heap. Nothing for a null layout.
void ReleaseStageLayout(StageLayout* layout);

// Copies the three bit maps from the layout file's bit-map image: a
// container whose 32-bit words at bytes 4, 12 and 20 hold the offsets of
// maps 0, 1 and 2 from the image start. False, with the block unchanged,
// for a null block or image, an image shorter than those words, or a map
// that would reach past `imageSize`.
bool CopyLayoutBitMaps(uint8_t* block, const uint8_t* image, uint32_t imageSize);
// The 0x6c000-byte bit-map block from an allocator (tag 41, alignment 16),
// the three maps cleared; null when the allocator fails.
uint8_t* AllocateLayoutBitMaps(hxgl::IMemoryAllocator* allocator);
// The block *holder names zeroed and given back to `allocator` (the one
// it came from), *holder cleared; nothing when it holds none. Zeroed first
// so that a reader still holding the pointer sees no blocking bit rather
// than a stale map.
void ReleaseBitMapRecord(hxgl::IMemoryAllocator* allocator, uint8_t** holder);

// The cell table for a cellsX x cellsZ grid (each 1..256) from the arena:
// writes the two counts into the header and fills every cell with the
// default cell. Null (and the header unchanged) for a count out of range,
// a layout that was not reset, or an arena without room. Replaces a table
// made before.
StageCell* AllocateStageLayoutCells(StageLayout* layout, uint32_t cellsX, uint32_t cellsZ);

// The header's cell counts (0 for a null layout).
uint32_t GetStageLayoutCellsX(const StageLayout* layout);
uint32_t GetStageLayoutCellsZ(const StageLayout* layout);

// --- 3. Cell lookups ---

// The default cell: all zero except wall shape -1.
const StageCell& GetDefaultStageCell();
// The cell at (x, z); the default cell outside the grid or without a
// cell table.
const StageCell& GetStageCell(const StageLayout* layout, int32_t cellX, int32_t cellZ);
// The cell index of a world coordinate: trunc(c * 0.002) clamped to 0..255.
int32_t StageCellIndexOf(float coordinate);

float GetCellHeight(const StageLayout* layout, int32_t cellX, int32_t cellZ);
int32_t GetCellUpperWallKind(const StageLayout* layout, int32_t cellX, int32_t cellZ);
int32_t GetCellLowerWallKind(const StageLayout* layout, int32_t cellX, int32_t cellZ);
int32_t GetCellNoWallFlag(const StageLayout* layout, int32_t cellX, int32_t cellZ);
int32_t GetCellWallShape(const StageLayout* layout, int32_t cellX, int32_t cellZ);
int32_t GetCellWallAttribute(const StageLayout* layout, int32_t cellX, int32_t cellZ);
int32_t GetCellClassSplitKind(const StageLayout* layout, int32_t cellX, int32_t cellZ);

// A split attribute's value at a point of the cell whose lower corner is
// (cellX * 500, cellZ * 500): kinds 2, 3 and 4 split the cell along a
// diagonal, 5 takes the second value, 0 the first.
int32_t SelectSplitValue(uint32_t kind, int32_t first, int32_t second, float x, float z, int32_t cellX,
                         int32_t cellZ);

// Lookups at a world point (x and z).
int32_t GetCellMaterialAt(const StageLayout* layout, const hxgl::S_VECTOR4* point);
int32_t GetCellClassAt(const StageLayout* layout, const hxgl::S_VECTOR4* point);
int32_t GetCellAreaAt(const StageLayout* layout, const hxgl::S_VECTOR4* point);
int32_t GetCellThirdValueAt(const StageLayout* layout, const hxgl::S_VECTOR4* point);

// Clears the 128-bit set (four words), then sets the bit of every area id
// (bytes 8 and 9, when not -1) of the cells from the lower corner's cell to
// the upper corner's, both clamped to the grid; an upper index below the
// lower visits nothing.
void CollectCellAreas(const hxgl::S_VECTOR4* lower, const StageLayout* layout, uint32_t* outSet,
                      const hxgl::S_VECTOR4* upper);
void CollectCellAreasInActiveLayout(const hxgl::S_VECTOR4* lower, uint32_t* outSet, const hxgl::S_VECTOR4* upper);

// Class sets by the class value at a point: A is {3, 7, 15}, B {3, 7, 13,
// 14, 15}; the mode form uses A for mode 4 and B otherwise, on the active
// layout.
bool IsCellClassSetA(const StageLayout* layout, const hxgl::S_VECTOR4* point);
bool IsCellClassSetB(const StageLayout* layout, const hxgl::S_VECTOR4* point);
bool IsCellClassSetBInActiveLayout(const hxgl::S_VECTOR4* point);
bool IsCellClassSetForMode(const hxgl::S_VECTOR4* point, int32_t mode);
// Moves the point to the target when the point's class is in the mode's
// set; else, when the two lie less than 3 apart horizontally, to the target
// at the reference's height; else leaves it.
void SnapToCellClass(hxgl::S_VECTOR4* point, const hxgl::S_VECTOR4* target, const hxgl::S_VECTOR4* reference,
                     int32_t mode);

// --- 4. Areas, bit maps, extent, flags ---

// The area's 16-byte record / 4-byte setting; null without a layout or for
// an id outside 0..127.
const uint8_t* GetStageAreaRecord(int32_t areaId, const StageLayout* layout);
const uint8_t* GetStageAreaSetting(int32_t areaId, const StageLayout* layout);

// Bits of the active layout's maps (false without a layout or bit maps); a
// bit index beyond its map reads the map's last bit.
bool TestStageBitMap0(int32_t zSquare, int32_t xSquare);
bool TestStageBitMap1(int32_t zSquare, int32_t xSquare);
bool TestStageBitMap2(int32_t zSquare, int32_t xSquare);

// soundPointCount of the active layout (0 without one).
int32_t GetStageSoundPointCount();
// The active layout exists and header byte 46 is non-zero.
bool IsStageLayoutFlagSet();
// cellsX * 500 and cellsZ * 500 of the active layout; 128000 each without
// one or when it holds no cells (its load was refused).
void GetStageExtent(float* outX, float* outZ);

// --- 5. Occlusion ---

// The pair's occluders released, `source` kept as the allocator they come
// from, and one empty occluder made from it for each of the two views.
// False (the occluders that could be made kept) when the source has no
// room; nothing for a null pair.
bool CreateLayoutOccluders(StageOccluderPair* pair, hxgl::IMemoryAllocator* source);
// The pair's occluders released and cleared; the allocator word stays.
void ReleaseLayoutOccluders(StageOccluderPair* pair);

// Occluder n (0 or 1) of the pair tests the sphere {centre, radius}: true
// when hidden; false when the pair or the occluder is absent.
bool TestLayoutOccluder(const StageOccluderPair* pair, int32_t n, const hxgl::S_VECTOR4* centre, float radius);
// The same on the active layout's pair.
bool StageOcclusionTest(const hxgl::S_VECTOR4* centre, int32_t n, float radius);
// The same with a query record {x, y, z, 0, radius} the caller built.
bool StageOccluderTest(const float* query, int32_t n);
