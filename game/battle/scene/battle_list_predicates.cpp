#include "game/battle/scene/battle_list_predicates.h"

// Sections: the side entry test, the list predicates.

#include "game/battle/ai/army_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/state/character_record.h"

namespace {

// The side's list flag that keeps every entry of the side out of the
// lists: set when every army of its regular list is out.
constexpr uint32_t kSideHiddenFromLists = 0x1u;

// Entries of the second list (by entry - 100) and of the special list (by
// entry - 222) that the lists reach.
constexpr int32_t kRegularEntries = 100;
constexpr int32_t kSecondListBase = 100;
constexpr int32_t kSecondListFirst = 140;
constexpr int32_t kSecondListLast = 141;
constexpr int32_t kSpecialListFirst = 222;
constexpr int32_t kSpecialListLast = 241;

// Army flag word A: bit 16 lists the army whatever its officer; bits 0..2
// keep it out. Flag word B: bits 9 and 16 keep it out.
constexpr uint32_t kArmyListedAlways = 0x10000u;
constexpr uint32_t kArmyUnlisted = 0x7u;
constexpr uint32_t kArmyUnlistedB = 0x200u | 0x10000u;
// The master row's flag bit of an officer the lists show.
constexpr int32_t kRowListedFlagBit = 1;

constexpr int32_t kPartnerArmyWithOnePlayer = 1;
constexpr int32_t kBaseListItems = kBattleBases;

template <int32_t Capacity>
int32_t ListEntry(const BattleByteList<Capacity>& list, int32_t n) {
  return n >= 0 && n < list.Size() ? list.entries[n] : kBattleNoArmy;
}

int32_t EntryArmy(const BattleSideRecord& side, int32_t entry) {
  if (entry >= 0 && entry < kRegularEntries) return ListEntry(side.regularArmies, entry);
  if ((entry == kSecondListFirst || entry == kSecondListLast) && side.colourIndex == 0) {
    return ListEntry(side.secondArmies, entry - kSecondListBase);
  }
  if (entry >= kSpecialListFirst && entry <= kSpecialListLast) {
    return ListEntry(side.specialArmies, entry - kSpecialListFirst);
  }
  return kBattleNoArmy;
}

bool IsPartnerArmy(int32_t army) {
  if (!TestGameModeFlags(kModeListHidePartner, 0) || !TestGameModeFlags(kModeListInfoMenu, 0)) return false;
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  const bool two = players != nullptr && players->playerCount >= 2;
  return army == (two ? players->players[1].army : kPartnerArmyWithOnePlayer);
}

// The army's officer master row (the row the army was deployed with).
bool OfficerRowListed(const BattleArmyRecord& army) {
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), army.masterRow);
  return row != nullptr && TestCharacterFlag(row, kRowListedFlagBit) && row->marker == 0;
}

// The base of a base item (500..519) when it lies in the battle world.
const BattleBaseRecord* ListedBase(int32_t item) {
  if (item < kBattleListFirstBase || item >= kBattleListFirstBase + kBaseListItems) return nullptr;
  const BattleBaseRecord* base = GetBaseRecord(item - kBattleListFirstBase);
  return base != nullptr && IsBaseValid(*base) ? base : nullptr;
}

bool SideEntryItem(int32_t item, int32_t side) {
  const int32_t first = side * kBattleListSideEntries;
  return item >= first && item < first + kBattleListSideEntries && IsSideArmyEntryShown(item - first, side);
}

}  // namespace

// ------------------------------------------------------ the side entry test

bool IsSideArmyEntryShown(int32_t entry, int32_t side) {
  const BattleSideRecord* record = side == 0 || side == 1 ? GetSideRecord(side) : nullptr;
  if (record == nullptr || (record->listFlags & kSideHiddenFromLists) != 0) return false;
  const int32_t army = EntryArmy(*record, entry);
  if (army < 0 || army >= kBattleArmies) return false;
  if (IsPartnerArmy(army)) return false;
  const BattleArmyRecord* armyRecord = GetArmyRecord(army);
  if (armyRecord == nullptr || armyRecord->side != side) return false;
  if ((armyRecord->flags & kArmyListedAlways) != 0) return true;
  if ((armyRecord->flags & kArmyUnlisted) != 0) return false;
  if ((armyRecord->flagsB & kArmyUnlistedB) != 0) return false;
  return OfficerRowListed(*armyRecord);
}

int32_t ArmyOfBattleInfoItem(int32_t item) {
  if (item < 0 || item >= 2 * kBattleListSideEntries) return kBattleNoArmy;
  const int32_t side = item / kBattleListSideEntries;
  const BattleSideRecord* record = GetSideRecord(side);
  if (record == nullptr) return kBattleNoArmy;
  const int32_t army = EntryArmy(*record, item - side * kBattleListSideEntries);
  return army >= 0 && army < kBattleArmies ? army : kBattleNoArmy;
}

bool AnyStageEntryActive() {
  const BattleSideRecord* record = GetSideRecord(0);
  if (record == nullptr || record->commanderArmy < 0 || record->commanderArmy > kSideMostCommanderArmy ||
      (record->listFlags & kSideHiddenFromLists) != 0) {
    return false;
  }
  for (int32_t n = 0; n < record->regularArmies.Size(); ++n) {
    if (CanOrderArmy(record->regularArmies.entries[n])) return true;
  }
  return false;
}

// ------------------------------------------------------- the list predicates

namespace UiFilteringFunc {

namespace BattleInfo {

bool IsMatchCategory(int32_t item, int32_t tab) {
  switch (tab) {
    case 0:
      return SideEntryItem(item, 0);
    case 1:
      return SideEntryItem(item, 1);
    case 2:
      return ListedBase(item) != nullptr;
    default:
      return false;
  }
}

}  // namespace BattleInfo

namespace OrderArmy {

bool IsOrderArmy(int32_t item, int32_t /*parameter*/) {
  if (!SideEntryItem(item, 0)) return false;
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (players == nullptr) return true;
  return item != players->players[0].army && item != players->players[1].army;
}

bool IsTargetAllyArmy(int32_t item, int32_t /*parameter*/) { return SideEntryItem(item, 0); }

bool IsTargetEnemyArmy(int32_t item, int32_t /*parameter*/) { return SideEntryItem(item, 1); }

bool IsTargetAllyBase(int32_t item, int32_t /*parameter*/) {
  const BattleBaseRecord* base = ListedBase(item);
  return base != nullptr && base->owner == 0;
}

bool IsTargetEnemyBase(int32_t item, int32_t /*parameter*/) {
  const BattleBaseRecord* base = ListedBase(item);
  return base != nullptr && base->owner == 1;
}

}  // namespace OrderArmy

}  // namespace UiFilteringFunc

bool IsDisableBattleInfoList(int32_t item) {
  constexpr int32_t kLastBattleInfoItem = kBattleListItems - 1;
  constexpr int32_t kLastOutOfActionState = 3;
  if (item > kLastBattleInfoItem) return true;
  if (item >= 0 && item < kBattleListFirstBase) {
    const BattleArmyRecord* army = GetArmyRecord(ArmyOfBattleInfoItem(item));
    if (army == nullptr || (army->side != 0 && army->side != 1)) return false;
    return (army->state >= 0 && army->state <= kLastOutOfActionState) || (army->flags & kArmyListedAlways) != 0;
  }
  return false;
}

namespace CUiSortFunc {

bool BattleInfoSort(int32_t a, int32_t b) {
  const BattleBaseRecord* left = ListedBase(a);
  const BattleBaseRecord* right = ListedBase(b);
  if (left == nullptr || right == nullptr) return false;
  // Every owner other than side 0 counts alike only in the first test, so
  // bases of sides 1 and 2 stay unordered against each other.
  if (left->owner != 0 && right->owner == 0) return true;
  return left->owner == right->owner && left->kind != 0 && right->kind == 0;
}

}  // namespace CUiSortFunc

// ------------------------------------------------- the base edit list

bool IsDisableBaseEditList(int32_t base) {
  if (base < 0 || base >= kBaseListItems) return false;
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr && record->owner == 1;
}

namespace UiFilteringFunc::BaseEdit {

bool IsAllyBase(int32_t base, int32_t) {
  const BattleBaseRecord* record = base >= 0 && base < kBaseListItems ? GetBaseRecord(base) : nullptr;
  return record != nullptr && record->owner == 0;
}

}  // namespace UiFilteringFunc::BaseEdit

namespace CUiSortFunc {

bool BaseEditSort(int32_t a, int32_t b) {
  if (a < 0 || a >= kBaseListItems || b < 0 || b >= kBaseListItems) return false;
  const BattleBaseRecord* left = ListedBase(kBattleListFirstBase + a);
  const BattleBaseRecord* right = ListedBase(kBattleListFirstBase + b);
  return left != nullptr && right != nullptr && left->state != 0 && right->state == 0;
}

}  // namespace CUiSortFunc
