/*
 * Fetches the 112-byte block from the game singletons, picks a record from it by index, and clears
 * that record or reads one field by id. Records are views into the shared block, so a clear
 * through one pointer shows through the others.
 */
#include "game/data/state/work_value_record28.h"

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = WorkValueRecord28;

// Positions match WORK_VALUE_RECORD28_FIELD_ID; moving an entry without its id would make that id
// read another field.
constexpr MasterField kFields[WORK_VALUE_RECORD28_FIELD_COUNT] = {
    /* VALUE_A */ MasterStored<int32_t>(offsetof(R, valueA)),
    /* VALUE_B */ MasterStored<int32_t>(offsetof(R, valueB)),
    /* VALUE_C */ MasterStored<int32_t>(offsetof(R, valueC)),
    /* BYTE */ MasterStored<uint8_t>(offsetof(R, byte)),
    /* VALUE_D */ MasterStored<int32_t>(offsetof(R, valueD)),
    /* VALUE_E */ MasterStored<int32_t>(offsetof(R, valueE)),
    /* VALUE_F */ MasterStored<int32_t>(offsetof(R, valueF)),
};
constexpr MasterFieldTable<WorkValueRecord28, WORK_VALUE_RECORD28_FIELD_ID,
                           WORK_VALUE_RECORD28_FIELD_COUNT>
    kTable{kFields};

}  // namespace

WorkValueTable* GetWorkValueTable() {
  return static_cast<WorkValueTable*>(GetGameSingleton(GAME_SINGLETON_BLOCK_112));
}
WorkValueRecord28* GetWorkValueRecord28(WorkValueTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkValueRecord28* GetWorkValueRecord28(const WorkValueTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}

// Zeroes the whole record, including any padding, and leaves its neighbours in the table alone.
void InitWorkValueRecord28(WorkValueRecord28* record) {
  if (record != nullptr) std::memset(record, 0, sizeof *record);
}

void ConstructWorkValueEntry(WorkValueEntry* entry) {
  if (entry != nullptr) entry->value = 0;
}

// Each descriptor holds a single value, so the element is fixed at 0.
int32_t GetWorkValueRecord28Field(const WorkValueRecord28* record,
                                  WORK_VALUE_RECORD28_FIELD_ID id) {
  return kTable.Get(record, id, 0);
}
