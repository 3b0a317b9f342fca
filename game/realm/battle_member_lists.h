#pragma once
// The officers a battle command sends or meets: the member lists that the
// battle steps open their windows with and that the battle set-up builds
// again, and the strength each member brings (its score, the troops word
// of its slot).
//
// A builder starts from an empty record, lists its members in order
// (member 0 leads: its role byte carries the general bit), marks them as
// computer officers (player mark 0) unless it says otherwise and ends with
// ComputeBattleMemberScores. The builders that name an opposing leader
// return it (-1 for none); the battle set-up stores it.
//
// Officer fields as these rules name them: the friendship byte (rank,
// 0..10), the standing byte (level, 0..98), the need value (the fourth
// stat word) and the officer's own funds, amount 1 of which are its
// troops.
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct BattleMemberRecord;

inline constexpr int32_t kPlayerArmyMembers = 8;

// The score of each listed member: first its strength (GetOfficerStrengthScore);
// then, for each influence 0..48 among the members, its members share
// trunc(amount 1 of its purse (none above 39) x factor): each gets ten
// times its scaled stat times min(share / their summed ten-times-scaled
// stats, 1). Members without a person or influence count with the
// leader's influence (the influence of the last slot with the general bit),
// except the player's officer.
void ComputeBattleMemberScores(BattleMemberRecord* record, float factor);

// The player's army: the player's officer (player mark 1, general), the
// second officer, officer 1700 and the two partners while in play, then
// the officers in play of the player's influence other than its ruler
// whose friendship reaches trunc(parameter row 59 / 1000), shuffled and
// ordered by position, standing and troops (position first); 8 members at
// most. The factor is the members over the influence's officers (1 for an
// influence without officers), stored in `factor` when given.
void BuildPlayerArmy(BattleMemberRecord* record, float* factor);

// The campaign against `land`: the commander of the first influence that
// aims at it, its eight campaign officers and its front officer, each when
// an officer 0..2102. Returns that influence's ruler; -1, with an empty
// record, when nobody aims at the land.
int32_t BuildCampaignMembers(BattleMemberRecord* record, int32_t land);

// The officers of the player's influence who fight for it: all in play
// but the player, its ruler, those who follow the player, the partners,
// the second officer and officer 1700; shuffled and ordered by the three
// posts (position 2, then 3, then 4 first), need value, position, group
// (officers 0..99, then 850..2049, then the others) and standing; 8 at
// most, member 0 leading, factor (members + 1) over the influence's
// officers. Returns the ruler.
int32_t BuildPlayerSideMembers(BattleMemberRecord* record);

// The officers in play who follow the ruler of the influence holding the
// player's land, but the player, the partners, the second officer and
// officer 1700; ordered as BuildPlayerSideMembers, 8 at most, member 0
// leading, factor 1. Returns that ruler.
int32_t BuildFilteredMembers(BattleMemberRecord* record);
