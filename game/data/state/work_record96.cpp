/*
 * Walks from the realm's 256-record work table to a record, to one of its eight entries, and to a
 * field of that entry. Nulls pass down the chain, so a bad index at an earlier step ends as -1
 * from the field reader.
 */
#include "game/data/state/work_record96.h"

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using E = WorkRecord96Entry;

constexpr MasterField kFields[WORK_RECORD96_ENTRY_FIELD_COUNT] = {
    /* BYTE */ MasterStored<int8_t>(offsetof(E, bytes), 3),
    /* WORD */ MasterStored<int16_t>(offsetof(E, words), 3),
    /* LAST */ MasterStored<int8_t>(offsetof(E, last)),
};
constexpr MasterFieldTable<WorkRecord96Entry, WORK_RECORD96_ENTRY_FIELD_ID, WORK_RECORD96_ENTRY_FIELD_COUNT> kTable{
    kFields};

}  // namespace

WorkRecord96Table* GetWorkRecord96Table() {
  return static_cast<WorkRecord96Table*>(GetGameSingleton(GAME_SINGLETON_WORK_RECORD96_TABLE));
}
WorkRecord96* GetWorkRecord96(WorkRecord96Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkRecord96* GetWorkRecord96(const WorkRecord96Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
// Entries are 12 bytes apart, so entry 7 starts at byte 84 and entry 8 would already be the next
// record.
const WorkRecord96Entry* GetWorkRecord96Entry(const WorkRecord96* record, int32_t entry) {
  if (record == nullptr || entry < 0 || entry >= 8) return nullptr;
  return &record->entries[entry];
}

// The fields are signed, so a stored -1 cannot be told from a refused read.
int32_t GetWorkRecord96EntryField(const WorkRecord96Entry* entry, WORK_RECORD96_ENTRY_FIELD_ID id, int32_t element) {
  return kTable.Get(entry, id, element);
}
