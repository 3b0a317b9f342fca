#pragma once
// The changes that move officers between influences and remove
// influences, keeping the realm's cross-references consistent: an
// influence's two posts and five lord slots, the lands' holders, the
// officers' links (the officer each follows) and the lord table.
//
// Sections: the lord table, capitals, followers, joining and leaving,
// influences, the player's circle, the month record.
//
// None refuses loudly: an officer outside 0..2102 or without a person, an
// influence outside 0..39 or a missing table makes a change do nothing.
// The shared generator is stepped only where a step says so.
//
// Threads: the thread that steps the realm.

#include <cstdint>

#include "game/data/state/realm_officer_slots.h"

struct MonthStatisticsRecord;

// ------------------------------------------------------------ the lord table
// The realm's 20 lord posts (the follower posts): officers that lead
// followers of their own (position 4) stand here besides their
// influence's lord slots. They are the realm officer slots of the game
// state, the table the scenario start fills and the realm save keeps, so a
// post these rules change is the post the save and the next start see.
inline constexpr int32_t kLordTableEntries = kRealmOfficerSlotCount;
using LordTableEntry = RealmOfficerSlot;
// Entry 0..19; null for another index and while the slots do not exist.
LordTableEntry* GetLordTableEntry(int32_t entry);
// Every entry free (officer -1, its word 0); nothing without the slots.
void ClearLordTable();
// Every entry that holds `officer` free; nothing without the slots.
void LeaveLordPosts(int32_t officer);

// ------------------------------------------------------------------ capitals
// The officers of one influence move from land `from` to land `to` (both
// 0..23, different): only when `to` is held by an officer of the same
// influence (0..39) as `from`'s holder, and that holder is the ruler or is
// not based in `to`. `to` then goes to the influence's ruler and every
// officer of the influence in play standing in `from` moves to `to`. True
// when the move was made; false, with nothing changed, otherwise.
bool MoveOfficersBetweenLands(int32_t from, int32_t to);

// ----------------------------------------------------------------- followers
// Officer L's followers go to L's own leader P: each officer whose link is
// L follows P (when P is an officer or -1) and, with a person, moves to
// P's land when that is 0..23; the first lord slot of any influence that
// holds L is freed; every land L holds goes to P when P is an officer;
// every lord-table entry of L is freed. Nothing for an L without a person
// or without an influence.
void ReassignOfficerFollowers(int32_t officer);

// ------------------------------------------------------- joining and leaving
// Moves an officer with a person into `influence` (0..39): the player's
// pending choices cleared when it is the player; its old post vacated (a
// post of position 2 or 3 freed, a lord's followers handed on); position
// `position`, or for -1 position 8 in a vagabond band and 6 elsewhere; the
// ruler's land; the ruler as its link (-1 for the ruler himself); counters
// A and B 0; the player's own purse added to the influence's; its own
// purse 0.
void ChangeOfficerInfluence(int32_t officer, int32_t influence, int32_t position);
// Makes an officer with a person one without influence: pending choices
// cleared for the player; its post vacated; one draw of the shared
// generator sends it to land draw mod 24; position 9, no influence, no
// link, counters A and B 0. The player takes trunc(each resource of the
// old influence's purse x parameter 171 / 1000 x 0.01) into his own purse.
void ReleaseOfficerFromInfluence(int32_t officer);

// ---------------------------------------------------------------- influences
// Resets the record (officer words -1, name id -1, purse and campaign
// cleared, relations 0), clears every influence's relation entry
// towards it, then releases every officer with a person that still
// belongs to it.
void DestroyInfluence(int32_t influence);
// Makes room for a new influence: among influences 0..29 that lead a
// vagabond band (ruler with a person in position 7) and are not the
// player's, one is chosen (shuffled, then ordered by ruler group: rulers
// outside 0..99 and 850..2049 first, then 850..2049, then 0..99; then by
// officers in play, fewest first, which decides) and disbanded: its
// officers released, the influence destroyed. Nothing when none is
// eligible.
void PickRandomEligibleInfluence();
// Influence I (0..39) founded afresh in land 0..23 by the first `count`
// (0..60) officers of `officers`: an I in use first loses every officer in
// play (no position, influence, land or leader; still in play) and is
// reset. When the first listed officer R is an officer, I is set up for
// him: colour index from the free colours (-1 when none), its style, name
// id -1, size class 1, R its ruler; R takes the land, position 7, I and no
// leader; every further listed officer (each 0..2102, others and R listed
// again passed over) takes the land, position 8, I and R as leader.
// Officers without a person keep their fields. Returns I; -1, with nothing
// changed, for an influence or land out of range, a count outside 0..60 or
// a null list with a count.
int32_t FoundInfluenceInLand(const int32_t* officers, int32_t influence, int32_t land, int32_t count);
// FoundInfluenceInLand of the ten `officers` (-1 for an empty place) in
// the last of influences 0..29 without a ruler; -1 when none is free.
int32_t FoundInfluenceInLastFreeSlot(int32_t land, const int32_t* officers);
// Influence a into influence b: a's purse added into b's, a's officers in
// play (at most 60) moved to b with the default position, a destroyed.
// Nothing for a equal to b.
void MergeInfluence(int32_t a, int32_t b);
// Cuts influence I back to 60 officers in play: when it has more, the
// candidates are its officers but the player and the player's circle (for
// the player's influence) and those of positions 0..4 and 7; shuffled,
// then ordered highest first by position, ties by counters A + B, then by
// group; the first (count - 60) of them, at most all, leave their
// influence.
void TrimInfluenceMembers(int32_t influence);
// The officer's group in the realm's member orders: 0 for officers 0..99,
// 1 for the edit officers 850..2049, 2 for all others.
int32_t GetOfficerGroupRank(int32_t officer);
// The merge sorts' ascending orders (list_sort.h) by group and by position.
bool OfficerGroupAfter(const int32_t* left, const int32_t* right);
bool OfficerPositionAfter(const int32_t* left, const int32_t* right);
// Ascending by merit, the sum of the two merit counters (counters A and
// B): true when both officers have a person and the left one's sum is the
// greater, so the least merit comes first.
bool CompareOfficerMeritAbove(const int32_t* left, const int32_t* right);
// Clears the influence's campaign: turn and counter 0, leader and members
// -1, troops 0, both lands -1, the two bytes after them 0.
void ClearInfluenceCampaign(int32_t influence);

// --------------------------------------------------------- the player's circle
// For the player's influence (the player in play, influence 0..39): the
// second officer, officer 1700 and each partner, when in play and not in
// it, are released from another influence first, then moved into it
// (ChangeOfficerInfluence with -1). Returns how many circle members were
// in play; 0 without the player's influence.
int32_t GatherPlayerHousehold();

// ------------------------------------------------------------ the month record
// Resets the month statistics record (ResetMonthRecord; the position change
// stays) and refills it: every influence's income, then every officer in
// play in index order entered into its influence's list with its position,
// or appended to the free officers without influence.
void RebuildMonthRecord(MonthStatisticsRecord* record);

// ---------------------------------------------------- the commands' changes
// A new influence ruled by `officer` (CreateForce), a vagabond band
// disbanded first when no record is free. -1 for an officer outside
// 0..2102, without the influence table or when no record can be had.
int32_t CreateInfluenceForOfficer(int32_t officer);
// Takes an officer out of the realm (death or departure): out of the
// player's companion list, state 2, its post vacated; with a person no
// influence; no leader and no land either way. Nothing outside 0..2102.
void RemoveOfficerFromPlay(int32_t officer);
// Land 0..23 goes to the officer (positions 0, 1 and 4) or to its leader
// (2, 3, 5, 6): development 0, parameter 81 added to its order value, and
// every campaign aimed at it cleared. Nothing when the present holder is
// based in the land, for positions above 6 or without a receiver.
void GrantLandToOfficer(int32_t officer, int32_t land);
