/*
 * Holds the rules of the special-point trades: what a good costs, whether it is owned, which goods
 * a list offers, which lines are refused and how a purchase is made. Points and possession are
 * read anew from the live progress copy on each call, so nothing here has to be refreshed after a
 * purchase, though lists built from these predicates must be rebuilt. The three purchases share
 * Pay and then set their own possession flag. Static properties such as prices and tradable flags
 * come from the data tables.
 */
#include "game/modes/shop/trade_rules.h"

#include <algorithm>

#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"

namespace {

// The stratagem's tradable flag and category.
constexpr int32_t kStratagemTradableBit = 1;
constexpr int32_t kEquipItemTradableBit = 4;
constexpr int32_t kWeaponOfferedBit = 5;

// Can be null, which the callers here that read the copy directly test for.
GameProgressCopy* Live() { return SelectProgressCopy(GetGameProgressData(), false); }

const StratagemRecord* StratagemAt(int32_t s) { return GetStratagemRecord(GetStratagemTable(), s); }
const EquipItemRecord* EquipItem(int32_t i) { return GetTable128Entry(GetEquipItemTable(), i); }
const WeaponRecord* WeaponAt(int32_t w) { return GetWeaponRecord(GetWeaponTable(), w); }

// Tab -1 takes every category. The record is read for any other tab, so callers rule out null
// first.
bool InCategory(const StratagemRecord* record, int32_t tab) {
  return tab == -1 || GetStratagemField(record, STRATAGEM_KIND) == tab;
}

bool IsOfferedWeapon(const WeaponRecord* record) {
  // The type must be in range as well as the flag set, so a flagged weapon of a type the trade
  // does not know is not offered.
  return record != nullptr && record->type >= 0 && record->type < kTradeWeaponTypeCount &&
         TestWeaponRecordFlag(record, kWeaponOfferedBit);
}

// The common purchase: refused unless the points cover the price. The new
// balance is written from the points as read rather than added to the
// stored word: a save can carry a word above the cap, and adding to such a
// word leaves it unchanged, which would hand the good over for nothing.
bool Pay(int32_t price) {
  GameProgressCopy* live = Live();
  const int32_t points = GetSpecialPoints();
  if (live == nullptr || price < 0 || price > points) return false;
  live->count999999 = static_cast<uint32_t>(points - price);
  return true;
}

}  // namespace

// ------------------------------------------------------ points and prices ---

int32_t GetSpecialPoints() {
  const GameProgressCopy* live = Live();
  // Capped before the conversion to int32_t, so a huge stored word reads as the cap and not as a
  // negative number. Without a progress copy there are 0 points.
  return live != nullptr ? static_cast<int32_t>(std::min(live->count999999, kProgressCountMax)) : 0;
}

int32_t GetStratagemTradePrice(int32_t stratagem) { return GetTable128AValue(GetStratagemTable(), stratagem); }
int32_t GetEquipItemTradePrice(int32_t item) { return GetTable128BValue(GetEquipItemTable(), item); }
int32_t GetWeaponTradePrice(int32_t weapon) { return static_cast<int32_t>(GetWeaponTradeValue(weapon)); }

// ------------------------------------------------ possession and purchases ---

bool IsStratagemPossessed(int32_t stratagem) { return TestProgressFlag128B(Live(), stratagem); }
bool IsEquipItemPossessed(int32_t item) { return TestProgressFlag128(Live(), item); }
bool IsWeaponPossessed(int32_t weapon) { return IsWeaponFlagSet(weapon); }

// The record and possession are tested before paying and the flag is set only after it, so a
// refusal costs nothing and an owned stratagem is not paid for twice. Whether it is on offer is
// left to the list's filters.
bool BuyStratagem(int32_t stratagem) {
  if (StratagemAt(stratagem) == nullptr || IsStratagemPossessed(stratagem)) return false;
  if (!Pay(GetStratagemTradePrice(stratagem))) return false;
  SetProgressFlag(Live(), PROGRESS_SET_STRATAGEM, stratagem);
  return true;
}

bool BuyEquipItem(int32_t item) {
  if (EquipItem(item) == nullptr || IsEquipItemPossessed(item)) return false;
  if (!Pay(GetEquipItemTradePrice(item))) return false;
  SetProgressFlag(Live(), PROGRESS_SET_EQUIP_ITEM, item);
  return true;
}

bool BuyWeapon(int32_t weapon) {
  if (WeaponAt(weapon) == nullptr || IsWeaponPossessed(weapon)) return false;
  if (!Pay(GetWeaponTradePrice(weapon))) return false;
  SetWeaponFlag(Live(), weapon);
  return true;
}

// ---------------------------------------------------------- list predicates ---

namespace UiFilteringFunc {

bool IsStratagemTradable(int32_t stratagem, int32_t tab) {
  const StratagemRecord* record = StratagemAt(stratagem);
  return record != nullptr && TestStratagemFlag(record, kStratagemTradableBit) && InCategory(record, tab);
}

bool IsStratagemTradableFromPossess(int32_t stratagem, int32_t tab) {
  const StratagemRecord* record = StratagemAt(stratagem);
  // Without a progress copy possession cannot be told, so the stratagem is left out of the list.
  return record != nullptr && Live() != nullptr && !IsStratagemPossessed(stratagem) && InCategory(record, tab);
}

bool IsEuipItemTradable(int32_t item, int32_t) {
  const EquipItemRecord* record = EquipItem(item);
  return record != nullptr && TestEquipItemFlag(record, kEquipItemTradableBit);
}

bool IsEuipItemTradableFromPossess(int32_t item, int32_t) {
  return item >= 0 && item < kTradeEquipItemCount && Live() != nullptr && !IsEquipItemPossessed(item);
}

bool IsTradableWeaponType(int32_t type, int32_t) {
  // Without the weapon-type table there are no types to offer.
  if (type < 0 || type >= kTradeWeaponTypeCount || GetWeaponTypeTable() == nullptr) return false;
  // The line is filled from its first row on, so a first row of -1 means that no offered weapon of
  // this type is left to buy.
  int32_t rows[kWeaponTradeLineRows];
  FillWeaponTradeLine(type, rows);
  return rows[0] != -1;
}

bool IsShopWeaponID(int32_t weapon, int32_t) { return weapon >= 0 && weapon < kTradeWeaponCount; }

bool IsWeaponTradable(int32_t weapon, int32_t) { return IsOfferedWeapon(WeaponAt(weapon)); }

bool IsNotPossessWeapon(int32_t weapon, int32_t) {
  return weapon >= 0 && weapon < kTradeWeaponCount && !IsWeaponPossessed(weapon);
}

}  // namespace UiFilteringFunc

// True means refused, as the list's disable predicate expects. An index out of range, such as the
// -1 of an empty list, is not refused here.
bool IsStratagemEnoughPoint(int32_t stratagem) {
  if (stratagem < 0 || stratagem >= kTradeStratagemCount) return false;
  return GetSpecialPoints() < GetStratagemTradePrice(stratagem) || IsStratagemPossessed(stratagem);
}

bool IsEquipItemTradeRefused(int32_t item) {
  if (item < 0 || item >= kTradeEquipItemCount) return false;
  return GetSpecialPoints() < GetEquipItemTradePrice(item) || IsEquipItemPossessed(item);
}

// Unlike the two rules above, an index out of range is refused, and possession plays no part: an
// owned weapon that the points cover gives false.
bool IsWeaponEnoughPoint(int32_t weapon) {
  if (weapon < 0 || weapon >= kTradeWeaponCount) return true;
  return GetSpecialPoints() < GetWeaponTradePrice(weapon);
}

// -------------------------------------------------- the weapon price table ---

void FillWeaponTradeLine(int32_t type, int32_t rows[kWeaponTradeLineRows]) {
  // Rows that stay unused keep -1, which callers read as no weapon.
  std::fill(rows, rows + kWeaponTradeLineRows, -1);
  if (type < 0 || type >= kTradeWeaponTypeCount) return;
  int32_t filled = 0;
  for (int32_t w = 0; w < kTradeWeaponCount && filled < kWeaponTradeLineRows; ++w) {
    const WeaponRecord* record = WeaponAt(w);
    // Skipped weapons leave no gap: if 3, 7 and 9 are of this type and offered but 7 is owned, the
    // rows begin 3, 9. Weapons beyond the last row are dropped until a purchase makes room.
    if (record == nullptr || record->type != type || !IsOfferedWeapon(record) || IsWeaponPossessed(w)) continue;
    rows[filled++] = w;
  }
}

// Counts weapons whether or not they are offered or owned, so a type whose weapons are all bought
// still answers true while its trade line is empty.
bool WeaponTradeTypeHasWeapons(int32_t type) {
  if (type < 0 || type >= kTradeWeaponTypeCount) return false;
  for (int32_t w = 0; w < kTradeWeaponCount; ++w) {
    const WeaponRecord* record = WeaponAt(w);
    if (record != nullptr && record->type == type) return true;
  }
  return false;
}

bool WeaponHasTradeSkill(int32_t weapon) {
  const WeaponRecord* record = WeaponAt(weapon);
  if (record == nullptr) return false;
  for (int16_t skill : record->skills) {
    // One skill id within range is enough; negative entries and ids from kTradeWeaponSkillIds up
    // are passed over.
    if (skill >= 0 && skill < kTradeWeaponSkillIds) return true;
  }
  return false;
}
