#pragma once
// Small operations the stage code and its users call around the stage
// records: the resource file numbering with the additional content's
// test, the area masks and the special-area tests of lights and objects,
// the cell helpers, the blocking-bit probe, the banner officer word and an
// entry's matrix, the kind pairs and the light manager shortcuts (the sets
// of the frames being filled and drawn are the stage root's:
// GetFrameStageSet, GetDrawStageSet).
//
// Read-only over records written while a set loads, except the officer
// word and the light manager shortcuts; no lock. The light shortcuts edit
// the light manager, which belongs to the stepping thread: call them there.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class CXLSBinary;
struct StageLayout;
struct StageRoot;
struct StageViewEnvironment;
struct StageWater;

// ------------------------------------------------- resource file numbering ---

// Stages 140..179 came as additional content: stage s is content item
// s + 6469.
inline constexpr int32_t kStageContentItemBase = 6469;

// The archive id of a per-stage resource: stage 0..139 base + stage;
// 140..169 contentBase + stage - 140 and 170..179 contentBase + stage - 170
// while the stage's content item is registered, else `base` (stage 0's
// file); any other stage number `base`. Callers pass the second range's
// base for stages 170..179 (StageFileBases holds both).
int32_t GetStageResourceFileId(int32_t base, int32_t stageNumber, int32_t contentBase);

// ------------------------------------------------------------------- areas ---

// The 128-bit mask (four words) of area (id mod 128) from the layout's
// area records; every bit set for id -1 (an area that touches all); all
// clear without a layout.
void GetAreaMask(uint32_t out[4], int32_t areaId, const StageLayout* layout);
// Byte 1 (the area's location) of the active layout's area setting, 0 for
// -1; byte 2, -1 for -1. The same answers without a layout or for an id
// outside 0..127.
int32_t GetAreaSettingByte1(int32_t areaId);
int32_t GetAreaSettingByte2(int32_t areaId);

// True when the areas under the box x +- 500, z +- 500 at the point's
// height share no bit with the view's special area (false for a view in
// no special area: id -1 touches every area). Without a view or a layout
// nothing is outside: false.
bool FindStageObjectsAround(const hxgl::S_VECTOR4* point, const StageViewEnvironment* view);
// The same for the single point's cell.
bool IsPointOutsideViewArea(const hxgl::S_VECTOR4* point, const StageViewEnvironment* view);

// ------------------------------------------------------------------- cells ---

// ((x + 0.5) * 500, 0, (z + 0.5) * 500, 1).
hxgl::S_VECTOR4 GetCellCentre(int32_t cellX, int32_t cellZ);
// The box of a cell rectangle given as four bytes x1, z1, x0, z0: from
// (x0 * 500, 30000, z0 * 500) to (x1 * 500, 0, z1 * 500), then each axis
// sorted so min <= max. Nothing for a null rectangle or output.
void GetCellBox(const uint8_t cells[4], hxgl::S_VECTOR4* outMin, hxgl::S_VECTOR4* outMax);

// The value on the point's side of a split cell (cell x, cell z; c and d
// the values of its two halves), by the cell's split type:
//   5      d, the cell is whole;
//   3, 4   the diagonal from the cell's far-z corner: with
//          s = (x - 500 cellX) + (z - 500 (cellZ + 1)), s < 0 gives c for
//          type 3 and d for type 4, otherwise d for 3 and c for 4;
//   other  the diagonal from its near corner: with
//          t = (x - 500 cellX) - (z - 500 cellZ), t > 0 gives c for type 2
//          and d for the others, otherwise d for 2 and c for the others.
// A null point or one that is no number lies on no side: d.
int32_t GetCellSideValue(int32_t splitType, int32_t cellZ, const hxgl::S_VECTOR4* point, int32_t cellX, int32_t c,
                         int32_t d);

// Bits of the active layout's maps by square (x, z): A the second 1280 x
// 1280 map (bit z * 1280 + x), B the first, 512 the 512 x 512 map (bit
// z * 512 + x). An index beyond its map reads the map's last bit (and one
// below 0 its first), never the byte past the map. False without a layout
// or bit maps.
bool TestLayoutBitA(int32_t x, int32_t z);
bool TestLayoutBitB(int32_t x, int32_t z);
bool TestLayoutBit512(int32_t x, int32_t z);

// With i = round(x / 100) and j = round(z / 100): whether one of the 2 x 2
// squares i - 1..i by j - 1..j (clamped to 0..1280) is set in the second
// 1280 map or in the first, of the active layout.
bool HasBlockingBitNear(const hxgl::S_VECTOR4* point);

// ------------------------------------------------------------ officer word ---

// The banner officer of set 0..3 (read by the banner gimmicks); nothing for
// another set or without a root.
void SetStageOfficerWord(StageRoot* root, int32_t set, int32_t value);

// ----------------------------------------------------------------- entries ---

// The world matrix of entry n of the active object set; false (and `out`
// untouched) when there is no such entry.
bool CopyEntryMatrix(int32_t n, hxgl::S_MATRIX44* out);

// -------------------------------------------------------------- kind pairs ---

// The 45 kind pairs by number n: true with the pair's two values; false,
// both outputs untouched, for n outside 0..44.
inline constexpr int32_t kStageKindPairCount = 45;
bool LookupStageKindPair(int32_t n, int32_t* outA, int32_t* outB);

// ------------------------------------------------------------ weight table ---

// One row of a stage weight table as an XL table holds it: column 0 the
// row's id (-1 ends the table), columns 1..5 its values, column 6 a kind
// kept as a byte, columns 7..9 three words.
inline constexpr int32_t kStageWeightRows = 10;
inline constexpr int32_t kStageWeightValues = 5;
inline constexpr int32_t kStageWeightWords = 3;
struct StageWeightRow {
  int32_t id = 0;
  float values[kStageWeightValues] = {};
  uint8_t kind = 0;
  int32_t words[kStageWeightWords] = {};
};
static_assert(sizeof(StageWeightRow) == 40);
struct StageWeightRecord {
  StageWeightRow rows[kStageWeightRows] = {};
  int32_t rowCount = 0;
  // The sum of column 3 (values[2]) over the rows read: the weights' total.
  float weightSum = 0.0f;
};
// The record emptied, then the table's rows read into it until a row whose
// id is -1, the table's last row or the record's tenth. A cell of another
// kind than the column's (int, float, int, int) reads as 0 (CXLSBinary's
// rule), so an odd table gives zeros rather than stray bits. The rows
// read; 0, the record emptied, for a null or empty table; nothing for a
// null record.
int32_t ReadStageWeightTable(const CXLSBinary* table, StageWeightRecord* record);

// ------------------------------------------------------------- water flow ---

// The least flow along each axis: a component at or below it (or no
// number) is raised to it.
inline constexpr float kStageWaterFlowMin = 0.1f;
// The water's flow from `vector`: each of x, y and z raised to at least
// kStageWaterFlowMin; nothing more when the water already flows (x, 0,
// z, 0) and, with `atOnce`, the drawing side's copy does too; otherwise
// the flow becomes (x, 0, z, 0) with its length sqrt(x^2 + z^2), and
// with `atOnce` the drawing side's copy takes it and is marked changed
// (without, the copy keeps the old flow). Nothing for a null water or
// vector.
void SetWaterFlow(StageWater* water, const hxgl::S_VECTOR4* vector, bool atOnce);

// ---------------------------------------------------------- dynamic lights ---

// The light index a stage record keeps while it holds no light (the light
// manager's full-pool answer).
inline constexpr uint32_t kStageNoLight = 256;
// Attenuation and colour presets a stage light may name.
inline constexpr int32_t kStageLightPresetMax = 16;

// A point light of the light manager, class 0, at the position, with
// attenuation preset `attenuation` and colour preset `colour`: its index,
// or kStageNoLight when a preset lies outside 0..16, for a null position,
// without a light manager or with its pool full.
uint32_t AddStageDynamicLight(int32_t attenuation, int32_t colour, const float position[4]);
// The light *slot holds freed at once (no fade), and kStageNoLight stored;
// a slot holding no light (256 or more) only takes kStageNoLight. Nothing
// for a null slot.
void RemoveStageDynamicLight(uint32_t* slot);
