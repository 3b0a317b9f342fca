#pragma once
// What the realm's weapon, stratagem and equipment item shops charge and
// record: the player's money and prices, the lines a shop list shows
// disabled, the possess filters, the weapon shop's preview row, and the
// purchases themselves.
//
// The money is counter 2 of the player's purse (GetPlayerPurse). A
// purchase is checked whole before anything is written: an id outside
// its table, a good no longer on sale or already owned, a missing buyer
// or a price above the money is refused with nothing changed; an accepted
// one charges the purse exactly once.
//
// Sections: money and prices, disabled lines, the possess filters, the
// weapon shop's lookups, purchases.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

inline constexpr int32_t kShopWeaponTypes = 125;
inline constexpr int32_t kShopWeapons = 4944;
inline constexpr int32_t kShopGoods = 128;
inline constexpr int32_t kShopPreviewWeapons = 8;
// A skill slot holding this or more is empty.
inline constexpr int32_t kShopSkillIds = 50;
// The realm progress flags a purchase leaves (RealmCalendarBlock::flagWord).
inline constexpr uint32_t kWeaponBoughtFlag = 0x800;
inline constexpr uint32_t kEquipItemBoughtFlag = 0x1000;
inline constexpr uint32_t kStratagemBoughtFlag = 0x2000;

// ----------------------------------------------------------- money and prices
// The position byte of the player's officer; -1 without the player record
// or for an officer outside 0..2102.
int32_t GetPlayerPosition();
// Counter 2 of the player's purse; 0 without a purse.
int32_t GetPlayerShopMoney();
// The prices for the player (positions 7, 8 and 9 pay double); 0 for an id
// outside its table or without the table.
int32_t GetPlayerWeaponPrice(int32_t weapon);
int32_t GetPlayerStratagemPrice(int32_t stratagem);
int32_t GetPlayerEquipItemPrice(int32_t item);

// ------------------------------------------------------------ disabled lines
// The weapon list's disable predicate: true for a weapon outside
// 0..4,943 or not in use (a type outside 1..124: the price table reads
// type 0 as unused), and for one the money cannot pay; without a purse
// every weapon that costs something.
bool IsWeaponEnoughMoney(int32_t weapon);
// The stratagem list's disable predicate: stratagem 0..127 the money
// cannot pay or the player's officer already knows; false for another id.
bool IsStratagemEnoughMoney(int32_t stratagem);
// The equipment item list's decide refusal: item 0..127, with the item
// table there, that the money cannot pay or the player already owns.
bool IsEquipItemDecideRefused(int32_t item);

// ------------------------------------------------------- the possess filters
// The second parameter is the list filter's and is read only by the
// stratagem filter (a category 0..7, -1 every category).
namespace UiFilteringFunc {
// Stratagem 0..127 of the category that the player's officer does not
// know; false without the officer.
bool IsStratagemPurchasableFromPossess(int32_t stratagem, int32_t category);
// Item 0..127 the player does not own; false without the player record.
bool IsEuipItemPurchasableFromPossess(int32_t item, int32_t parameter);
}  // namespace UiFilteringFunc

// --------------------------------------------------- the weapon shop's lookups
// The slots of weapon 0..4,943 holding a skill (0..49; 50 and above is an
// empty slot); 0 for another id.
int32_t CountShopWeaponSkills(int32_t weapon);
// The weapon has at least one skill.
bool HasWeaponSkills(int32_t weapon);
// Weapon 0..4,943 in use (see IsWeaponEnoughMoney) that the weapon shop
// sells now (IsWeaponPurchasable) and the player does not own: a weapon
// that can never be bought neither shows in the preview nor keeps the
// shop from being sold out.
bool IsWeaponForSale(int32_t weapon);
// Type 0..124 has a weapon for sale.
bool TypeHasPurchasableWeapon(int32_t type);
// Some weapon is for sale.
bool AnyWeaponLeftToBuy();
// The first eight weapons for sale of type `type` in id order into `ids`,
// the rest -1; all -1 for a type outside 0..124.
void FillShopWeaponLine(int32_t type, int32_t ids[kShopPreviewWeapons]);

// ---------------------------------------------------------------- purchases
// True when the good was bought. A weapon (in use, see
// IsWeaponEnoughMoney): the purchase counted in the
// live progress data, its owned bit set in the realm player record, the
// weapons per type recounted, flag 0x800. A stratagem: its bit in the
// player's officer's stratagem set, flag 0x2000. An equipment item: its
// bit in the realm player record's item set (which posts achievement
// event 11), flag 0x1000. The money falls by the price in each.
bool BuyShopWeapon(int32_t weapon);
bool BuyShopStratagem(int32_t stratagem);
bool BuyShopEquipItem(int32_t item);
