/*
 * Both getters check the record for null, then share one bounds-checked read of a two-element
 * array.
 */
#include "game/data/state/work_id_pair_record.h"

namespace {

// The reference parameter accepts only arrays of exactly two words, matching the test; element 2
// gives -1 without a read.
int32_t At(const int32_t (&words)[2], int32_t element) {
  return (element == 0 || element == 1) ? words[element] : -1;
}

}  // namespace

void InitWorkIdPairRecord(WorkIdPairRecord* record) {
  if (record == nullptr) return;
  record->ids[0] = -1;
  record->ids[1] = -1;
  record->values[0] = 0;
  record->values[1] = 0;
}

int32_t GetWorkIdPairRecordId(const WorkIdPairRecord* record, int32_t element) {
  return record != nullptr ? At(record->ids, element) : -1;
}
int32_t GetWorkIdPairRecordValue(const WorkIdPairRecord* record, int32_t element) {
  return record != nullptr ? At(record->values, element) : -1;
}
