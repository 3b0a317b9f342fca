#pragma once
// The life-title conditions: whether the player's officer has met the
// condition of a life title, from the realm player record's title record,
// the per-turn title context, the calendar's completed-request tallies and
// the player's officer, influence and purse.
//
// Sections: the title context, the conditions, the turn's search.
//
// The status summary of the titles is the context's first eight words:
// the residence's month report (UpdatePlayerMonthRecord) and the counts of
// UpdateLifeTitleSummary (event_bookkeeping.h).
//
// The title record lives in the realm player record's statistics: the 100
// title counters (counters), the earned-title set (flags), the two virtue
// words (scores) and the 18 title words after them (pairCounters 0..1,
// sums 2..7, bestFive 8..12, tallies 13..14, limited 15..17).
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct RealmPlayerStatistics;

inline constexpr int32_t kLifeTitleCount = 256;
// What the turn's search answers when no title is earned.
inline constexpr int32_t kNoLifeTitle = kLifeTitleCount;
inline constexpr int32_t kLifeTitleConditionCount = 41;
inline constexpr int32_t kTitleWordCount = 18;
inline constexpr int32_t kLifeTitleContextBits = 40;

// ------------------------------------------------------------ the title context

// Word 0 holds four flag bytes (0: a battle result was recorded this turn,
// 1: it ended with result kind 7, 2 and 3: two result flags); word 1 the
// recorded battle's duration; words 2..7 counts of the turn (friendships
// above 7 and below 2, the yearly virtue change, due campaigns touching
// the player's lands, lands of value above 9 and of -11 or below); words 8
// and 9 forty flags.
struct LifeTitleContext {
  uint32_t words[10];
};
static_assert(sizeof(LifeTitleContext) == 40);

// The process-wide context that the residence fills each turn.
LifeTitleContext* GetLifeTitleContext();
// All ten words 0.
void ClearLifeTitleContext(LifeTitleContext* context);
// Bit n (0..39) of words 8 and 9; other n change nothing.
void SetLifeTitleContextBit(LifeTitleContext* context, int32_t n);
// true: flag byte 3 of word 0 := 1; false: flag byte 2 := 1.
void SetLifeTitleContextFlag(LifeTitleContext* context, bool flag);

// --------------------------------------------------------------- the conditions

// Title word n (0..17) of the title record; 0 for another n.
int32_t GetTitleWord(const RealmPlayerStatistics* statistics, int32_t n);

// Whether title t (0..255) is newly earned: the realm player record and
// the player's officer exist, t is not earned yet, the player's position
// (0..9) is in the title's position mask and its condition (0..40) holds
// for the title's two parameters. False otherwise, and without the
// life-title table.
bool IsLifeTitleConditionMet(int32_t title, const LifeTitleContext* context);

// ------------------------------------------------------------ the turn's search

// The first title 0..255 (in order) that IsLifeTitleConditionMet finds
// with `summary`; -1 when there is none, without a player officer and for
// a null summary.
int32_t FindNextLifeTitle(const LifeTitleContext* summary);
// FindNextLifeTitle with the process-wide context; kNoLifeTitle when there
// is none.
int32_t EvaluateTurnLifeTitle();
