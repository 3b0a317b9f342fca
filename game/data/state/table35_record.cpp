/*
 * Manages thirty-five records that combine loaded master values with a state word that can be
 * saved and reverted. Plain values go through one field table and the flags through separate bit
 * helpers, while the state word has no field id. Construction and reset share InitMaster, and
 * serialization then overwrites the master values row by row.
 */
#include "game/data/state/table35_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = Table35Record;

constexpr MasterField kFields[TABLE35_FIELD_COUNT] = {
    /* BYTE */ MasterStored<uint8_t>(offsetof(R, bytes), 8),
    /* VALUE */ MasterStored<uint32_t>(offsetof(R, value)),
    /* WORD */ MasterStored<int16_t>(offsetof(R, words), 2),
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kTable35RecordCount - 1),
};
constexpr MasterFieldTable<Table35Record, TABLE35_FIELD_ID, TABLE35_FIELD_COUNT> kTable{kFields};
constexpr MasterBits kFlagBits = {offsetof(R, flags), 8};

void InitMaster(Table35Record* record) {
  // The layout matters here: the 20 bytes before the state word are cleared, and the index and
  // saved state behind it survive. The two words must be set after this clear, or their -1 would
  // be lost.
  std::memset(record, 0, offsetof(R, state));
  record->words[0] = -1;
  record->words[1] = -1;
  record->state = 0;
}

Table35Table* g_table35Table = nullptr;
using Slot = GameStateTableSlot<Table35Table, g_table35Table, ConstructTable35Table,
                                ResetTable35Table>;

}  // namespace

void ConstructTable35Table(Table35Table* table) {
  if (table == nullptr) return;
  for (Table35Record& record : table->records) {
    // This also zeroes savedState, which InitMaster does not touch, so the saved and live state of
    // a new record agree at 0.
    std::memset(&record, 0, sizeof(record));
    InitMaster(&record);
    record.index = -1;
  }
}
void ResetTable35Table(Table35Table* table) {
  if (table == nullptr) return;
  for (Table35Record& record : table->records) InitMaster(&record);
}
bool AllocateTable35Table() { return Slot::Allocate(); }
void ReleaseTable35Table() { Slot::Release(); }
Table35Table* GetTable35Table() { return g_table35Table; }
void SaveTable35TableState(Table35Table* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}
void RevertTable35TableState(Table35Table* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}
// The lambdas read the global pointer when they are called, not when this table is built, and the
// functions they call do nothing if it is null.
const GameStateTableOps kTable35TableOps = {
    "Table35Record",
    AllocateTable35Table,
    Slot::ResetIfPresent,
    ReleaseTable35Table,
    [] { SaveTable35TableState(g_table35Table); },
    [] { RevertTable35TableState(g_table35Table); },
};

Table35Record* GetTable35Record(Table35Table* table, int32_t n) { return MasterRecordAt(table, n); }
const Table35Record* GetTable35Record(const Table35Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetTable35Field(const Table35Record* record, TABLE35_FIELD_ID id, int32_t element) {
  return kTable.Get(record, id, element);
}
void SetTable35Field(Table35Record* record, TABLE35_FIELD_ID id, int32_t value, int32_t element) {
  kTable.Set(record, id, value, element);
}
bool TestTable35Flag(const Table35Record* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetTable35Flag(Table35Record* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}

bool SerializeTable35Table(CArchive& archive, Table35Table* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, Table35Record& r, int32_t i) {
    r.index = i;
    ar.SerializeArray(r.bytes);
    ar.SerializeDword(&r.value);
    ar.SerializeArray(r.words);
    // Each of the eight flags takes a byte in the stream, so the row is 8 + 4 + 4 + 8 = 24 bytes.
    SerializeFlagBits(ar, &r.flags, 0, 8);
    // The state word is not part of the row. Only its lowest bit is dropped here, so a state of 5
    // becomes 4.
    ClearStateBit0(&r.state);
  });
}
