#include "game/actor/action/damage_scaling.h"

#include <algorithm>
#include <cmath>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/weapon_skill_record.h"

namespace {

constexpr int32_t kEquippedSkillCount = 6;
constexpr int32_t kMaxSkillLevel = 10;
// The unit count words the skill-6 and skill-40 multipliers read.
constexpr int32_t kCountWordSkill6 = 508;
constexpr int32_t kCountWordSkill40 = 296;
constexpr int32_t kSkill40CountLimit = 1000;
// Status flags of CanStartRequest.
constexpr uint32_t kRequestHidden = 0x10000;
constexpr uint32_t kRequestPairA = 0x10;
constexpr uint32_t kRequestPairB = 0x20;
constexpr uint32_t kRequestBlocked = 0x40;
constexpr uint32_t kFirstRequestFlag = 0x20000000;
constexpr uint32_t kSecondRequestFlag = 0x40000000;
// The attack row's flag word A bits ScaleDamage reads.
constexpr uint32_t kSourceOwnSkillOnly = 0x1;
constexpr uint32_t kSourceNotLive = 0x100;
constexpr uint32_t kSourceUnitBonus = 0x40000000;
constexpr int32_t kSourceKindNotLive = 3;
// The attacker action's guard-skill bit (A.hi 0x80) and the added-state
// kinds of step 9.
constexpr uint64_t kActionGuardSkill = uint64_t{0x80} << 32;
constexpr int32_t kAddedStateSkill40 = 43;
constexpr int32_t kAddedStateBreaker = 58;
constexpr float kBreakerDamage = 1000.0f;
// The difficulty's share of a hit a player takes, by selector 0..5.
constexpr float kDefenderDifficulty[6] = {0.03f, 0.05f, 0.1f, 0.1f, 0.3f, 0.4f};

int32_t SkillLevel(int32_t side, int32_t skill) {
  if (side != 0 && side != 1) return 0;
  return std::clamp(GetActorServices().playerWeaponSkillLevel(side, skill), 0, kMaxSkillLevel);
}

// The first value E of equipped skill n when the side holds it; false
// otherwise.
bool EquippedSkillValue(int32_t side, int32_t skill, int32_t* value) {
  if (!HasEquippedSkill(side, skill)) return false;
  const EquipItemRecord* entry = GetTable128Entry(GetEquipItemTable(), skill);
  if (entry == nullptr) return false;
  *value = GetEquipItemField(entry, EQUIP_ITEM_VALUE_A);
  return true;
}

// d / m, or d as it is when m is not a positive number (a table value
// that would make the divisor 0 or negative).
float DivideBy(float d, float m) { return m > 0.0f && std::isfinite(m) ? d / m : d; }

// 100 / (x + 100), 1.0 where the sum is not above 0.
float Dampen(float x) { return x + 100.0f > 0.0f ? 100.0f / (x + 100.0f) : 1.0f; }

float LifeRatio(CActModuleStatusBase* status) {
  const float max = status->GetMaxLife();
  return max > 0.0f ? status->GetLife() / max : 1.0f;
}

int32_t AddedStates(CActModuleActionBase* action, int32_t kind) {
  const auto* node = dynamic_cast<const CActModuleActionMotNode*>(action);
  return node != nullptr ? node->addedStateCount[kind] : 0;
}

bool InState(CActModuleActionBase* action, int32_t code) {
  return action != nullptr && action->TestActionState(code);
}

// A weapon record's class by its attribute byte: bit 0 class 0, bit 1
// class 1, else 2 + bits 1-2. The weapon records keep no such byte (the
// bytes where it would lie are never loaded), so no weapon has a class yet
// and no pair is compatible: reading the empty bytes made every pair of
// valid weapons compatible.
int32_t WeaponClass(int32_t /*id*/) { return -1; }

}  // namespace

// ------------------------------------------------------- status tests

bool IsPlayerControlled(const CActModuleStatusBase* status) {
  return status != nullptr && (status->FirstFlags() & 0x3u) != 0;
}

bool IsKind87To90(const CActModuleStatusBase* status) {
  return status != nullptr && status->kind >= 87 && status->kind <= 90;
}

bool CanStartRequest(const CActModuleStatusBase* status, bool second) {
  if (status == nullptr) return false;
  const uint32_t flags = status->FirstFlags();
  if ((flags & kRequestHidden) != 0 || (flags & kRequestBlocked) != 0) return false;
  if ((flags & (kRequestPairA | kRequestPairB)) == (kRequestPairA | kRequestPairB)) return false;
  return (flags & (second ? kSecondRequestFlag : kFirstRequestFlag)) == 0;
}

bool IsLifeRatioLow(CActModuleStatusBase* status) {
  if (status == nullptr || !(status->GetMaxLife() > 0.0f)) return false;
  return LifeRatio(status) <= 0.2f;
}

bool IsLifeRatioMid(CActModuleStatusBase* status) {
  if (status == nullptr || !(status->GetMaxLife() > 0.0f)) return false;
  const float ratio = LifeRatio(status);
  return ratio > 0.2f && ratio <= 0.4f;
}

float GetUnitStrength(int32_t unit) {
  if (unit < 0 || unit > 149) return 0.0f;
  return UnitStatusRecordOf(unit).strength;
}

// ------------------------------------------------------ skill multipliers

int32_t WeaponSkillWordV(int32_t skill) { return GetWeaponSkillValue(skill); }

int32_t WeaponSkillWordW(int32_t skill) {
  WeaponSkillTable* table = GetWeaponSkillTable();
  if (table == nullptr || skill < 0 || skill >= kWeaponSkillCount) return 0;
  const WeaponSkillRecord* record = GetWeaponSkillRecord(table, skill);
  return record != nullptr ? GetWeaponSkillWord(record, 1) : 0;
}

float GetWeaponSkill40Rate(int32_t side, int32_t level) {
  if ((side != 0 && side != 1) || level == 0) return 1.0f;
  const int32_t count = GetActorServices().playerUnitCountWord(side, kCountWordSkill40);
  const auto k = static_cast<float>(level) * static_cast<float>(count);
  const int32_t word = count < kSkill40CountLimit ? WeaponSkillWordV(40) : WeaponSkillWordW(40);
  if (word == 0) return 1.0f;
  return 1.0f + k / static_cast<float>(word) * 0.01f;
}

float WeaponSkillMultiplier(int32_t side, int32_t skill, bool defender, float lifeRatio) {
  const int32_t level = SkillLevel(side, skill);
  if (level == 0) return 1.0f;
  const auto l = static_cast<float>(level);
  const auto v = static_cast<float>(WeaponSkillWordV(skill));
  switch (skill) {
    case 2: return 1.0f + (1.0f - lifeRatio) * l * 0.01f;
    case 3: return defender ? Dampen(l * static_cast<float>(WeaponSkillWordW(3)) * 0.01f) : 1.0f + l * v * 0.0001f;
    case 4: return defender ? 1.0f + l * v * 0.0001f : Dampen(l * static_cast<float>(WeaponSkillWordW(4)) * 0.01f);
    case 5:
    case 28:
    case 29:
    case 39:
    case 41: return 1.0f + l * v * 0.0001f;
    case 43: return 1.0f + l * v * 0.01f;
    case 6: {
      const int32_t count = GetActorServices().playerUnitCountWord(side, kCountWordSkill6);
      if (count == 0 || v == 0.0f) return 1.0f;
      return std::min(1.0f + l * static_cast<float>(count - 1) / v, 2.0f);
    }
    case 40: return GetWeaponSkill40Rate(side, level);
    default: return 1.0f;
  }
}

bool HasEquippedSkill(int32_t side, int32_t skill) {
  int32_t skills[kEquippedSkillCount] = {-1, -1, -1, -1, -1, -1};
  if ((side != 0 && side != 1) || !GetActorServices().playerEquippedSkills(side, skills)) return false;
  return std::find(std::begin(skills), std::end(skills), skill) != std::end(skills);
}

float EquippedSkillMultiplier(int32_t side, int32_t skill) {
  int32_t value = 0;
  if (!EquippedSkillValue(side, skill, &value)) return 1.0f;
  const auto e = static_cast<float>(value);
  switch (skill) {
    case 6: return 1.0f + e * 0.01f;
    case 11: return 1.0f + e * 0.0001f;
    case 12:
    case 13: return Dampen(e * 0.01f);
    case 19: return 0.01f * e;
    case 26:
    case 27: return value != 0 ? 1.0f / e : 1.0f;
    default: return 1.0f;
  }
}

// ------------------------------------------------ unit bonus, weapon pair

float GetUnitBonus(int32_t actorIndex) {
  int32_t entries[2] = {-1, -1};
  if (actorIndex < 0 || !GetActorServices().unitBonusEntries(actorIndex, entries)) return 1.0f;
  const bool own = entries[0] >= 0;
  const bool second = entries[1] >= 0;
  if (own == second) return 1.0f;
  // The second table's records follow the first's 15 records.
  const int32_t record = own ? entries[0] : entries[1] + 15;
  return static_cast<float>(GetActorServices().unitBonusRecordWord(record));
}

bool IsWeaponPairCompatible(int32_t side) {
  int32_t ids[2] = {-1, -1};
  if ((side != 0 && side != 1) || !GetActorServices().playerWeaponPair(side, ids)) return false;
  const int32_t a = WeaponClass(ids[0]);
  const int32_t c = WeaponClass(ids[1]);
  return a >= 0 && a == c;
}

// ------------------------------------------------------------ ScaleDamage

void ScaleDamage(DamageRequest* request) {
  if (request == nullptr || request->defender == nullptr) return;
  CActDataBase* attacker = request->attacker;
  CActDataBase* defender = request->defender;
  const int32_t attackerSide = ActorPlayerSlot(attacker);
  const int32_t defenderSide = ActorPlayerSlot(defender);
  const bool a = attackerSide >= 0;
  const bool b = defenderSide >= 0;
  if (!a && !b) return;
  const uint32_t source = request->sourceRecord != nullptr ? AttackRowWord0(request->sourceRecord) : 0;
  float d = request->damage;
  // 1. A row that only its own skill scales.
  if ((source & kSourceOwnSkillOnly) != 0) {
    request->damage = d * WeaponSkillMultiplier(attackerSide, 39, false);
    return;
  }
  CActModuleStatusBase* defenderStatus = defender->GetStatus();
  CActModuleStatusBase* attackerStatus = attacker != nullptr ? attacker->GetStatus() : nullptr;
  // 2. The attacker's fury at low life.
  if (a) d *= WeaponSkillMultiplier(attackerSide, 2, false, LifeRatio(attackerStatus));
  // 3. A player on low life is spared, and the difficulty spares it more.
  if (b) {
    if (IsLifeRatioLow(defenderStatus)) {
      d *= 0.5f;
    } else if (IsLifeRatioMid(defenderStatus)) {
      d *= 0.75f;
    }
    const int32_t g = GetGameModeValue12();
    if (g >= 0 && g <= 5) d *= kDefenderDifficulty[g];
  }
  // 4. A critical hit.
  if (request->flag != 0 && a) d *= EquippedSkillMultiplier(attackerSide, 6);
  // 5. The attacker's states 16 and 20.
  if (a) {
    if (InState(request->attackerAction, 16)) d *= EquippedSkillMultiplier(attackerSide, 11);
    if (InState(request->attackerAction, 20)) d *= WeaponSkillMultiplier(attackerSide, 5, false);
  }
  // 6. The defender's state 16 and a live hit's guard skill.
  if (b) {
    if (InState(request->defenderAction, 16)) d = DivideBy(d, EquippedSkillMultiplier(defenderSide, 11));
    const bool live = (source & kSourceNotLive) == 0 && request->sourceKind != kSourceKindNotLive &&
                      request->sourceValue != 0;
    if (live) d *= EquippedSkillMultiplier(defenderSide, 13);
  }
  // 7. The attacker's guard skill and awakening.
  if (a) {
    if (request->attackerAction != nullptr && (request->attackerAction->actionFlags & kActionGuardSkill) != 0) {
      d *= 1.25f;
    }
    if (attackerStatus->IsAwake()) {
      const bool g = HasEquippedSkill(attackerSide, 7);
      const bool o = attackerStatus->IsAwakeCountOver();
      const bool officer = (defenderStatus->FirstFlags() & kStatusOfficer) != 0;
      const float factor = !officer ? (g ? (o ? 13.0f : 4.0f) : (o ? 10.0f : 3.0f))
                                    : (g ? (o ? 6.0f : 3.0f) : (o ? 4.0f : 2.0f));
      d *= factor;
    }
  }
  // 8. An awakened defender.
  if (b && defenderStatus->IsAwake()) d *= HasEquippedSkill(defenderSide, 7) ? 0.33f : 0.5f;
  // 9. The attacker's weapon skills, the breaker state and the unit bonus.
  if (a) {
    // Each factor scales the amount in turn: in single precision a product
    // of the factors rounds differently.
    d *= WeaponSkillMultiplier(attackerSide, 3, false);
    d *= WeaponSkillMultiplier(attackerSide, 4, false);
    d *= WeaponSkillMultiplier(attackerSide, 40, false);
    d *= WeaponSkillMultiplier(attackerSide, 6, false);
    if (AddedStates(request->attackerAction, kAddedStateSkill40) > 0) d *= GetWeaponSkill40Rate(attackerSide, 10);
    if (IsWeaponPairCompatible(attackerSide)) d *= WeaponSkillMultiplier(attackerSide, 28, false);
    const int32_t defenderKind = defenderStatus->kind;
    if (AddedStates(request->attackerAction, kAddedStateBreaker) > 0 && (defenderKind == 43 || defenderKind == 44)) {
      d = kBreakerDamage;
    }
    if ((source & kSourceUnitBonus) != 0) d *= GetUnitBonus(attackerStatus->index);
  }
  // 10. The defender's weapon skills.
  if (b) {
    d = DivideBy(d, WeaponSkillMultiplier(defenderSide, 3, true));
    d = DivideBy(d, WeaponSkillMultiplier(defenderSide, 4, true));
    if (attackerStatus != nullptr && (attackerStatus->FirstFlags() & kStatusOfficer) != 0) {
      d *= EquippedSkillMultiplier(defenderSide, 12);
    }
    if (IsWeaponPairCompatible(defenderSide)) d = DivideBy(d, WeaponSkillMultiplier(defenderSide, 29, false));
  }
  request->damage = d;
}
