/*
 * Rates one hit's attributes and turns them into extra damage. InitHitContext fills a HitContext
 * that the bonus functions then read and add to, so it has to run first. GetAttackAttributeLevel
 * gives the level of an attribute type, the share functions turn that level and a weapon skill
 * table word into a fraction, and the fraction is taken of the target's maximum life.
 * TestAttributeChance stands apart: it takes a level and flags directly and needs no context. The
 * percent rolls step the shared generator, so which rolls happen, and in what order, affects later
 * results.
 */
#include "game/actor/collision/attribute_bonuses.h"

#include <cmath>

#include "engine/core/shared_random.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/damage_scaling.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr int32_t kFirstAttributeSkill = 9;
constexpr int32_t kLastLevelledType = 6;
constexpr int32_t kLastRowAttribute = 7;
constexpr uint32_t kRowAttributeByte = 34;
constexpr uint32_t kRowAttributeSkills = 0x4000;  // word A
constexpr uint32_t kRowNoBonuses = 0x1;           // word B
constexpr int32_t kAddedStateAttribute = 24;
constexpr int32_t kAddedStateNoBonuses = 33;
constexpr uint32_t kLevelOfRowAttribute = 5;
constexpr int32_t kType4Skill = 13;
constexpr int32_t kType3Skill = 12;
constexpr int32_t kType2Skill = 11;
constexpr uint8_t kChanceNoRoll = 0x2;
constexpr uint8_t kChanceType5Off = 0x1;

// Gives 0 for a null actor or an action module of another class, so callers can test for > 0
// directly. `kind` indexes the count array without a range check.
int32_t AddedStates(CActDataBase* actor, int32_t kind) {
  const auto* node = actor != nullptr ? dynamic_cast<const CActModuleActionMotNode*>(actor->GetAction()) : nullptr;
  return node != nullptr ? node->addedStateCount[kind] : 0;
}

bool IsPlayer(CActDataBase* actor) { return actor != nullptr && IsPlayerControlled(actor->GetStatus()); }

// The level times a table word, formed as a 32-bit integer and read as
// unsigned; a negative product (a broken table word) would read as some
// four billion percent, so it counts as none.
float PercentOf(uint32_t level, int32_t word) {
  // The 64-bit product keeps its sign, so a negative word is caught before the cast to unsigned.
  // Level 5 with word 2 gives 10, returned as 0.10.
  const int64_t product = static_cast<int64_t>(level) * word;
  if (product <= 0) return 0.0f;
  return static_cast<float>(static_cast<uint32_t>(product)) * 0.01f;
}

float MaxLifeOf(CActDataBase* actor) { return actor != nullptr ? actor->GetStatus()->GetMaxLife() : 0.0f; }

}  // namespace

// --------------------------------------------------------- the hit context

void InitHitContext(HitContext* context, const uint8_t* row, CActDataBase* attacker, CActDataBase* target,
                    uint8_t byteA, uint8_t attributeFlags, uint32_t word) {
  if (context == nullptr) return;
  *context = HitContext{};
  // The row is kept by pointer, so it must outlive the context.
  context->attackRecord = row;
  context->attacker = attacker;
  context->target = target;
  context->attackerAction = attacker != nullptr ? attacker->GetAction() : nullptr;
  context->targetAction = target != nullptr ? target->GetAction() : nullptr;
  context->word = word;
  context->byteA = byteA;
  context->attributeFlags = attributeFlags;
  // Attacker and action are swapped together, so that later level and state lookups ask the
  // holder. With no holder the object itself stays the attacker.
  if (attacker != nullptr && attacker->GetStatus()->kind == 44 && attacker->GetStatus()->GetRider() != nullptr) {
    context->attacker = attacker->GetStatus()->GetRider();
    context->attackerAction = context->attacker->GetAction();
  }
}

bool IsNoPlayerInvolved(const HitContext* context) {
  if (context == nullptr) return true;
  if (CActDataBase* attacker = context->attacker) {
    // The order matters only for the answer false: a player attacker, then a player riding the
    // attacker, then kind 48 whoever rides it. Only when none of these match does the target
    // decide. IsPlayer accepts null, so a mount without a rider and a missing target both count as
    // no player.
    if (IsPlayer(attacker)) return false;
    const int32_t kind = attacker->GetStatus()->kind;
    if (IsVehicleKind(kind) && IsPlayer(attacker->GetStatus()->GetRider())) {
      return false;
    }
    if (kind == 48) return false;
  }
  return !IsPlayer(context->target);
}

float HeightDifference(CActDataBase* a, CActDataBase* b) {
  if (a == nullptr || b == nullptr) return 0.0f;
  return a->GetPosition()->Position.y - b->GetPosition()->Position.y;
}

// ---------------------------------------------------------------- the levels

int32_t GetPlayerAttributeSkill(int32_t side, int32_t type) {
  // Types outside 0..6 must stop here, since the sum below would otherwise name a skill outside
  // 9..15.
  if ((side != 0 && side != 1) || type < 0 || type > kLastLevelledType) return 0;
  return GetActorServices().playerWeaponSkillLevel(side, kFirstAttributeSkill + type);
}

uint32_t GetAttackAttributeLevel(int32_t type, CActDataBase* actor, const uint8_t* row, bool forceFive) {
  if (actor == nullptr || row == nullptr) return 0;
  // Read as signed, so a byte of 0xFF becomes -1 and falls outside 0..7.
  const auto rowType = static_cast<int8_t>(row[kRowAttributeByte]);
  uint32_t level = 0;
  if (IsPlayer(actor)) {
    // For a player the row's attribute need not match `type`: any value 0..7 rates every type
    // asked for at 5.
    if ((rowType >= 0 && rowType <= kLastRowAttribute) || AddedStates(actor, kAddedStateAttribute) > 0) {
      level = kLevelOfRowAttribute;
    }
    if ((AttackRowWord0(row) & kRowAttributeSkills) != 0 && type >= 0 && type <= kLastLevelledType) {
      // The skill can only raise the level: with 5 from the row, skill 3 leaves 5 and skill 7
      // gives 7. Without a row attribute or added state, skill 3 gives 3.
      const int32_t skill = GetPlayerAttributeSkill(actor->GetStatus()->PlayerSlotFromFlags(), type);
      if (skill > 0 && level < static_cast<uint32_t>(skill)) level = static_cast<uint32_t>(skill);
    }
    if (forceFive && type == 0 && level < kLevelOfRowAttribute) level = kLevelOfRowAttribute;
    return level;
  }
  return rowType == type ? kLevelOfRowAttribute : 0;
}

// -------------------------------------------------------- shares and chances

int32_t GetOneHitChance(uint32_t level) {
  // Truncates where TestAttributeChance rounds: level 5 with word 32 gives 1.6, so 1 here but 2
  // there.
  return static_cast<int32_t>(std::trunc(PercentOf(level, GetWeaponSkillValue(kType4Skill))));
}

float GetType4Share(uint32_t level) { return PercentOf(level, WeaponSkillWordW(kType4Skill)); }
float GetType3Share(uint32_t level) { return PercentOf(level, WeaponSkillWordW(kType3Skill)); }
float GetType2Share(uint32_t level) { return PercentOf(level, WeaponSkillWordW(kType2Skill)); }

// The chance is worked out for every type, but only types 1, 2, 4, 5 and 6 use it. The flags are
// tested before rolls(), so a type they switch off draws nothing from the shared generator.
bool TestAttributeChance(int32_t type, uint8_t flags, uint32_t level) {
  const int32_t skill = type >= 0 && type <= kLastLevelledType ? kFirstAttributeSkill + type : 10;
  const auto chance = static_cast<int32_t>(std::trunc(PercentOf(level, GetWeaponSkillValue(skill)) + 0.5f));
  // A chance of 100 or more succeeds without drawing a number. The chance can't be negative,
  // because PercentOf stops at 0.
  auto rolls = [chance] { return chance >= 100 || RandomPercent(static_cast<uint32_t>(chance)); };
  switch (type) {
    case 0:
    case 7: return (flags & kChanceNoRoll) == 0;
    case 1:
    case 2: return (flags & kChanceNoRoll) == 0 && rolls();
    case 3: return true;
    case 4:
    case 6: return rolls();
    case 5: return (flags & (kChanceType5Off | kChanceNoRoll)) == 0 && rolls();
    default: return false;
  }
}

// -------------------------------------------------------------- the bonuses

void AddDrainBonus(HitContext* context) {
  if (context == nullptr || context->attacker == nullptr) return;
  if (AddedStates(context->attacker, kAddedStateNoBonuses) > 0) return;
  // Cleared after the state test, so an attacker with the blocking state leaves the old value in
  // place. `drained` is not cleared: it keeps adding up over calls on the same context.
  context->bonusDamage = 0.0f;
  if ((context->attributeFlags & kHitBonusType3) == 0) return;
  const uint32_t level = GetAttackAttributeLevel(3, context->attacker, context->attackRecord, false);
  const float drain = GetType3Share(level) * MaxLifeOf(context->target);
  context->bonusDamage += drain;
  context->drained += drain;
}

// Adds to whatever bonusDamage already holds and doesn't clear it. The shares add up: with a
// maximum life of 1000, a type-2 share of 0.10 and a type-3 share of 0.05 give 150, of which 50
// also goes to `drained`.
void AddAttributeBonuses(HitContext* context) {
  if (context == nullptr || context->attacker == nullptr) return;
  const uint8_t* row = context->attackRecord;
  if (row != nullptr && (AttackRowWord1(row) & kRowNoBonuses) != 0) return;
  if (AddedStates(context->attacker, kAddedStateNoBonuses) > 0) return;
  CActDataBase* attacker = context->attacker;
  if ((context->attributeFlags & kHitBonusType2) != 0) {
    context->bonusDamage += GetType2Share(GetAttackAttributeLevel(2, attacker, row, false)) * MaxLifeOf(context->target);
  }
  if ((context->attributeFlags & kHitBonusType3) != 0) {
    const float drain = GetType3Share(GetAttackAttributeLevel(3, attacker, row, false)) * MaxLifeOf(context->target);
    context->bonusDamage += drain;
    context->drained += drain;
  }
  if ((context->attributeFlags & kHitBonusType4) != 0) {
    const uint32_t level = GetAttackAttributeLevel(4, attacker, row, false);
    context->bonusDamage += GetType4Share(level) * MaxLifeOf(context->target);
    CActDataBase* target = context->target;
    // The roll comes last in the condition, so a missing target or an officer uses no random
    // number.
    if (target != nullptr && (target->GetStatus()->FirstFlags() & kStatusOfficer) == 0 &&
        RandomPercent(static_cast<uint32_t>(GetOneHitChance(level)))) {
      // Replaces the shares summed so far instead of adding to them, so the bonus is exactly one
      // full life. `drained` keeps the type-3 part.
      context->bonusDamage = MaxLifeOf(target);
    }
  }
}
