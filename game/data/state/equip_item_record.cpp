#include "game/data/state/equip_item_record.h"

#include <cstring>

#include "game/data/state/master_field.h"
#include "game/data/state/state_services.h"
#include "game/data/state/stratagem_record.h"

namespace {

using R = EquipItemRecord;

constexpr MasterField kFields[EQUIP_ITEM_FIELD_COUNT] = {
    /* WORD0 */ MasterStored<uint16_t>(offsetof(R, word0)),
    /* VALUE_A */ MasterStored<uint16_t>(offsetof(R, valueA)),
    /* VALUE_B */ MasterStored<uint16_t>(offsetof(R, valueB)),
    /* BYTE1 */ MasterStored<int8_t>(offsetof(R, byte1)),
    /* BYTE2 */ MasterStored<int8_t>(offsetof(R, byte2)),
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kEquipItemRecordCount - 1),
};
constexpr MasterFieldTable<EquipItemRecord, EQUIP_ITEM_FIELD_ID, EQUIP_ITEM_FIELD_COUNT> kTable{
    kFields};
constexpr MasterBits kFlagBits = {offsetof(R, flags), 8};

EquipItemTable* g_equipItemTable = nullptr;
using Slot = GameStateTableSlot<EquipItemTable, g_equipItemTable, ConstructEquipItemTable,
                                ResetEquipItemTable>;

}  // namespace

void ConstructEquipItemTable(EquipItemTable* table) {
  if (table == nullptr) return;
  std::memset(table, 0, sizeof(*table));
  for (EquipItemRecord& record : table->records) record.index = -1;
}
void ResetEquipItemTable(EquipItemTable* table) {
  if (table == nullptr) return;
  for (EquipItemRecord& record : table->records) {
    std::memset(&record, 0, offsetof(R, state));
    record.state = 0;
  }
}
bool AllocateEquipItemTable() { return Slot::Allocate(); }
void ReleaseEquipItemTable() { Slot::Release(); }
EquipItemTable* GetEquipItemTable() { return g_equipItemTable; }
void SaveEquipItemTableState(EquipItemTable* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}
void RevertEquipItemTableState(EquipItemTable* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}
const GameStateTableOps kEquipItemTableOps = {
    "EquipItemRecord",
    AllocateEquipItemTable,
    Slot::ResetIfPresent,
    ReleaseEquipItemTable,
    [] { SaveEquipItemTableState(g_equipItemTable); },
    [] { RevertEquipItemTableState(g_equipItemTable); },
};

EquipItemRecord* GetTable128Entry(EquipItemTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const EquipItemRecord* GetTable128Entry(const EquipItemTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetEquipItemField(const EquipItemRecord* record, EQUIP_ITEM_FIELD_ID id) {
  return kTable.Get(record, id, 0);
}
void SetEquipItemField(EquipItemRecord* record, EQUIP_ITEM_FIELD_ID id, int32_t value) {
  kTable.Set(record, id, value, 0);
}
bool TestEquipItemFlag(const EquipItemRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetEquipItemFlag(EquipItemRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}
int32_t GetTable128BValue(const EquipItemTable* table, int32_t n) {
  const EquipItemRecord* record = GetTable128Entry(table, n);
  return record != nullptr ? MasterTradeValue(record->word0) : 0;
}
int32_t GetEquipItemValueAOf(const EquipItemTable* table, uint32_t itemNumber) {
  if (itemNumber > 127) return -1;
  const EquipItemRecord* record = GetTable128Entry(table, static_cast<int32_t>(itemNumber));
  return record != nullptr ? record->valueA : -1;
}
int32_t GetUnitEquipValueA(int32_t unit) {
  uint32_t itemNumber = 0;
  const BattleUnitEquipReader reader = GetStateServices().battleUnitEquip;
  if (reader == nullptr || !reader(unit, &itemNumber)) return -1;
  return GetEquipItemValueAOf(g_equipItemTable, itemNumber);
}

bool SerializeEquipItemTable(CArchive& archive, EquipItemTable* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, EquipItemRecord& r,
                                                         int32_t i) {
    r.index = i;
    ar.SerializeU16(&r.word0);
    ar.SerializeU16(&r.valueA);
    ar.SerializeU16(&r.valueB);
    ar.SerializeByte(&r.byte1);
    SerializeFlagBits(ar, &r.flags, 0, 8);
    ar.SerializeByte(&r.byte2);
    ClearStateBit0(&r.state);
  });
}
