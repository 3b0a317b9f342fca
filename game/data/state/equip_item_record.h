#pragma once
// EquipItemRecord: the 128 equipment items, with a live state word.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct EquipItemRecord {
  uint16_t word0;  // 0.05 x word 0 is the trade value
  uint16_t valueA;
  uint16_t valueB;
  int8_t byte1;
  uint8_t flags;
  int8_t byte2;
  uint8_t pad[3];
  uint32_t state;
  int32_t index;  // 0..127
  uint32_t savedState;
};
static_assert(sizeof(EquipItemRecord) == 24);
static_assert(offsetof(EquipItemRecord, flags) == 7);
static_assert(offsetof(EquipItemRecord, state) == 12);
static_assert(offsetof(EquipItemRecord, index) == 16);

inline constexpr int32_t kEquipItemRecordCount = 128;
inline constexpr uint32_t kEquipItemRowBytes = 16;

struct EquipItemTable {
  EquipItemRecord records[kEquipItemRecordCount];
};

void ConstructEquipItemTable(EquipItemTable* table);  // zero, index -1
void ResetEquipItemTable(EquipItemTable* table);
bool AllocateEquipItemTable();
void ReleaseEquipItemTable();
EquipItemTable* GetEquipItemTable();
void SaveEquipItemTableState(EquipItemTable* table);
void RevertEquipItemTableState(EquipItemTable* table);
extern const GameStateTableOps kEquipItemTableOps;

// The equipment-item record n (0..127), else null.
EquipItemRecord* GetTable128Entry(EquipItemTable* table, int32_t n);
const EquipItemRecord* GetTable128Entry(const EquipItemTable* table, int32_t n);

enum EQUIP_ITEM_FIELD_ID : uint8_t {
  EQUIP_ITEM_WORD0,
  EQUIP_ITEM_VALUE_A,
  EQUIP_ITEM_VALUE_B,
  EQUIP_ITEM_BYTE1,
  EQUIP_ITEM_BYTE2,
  EQUIP_ITEM_INDEX,  // 0..127, else -1
  EQUIP_ITEM_FIELD_COUNT,
};
int32_t GetEquipItemField(const EquipItemRecord* record, EQUIP_ITEM_FIELD_ID id);
void SetEquipItemField(EquipItemRecord* record, EQUIP_ITEM_FIELD_ID id, int32_t value);
bool TestEquipItemFlag(const EquipItemRecord* record, int32_t bit);  // bits 0..7
void SetEquipItemFlag(EquipItemRecord* record, int32_t bit, bool on);

// Trade value of item n as for stratagems; 0 outside 0..127.
int32_t GetTable128BValue(const EquipItemTable* table, int32_t n);
// Value word A of the item a battle unit holds, given the unit's 32-bit
// equipment item number; -1 when that number, read unsigned, is above 127.
int32_t GetEquipItemValueAOf(const EquipItemTable* table, uint32_t itemNumber);

// Value word A of the item battle unit n holds, from the live table. The
// battle data answers a unit's equipment item number through the
// StateServices member `battleUnitEquip` (state_services.h); without it
// there are no units and every unit reads -1.
int32_t GetUnitEquipValueA(int32_t unit);

// 128 rows of 16 bytes; index first, bit 0 of the state word cleared after.
bool SerializeEquipItemTable(CArchive& archive, EquipItemTable* table);
