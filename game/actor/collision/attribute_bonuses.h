#pragma once
// The attribute side of one hit: the level at which an attack carries each
// attribute type, the extra damage attribute types 2, 3 and 4 add as
// shares of the target's maximum life (type 3 drains it back), the
// one-hit chance of type 4, and the chance test with which an attribute's
// ailment takes hold.
//
// Sections: the hit context, the levels, the shares and chances, the
// bonuses.
//
// Levels come from a player's weapon skills 9..15 (one per attribute type
// 0..6) and from the weapon skill table: Vn is the table word at byte 18
// of skill n, Wn the word at byte 20.
//
// Runs inside the damage resolution; the bonuses and the chance test step
// the shared generator.

#include <cstdint>

class CActDataBase;
class CActModuleActionBase;

// --------------------------------------------------------- the hit context
// attributeFlags bits: which attribute bonuses the hit carries.
inline constexpr uint8_t kHitBonusType2 = 0x4;
inline constexpr uint8_t kHitBonusType3 = 0x8;   // also drains
inline constexpr uint8_t kHitBonusType4 = 0x10;  // also the one-hit chance

struct HitContext {
  const uint8_t* attackRecord = nullptr;  // the shot's row
  CActDataBase* attacker = nullptr;
  CActDataBase* target = nullptr;
  CActModuleActionBase* attackerAction = nullptr;
  CActModuleActionBase* targetAction = nullptr;
  float extraA = 0.0f;        // not written here
  float bonusDamage = 0.0f;   // the extra damage of the bonuses
  float drained = 0.0f;       // the part of bonusDamage type 3 drains
  uint32_t word = 0;          // kept for the caller
  uint8_t byteA = 0;          // kept for the caller
  uint8_t attributeFlags = 0;
};

// Fills the context; the actions are each actor's. An attacker of kind 44
// (a carried object) held by someone hands the hit to its holder.
void InitHitContext(HitContext* context, const uint8_t* row, CActDataBase* attacker, CActDataBase* target,
                    uint8_t byteA, uint8_t attributeFlags, uint32_t word);
// False when a player controls the attacker, the rider of an attacker of
// kinds 46, 47, 48 or 90, or the target; false for an attacker of kind 48;
// true otherwise.
bool IsNoPlayerInvolved(const HitContext* context);
// a's height less b's.
float HeightDifference(CActDataBase* a, CActDataBase* b);

// ---------------------------------------------------------------- the levels
// Player side 0 or 1's level of weapon skill 9 + type (type 0..6); 0 for
// another side or type, or without the player's gauge record.
int32_t GetPlayerAttributeSkill(int32_t side, int32_t type);
// The level at which the actor's attack with the row carries attribute
// type `type`. A player's: 5 when the row names an attribute (its signed
// byte 34 is 0..7) or the actor holds an added state of kind 24; raised to
// the player's attribute skill with row word A 0x4000 (types 0..6); at
// least 5 for type 0 with forceFive. Another actor's: 5 when the row's
// attribute is the type.
//
// The computer officers' own attribute (the officer master row's attribute
// byte, which rates their state-19 attacks of row word A 0x4000 at 5) has
// no accessor yet, so an officer's attack rates only by its row.
uint32_t GetAttackAttributeLevel(int32_t type, CActDataBase* actor, const uint8_t* row, bool forceFive);

// -------------------------------------------------------- shares and chances
// Percent values of a level: the one-hit chance, trunc(level x V13 x
// 0.01); the shares level x W13, W12 and W11 x 0.01. A table word that
// makes the product negative gives 0 (no share, no chance).
int32_t GetOneHitChance(uint32_t level);
float GetType4Share(uint32_t level);
float GetType3Share(uint32_t level);
float GetType2Share(uint32_t level);
// Whether attribute type 0..7's ailment takes hold: the chance c =
// trunc(level x V(9 + type) x 0.01 + 0.5) (type 7 and others use skill
// 10), always at 100 or more, else one RandomPercent(c). Types 0 and 7 hold
// unless flags has 0x2 (no roll); 1 and 2 fail with 0x2, else the chance;
// 3 always holds; 4 and 6 take the chance; 5 fails with 0x1 or 0x2, else
// the chance; other types fail.
bool TestAttributeChance(int32_t type, uint8_t flags, uint32_t level);

// -------------------------------------------------------------- the bonuses
// Nothing without an attacker or for one holding an added state of kind
// 33. Otherwise clears bonusDamage, then with the type-3 flag adds the
// type-3 share of the target's maximum life to it and to drained.
void AddDrainBonus(HitContext* context);
// Nothing without an attacker, with row word B bit 0 or for an attacker
// holding an added state of kind 33. Adds, by the flags, the type-2 and
// type-3 shares (the latter also drained) and the type-4 share of the
// target's maximum life; then, unless the target is an officer (Status
// bit 31), one RandomPercent of the one-hit chance sets bonusDamage to the
// whole maximum life.
void AddAttributeBonuses(HitContext* context);
