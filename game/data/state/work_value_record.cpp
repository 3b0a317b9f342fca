/*
 * Reaches the four records of the realm's 112-byte block, clears them and reads their fields by
 * id. The table comes from the game singletons, and a record from it goes to the field reader or
 * the clearing function. The separate value entry has only a constructor here.
 */
#include "game/data/state/work_value_record.h"

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = WorkValueRecord;

// Follows the order of WORK_VALUE_RECORD_FIELD_ID. The byte is described as unsigned, so a stored
// 0xFF reads 255 and not -1.
constexpr MasterField kFields[WORK_VALUE_RECORD_FIELD_COUNT] = {
    /* VALUE_A */ MasterStored<int32_t>(offsetof(R, valueA)),
    /* VALUE_B */ MasterStored<int32_t>(offsetof(R, valueB)),
    /* VALUE_C */ MasterStored<int32_t>(offsetof(R, valueC)),
    /* BYTE */ MasterStored<uint8_t>(offsetof(R, byte)),
    /* VALUE_D */ MasterStored<int32_t>(offsetof(R, valueD)),
    /* VALUE_E */ MasterStored<int32_t>(offsetof(R, valueE)),
    /* VALUE_F */ MasterStored<int32_t>(offsetof(R, valueF)),
};
constexpr MasterFieldTable<WorkValueRecord, WORK_VALUE_RECORD_FIELD_ID,
                           WORK_VALUE_RECORD_FIELD_COUNT>
    kTable{kFields};

}  // namespace

WorkValueTable* GetWorkValueTable() {
  return static_cast<WorkValueTable*>(GetGameSingleton(GAME_SINGLETON_WORK_VALUE_TABLE));
}
WorkValueRecord* GetWorkValueRecord(WorkValueTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkValueRecord* GetWorkValueRecord(const WorkValueTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}

// Clears the padding along with the fields, leaving all 28 bytes zero.
void InitWorkValueRecord(WorkValueRecord* record) {
  if (record != nullptr) std::memset(record, 0, sizeof *record);
}

void ConstructWorkValueEntry(WorkValueEntry* entry) {
  if (entry != nullptr) entry->value = 0;
}

// Passes element 0 because no field of this record is an array.
int32_t GetWorkValueRecordField(const WorkValueRecord* record,
                                  WORK_VALUE_RECORD_FIELD_ID id) {
  return kTable.Get(record, id, 0);
}
