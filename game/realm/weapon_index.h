#pragma once
// The weapon index: the realm's block of weapon lookups, made once on the
// program heap and built from the 4,944 weapon records: the first weapon
// of each type and grade, the weapons flagged as listed, the marker bytes
// of the weapon types that the player's side can use (the shops offer only
// weapons of a marked type) and, per type, the weapons the shops stock.
//
// Beside the lookups the block keeps the influence affinity and power
// tables that the residence and the campaign rules share, and two 100-bit
// sets: the traits of the player's side and the commands those traits
// unlock.
//
// Sections: the block, the build, the markers, the shop stock, the command
// sets, the lookups.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

inline constexpr int32_t kWeaponIndexTypes = 125;
inline constexpr int32_t kWeaponIndexGrades = 8;
inline constexpr int32_t kWeaponIndexWeapons = 4944;
inline constexpr int32_t kShopStockPerType = 100;
inline constexpr int32_t kWeaponIndexInfluences = 40;
inline constexpr int32_t kWeaponIndexSetBits = 100;
inline constexpr int32_t kWeaponIndexSetWords = (kWeaponIndexSetBits + 31) / 32;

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
  // Row k, column j: how influence k's ruler stands towards influence j's.
  // Cleared by the build.
  int32_t influenceAffinity[kWeaponIndexInfluences][kWeaponIndexInfluences];
  // One entry per influence, 1 after the build.
  int32_t influencePower[kWeaponIndexInfluences];
  uint32_t traitSet[kWeaponIndexSetWords];
  uint32_t commandSet[kWeaponIndexSetWords];
};

// ----------------------------------------------------------------- the block
// Made (empty: every id -1, counts 0, markers clear) unless it exists; null
// stays when the heap has no room.
void CreateWeaponIndex();
void DestroyWeaponIndex();
WeaponIndexBlock* GetWeaponIndex();

// ----------------------------------------------------------------- the build
// Empties the block (affinities 0, powers 1, both sets clear) and fills it from the weapon records in id order (a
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

// ---------------------------------------------------------- the command sets
// Clears both sets, then sets in the trait set every trait (personal value
// 0..99) of the player's side (ListSideTraits) and in the command set
// every command id 0..99 those traits unlock (IsCommandUnlocked). Nothing
// without the block.
void BuildCommandSets(WeaponIndexBlock* index);
// Bit n (0..99) of either set; bits outside 0..99 and a missing block are
// ignored, and read as clear.
void ClearTraitSet(WeaponIndexBlock* index);
void SetTraitBit(WeaponIndexBlock* index, int32_t n);
bool IsTraitBitSet(const WeaponIndexBlock* index, int32_t n);
void ClearCommandSet(WeaponIndexBlock* index);
void SetCommandBit(WeaponIndexBlock* index, int32_t n);
void ClearCommandBit(WeaponIndexBlock* index, int32_t n);
bool IsCommandBitSet(const WeaponIndexBlock* index, int32_t n);

// --------------------------------------------------------------- the lookups
// The marker byte of type 0..124; 0 for another type or without the block.
int32_t GetWeaponTypeMarker(const WeaponIndexBlock* index, int32_t type);
// Entry n of the listed weapons while n is below their count; -1 otherwise.
int32_t GetListedWeapon(const WeaponIndexBlock* index, int32_t n);
// The first weapon of (type 0..124, grade 0..7); -1 otherwise.
int32_t GetFirstWeapon(const WeaponIndexBlock* index, int32_t type, int32_t grade);
// The weapon of `type` 0..124 and `grade` 0..7 whose variant (0 for flag
// bit 0, else 1 for bit 1, else 2 for bit 2, else 0) is `variant` 0..2:
// the scan starts at the first weapon of that type and grade and runs up
// the weapon ids. -1 for arguments out of range, without the block or the
// weapon table, or when none matches.
int32_t FindWeaponId(const WeaponIndexBlock* index, int32_t grade, int32_t type, int32_t variant);
// FindWeaponId over the current block, in the argument order of the game
// data's lookup (type, grade, variant); -1 while no block is loaded. The
// game data's lookup (StateServices::weaponIdLookup) in production.
int32_t FindWeaponIdIfLoaded(int32_t type, int32_t grade, int32_t variant);
// The power entry of influence 0..39 of the current block; 1 for another
// influence or without the block.
int32_t GetInfluencePower(int32_t influence);
