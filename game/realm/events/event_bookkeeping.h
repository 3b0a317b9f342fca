#pragma once
// The residence's bookkeeping around the player's life: the status summary
// the life-title conditions read, the end of a strategy event booked into
// the player record (counters, history entries, achievements), the
// residence message that fits the player's position, and the start values
// kept in the player record.
//
// Sections: the status summary, the end of an event, the position
// message, the start values.
//
// Counters the end of an event raises, in the player record's statistics
// (realm_player_record.h): events 3..11 title counter e; events 267..272
// title counters 67..72, event 404 counter 73 and event 470 counter 74;
// events 20 and 107..113 counter 75; events 14 and 15, when they end at
// step 1, counter 76. Every counter stops at 999. The title words (the
// pair counters among them, which count the player's battles) are not
// touched.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct LifeTitleContext;

// ---------------------------------------------------------- the status summary
// Words 2, 3 and 5..7 of the summary the residence keeps for the titles:
// the officers in play other than the player's with a friendship above 7
// (word 2) and below 2 (word 3); the used influences whose campaign is
// under way (its flag raised and its month at most the month counter) and
// starts from or targets a land of the player's influence (word 5); the
// lands of the player's influence whose order value is above 9 (word 6)
// and -11 or below (word 7). Then the player's month counts: the first is
// reset unless the band of the player officer's virtue is 2, the second
// unless the player is without influence (position 9); without a player
// officer only the second. Null changes nothing.
void UpdateLifeTitleSummary(LifeTitleContext* summary);

// ------------------------------------------------------------ the end of an event
// Books the end of event `eventId` that ended at `finalStep` (the step
// number at which the run ended):
// - the counters above; events 4..6 ending at step 1 raise summary flag B,
//   events 8..10 flag A, in the process-wide summary (GetLifeTitleContext);
// - history: events 3..10 at step 1 an officer event of the ruler of the
//   player's influence (position -1); event 19 at step 1 and event 563 a
//   pair-record entry of the last partner slot in use; events 20 and
//   107..113 at step 3, 448 and 491..497 at step 0, and 561 and 564..570
//   at any step single record 1 with the second officer; event 21 single
//   record 2 with the name of officer 1700; each stamped with the month
//   counter;
// - achievements: events 36..52 flag 42; events 271 and 272 flag 29 once
//   both have been counted.
// Other events change nothing. Without the realm player record only the
// achievements are reported.
void RecordEventOutcome(int32_t eventId, int32_t finalStep);

// ------------------------------------------------------------ the position message
// The residence message of the player's position and the presentation's
// sub-kind k (0..4, 0 above 4): rows by position 0-1, 2-4, 5 or 6 whose
// leader is no lord, 5 under a lord (a leader at position 4), 6 under a
// lord, 7-8 and 9; row 255 without a player officer. Its eight actors are
// resolved with no named officer and the message shown at once
// (storeEventMessage) or queued (queueEventMessage). Returns the row.
int32_t ShowPositionMessage(bool atOnce);
// The row alone, for position 0..9 (another position reads as no player
// officer), whether the player's leader is a lord, and sub-kind k.
int32_t GetPositionMessageRow(int32_t position, bool leaderIsLord, int32_t k);

// ------------------------------------------------------------ the start values
// Byte n (0..99) of the player record's start-value block divided by 10;
// 0 above 99, below 0 and without the record.
float GetStartValueTenth(int32_t n);
