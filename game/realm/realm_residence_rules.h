#pragma once
// Small rules the residence's turn and the computer influences' monthly
// step run over the realm records: promotion by merit, the computer's land
// policies and the collection of its land candidates, the virtue bands, and
// a few accessors and the turn record.
//
// Sections: promotion by merit, land policies, land candidates, virtue
// bands, accessors, the turn record.
//
// Tuning values come from the game parameter file (file 47) as
// trunc(entry / 1000); without the file they read 0. Every routine returns
// without a change for an officer outside 0..2102, a land outside 0..23, an
// influence outside 0..39 or a missing record.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/officer_record.h"

// Parameter entries the rules read.
inline constexpr int32_t kParamPromotionMerit = 38;
inline constexpr int32_t kParamLandCounterCandidate = 151;
inline constexpr int32_t kParamLandUpkeepRate = 161;
inline constexpr int32_t kParamPlunderYield = 217;
inline constexpr int32_t kParamTaxYield = 218;

// ------------------------------------------------------ promotion by merit
// One entry of an influence's merit list as the month's statistics gather
// it; 32 bytes so that the list sorts with the shared record merge.
struct MonthMeritEntry {
  int32_t officer;
  int32_t position;  // the new position an appointment writes back; -1 none
  uint32_t meritA;
  uint32_t meritB;
  uint8_t promoted;  // the entry's officer was appointed or promoted
  uint8_t reserved[3];
  uint32_t tieKey;   // orders equal merits, highest first
  int32_t standing;  // the month's standing; -75 and below counts as poor
  int32_t spare;
};
static_assert(sizeof(MonthMeritEntry) == 32);

inline constexpr int32_t kMonthMeritEntries = 60;
inline constexpr int32_t kMonthStatisticsInfluences = 40;

inline constexpr int32_t kMonthLordSlots = 5;

struct InfluenceMeritList {
  MonthMeritEntry entries[kMonthMeritEntries];
  int32_t count;  // 0..60; a larger count is read as 60
  // The influence's posts as the month found them (officers, -1 none); the
  // appointments keep them up to date.
  int32_t headOfficer;
  int32_t position3Holder;
  int32_t position2Holder;
  int32_t lordSlots[kMonthLordSlots];
  int32_t lordCount;
};

// The entries a list holds: its count read as 0..60.
inline int32_t MonthMeritEntryCount(const InfluenceMeritList& block) {
  if (block.count < 0) return 0;
  return block.count > kMonthMeritEntries ? kMonthMeritEntries : block.count;
}

// The month's statistics: one merit list per influence, and the player's
// position change of the month (old position, new position, the ruler; -1
// none) once recorded. The turn start fills it; the promotion and
// appointment steps read and mark it.
struct MonthStatisticsRecord {
  InfluenceMeritList influences[kMonthStatisticsInfluences];
  int32_t positionChange[3];
  uint8_t positionChangeRecorded;
  // Every influence's income of the month, in purse order.
  CounterBlock incomes[kMonthStatisticsInfluences];
  // The officers in play without influence, in index order; -1 after the
  // count.
  int32_t freeOfficers[kOfficerCount];
  int32_t freeOfficerCount;
};

// The realm's one month statistics record, made on first use with every
// list empty, every post and the position change -1 and nothing recorded.
MonthStatisticsRecord* GetMonthStatisticsRecord();
// Incomes 0, every merit list empty with its posts -1 and no lords, the
// free-officer list empty. The position change is kept.
void ResetMonthRecord(MonthStatisticsRecord* record);
// The record as GetMonthStatisticsRecord first makes it: ResetMonthRecord
// and the position change -1, nothing recorded.
void ClearMonthStatistics(MonthStatisticsRecord* record);
// Enters the officer (0..2102) into influence `influence`'s (0..39) list:
// as an entry with no new position and no merit while fewer than 60 are
// listed, and by `position` into the posts: 0 or 1 the head, 2 and 3 their
// holders, 4 the next free lord slot while fewer than five are counted.
void AddOfficerToBlock(MonthStatisticsRecord* record, int32_t influence, int32_t officer, int32_t position);

// Promotes rank-and-file officers of the lists' influences: only the
// player's influence when `ownInfluence` is set, every other influence when
// it is clear, and only influences whose ruler is an officer. Each list is
// sorted by the sum of its two merit words, highest first; the walk stops
// at the first entry whose sum is below the promotion merit. An officer in
// play with position 6 there becomes position 5 (officer and entry), and
// the entry is marked promoted. `sparePlayer` skips the player's entry.
// `checkOnly` writes nothing and looks only at the player's entry: true
// when the player would be promoted. Otherwise true when someone was.
bool PromoteByMerit(MonthStatisticsRecord* statistics, bool ownInfluence, bool checkOnly, bool sparePlayer);

// ----------------------------------------------------------- land policies
// For an officer in play of an influence 0..39: the influence's first fund
// amount becomes 0.
void ClearDebtFunds(int32_t officer);
// The land's holder influence pays upkeep from its third fund amount: the
// upkeep rate times min(development counter, 5), and the counter falls by
// that min.
void LandUpkeepFromCounter(int32_t land);
// The holder influence spends 2,000 of its first amount; the land's value
// rises by 20 while below 10, else it becomes 29.
void InvestInLand(int32_t land);
// The holder influence's second amount gains twice the tax yield; the
// land's value falls by 20, not below -30.
void TaxLandHeavily(int32_t land);
// The holder influence's second amount gains the tax yield.
void TaxLand(int32_t land);
// The holder influence's first and third amounts gain the plunder yield;
// the land's value falls by 20, not below -30.
void PlunderLand(int32_t land);

// --------------------------------------------------------- land candidates
inline constexpr int32_t kLandCandidateCapacity = 24;

// The lands a computer influence examined this month, in order, and the
// three it picked: a land to build on, the weakest land (value -11 or
// below) and the land whose development counter stands highest.
struct LandCandidateRecord {
  int32_t lands[kLandCandidateCapacity];
  int32_t count;
  int32_t build;
  int32_t weakest;
  int32_t counter;
};

// Count 0 and all three picks -1.
void InitLandCandidateRecord(LandCandidateRecord* record);
// Appends the land (while fewer than 24 are listed) and weighs it for the
// three picks. Build: one of its first min(facility count, 2) facility
// slots is empty; with a pick already made, one draw of the shared
// generator keeps the old pick when (draw mod 100) is 50 or more. Weakest:
// value -11 or below and lower than the pick's. Counter: the development
// counter reaches the candidate entry and is higher than the pick's.
void CollectLandCandidate(LandCandidateRecord* record, int32_t land);

// ------------------------------------------------------------ virtue bands
// The first band 0..4 whose lower bound (threshold A) is at most the value
// and whose upper bound (threshold B) is at least it; 2 when none holds it
// or without the threshold table.
int32_t ClassifyByThresholds5(int32_t value);
// The band of the officer's virtue (its signed score word); 2 for an
// officer outside 0..2102.
int32_t GetOfficerValueBand(int32_t officer);

// --------------------------------------------------------------- accessors
// The player officer's record; null without the realm player record or for
// a player officer outside 0..2102.
OfficerRecord* GetPlayerRealmOfficer();
// The player's strategic plan has run out: the player officer holds a
// position 0..6 in an influence 0..39 and the plan's term word is 0.
bool IsCouncilDue();
// For an officer of position 4: the first land 0..23 he holds; -1
// otherwise.
int32_t GetHeldLandOfGovernor(int32_t officer);

// ---------------------------------------------------------- the turn record
// One per realm game, created on first use from the program heap and
// cleared. The month close keeps the player's income and funds before it.
// Its first eight bytes are not written: the battle-outcome step keeps its
// once-per-turn mark, outcome 7 and the shortfall in the life titles'
// context, where the titles read them (ClearTurnBattleResult).
struct ResidenceTurnRecord {
  uint8_t outcomeRecorded;
  uint8_t outcome7Seen;
  uint8_t reserved[2];
  int32_t shortfall;
  CounterBlock income;
  CounterBlock fundsBefore;
};

// Creates the record when it does not exist; false when the heap has no
// room.
bool AllocTurnRecord();
// The record, null before AllocTurnRecord.
ResidenceTurnRecord* GetTurnRecord();
// Frees it at the end of the realm game.
void ReleaseTurnRecord();

// What the battle the player fought in this turn left for the residence:
// its outcome kind (-1 none), whether and how the player took part (0 in
// person, 2 in support), and two words of the result (a value and the mark
// it was measured against). The battle's result screen writes it; the
// residence records it when it resumes and clears it at the turn's end.
struct TurnBattleResult {
  int32_t outcome = -1;
  uint8_t participation = 0;
  int32_t value = 0;
  int32_t mark = 0;
};
// The process-wide record.
TurnBattleResult* GetTurnBattleResult();
