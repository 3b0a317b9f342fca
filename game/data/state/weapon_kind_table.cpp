/*
 * Gives bounds-checked access to a per-kind table of signed bytes that is owned by the game
 * singletons, not allocated here. Reads and writes go through an entry pointer that may be null,
 * and one store function maps item numbers straight to kinds.
 */
#include "game/data/state/weapon_kind_table.h"

#include <cstring>

#include "game/data/state/game_singletons.h"

namespace {

bool FitsSignedByte(int32_t value) { return value >= INT8_MIN && value <= INT8_MAX; }

// The deduced return type follows the constness of the table, so one body serves both overloads.
// With kind 40, a first of 0 yields an entry and a first of 52 yields null.
template <typename Table>
auto* EntryAt(Table* table, int32_t kind, int32_t first) {
  return (table != nullptr && kind >= first && kind < kWeaponKindCount) ? &table->entries[kind]
                                                                         : nullptr;
}

}  // namespace

WeaponKindTable* GetWeaponKindTable() {
  return static_cast<WeaponKindTable*>(GetGameSingleton(GAME_SINGLETON_WEAPON_KIND_TABLE));
}

void InitWeaponKindEntry(WeaponKindEntry* entry) {
  if (entry != nullptr) std::memset(entry, 0, sizeof *entry);
}

WeaponKindEntry* GetWeaponKindEntry(WeaponKindTable* table, int32_t kind) {
  return EntryAt(table, kind, 0);
}
const WeaponKindEntry* GetWeaponKindEntry(const WeaponKindTable* table, int32_t kind) {
  return EntryAt(table, kind, 0);
}
WeaponKindEntry* GetAddOnWeaponKindEntry(WeaponKindTable* table, int32_t kind) {
  return EntryAt(table, kind, kFirstAddOnWeaponKind);
}
const WeaponKindEntry* GetAddOnWeaponKindEntry(const WeaponKindTable* table, int32_t kind) {
  return EntryAt(table, kind, kFirstAddOnWeaponKind);
}

int32_t GetWeaponKindValue(const WeaponKindEntry* entry) {
  return entry != nullptr ? entry->value : -1;
}

void SetWeaponKindValue(WeaponKindEntry* entry, int32_t value) {
  // Without the range test the cast would wrap, turning 200 into -56.
  if (entry != nullptr && FitsSignedByte(value)) entry->value = static_cast<int8_t>(value);
}

bool StoreAddOnWeaponKindValue(WeaponKindTable* table, int32_t item, int32_t value) {
  // Checking the item first keeps the subtraction below from overflowing. Item 6647 gives 52 + 28
  // = 80, the last kind, so only a null table can still produce a null entry.
  if (item < kFirstAddOnWeaponItem || item > kLastAddOnWeaponItem || !FitsSignedByte(value)) {
    return false;
  }
  WeaponKindEntry* entry =
      GetAddOnWeaponKindEntry(table, kFirstAddOnWeaponKind + (item - kFirstAddOnWeaponItem));
  if (entry == nullptr) return false;
  entry->value = static_cast<int8_t>(value);
  return true;
}
