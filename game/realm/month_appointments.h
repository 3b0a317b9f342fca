#pragma once
// The month's appointments: every influence fills its vacant posts from the
// officers its month statistics rate best: the ruler's succession by the
// player, position 2, position 3, land lords (position 4) and the promotion
// from 6 to 5. Asked in checking mode the same rules tell the residence
// which appointment awaits the player. Beside them the changes they make
// through: an officer detached from its post, an officer made a land's
// leader, the follower posts and the player's companion list.
//
// Sections: sort order, appointment rules, the month's run, changes.
//
// Every appointment rule takes the same three switches: `playerSide`
// (false: every influence but the player's; true: only the player's),
// `checkOnly` (true when the player would be appointed; nothing changes)
// and `skipPlayer` (a best candidate that is the player's officer leaves
// the influence without an appointment). Merits and thresholds compare as
// unsigned numbers; thresholds are realm parameter rows 34..38.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct InfluenceMeritList;
struct MonthMeritEntry;
struct MonthStatisticsRecord;
struct SortRecord32;

inline constexpr int32_t kParamSuccessionMerit = 34;
inline constexpr int32_t kParamPosition2Merit = 35;
inline constexpr int32_t kParamPosition3Merit = 36;
inline constexpr int32_t kParamLandLordMerit = 37;

// ----------------------------------------------------------------- sort order
// Whether entry `left` goes after entry `right` (the shared record merge's
// order): by the key, highest first; equal keys by the tie key, highest
// first; then the player's officer first; otherwise one draw (mod 50)
// whose non-zero value puts `left` after. An entry without an officer goes
// last.
bool CompareEntriesByScoreSum(const SortRecord32* left, const SortRecord32* right);
bool CompareEntriesByScoreA(const SortRecord32* left, const SortRecord32* right);
bool CompareEntriesByScoreB(const SortRecord32* left, const SortRecord32* right);

// ---------------------------------------------------------- appointment rules
bool TryPlayerSuccession(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer);
bool AppointPosition2(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer);
bool AppointPosition3(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer);
bool AppointLandLord(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer);
// The promotion from 6 to 5 (PromoteByMerit) in the same form.
bool PromotePosition6Officers(MonthStatisticsRecord* record, bool playerSide, bool checkOnly, bool skipPlayer);

// ------------------------------------------------------------ the month's run
// The five rules in order: succession, position 2, position 3, land lord,
// promotion. `out` (old position, new position, ruler) takes the player's
// change: the stored one when the record has one recorded, else the one of
// this run, which is then stored. A new position 0..9 that differs from
// the old one under a ruler writes an officer event. True when a rule
// appointed someone.
bool RunMonthAppointments(MonthStatisticsRecord* record, int32_t out[3], bool playerSide, bool skipPlayer);
// The first of the five rules (1..5) that would appoint the player in the
// player's influence; -1 none.
int32_t FindPlayerAppointment(MonthStatisticsRecord* record);

// -------------------------------------------------------------------- changes
// The officer leaves the block's post words (the head, the two post
// holders, the lord slots; the first match only), follows the influence's
// ruler and stands in the ruler's land; a lord (position 4) hands its
// followers on, becomes position 5 and the block counts one lord fewer.
void DetachOfficerFromPost(int32_t officer, InfluenceMeritList* block);
// The first of the 20 follower posts without an officer; -1 when all are
// used.
int32_t FindFreeFollowerPost();
// Makes officer o a leader (position 4) of its influence on land `land`
// (-1: a land drawn among the ruler's own but his capital) held by the
// ruler; with `takeFollowers` it takes followers of the ruler's. Nothing
// when the influence holds fewer than two lands, no follower post is free
// or no land fits.
void MakeOfficerLeader(int32_t officer, int32_t land, bool takeFollowers);
// The officer taken out of the player's companion list, the gap closed.
void RemoveFromCompanionList(int32_t officer);
