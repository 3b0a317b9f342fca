/*
 * Looks up a singleton table and its records, and reads them through descriptors. Control runs
 * from the table getter to the record getter, whose result goes to the field or flag reader. The
 * table is fetched here, not created.
 */
#include "game/data/state/work_record24.h"

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = WorkRecord24;

// Rows follow WORK_RECORD24_FIELD_ID. Limits are inclusive, so the first byte allows five values,
// 0..4, and the second four, 0..3; each of the five links allows 0..99.
constexpr MasterField kFields[WORK_RECORD24_FIELD_COUNT] = {
    /* BYTE_A */ MasterRange<int8_t>(offsetof(R, byteA), 0, 4, 1, MASTER_WRITE_NONE),
    /* BYTE_B */ MasterRange<int8_t>(offsetof(R, byteB), 0, 3, 1, MASTER_WRITE_NONE),
    /* WORD_A */ MasterStored<int16_t>(offsetof(R, wordA)),
    /* VALUE */ MasterStored<uint16_t>(offsetof(R, values), 4),
    /* LINK */ MasterRange<int16_t>(offsetof(R, links), 0, 99, 5, MASTER_WRITE_NONE),
};
constexpr MasterFieldTable<WorkRecord24, WORK_RECORD24_FIELD_ID, WORK_RECORD24_FIELD_COUNT>
    kTable{kFields};

// Limits the flag test to ten bits.
constexpr MasterBits kFlags = {offsetof(R, flags), 10};

}  // namespace

WorkRecord24Table* GetWorkRecord24Table() {
  return static_cast<WorkRecord24Table*>(GetGameSingleton(GAME_SINGLETON_WORK_RECORD24_TABLE));
}
WorkRecord24* GetWorkRecord24(WorkRecord24Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
// The const overload keeps a read-only table's records read-only.
const WorkRecord24* GetWorkRecord24(const WorkRecord24Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}

// The element matters for the four values and five links; the other rows hold one.
int32_t GetWorkRecord24Field(const WorkRecord24* record, WORK_RECORD24_FIELD_ID id,
                             int32_t element) {
  return kTable.Get(record, id, element);
}
bool TestWorkRecord24Flag(const WorkRecord24* record, int32_t bit) {
  return TestMasterBit(record, kFlags, bit);
}
