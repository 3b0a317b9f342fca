/*
 * Holds the shop's rules: what a good costs the player, which lines are greyed out, which goods
 * are still missing from the player's possessions, and the purchases themselves. Money is counter
 * 2 of the purse, and prices follow the player officer's position. Each purchase runs its own
 * ownership and money checks instead of relying on the line predicates, and changes nothing until
 * all of them have passed. It then takes the price, sets the ownership flag and marks the kind of
 * good as bought in the calendar block.
 */
#include "game/realm/shop_purchases.h"

// Sections: money and prices, disabled lines, the possess filters, the
// weapon shop's lookups, purchases.

#include "game/data/state/counter_block.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_shop_rules.h"
#include "game/realm/realm_table_values.h"

namespace {

bool InTable(int32_t id, int32_t count) { return id >= 0 && id < count; }

// An id outside the shop's table gives null before the weapon table is touched, so callers need
// only a null test.
const WeaponRecord* ShopWeapon(int32_t weapon) {
  return InTable(weapon, kShopWeapons) ? GetWeaponRecord(GetWeaponTable(), weapon) : nullptr;
}

// The price table reads a weapon of type 0 as not in use (price 0): such a
// weapon is never sold, or it would be sold for nothing.
bool WeaponInUse(const WeaponRecord* record) {
  // Types 1 up to kShopWeaponTypes - 1 count as in use.
  return record != nullptr && record->type > 0 && record->type < kShopWeaponTypes;
}

OfficerRecord* PlayerOfficer() { return GetRealmPersonOfficer(GetPlayerOfficerIndex()); }

// A missing officer knows nothing, so callers that must refuse in that case test the officer
// themselves.
bool OfficerKnows(const OfficerRecord* officer, int32_t stratagem) {
  return officer != nullptr && TestOfficerFlag128(&officer->live, stratagem);
}

// The money compared as signed amounts: a purse in debt pays nothing.
bool MoneyCovers(int32_t price) { return GetPlayerShopMoney() >= price; }

// Takes the price off counter 2; the caller has checked that the money
// covers it, so the counter never goes below 0.
void Charge(int32_t price) { AddToPlayerPurseThird(-price); }

// The flag is or-ed in, so marks left by other kinds of purchase survive. Without a calendar block
// the mark is dropped and the purchase still stands.
void MarkBought(uint32_t flag) {
  if (RealmCalendarBlock* calendar = GetRealmCalendarBlock()) calendar->flagWord |= flag;
}

}  // namespace

// ----------------------------------------------------------- money and prices

int32_t GetPlayerPosition() { return GetOfficerPosition(GetPlayerOfficerIndex()); }

// A missing purse reads as 0, which would still cover a price of 0; that is why the purchases test
// the purse separately.
int32_t GetPlayerShopMoney() {
  const CounterBlock* purse = GetPlayerPurse();
  return purse != nullptr ? purse->counter2 : 0;
}

// The position is looked up on every call, so the same id can cost a different amount once the
// player's position changes.
int32_t GetPlayerWeaponPrice(int32_t weapon) { return GetWeaponPrice(weapon, GetPlayerPosition()); }
int32_t GetPlayerStratagemPrice(int32_t stratagem) { return GetStratagemPrice(stratagem, GetPlayerPosition()); }
int32_t GetPlayerEquipItemPrice(int32_t item) { return GetEquipItemPrice(item, GetPlayerPosition()); }

// ------------------------------------------------------------ disabled lines

bool IsWeaponEnoughMoney(int32_t weapon) {
  // Contrary to the name, true means the line is disabled: the weapon is not in use or the money
  // falls short. With 500 in the purse, a price of 500 gives false and 501 gives true.
  if (!WeaponInUse(ShopWeapon(weapon))) return true;
  return !MoneyCovers(GetPlayerWeaponPrice(weapon));
}

bool IsStratagemEnoughMoney(int32_t stratagem) {
  // Here an id outside the table is not disabled, unlike in the weapon test. True means too dear
  // or already known to the player's officer.
  if (!InTable(stratagem, kShopGoods)) return false;
  return !MoneyCovers(GetPlayerStratagemPrice(stratagem)) || OfficerKnows(PlayerOfficer(), stratagem);
}

bool IsEquipItemDecideRefused(int32_t item) {
  // Same sense as the stratagem test, with ownership read from the player record; without an
  // equipment table no line is disabled.
  if (!InTable(item, kShopGoods) || GetEquipItemTable() == nullptr) return false;
  return !MoneyCovers(GetPlayerEquipItemPrice(item)) || TestOwnedEquipItem(GetRealmPlayerRecord(), item);
}

// ------------------------------------------------------- the possess filters

namespace UiFilteringFunc {

bool IsStratagemPurchasableFromPossess(int32_t stratagem, int32_t category) {
  const StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), stratagem);
  const OfficerRecord* officer = PlayerOfficer();
  if (record == nullptr || officer == nullptr || !InTable(stratagem, kShopGoods)) return false;
  // Category -1 accepts every stratagem; another value must equal the record's second byte.
  return (category == -1 || category == record->bytes[1]) && !OfficerKnows(officer, stratagem);
}

bool IsEuipItemPurchasableFromPossess(int32_t item, int32_t /*parameter*/) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  return player != nullptr && InTable(item, kShopGoods) && !TestOwnedEquipItem(player, item);
}

}  // namespace UiFilteringFunc

// --------------------------------------------------- the weapon shop's lookups

int32_t CountShopWeaponSkills(int32_t weapon) {
  const WeaponRecord* record = ShopWeapon(weapon);
  int32_t count = 0;
  for (int32_t slot = 0; record != nullptr && slot < kWeaponSkillSlots; ++slot) {
    // A slot holding an id outside 0..kShopSkillIds - 1 counts as empty. The loop condition also
    // covers a null record, which yields 0.
    count += record->skills[slot] >= 0 && record->skills[slot] < kShopSkillIds ? 1 : 0;
  }
  return count;
}

bool HasWeaponSkills(int32_t weapon) { return CountShopWeaponSkills(weapon) > 0; }

bool IsWeaponForSale(int32_t weapon) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The in-use test comes before the purchasable filter, and the player is known to exist before
  // ownership is read.
  return player != nullptr && WeaponInUse(ShopWeapon(weapon)) && UiFilteringFunc::IsWeaponPurchasable(weapon, 0) &&
         !TestOwnedWeapon(player, weapon);
}

bool TypeHasPurchasableWeapon(int32_t type) {
  // The line is packed from the front, so its first entry alone tells whether the type has
  // anything for sale. A type out of range leaves -1 there and gives false.
  int32_t ids[kShopPreviewWeapons];
  FillShopWeaponLine(type, ids);
  return ids[0] >= 0;
}

bool AnyWeaponLeftToBuy() {
  for (int32_t weapon = 0; weapon < kShopWeapons; ++weapon) {
    if (IsWeaponForSale(weapon)) return true;
  }
  return false;
}

void FillShopWeaponLine(int32_t type, int32_t ids[kShopPreviewWeapons]) {
  if (ids == nullptr) return;
  // Filling with -1 first means a short line, an empty one or a refused type all end in -1
  // entries.
  for (int32_t i = 0; i < kShopPreviewWeapons; ++i) ids[i] = -1;
  if (!InTable(type, kShopWeaponTypes)) return;
  int32_t filled = 0;
  // Weapons are taken in id order until the line is full, so later ones of the same type are left
  // out. Type 0 passes the range test but stays empty, since IsWeaponForSale refuses it.
  for (int32_t weapon = 0; weapon < kShopWeapons && filled < kShopPreviewWeapons; ++weapon) {
    const WeaponRecord* record = ShopWeapon(weapon);
    if (record != nullptr && record->type == type && IsWeaponForSale(weapon)) ids[filled++] = weapon;
  }
}

// ---------------------------------------------------------------- purchases

bool BuyShopWeapon(int32_t weapon) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // IsWeaponForSale also fails without a player record, so player is not null below this line. It
  // refuses an owned weapon too, which keeps one from being paid for twice.
  if (!IsWeaponForSale(weapon) || GetPlayerPurse() == nullptr) return false;
  const int32_t price = GetPlayerWeaponPrice(weapon);
  // The last test that can refuse: everything after it changes state, so a false result leaves
  // purse, flags and counts as they were.
  if (!MoneyCovers(price)) return false;
  (void)AddProgressCountB(SelectProgressCopy(GetGameProgressData(), false));
  SetWeaponFlag(weapon, player, true);
  MarkBought(kWeaponBoughtFlag);
  // Called once the ownership flag is set, so a count taken from the owned weapons includes the
  // new one.
  CountWeaponsByType();
  Charge(price);
  return true;
}

bool BuyShopStratagem(int32_t stratagem) {
  OfficerRecord* officer = PlayerOfficer();
  if (officer == nullptr || GetPlayerPurse() == nullptr) return false;
  // All three filters must agree, with -1 standing for any category. The first refuses a stratagem
  // the officer already knows.
  if (!UiFilteringFunc::IsStratagemPurchasableFromPossess(stratagem, -1) ||
      !UiFilteringFunc::IsStratagemPurchasable(stratagem, -1) ||
      !UiFilteringFunc::IsStratagemPurchasableFromCommunityData(stratagem, -1)) {
    return false;
  }
  const int32_t price = GetPlayerStratagemPrice(stratagem);
  if (!MoneyCovers(price)) return false;
  Charge(price);
  // The stratagem is recorded on the player's officer, not in the player record as weapons and
  // equipment are.
  SetOfficerFlag128(&officer->live, stratagem, true);
  MarkBought(kStratagemBoughtFlag);
  return true;
}

bool BuyShopEquipItem(int32_t item) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || GetPlayerPurse() == nullptr) return false;
  // The possess filter repeats the player and range checks and refuses an item already owned.
  if (!UiFilteringFunc::IsEuipItemPurchasableFromPossess(item, 0) ||
      !UiFilteringFunc::IsEuipItemPurchasable(item, 0) ||
      !UiFilteringFunc::IsEuipItemPurchasableFromCommunityData(item, 0)) {
    return false;
  }
  const int32_t price = GetPlayerEquipItemPrice(item);
  if (!MoneyCovers(price)) return false;
  // The charge relies on the money test just above; moved ahead of it, the counter could fall
  // below 0.
  Charge(price);
  SetEquipmentItemFlag(item, player, true);
  MarkBought(kEquipItemBoughtFlag);
  return true;
}
