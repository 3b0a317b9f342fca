/*
 * Works out how much damage one hit does, with the steps rewriting the damage field of a shared
 * DamageContext in turn. ComputeDamage runs the main path: power against defence, then the
 * modifier and scaling modules through request records, then the difficulty factors, and last the
 * clamp, which bounds the result and may zero it. ComputeClassDamageRate is a separate path that
 * ComputeDamage does not call; it sets the damage to a share of the victim's maximum life. The
 * ability queries answer from the codes and value tables behind GetActorServices, and the clamp
 * uses two of them.
 */
#include "game/actor/collision/damage_amount.h"

#include <algorithm>
#include <cmath>

#include "game/actor/action/attack_emission.h"
#include "game/actor/action/damage_scaling.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr int32_t kPlayerAbilitySlots = 6;
constexpr int32_t kLastAbility = 34;
constexpr int32_t kAbilityGuardWhileMounted = 0;
constexpr int32_t kAbilityRiderPower = 2;
// The row's flag word A bit that lets a player rider's ability 2 raise its
// mount's hits.
constexpr uint32_t kRowRiderPower = 0x10000;
// A victim whose first Status word holds it takes nothing.
constexpr uint32_t kStatusProtected = 0x200000;
constexpr int32_t kStateMounted = 15;
constexpr int32_t kLastSelector = 5;
constexpr int32_t kLastRelation = 2;

// Factors by difficulty selector (rows) and affinity relation (columns).
constexpr float kAttackingFactor[kLastSelector + 1][kLastRelation + 1] = {
    {2.1f, 1.8f, 1.5f}, {1.6f, 1.4f, 1.2f}, {1.2f, 1.0f, 0.9f},
    {1.1f, 1.0f, 0.9f}, {1.1f, 1.0f, 0.9f}, {1.1f, 1.0f, 0.9f},
};
// Used when only the victim is a player: a hit of 200 becomes 60 at selector 0, relation 0, and
// 520 at selector 5, relation 2.
constexpr float kDefendingFactor[kLastSelector + 1][kLastRelation + 1] = {
    {0.3f, 0.5f, 0.7f}, {0.6f, 0.8f, 1.0f}, {0.8f, 1.0f, 1.2f},
    {0.9f, 1.3f, 1.6f}, {0.9f, 1.5f, 2.1f}, {0.9f, 2.0f, 2.6f},
};

// The affinity relation of a player's side to another actor's affinity
// type when that actor is an officer; 0 otherwise and for a relation the
// battle does not give (outside 0..2).
int32_t RelationIndex(int32_t side, CActDataBase* other) {
  // Column 0 holds the highest attacking and the lowest defending factor of each row, so
  // non-officers get the values kindest to the player.
  if (!IsOfficerActor(other)) return 0;
  const int32_t relation = GetActorServices().sideRelationValue(side, other->GetStatus()->GetAffinityType());
  return relation >= 0 && relation <= kLastRelation ? relation : 0;
}

constexpr int32_t kDamageClasses = 5;
// Percent by attacker class (rows) and victim class (columns): the battle
// table while the current unit record's type is 0..11, the other after.
constexpr float kBattleClassRate[kDamageClasses][kDamageClasses] = {
    {0, 0, 10, 20, 100}, {0, 0, 1, 1, 25}, {2, 2, 4, 4, 25}, {2, 2, 2, 4, 10}, {0.5f, 0.5f, 0.1f, 0.25f, 1},
};
// Differs from the battle table only in rows 2 and 3, where each entry is lower.
constexpr float kOtherClassRate[kDamageClasses][kDamageClasses] = {
    {0, 0, 10, 20, 100}, {0, 0, 1, 1, 25}, {1, 1, 1, 1, 20}, {1, 1, 0.5f, 1, 5}, {0.5f, 0.5f, 0.1f, 0.25f, 1},
};
constexpr uint32_t kSecondClassFlag = 0x10;
constexpr uint32_t kSecondGuardClassFlag = 0x1;

bool IsObjectDamageKind(int32_t kind) { return kind == 43 || kind == 44; }

// Character ids that count as class 3 without the officer bit.
bool IsClassThreeCharacter(int32_t id) {
  return (id >= 2060 && id <= 2064) || id == 2078 || id == 2080 || id == 2099 || id == 2100 || id == 2104 ||
         id == 2105 || (id >= 2264 && id <= 2295);
}

}  // namespace

// --------------------------------------------------- officer abilities

bool HasAbility(int32_t side, int32_t ability) {
  if ((side != 0 && side != 1) || ability < 0 || ability > kLastAbility) return false;
  // Slots the service leaves unwritten stay -1, which cannot match because the ability is at least
  // 0 by now.
  int32_t codes[kPlayerAbilitySlots] = {-1, -1, -1, -1, -1, -1};
  if (!GetActorServices().playerAbilityCodes(side, codes)) return false;
  return std::find(std::begin(codes), std::end(codes), ability) != std::end(codes);
}

// The table value is a percentage on top of 1, so 25 gives 1.25. Without the ability the factor is
// a neutral 1.
float GetAbility2Factor(int32_t side) {
  int32_t value1 = 0;
  if (!GetAbilityValues(side, kAbilityRiderPower, &value1, nullptr)) return 1.0f;
  return 1.0f + static_cast<float>(value1) * 0.01f;
}

bool HasAbility0(int32_t side) { return HasAbility(side, 0); }
bool HasAbility1(int32_t side) { return HasAbility(side, 1); }
bool HasAbility3(int32_t side) { return HasAbility(side, 3); }
bool HasAbility7(int32_t side) { return HasAbility(side, 7); }

float GetAbility1Amount(int32_t side) {
  int32_t value1 = 0;
  if (!GetAbilityValues(side, 1, &value1, nullptr)) return 0.0f;
  return static_cast<float>(value1);
}

// The second value counts ten-thousandths above 1, and the sum is then taken as a percentage: 5000
// gives 1.5 * 0.01 = 0.015. A side with the ability but a value of 0 still gets 0.01, while a side
// without it gets 0.
float GetAbility1Rate(int32_t side) {
  int32_t value2 = 0;
  if (!GetAbilityValues(side, 1, nullptr, &value2)) return 0.0f;
  return (1.0f + static_cast<float>(value2) * 0.0001f) * 0.01f;
}

float GetAbility5Amount(int32_t side) {
  int32_t value1 = 0;
  if (!GetAbilityValues(side, 5, &value1, nullptr)) return 0.0f;
  return static_cast<float>(value1);
}

// Either pointer may be null when the caller wants just one value. On false neither output is
// written, so callers must test the result or preset their variables. The side only decides
// ownership; the values are looked up by ability alone.
bool GetAbilityValues(int32_t side, int32_t ability, int32_t* value1, int32_t* value2) {
  if (!HasAbility(side, ability)) return false;
  const ActorServices& services = GetActorServices();
  // The table's words are signed 16-bit; a hook that answers wider must
  // not turn a negative entry into a large positive one.
  if (value1 != nullptr) *value1 = static_cast<int16_t>(services.abilityValue(ability));
  if (value2 != nullptr) *value2 = static_cast<int16_t>(services.abilitySecondValue(ability));
  return true;
}

// ----------------------------------------------------------- the steps

void ComputePowerDamage(DamageContext* context) {
  // The context's base value stands in as the power when the attacker has no unit status.
  float power = context->baseValue;
  if (CActModuleStatusUnitCommon* attacker = DamageUnitStatus(context->attacker)) {
    power = attacker->GetParamA() * attacker->GetWeaponPowerRate();
  }
  // With parameter A 100, weapon rate 1.5 and level 2 the power is 150 and the damage 150 * 20 =
  // 3000; a defence of 50 brings it to 60.
  float damage = power * static_cast<float>(context->level * 10);
  if (CActModuleStatusUnitCommon* victim = DamageUnitStatus(context->victim)) {
    const float defence = victim->GetParamB();
    // A defence of 0 (or a broken one) would make the hit infinite.
    if (defence > 0.0f && std::isfinite(defence)) damage /= defence;
  }
  context->damage = damage;
}

// The first matching test decides, so bit 0x10 of the second word wins over bit 0x1, and both win
// over the officer bit taken alone. The result must stay within 0..4, because it indexes the rate
// tables unchecked. The actor must not be null.
int32_t ActorDamageClass(CActDataBase* actor) {
  CActModuleStatusBase* status = actor->GetStatus();
  const uint32_t first = status->FirstFlags();
  const uint32_t second = status->SecondFlags();
  const bool officer = (first & kStatusOfficer) != 0;
  if ((second & kSecondClassFlag) != 0) return officer ? 1 : 0;
  if ((second & kSecondGuardClassFlag) != 0) return 2;
  if (officer) return 3;
  return IsClassThreeCharacter(status->GetCharaId()) ? 3 : 4;
}

void ComputeClassDamageRate(DamageContext* context) {
  if (context == nullptr || context->attacker == nullptr || context->victim == nullptr) return;
  const int32_t attackerClass = ActorDamageClass(context->attacker);
  const int32_t victimClass = ActorDamageClass(context->victim);
  const bool battleTable = GetActorServices().unitKindFlag();
  const auto& table = battleTable ? kBattleClassRate : kOtherClassRate;
  // Table entries are percentages: class 3 hitting class 2 in battle reads 2, a rate of 0.02, or
  // 20 damage against a maximum life of 1000.
  float rate = table[attackerClass][victimClass] * 0.01f;
  if (battleTable && IsObjectDamageKind(context->attacker->GetStatus()->kind)) {
    // These are plain fractions that replace the table's rate, not percentages: 0.3 against
    // another such object, otherwise 0.7 for a class 4 victim and 0.4 for the rest.
    rate = IsObjectDamageKind(context->victim->GetStatus()->kind) ? 0.3f : victimClass == 4 ? 0.7f : 0.4f;
  }
  // Only unit statuses keep the parameter; another class-0 attacker keeps
  // the table's rate.
  if (attackerClass == 0) {
    if (CActModuleStatusUnitCommon* attacker = DamageUnitStatus(context->attacker)) {
      // A parameter A of 1000 leaves the rate as it is and 1500 raises it by half. It comes after
      // the object override, so it scales that rate too.
      rate = rate * attacker->GetParamA() / 1000.0f;
    }
  }
  // Replaces whatever damage the context held, and applies no clamp here.
  context->damage = context->victim->GetStatus()->GetMaxLife() * rate;
}

void ScaleDamageByDifficulty(DamageContext* context) {
  CActDataBase* attacker = context->attacker;
  CActDataBase* victim = context->victim;
  if (attacker == nullptr || victim == nullptr) return;
  const int32_t attackerSide = ActorPlayerSlot(attacker);
  const int32_t victimSide = ActorPlayerSlot(victim);
  // Hits between two actors that are not players keep their damage.
  if (attackerSide < 0 && victimSide < 0) return;
  const int32_t g = GetGameModeValue12();
  // Guards the row index below; a selector outside the tables leaves the damage unscaled.
  if (g < 0 || g > kLastSelector) return;
  // The attacker is tested first, so when both sides are players only the attacking table applies.
  if (attackerSide >= 0) {
    context->damage *= kAttackingFactor[g][RelationIndex(attackerSide, victim)];
  } else {
    context->damage *= kDefendingFactor[g][RelationIndex(victimSide, attacker)];
  }
}

void ClampDamage(DamageContext* context) {
  CActDataBase* attacker = context->attacker;
  CActDataBase* victim = context->victim;
  // The rider's bonus is applied before the clamp, so a boosted hit still cannot exceed
  // kMostDamage.
  if (attacker != nullptr && context->attackRecord != nullptr && IsVehicleKind(attacker->GetStatus()->kind) &&
      (AttackRowWord0(context->attackRecord) & kRowRiderPower) != 0) {
    const int32_t riderSide = ActorPlayerSlot(attacker->GetStatus()->GetRider());
    if (riderSide >= 0) context->damage *= GetAbility2Factor(riderSide);
  }
  // A NaN clamps to nothing: it is taken as the least.
  context->damage = std::isnan(context->damage) ? kLeastDamage : std::clamp(context->damage, kLeastDamage, kMostDamage);
  // The zeroing cases below come after the clamp so that its lower bound cannot replace their 0.
  if (victim == nullptr) return;
  if ((victim->GetStatus()->FirstFlags() & kStatusProtected) != 0) {
    context->damage = 0.0f;
    return;
  }
  const int32_t victimSide = ActorPlayerSlot(victim);
  // All four conditions must hold: a player victim, a forced hit, an action module in the mounted
  // state, and ability 0 on that side.
  if (victimSide >= 0 && context->forced && context->victimAction != nullptr &&
      context->victimAction->TestActionState(kStateMounted) && HasAbility(victimSide, kAbilityGuardWhileMounted)) {
    context->damage = 0.0f;
  }
}

void ComputeDamage(DamageContext* context) {
  if (context == nullptr || context->victim == nullptr) return;
  ComputePowerDamage(context);

  // The modifier record works on its own copy of the damage, so the result has to be copied back
  // before the request below is filled from it.
  DamageModifierRecord modifiers;
  modifiers.attackRecord = context->attackRecord;
  modifiers.owner = context->attacker;
  modifiers.target = context->victim;
  modifiers.targetAction = context->victimAction;
  modifiers.damage = context->damage;
  modifiers.rateRow = context->rateRow;
  ApplyDamageModifiers(&modifiers);
  context->damage = modifiers.damage;

  DamageRequest request;
  request.sourceRecord = context->attackRecord;
  request.sourceKind = context->hitKind;
  request.sourceValue = context->level;
  request.attacker = context->attacker;
  request.defender = context->victim;
  request.attackerAction = context->attackerAction;
  request.defenderAction = context->victimAction;
  request.damage = context->damage;
  request.flag = context->critical ? 1 : 0;
  ScaleDamage(&request);
  context->damage = request.damage;

  // Runs on the fully modified damage, and before the clamp so that the difficulty factors cannot
  // push the result past its bounds.
  ScaleDamageByDifficulty(context);
  ClampDamage(context);
}
