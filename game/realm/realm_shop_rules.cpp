/*
 * Works out what the shops sell to the player, and holds the facility, goal, appointment and
 * listing rules that go with it. A shop question starts from the side that holds the land where
 * the player's officer stands: its facility count becomes a level, and a record's own shop level
 * is held against it. Equipment and stratagems must also be offered by a land of that side to
 * count as stock, unless an item is always on sale. BuildFacility writes the land first and then
 * advances the goals, so a build shows in the next facility count. Answers are worked out anew
 * from the shared realm tables on each call.
 */
#include "game/realm/realm_shop_rules.h"

// Sections: facility counts, the shop lists' filters, shop stock,
// facilities, goals, appointments, the residence lists' counts.

#include <cstring>

#include "game/data/state/equip_item_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/work_record24.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/weapon_index.h"

namespace {

constexpr int32_t kShopTypes = 125;
constexpr int32_t kAlwaysOnSaleBit = 3;
constexpr int32_t kNeverOnSale = -1;
constexpr int32_t kLandItemSlots = 2;
constexpr int32_t kLandStratagemSlots = 4;
constexpr int32_t kGoalSlots = 3;
constexpr int32_t kGoalDeedWords = 5;
constexpr int32_t kFirstListedGoal = 12;
constexpr int32_t kLastListedGoal = 20;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kPositionBandLeader = 7;

// A shop level of -1 is never on sale; any other sells once the side has
// that many facilities of the kind.
bool OnSaleAt(int32_t shopLevel, int32_t facilities) { return shopLevel != kNeverOnSale && shopLevel <= facilities; }

// The facilities of `kind` that the shops sell at, -1 on a land no
// influence holds: there is no shop there, so not even what needs no
// facility is on sale.
int32_t ShopFacilities(int32_t kind) {
  // CountLandItemsOfPlayerInfluence gives 0 both without a side and for a side that lacks the
  // facility, so the side is asked first to keep the two apart. With a count of 0 a record of shop
  // level 0 would sell; with -1 it does not, since 0 <= -1 is false.
  return GetPlayerShopInfluence() < 0 ? -1 : CountLandItemsOfPlayerInfluence(kind);
}

// Whether a land of the shop side offers `item` in one of its item slots
// (items) or stratagem slots (stratagems).
bool OfferedByShopSide(int32_t item, bool stratagem) {
  const int32_t side = GetPlayerShopInfluence();
  if (side < 0) return false;
  const RealmTable2* sides = GetRealmTable2();
  for (int32_t land = 0; land < kLandCount; ++land) {
    // Lands of other influences are passed over even when they offer the id, and a single matching
    // slot on any land of the side is enough.
    if (GetLandHolderInfluence(land) != side) continue;
    const RealmTable2Record* record = GetRealmTable2Record(sides, land);
    if (record == nullptr) continue;
    if (stratagem) {
      for (int32_t s = 0; s < kLandStratagemSlots; ++s) {
        if (record->words[s] == item) return true;
      }
    } else {
      for (int32_t s = 0; s < kLandItemSlots; ++s) {
        if (record->two[s] == item) return true;
      }
    }
  }
  return false;
}

const StratagemRecord* Stratagem(int32_t stratagem) { return GetStratagemRecord(GetStratagemTable(), stratagem); }
const EquipItemRecord* EquipItem(int32_t item) { return GetTable128Entry(GetEquipItemTable(), item); }

// Byte 1 of the record is its category, and a category of -1 takes every stratagem.
bool OfCategory(const StratagemRecord& stratagem, int32_t category) {
  return category == -1 || category == stratagem.bytes[1];
}

bool AlwaysOnSale(const EquipItemRecord& item) { return TestEquipItemFlag(&item, kAlwaysOnSaleBit); }

bool WeaponOnSale(const WeaponRecord& weapon, int32_t facilities) {
  // The type range is checked before the mark is asked for, so a weapon of type -1 or 125 never
  // reaches IsWeaponTypeMarked.
  return OnSaleAt(weapon.grade, facilities) && weapon.type >= 0 && weapon.type < kShopTypes &&
         IsWeaponTypeMarked(weapon.type);
}

bool WeaponShopStocked() {
  const WeaponTable* weapons = GetWeaponTable();
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (weapons == nullptr || player == nullptr) return false;
  // The level walks all the lands and is the same for every weapon, so it is taken once before the
  // loop.
  const int32_t level = ShopFacilities(kFacilityWeaponShop);
  for (int32_t id = 0; id < kWeaponCount; ++id) {
    if (WeaponOnSale(weapons->records[id], level) && !TestOwnedWeapon(player, id)) return true;
  }
  return false;
}

bool EquipItemShopStocked() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return false;
  for (int32_t item = 0; item < kEquipItemRecordCount; ++item) {
    // The ownership test comes first because it is a single flag, while the two filters below may
    // walk all the lands for one item.
    if (TestOwnedEquipItem(player, item)) continue;
    // Both filters have to pass: the first holds the shop level against the facility count, the
    // second looks for a land that offers the item. An item of level 2 that a land offers is still
    // no stock while the side has one facility. An item with the always-on-sale flag passes both.
    if (UiFilteringFunc::IsEuipItemPurchasable(item, -1) &&
        UiFilteringFunc::IsEuipItemPurchasableFromCommunityData(item, -1)) {
      return true;
    }
  }
  return false;
}

bool StratagemShopStocked() {
  const OfficerRecord* officer = GetRealmPersonOfficer(GetPlayerOfficerIndex());
  if (officer == nullptr) return false;
  for (int32_t s = 0; s < kStratagemRecordCount; ++s) {
    // The officer's own flags tell which stratagems are already known. The -1 given to both
    // filters below is the category that takes all.
    if (TestOfficerFlag128(&officer->live, s)) continue;
    if (UiFilteringFunc::IsStratagemPurchasable(s, -1) &&
        UiFilteringFunc::IsStratagemPurchasableFromCommunityData(s, -1)) {
      return true;
    }
  }
  return false;
}

// Whether a goal slot of `kind` counts `deed` with `detail`.
bool GoalCounts(int32_t kind, int32_t deed, int32_t detail) {
  switch (kind) {
    // Kinds 9, 10 and 11 look at the detail alone and ignore the deed, so they never reach the
    // goal table.
    case 9: return detail == 1;
    case 10: return detail == 3;
    case 11: return detail == 2;
    default: break;
  }
  if (kind < kFirstListedGoal || kind > kLastListedGoal) return false;
  const WorkRecord24* row = GetWorkRecord24(GetWorkRecord24Table(), kind);
  if (row == nullptr) return false;
  for (int32_t w = 0; w < kGoalDeedWords; ++w) {
    const int32_t listed = row->links[w];
    // A word outside 0..99 is an empty place. The range is tested before the comparison so that a
    // deed of -1 cannot match a word of -1.
    if (listed >= 0 && listed <= 99 && listed == deed) return true;
  }
  return false;
}

}  // namespace

// ----------------------------------------------------------- facility counts

int32_t GetPlayerShopInfluence() { return GetLandHolderInfluence(GetPlayerLand()); }

// Counts slots, not lands: a land with the kind in both of its slots adds two, so one land can
// raise a shop from level 0 to level 2.
int32_t CountLandItemsOfPlayerInfluence(int32_t kind) {
  const int32_t side = GetPlayerShopInfluence();
  if (side < 0 || kind < 0 || kind >= kFacilityKinds) return 0;
  int32_t count = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) != side) continue;
    const LandRecord* record = GetLandRecord(land);
    for (int32_t slot = 0; slot < kLandFacilitySlots; ++slot) count += GetLandState(record, slot) == kind ? 1 : 0;
  }
  return count;
}

// -------------------------------------------------- the shop lists' filters

namespace UiFilteringFunc {

bool IsWeaponPurchasable(int32_t weapon, int32_t /*parameter*/) {
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  return record != nullptr && WeaponOnSale(*record, ShopFacilities(kFacilityWeaponShop));
}

bool IsEuipItemPurchasable(int32_t item, int32_t /*parameter*/) {
  const EquipItemRecord* record = EquipItem(item);
  if (record == nullptr) return false;
  // The flag is tested first, so a flagged item sells whatever its shop level in byte 1 and even
  // where there is no shop side.
  return AlwaysOnSale(*record) || OnSaleAt(record->byte1, ShopFacilities(kFacilityEquipItemShop));
}

bool IsStratagemPurchasable(int32_t stratagem, int32_t category) {
  const StratagemRecord* record = Stratagem(stratagem);
  return record != nullptr && OfCategory(*record, category) &&
         OnSaleAt(record->bytes[0], ShopFacilities(kFacilityStratagemShop));
}

bool IsShopStockWeaponType(int32_t type, int32_t /*parameter*/) {
  WeaponTable* weapons = GetWeaponTable();
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const int32_t* ids = nullptr;
  const int32_t count = GetShopStock(type, GetWeaponIndex(), &ids);
  // A count of zero or less ends here, before any id is read from the stock list.
  if (weapons == nullptr || player == nullptr || count <= 0) return false;
  const int32_t level = ShopFacilities(kFacilityWeaponShop);
  for (int32_t i = 0; i < count && i < kShopStockPerType; ++i) {
    const WeaponRecord* weapon = GetWeaponRecord(weapons, ids[i]);
    // The record's own type is compared again, so an id listed in the stock of this type counts
    // only when its record agrees.
    if (weapon != nullptr && weapon->type == type && WeaponOnSale(*weapon, level) &&
        !TestOwnedWeapon(player, ids[i])) {
      return true;
    }
  }
  return false;
}

// The shop level plays no part here. An offered item above the side's facility count passes this
// filter and fails IsEuipItemPurchasable, so a list that wants both conditions has to apply both.
bool IsEuipItemPurchasableFromCommunityData(int32_t item, int32_t /*parameter*/) {
  const EquipItemRecord* record = EquipItem(item);
  return record != nullptr && (AlwaysOnSale(*record) || OfferedByShopSide(item, false));
}

bool IsStratagemPurchasableFromCommunityData(int32_t stratagem, int32_t category) {
  const StratagemRecord* record = Stratagem(stratagem);
  return record != nullptr && OfCategory(*record, category) && OfferedByShopSide(stratagem, true);
}

}  // namespace UiFilteringFunc

// ---------------------------------------------------------------- shop stock

bool IsShopStocked(int32_t commandId) {
  switch (commandId) {
    case kWeaponShopCommand: return WeaponShopStocked();
    case kEquipItemShopCommand: return EquipItemShopStocked();
    case kStratagemShopCommand: return StratagemShopStocked();
    default: return false;
  }
}

bool IsWeaponTypeOffered(int32_t type) {
  const WeaponTable* weapons = GetWeaponTable();
  if (weapons == nullptr || type < 0 || type >= kShopTypes) return false;
  const int32_t level = ShopFacilities(kFacilityWeaponShop);
  for (int32_t id = 0; id < kWeaponCount; ++id) {
    const WeaponRecord& weapon = weapons->records[id];
    // The same sale test as WeaponShopStocked without the ownership test, so a type stays offered
    // after the player owns all its weapons.
    if (weapon.type == type && WeaponOnSale(weapon, level)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- facilities

bool GetFacilityCost(int32_t kind, CounterBlock* cost) {
  const RealmTable7Record* row = GetRealmTable7Record(GetRealmTable7(), kind);
  if (row == nullptr || cost == nullptr || kind >= kFacilityKinds) return false;
  // The copy below takes the row's whole byte array as one CounterBlock; a change in the size of
  // either stops the build here.
  static_assert(sizeof(row->bytes) == sizeof(CounterBlock));
  std::memcpy(cost, row->bytes, sizeof(CounterBlock));
  return true;
}

void SetLandFacility(int32_t land, int32_t slot, int32_t kind) {
  // Every check has to hold before the land is written. The last one refuses a land whose holder
  // leads to no influence record. A kind already in the slot is replaced.
  if (kind >= 0 && kind < kFacilityKinds && IsRealmLand(land) && slot >= 0 && slot < kLandFacilitySlots &&
      GetRealmInfluence(GetLandHolderInfluence(land)) != nullptr) {
    SetLandState(GetLandRecord(land), slot, kind);
  }
}

void BuildFacility(int32_t kind, int32_t land, int32_t slot) {
  SetLandFacility(land, slot, kind);
  if (kind >= 0 && kind < kFacilityKinds) IncrementCounter16(GetRealmPlayerRecord(), kind);
  // The kind travels as the goal detail, so building kind 1 counts for a goal of kind 9, kind 3
  // for one of kind 10 and kind 2 for one of kind 11.
  AdvancePlayerGoals(kFacilityBuiltDeed, kind);
}

// ---------------------------------------------------------------------- goals

void AdvancePlayerGoals(int32_t deed, int32_t detail) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return;
  // Each slot is judged by itself, so one deed can lower several countdowns, and two slots of the
  // same kind both go down.
  for (int32_t slot = 0; slot < kGoalSlots; ++slot) {
    if (GoalCounts(GetResourceChoice(player, slot), deed, detail)) DecrementResourceByteE(player, slot);
  }
}

// --------------------------------------------------------------- appointments

bool IsLeaderWithHoldings(int32_t officer) {
  if (!IsOfficer(officer) || GetOfficerPosition(officer) != kPositionLord) return false;
  int32_t lands = 0;
  for (int32_t land = 0; land < kLandCount; ++land) lands += GetLandHolder(land) == officer ? 1 : 0;
  // One land is not enough by itself: an officer with one land and no follower fails, one with no
  // land and a single follower passes.
  return lands >= 2 || CountOfficersWithLinked(officer) > 0;
}

// -------------------------------------------------- the residence lists' counts

int32_t ListSideTraits(int32_t* out) {
  if (out == nullptr) return 0;
  const int32_t influence = GetPlayerOfficerValue();
  if (!IsRealmInfluence(influence)) {
    // The player's value goes out as it stands, without the range test that the members' values
    // get below.
    out[0] = GetOfficerPersonalValue(GetPlayerOfficerIndex());
    return 1;
  }
  int32_t members[kOfficerCount];
  const int32_t count = ListAllInfluenceOfficersInPlay(members, influence);
  int32_t traits = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t value = GetOfficerPersonalValue(members[i]);
    // This test also bounds the writes: distinct values of 0..99 can fill at most the 100 places
    // of the list.
    if (value < 0 || value >= kSideTraitCapacity) continue;
    bool seen = false;
    // A linear search over what is already written keeps the first appearance: members with values
    // 5, 7, 5 give 5, 7 and a count of 2.
    for (int32_t t = 0; t < traits && !seen; ++t) seen = out[t] == value;
    if (!seen) out[traits++] = value;
  }
  return traits;
}

int32_t CountFreeOfficersInLand(int32_t land) {
  if (!IsRealmLand(land)) return 0;
  int32_t count = 0;
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    if (IsOfficerInPlay(officer) && GetOfficerLand(officer) == land && GetOfficerPosition(officer) == 9) ++count;
  }
  return count;
}

int32_t CountPlayerInfluenceOfficers() { return CountInfluenceOfficers(GetPlayerOfficerValue()); }

int32_t GetInfluenceRulerLand(int32_t influence) {
  if (!IsRealmInfluence(influence)) return -1;
  const int32_t ruler = GetInfluenceRuler(influence);
  // The ruler is checked to be an officer before its position and land are asked for.
  return IsOfficer(ruler) && GetOfficerPosition(ruler) == kPositionBandLeader ? GetOfficerLand(ruler) : -1;
}

void ClassifyLandsForInfluence(int32_t* out, int32_t influence, int32_t officer) {
  if (out == nullptr) return;
  for (int32_t land = 0; land < kLandCount; ++land) {
    const int32_t holder = GetLandHolder(land);
    // The influence is tested inside the loop so that an unknown one still fills the whole output,
    // with kLandNotHeld for each land.
    if (!IsRealmInfluence(influence) || GetLandHolderInfluence(land) != influence) {
      out[land] = kLandNotHeld;
    } else if (GetOfficerLand(holder) != land) {
      // The holder's whereabouts are tested before who the holder is, so a land held by `officer`
      // itself while it stands elsewhere comes out as kLandHeldHolderAway, not
      // kLandHeldWithOfficer.
      out[land] = kLandHeldHolderAway;
    } else {
      out[land] = holder == officer ? kLandHeldWithOfficer : kLandHeldOtherHolder;
    }
  }
}

OfficerHoldings BuildOfficerHoldings(int32_t officer) {
  if (!IsOfficer(officer)) return OfficerHoldings{-1, -1, 0, 0};
  int32_t lands = 0;
  for (int32_t land = 0; land < kLandCount; ++land) lands += GetLandHolder(land) == officer ? 1 : 0;
  // The braces fill the fields by position, followers before lands. Both are plain counts, so
  // swapping them would still compile.
  return OfficerHoldings{officer, GetOfficerLand(officer), CountOfficersWithLinked(officer), lands};
}
