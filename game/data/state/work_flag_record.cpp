/*
 * Reads plain fields through a descriptor table and flags through a bit descriptor, while the
 * member block is handed out by pointer for its users to interpret.
 */
#include "game/data/state/work_flag_record.h"

#include "game/data/state/master_field.h"

namespace {

using R = WorkFlagRecord;

// Rows keep the order of WORK_FLAG_RECORD_FIELD_ID. Signed fields can hold -1 themselves, so that
// result alone does not prove a null record.
constexpr MasterField kFields[WORK_FLAG_RECORD_FIELD_COUNT] = {
    /* BYTE */ MasterStored<int8_t>(offsetof(R, bytes), 2),
    /* BYTE_A */ MasterStored<uint8_t>(offsetof(R, byteA)),
    /* BYTE_B */ MasterStored<int8_t>(offsetof(R, byteB)),
    /* VALUE */ MasterStored<int32_t>(offsetof(R, value)),
};
constexpr MasterFieldTable<WorkFlagRecord, WORK_FLAG_RECORD_FIELD_ID, WORK_FLAG_RECORD_FIELD_COUNT>
    kTable{kFields};

// Ten of the word's sixteen bits count as flags.
constexpr MasterBits kFlags = {offsetof(R, flags), 10};

}  // namespace

int32_t GetWorkFlagRecordField(const WorkFlagRecord* record, WORK_FLAG_RECORD_FIELD_ID id,
                               int32_t element) {
  return kTable.Get(record, id, element);
}
bool TestWorkFlagRecordFlag(const WorkFlagRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlags, bit);
}
// Points into the record, so writes change it and the pointer lasts only as long as the record.
WorkFlagRecordBlock* GetWorkFlagRecordBlock(WorkFlagRecord* record) {
  return record != nullptr ? &record->block : nullptr;
}
const WorkFlagRecordBlock* GetWorkFlagRecordBlock(const WorkFlagRecord* record) {
  return record != nullptr ? &record->block : nullptr;
}
