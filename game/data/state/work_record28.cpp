/*
 * Reads the realm's 256-record work table by index and field id. A caller takes the table from the
 * game singletons, picks a record and hands it to the field or flag readers. A null table gives a
 * null record, which the field reader answers with -1.
 */
#include "game/data/state/work_record28.h"

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = WorkRecord28;

// Entries stand in the order of WORK_RECORD28_FIELD_ID; a new id needs its entry at the same
// position.
constexpr MasterField kFields[WORK_RECORD28_FIELD_COUNT] = {
    /* WORD_A */ MasterStored<int16_t>(offsetof(R, wordA)),
    /* VALUE_A */ MasterStored<int32_t>(offsetof(R, valueA)),
    /* VALUE_B */ MasterStored<int32_t>(offsetof(R, valueB)),
    /* VALUE */ MasterStored<int16_t>(offsetof(R, values), 5),
    /* KIND */ MasterRange<int16_t>(offsetof(R, kind), 0, 4, 1, MASTER_WRITE_NONE),
};
constexpr MasterFieldTable<WorkRecord28, WORK_RECORD28_FIELD_ID, WORK_RECORD28_FIELD_COUNT>
    kTable{kFields};

constexpr MasterBits kFlags = {offsetof(R, flags), 10};

}  // namespace

WorkRecord28Table* GetWorkRecord28Table() {
  return static_cast<WorkRecord28Table*>(GetGameSingleton(GAME_SINGLETON_WORK_RECORD28_TABLE));
}
WorkRecord28* GetWorkRecord28(WorkRecord28Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkRecord28* GetWorkRecord28(const WorkRecord28Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}

int32_t GetWorkRecord28Field(const WorkRecord28* record, WORK_RECORD28_FIELD_ID id,
                             int32_t element) {
  return kTable.Get(record, id, element);
}
bool TestWorkRecord28Flag(const WorkRecord28* record, int32_t bit) {
  return TestMasterBit(record, kFlags, bit);
}
bool HasWorkRecord28Flag(const WorkRecord28* record) {
  return record != nullptr && record->flags != 0;
}
