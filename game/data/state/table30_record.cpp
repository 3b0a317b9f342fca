/*
 * Keeps a table of thirty records that have words and flag bits but no live state, so its
 * operations entry passes null for the last two callbacks. Callers obtain a record by row number,
 * then use the word and flag accessors, which rely on the shared master-field helpers for their
 * checks. A record's index stays -1 from construction until serialization assigns it, and a reset
 * does not take it away.
 */
#include "game/data/state/table30_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = Table30Record;
constexpr MasterField kWords = MasterStored<int16_t>(offsetof(R, words), 7);
constexpr MasterField kIndex = MasterRange<int32_t>(offsetof(R, index), 0, kTable30RecordCount - 1);
// The bits are addressed in place within the one flags byte, at offset 14, directly after the
// seven words.
constexpr MasterBits kFlagBits = {offsetof(R, flags), 8};

Table30Table* g_table30Table = nullptr;
using Slot =
    GameStateTableSlot<Table30Table, g_table30Table, ConstructTable30Table, ResetTable30Table>;

}  // namespace

void ConstructTable30Table(Table30Table* table) {
  if (table == nullptr) return;
  std::memset(table, 0, sizeof(*table));
  for (Table30Record& record : table->records) record.index = -1;
}
void ResetTable30Table(Table30Table* table) {
  if (table == nullptr) return;
  // Clearing stops at the index, so 16 bytes go to zero: 14 of words, the flags and the padding.
  // Moving a field behind the index would exclude it from the reset.
  for (Table30Record& record : table->records) std::memset(&record, 0, offsetof(R, index));
}
bool AllocateTable30Table() { return Slot::Allocate(); }
void ReleaseTable30Table() { Slot::Release(); }
Table30Table* GetTable30Table() { return g_table30Table; }
const GameStateTableOps kTable30TableOps = {
    "Table30Record", AllocateTable30Table, Slot::ResetIfPresent, ReleaseTable30Table,
    nullptr,         nullptr,
};

Table30Record* GetTable30Record(Table30Table* table, int32_t n) { return MasterRecordAt(table, n); }
const Table30Record* GetTable30Record(const Table30Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetTable30Word(const Table30Record* record, int32_t element) {
  return ReadMasterField(record, kWords, element);
}
void SetTable30Word(Table30Record* record, int32_t element, int32_t value) {
  WriteMasterField(record, kWords, value, element);
}
int32_t GetTable30Index(const Table30Record* record) { return ReadMasterField(record, kIndex, 0); }
bool TestTable30Flag(const Table30Record* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetTable30Flag(Table30Record* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}

bool SerializeTable30Table(CArchive& archive, Table30Table* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, Table30Record& r,
                                                         int32_t i) {
    r.index = i;
    ar.SerializeArray(r.words);
    // The eight bits share one byte in memory but take eight bytes in the row, which is how 14
    // bytes of words become a 22-byte row.
    SerializeFlagBits(ar, &r.flags, 0, 8);
  });
}
