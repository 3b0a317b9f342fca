/*
 * Initialises, tests and updates a bit set with an id, leaving offsets and limits to two constant
 * descriptors so that the accessors hold no arithmetic of their own.
 */
#include "game/data/state/work_bit_set_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = WorkBitSetRecord;

constexpr MasterBits kBits = {offsetof(R, bits), kWorkBitSetRecordBits};
// Derived from the bit count, so ids stay within the bit numbers, 0..99, if the count changes.
constexpr MasterField kId = MasterStoredSet<int8_t>(offsetof(R, id), 0, kWorkBitSetRecordBits - 1,
                                                    MASTER_WRITE_RANGE_OR_NONE);

}  // namespace

void InitWorkBitSetRecord(WorkBitSetRecord* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof *record);
  // Zero would read as a real id, so -1 has to replace it after the clear.
  record->id = -1;
}

bool TestWorkBitSetRecordBit(const WorkBitSetRecord* record, int32_t bit) {
  return TestMasterBit(record, kBits, bit);
}

int32_t GetWorkBitSetRecordId(const WorkBitSetRecord* record) { return ReadMasterField(record, kId, 0); }

void SetWorkBitSetRecordId(WorkBitSetRecord* record, int32_t id) {
  WriteMasterField(record, kId, id, 0);
}
