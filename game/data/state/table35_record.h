#pragma once
// Table35Record: a master table of 35 records with a live state word.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct Table35Record {
  uint8_t bytes[8];
  uint32_t value;
  int16_t words[2];
  uint8_t flags;
  uint8_t pad[3];
  uint32_t state;
  int32_t index;  // 0..34
  uint32_t savedState;
};
static_assert(sizeof(Table35Record) == 32);
static_assert(offsetof(Table35Record, words) == 12);
static_assert(offsetof(Table35Record, state) == 20);
static_assert(offsetof(Table35Record, index) == 24);

inline constexpr int32_t kTable35RecordCount = 35;
inline constexpr uint32_t kTable35RowBytes = 24;

struct Table35Table {
  Table35Record records[kTable35RecordCount];
};

// Master fields zero but the two words (-1); state words 0, index -1.
void ConstructTable35Table(Table35Table* table);
void ResetTable35Table(Table35Table* table);
bool AllocateTable35Table();
void ReleaseTable35Table();
Table35Table* GetTable35Table();
void SaveTable35TableState(Table35Table* table);
void RevertTable35TableState(Table35Table* table);
extern const GameStateTableOps kTable35TableOps;

Table35Record* GetTable35Record(Table35Table* table, int32_t n);
const Table35Record* GetTable35Record(const Table35Table* table, int32_t n);

enum TABLE35_FIELD_ID : uint8_t {
  TABLE35_BYTE,   // element 0..7
  TABLE35_VALUE,
  TABLE35_WORD,   // element 0..1; -1 for another element
  TABLE35_INDEX,  // 0..34, else -1
  TABLE35_FIELD_COUNT,
};
int32_t GetTable35Field(const Table35Record* record, TABLE35_FIELD_ID id, int32_t element = 0);
void SetTable35Field(Table35Record* record, TABLE35_FIELD_ID id, int32_t value,
                     int32_t element = 0);
bool TestTable35Flag(const Table35Record* record, int32_t bit);  // bits 0..7
void SetTable35Flag(Table35Record* record, int32_t bit, bool on);

// 35 rows of 24 bytes; index first, bit 0 of the state word cleared after.
bool SerializeTable35Table(CArchive& archive, Table35Table* table);
