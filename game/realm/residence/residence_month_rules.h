#pragma once
// The month rules the residence runs itself at the turn's start and end:
// the quarterly friendship decay, the player's level-up and the other
// officers' level-ups of the month, the record of the battle the player
// fought in the turn, and the record of the realm's unification. The turn
// start and end call them through the turn rules (residence_turn_rules.h),
// in the order the turn gives; InstallMonthEndSteps puts them there.
//
// Sections: the growth rows, the month's officer rules, the turn's battle
// result, the turn end's title, the unification, the served officers.
//
// Tuning values are realm parameter rows read as trunc(entry / 1000); a
// missing parameter file reads them as 0. Draws are single steps of the
// shared generator, (x >> 16) mod n, in officer order. An officer outside
// 0..2102, a missing record or a missing level table makes a rule skip
// what needs it.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/realm_residence_rules.h"

// Parameter rows the rules read.
inline constexpr int32_t kParamFriendshipDecayBase = 188;
inline constexpr int32_t kParamFriendshipDecayStep = 189;
inline constexpr int32_t kParamFriendshipFloorOwn = 190;
inline constexpr int32_t kParamFriendshipFloorOther = 191;

// ------------------------------------------------------------ the growth rows
// What one level brings an officer of a position: the four stats and the
// step of each of the four abilities.
struct PositionGrowthRow {
  int32_t stat1;
  int32_t stat2;
  int32_t stat3;
  int32_t stat4;
  int32_t abilityStep;
};
// The row of position 0..9; null for another position.
const PositionGrowthRow* GetPositionGrowthRow(int32_t position);

// ----------------------------------------------------- the month's officer rules
// Every officer in play but the player, the player's two partners and
// officer 1700 may lose one point of friendship: one draw each, below
// m x row 189 + row 188 with m = |value band - 2| (the officer's stored
// band, 0..2 after the limit); never below the floor (row 190 for the
// officers of the player's influence while the player holds position 1,
// 2, 3 or 7, row 191 for everybody else) nor below 1.
void QuarterlyFriendshipDecay();

// The player's officer rises to the highest level (its own up to 98) whose
// threshold lies below its experience; for each level gained the four
// stats grow by the row of its position (stat 1 and 4 within 0..1,000,
// stats 2 and 3 within 1..1,000), the realm player record's rank byte
// takes the level table's rank of the new level and the four abilities
// become the officer's potentials (at most 100). The levels gained; 0
// without a player officer or a level table.
int32_t PlayerLevelUp();

// Every other officer with a person and a position 0..9: the officers of
// the player's influence first take the month's shared merit,
// trunc((1 + 0.15 k) x row 138) with k the calendar's turn-length class,
// on their experience and counter A (counter B gains 0); then level by
// level while the experience reaches the next level's threshold: level +1
// (at most 98), the four stats + the position's row (at most 1,000;
// stats 2 and 3 stay 1..1,000) and each ability + the row's step, capped
// by its potential and by 100.
void OtherOfficerLevelUps();

// ------------------------------------------------------- the turn's battle result
// The turn's result record is TurnBattleResult (realm_residence_rules.h).
// The record back to "no battle" and the turn's battle marks of the life
// titles' context (recorded, outcome 7, the shortfall) cleared.
void ClearTurnBattleResult();

// The battle of the turn recorded once per turn (the life titles' context
// marks it): with the player taking part (participation 0), outcome 0 and
// 1 count in the player's two battle counters (at most 999), outcome 7 is
// marked, and for outcomes 0 and 1 a value below its mark leaves the
// shortfall. With `counted` the player's goals of kind 6, 7 and 8 count
// down for the outcomes 0, 12 and 10, outcomes 2, 4 and 6 enter the land
// history with the player's land, and outcome 0 enters the five latest
// battle months.
void RecordBattleOutcome(int32_t outcome, bool counted);
// RecordBattleOutcome of the turn's result: counted when the player took
// part (participation 0; for outcome 10 also participation 2). Nothing
// while the turn has no result (outcome -1).
void RecordTurnBattleOutcome();

// ----------------------------------------------------- the turn end's title
// The life title the turn end offers as strategy event 393.
inline constexpr int32_t kTurnEndLifeTitle = 86;
// The titles' status summary gathered again from the realm as the turn
// ends (UpdateLifeTitleSummary), then whether the player has newly met
// title 86.
bool BuildLifeTitleConditions();

// ------------------------------------------------------------ the unification
// The month and the ruler that unified the realm, into the player's
// chronicle (its last single record, with the ruler's name).
void RecordUnification(int32_t month, int32_t ruler);

// ------------------------------------------------------- the served officers
// While the player rules an influence or leads a band (position 1 or 7),
// the named officers 0..82 with a person who follow him are marked as
// officers that served him (bit 0 of their flag byte in the current
// progress copy, which the achievements read).
void MarkServedOfficers();
