/*
 * Reads the fields and three flag sets of an 80-byte work record that the caller supplies. Field
 * reads go through one descriptor table, and flag reads through a bit descriptor for each set. The
 * block is handed out as a pointer into the record, so it lives only as long as the record does.
 */
#include "game/data/state/work_record80.h"

#include "game/data/state/master_field.h"

namespace {

using R = WorkRecord80;

// Answer for a group element out of range. Element 5 of GROUP1 gives 17, not byte 65, where group2
// begins.
constexpr int32_t kGroupOutside = 17;

// Kept in the order of WORK_RECORD80_FIELD_ID; unreadWord has no entry, so the field reader cannot
// reach it.
constexpr MasterField kFields[WORK_RECORD80_FIELD_COUNT] = {
    /* LEAD */ MasterStored<int8_t>(offsetof(R, lead), 3),
    /* BYTE_A */ MasterStored<int8_t>(offsetof(R, byteA)),
    /* BYTE_B */ MasterStored<int8_t>(offsetof(R, byteB)),
    /* BYTE_C */ MasterStored<uint8_t>(offsetof(R, byteC)),
    /* VALUE_A */ MasterStored<int32_t>(offsetof(R, valueA)),
    /* VALUE_B */ MasterStored<int32_t>(offsetof(R, valueB)),
    /* VALUE_C */ MasterStored<int32_t>(offsetof(R, valueC)),
    /* VALUE_D */ MasterStored<int32_t>(offsetof(R, valueD)),
    /* VALUE_E */ MasterStored<int32_t>(offsetof(R, valueE)),
    /* GROUP1 */ MasterStored<int8_t>(offsetof(R, group1), 5, kGroupOutside),
    /* GROUP2 */ MasterStored<int8_t>(offsetof(R, group2), 7, kGroupOutside),
    /* BYTE_D */ MasterStored<int8_t>(offsetof(R, byteD)),
};
constexpr MasterFieldTable<WorkRecord80, WORK_RECORD80_FIELD_ID, WORK_RECORD80_FIELD_COUNT>
    kTable{kFields};

// The bit counts keep each set inside its own storage: flagsB ends at byte 19 and flagsC starts at
// byte 20, so bit 32 of set B must be refused.
constexpr MasterBits kFlagsA = {offsetof(R, flagsA), 32};
constexpr MasterBits kFlagsB = {offsetof(R, flagsB), 32};
constexpr MasterBits kFlagsC = {offsetof(R, flagsC), 64};

}  // namespace

int32_t GetWorkRecord80Field(const WorkRecord80* record, WORK_RECORD80_FIELD_ID id,
                             int32_t element) {
  return kTable.Get(record, id, element);
}
bool TestWorkRecord80FlagA(const WorkRecord80* record, int32_t bit) {
  return TestMasterBit(record, kFlagsA, bit);
}
bool TestWorkRecord80FlagB(const WorkRecord80* record, int32_t bit) {
  return TestMasterBit(record, kFlagsB, bit);
}
bool TestWorkRecord80FlagC(const WorkRecord80* record, int32_t bit) {
  return TestMasterBit(record, kFlagsC, bit);
}
bool TestWorkRecord80Bit28(const WorkRecord80* record) { return TestWorkRecord80FlagB(record, 28); }
bool TestWorkRecord80Bit29(const WorkRecord80* record) { return TestWorkRecord80FlagB(record, 29); }

WorkRecord80Block* GetWorkRecord80Block(WorkRecord80* record) {
  return record != nullptr ? &record->block : nullptr;
}
const WorkRecord80Block* GetWorkRecord80Block(const WorkRecord80* record) {
  return record != nullptr ? &record->block : nullptr;
}
