#pragma once
// The numbers of the abstract fights: how much one group wears down an
// enemy group, or a battle object, in one second of combat while their
// soldiers are not on the field, and the stratagem-effect test those
// numbers and the unit defeat rules use.
//
// Runs on the "ThreadUpdateAlgo" worker (the per-group results); reads
// only, but for the one draw of the shared generator in
// EvaluateObjectDamage.

#include <cstdint>

// The matchup's answer for "the defender is destroyed at once".
inline constexpr uint32_t kGroupMatchupDestroyed = 1000000u;

// The stratagem id of army timer i (0..24); -1 for another i.
int32_t StratagemOfArmyTimer(int32_t timer);
// Timer `timer` of army `army` runs (the mode frame counter is below its
// end frame). False for an army or timer out of range.
bool IsArmyStratagemTimerRunning(int32_t army, int32_t timer);
// One of the army's running stratagem timers belongs to a stratagem with
// an effect entry of `kind`. False for an army of 250 and above.
bool CanArmyAssist(int32_t army, int32_t kind);

// The side factor of an attacking side against a defending one, from the
// difference of their strength words.
float SideStrengthFactor(int64_t difference);
// The bonus table's value of a side's bonus level (0..20; above reads 20,
// below 0 reads 0).
int32_t BonusLevelValue(int32_t level);

// The damage group `attacker` (0..599) does to group `defender` in one
// second: 0 when the defender is immune, kGroupMatchupDestroyed when it
// falls at once, else at least 1. 0 for a group out of range or without an
// army.
uint32_t EvaluateGroupMatchup(int32_t attacker, int32_t defender);
// The damage group `attacker` does to battle object `object` (0..39) in
// one second: at least 1. One draw of the shared generator. 0 (nothing to
// damage) when no stage gimmick is bound to the object or an index is out
// of range.
uint32_t EvaluateObjectDamage(int32_t attacker, int32_t object);
