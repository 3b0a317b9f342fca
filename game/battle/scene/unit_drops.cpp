/*
 * Counts the kills that bring a player milestones and decides what a fallen unit leaves behind.
 * DecideUnitDropItem tries its rules in a fixed order, the first that applies ending the decision,
 * and writes the result into the unit's item slots or its flag bits; nothing is spawned here, so
 * it has to run before DropUnitItems takes the unit out. A weapon travels as an ordinary item:
 * ChooseWeaponDrop picks it, and AddWeaponDropSlot books it in a slot of the battle map and points
 * the item table row of that slot's carrier item at it. The item rolls read the drop level, which
 * is kept inside the chance tables.
 */
#include "game/battle/scene/unit_drops.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"

namespace {

// Percent by drop level: level 0 drops in 90 of 100 rolls, level 5 in 5. DropLevel clamps its
// value, so it can index both chance tables directly.
constexpr int32_t kDropChance[kDropLevels] = {90, 75, 50, 25, 10, 5};
constexpr int32_t kBonusChance[kDropLevels] = {12, 12, 8, 4, 4, 4};
constexpr int32_t kBonusItems[7] = {1, 0, 4, 5, 7, 8, 9};
// One row for levels 0 and 1, one for level 2, one for the levels above; the columns follow
// kBonusItems. Each row must add up to 100, or ChooseBonusDrop's draw could run past the last
// column and give nothing.
constexpr int32_t kBonusWeights[3][7] = {
    {5, 15, 15, 5, 20, 20, 20},
    {0, 10, 10, 5, 25, 25, 25},
    {0, 5, 5, 0, 30, 30, 30},
};
// Counted in hundreds of kills: the two great-kill events come at 500 and 1000.
constexpr int32_t kFirstGreatKillHundreds = 5;
constexpr int32_t kSecondGreatKillHundreds = 10;
constexpr int32_t kLastItem = kItemCount - 1;
constexpr int32_t kLastOfficer = 2102;
constexpr int32_t kLastWeapon = kWeaponCount - 1;
constexpr int32_t kLastWeaponType = 124;
constexpr int32_t kMostRarity = 7;
constexpr int32_t kNoRarity = 255;
constexpr uint8_t kWeaponMayDrop = 0x8u;
constexpr int32_t kSpareTypeFirst = 83;
constexpr int32_t kSpareTypeLast = 91;
constexpr int32_t kLowOfficerLimit = 100;
constexpr int32_t kSpecialDropPercent = 10;
constexpr int32_t kSpecialBattleType = 12;
constexpr int32_t kRowClassSoldierDrop = 3;
constexpr int32_t kMostRowClass = 23;
// Game-mode flags: no weapon drops (first word 0x2), no special drops
// (second word 0x20), the tallied free battle (first word 0x2000000).
constexpr uint32_t kNoWeaponDropsA = 0x2u;
constexpr uint32_t kNoSpecialDropsB = 0x20u;
constexpr uint32_t kTalliedBattleA = 0x2000000u;
constexpr uint32_t kActiveGroupHeldFlag = 0x4u;

bool IsItem(int32_t item) { return item >= 0 && item <= kLastItem; }

const CharacterRecord* Row(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

// The row's officer index, -1 for none (or above 2102).
int32_t OfficerOf(int32_t row) {
  const CharacterRecord* record = Row(row);
  return record != nullptr && record->officer >= 0 && record->officer <= kLastOfficer ? record->officer : -1;
}

// A non-null result has its own index in the weapon range and a type in 0..124, so callers use the
// type unchecked. A row that exists but holds an index or type out of range counts as no weapon.
const WeaponRecord* ValidWeapon(int32_t weapon) {
  if (weapon < 0 || weapon > kLastWeapon) return nullptr;
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  if (record == nullptr || record->index < 0 || record->index > kLastWeapon) return nullptr;
  return record->type >= 0 && record->type <= kLastWeaponType ? record : nullptr;
}

// The weapon type of the weapon of row `row`'s master row; -1 without one.
int32_t RowWeaponType(int32_t row) {
  const CharacterRecord* record = Row(row);
  const WeaponRecord* weapon = record != nullptr ? ValidWeapon(record->weapon) : nullptr;
  return weapon != nullptr ? weapon->type : -1;
}

// A grade outside 0..7 reads as 255, which puts the weapon above ordinary rarity limits instead of
// letting a negative grade pass as the commonest.
int32_t Rarity(const WeaponRecord& weapon) {
  return weapon.grade >= 0 && weapon.grade <= kMostRarity ? weapon.grade : kNoRarity;
}

bool InCampaignBattle() { return IsBattleTypeBelow12(GetBattleSetup()); }

// Answers -1 for the "no defeater" unit 150 as well, so a result of 0 or more also proves that the
// unit index is in range.
int32_t PlayerOfUnit(const BattlePlayerBlock* players, int32_t unit) {
  if (players == nullptr || unit < 0 || unit >= kBattleUnits) return -1;
  for (int32_t p = 0; p < std::min(players->playerCount, kBattlePlayerCount); ++p) {
    if (players->players[p].unit == unit) return p;
  }
  return -1;
}

// While army flag 0x4 is set no group counts as the active one, so the army's reserved item stays
// where it is.
bool IsArmysActiveGroup(const BattleArmyRecord& army, int32_t group) {
  return (army.flags & kActiveGroupHeldFlag) == 0 && GetArmyCurrentGroup(army) == group;
}

}  // namespace

// -------------------------------------------------------- the kill counters

int32_t CountPlayerKillOf(BattlePlayerBlock* players, int32_t p, const KillCountOps& ops) {
  if (players == nullptr || p < 0 || p >= kBattlePlayerCount) return 0;
  BattlePlayerRecord& player = players->players[p];
  // Read before CountPlayerKill raises the count, because the skill step below compares the counts
  // before and after this kill.
  const int32_t old = std::clamp(player.killCount, 0, kKillCountCap);
  const int32_t milestone = CountPlayerKill(&player);
  // Not 0 only on the kill that crosses a hundred, so the notice, the player's call and the side's
  // morale gain come once per hundred, not with each kill.
  if (milestone != 0) {
    const int32_t hundreds = milestone / kKillMilestoneStep;
    if (ops.postKillMilestone != nullptr) ops.postKillMilestone(p, milestone);
    TryPlayerCall(players, p, ops.records);
    if (hundreds == kFirstGreatKillHundreds && ops.postGreatKill != nullptr) ops.postGreatKill(p, 0);
    if (hundreds == kSecondGreatKillHundreds && ops.postGreatKill != nullptr) ops.postGreatKill(p, 1);
    AddSideMorale(GetSideRecord(player.side), kKillMoraleGain);
  }
  // Compares whole steps rather than testing for a multiple. With a step of 50, going from 49 to
  // 50 changes the quotient from 0 to 1 and applies the skills, while 50 to 51 does not.
  if (player.killCount / kKillSkillStep != old / kKillSkillStep && ops.applyKillSkills != nullptr) {
    ops.applyKillSkills(p);
  }
  return milestone;
}

void CountEventKindKill(BattlePlayerRecord* player) {
  if (player != nullptr) RaiseCapped(&player->eventCounters[0], kPlayerCounterCap);
}

void CountSpecialRowKill(BattlePlayerRecord* player) {
  if (player != nullptr) RaiseCapped(&player->eventCounters[1], kPlayerCounterCap);
}

void CountPlayerCounter312(BattlePlayerRecord* player) {
  if (player != nullptr) RaiseCapped(&player->eventCounters[2], kPlayerCounterCap);
}

int32_t GetPlayerKillCount(const BattlePlayerBlock* players, int32_t p) {
  // A record beyond the number of players in the battle reads as 0, even if it still holds a
  // count.
  if (players == nullptr || p < 0 || p >= kBattlePlayerCount || p >= players->playerCount) return 0;
  return std::clamp(players->players[p].killCount, 0, kKillCountCap);
}

// -------------------------------------------------------------- drop rolls

int32_t DropLevel() { return std::clamp(GetGameModeValue12(), 0, kDropLevels - 1); }

int32_t ChooseDropItemKind(int32_t chance, int32_t bonus, bool soldier) {
  // The bonus word is handed on but weighs nothing: only items 0..9 count.
  (void)bonus;
  const int32_t level = DropLevel();
  // The second roll is made only when the first fails, so `chance` is an extra try on top of the
  // level's own. With `chance` 0 it cannot succeed and the level alone decides.
  if (static_cast<int32_t>(RandomInt(100)) >= kDropChance[level] && static_cast<int32_t>(RandomInt(100)) >= chance) {
    return -1;
  }
  ItemTable* table = GetItemTable();
  int32_t weights[kDropRollItems] = {};
  int32_t sum = 0;
  for (int32_t item = 0; item < kDropRollItems; ++item) {
    const ItemRecord* record = GetItemRecord(table, item);
    // Soldiers and officers have separate weights in the item row; an item without a row weighs 0
    // and cannot be drawn.
    weights[item] = record == nullptr ? 0 : (soldier ? record->byteB : record->byteA);
    sum += weights[item];
  }
  // The draw falls into the running sum of the weights. With weights 3, 0, 5 a pick of 2 gives
  // item 0 and a pick of 3 gives item 2, since the sum first exceeds 3 there.
  const int32_t pick = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(sum)));
  int32_t running = 0;
  for (int32_t item = 0; item < kDropRollItems; ++item) {
    running += weights[item];
    if (running > pick) return item;
  }
  return -1;
}

int32_t ChooseBonusDrop() {
  const int32_t level = DropLevel();
  if (static_cast<int32_t>(RandomInt(100)) >= kBonusChance[level]) return -1;
  const int32_t* weights = kBonusWeights[level <= 1 ? 0 : (level == 2 ? 1 : 2)];
  // Each column passed takes its weight off the draw. At level 0 a draw of 22 becomes 17, then 2,
  // which is below the third weight 15 and gives item 4. A column of weight 0 is never taken.
  int32_t r = static_cast<int32_t>(RandomInt(100));
  for (int32_t i = 0; i < 7; ++i) {
    if (r < weights[i]) return kBonusItems[i];
    r -= weights[i];
  }
  return -1;
}

// ----------------------------------------------------------- weapon drops

bool IsWeaponDroppable(int32_t weapon, const DropOps& ops) {
  if (ValidWeapon(weapon) == nullptr) return false;
  // Without the weaponHeld callback every valid weapon counts as not held.
  return ops.weaponHeld == nullptr || ops.weaponHeld(weapon) == 0;
}

bool IsWeaponDropFree(int32_t weapon, const DropOps& ops) {
  if (!IsWeaponDroppable(weapon, ops)) return false;
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return true;
  for (const BattleMapRecord::WeaponDropSlot& slot : block->map.weaponDrops) {
    // Only a slot with a valid item is in use; the weapon left in an unused slot does not block a
    // new drop. This keeps one weapon from being booked twice.
    if (IsItem(slot.item) && slot.weapon == weapon) return false;
  }
  return true;
}

int32_t AddWeaponDropSlot(BattleMapRecord* map, int32_t weapon, const DropOps& ops) {
  if (map == nullptr) return -1;
  int32_t free = -1;
  for (int32_t i = 0; i < kWeaponDropSlots && free < 0; ++i) {
    if (!IsItem(map->weaponDrops[i].item)) free = i;
  }
  if (free < 0 || ValidWeapon(weapon) == nullptr) return -1;
  // Slot and carrier item stand in a fixed relation, which SetWeaponDropSlot reverses to find the
  // slot from the item.
  const int32_t item = kFirstWeaponCarrier + free;
  if (ItemRecord* row = GetItemRecord(GetItemTable(), item)) {
    row->effectKind = static_cast<int16_t>(kWeaponItemKind);
    row->secondKind = static_cast<int16_t>(kWeaponItemSecondKind);
    row->weapon = static_cast<int16_t>(weapon);
  }
  // The item is returned even when the slot is not booked; the slot then stays free and the next
  // call rewrites the same carrier row. Weapons from ChooseWeaponDrop have already passed both
  // tests.
  if (weapon < kDroppableWeapons && IsWeaponDropFree(weapon, ops)) map->weaponDrops[free] = {item, weapon, 0};
  return item;
}

void SetWeaponDropSlot(BattleMapRecord* map, int32_t item, int32_t weapon) {
  const int32_t slot = item - kFirstWeaponCarrier;
  // An item that is no weapon carrier is ignored; otherwise the slot is overwritten, whether it
  // was in use or not.
  if (map == nullptr || slot < 0 || slot >= kWeaponDropSlots) return;
  map->weaponDrops[slot] = {item, weapon, 0};
}

int32_t ChooseWeaponDrop(BattleMapRecord* map, int32_t row, int32_t player, const BattlePlayerBlock* players,
                         const DropOps& ops) {
  if (OfficerOf(row) < 0 || TestGameModeFlags(kNoWeaponDropsA, 0) || !InCampaignBattle()) return -1;
  // Either type may be -1. That matches nothing, because a valid weapon's type is at least 0.
  const int32_t t1 = RowWeaponType(row);
  const BattleArmyRecord* army =
      players != nullptr && player >= 0 && player < kBattlePlayerCount ? GetArmyRecord(players->players[player].army)
                                                                       : nullptr;
  const int32_t t2 = army != nullptr ? RowWeaponType(army->masterRow) : -1;
  // Officers with an index below 100 skip this roll; the others go on in only 10 percent of cases.
  if (OfficerOf(row) >= kLowOfficerLimit && !RandomPercent(kSpecialDropPercent)) return -1;
  // Rarity must stay below this sum. Drop level 2 and mode level 25 give 2 + 2 = 4, so grades 0..3
  // may drop; a sum of 0 leaves no grade at all.
  const int32_t most = DropLevel() + GetGameModeLevel() / 10;
  if (most <= 0) return -1;
  // Two lists, A (the two officers' weapon types) and B (the spare types
  // 83..91), counted first and then walked again to the drawn entry, so
  // the step needs no storage.
  const auto listOf = [&](int32_t w) {
    const WeaponRecord* weapon = ValidWeapon(w);
    if (weapon == nullptr || (weapon->flags & kWeaponMayDrop) == 0 || Rarity(*weapon) > most - 1) return 0;
    if (!IsWeaponDropFree(w, ops)) return 0;
    if (weapon->type == t1 || weapon->type == t2) return 1;
    return weapon->type >= kSpareTypeFirst && weapon->type <= kSpareTypeLast ? 2 : 0;
  };
  int32_t counts[3] = {0, 0, 0};
  // Entry 0 gathers the rejected weapons and is not read. Nothing may change a slot or a held
  // weapon between this walk and the next, or the drawn index would no longer fit the list.
  for (int32_t w = 0; w < kDroppableWeapons; ++w) ++counts[listOf(w)];
  // The spare types are a fallback, used only when no weapon of the two officers' types is left.
  const int32_t list = counts[1] > 0 ? 1 : (counts[2] > 0 ? 2 : 0);
  if (list == 0) return -1;
  int32_t index = static_cast<int32_t>(RandomInt(static_cast<uint32_t>(counts[list])));
  for (int32_t w = 0; w < kDroppableWeapons; ++w) {
    if (listOf(w) != list) continue;
    if (index-- == 0) return AddWeaponDropSlot(map, w, ops);
  }
  return -1;
}

// -------------------------------------------------------- the drop decision

void DecideUnitDropItem(BattleDataBlock* block, const BattlePlayerBlock* players, int32_t unit, int32_t defeater,
                        const DamageKillRecord* info, const DropOps& ops) {
  if (block == nullptr || unit < 0 || unit >= kBattleUnits) return;
  BattleUnitRecord& u = block->units[unit];
  const BattleGroupRecord* group = GetGroupRecord(u.group);
  BattleArmyRecord* army = group != nullptr ? GetArmyRecord(group->army) : nullptr;
  if (army == nullptr) return;
  const int32_t h = PlayerOfUnit(players, defeater);
  const int32_t officer = OfficerOf(u.masterRow);
  const bool realOfficer = officer >= 0;
  // 1. A player's side drops nothing and gives up its army's reservation.
  if (players != nullptr) {
    for (int32_t p = 0; p < std::min(players->playerCount, kBattlePlayerCount); ++p) {
      if (players->players[p].side == u.side) {
        army->reservedItem = -1;
        return;
      }
    }
  }
  // From here on slot 1 is empty, but slot 0 keeps what the unit carried until a rule writes it; a
  // choice that finds no item leaves it as it was.
  u.itemSlots[1] = -1;
  // 2. The army's reserved item, dropped by its active group.
  if (u.detached == 0 && IsArmysActiveGroup(*army, u.group) && IsItem(army->reservedItem)) {
    u.itemSlots[0] = army->reservedItem;
    // Cleared as it is handed over, so the reserved item drops once per army.
    army->reservedItem = -1;
    return;
  }
  const int32_t type = GetBattleSetupKind();
  const bool special = GetBattleSetup() != nullptr && type == kSpecialBattleType;
  // Guards the read of the defeater's unit record further down, where an index of 150 would lie
  // outside the unit table.
  const bool defeaterValid = defeater >= 0 && defeater < kBattleUnits;
  // 3. A player's special-attack kill of an officer: a weapon.
  if (!special && defeaterValid && h >= 0 && realOfficer) {
    const bool specialKill =
        info != nullptr && (info->attackClass4 != 0 || info->masterSpecialClass4 != 0 || info->victimTest300 != 0);
    // Retreat mode 0, a withdrawal to a base, yields no weapon; the officer's army has to be
    // routed, retreating or fleeing.
    if (!TestGameModeFlags(0, kNoSpecialDropsB) && specialKill && army->retreatMode != 0) {
      const int32_t item = ChooseWeaponDrop(&block->map, u.masterRow, h, players, ops);
      if (IsItem(item)) u.itemSlots[0] = item;
    }
    return;
  }
  if (!special) {
    // Any other fall outside type 12 gives up the army's reservation, also when the unit belonged
    // to a group that was not the active one.
    army->reservedItem = -1;
    return;
  }
  // 4. Battles of type 12: the rolls.
  if (TestGameModeFlags(0, kNoSpecialDropsB) || TestGameModeFlags(kTalliedBattleA, 0) || !defeaterValid) {
    u.itemSlots[0] = -1;
    return;
  }
  const bool soldier = !realOfficer;
  const CharacterRecord* row = Row(u.masterRow);
  const int32_t rowClass = row != nullptr && row->byte32 >= 0 && row->byte32 <= kMostRowClass ? row->byte32 : -1;
  // Only a detached soldier of a row class other than 3 goes past this block to the bonus rules;
  // an unknown class (-1) counts as other than 3.
  if (!(soldier && rowClass != kRowClassSoldierDrop && u.detached != 0)) {
    if (h >= 0 && realOfficer) {
      const int32_t item = ops.playerBonusDrop != nullptr ? ops.playerBonusDrop(h) : -1;
      if (IsItem(item)) u.itemSlots[0] = item;
      return;
    }
    const BattleGroupRecord* defeaterGroup = GetGroupRecord(block->units[defeater].group);
    const BattleArmyRecord* defeaterArmy = defeaterGroup != nullptr ? GetArmyRecord(defeaterGroup->army) : nullptr;
    // The first argument is 0, so there is no second try; the defeater's bonus word is passed
    // along without affecting the result.
    const int32_t item = ChooseDropItemKind(0, defeaterArmy != nullptr ? defeaterArmy->bonusWord : 0, soldier);
    if (IsItem(item)) u.itemSlots[0] = item;
    return;
  }
  const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
  if (runtime != nullptr && runtime->bonusDrop != 0) {
    const int32_t item = ChooseBonusDrop();
    if (IsItem(item)) u.itemSlots[0] = item;
    return;
  }
  if (h >= 0 && info != nullptr && info->masterSpecialClass4 != 0) {
    // No item is chosen here: the unit keeps what slot 0 holds, and the bit reserves it for the
    // player who made the kill when DropUnitItems spawns it.
    u.flags = static_cast<uint8_t>(u.flags | (h == 0 ? kUnitFlagDropForPlayer0 : kUnitFlagDropForPlayer1));
    return;
  }
  u.itemSlots[0] = -1;
}
