/*
 * Looks up records of the realm's 24-record work table and reads their small arrays through one
 * descriptor table. Table, record and field lookups chain, with a null table ending as -1 from the
 * field reader.
 */
#include "game/data/state/work_record36.h"

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = WorkRecord36;

// Entries keep the order of WORK_RECORD36_FIELD_ID. The head and pad27 have no entry, so no field
// id reaches them.
constexpr MasterField kFields[WORK_RECORD36_FIELD_COUNT] = {
    /* BYTE12 */ MasterStored<uint8_t>(offsetof(R, byte12)),
    /* FIVE */ MasterStored<int8_t>(offsetof(R, five), 5),
    /* FOUR */ MasterStored<int8_t>(offsetof(R, four), 4),
    /* THREE */ MasterStored<int8_t>(offsetof(R, three), 3),
    /* TWO */ MasterStored<int8_t>(offsetof(R, two), 2),
    /* WORD */ MasterStored<int16_t>(offsetof(R, words), 4),
};
constexpr MasterFieldTable<WorkRecord36, WORK_RECORD36_FIELD_ID, WORK_RECORD36_FIELD_COUNT>
    kTable{kFields};

}  // namespace

WorkRecord36Table* GetWorkRecord36Table() {
  return static_cast<WorkRecord36Table*>(GetGameSingleton(GAME_SINGLETON_WORK_24X36));
}
WorkRecord36* GetWorkRecord36(WorkRecord36Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkRecord36* GetWorkRecord36(const WorkRecord36Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
// Clears bytes 0..11 only; byte12 and the arrays after it keep their values, so a used record is
// not blanked.
void InitWorkRecord36(WorkRecord36* record) {
  if (record != nullptr) std::memset(record->head, 0, sizeof record->head);
}

int32_t GetWorkRecord36Field(const WorkRecord36* record, WORK_RECORD36_FIELD_ID id,
                             int32_t element) {
  return kTable.Get(record, id, element);
}
