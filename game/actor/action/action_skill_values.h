#pragma once
// The few skill and unit values the added states read: a unit's maximum
// strength, the item bonus of a player's equipped skill 19 and the value
// word of a weapon skill. The damage scaling builds its multipliers on
// the same reads.

#include <cstdint>

// Unit 0..149's maximum strength; 0.0 for any other index or no unit.
float GetUnitMaxStrength(int32_t unit);
// 0.01 x E19 when one of player 0 or 1's six equipped skills is 19, else
// 1.0 (E19: the first value of equipment entry 19).
float GetItemBonusRate(int32_t player);
// The signed value word (byte 18) of weapon skill n; 0 without the table
// or for n outside 0..49.
int32_t GetWeaponSkillValue(int32_t skill);
// The signed word at byte 20 of weapon skill n; 0 as for the value word.
int32_t GetWeaponSkillSecondWord(int32_t skill);

// The first and second values (period P and amount R) of the entry of
// `skill` when it is one of player 0 or 1's six equipped skills; false,
// outputs untouched, otherwise or without the table.
bool GetPlayerSkillParams(int32_t player, int32_t skill, int32_t* period, int32_t* amount);
// Equipped skill 20's regeneration share of this step: (R x 0.0001 + 1) x
// 0.01 when a multiple of P below 3600 ticks falls in [time, time + step),
// else 0. A period below 1 counts as 1.
float GetSkill20Regen(int32_t player, float time, float step);
// 1 / E of equipped skill 26 or 27 (E its first value); 0 when the skill is
// not equipped or E is 0.
float GetSkill26Rate(int32_t player);
float GetSkill27Rate(int32_t player);

class CActModuleStatusBase;

// 0 for player 1's actor (first flag bit 0), 1 for player 2's (bit 1), -1
// for any other actor or no status.
int32_t GetActorSideFromFlags(const CActModuleStatusBase* status);
// Actor kinds 0..130 are the factory's.
bool IsStatusKindKnown(const CActModuleStatusBase* status);
