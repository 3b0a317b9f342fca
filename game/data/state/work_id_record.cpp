/*
 * Sets up and reads an id with its value, or a lone id, giving -1 for null.
 */
#include "game/data/state/work_id_record.h"

void InitWorkIdRecord(WorkIdRecord* record) {
  if (record == nullptr) return;
  record->id = -1;
  record->value = 0;
}

void InitWorkId(WorkId* id) {
  if (id != nullptr) id->id = -1;
}

int32_t GetWorkIdRecordId(const WorkIdRecord* record) { return record != nullptr ? record->id : -1; }
// A stored value of -1 cannot be told from a null record.
int32_t GetWorkIdRecordValue(const WorkIdRecord* record) {
  return record != nullptr ? record->value : -1;
}
int32_t GetWorkId(const WorkId* id) { return id != nullptr ? id->id : -1; }
