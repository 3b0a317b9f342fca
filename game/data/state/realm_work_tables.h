#pragma once
// RealmWorkTables: the small realm work tables whose records have no
// rules of their own (16 x 12, 576 x 4, 40 x 12, 400 x 12, 512 x 4 and
// 1,024 x 20), each a game-side singleton that starts zeroed.
//
// Sections: records, tables, record getters, field readers.
//
// Readers of elements that callers are expected to keep in range still
// check them and answer -1 outside.

#include <cstddef>
#include <cstdint>

// ------------------------------------------------------------------ records
struct WorkRecord12 {
  uint8_t bytes[12];
};
struct WorkRecord4 {
  uint8_t bytes[4];
};
struct WorkBytes12 {
  int8_t bytes[12];
};
struct WorkWordBytes12 {
  int16_t word;
  int8_t bytes[10];
};
struct WorkByteWord4 {
  int8_t byte;
  uint8_t pad1;
  int16_t word;
};
struct WorkRecord20 {
  uint8_t bytes[20];
};
static_assert(sizeof(WorkRecord12) == 12);
static_assert(sizeof(WorkRecord4) == 4);
static_assert(sizeof(WorkBytes12) == 12);
static_assert(sizeof(WorkWordBytes12) == 12);
static_assert(offsetof(WorkWordBytes12, bytes) == 2);
static_assert(sizeof(WorkByteWord4) == 4);
static_assert(offsetof(WorkByteWord4, word) == 2);
static_assert(sizeof(WorkRecord20) == 20);

// ------------------------------------------------------------------- tables
struct WorkTable16x12 {
  WorkRecord12 records[16];
};
struct WorkTable576x4 {
  WorkRecord4 records[576];
};
struct WorkTable40x12 {
  WorkBytes12 records[40];
};
struct WorkTable400x12 {
  WorkWordBytes12 records[400];
};
struct WorkTable512x4 {
  WorkByteWord4 records[512];
};
struct WorkTable1024x20 {
  WorkRecord20 records[1024];
};
static_assert(sizeof(WorkTable16x12) == 192);
static_assert(sizeof(WorkTable576x4) == 2304);
static_assert(sizeof(WorkTable40x12) == 480);
static_assert(sizeof(WorkTable400x12) == 4800);
static_assert(sizeof(WorkTable512x4) == 2048);
static_assert(sizeof(WorkTable1024x20) == 20480);

// The singletons, or null while they do not exist.
WorkTable16x12* GetWorkTable16x12();
WorkTable576x4* GetWorkTable576x4();
WorkTable40x12* GetWorkTable40x12();
WorkTable400x12* GetWorkTable400x12();
WorkTable512x4* GetWorkTable512x4();
WorkTable1024x20* GetWorkTable1024x20();

// ----------------------------------------------------------- record getters
// Null for a null table or an index outside the table.
WorkRecord12* GetWorkRecord12(WorkTable16x12* table, int32_t n);
WorkRecord4* GetWorkRecord4(WorkTable576x4* table, int32_t n);
WorkBytes12* GetWorkBytes12(WorkTable40x12* table, int32_t n);
WorkWordBytes12* GetWorkWordBytes12(WorkTable400x12* table, int32_t n);
WorkByteWord4* GetWorkByteWord4(WorkTable512x4* table, int32_t n);
WorkRecord20* GetWorkRecord20(WorkTable1024x20* table, int32_t n);
// Clears the record (the 16 x 12 table's initialiser); nothing for null.
void InitWorkRecord12(WorkRecord12* record);

// ------------------------------------------------------------ field readers
// Signed, as stored; -1 for a null record or an element outside.
int32_t GetWorkBytes12Byte(const WorkBytes12* record, int32_t element);      // 0..11
int32_t GetWorkWordBytes12Word(const WorkWordBytes12* record);
int32_t GetWorkWordBytes12Byte(const WorkWordBytes12* record, int32_t element);  // 0..9
int32_t GetWorkByteWord4Byte(const WorkByteWord4* record);
int32_t GetWorkByteWord4Word(const WorkByteWord4* record);
