/*
 * Holds the global table of stage records and moves its rows through an archive. Access by field
 * id goes through a constexpr table of offsets, types, ranges and element counts, which keeps the
 * range rules in one place; some getters read a member directly and see the stored value. A record
 * has two distinct blank states, one from construction and one from reset, and serialization then
 * fills the fields and numbers each record by its row.
 */
#include "game/data/state/stage_info_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = StageInfoRecord;

// The rows stand in the order of STAGE_FIELD_ID, so a new field needs its row at the same position
// as its id. A trailing number is the element count of an array field. A value outside a range
// reads as -1: the 180 that the defaults put in value 2 is above 179 and comes back as -1.
constexpr MasterField kFields[STAGE_FIELD_COUNT] = {
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kStageInfoRecordCount - 1),
    /* VALUE2 */ MasterRange<int16_t>(offsetof(R, value2), 0, 179),
    /* BYTE3 */ MasterRange<int8_t>(offsetof(R, byte3), 0, 31),
    /* BYTE4 */ MasterStored<uint8_t>(offsetof(R, byte4)),
    /* WORD5 */ MasterStored<int16_t>(offsetof(R, word5)),
    /* BYTE6 */ MasterStored<uint8_t>(offsetof(R, byte6)),
    /* BYTE7 */ MasterRange<int8_t>(offsetof(R, byte7), 0, 6),
    /* BYTE8 */ MasterRange<int8_t>(offsetof(R, byte8), 0, 5),
    /* BYTE9 */ MasterStored<uint8_t>(offsetof(R, byte9)),
    /* WORDS10 */ MasterStored<uint16_t>(offsetof(R, words10), 3),
    /* WORDS13 */ MasterRange<int16_t>(offsetof(R, words13), 0, 299, 2),
    /* WORD15 */ MasterStored<uint16_t>(offsetof(R, word15)),
    /* BYTES16 */ MasterRange<int8_t>(offsetof(R, bytes16), 0, 7, 9),
    /* VALUE14 */ MasterStored<uint32_t>(offsetof(R, value14)),
};
constexpr MasterFieldTable<StageInfoRecord, STAGE_FIELD_ID, STAGE_FIELD_COUNT> kTable{kFields};
constexpr MasterBits kFlagBits = {offsetof(R, flags), 32};

StageInfoTable* g_stageInfoTable = nullptr;
using Slot = GameStateTableSlot<StageInfoTable, g_stageInfoTable, ConstructStageInfoTable,
                                ResetStageInfoTable>;

}  // namespace

void InitStageInfoRecordEmpty(StageInfoRecord* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof(*record));
  // Value 2 is 0 here, which is inside its range, so the index alone makes IsStageValid reject a
  // reset record.
  record->index = -1;
}

void InitStageInfoRecordDefaults(StageInfoRecord* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof(*record));
  // The index stays 0 in every default record, whatever its position, and 0 is in range. This 180
  // is therefore what makes IsStageValid reject the record until a row is loaded.
  record->value2 = 180;
  record->byte3 = -1;
  record->word5 = -1;
  record->byte6 = 0xFF;
  record->byte7 = -1;
  for (int8_t& byte : record->bytes16) byte = -1;
}

void ConstructStageInfoTable(StageInfoTable* table) {
  if (table == nullptr) return;
  for (StageInfoRecord& record : table->records) InitStageInfoRecordDefaults(&record);
}
void ResetStageInfoTable(StageInfoTable* table) {
  if (table == nullptr) return;
  for (StageInfoRecord& record : table->records) InitStageInfoRecordEmpty(&record);
}
bool AllocateStageInfoTable() { return Slot::Allocate(); }
void ReleaseStageInfoTable() {
  if (g_stageInfoTable != nullptr) {
    for (StageInfoRecord& record : g_stageInfoTable->records) record.index = -1;
  }
  Slot::Release();
}
StageInfoTable* GetStageInfoTable() { return g_stageInfoTable; }
// The release entry is the wrapper above, not Slot::Release, so the indices are also marked when
// the table is freed through these operations.
const GameStateTableOps kStageInfoTableOps = {
    "StageInfoRecord", AllocateStageInfoTable, Slot::ResetIfPresent, ReleaseStageInfoTable,
    nullptr,           nullptr,
};

StageInfoRecord* GetStageInfoRecord(StageInfoTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const StageInfoRecord* GetStageInfoRecord(const StageInfoTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetStageField(const StageInfoRecord* record, STAGE_FIELD_ID id, int32_t element) {
  return kTable.Get(record, id, element);
}
void SetStageField(StageInfoRecord* record, STAGE_FIELD_ID id, int32_t value, int32_t element) {
  kTable.Set(record, id, value, element);
}
bool TestStageFlag(const StageInfoRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetStageFlag(StageInfoRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}
int32_t GetStageWord15OrZero(const StageInfoRecord* record) {
  if (record == nullptr || record->word15 == 999) return 0;
  return record->word15;
}
bool IsStageValid(const StageInfoRecord* record) {
  return GetStageField(record, STAGE_INDEX) >= 0 && GetStageField(record, STAGE_VALUE2) >= 0;
}
int32_t GetStageHalfValue(const StageInfoTable* table, int32_t stage) {
  const StageInfoRecord* record = GetStageInfoRecord(table, stage);
  if (record == nullptr) return 0;
  // Integer division drops the fraction: 31 gives 15, 7 gives 3, and the -1 of an out-of-range
  // byte gives 0.
  const int32_t half = GetStageField(record, STAGE_BYTE3) / 2;
  return half < 0 ? 0 : (half > 30 ? 30 : half);
}

int32_t GetStageMusic(const StageInfoTable* table, int32_t stage) {
  const StageInfoRecord* record = GetStageInfoRecord(table, stage);
  // The word is read as stored: a default record gives -1, a reset one gives 0.
  return record != nullptr ? record->word5 : -1;
}

void SerializeStageInfoRow(CArchive& archive, StageInfoRecord& record) {
  // On saving, -1 narrows to 255; on loading, 255 is above 180 and turns back into -1. The "no
  // stage" value 180 fits in the byte and survives both ways.
  uint8_t value2 = static_cast<uint8_t>(record.value2);
  archive.SerializeByte(&value2);
  if (archive.IsLoading()) record.value2 = value2 <= 180 ? value2 : -1;
  archive.SerializeByte(&record.byte3);
  archive.SerializeByte(&record.byte4);
  archive.SerializeU16(&record.word5);
  archive.SerializeByte(&record.byte6);
  archive.SerializeByte(&record.byte7);
  archive.SerializeByte(&record.byte8);
  archive.SerializeByte(&record.byte9);
  archive.SerializeArray(record.words10);
  archive.SerializeArray(record.words13);
  archive.SerializeU16(&record.word15);
  archive.SerializeArray(record.bytes16);
  archive.SerializeDword(&record.value14);
  // The fields above take 34 bytes and the 32 flags take one byte each, which makes up the 66
  // bytes of a row. Adding, removing or reordering a call changes the stored format.
  SerializeFlagBits(archive, reinterpret_cast<uint8_t*>(&record.flags), 0, 32);
}

bool SerializeStageInfoTable(CArchive& archive, StageInfoTable* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, StageInfoRecord& r, int32_t i) {
    // The row carries no index, so its position supplies it. This runs in both directions: saving
    // also overwrites the index of each row it reaches, even one that a reset had set to -1.
    r.index = i;
    SerializeStageInfoRow(ar, r);
  });
}
