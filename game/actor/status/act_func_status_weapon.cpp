/*
 * Decides which weapon id, weapon type and power rate a unit fights with, by trying sources in a
 * fixed order. For the id, a plain character asks its action slot, then the edit officer data,
 * then its character record; a player asks the action slot, then the battle data; the two-form
 * soldier goes by its form flag. The player's slot in hand lives in the battle data, so switching
 * writes through the actor services, while the soldier's form lives in the object itself.
 */
#include "game/actor/status/act_func_status_weapon.h"

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_func_status_weapon_actor.h"
#include "game/actor/status/act_func_status_weapon_multi.h"
#include "game/actor/status/act_func_status_weapon_multi_zako.h"
#include "game/actor/status/act_func_status_param_player.h"
#include "game/actor/status/unit_status_queries.h"
#include "game/data/state/character_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"

// Sections: helpers, the character's weapon, the two-form soldier, the
// player, the event actor.

// ------------------------------------------------------------- helpers

namespace {

constexpr uint32_t kHighFlagSlotWeapon = 0x80;
constexpr int32_t kFormTypeA = 179;  // switches only from its first form
constexpr int32_t kFormTypeB = 180;

// Valid ids run from 0 to kWeaponCount - 1, so the -1 used for no weapon fails here and WeaponOf
// gives null without a table lookup.
bool IsWeaponId(int32_t weapon) { return weapon >= 0 && weapon < kWeaponCount; }

int32_t CharaType(int32_t chara) {
  return GetCharacterField(GetCharacterRecord(GetCharacterTable(), chara), CHARACTER_TYPE_CODE);
}

const WeaponRecord* WeaponOf(int32_t weapon) {
  return IsWeaponId(weapon) ? GetWeaponRecord(GetWeaponTable(), weapon) : nullptr;
}

int32_t WeaponTypeOf(int32_t weapon) {
  const WeaponRecord* record = WeaponOf(weapon);
  return record != nullptr ? GetWeaponType(record) : -1;
}

// Attack plus a tenth of the equipment's level of the weapon's category;
// false without the weapon's record.
bool WeaponPowerSum(int32_t weapon, const ActorBattlePlayerRecord& player, int32_t* sum) {
  const WeaponRecord* record = WeaponOf(weapon);
  if (record == nullptr) return false;
  const int32_t category =
      GetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), GetWeaponType(record)));
  // Only groups 0..3 index categoryLevels; another group adds no level. The division drops the
  // remainder: attack 120 with level 37 gives 120 + 3 = 123.
  const int32_t level = category >= 0 && category < 4 ? player.categoryLevels[category] : 0;
  *sum = static_cast<int32_t>(GetWeaponWordA(record)) + level / 10;
  return true;
}

// While the edit data's officers are in play (actor system flag 0x8) a
// character's weapon is the one its edit officer record holds. False,
// nothing written, outside that mode or for a character without a record:
// the character record answers then.
bool EditOfficerWeaponOf(int32_t chara, int32_t* weapon, int32_t* weaponType) {
  constexpr uint32_t kSystemFlagEditData = 0x8;
  if ((GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed) & kSystemFlagEditData) == 0) return false;
  int32_t editWeapon = -1;
  int32_t editType = -1;
  // The answer goes into locals first, so the caller's variables stay untouched when the service
  // has no record.
  if (!GetActorServices().editOfficerWeapon(chara, &editWeapon, &editType)) return false;
  *weapon = IsWeaponId(editWeapon) ? editWeapon : -1;
  *weaponType = editType >= 0 && editType < kWeaponTypeCount ? editType : -1;
  // True even when an id was out of range: the caller then gets -1 and does not fall back to the
  // character record.
  return true;
}

}  // namespace

// ------------------------------------------------- the character's weapon

int32_t CActFuncStatusWeapon::ActionSlotWeapon(int32_t index, int32_t chara) {
  const uint32_t high = GetCharacterFlagByte(GetCharacterRecord(GetCharacterTable(), chara), CHARACTER_HIGH_FLAGS);
  if ((high & kHighFlagSlotWeapon) == 0) return -1;
  // GetSlotWeaponId takes the character first and the actor index second, the reverse of this
  // method.
  const int32_t weapon = GetSlotWeaponId(chara, index);
  return IsWeaponId(weapon) ? weapon : -1;
}

int32_t CActFuncStatusWeapon::GetWeaponId(int32_t index, int32_t chara) {
  const int32_t slotWeapon = ActionSlotWeapon(index, chara);
  // A slot weapon outranks the edit officer data; -1 means go on to the next source.
  if (slotWeapon >= 0) return slotWeapon;
  int32_t weapon = -1;
  int32_t type = -1;
  return EditOfficerWeaponOf(chara, &weapon, &type) ? weapon : GetCharaWeaponId(chara);
}

// The action slot is not asked here: the type comes from the edit officer record or the character
// record alone.
int32_t CActFuncStatusWeapon::GetWeaponTypeId(int32_t, int32_t chara) {
  int32_t weapon = -1;
  int32_t type = -1;
  return EditOfficerWeaponOf(chara, &weapon, &type) ? type : GetCharaWeaponTypeId(chara);
}

// --------------------------------------------------- the two-form soldier

int32_t CActFuncStatusWeaponMultiZako::Switch(int32_t, int32_t) {
  // Toggles without asking CanSwitch, so the one-way rule of type 179 holds only when the caller
  // checks that first.
  formFlag = formFlag == 0 ? 1 : 0;
  return formFlag;
}

int32_t CActFuncStatusWeaponMultiZako::GetWeaponId(int32_t, int32_t chara) {
  constexpr int32_t kFormAWeapon = 4938;
  constexpr int32_t kFormBWeapon = 4937;
  const int32_t type = CharaType(chara);
  // In the second form type 179 holds 4938 and type 180 holds 4937; the first form, or another
  // type, uses the character record's weapon.
  if (formFlag != 0 && type == kFormTypeA) return kFormAWeapon;
  if (formFlag != 0 && type == kFormTypeB) return kFormBWeapon;
  return GetCharaWeaponId(chara);
}

bool CActFuncStatusWeaponMultiZako::CanSwitch(int32_t chara) {
  const int32_t type = CharaType(chara);
  // Once type 179 has switched, this stays false until the form flag is 0 again, for example after
  // Reset.
  if (type == kFormTypeA) return formFlag == 0;
  return type == kFormTypeB;
}

int32_t CActFuncStatusWeaponMultiZako::ApplyCharaType(int32_t chara, int32_t current) {
  const int32_t type = CharaType(chara);
  // A second-form 179 answers 178 and a second-form 180 answers 177; characters of other types
  // keep the caller's value.
  if (type == kFormTypeA) return formFlag == 0 ? kFormTypeA : 178;
  if (type == kFormTypeB) return formFlag == 0 ? kFormTypeB : 177;
  return current;
}

// ------------------------------------------------------------ the player

int32_t CActFuncStatusWeaponMulti::Switch(int32_t, int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  ActorBattlePlayerRecord player;
  // A character other than 2308 or 2309 has slot -1 and is turned away before the services are
  // asked.
  if (slot < 0 || !GetActorServices().battlePlayerRecord(slot, &player)) return 0;
  GetActorServices().setPlayerWeaponSlot(slot, player.heldWeaponSlot == 0 ? 1 : 0);
  return 0;
}

int32_t CActFuncStatusWeaponMulti::GetWeaponId(int32_t index, int32_t chara) {
  const int32_t slotWeapon = ActionSlotWeapon(index, chara);
  if (slotWeapon >= 0) return slotWeapon;
  // With both weapons in use the id is that of the player's character row, not of either equipped
  // weapon.
  if (IsDual()) return GetBaseWeaponId(index, chara);
  return GetPlayerEquippedWeapon(PlayerSlotOfChara(chara), -1);
}

int32_t CActFuncStatusWeaponMulti::GetWeaponTypeId(int32_t, int32_t chara) {
  return WeaponTypeOf(GetPlayerEquippedWeapon(PlayerSlotOfChara(chara), -1));
}

float CActFuncStatusWeaponMulti::GetPowerRate(int32_t, int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  ActorBattlePlayerRecord player;
  if (slot < 0 || !GetActorServices().battlePlayerRecord(slot, &player)) return 1.0f;
  int32_t held = 0;
  // A weapon the records cannot name has no attack to scale by: the rate
  // stays neutral rather than zeroing the player's damage.
  if (!WeaponPowerSum(GetPlayerEquippedWeapon(slot, -1), player, &held)) return 1.0f;
  // A sum of 123 gives a rate of 1.23.
  if (!IsDual()) return static_cast<float>(held) / 100.0f;
  int32_t other = held;
  const int32_t otherSlot = player.heldWeaponSlot == 0 ? 1 : 0;
  // Without a readable second weapon the held sum counts twice, so the mean equals the
  // single-weapon rate. With sums 123 and 101 the rate is 224 * 0.5 / 100 = 1.12.
  if (!WeaponPowerSum(GetPlayerEquippedWeapon(slot, otherSlot), player, &other)) other = held;
  return static_cast<float>(held + other) * 0.5f / 100.0f;
}

int32_t CActFuncStatusWeaponMulti::GetBaseWeaponId(int32_t, int32_t chara) {
  return GetCharaWeaponId(chara == 2308 ? 2308 : 2309);
}

// -------------------------------------------------------- the event actor

int32_t CActFuncStatusWeaponActor::GetWeaponId(int32_t, int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  // The slot test splits players from everyone else: only 2308 and 2309 reach the equipment, and
  // no action slot or edit officer data is consulted.
  return slot >= 0 ? GetPlayerEquippedWeapon(slot, -1) : GetCharaWeaponId(chara);
}

int32_t CActFuncStatusWeaponActor::GetWeaponTypeId(int32_t, int32_t chara) {
  const int32_t slot = PlayerSlotOfChara(chara);
  return slot >= 0 ? WeaponTypeOf(GetPlayerEquippedWeapon(slot, -1)) : GetCharaWeaponTypeId(chara);
}
