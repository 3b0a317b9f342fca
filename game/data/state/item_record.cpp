/*
 * Keeps the item table and the rules for its rows: bounded reads and writes, the set-up of placed
 * items, and the transfer to and from an archive. Construction gives each row an index of -1 and a
 * reset leaves the index alone; within this code only SerializeItemTable numbers the rows, and
 * IsItemValid fails for a row without a number. PlaceWeaponItem and PlaceItem check their
 * arguments before the first write, since the setters drop a bad value without reporting it.
 */
#include "game/data/state/item_record.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/bounded_field.h"
#include "game/data/state/master_field.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/serial_stream.h"

// Sections: table life, record access, getters and setters, item set-up,
// row serialiser.

namespace {

ItemTable* g_itemTable = nullptr;
using TableSlot = GameStateTableSlot<ItemTable, g_itemTable, ConstructItemTable, ResetItemTable>;

// Shared by construction and reset. The index is left out on purpose: a reset row must keep its
// number, so ConstructItemTable sets it separately.
void SetInitialFields(ItemRecord* record) {
  record->effectKind = -1;
  record->amount = -1;
  record->secondKind = -1;
  record->byteA = 0;
  record->byteB = 0;
  record->weapon = -1;
  record->word8 = -1;
  record->word9 = -1;
  std::fill(std::begin(record->reserved), std::end(record->reserved), uint8_t{0});
}

// The set-up functions refuse rows below kFirstPlaceableItem and ClearPlacedItems starts at it, so
// placing and clearing never touch those lower rows.
bool IsPlaceable(int32_t item) { return item >= kFirstPlaceableItem && item < kItemCount; }

}  // namespace

// --------------------------------------------------------- table life

ItemTable* GetItemTable() { return g_itemTable; }

bool AllocateItemTable() { return TableSlot::Allocate(); }

void ReleaseItemTable() { TableSlot::Release(); }

void ConstructItemTable(ItemTable* table) {
  if (table == nullptr) return;
  for (ItemRecord& record : table->records) {
    record.index = -1;
    SetInitialFields(&record);
  }
}

void ResetItemTable(ItemTable* table) {
  if (table == nullptr) return;
  for (ItemRecord& record : table->records) ResetItemRecord(&record);
}

void ResetItemRecord(ItemRecord* record) {
  if (record != nullptr) SetInitialFields(record);
}

const GameStateTableOps kItemTableOps = {
    "ItemRecord", AllocateItemTable, TableSlot::ResetIfPresent, ReleaseItemTable, nullptr, nullptr,
};

// ------------------------------------------------------- record access

ItemRecord* GetItemRecord(ItemTable* table, int32_t i) {
  if (table == nullptr || i < 0 || i >= kItemCount) return nullptr;
  return &table->records[i];
}

// ---------------------------------------------- getters and setters

int32_t GetItemIndex(const ItemRecord* record) {
  return record != nullptr ? BoundedValue(record->index, 0, kItemCount - 1) : -1;
}

int32_t GetItemEffectKind(const ItemRecord* record) {
  return record != nullptr ? BoundedValue(record->effectKind, 0, kItemEffectKindMax) : -1;
}

// A null record reads 0, while a row in its initial state reads -1, so the two cases can be told
// apart.
int32_t GetItemAmount(const ItemRecord* record) { return record != nullptr ? record->amount : 0; }

int32_t GetItemSecondKind(const ItemRecord* record) {
  return record != nullptr ? BoundedValue(record->secondKind, 0, kItemEffectKindMax) : -1;
}

int32_t GetItemByte(const ItemRecord* record, bool second) {
  if (record == nullptr) return 0;
  return second ? record->byteB : record->byteA;
}

int32_t GetItemWeapon(const ItemRecord* record) {
  return record != nullptr ? BoundedValue(record->weapon, 0, kWeaponCount - 1) : -1;
}

int32_t GetItemWord8(const ItemRecord* record) { return record != nullptr ? record->word8 : -1; }
int32_t GetItemWord9(const ItemRecord* record) { return record != nullptr ? record->word9 : -1; }

// A kind outside the accepted set leaves the stored one as it was; the caller gets no sign of it.
void SetItemEffectKind(ItemRecord* record, int32_t kind) {
  if (record != nullptr && IsIdOrNone(kind, 0, kItemEffectKindMax)) {
    record->effectKind = static_cast<int16_t>(kind);
  }
}

void SetItemSecondKind(ItemRecord* record, int32_t kind) {
  if (record != nullptr && IsIdOrNone(kind, 0, kItemEffectKindMax)) {
    record->secondKind = static_cast<int16_t>(kind);
  }
}

void SetItemAmount(ItemRecord* record, int32_t amount) {
  // Tested before the narrowing cast: 40000 would otherwise be stored as -25536.
  if (record != nullptr && amount >= INT16_MIN && amount <= INT16_MAX) {
    record->amount = static_cast<int16_t>(amount);
  }
}

void SetItemWeapon(ItemRecord* record, int32_t weapon) {
  if (record != nullptr && IsIdOrNone(weapon, 0, kWeaponCount - 1)) {
    record->weapon = static_cast<int16_t>(weapon);
  }
}

bool IsItemValid(const ItemRecord* record) {
  return GetItemIndex(record) >= 0 && GetItemEffectKind(record) >= 0;
}

bool IsWeaponItem(const ItemRecord* record) {
  return record != nullptr && record->effectKind == kWeaponItemKind;
}

// --------------------------------------------------------- item set-up

bool PlaceWeaponItem(ItemTable* table, int32_t item, int32_t weapon) {
  // All checks come before the first write, so a refused call leaves the row unchanged. On success
  // the amount is not written and stays as the row had it.
  if (!IsPlaceable(item) || weapon < 0 || weapon >= kWeaponCount) return false;
  ItemRecord* record = GetItemRecord(table, item);
  if (record == nullptr) return false;
  SetItemEffectKind(record, kWeaponItemKind);
  SetItemSecondKind(record, kWeaponItemSecondKind);
  SetItemWeapon(record, weapon);
  return true;
}

bool PlaceItem(ItemTable* table, int32_t item, int32_t kind, int32_t secondKind, int32_t amount) {
  // The weapon kind is refused here because such a row also needs a weapon id, which only
  // PlaceWeaponItem takes. The second kind may be none, but the kind itself may not.
  if (!IsPlaceable(item) || kind < 0 || kind > kItemEffectKindMax || kind == kWeaponItemKind ||
      !IsIdOrNone(secondKind, 0, kItemEffectKindMax) || amount < INT16_MIN || amount > INT16_MAX) {
    return false;
  }
  ItemRecord* record = GetItemRecord(table, item);
  if (record == nullptr) return false;
  SetItemEffectKind(record, kind);
  SetItemSecondKind(record, secondKind);
  SetItemAmount(record, amount);
  return true;
}

bool SetStageItemSlot(ItemTable* table, int32_t item, int32_t kind, int32_t parameter, int32_t value) {
  if (!IsPlaceable(item)) return false;
  ItemRecord* record = GetItemRecord(table, item);
  if (record == nullptr) return false;
  // Unlike PlaceItem, a kind or parameter out of range is stored as -1 and the call still
  // succeeds, so passing kind -1 empties the slot. The weapon kind is accepted too, and the weapon
  // field is left alone.
  record->effectKind = static_cast<int16_t>(kind >= 0 && kind <= kItemEffectKindMax ? kind : -1);
  record->secondKind = static_cast<int16_t>(parameter >= 0 && parameter <= kItemEffectKindMax ? parameter : -1);
  record->amount = static_cast<int16_t>(value);
  return true;
}

void ClearPlacedItems(ItemTable* table) {
  for (int32_t item = kFirstPlaceableItem; item < kItemCount; ++item) {
    ItemRecord* record = GetItemRecord(table, item);
    // With a null table the first lookup already fails, which ends the loop at once.
    if (record == nullptr) return;
    // A row without a valid kind counts as empty and is skipped whole, its amount and second kind
    // included.
    if (GetItemEffectKind(record) < 0) continue;
    // Must come before the kind is cleared below, because IsWeaponItem reads it. Rows of other
    // kinds keep their weapon field.
    if (IsWeaponItem(record)) record->weapon = -1;
    record->effectKind = -1;
    record->amount = -1;
    record->secondKind = -1;
  }
}

// ---------------------------------------------------- row serialiser

bool SerializeItemRow(CArchive* archive, ItemRecord* record) {
  if (archive == nullptr) return false;
  // The order of these calls is the stream layout, 12 bytes a row: three words, two bytes, two
  // words. Changing it breaks existing data. The index, word9 and the reserved bytes are not in
  // the stream, so a loaded row keeps the ones it had.
  return SerializeThroughCopy(*archive, record, [&](ItemRecord& moved) {
    archive->SerializeU16(&moved.effectKind);
    archive->SerializeU16(&moved.amount);
    archive->SerializeU16(&moved.secondKind);
    archive->SerializeByte(&moved.byteA);
    archive->SerializeByte(&moved.byteB);
    archive->SerializeU16(&moved.weapon);
    archive->SerializeU16(&moved.word8);
  });
}

bool SerializeItemTable(CArchive* archive, ItemTable* table) {
  if (archive == nullptr || table == nullptr) return false;
  for (int32_t i = 0; i < kItemCount; ++i) {
    // Each row moves through a copy that is stored only when complete. If the archive fails at row
    // 5, rows 0 to 4 have already been replaced and row 5 onwards is untouched.
    ItemRecord moved = table->records[i];
    // The stream carries no index, so the row takes its position as its number; this happens when
    // saving as well as when loading.
    moved.index = i;
    if (!SerializeItemRow(archive, &moved)) return false;
    table->records[i] = moved;
  }
  return true;
}
