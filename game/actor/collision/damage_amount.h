#pragma once
// The damage amount: what one hit takes from its victim's life. The damage
// collisions fill a DamageContext and ComputeDamage turns it into the
// number the victim's Status module loses.
//
// Sections: the players' officer abilities the amount reads, the context,
// the steps in their order.
//
// The steps, in order: the power step (the attacker's power and the
// attack's level against the victim's defence), the attack modifiers
// (ApplyDamageModifiers: halving, attack and defence factors, side bonus,
// the difficulty's rate row, the fixed 1,000), the players' skills
// (ScaleDamage), the difficulty between players and officers
// (ScaleDamageByDifficulty) and the clamp with its zeroing rules
// (ClampDamage).
//
// The final modifier step between the difficulty and the clamp waits: it
// is where the hit's attribute mask (bits 0x4, 0x8, 0x10) would add the
// attribute bonuses of attribute_bonuses.h, but how their extra damage and
// drain enter the amount is not given. Nor are the fixed-damage contexts
// (a fixed amount, or that share of the victim's life) that skip to the
// clamp: the attack record carries no fixed amount yet.
//
// Runs on the thread of the post-collision phase inside the damage pass.

#include <cstdint>

class CActDataBase;
class CActModuleActionBase;

// --------------------------------------------------- officer abilities
// Whether player slot (side) 0 or 1's officer holds ability `ability`; false
// for another side, without a battle or for a code outside 0..34.
bool HasAbility(int32_t side, int32_t ability);
// 1 + value 1 of ability 2 x 0.01 when the side holds ability 2, else 1.0.
float GetAbility2Factor(int32_t side);
// The shortcuts the battle code asks by number: ability 0 (guard while
// mounted), 1, 3 and 7.
bool HasAbility0(int32_t side);
bool HasAbility1(int32_t side);
bool HasAbility3(int32_t side);
bool HasAbility7(int32_t side);
// Value 1 of ability 1 when the side holds it, else 0.
float GetAbility1Amount(int32_t side);
// (1 + value 2 of ability 1 x 0.0001) x 0.01 when the side holds ability
// 1, else 0.
float GetAbility1Rate(int32_t side);
// Value 1 of ability 5 when the side holds it, else 0.
float GetAbility5Amount(int32_t side);
// Both values of entry `ability` when the side holds it; false, outs
// untouched, when it does not or for a code outside 0..34. Either out may
// be null.
bool GetAbilityValues(int32_t side, int32_t ability, int32_t* value1, int32_t* value2);

// ---------------------------------------------------------- the context
struct DamageContext {
  const uint8_t* attackRecord = nullptr;  // the attacker action's current row
  CActDataBase* attacker = nullptr;       // the master; none for a shot without one
  CActDataBase* victim = nullptr;
  // The hit's attribute mask (the attribute triggers' bits); kept for the
  // attribute bonuses.
  uint32_t attributeMask = 0;
  CActModuleActionBase* victimAction = nullptr;
  float baseValue = 0.0f;  // the power of an attack without an attacker
  float damage = 0.0f;     // the result
  // No step fills it: an armoured hit's share goes to the victim action's
  // armour amount after the steps, so it stays 0.
  float secondResult = 0.0f;
  // Beyond the record: what the steps read of the hit itself.
  CActModuleActionBase* attackerAction = nullptr;  // the master's action
  int32_t rateRow = -1;    // the damage-rate table row (the shot's row index)
  int32_t level = 0;       // the attack's level (the row's byte 16)
  int32_t hitKind = 0;     // GetHitKind of the shot
  bool critical = false;   // reaction mode 1
  bool forced = false;     // the collision's IsForcedReaction
};

// The shot-without-master power.
inline constexpr float kNoMasterBaseValue = 300.0f;
// The clamp of every computed amount.
inline constexpr float kLeastDamage = 1.0f;
inline constexpr float kMostDamage = 1000.0f;

// ----------------------------------------------------------- the steps
// Fills the context's damage: the power step, the attack modifiers, the
// players' skills, the difficulty and the clamp, in that order. Nothing
// for a context without a victim.
void ComputeDamage(DamageContext* context);
// The power step: power = the attacker unit's parameter A x its weapon
// power rate (the base value for an attack without an attacker, or one
// whose Status keeps no parameters); damage = power x (level x 10) / the
// victim unit's parameter B (a parameter B that is not a positive number
// divides nothing).
void ComputePowerDamage(DamageContext* context);
// The damage between two actors by their classes: rate = the class table
// (the battle table while the current unit record's type is 0..11, else
// the other) at [attacker class][victim class] / 100; under the battle
// table an object attacker (kinds 43, 44) takes 0.3 against an object,
// 0.7 against a class-4 actor and 0.4 against the rest; a class-0
// attacker scales the rate by its parameter A / 1,000; damage = the
// victim's maximum life x rate. Nothing without an attacker or a victim.
// Classes: 0 and 1 the second flag word's 0x10 without and with the
// officer bit, 2 its 0x1, 3 officers and the listed character ids, 4 the
// rest (ActorDamageClass).
void ComputeClassDamageRate(DamageContext* context);
int32_t ActorDamageClass(CActDataBase* actor);

// Hits between a player and an officer follow the difficulty: a player
// attacker by the attacking table, a player victim by the defending table,
// both indexed by the difficulty selector 0..5 and the affinity relation
// 0..2 of the player's side to the officer's affinity (0 for another
// victim or attacker, or an unknown relation). Nothing without an
// attacker, without a player among the two, or outside selector 0..5.
void ScaleDamageByDifficulty(DamageContext* context);
// The player rider's ability 2 on its mount's hits (row word A 0x10000),
// the clamp to [1, 1000], then 0 for a protected victim (Status flag
// 0x200000) and for a player victim in state 15 whose side holds ability
// 0 when the hit is forced.
void ClampDamage(DamageContext* context);
