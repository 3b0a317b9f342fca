#include "game/data/state/work_record96.h"

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using E = WorkEntry12;

constexpr MasterField kFields[WORK_ENTRY12_FIELD_COUNT] = {
    /* BYTE */ MasterStored<int8_t>(offsetof(E, bytes), 3),
    /* WORD */ MasterStored<int16_t>(offsetof(E, words), 3),
    /* LAST */ MasterStored<int8_t>(offsetof(E, last)),
};
constexpr MasterFieldTable<WorkEntry12, WORK_ENTRY12_FIELD_ID, WORK_ENTRY12_FIELD_COUNT> kTable{
    kFields};

}  // namespace

WorkRecord96Table* GetWorkRecord96Table() {
  return static_cast<WorkRecord96Table*>(GetGameSingleton(GAME_SINGLETON_BLOCK_24576));
}
WorkRecord96* GetWorkRecord96(WorkRecord96Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkRecord96* GetWorkRecord96(const WorkRecord96Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkEntry12* GetWorkRecord96Entry(const WorkRecord96* record, int32_t entry) {
  if (record == nullptr || entry < 0 || entry >= 8) return nullptr;
  return &record->entries[entry];
}

int32_t GetWorkEntry12Field(const WorkEntry12* entry, WORK_ENTRY12_FIELD_ID id, int32_t element) {
  return kTable.Get(entry, id, element);
}
