#pragma once
// The trigger conditions of the computer's stratagem use: each set
// condition bit i (0..18) of a stratagem row selects predicate i of
// StratagemConditionTable; the stratagem may trigger when one of the
// selected predicates holds for the army. Bits 19 and 20 are the caller's
// own gates, not predicates.
//
// The predicates only read the battle data block, the simulation block's
// AI and unit runtime records and the battle parameters; they run in the
// simulation's stratagem step on the thread that steps the battle frame.

#include <cstdint>

// A predicate over (army 0..249, stratagem id); an index of 250 or more
// and any none met where a record is needed read as false.
using StratagemCondition = bool (*)(int32_t army, int32_t stratagem);
inline constexpr int32_t kStratagemConditions = 19;
// The battle parameter words (by word index) the thresholds come from:
// t0 = W35 / 100000, t1 = W36 / 100000, t2 = W37 / 1000, d2 = W38 / 1000.
inline constexpr int32_t kWeakRatioWord = 35;
inline constexpr int32_t kStrongRatioWord = 36;
inline constexpr int32_t kOwnWeakWord = 37;
inline constexpr int32_t kEngageDistanceWord = 38;
// The leader's actor refusing this action event is fighting a player.
inline constexpr int32_t kFightingPlayerEvent = 59;

extern const StratagemCondition kStratagemConditionTable[kStratagemConditions];

bool EnemyWeakInRange(int32_t army, int32_t stratagem);      // 0
bool EnemyStrongInRange(int32_t army, int32_t stratagem);    // 1
bool EnemyEvenInRange(int32_t army, int32_t stratagem);      // 2
bool ArmyPressedAtTarget(int32_t army, int32_t stratagem);   // 3
bool ArmyWeakAndEngaged(int32_t army, int32_t stratagem);    // 4
bool AllyWeakAndEngaged(int32_t army, int32_t stratagem);    // 5
bool GroupInEnemyBase(int32_t army, int32_t stratagem);      // 6
bool ArmyPointInRange(int32_t army, int32_t stratagem);      // 8
bool EnemyPointInRange(int32_t army, int32_t stratagem);     // 9
bool ArmyFarFromBase(int32_t army, int32_t stratagem);       // 10
bool EnemyCounterAbove(int32_t army, int32_t stratagem);     // 11
bool LeaderFightingPlayer(int32_t army, int32_t stratagem);  // 12
bool WeakEnemyInRange(int32_t army, int32_t stratagem);      // 13
bool EnemyBaseUnguarded(int32_t army, int32_t stratagem);    // 14

// One of the army's 25 stratagem timers runs past now (unsigned).
bool HasCounterAbove(int32_t army);

// The predicates of the row's set condition bits 0..18 in order; true at
// the first that holds (later ones are not called). False without a row.
bool StratagemConditionsHold(int32_t army, int32_t stratagem);
