#pragma once
// Table13Record: a master table of 13 records of ten words, one per class
// of created officer.
//
// The record keeps its index in the word after the ten fields and its live
// and saved state in two bytes of their own after that, so that saving or
// reverting the state never touches the index.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct Table13Record {
  int16_t words[10];
  int32_t index;       // 0..12; the load stores the row number here
  uint8_t state;       // live state byte, 0xFF until something sets it
  uint8_t savedState;  // what SaveCurrentState last copied from `state`
  uint8_t pad[2];
};
static_assert(sizeof(Table13Record) == 28);
static_assert(offsetof(Table13Record, index) == 20);
static_assert(offsetof(Table13Record, state) == 24);
static_assert(offsetof(Table13Record, savedState) == 25);

inline constexpr int32_t kTable13RecordCount = 13;
inline constexpr uint32_t kTable13RowBytes = 20;

struct Table13Table {
  Table13Record records[kTable13RecordCount];
};

// Words zero, index -1, both state bytes 0xFF.
void ConstructTable13Table(Table13Table* table);
// Words zero and the live state byte 0xFF; index and saved byte kept.
void ResetTable13Table(Table13Table* table);
bool AllocateTable13Table();
void ReleaseTable13Table();
Table13Table* GetTable13Table();
void SaveTable13TableState(Table13Table* table);
void RevertTable13TableState(Table13Table* table);
extern const GameStateTableOps kTable13TableOps;

Table13Record* GetTable13Record(Table13Table* table, int32_t n);
const Table13Record* GetTable13Record(const Table13Table* table, int32_t n);

enum TABLE13_FIELD_ID : uint8_t {
  TABLE13_WORD,   // element 0..9, as stored
  TABLE13_PAIR,   // element 0..1: words 8 and 9
  TABLE13_INDEX,  // 0..12, else -1; set 0..12 or -1
  TABLE13_STATE,  // the live state byte, 0..255
  TABLE13_FIELD_COUNT,
};
// -1 for a null record or an element outside the field.
int32_t GetTable13Field(const Table13Record* record, TABLE13_FIELD_ID id, int32_t element = 0);
void SetTable13Field(Table13Record* record, TABLE13_FIELD_ID id, int32_t value,
                     int32_t element = 0);

// 13 rows of 20 bytes (the ten words); the index is the row number and the
// state bytes are not part of the row.
bool SerializeTable13Table(CArchive& archive, Table13Table* table);
