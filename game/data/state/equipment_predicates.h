#pragma once
// Equipment list predicates: the filters that decide which weapon types,
// weapons and stratagems the equipment lists show. Each is a filter-slot
// function (item, parameter) -> bool that a list's filtering manager calls
// for every candidate.
//
// The realm-mode rule: while the realm mode runs with game-mode flag 0x80
// and the player slot entry whose weapons the info menu shows
// (info_menu_hook.h) is an officer other than the player's own, that
// officer's three default weapons are listed as if owned: the weapons of
// its character's weapon type and its rank step (GetOfficerRankStep) in
// variants 0, 1 and 2 (FindWeaponId).

#include <cstdint>

inline constexpr uint32_t kGameModeEquipScreen = 0x80;
inline constexpr uint32_t kGameModeRestrictedWeapons = 0x2000000;
inline constexpr int32_t kRestrictedWeaponFlagBit = 4;
inline constexpr int32_t kOwnStratagemCount = 112;
inline constexpr int32_t kAnyStratagemGroup = -1;

namespace UiFilteringFunc {

// Weapon 0..4943 that is loaded (index 0..4943) with a type 0..124, and is
// a default weapon of the realm-mode rule or owned (IsWeaponFlagSet). The
// parameter is not used.
bool IsEquipWeaponID(int32_t weapon, int32_t parameter);

// True when some weapon 0..4943 of this type passes IsEquipWeaponID,
// leaving out weapons with flag bit 4 while game-mode flag 0x2000000 is
// set. The parameter is not used.
bool IsEquipWeaponType(int32_t type, int32_t parameter);

// Weapon 0..4943 whose type (-1 when the record holds none of 0..124)
// equals `type`; so -1 keeps the untyped weapons and 125 none.
bool IsMatchWeaponType(int32_t weapon, int32_t type);

namespace Weapon {
// The weapon-type list's tabs: tab 0 keeps every type; tab 1 the weapon
// type of the officer in question (GetPlayerSlotEntry of the info menu's
// weapon entry under game-mode flag 0x80, else of slot 0), nothing when
// that officer is out of range or has no master row; tabs 2 and up the
// types 0..124 whose category (byte B, 0..8) equals the tab.
bool IsMatchCategory(int32_t type, int32_t tab);
}  // namespace Weapon

namespace Stratagem {
// Stratagem 0..111 whose effect record is defined (its first word not
// negative) and that the player owns: entry = 0 under game-mode flag
// 0x1000, else the info menu's stratagem entry; owned when, in the free
// mode with game-mode flag 0x80, one of the two stratagem bytes of the
// realm record of GetPlayerSlotEntry (entry) names it, or else when
// IsStratagemOwned (stratagem, entry) holds. Outside flag 0x1000 a battle
// of type 12 lists only stratagems with flag bit 0. Then true for group -1
// or a group byte (byte 0 of the stratagem record) equal to `group`.
bool IsOwnStratagem(int32_t stratagem, int32_t group);
}  // namespace Stratagem

// The item equip list's two filters. An item 0..127 with a record is owned
// when its ownership bit (the record's index; a value outside 0..127 is
// never owned) is set in IsEquipmentFlagSet. IsEquipItemID keeps the owned
// ordinary items, IsEquipArmorID the owned support animals (flag bit 0).
// The parameter is not used.
bool IsEquipItemID(int32_t item, int32_t parameter);
bool IsEquipArmorID(int32_t item, int32_t parameter);

}  // namespace UiFilteringFunc

// The weapon equip list's disable predicate: weapon 0..4943 is one of the
// two weapons the officer of the player's slot (GetPlayerSlotEntry (0))
// carries. False for another id, without such an officer or its record.
bool IsDisableEquipWeapon(int32_t weapon);

// The item equip list's disable predicate, over the realm player record's
// equipment: an item 0..127 with a record that is already equipped, a
// support animal (flag bit 0) in the support-animal place, any other item
// in one of the six item places. False for another id, or without the item
// table or the player record.
bool IsDisableEquipItem(int32_t item);

// The animal type a support-animal item brings: -1 for an id outside
// 0..127, an item without a record or an ordinary item. The chosen-animal
// item (45) stands for the copied edit animal (type 70) while the copy is
// made (the edit work block's chosen-animal entry, bit 0 of its first
// byte) and for none otherwise; any other support animal gives its
// record's animal type word.
inline constexpr int32_t kChosenEditAnimalItem = 45;
inline constexpr int32_t kChosenEditAnimalType = 70;
int32_t GetSupportAnimalType(int32_t item);
