/*
 * Holds thirteen fixed-size records behind one file-level pointer and gives callers null-tolerant
 * access to them by row and by field id. Slot takes the pointer, the constructor and the reset as
 * template arguments, and kTable13TableOps hands that lifecycle out as function pointers. Loading
 * fills the words and the index, while the state bytes change only through field writes, reset,
 * save and revert.
 */
#include "game/data/state/table13_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = Table13Record;

// Rows stand in the order of TABLE13_FIELD_ID, so a new id needs its row at the same position.
// PAIR overlaps WORD: it starts 8 * 2 = 16 bytes into the array, so PAIR element 1 and WORD
// element 9 are the same storage.
constexpr MasterField kFields[TABLE13_FIELD_COUNT] = {
    /* WORD */ MasterStored<int16_t>(offsetof(R, words), 10),
    /* PAIR */ MasterStored<int16_t>(offsetof(R, words) + 8 * sizeof(int16_t), 2),
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kTable13RecordCount - 1),
    /* STATE */ MasterStored<uint8_t>(offsetof(R, state)),
};
constexpr MasterFieldTable<Table13Record, TABLE13_FIELD_ID, TABLE13_FIELD_COUNT> kTable{kFields};

// Leaves the index and the saved byte alone, which lets construction and reset share it.
void InitMaster(Table13Record* record) {
  std::memset(record->words, 0, sizeof(record->words));
  record->state = 0xFF;
}

Table13Table* g_table13Table = nullptr;
using Slot =
    GameStateTableSlot<Table13Table, g_table13Table, ConstructTable13Table, ResetTable13Table>;

}  // namespace

void ConstructTable13Table(Table13Table* table) {
  if (table == nullptr) return;
  for (Table13Record& record : table->records) {
    // The whole-record clear has to come first, since it would wipe the 0xFF and -1 values set
    // below.
    std::memset(&record, 0, sizeof(record));
    InitMaster(&record);
    record.index = -1;
    // A revert before the first save gives back the initial state.
    record.savedState = 0xFF;
  }
}
void ResetTable13Table(Table13Table* table) {
  if (table == nullptr) return;
  for (Table13Record& record : table->records) InitMaster(&record);
}
bool AllocateTable13Table() { return Slot::Allocate(); }
void ReleaseTable13Table() { Slot::Release(); }
Table13Table* GetTable13Table() { return g_table13Table; }
void SaveTable13TableState(Table13Table* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}
void RevertTable13TableState(Table13Table* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}
const GameStateTableOps kTable13TableOps = {
    "Table13Record",
    AllocateTable13Table,
    Slot::ResetIfPresent,
    ReleaseTable13Table,
    [] { SaveTable13TableState(g_table13Table); },
    [] { RevertTable13TableState(g_table13Table); },
};

Table13Record* GetTable13Record(Table13Table* table, int32_t n) { return MasterRecordAt(table, n); }
const Table13Record* GetTable13Record(const Table13Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetTable13Field(const Table13Record* record, TABLE13_FIELD_ID id, int32_t element) {
  return kTable.Get(record, id, element);
}
void SetTable13Field(Table13Record* record, TABLE13_FIELD_ID id, int32_t value, int32_t element) {
  kTable.Set(record, id, value, element);
}

bool SerializeTable13Table(CArchive& archive, Table13Table* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, Table13Record& r,
                                                         int32_t i) {
    // The row number is not in the stream, so it is assigned here; until then a constructed record
    // holds -1.
    r.index = i;
    ar.SerializeArray(r.words);
  });
}
