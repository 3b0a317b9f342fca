#pragma once
// WorkIdRecord: an id and a value as the realm and battle rules pair them
// (8 bytes), and WorkId, a lone 32-bit id. -1 is "no id" in both.

#include <cstddef>
#include <cstdint>

struct WorkIdRecord {
  int32_t id;
  int32_t value;
};
static_assert(sizeof(WorkIdRecord) == 8);
static_assert(offsetof(WorkIdRecord, value) == 4);

struct WorkId {
  int32_t id;
};
static_assert(sizeof(WorkId) == 4);

// Id -1, value 0; nothing for null.
void InitWorkIdRecord(WorkIdRecord* record);
// Id -1; nothing for null.
void InitWorkId(WorkId* id);

// As stored; -1 for a null record (an id of -1 reads the same).
int32_t GetWorkIdRecordId(const WorkIdRecord* record);
int32_t GetWorkIdRecordValue(const WorkIdRecord* record);
int32_t GetWorkId(const WorkId* id);
