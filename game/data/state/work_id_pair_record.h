#pragma once
// WorkIdPairRecord: two ids and their two values (16 bytes), the wider
// form of WorkIdRecord. -1 is "no id".

#include <cstddef>
#include <cstdint>

struct WorkIdPairRecord {
  int32_t ids[2];
  int32_t values[2];
};
static_assert(sizeof(WorkIdPairRecord) == 16);
static_assert(offsetof(WorkIdPairRecord, values) == 8);

// Ids -1, values 0; nothing for null.
void InitWorkIdPairRecord(WorkIdPairRecord* record);

// Element 0 or 1, as stored; -1 for a null record or another element.
int32_t GetWorkIdPairRecordId(const WorkIdPairRecord* record, int32_t element);
int32_t GetWorkIdPairRecordValue(const WorkIdPairRecord* record, int32_t element);
