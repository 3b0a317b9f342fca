#pragma once
// WorkValueRecord: the four 28-byte records of the realm's 112-byte
// game-side block (a singleton that starts zeroed), and the 4-byte value
// entry kept beside them.

#include <cstddef>
#include <cstdint>

struct WorkValueRecord {
  int32_t valueA;
  int32_t valueB;
  int32_t valueC;
  uint8_t byte;
  uint8_t pad13[3];
  int32_t valueD;
  int32_t valueE;
  int32_t valueF;
};
static_assert(sizeof(WorkValueRecord) == 28);
static_assert(offsetof(WorkValueRecord, byte) == 12);
static_assert(offsetof(WorkValueRecord, valueD) == 16);
static_assert(offsetof(WorkValueRecord, valueF) == 24);

inline constexpr int32_t kWorkValueRecordCount = 4;

struct WorkValueTable {
  WorkValueRecord records[kWorkValueRecordCount];
};
static_assert(sizeof(WorkValueTable) == 112);

struct WorkValueEntry {
  int32_t value;
};
static_assert(sizeof(WorkValueEntry) == 4);

WorkValueTable* GetWorkValueTable();  // the singleton, or null
// Null for a null table or an index outside 0..3.
WorkValueRecord* GetWorkValueRecord(WorkValueTable* table, int32_t n);
const WorkValueRecord* GetWorkValueRecord(const WorkValueTable* table, int32_t n);
// Clears the record; nothing for null.
void InitWorkValueRecord(WorkValueRecord* record);
// Value 0; nothing for null.
void ConstructWorkValueEntry(WorkValueEntry* entry);

enum WORK_VALUE_RECORD_FIELD_ID : uint8_t {
  WORK_VALUE_RECORD_VALUE_A,
  WORK_VALUE_RECORD_VALUE_B,
  WORK_VALUE_RECORD_VALUE_C,
  WORK_VALUE_RECORD_BYTE,  // unsigned
  WORK_VALUE_RECORD_VALUE_D,
  WORK_VALUE_RECORD_VALUE_E,
  WORK_VALUE_RECORD_VALUE_F,
  WORK_VALUE_RECORD_FIELD_COUNT,
};
// As stored; -1 for a null record.
int32_t GetWorkValueRecordField(const WorkValueRecord* record,
                                  WORK_VALUE_RECORD_FIELD_ID id);
