/*
 * Provides storage and field access for 256 six-byte entries that consist of nothing but their
 * loaded bytes. With no index or state to preserve, reset is the same full clear as construction,
 * and the operations entry has no save or revert callback. A record does not know its own row, so
 * callers must keep the number they passed to GetTutorialRecord.
 */
#include "game/data/state/tutorial_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = TutorialRecord;

// Both rows can reach byte 3. A stored 60 reads as 60 through BYTE element 3 but as -1 through
// BYTE3, whose range ends at 49.
constexpr MasterField kFields[TUTORIAL_FIELD_COUNT] = {
    /* BYTE */ MasterStored<uint8_t>(offsetof(R, bytes), 6),
    /* BYTE3 */ MasterRange<uint8_t>(offsetof(R, bytes) + 3, 0, 49, 1, MASTER_WRITE_RANGE),
};
constexpr MasterFieldTable<TutorialRecord, TUTORIAL_FIELD_ID, TUTORIAL_FIELD_COUNT> kTable{
    kFields};

TutorialTable* g_tutorialTable = nullptr;
using Slot =
    GameStateTableSlot<TutorialTable, g_tutorialTable, ConstructTutorialTable, ResetTutorialTable>;

}  // namespace

void ConstructTutorialTable(TutorialTable* table) {
  if (table != nullptr) std::memset(table, 0, sizeof(*table));
}
// Sharing the constructor is right only while a record holds nothing that must outlive a reset.
void ResetTutorialTable(TutorialTable* table) { ConstructTutorialTable(table); }
bool AllocateTutorialTable() { return Slot::Allocate(); }
void ReleaseTutorialTable() { Slot::Release(); }
TutorialTable* GetTutorialTable() { return g_tutorialTable; }
const GameStateTableOps kTutorialTableOps = {
    "TutorialRecord", AllocateTutorialTable, Slot::ResetIfPresent, ReleaseTutorialTable,
    nullptr,          nullptr,
};

TutorialRecord* GetTutorialRecord(TutorialTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const TutorialRecord* GetTutorialRecord(const TutorialTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetTutorialField(const TutorialRecord* record, TUTORIAL_FIELD_ID id, int32_t element) {
  return kTable.Get(record, id, element);
}
void SetTutorialField(TutorialRecord* record, TUTORIAL_FIELD_ID id, int32_t value,
                      int32_t element) {
  kTable.Set(record, id, value, element);
}

bool SerializeTutorialTable(CArchive& archive, TutorialTable* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records,
                             [](CArchive& ar, TutorialRecord& r, int32_t) {
                               // The row is the whole record, so the row number goes unused and
                               // the table takes 256 * 6 = 1536 bytes in the stream.
                               ar.SerializeArray(r.bytes);
                             });
}
