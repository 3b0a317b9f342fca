#include "game/realm/realm_shop_rules.h"

// Sections: facility counts, shop stock, facilities, goals, appointments.

#include "game/data/state/equip_item_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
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

// A shop level of -1 is never on sale; any other sells once the side has
// that many facilities of the kind.
bool OnSaleAt(int32_t shopLevel, int32_t facilities) { return shopLevel != kNeverOnSale && shopLevel <= facilities; }

// Whether a land of the shop side offers `item` in one of its item slots
// (items) or stratagem slots (stratagems).
bool OfferedByShopSide(int32_t item, bool stratagem) {
  const int32_t side = GetPlayerShopInfluence();
  if (side < 0) return false;
  const RealmTable2* sides = GetRealmTable2();
  for (int32_t land = 0; land < kLandCount; ++land) {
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

bool WeaponShopStocked() {
  const WeaponTable* weapons = GetWeaponTable();
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (weapons == nullptr || player == nullptr) return false;
  const int32_t level = CountLandItemsOfPlayerInfluence(kFacilityWeaponShop);
  for (int32_t id = 0; id < kWeaponCount; ++id) {
    const WeaponRecord& weapon = weapons->records[id];
    if (!OnSaleAt(weapon.grade, level) || TestOwnedWeapon(player, id)) continue;
    if (weapon.type >= 0 && weapon.type < kShopTypes && IsWeaponTypeMarked(weapon.type)) return true;
  }
  return false;
}

bool EquipItemShopStocked() {
  const EquipItemTable* items = GetEquipItemTable();
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (items == nullptr || player == nullptr) return false;
  const int32_t level = CountLandItemsOfPlayerInfluence(kFacilityEquipItemShop);
  for (int32_t item = 0; item < kEquipItemRecordCount; ++item) {
    if (TestOwnedEquipItem(player, item)) continue;
    const EquipItemRecord* record = GetTable128Entry(items, item);
    if (TestEquipItemFlag(record, kAlwaysOnSaleBit)) return true;
    if (OnSaleAt(record->byte1, level) && OfferedByShopSide(item, false)) return true;
  }
  return false;
}

bool StratagemShopStocked() {
  const StratagemTable* stratagems = GetStratagemTable();
  const OfficerRecord* officer = GetRealmPersonOfficer(GetPlayerOfficerIndex());
  if (stratagems == nullptr || officer == nullptr) return false;
  const int32_t level = CountLandItemsOfPlayerInfluence(kFacilityStratagemShop);
  for (int32_t s = 0; s < kStratagemRecordCount; ++s) {
    if (TestOfficerFlag128(&officer->live, s)) continue;
    const StratagemRecord* record = GetStratagemRecord(stratagems, s);
    if (OnSaleAt(record->bytes[0], level) && OfferedByShopSide(s, true)) return true;
  }
  return false;
}

// Whether a goal slot of `kind` counts `deed` with `detail`.
bool GoalCounts(int32_t kind, int32_t deed, int32_t detail) {
  switch (kind) {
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
    if (listed >= 0 && listed <= 99 && listed == deed) return true;
  }
  return false;
}

}  // namespace

// ----------------------------------------------------------- facility counts

int32_t GetPlayerShopInfluence() { return GetLandHolderInfluence(GetPlayerLand()); }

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

// ---------------------------------------------------------------- shop stock

bool IsShopStocked(int32_t commandId) {
  switch (commandId) {
    case kWeaponShopCommand: return WeaponShopStocked();
    case kEquipItemShopCommand: return EquipItemShopStocked();
    case kStratagemShopCommand: return StratagemShopStocked();
    default: return false;
  }
}

// ---------------------------------------------------------------- facilities

void BuildFacility(int32_t kind, int32_t land, int32_t slot) {
  const bool kindInRange = kind >= 0 && kind < kFacilityKinds;
  if (kindInRange && IsRealmLand(land) && slot >= 0 && slot < kLandFacilitySlots &&
      GetRealmInfluence(GetLandHolderInfluence(land)) != nullptr) {
    SetLandState(GetLandRecord(land), slot, kind);
  }
  if (kindInRange) IncrementCounter16(GetRealmPlayerRecord(), kind);
  AdvancePlayerGoals(kFacilityBuiltDeed, kind);
}

// ---------------------------------------------------------------------- goals

void AdvancePlayerGoals(int32_t deed, int32_t detail) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return;
  for (int32_t slot = 0; slot < kGoalSlots; ++slot) {
    if (GoalCounts(GetResourceChoice(player, slot), deed, detail)) DecrementResourceByteE(player, slot);
  }
}

// --------------------------------------------------------------- appointments

bool IsLeaderWithHoldings(int32_t officer) {
  if (!IsOfficer(officer) || GetOfficerPosition(officer) != kPositionLord) return false;
  int32_t lands = 0;
  for (int32_t land = 0; land < kLandCount; ++land) lands += GetLandHolder(land) == officer ? 1 : 0;
  return lands >= 2 || CountOfficersWithLinked(officer) > 0;
}
