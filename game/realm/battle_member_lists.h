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

// The development band of land 0..23 by its land value L and the
// thresholds t1..t3 (parameter rows 150..152 / 1000): 0 for L = 0, 2 up
// to t1, 3 up to t2, 4 up to t3, 0 above t3 and for another land.
int32_t GetLandLevelBand(int32_t land);

// The defenders of `land` with its holder H: among the officers who follow
// H (ordered by need value, group and standing, need first), for H in
// position 0 or 1 up to three outside posts 2..4, then the influence's
// post-2 officer and, while fewer than three are listed, its post-3
// officer; for H in position 4 up to three, then H himself while fewer
// than three. Other holders list nobody. The members are then ordered by
// position, member 0 leading. Returns H.
int32_t BuildLandDefenders(BattleMemberRecord* record, int32_t land);

// The officers of the player's land: its holder first when he is a lord
// (position 4) or the land is his influence's capital, then the officers
// other than the player who follow the holder; ordered by standing,
// group, position and need value, and with a holder who is no lord by
// post 3 and post 2 as well (post 2 first); 8 minus GetLandLevelBand of
// the land at most, the holder included. Returns the holder.
int32_t BuildLandOfficerMembers(BattleMemberRecord* record);

// The same for `land`, ordered by standing, group, position and fight
// value (fight first), 8 at most or 6 on a developed land.
int32_t BuildLandOfficerMembersAt(BattleMemberRecord* record, int32_t land);

// The members the player checks before a battle at `land`: the player's
// officer first (player mark 1), then on the holder's side the holder (or
// the ruler of his influence when the holder is no lord and the land is
// its capital) and the holder's followers in play (ordered by need value,
// position, group and standing, need first), 7 minus GetLandLevelBand of
// the land at most; on the attacking side the commander of the influence
// aiming at the land, then up to six of its campaign officers and front
// officer (by position and strength when more than seven are named). The
// second entry leads; the entries other than the player keep player mark
// -1. Returns the holder, or the attacking influence's ruler.
int32_t BuildCheckMembers(BattleMemberRecord* record, bool holderSide, int32_t land);

// Whether the player's side (influence a, the player's position and land)
// may fight over `land`: true when a holds it; false when a's own front
// aims at it; with no relation of a towards the holder's influence nor
// towards the influence aiming at the land, only for the player's own
// land; otherwise positions 4..6 while a is related to the holder's
// influence but not to the attacker, positions 7 and 9 for the own land.
bool CanAttackLand(int32_t influence, int32_t position, int32_t ownLand, int32_t land);

// Orders candidates for an event battle's side: shuffled, then by
// standing (highest first), group, need value (highest first) and
// position (lowest first), the position deciding first; officers without
// a person keep their places in each pass.
void SortEventBattleCandidates(int32_t* ids, int32_t count);

// ORs `bits` into the flag byte of every slot of the record that holds the
// player's officer, the second officer, a partner officer or officer 1700.
void MarkPlayerCircleMembers(BattleMemberRecord* record, uint8_t bits);

// ------------------------------------------------- the battle commands' own
// Slots 8 and 9 take two officers of `influence` in play: its officers
// ordered by standing, group, position and strength (strength first),
// the ruler skipped, and of the two posts (positions 2 and 3) one at
// most; each with player mark 3, scored with factor 1 on their own. Both
// slots are written (empty when fewer qualify); the rest stays.
void BuildInfluenceMembers(BattleMemberRecord* record, int32_t influence);

// The attackers influence sends against `land`, the land its front aims
// at: its campaign commander first (general), the player next unless he
// is the commander (player mark 1), then its officers in play ordered by
// standing, group, fight value and posts 3 and 2 (post 2 deciding first),
// never positions 0 and 1, until 8 - GetLandLevelBand (land) are listed;
// scored with factor 1.
void BuildTargetLandAttackers(BattleMemberRecord* record, int32_t influence, int32_t land);

// The officers of the player's influence below the friendship of
// parameter row 59: its officers in play ordered by standing, group, need
// value and position (position first); the first always, then those whose
// friendship is below the row, never the player, the second officer,
// officer 1700 and the partners (not even as the first); 8 at most, member
// 0 leading, scored with
// factor 1 - playerFactor (not below 0). Returns the influence's ruler.
int32_t BuildInfluenceLowLevelMembers(BattleMemberRecord* record, float playerFactor);

// The side of the land's holder H. With `fromCampaign`, the campaign that
// aims at the land: its commander, then its eight campaign officers.
// Otherwise H and its followers in play ordered by standing, group,
// position and need value (need first), 8 less the land's used request
// slots at most, led by the ruler of H's influence when the land is that
// influence's capital. Member 0 leads; factor 1. Returns the leader.
int32_t BuildHolderSideMembers(BattleMemberRecord* record, int32_t land, bool fromCampaign);

// The defenders' reinforcements at `land` with holder H:
// with `withGarrison` and H standing on the land, a garrison in slots
// 10..19 (10 for a ruler, two per land H holds up to 10 for a lord, none
// otherwise) from H's influence in play ordered by standing, need value,
// group and position (position first), skipping listed officers, player
// mark 4, scored with factor 1; then one influence related to H's (not
// the player's, nor related to it) that holds a neighbour of the land or
// borders H's influence, drawn after a shuffle, gives slots 8 and 9.
void AddDefenderSupport(BattleMemberRecord* record, int32_t land, bool withGarrison);
// One influence related to the player's that can reach `land` (holds a
// neighbour of it, borders the player's influence, or is led from
// position 7 by a ruler standing on it, next to it, on a land of the
// player's influence or next to one), drawn after a shuffle with the
// position-7 influences first, gives slots 8 and 9.
void AddPlayerAllySupport(BattleMemberRecord* record, int32_t land);
// AddPlayerAllySupport, only while the player's influence holds the land
// or is the first whose front aims at it.
void AddAttackerSupport(BattleMemberRecord* record, int32_t land);
// AddPlayerAllySupport with the narrower reach: a neighbour of the land,
// or a position-7 ruler standing on it or next to it.
void PickAllyInfluenceMembers(BattleMemberRecord* record, int32_t land);
// One influence related to the land holder's influence (not the player's,
// nor related to it) that holds a neighbour of the land, drawn after a
// shuffle, gives slots 8 and 9.
void PickEnemyAllyMembers(BattleMemberRecord* record, int32_t land);
