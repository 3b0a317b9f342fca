#pragma once
// Officer stat and side-leader queries: whether an officer leads a side of
// the coming battle, the officer stats with the leader's equipment bonus,
// the rank bonus, the side leaders' stats and companions, and the battle
// level the set-up block gives.
//
// Sections: side leaders, officer stats, rank bonus, side-leader stats,
// companions, battle level.
//
// The side leaders of the battle request are its two leader entries: entry
// 1 leads side 0 (the player side), entry 0 side 1. Without a battle
// request (growth_rules.h) neither side has a leader. Equipment factors are
// those of officer_stat_scaling.h and always come from the realm player's
// equipment, whichever side the leader is on.

#include <cstdint>

struct BattleSetup;

inline constexpr int32_t kRankBonusMax = 3;
inline constexpr int32_t kBattleLevelMax = 30;

// ------------------------------------------------------------ side leaders
// True when the officer (0..2102) leads either side of the set-up: on the
// realm screen (realm mode with game-mode flag 0x1000) the player side's
// leader is the realm player's officer and the enemy side has none;
// otherwise each side's leader is the officer of the first of side 0's
// set-up slots of kind 1 (player) or 2 (enemy). A side without such a slot
// has no leader.
bool IsSideLeader(int32_t officer);
// True when the officer (0..2102) is the battle request's leader entry of
// side 0 or 1; false for another side or officer and without a request.
bool IsBattleSideLeader(int32_t side, int32_t officer);

// ---------------------------------------------------------- officer stats
// Stat 7 of the officer's character (through the root's officer map); for
// a side leader times GetEquipFactor1, truncated. 0 for an officer outside
// 0..2102 or without a character.
int32_t GetOfficerCharacterStat(int32_t officer);
// The officer's scaled stat C, D or B: of its own band byte when `plain`,
// else of `bandValue`; for a side leader times GetEquipFactor2, 3 or 4,
// truncated and held within the int32 range. 0 for an officer outside
// 0..2102.
int32_t GetOfficerEffectiveStatA(int32_t officer, bool plain, uint32_t bandValue);
int32_t GetOfficerEffectiveStatB(int32_t officer, bool plain, uint32_t bandValue);
int32_t GetOfficerEffectiveStatC(int32_t officer, bool plain, uint32_t bandValue);

// -------------------------------------------------------------- rank bonus
// The rank byte of the growth curve at the officer's level (at most 3; 1
// for a level above 98, for an officer outside 0..2102 and without the
// officer table), plus 1 for a side leader while item 1 is equipped: up to
// 4.
int32_t GetOfficerRankBonus(int32_t officer);
// The same for the request's leader of side 0 or 1, the item's 1 included
// but the sum capped at 3; 1 without such a leader.
int32_t GetSideLeaderRankBonus(int32_t side);

// ------------------------------------------------------- side-leader stats
// GetEquipFactor2 x GetOfficerScaledStatC, GetEquipFactor3 x
// GetOfficerScaledStatD and GetEquipFactor4 x GetOfficerScaledStatB of the
// side's leader, in single precision; 0.0 without a leader 0..2102.
float GetSideLeaderStatA(int32_t side);
float GetSideLeaderStatB(int32_t side);
float GetSideLeaderStatC(int32_t side);

// Puts side 0 or 1's leader stat into the battle: the side's leader unit
// gets stat C of the side as its stat and the smaller of that and its
// maximum as its strength; the side record gets the side's rank bonus when
// the side exists. True when the leader unit took its stat; false, the
// unit untouched, for another side, without a leader unit 0..149 or
// without the battle data's unit operations.
bool ApplySideLeaderStats(int32_t side);

// -------------------------------------------------------------- companions
// For each side whose leader entry is a growth record 0..99, that record's
// three companions (officers, else -1) become the side's companion list of
// the battle request; a side without one gets three -1. Then every
// companion that is the other side's leader is cleared to -1, in the list
// and in the growth record. False, nothing changed, without a battle
// request, and when the battle data does not take the lists.
bool RemoveDuplicateCompanions();

// ------------------------------------------------------------ battle level
// 0..30. S0, S1 are the two sides' values. For battle type 11, e = d = 1
// and c = f = 0. Otherwise the sides' commanders, when officers with a
// person, give forces F0 and F1 (their influence bytes); when both are
// influences in use, e counts the lands ruled by officers of F0, d those
// ruled by officers of F1 (not F0), c = the officers of F0 less the
// officers in side 0's slots (at least 0) and f likewise for F1 and side 1.
// With A = S0 + 500e + 300c, B = S1 + 500d + 300f and the realm base level
// v: 5B / 2A (1 for a divisor of 0) + v / 4 in unsigned arithmetic, at
// least v, at most 30. 0 for a null block.
int32_t ComputeBattleLevel(const BattleSetup* block);
