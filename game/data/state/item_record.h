#pragma once
// ItemRecord: the 83 battle items of the master data (sub-file 12).
//
// Sections: the record and its table, the table's life, record access,
// getters and setters, item set-up, the row serialiser.
//
// The record's memory image is what the progress payload stores (five
// 32-bit words per item), so its layout is fixed byte for byte. Items have
// no live and saved state.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kItemCount = 83;
inline constexpr int32_t kItemEffectKindMax = 23;
inline constexpr int32_t kWeaponItemKind = 9;
inline constexpr int32_t kWeaponItemSecondKind = 12;
// Items the battle set-up may place or clear; 0..10 are fixed.
inline constexpr int32_t kFirstPlaceableItem = 11;
inline constexpr uint32_t kItemRowBytes = 12;

// ------------------------------------------------- the record and table
struct ItemRecord {
  int32_t index;       // own position 0..82, -1 before the load
  int16_t effectKind;  // 0..23, or -1
  int16_t amount;
  int16_t secondKind;  // 0..23, or -1
  uint8_t byteA;
  uint8_t byteB;
  int16_t weapon;      // 0..4943, or -1
  int16_t word8;
  int16_t word9;       // not in the row; -1 until a save sets it
  uint8_t reserved[2];
};
static_assert(sizeof(ItemRecord) == 20);
static_assert(offsetof(ItemRecord, effectKind) == 4);
static_assert(offsetof(ItemRecord, secondKind) == 8);
static_assert(offsetof(ItemRecord, byteA) == 10);
static_assert(offsetof(ItemRecord, weapon) == 12);
static_assert(offsetof(ItemRecord, word9) == 16);
static_assert(offsetof(ItemRecord, reserved) == 18);

struct ItemTable {
  ItemRecord records[kItemCount];
};
static_assert(sizeof(ItemTable) == 1660);

// --------------------------------------------------------- table life
// As for the weapon table (weapon_record.h). The reset gives every field
// but the index its initial value: the index names the record's place and
// stays valid from the load on.
ItemTable* GetItemTable();
bool AllocateItemTable();
void ReleaseItemTable();
// The root's entry for this table.
extern const GameStateTableOps kItemTableOps;

void ConstructItemTable(ItemTable* table);
void ResetItemTable(ItemTable* table);
void ResetItemRecord(ItemRecord* record);

// ------------------------------------------------------- record access
ItemRecord* GetItemRecord(ItemTable* table, int32_t i);  // 0..82

// ---------------------------------------------- getters and setters
int32_t GetItemIndex(const ItemRecord* record);       // 0..82, else -1
int32_t GetItemEffectKind(const ItemRecord* record);  // 0..23, else -1
int32_t GetItemAmount(const ItemRecord* record);
int32_t GetItemSecondKind(const ItemRecord* record);  // 0..23, else -1
// Byte B when `second` is true, byte A otherwise.
int32_t GetItemByte(const ItemRecord* record, bool second);
int32_t GetItemWeapon(const ItemRecord* record);      // 0..4943, else -1
int32_t GetItemWord8(const ItemRecord* record);
int32_t GetItemWord9(const ItemRecord* record);
// Kinds take 0..23 or -1, the weapon 0..4943 or -1, the amount any 16-bit
// value; anything else is ignored.
void SetItemEffectKind(ItemRecord* record, int32_t kind);
void SetItemSecondKind(ItemRecord* record, int32_t kind);
void SetItemAmount(ItemRecord* record, int32_t amount);
void SetItemWeapon(ItemRecord* record, int32_t weapon);
// Loaded (index 0..82) with an effect kind 0..23.
bool IsItemValid(const ItemRecord* record);
bool IsWeaponItem(const ItemRecord* record);

// --------------------------------------------------------- item set-up
// The battle set-up places items 11..82 only; each returns false, changing
// nothing, for another item or a value outside its accepted set.
// A weapon item: effect kind 9, second kind 12 and the weapon 0..4943.
bool PlaceWeaponItem(ItemTable* table, int32_t item, int32_t weapon);
// Any other item: the effect kind (0..23, not 9), second kind (0..23 or -1)
// and amount.
bool PlaceItem(ItemTable* table, int32_t item, int32_t kind, int32_t secondKind, int32_t amount);
// Item `item` (11..82) takes the effect kind (0..23; any other value is
// stored as -1), the second kind (0..23, any other value -1) and the
// amount (its low 16 bits); false, changing nothing, for another item.
bool SetStageItemSlot(ItemTable* table, int32_t item, int32_t kind, int32_t parameter, int32_t value);
// Items 11..82 with an effect kind 0..23 lose kind, amount and second kind
// (all -1), and a weapon item its weapon too.
void ClearPlacedItems(ItemTable* table);

// ---------------------------------------------------- row serialiser
// For every item in index order: the index is set and the 12 row bytes are
// moved in the archive's direction. A row that does not fit leaves its
// record and all later ones as they were and makes the result false.
bool SerializeItemTable(CArchive* archive, ItemTable* table);
bool SerializeItemRow(CArchive* archive, ItemRecord* record);
