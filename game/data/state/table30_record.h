#pragma once
// Table30Record: a master table of 30 records of seven words and flags.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct Table30Record {
  int16_t words[7];
  uint8_t flags;
  uint8_t pad;
  int32_t index;  // 0..29
};
static_assert(sizeof(Table30Record) == 20);
static_assert(offsetof(Table30Record, flags) == 14);
static_assert(offsetof(Table30Record, index) == 16);

inline constexpr int32_t kTable30RecordCount = 30;
inline constexpr uint32_t kTable30RowBytes = 22;

struct Table30Table {
  Table30Record records[kTable30RecordCount];
};

void ConstructTable30Table(Table30Table* table);  // zero, index -1
void ResetTable30Table(Table30Table* table);      // zero, index kept
bool AllocateTable30Table();
void ReleaseTable30Table();
Table30Table* GetTable30Table();
extern const GameStateTableOps kTable30TableOps;

Table30Record* GetTable30Record(Table30Table* table, int32_t n);
const Table30Record* GetTable30Record(const Table30Table* table, int32_t n);
// Word 0..6 as stored; -1 for another element or a null record.
int32_t GetTable30Word(const Table30Record* record, int32_t element);
void SetTable30Word(Table30Record* record, int32_t element, int32_t value);
int32_t GetTable30Index(const Table30Record* record);  // 0..29, else -1
bool TestTable30Flag(const Table30Record* record, int32_t bit);  // bits 0..7
void SetTable30Flag(Table30Record* record, int32_t bit, bool on);

// 30 rows of 22 bytes; index first.
bool SerializeTable30Table(CArchive& archive, Table30Table* table);
