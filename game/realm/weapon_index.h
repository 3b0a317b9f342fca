#pragma once
// The weapon index: the realm's block of weapon lookups, made once on the
// program heap and built from the 4,944 weapon records: the first weapon
// of each type and grade, the weapons flagged as listed, the marker bytes
// of the weapon types that the player's side can use (the shops offer only
// weapons of a marked type) and, per type, the weapons the shops stock.
//
// Sections: the block, the build, the markers, the shop stock.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

inline constexpr int32_t kWeaponIndexTypes = 125;
inline constexpr int32_t kWeaponIndexGrades = 8;
inline constexpr int32_t kWeaponIndexWeapons = 4944;
inline constexpr int32_t kShopStockPerType = 100;

struct WeaponIndexBlock {
  // Entry type x 8 + grade: the first weapon id of that type and grade, -1
  // none.
  int32_t firstWeapon[kWeaponIndexTypes * kWeaponIndexGrades];
  // The weapons whose flag bit 3 (listed) is set, in id order, and their
  // count.
  int32_t listedWeapons[kWeaponIndexWeapons];
  int32_t listedCount;
  uint8_t typeMarkers[kWeaponIndexTypes];
  // Per type: the first 100 weapons of the type in id order (-1 filled)
  // and their count.
  int32_t stock[kWeaponIndexTypes][kShopStockPerType];
  int32_t stockCounts[kWeaponIndexTypes];
};

// ----------------------------------------------------------------- the block
// Made (empty: every id -1, counts 0, markers clear) unless it exists; null
// stays when the heap has no room.
void CreateWeaponIndex();
void DestroyWeaponIndex();
WeaponIndexBlock* GetWeaponIndex();

// ----------------------------------------------------------------- the build
// Empties the block and fills it from the weapon records in id order (a
// weapon of a type outside 0..124 is in no per-type table; one of a grade
// outside 0..7 has no first-weapon entry). The markers are left cleared
// for MarkSideWeaponTypes. False, with nothing done, without the block or
// the weapon table.
bool BuildWeaponIndex(WeaponIndexBlock* index);

// --------------------------------------------------------------- the markers
// Clears the markers, then marks the weapon type (0..124) of each side
// member's character record. The side is the player's officer alone when
// its position is 9, else every officer in play of the player's influence.
// Officers 29, 39, 40, 41, 48, 55, 57, 60 and 63 also mark types 83..91
// in that order. Nothing without the block.
void MarkSideWeaponTypes(WeaponIndexBlock* index);
// The marker of type 0..124; false for another type or without the block.
bool IsWeaponTypeMarked(int32_t type);

// ------------------------------------------------------------ the shop stock
// The stocked weapons of type 0..124: their count, and `ids` (when not
// null) pointed at the first of them; 0 (ids null) for another type or
// without the block.
int32_t GetShopStock(int32_t type, const WeaponIndexBlock* index, const int32_t** ids);
