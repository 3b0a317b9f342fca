#pragma once
// The damage scaling of a hit by the players' skills: the weapon-skill and
// equipped-skill multipliers, the life-ratio tests and ScaleDamage, which
// the damage amount runs on the raw amount of every hit in which a player
// attacks or is hit. A hit between two computer actors is left alone.
//
// Sections: the small status tests, the skill multipliers, the unit bonus
// and the weapon pair, ScaleDamage.
//
// A player's side is its slot by the first flag word (0 player 1, 1
// player 2); a level L is the player's level 0..10 of a weapon skill, V and
// W the skill's two table words (bytes 18 and 20 of its entry), E the first
// value of an equipped skill's entry. Every multiplier is 1.0 for a side
// that is no player's, a level of 0 or a skill not equipped, and a table
// word of 0 that would divide is skipped the same way.

#include <cstdint>

class CActDataBase;
class CActModuleActionBase;
class CActModuleStatusBase;

// ------------------------------------------------------- status tests
// Status flag bit 0 or 1: one of the players controls the actor.
bool IsPlayerControlled(const CActModuleStatusBase* status);
// Actor kinds 87..90.
bool IsKind87To90(const CActModuleStatusBase* status);
// Whether a new request may start: never while the Status flags hold
// 0x10000, both 0x10 and 0x20, or 0x40; else while the request's own flag
// (0x40000000 for the second request, 0x20000000 for the first) is clear.
bool CanStartRequest(const CActModuleStatusBase* status, bool second);
// The life ratio (life / maximum life): low at or below 0.2, mid above 0.2
// and at most 0.4. A maximum that is not above 0 gives neither.
bool IsLifeRatioLow(CActModuleStatusBase* status);
bool IsLifeRatioMid(CActModuleStatusBase* status);
// Unit 0..149's current strength; 0.0 for any other index or no unit.
float GetUnitStrength(int32_t unit);

// ------------------------------------------------------ skill multipliers
// The table words of weapon skill n: V (byte 18) and W (byte 20); 0
// without the table or outside 0..49.
int32_t WeaponSkillWordV(int32_t skill);
int32_t WeaponSkillWordW(int32_t skill);
// The weapon-skill multiplier of a side: skill 2 with the life ratio r,
// 1 + (1 - r) x L x 0.01; skills 3 and 4 in their attacker or defender
// form; 5, 28, 29, 39 and 41, 1 + L x V x 0.0001; 43, 1 + L x V x 0.01;
// skill 6 by the unit's count word at byte 508; 40 as GetWeaponSkill40Rate
// at the side's level. 1.0 for other skills.
float WeaponSkillMultiplier(int32_t side, int32_t skill, bool defender, float lifeRatio = 1.0f);
// Skill 40 at level L: k = L x the unit's count word at byte 296; 1 + k /
// V40 x 0.01 while that count is below 1,000, else 1 + k / W40 x 0.01.
float GetWeaponSkill40Rate(int32_t side, int32_t level);
// Whether one of the side's six equipped skills is `skill`; false for a
// side that is no player's.
bool HasEquippedSkill(int32_t side, int32_t skill);
// The equipped-skill multiplier: 6, 1 + E x 0.01; 11, 1 + E x 0.0001; 12
// and 13, 100 / (E x 0.01 + 100); 19, 0.01 x E; 26 and 27, 1 / E. 1.0
// when the skill is not equipped or for another skill.
float EquippedSkillMultiplier(int32_t side, int32_t skill);

// ------------------------------------------------ unit bonus, weapon pair
// The battle's unit bonus of an actor index: 1.0 when both of its entries
// or neither is set, else the first word of the record the set one names.
float GetUnitBonus(int32_t actorIndex);
// Whether the side's two weapons (the one at its unit's level and the
// linked record's) are of one class by their records' attribute byte:
// bit 0 class 0, bit 1 class 1, else the bits 1-2. False without the pair
// or for an id outside 0..4,943. The weapon record's layout keeps bytes 6-7
// reserved and its loader fills no class there, so no weapon has a class
// and the answer is false until the record carries that byte.
bool IsWeaponPairCompatible(int32_t side);

// ------------------------------------------------------------ ScaleDamage
// What the damage amount hands the scaling: the attack row (its flag word
// A at byte 0), the hit's kind and the row's value byte, both actors and
// their actions, the amount (scaled in place) and the flag byte (set for a
// critical hit).
struct DamageRequest {
  const uint8_t* sourceRecord = nullptr;
  int32_t sourceKind = 0;
  int32_t sourceValue = 0;
  CActDataBase* attacker = nullptr;  // may be none
  CActDataBase* defender = nullptr;
  CActModuleActionBase* attackerAction = nullptr;
  CActModuleActionBase* defenderAction = nullptr;
  float damage = 0.0f;
  uint8_t flag = 0;
};
// Scales the request's amount by the players' skills, the defender's
// life, the difficulty, awakening and the unit bonus; nothing unless the
// attacker or the defender is a player's.
void ScaleDamage(DamageRequest* request);
