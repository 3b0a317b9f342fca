#pragma once
// The battle tables' sub-file readers: each takes one sub-file's bytes as
// the archive gave them and writes the records it fills. They check every
// offset, count and size against the bytes they are given and fail (false)
// on a truncated or oversized sub-file or an offset outside it; a reader
// that fails may have written part of its records (the load then stops,
// and its caller keeps what was loaded so far). Values are clamped as the
// comments say, so tables with values out of range still load.
//
// Sections: the tables' records, the common tables, the battle container,
// the map container and base table, the stage object table.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

// Whether `bytes` bytes from `offset` lie inside `size` bytes.
inline bool RangeInside(uint32_t offset, uint64_t bytes, uint32_t size) { return uint64_t{offset} + bytes <= size; }

// -------------------------------------------------------------- records ---
inline constexpr int32_t kGroupTypeRows = 39;
inline constexpr int32_t kGroupTypeWords = 96;
inline constexpr int32_t kGroupTypeSmallValues = 60;
inline constexpr int32_t kGroupTypeOfficerRows = 29;
// A group type row as stored: level (1..30), value A (0..30,000), the two
// flag bytes in one word (flag A byte 0, flag B byte 1), value B (0..200),
// value C (0..20,000; times 100 the group type's score), value D (0..200),
// 60 small values (-8..8), -1, 29 officer rows (0..2359).
enum GroupTypeWord : int32_t {
  kGroupTypeLevel = 0,
  kGroupTypeValueA = 1,
  kGroupTypeFlags = 2,
  kGroupTypeValueB = 3,
  kGroupTypeValueC = 4,
  kGroupTypeValueD = 5,
  kGroupTypeFirstSmall = 6,
  kGroupTypeSeparator = 66,
  kGroupTypeFirstOfficer = 67,
};
struct GroupTypeRow {
  int32_t words[kGroupTypeWords];
};

inline constexpr int32_t kModifierRows = 8;
inline constexpr int32_t kModifierValues = 12;

inline constexpr int32_t kPointSets = 16;
inline constexpr int32_t kPointsPerSet = 3;
struct BattlePoint {
  float position[4];  // (x * 100, 0, z * 100, 1)
  int32_t area;       // the route node of the grid cell under it; 128 for (0, 0)
  int32_t id;         // 250 none
  int32_t group;      // 20 none
  int32_t flag;       // 255 none
};
struct BattlePointSets {
  int32_t lead;
  BattlePoint points[kPointSets][kPointsPerSet];
};

inline constexpr int32_t kMusicTracks = 24;
inline constexpr uint32_t kEditArmyRowBytes = 378;

inline constexpr int32_t kStageObjectEntries = 200;
inline constexpr int32_t kStageObjectGroups = 3;
inline constexpr int32_t kStageObjectLinks = 10;
inline constexpr uint32_t kStageObjectTableEntryBytes = 44;
inline constexpr uint8_t kNoStageObject = 200;
inline constexpr uint8_t kNoEventBit = 255;
inline constexpr uint8_t kNoLinkNode = 255;
// One route link change: the link from node a to node b gets the two
// state bytes (node a 255: no change).
struct StageObjectLink {
  uint8_t nodeA;
  uint8_t nodeB;
  uint8_t states[2];
};
// An entry is also a switch of the battle (switch_table.h in the battle
// scene): it refreshes its stage object, sets or clears its bit of the
// battle's event bit word and changes its route links.
struct StageObjectTableEntry {
  uint8_t object;    // 200 or more: none
  uint8_t byte1;     // 1: the event script's switch synchronisation takes it
  uint8_t eventBit;  // 255 none
  uint8_t on;        // 0 clears the event bit, else sets it
  StageObjectLink links[kStageObjectLinks];
};
static_assert(sizeof(StageObjectTableEntry) == kStageObjectTableEntryBytes);
// The battle's switch table as well (three groups of 200 switches).
struct StageObjectTable {
  StageObjectTableEntry entries[kStageObjectGroups][kStageObjectEntries];
  // One word per eight entries; entry e's bit is e mod 8 of word e / 8.
  uint64_t pending[kStageObjectEntries / 8];
};

// Marks entry e (0..199) of the first group pending, for the route
// preparation to apply; nothing for another entry.
inline void MarkStageObjectPending(StageObjectTable* table, int32_t entry) {
  if (entry < 0 || entry >= kStageObjectEntries) return;
  table->pending[entry / 8] |= uint64_t{1} << (entry % 8);
}

// ---------------------------------------------------------- common tables ---
// Sub-file 0: 39 (int32, offset) pairs, each row 96 int32 (level, A, flag A,
// flag B, B, C, D, 60 small values, 29 officer rows).
bool ReadGroupTypeTable(const uint8_t* data, uint32_t size, GroupTypeRow rows[kGroupTypeRows]);
// Sub-file 3: eight (int32, offset) pairs, rows of twelve int32 (-30..30).
bool ReadModifierTable(const uint8_t* data, uint32_t size, int32_t rows[kModifierRows][kModifierValues]);
// Sub-file 4: four (int32, offset) pairs, blocks of 256, 256, 256 and 128
// bytes into the map record.
bool ReadMapPalettes(const uint8_t* data, uint32_t size, BattleMapRecord* map);
// Sub-file 5: a leading int32, then 16 entries of 68 bytes, each three
// 12-byte points (x, z int32; id int16; group and flag bytes) and 32 bytes
// not read. The points' areas stay 128 until AssignPointAreas.
bool ReadPointSets(const uint8_t* data, uint32_t size, BattlePointSets* sets);
// Each point's area from the grid (128 for a point at (0, 0)).
void AssignPointAreas(const BattleDataBlock& block, BattlePointSets* sets);
// Sub-file 6: 24 int32 music tracks.
bool ReadMusicTracks(const uint8_t* data, uint32_t size, int32_t tracks[kMusicTracks]);

// -------------------------------------------------------- battle container ---
// Sub-file 0: the two 28-byte side rows.
bool ReadSideRows(const uint8_t* data, uint32_t size, BattleSideOrderArea* area);
// Sub-file 1: 120 deployment records of 24 int32 into the order entries
// (kinds 0 and 1 converted: x, z times 100 into 0..127,999, direction
// times 45 folded into (-180, 180]; then state 2, spare 0, index -1).
bool ReadDeploymentRecords(const uint8_t* data, uint32_t size, BattleSideOrderArea* area);
// The garrison words of the 20 base set-up entries (one per base, beside
// the order entries): every entry whose fifth word is not -1 has words
// 4..8 set to -1. No sub-file fills these entries; the load runs this after
// the deployment records unless game-mode flag 0x800000 keeps them, so it
// acts on what they hold then (as constructed, or as kept from before).
inline constexpr int32_t kBaseGarrisonFirstWord = 4;
inline constexpr int32_t kBaseGarrisonWords = 5;
void ResetBaseGarrisonEntries(BattleSideOrderArea* area);
// Sub-files 2, 3, 4 and (edit battles) 7, kept as the file has them.
bool ReadDeploymentSlotRecords(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras);
bool ReadDeploymentPairRecords(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras);
bool ReadDeploymentBlock(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras);
bool ReadExtraDeployment(const uint8_t* data, uint32_t size, BattleDeploymentExtras* extras);

// ------------------------------------------------ map container, base table ---
// Map sub-file 2: the 128 x 128 grid cells of 12 bytes, row by row.
bool ReadGridCells(const uint8_t* data, uint32_t size, BattleDataBlock* block);
// Map sub-file 4: 20 entries of 28 bytes (byte 0 a base under 20, bytes
// 2..25 route nodes, those under 128 taken): each node joins the base's
// node list and takes the base.
bool ReadBaseRouteLists(const uint8_t* data, uint32_t size, BattleDataBlock* block);
// Base table sub-file 0: 20 rows of 18 bytes.
bool ReadBaseRows(const uint8_t* data, uint32_t size, BattleDataBlock* block);
// Base table sub-file 1: 20 paths of 44 bytes; `dropPaths` (game-mode flag
// 2) leaves every path empty.
bool ReadBasePaths(const uint8_t* data, uint32_t size, BattleDataBlock* block, bool dropPaths);

// ----------------------------------------------------- stage object table ---
// Every entry empty (object 200, event bit 255, links 255) and no entry
// pending.
void ClearStageObjectTable(StageObjectTable* table);
// Up to 200 entries of 44 bytes into group 0; missing entries stay empty;
// the pending bits are cleared. False for a size that is not a whole
// number of entries or holds more than 200.
bool ReadStageObjectTable(const uint8_t* data, uint32_t size, StageObjectTable* table);
// The same into group `group` (0..2) alone: its entries past the data
// empty, the other groups and the pending bits kept. False (nothing
// changed) also for a group outside 0..2.
bool ReadStageObjectGroup(const uint8_t* data, uint32_t size, StageObjectTable* table, int32_t group);
