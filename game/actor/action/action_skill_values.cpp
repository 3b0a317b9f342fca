/*
 * Turns a player's equipped skills, the weapon-skill table and unit records into the numbers other
 * action code calculates with. For equipped skills the player's six slots are fetched first, and
 * the equipment table is read only when the wanted skill is among them. Missing data gives a
 * neutral result, such as 0 for a share or 1.0 for a multiplier, so callers can use it directly.
 */
#include "game/actor/action/action_skill_values.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/weapon_skill_record.h"

namespace {

constexpr int32_t kItemBonusSkill = 19;
constexpr int32_t kEquippedSkillCount = 6;
constexpr int32_t kRegenSkill = 20;

float InverseSkillValue(int32_t player, int32_t skill) {
  int32_t e = 0;
  int32_t unused = 0;
  // Not equipped and a stored value of 0 both end in 0.0, which also keeps the division below
  // valid. A value of 4 gives 0.25.
  if (!GetPlayerSkillParams(player, skill, &e, &unused) || e == 0) return 0.0f;
  return 1.0f / static_cast<float>(e);
}

}  // namespace

float GetUnitMaxStrength(int32_t unit) {
  if (unit < 0 || unit > 149) return 0.0f;
  return UnitStatusRecordOf(unit).maxStrength;
}

float GetItemBonusRate(int32_t player) {
  // Starting from -1 means a slot the service leaves alone matches no skill.
  int32_t skills[kEquippedSkillCount] = {-1, -1, -1, -1, -1, -1};
  if (player < 0 || player > 1 || !GetActorServices().playerEquippedSkills(player, skills)) return 1.0f;
  for (int32_t skill : skills) {
    if (skill != kItemBonusSkill) continue;
    const EquipItemRecord* entry = GetTable128Entry(GetEquipItemTable(), kItemBonusSkill);
    if (entry == nullptr) return 1.0f;
    // The entry holds a percentage: 150 becomes a multiplier of 1.5.
    return 0.01f * static_cast<float>(GetEquipItemField(entry, EQUIP_ITEM_VALUE_A));
  }
  return 1.0f;
}

bool GetPlayerSkillParams(int32_t player, int32_t skill, int32_t* period, int32_t* amount) {
  int32_t skills[kEquippedSkillCount] = {-1, -1, -1, -1, -1, -1};
  if (player < 0 || player > 1 || !GetActorServices().playerEquippedSkills(player, skills)) return false;
  if (std::find(std::begin(skills), std::end(skills), skill) == std::end(skills)) return false;
  const EquipItemRecord* entry = GetTable128Entry(GetEquipItemTable(), skill);
  if (entry == nullptr) return false;
  *period = GetEquipItemField(entry, EQUIP_ITEM_VALUE_A);
  *amount = GetEquipItemField(entry, EQUIP_ITEM_VALUE_B);
  return true;
}

float GetSkill20Regen(int32_t player, float time, float step) {
  constexpr float kLastPulse = 3600.0f;
  int32_t period = 0;
  int32_t amount = 0;
  if (!GetPlayerSkillParams(player, kRegenSkill, &period, &amount)) return 0.0f;
  const float p = static_cast<float>(std::max(1, period));
  // This is the first multiple of the period at or after time. With period 60 and step 3, time 118
  // gives 120, which lies in [118, 121) and pays out; time 121 gives 180 and does not. Time 0 pays
  // out at once.
  const float pulse = std::ceil(std::max(time, 0.0f) / p) * p;
  // The window is half-open, so steps that follow on without a gap count a pulse once. The test
  // against time covers rounding in the division and product.
  if (pulse >= kLastPulse || pulse < time || pulse >= time + step) return 0.0f;
  // An amount of 500 gives (0.05 + 1) x 0.01 = 0.0105; an amount of 0 still gives 0.01.
  return (static_cast<float>(amount) * 0.0001f + 1.0f) * 0.01f;
}

float GetSkill26Rate(int32_t player) { return InverseSkillValue(player, 26); }

float GetSkill27Rate(int32_t player) { return InverseSkillValue(player, 27); }

int32_t GetWeaponSkillValue(int32_t skill) {
  WeaponSkillTable* table = GetWeaponSkillTable();
  if (table == nullptr || skill < 0 || skill >= kWeaponSkillCount) return 0;
  const WeaponSkillRecord* record = GetWeaponSkillRecord(table, skill);
  return record != nullptr ? GetWeaponSkillWord(record, 0) : 0;
}

int32_t GetWeaponSkillSecondWord(int32_t skill) {
  WeaponSkillTable* table = GetWeaponSkillTable();
  if (table == nullptr || skill < 0 || skill >= kWeaponSkillCount) return 0;
  const WeaponSkillRecord* record = GetWeaponSkillRecord(table, skill);
  return record != nullptr ? GetWeaponSkillWord(record, 1) : 0;
}

int32_t GetActorSideFromFlags(const CActModuleStatusBase* status) {
  if (status == nullptr) return -1;
  const uint32_t flags = status->FirstFlags();
  // Bit 0 is tested first, so an actor with both bits set answers as side 0.
  if ((flags & 0x1) != 0) return 0;
  if ((flags & 0x2) != 0) return 1;
  return -1;
}

bool IsStatusKindKnown(const CActModuleStatusBase* status) {
  return status != nullptr && status->kind >= 0 && status->kind <= 130;
}
