#pragma once
// StratagemEffectRecord: the 112 stratagem effects of LINKDATA file 3.
//
// Sections: the record and its table, table life, reading the rows.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kStratagemEffectCount = 112;
inline constexpr int32_t kStratagemEffectFlagBits = 32;
// One row of the file: 88 u16 cells (the flag bits take one cell each).
inline constexpr uint32_t kStratagemEffectRowBytes = 176;

// ------------------------------------------------ the record and its table
struct StratagemEffectRecord {
  int16_t index;
  int16_t pair[2];
  int16_t groups[3][4];
  int16_t values18[18];
  int16_t values3[3];
  uint16_t flagsLow;   // the 32-bit flag set as two halves, so the record
  uint16_t flagsHigh;  // keeps its 2-byte alignment and 118-byte size
  int16_t values21[21];
};
static_assert(sizeof(StratagemEffectRecord) == 118);
static_assert(offsetof(StratagemEffectRecord, groups) == 6);
static_assert(offsetof(StratagemEffectRecord, values18) == 30);
static_assert(offsetof(StratagemEffectRecord, values3) == 66);
static_assert(offsetof(StratagemEffectRecord, flagsLow) == 72);
static_assert(offsetof(StratagemEffectRecord, values21) == 76);

struct StratagemEffectTable {
  StratagemEffectRecord records[kStratagemEffectCount];
};
static_assert(sizeof(StratagemEffectTable) == 112 * 118);

// ------------------------------------------------------------- table life
// Index 0; the pair, the groups and the first 15 of the 18 values -1; the
// rest 0. Nothing for null.
void ConstructStratagemEffectTable(StratagemEffectTable* table);
bool AllocateStratagemEffectTable();
void ReleaseStratagemEffectTable();
// The global table, or null before AllocateStratagemEffectTable.
StratagemEffectTable* GetStratagemEffectTable();
extern const GameStateTableOps kStratagemEffectTableOps;

// Record n (0..111); null for a null table or another n.
StratagemEffectRecord* GetStratagemEffectRecord(StratagemEffectTable* table, int32_t n);
uint32_t GetStratagemEffectFlags(const StratagemEffectRecord* record);
bool TestStratagemEffectFlag(const StratagemEffectRecord* record, int32_t bit);

// ------------------------------------------------------- reading the rows
// Record i gets index i, then its row: the pair, the groups, the 18
// values, 32 flag cells (bit set for a non-zero cell), the three values,
// the 21 values. A row that does not fit in the archive leaves its record
// and every later one as they were; the result is then false.
bool ReadStratagemEffectTable(CArchive& archive, StratagemEffectTable* table);
