/*
 * Decides what the equipment lists may show and which entries are greyed because they are already
 * carried. The code keeps no state of its own: each call reads the tables, mode flags and menu
 * entry afresh, so an answer holds only until one of them changes. The two ownership filters for
 * weapons build the set of default weapons first and then put each record through one shared test.
 * The two item filters also share one test and differ only in the support-animal flag they ask
 * for.
 */
#include "game/data/state/equipment_predicates.h"

// Sections: the realm-mode default weapons, weapon filters, the weapon-type
// tabs, the stratagem filter.

#include <algorithm>
#include <iterator>

#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/info_menu_hook.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_data_hook.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"

namespace {

// ------------------------------------------- the realm-mode default weapons

constexpr int32_t kDefaultWeaponCount = 3;
constexpr int32_t kStratagemGroupByte = 0;
constexpr int32_t kBattleType12FlagBit = 0;
// An equipment item with this flag is a support animal.
constexpr int32_t kSupportAnimalFlagBit = 0;

// Worked out once per filter call: the three ids (or -1) of the officer
// whose weapons the info menu shows, when the realm-mode rule applies.
struct DefaultWeapons {
  // -1 marks a place without a weapon, so Contains(-1) is true for an unfilled set. Callers must
  // rule out negative ids first, as MayList does.
  int32_t ids[kDefaultWeaponCount] = {-1, -1, -1};

  bool Contains(int32_t weapon) const {
    return std::find(std::begin(ids), std::end(ids), weapon) != std::end(ids);
  }
};

DefaultWeapons RealmDefaultWeapons() {
  DefaultWeapons defaults;
  // Outside the realm mode or without the equip screen flag the set stays at -1, and ownership
  // alone decides.
  if (GetRunningMode() != kRunningModeRealm || !HasGameModeFlags(kGameModeEquipScreen, 0)) {
    return defaults;
  }
  const int32_t officer = GetPlayerSlotEntry(GetInfoMenuWeaponEntry());
  // The range test comes before the number is used to look up a character. The player's own
  // officer gets no defaults, so that officer's weapons must be owned to be listed.
  if (officer < 0 || officer > kLastOfficer || officer == GetPlayerOfficerIndex()) return defaults;
  const int32_t type = GetWeaponTypeOf(
      GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer)));
  const int32_t grade = GetOfficerRankStep(officer);
  // One type and one grade give three ids: with grade 2 the lookups are (type, 2, 0), (type, 2, 1)
  // and (type, 2, 2).
  for (int32_t variant = 0; variant < kDefaultWeaponCount; ++variant) {
    defaults.ids[variant] = FindWeaponId(type, grade, variant);
  }
  return defaults;
}

// Loaded, typed, and either a default weapon or owned.
bool MayList(const WeaponRecord* record, int32_t weapon, const DefaultWeapons& defaults) {
  if (!IsWeaponValid(record)) return false;
  // The sign test keeps weapon -1 from matching an unfilled place in the set. A default weapon
  // passes without its ownership flag being read.
  return (weapon >= 0 && defaults.Contains(weapon)) || IsWeaponFlagSet(weapon);
}

}  // namespace

namespace UiFilteringFunc {

// ========================================================== weapon filters

bool IsEquipWeaponID(int32_t weapon, int32_t /*parameter*/) {
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  if (record == nullptr) return false;
  return MayList(record, weapon, RealmDefaultWeapons());
}

// Compares the type alone. Ownership, default weapons and the restricted flag play no part, so a
// weapon that passes here can still fail IsEquipWeaponID.
bool IsMatchWeaponType(int32_t weapon, int32_t type) {
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  return record != nullptr && GetWeaponType(record) == type;
}

bool IsEquipWeaponType(int32_t type, int32_t /*parameter*/) {
  const WeaponTable* table = GetWeaponTable();
  if (table == nullptr) return false;
  // Neither the defaults nor the restriction depends on the weapon, so both are fetched once,
  // ahead of a scan that may visit every record.
  const DefaultWeapons defaults = RealmDefaultWeapons();
  const bool restricted = HasGameModeFlags(kGameModeRestrictedWeapons, 0);
  for (int32_t weapon = 0; weapon < kWeaponCount; ++weapon) {
    const WeaponRecord* record = &table->records[weapon];
    if (!MayList(record, weapon, defaults)) continue;
    // This test also drops default weapons, since it follows MayList. A type whose listable
    // weapons all carry the flag therefore gives false, although IsEquipWeaponID still accepts
    // those weapons one by one.
    if (restricted && TestWeaponRecordFlag(record, kRestrictedWeaponFlagBit)) continue;
    if (GetWeaponType(record) == type) return true;
  }
  return false;
}

// ====================================================== the weapon-type tabs

namespace Weapon {

bool IsMatchCategory(int32_t type, int32_t tab) {
  // Tab 0 answers before the type is range-checked, so even type -1 passes.
  if (tab == 0) return true;
  if (tab == 1) {
    const int32_t slot = HasGameModeFlags(kGameModeEquipScreen, 0) ? GetInfoMenuWeaponEntry() : 0;
    const int32_t officer = GetPlayerSlotEntry(slot);
    if (officer < 0 || officer > kLastOfficer) return false;
    const CharacterRecord* row =
        GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
    if (row == nullptr) return false;
    return type == GetWeaponTypeOf(row);
  }
  // Tabs 0 and 1 have returned by now, so a category byte of 0 or 1 matches no tab here. A type
  // with category 4 passes for tab 4 and fails for tab 5.
  if (tab < 0 || type < 0 || type >= kWeaponTypeCount) return false;
  return GetWeaponTypeByteB(GetWeaponTypeRecord(GetWeaponTypeTable(), type)) == tab;
}

}  // namespace Weapon

// ===================================================== the stratagem filter

namespace Stratagem {

bool IsOwnStratagem(int32_t stratagem, int32_t group) {
  if (stratagem < 0 || stratagem >= kOwnStratagemCount) return false;
  const StratagemEffectRecord* effect =
      GetStratagemEffectRecord(GetStratagemEffectTable(), stratagem);
  // The effect's first word stays -1 until file 3 defines the stratagem.
  if (effect == nullptr || effect->pair[0] < 0) return false;

  const bool realmScreen = HasGameModeFlags(kGameModeRealmScreen, 0);
  const int32_t entry = realmScreen ? 0 : GetInfoMenuStratagemEntry();
  bool owned = false;
  if (GetRunningMode() == kRunningModeFree && HasGameModeFlags(kGameModeEquipScreen, 0)) {
    // The bytes are signed, but stratagem is already known to be 0..111, so every id fits and a
    // negative byte matches nothing.
    int8_t bytes[kRealmOfficerStratagemBytes] = {};
    // The realm record is found by the officer number behind the entry, whereas IsStratagemOwned
    // below takes the entry itself.
    if (GetRealmOfficerStratagemBytes(GetPlayerSlotEntry(entry), bytes)) {
      owned = bytes[0] == stratagem || bytes[1] == stratagem;
    }
  }
  // The free-mode bytes can only add ownership. When they do not name the stratagem, the general
  // ownership test still decides.
  if (!owned && !IsStratagemOwned(stratagem, entry)) return false;

  const StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), stratagem);
  if (!realmScreen) {
    const BattleSetup* setup = GetBattleSetup();
    // Without a battle setup this restriction does not apply.
    if (setup != nullptr && IsBattleType12(setup) &&
        !TestStratagemFlag(record, kBattleType12FlagBit)) {
      return false;
    }
  }
  // The any-group value returns before the group byte is read; a specific group needs a record to
  // compare with.
  if (group == kAnyStratagemGroup) return true;
  return record != nullptr &&
         GetStratagemField(record, STRATAGEM_BYTE, kStratagemGroupByte) == group;
}

}  // namespace Stratagem

// ======================================================= the item filters

namespace {

// Owned, and a support animal exactly when `animal`.
bool IsOwnedItemOfKind(int32_t item, bool animal) {
  const EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), item);
  // The kind is compared both ways: an animal fails the ordinary filter just as an ordinary item
  // fails the animal filter.
  if (record == nullptr || TestEquipItemFlag(record, kSupportAnimalFlagBit) != animal) return false;
  // The index field reads -1 for anything outside 0..127, which no set holds.
  return IsEquipmentFlagSet(GetEquipItemField(record, EQUIP_ITEM_INDEX));
}

}  // namespace

bool IsEquipItemID(int32_t item, int32_t /*parameter*/) { return IsOwnedItemOfKind(item, false); }

bool IsEquipArmorID(int32_t item, int32_t /*parameter*/) { return IsOwnedItemOfKind(item, true); }

}  // namespace UiFilteringFunc

// ================================================ the equip list's greying

bool IsDisableEquipWeapon(int32_t weapon) {
  // The range test keeps a negative id from being compared with the officer's two weapon words.
  if (weapon < 0 || weapon >= kWeaponCount) return false;
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), GetPlayerSlotEntry(0));
  if (record == nullptr) return false;
  return record->live.weapons[0] == weapon || record->live.weapons[1] == weapon;
}

bool IsDisableEquipItem(int32_t item) {
  const EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), item);
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (record == nullptr || player == nullptr) return false;
  // The flag decides which place is compared. An animal returns here and never reaches the six
  // item places, and an ordinary item is never compared with the animal byte.
  if (TestEquipItemFlag(record, kSupportAnimalFlagBit)) return GetIdByte(player) == item;
  for (int32_t place = 0; place < kRealmByteListSize; ++place) {
    if (GetByteListEntry(player, place) == item) return true;
  }
  return false;
}

// ========================================== the support animal of an item

int32_t GetSupportAnimalType(int32_t item) {
  const EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), item);
  if (record == nullptr || !TestEquipItemFlag(record, kSupportAnimalFlagBit)) return -1;
  // The chosen-animal item must be caught before the last line, because its type comes from the
  // edit work block and not from its own record.
  if (item == kChosenEditAnimalItem) {
    EditWorkBlockView block;
    if (!GetEditWorkBlock(&block) || block.chosenAnimal == nullptr) return -1;
    // Only bit 0 counts: a word of 5 gives type 70, a word of 4 gives -1.
    return (block.chosenAnimal->look.word & 1u) != 0 ? kChosenEditAnimalType : -1;
  }
  return GetEquipItemField(record, EQUIP_ITEM_VALUE_A);
}
