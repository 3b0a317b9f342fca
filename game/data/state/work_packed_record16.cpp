/*
 * Zeroes the whole record in one call and ignores null.
 */
#include "game/data/state/work_packed_record16.h"

#include <cstring>

void ResetWorkPackedRecord16(WorkPackedRecord16* record) {
  if (record != nullptr) std::memset(record, 0, sizeof *record);
}
