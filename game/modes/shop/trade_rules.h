#pragma once
// The rules of the special-point shop: the player's points, the price and
// possession of each kind of good, the list predicates of the three trade
// lists and the writes of a purchase. Every rule reads the live copy of the
// game progress data and the master tables; a missing table reads as
// "nothing to sell" and a missing progress block as "no points".
//
// Sections: points and prices, possession and purchases, list predicates,
// the weapon price table.
//
// Threads: the thread that steps the options screen.

#include <cstdint>

// The weapon-type match the weapon lists share (IsMatchWeaponType).
#include "game/data/state/equipment_predicates.h"

// ------------------------------------------------------ points and prices ---

inline constexpr int32_t kTradeStratagemCount = 128;
inline constexpr int32_t kTradeEquipItemCount = 128;
inline constexpr int32_t kTradeWeaponCount = 4944;
inline constexpr int32_t kTradeWeaponTypeCount = 125;
// Skill ids below this are skills; the rest of the six slots are empty.
inline constexpr int32_t kTradeWeaponSkillIds = 50;
// Rows of the weapon price table.
inline constexpr int32_t kWeaponTradeLineRows = 8;

// The special points of the live progress copy (0 without one).
int32_t GetSpecialPoints();
// Prices: the good's master value times 0.05, truncated; 0 for an id
// outside its table or while the table is missing.
int32_t GetStratagemTradePrice(int32_t stratagem);
int32_t GetEquipItemTradePrice(int32_t item);
int32_t GetWeaponTradePrice(int32_t weapon);

// ------------------------------------------------ possession and purchases ---

bool IsStratagemPossessed(int32_t stratagem);
bool IsEquipItemPossessed(int32_t item);
bool IsWeaponPossessed(int32_t weapon);

// A purchase: the price taken from the points and the possession bit set.
// Refused (false, nothing written) for an id outside its table, a good
// already owned, a price above the points, or without the progress block;
// so the points never go below 0 and nothing is paid twice.
bool BuyStratagem(int32_t stratagem);
bool BuyEquipItem(int32_t item);
bool BuyWeapon(int32_t weapon);

// ---------------------------------------------------------- list predicates ---

namespace UiFilteringFunc {
// Stratagem 0..127 whose record carries the tradable flag (0x2), in
// category `tab` (-1: any).
bool IsStratagemTradable(int32_t stratagem, int32_t tab);
// Stratagem 0..127 not yet possessed, in category `tab` (-1: any). This
// and the item test below answer false without the progress data.
bool IsStratagemTradableFromPossess(int32_t stratagem, int32_t tab);
// Equipment item 0..127 whose flag byte has bit 4 (tradable).
bool IsEuipItemTradable(int32_t item, int32_t parameter);
// Equipment item 0..127 not yet owned.
bool IsEuipItemTradableFromPossess(int32_t item, int32_t parameter);
// Weapon type 0..124 with at least one offered weapon the player lacks;
// false while the weapon-type table is not loaded.
bool IsTradableWeaponType(int32_t type, int32_t parameter);
bool IsShopWeaponID(int32_t weapon, int32_t parameter);
// Weapon 0..4,943 of a type 0..124 whose flag byte has bit 5 (offered).
bool IsWeaponTradable(int32_t weapon, int32_t parameter);
bool IsNotPossessWeapon(int32_t weapon, int32_t parameter);
}  // namespace UiFilteringFunc

// Disable predicates: true refuses the line.
// Stratagem 0..127 that costs more than the points or is possessed.
bool IsStratagemEnoughPoint(int32_t stratagem);
// Equipment item 0..127 that costs more than the points or is owned.
bool IsEquipItemTradeRefused(int32_t item);
// Weapon outside 0..4,943 or costing more than the points.
bool IsWeaponEnoughPoint(int32_t weapon);

// -------------------------------------------------- the weapon price table ---

// The first eight weapons in id order of type `type` (0..124) that are
// offered and not owned; the other rows -1 (all of them for another type).
void FillWeaponTradeLine(int32_t type, int32_t rows[kWeaponTradeLineRows]);
// Some weapon record has type `type` (0..124).
bool WeaponTradeTypeHasWeapons(int32_t type);
// Weapon 0..4,943 with a skill id below 50 in one of its six slots.
bool WeaponHasTradeSkill(int32_t weapon);
