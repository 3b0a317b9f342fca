#pragma once
// The weapon index: the realm's block of weapon lookups, made once on the
// program heap. It holds the marker bytes of the weapon types that the
// player's side can use: the shops offer only weapons of a marked type.
//
// Sections: the block, the markers.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

inline constexpr int32_t kWeaponIndexTypes = 125;

struct WeaponIndexBlock {
  uint8_t typeMarkers[kWeaponIndexTypes];
};

// ----------------------------------------------------------------- the block
// Made (markers clear) unless it exists; null stays when the heap has no
// room.
void CreateWeaponIndex();
void DestroyWeaponIndex();
WeaponIndexBlock* GetWeaponIndex();

// --------------------------------------------------------------- the markers
// Clears the markers, then marks the weapon type (0..124) of each side
// member's character record. The side is the player's officer alone when
// its position is 9, else every officer in play of the player's influence.
// Officers 29, 39, 40, 41, 48, 55, 57, 60 and 63 also mark types 83..91
// in that order. Nothing without the block.
void MarkSideWeaponTypes(WeaponIndexBlock* index);
// The marker of type 0..124; false for another type or without the block.
bool IsWeaponTypeMarked(int32_t type);
