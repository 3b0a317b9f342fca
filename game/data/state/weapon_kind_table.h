#pragma once
// WeaponKindTable: one entry per weapon kind 0..80 (the values an
// officer's weapon slots hold), kept in the 324-byte game-side block. The
// realm master file fills it; kinds 52..80 belong to additional content,
// whose own tables give their values after the master file is read.

#include <cstdint>

inline constexpr int32_t kWeaponKindCount = 81;
inline constexpr int32_t kFirstAddOnWeaponKind = 52;
inline constexpr int32_t kFirstAddOnWeaponItem = 6619;  // kind 52
inline constexpr int32_t kLastAddOnWeaponItem = 6647;   // kind 80

struct WeaponKindEntry {
  int8_t value;
  uint8_t pad1[3];
};
static_assert(sizeof(WeaponKindEntry) == 4);

struct WeaponKindTable {
  WeaponKindEntry entries[kWeaponKindCount];
};
static_assert(sizeof(WeaponKindTable) == 324);

WeaponKindTable* GetWeaponKindTable();  // the singleton, or null

// Clears the four bytes; nothing for null.
void InitWeaponKindEntry(WeaponKindEntry* entry);
// Kind 0..80; null for a null table or another kind.
WeaponKindEntry* GetWeaponKindEntry(WeaponKindTable* table, int32_t kind);
const WeaponKindEntry* GetWeaponKindEntry(const WeaponKindTable* table, int32_t kind);
// Additional-content kinds 52..80 only; null for any other kind.
WeaponKindEntry* GetAddOnWeaponKindEntry(WeaponKindTable* table, int32_t kind);
const WeaponKindEntry* GetAddOnWeaponKindEntry(const WeaponKindTable* table, int32_t kind);

// The entry's value as stored; -1 for a null entry (a stored value may be
// -1 too: callers that must tell them apart test the entry first).
int32_t GetWeaponKindValue(const WeaponKindEntry* entry);
// Stores any value a signed byte holds; others and a null entry ignored.
void SetWeaponKindValue(WeaponKindEntry* entry, int32_t value);

// Stores the value that additional-content item 6,619..6,647 gives its
// kind (52 + item - 6,619). False, storing nothing, for a null table, an
// item outside that range or a value a signed byte does not hold.
bool StoreAddOnWeaponKindValue(WeaponKindTable* table, int32_t item, int32_t value);
