/*
 * Turns the raw bytes of battle, map and stage sub-files into the records that battle_tables.cpp
 * holds for a battle. Two checks guard the input: PairTableRow for tables that reach their rows
 * through stored offsets, and ExactSize for sub-files of one fixed length. Past the check, a
 * reader either copies the bytes straight across or converts word by word, scaling map units by
 * 100 and replacing out-of-range values. The readers keep no state of their own, yet order matters
 * in places: AssignPointAreas needs both the point sets and the grid to be filled first.
 */
#include "game/battle/script/battle_table_readers.h"

#include <algorithm>
#include <cstring>

#include "engine/core/files/le_bytes.h"

namespace {

// ---------------------------------------------------------------- bytes ---
int32_t Int32At(const uint8_t* data, uint32_t at) { return static_cast<int32_t>(LoadLe32(data + at)); }
uint16_t UInt16At(const uint8_t* data, uint32_t at) { return LoadLe16(data + at); }
int16_t Int16At(const uint8_t* data, uint32_t at) { return static_cast<int16_t>(LoadLe16(data + at)); }

// The offset of row `row` of an (int32, offset) pair table, when a row of
// `rowBytes` bytes at it lies inside the sub-file behind the table.
bool PairTableRow(const uint8_t* data, uint32_t size, int32_t rows, int32_t row, uint32_t rowBytes,
                  uint32_t* offset) {
  // Each pair takes 8 bytes, so 39 rows make a 312-byte table and a row offset below 312 is
  // refused as pointing into the table itself.
  const uint32_t table = 8u * uint32_t(rows);
  // The whole table must be present before the offset word is read from it, so this test has to
  // come first.
  if (data == nullptr || size < table) return false;
  const uint32_t at = static_cast<uint32_t>(Int32At(data, 8u * uint32_t(row) + 4u));
  // A negative stored offset turns into a huge unsigned one here, and RangeInside adds in 64 bits,
  // so it fails the test instead of wrapping round.
  if (at < table || !RangeInside(at, rowBytes, size)) return false;
  *offset = at;
  return true;
}

bool ExactSize(const uint8_t* data, uint32_t size, uint32_t expected) { return data != nullptr && size == expected; }

constexpr int32_t kGridBytes = kBattleGridCells * int32_t(sizeof(BattleGridCell));
constexpr uint32_t kSideRowBytes = kSideRowWords * 4;
constexpr uint32_t kDeployRecordBytes = kDeployRecordWords * 4;
constexpr uint32_t kPointSetEntryBytes = 68;
constexpr uint32_t kPointBytes = 12;
constexpr uint32_t kBaseRouteEntryBytes = 28;
constexpr uint32_t kBaseRowBytes = 18;
constexpr uint32_t kBasePathBytes = 44;
// The last whole world unit on the grid: at 1000 units a cell, 127,999 still falls in column or
// row 127.
constexpr int32_t kWorldLast = 127999;
constexpr int32_t kLastOfficerRow = 2359;
constexpr int32_t kPlacedKindLast = 1;
// Base table direction codes 0..7, in degrees.
constexpr float kBaseDirections[8] = {180.0f, 0.0f, 90.0f, 270.0f, 135.0f, 315.0f, 45.0f, 225.0f};

// Multiplies in 64 bits so that no stored int32 can overflow before the clamp: 1280 gives 128,000
// and is held at 127,999, while -5 gives 0.
int32_t ToWorld(int32_t mapUnits) {
  const int64_t world = int64_t{mapUnits} * 100;
  return static_cast<int32_t>(std::clamp<int64_t>(world, 0, kWorldLast));
}

}  // namespace

// ------------------------------------------------------------ common tables ---
bool ReadGroupTypeTable(const uint8_t* data, uint32_t size, GroupTypeRow rows[kGroupTypeRows]) {
  // File rows and stored rows are both 96 words, but laid out differently. The file's two flag
  // words are packed into one, which moves the small values down a word, and the -1 separator
  // fills the gap, so the officer rows start at word 67 in both.
  constexpr uint32_t kFileRowBytes = kGroupTypeWords * 4;
  for (int32_t r = 0; r < kGroupTypeRows; ++r) {
    uint32_t at = 0;
    if (!PairTableRow(data, size, kGroupTypeRows, r, kFileRowBytes, &at)) return false;
    const auto word = [&](uint32_t i) { return Int32At(data, at + 4u * i); };
    int32_t* out = rows[r].words;
    out[kGroupTypeLevel] = std::clamp(word(0), 1, 30);
    out[kGroupTypeValueA] = std::clamp(word(1), 0, 30000);
    // Any non-zero flag word counts as 1, so two set flags store 0x101 whatever values the file
    // used.
    const uint32_t flagA = word(2) != 0 ? 1u : 0u;
    const uint32_t flagB = word(3) != 0 ? 1u : 0u;
    out[kGroupTypeFlags] = static_cast<int32_t>(flagA | (flagB << 8));
    out[kGroupTypeValueB] = std::clamp(word(4), 0, 200);
    out[kGroupTypeValueC] = std::clamp(word(5), 0, 20000);
    out[kGroupTypeValueD] = std::clamp(word(6), 0, 200);
    for (int32_t i = 0; i < kGroupTypeSmallValues; ++i) {
      out[kGroupTypeFirstSmall + i] = std::clamp(word(7u + uint32_t(i)), -8, 8);
    }
    out[kGroupTypeSeparator] = -1;
    for (int32_t i = 0; i < kGroupTypeOfficerRows; ++i) {
      out[kGroupTypeFirstOfficer + i] = std::clamp(word(67u + uint32_t(i)), 0, kLastOfficerRow);
    }
  }
  return true;
}

// A row is 48 bytes behind a 64-byte pair table. Only the offset of each pair is used; its leading
// int32 is not looked at.
bool ReadModifierTable(const uint8_t* data, uint32_t size, int32_t rows[kModifierRows][kModifierValues]) {
  for (int32_t r = 0; r < kModifierRows; ++r) {
    uint32_t at = 0;
    if (!PairTableRow(data, size, kModifierRows, r, kModifierValues * 4, &at)) return false;
    for (int32_t i = 0; i < kModifierValues; ++i) rows[r][i] = std::clamp(Int32At(data, at + 4u * uint32_t(i)), -30, 30);
  }
  return true;
}

bool ReadMapPalettes(const uint8_t* data, uint32_t size, BattleMapRecord* map) {
  // The short palette is handled as one more block after the full ones, so the last pass switches
  // both the length and the destination.
  constexpr int32_t kBlocks = kBattleMapPalettes + 1;
  for (int32_t b = 0; b < kBlocks; ++b) {
    const uint32_t bytes = b < kBattleMapPalettes ? kBattleMapPaletteBytes : kBattleMapShortPaletteBytes;
    uint32_t at = 0;
    if (!PairTableRow(data, size, kBlocks, b, bytes, &at)) return false;
    std::memcpy(b < kBattleMapPalettes ? map->palettes[b] : map->shortPalette, data + at, bytes);
  }
  return true;
}

bool ReadPointSets(const uint8_t* data, uint32_t size, BattlePointSets* sets) {
  // One leading word and 16 entries of 68 bytes make 1092 bytes; any other size fails before a
  // field is written.
  if (!ExactSize(data, size, 4 + kPointSets * kPointSetEntryBytes)) return false;
  sets->lead = Int32At(data, 0);
  for (int32_t s = 0; s < kPointSets; ++s) {
    for (int32_t p = 0; p < kPointsPerSet; ++p) {
      const uint32_t at = 4 + uint32_t(s) * kPointSetEntryBytes + uint32_t(p) * kPointBytes;
      BattlePoint& point = sets->points[s][p];
      const int64_t x = int64_t{Int32At(data, at)} * 100;
      const int64_t z = int64_t{Int32At(data, at + 4)} * 100;
      point.position[0] = static_cast<float>(x);
      point.position[1] = 0.0f;
      point.position[2] = static_cast<float>(z);
      point.position[3] = 1.0f;
      point.area = kBattleNoRouteNode;
      const int16_t id = Int16At(data, at + 8);
      // The file's own "none" marks, -1 for the id and 0xFF for the group, are replaced by the
      // constants the battle code uses.
      point.id = id == -1 ? kBattleNoArmy : id;
      const uint8_t group = data[at + 10];
      point.group = group == 0xFF ? kBattleNoBase : group;
      point.flag = data[at + 11];
    }
  }
  return true;
}

// Run this again whenever the grid or the points change: each area is reset first, so no result of
// an earlier grid survives.
void AssignPointAreas(const BattleDataBlock& block, BattlePointSets* sets) {
  for (auto& set : sets->points) {
    for (BattlePoint& point : set) {
      point.area = kBattleNoRouteNode;
      const float x = point.position[0];
      const float z = point.position[2];
      // A point at the origin counts as unset and keeps kBattleNoRouteNode, even though cell (0,
      // 0) exists.
      if (x == 0.0f && z == 0.0f) continue;
      // Rejects positions off the grid before the casts below, since they would index outside it.
      // Being a negated test, it also rejects NaN.
      if (!(x >= 0.0f && x < kBattleRecordWorldExtent && z >= 0.0f && z < kBattleRecordWorldExtent)) continue;
      // A cell is 1000 world units wide: x 45,600 and z 3,200 give column 45 and row 3, which is
      // cell 3 * 128 + 45 = 429.
      const int32_t column = static_cast<int32_t>(x / 1000.0f);
      const int32_t row = static_cast<int32_t>(z / 1000.0f);
      point.area = block.grid[row * kBattleGridSide + column].routeNodes[1];
    }
  }
}

// The tracks are stored unclamped; LoadCommonTables later picks one of them by land number.
bool ReadMusicTracks(const uint8_t* data, uint32_t size, int32_t tracks[kMusicTracks]) {
  if (!ExactSize(data, size, kMusicTracks * 4)) return false;
  for (int32_t i = 0; i < kMusicTracks; ++i) tracks[i] = Int32At(data, 4u * uint32_t(i));
  return true;
}

// -------------------------------------------------------- battle container ---
bool ReadSideRows(const uint8_t* data, uint32_t size, BattleSideOrderArea* area) {
  if (!ExactSize(data, size, kBattleDataSides * kSideRowBytes)) return false;
  std::memcpy(area->sideRows, data, kBattleDataSides * kSideRowBytes);
  return true;
}

bool ReadDeploymentRecords(const uint8_t* data, uint32_t size, BattleSideOrderArea* area) {
  if (!ExactSize(data, size, kBattleOrderEntries * kDeployRecordBytes)) return false;
  for (int32_t e = 0; e < kBattleOrderEntries; ++e) {
    BattleOrderEntry& entry = area->orders[e];
    for (int32_t w = 0; w < kDeployRecordWords; ++w) {
      *OrderEntryWordAt(&entry, w) = Int32At(data, uint32_t(e) * kDeployRecordBytes + 4u * uint32_t(w));
    }
    // The kind can be tested only after the whole record is copied. Records of other kinds keep x,
    // z and direction exactly as stored.
    const int32_t kind = *OrderEntryWordAt(&entry, kOrderWordKind);
    if (kind >= 0 && kind <= kPlacedKindLast) {
      int32_t* x = OrderEntryWordAt(&entry, kOrderWordX);
      int32_t* z = OrderEntryWordAt(&entry, kOrderWordZ);
      int32_t* direction = OrderEntryWordAt(&entry, kOrderWordDirection);
      *x = ToWorld(*x);
      *z = ToWorld(*z);
      // Direction codes are steps of 45 degrees: 4 stays 180, 6 becomes 270 and then -90, 8
      // becomes 360 and then 0. Negative codes clamp to 0.
      int32_t degrees = static_cast<int32_t>(std::clamp<int64_t>(int64_t{*direction} * 45, 0, 360));
      if (degrees > 180) degrees -= 360;
      *direction = degrees;
    }
    *OrderEntryWordAt(&entry, kOrderWordState) = 2;
    *OrderEntryWordAt(&entry, kOrderWordBehaviourKind) = 0;
    *OrderEntryWordAt(&entry, kOrderWordIndex) = -1;
  }
  return true;
}

void ResetBaseGarrisonEntries(BattleSideOrderArea* area) {
  for (BattleBaseSetupEntry& garrison : area->baseSetup) {
    // Only the first garrison word decides. An entry with -1 there is skipped whole, so its other
    // four words keep what they hold.
    if (garrison.words[kBaseGarrisonFirstWord] == -1) continue;
    for (int32_t w = 0; w < kBaseGarrisonWords; ++w) garrison.words[kBaseGarrisonFirstWord + w] = -1;
  }
}

bool ReadDeploymentSlotRecords(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras) {
  // The destination array sets the accepted size, so the copy cannot overrun it, and resizing the
  // array also changes which files load. The next three readers work the same way.
  if (!ExactSize(data, size, sizeof extras->slotRecords)) return false;
  std::memcpy(extras->slotRecords, data, size);
  return true;
}

bool ReadDeploymentPairRecords(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras) {
  if (!ExactSize(data, size, sizeof extras->pairRecords)) return false;
  std::memcpy(extras->pairRecords, data, size);
  return true;
}

bool ReadDeploymentBlock(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras) {
  if (!ExactSize(data, size, sizeof extras->block)) return false;
  std::memcpy(extras->block, data, size);
  return true;
}

bool ReadExtraDeployment(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras) {
  if (!ExactSize(data, size, sizeof extras->extraDeployment)) return false;
  std::memcpy(extras->extraDeployment, data, size);
  // Set only after a complete copy; a refused sub-file leaves the flag as it was.
  extras->hasExtraDeployment = 1;
  return true;
}

// ------------------------------------------------ map container, base table ---
bool ReadGridCells(const uint8_t* data, uint32_t size, BattleDataBlock* block) {
  if (!ExactSize(data, size, kGridBytes)) return false;
  std::memcpy(block->grid, data, kGridBytes);
  return true;
}

bool ReadBaseRouteLists(const uint8_t* data, uint32_t size, BattleDataBlock* block) {
  if (!ExactSize(data, size, kBattleBases * kBaseRouteEntryBytes)) return false;
  // All counts are cleared up front because an entry names its base in byte 0: entries may come in
  // any order, and two for the same base add to one list.
  for (BattleBaseRecord& base : block->bases) base.routeNodeCount = 0;
  for (int32_t e = 0; e < kBattleBases; ++e) {
    const uint8_t* entry = data + uint32_t(e) * kBaseRouteEntryBytes;
    const uint8_t b = entry[0];
    if (b >= kBattleBases) continue;
    BattleBaseRecord& base = block->bases[b];
    for (int32_t i = 0; i < kBaseRouteNodes; ++i) {
      const uint8_t node = entry[2 + i];
      if (node >= kBattleRouteNodes) continue;
      // A full list drops further nodes, but the node still takes this base below. A node listed
      // under two bases stays in both lists and belongs to the later one.
      if (base.routeNodeCount < kBaseRouteNodes) base.routeNodes[base.routeNodeCount++] = node;
      block->routeNodes[node].base = b;
    }
  }
  return true;
}

// Here the row number is the base number, unlike the route lists, where the entry names its base.
bool ReadBaseRows(const uint8_t* data, uint32_t size, BattleDataBlock* block) {
  if (!ExactSize(data, size, kBattleBases * kBaseRowBytes)) return false;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const uint8_t* row = data + uint32_t(b) * kBaseRowBytes;
    BattleBaseRecord& base = block->bases[b];
    base.kind = row[0];
    // The bit is only ever added; a zero byte does not clear one that is already set.
    if (row[1] != 0) base.baseFlags |= 0x400u;
    // Coordinates are unsigned 16-bit values, so the largest product is 6,553,500, which fits in
    // 32 bits and is exact as a float.
    base.position[0] = static_cast<float>(uint32_t{UInt16At(row, 2)} * 100u);
    base.position[1] = 0.0f;
    base.position[2] = static_cast<float>(uint32_t{UInt16At(row, 4)} * 100u);
    for (int32_t n = 0; n < kBaseNeighbours; ++n) {
      base.neighbours[n] = row[6 + n] >= kBattleBases ? static_cast<uint8_t>(kBattleNoBase) : row[6 + n];
    }
    // 255 here, and a direction code of 8 or more below, leave the base's present value in place.
    if (row[14] != 255) base.rowValue = row[14];
    if (row[17] < 8) base.direction = kBaseDirections[row[17]];
  }
  return true;
}

bool ReadBasePaths(const uint8_t* data, uint32_t size, BattleDataBlock* block, bool dropPaths) {
  if (!ExactSize(data, size, kBattleBases * kBasePathBytes)) return false;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBasePath& path = block->bases[b].path;
    // Resetting comes before the dropPaths test, so dropped paths end up empty instead of keeping
    // an earlier load's points.
    ResetBattleBasePath(&path);
    if (dropPaths) continue;
    const uint8_t* entry = data + uint32_t(b) * kBasePathBytes;
    path.value = Int16At(entry, 0);
    // The count comes from the file and bounds the loop below, so it is clamped to the array; a
    // negative count gives an empty path.
    path.count = std::clamp<int32_t>(Int16At(entry, 2), 0, kBattleBasePathPoints);
    for (int32_t p = 0; p < path.count; ++p) {
      path.points[p][0] = static_cast<float>(uint32_t{UInt16At(entry, 4u + 4u * uint32_t(p))} * 100u);
      path.points[p][1] = 0.0f;
      path.points[p][2] = static_cast<float>(uint32_t{UInt16At(entry, 6u + 4u * uint32_t(p))} * 100u);
      path.points[p][3] = 1.0f;
    }
  }
  return true;
}

// ----------------------------------------------------- stage object table ---
namespace {

void ClearStageObjectGroup(StageObjectTableEntry (&group)[kStageObjectEntries]) {
  for (StageObjectTableEntry& entry : group) {
    // Filling with 0xFF sets every link's node a to 255, meaning no change; the fields whose empty
    // value is something else are then set one by one.
    std::memset(&entry, 0xFF, sizeof entry);
    entry.object = kNoStageObject;
    entry.byte1 = 0;
    entry.eventBit = kNoEventBit;
    entry.on = 0;
  }
}

// Size 0 passes as a whole number of entries, so an empty sub-file with a non-null pointer gives
// an empty table.
bool IsStageObjectTableSize(const uint8_t* data, uint32_t size) {
  return data != nullptr && size % kStageObjectTableEntryBytes == 0 &&
         size <= kStageObjectEntries * kStageObjectTableEntryBytes;
}

}  // namespace

void ClearStageObjectTable(StageObjectTable* table) {
  for (auto& group : table->entries) ClearStageObjectGroup(group);
  for (uint64_t& word : table->pending) word = 0;
}

bool ReadStageObjectTable(const uint8_t* data, uint32_t size, StageObjectTable* table) {
  if (!IsStageObjectTableSize(data, size)) return false;
  // Clearing comes after the size check, so a refused sub-file leaves the table untouched, and
  // before the copy, so entries past the data are empty.
  ClearStageObjectTable(table);
  std::memcpy(table->entries[0], data, size);
  return true;
}

bool ReadStageObjectGroup(const uint8_t* data, uint32_t size, StageObjectTable* table, int32_t group) {
  if (!IsStageObjectTableSize(data, size) || group < 0 || group >= kStageObjectGroups) return false;
  // Only this group is cleared: LoadRealmStageObjectGroups fills the groups one after another, and
  // clearing the whole table here would wipe those already read.
  ClearStageObjectGroup(table->entries[group]);
  std::memcpy(table->entries[group], data, size);
  return true;
}
