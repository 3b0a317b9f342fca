/*
 * Clears the record as raw bytes, so no misaligned field is addressed.
 */
#include "game/data/state/work_packed_record.h"

#include <cstring>

void ResetWorkPackedRecord(WorkPackedRecord* record) {
  if (record != nullptr) std::memset(record, 0, sizeof *record);
}
