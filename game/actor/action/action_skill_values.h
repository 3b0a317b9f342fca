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

class CActModuleStatusBase;

// 0 for player 1's actor (first flag bit 0), 1 for player 2's (bit 1), -1
// for any other actor or no status.
int32_t GetActorSideFromFlags(const CActModuleStatusBase* status);
// Actor kinds 0..130 are the factory's.
bool IsStatusKindKnown(const CActModuleStatusBase* status);
