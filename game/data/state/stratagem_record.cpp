#include "game/data/state/stratagem_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = StratagemRecord;

constexpr MasterField kFields[STRATAGEM_FIELD_COUNT] = {
    /* WORD0 */ MasterStored<uint16_t>(offsetof(R, word0)),
    /* BYTE */ MasterStored<int8_t>(offsetof(R, bytes), 4),
    /* KIND */ MasterStored<int8_t>(offsetof(R, bytes) + 1),
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kStratagemRecordCount - 1),
};
constexpr MasterFieldTable<StratagemRecord, STRATAGEM_FIELD_ID, STRATAGEM_FIELD_COUNT> kTable{
    kFields};
constexpr MasterBits kFlagBits = {offsetof(R, flags), 8};

StratagemTable* g_stratagemTable = nullptr;
using Slot = GameStateTableSlot<StratagemTable, g_stratagemTable, ConstructStratagemTable,
                                ResetStratagemTable>;

}  // namespace

int32_t MasterTradeValue(uint32_t base) {
  return static_cast<int32_t>(static_cast<double>(0.05f) * static_cast<double>(base));
}

void ConstructStratagemTable(StratagemTable* table) {
  if (table == nullptr) return;
  std::memset(table, 0, sizeof(*table));
  for (StratagemRecord& record : table->records) record.index = -1;
}
void ResetStratagemTable(StratagemTable* table) {
  if (table == nullptr) return;
  for (StratagemRecord& record : table->records) {
    std::memset(&record, 0, offsetof(R, state));
    record.state = 0;
  }
}
bool AllocateStratagemTable() { return Slot::Allocate(); }
void ReleaseStratagemTable() { Slot::Release(); }
StratagemTable* GetStratagemTable() { return g_stratagemTable; }
void SaveStratagemTableState(StratagemTable* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}
void RevertStratagemTableState(StratagemTable* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}
const GameStateTableOps kStratagemTableOps = {
    "StratagemRecord",
    AllocateStratagemTable,
    Slot::ResetIfPresent,
    ReleaseStratagemTable,
    [] { SaveStratagemTableState(g_stratagemTable); },
    [] { RevertStratagemTableState(g_stratagemTable); },
};

StratagemRecord* GetStratagemRecord(StratagemTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const StratagemRecord* GetStratagemRecord(const StratagemTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetStratagemField(const StratagemRecord* record, STRATAGEM_FIELD_ID id, int32_t element) {
  return kTable.Get(record, id, element);
}
void SetStratagemField(StratagemRecord* record, STRATAGEM_FIELD_ID id, int32_t value,
                       int32_t element) {
  kTable.Set(record, id, value, element);
}
bool TestStratagemFlag(const StratagemRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetStratagemFlag(StratagemRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}
int32_t GetTable128AValue(const StratagemTable* table, int32_t n) {
  const StratagemRecord* record = GetStratagemRecord(table, n);
  return record != nullptr ? MasterTradeValue(record->word0) : 0;
}

bool SerializeStratagemTable(CArchive& archive, StratagemTable* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, StratagemRecord& r,
                                                         int32_t i) {
    r.index = i;
    ar.SerializeU16(&r.word0);
    ar.SerializeArray(r.bytes);
    SerializeFlagBits(ar, &r.flags, 0, 8);
    ClearStateBit0(&r.state);
  });
}
