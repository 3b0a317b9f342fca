#pragma once
// The offers of service to the player: the ruler of another influence
// offers the player a post. Events 10, 9, 8 and 7 come to a player serving
// in one of the two lowest posts (positions 5 and 6), events 6, 5, 4 and 3
// to a player without a post (position 9); which one comes depends on the
// player's merit counters, on the rulers' friendship with the player and
// on the room the ruler's influence has: a vacant strategist or marshal
// post, or a vacant lord slot in an influence of two lands or more. Each
// draws only through the shuffle of its candidates and writes slot 0, the
// ruler who makes the offer.
//
// Also here: the list filters of these offers and the two officer sorts
// the joining, proposal and war events share.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

// ---------------------------------------------------------------- filters
// Lists and counts as in strategy_event_rules.h: input order kept, output
// may be the input. Officers whose influence byte is outside 0..39 never
// pass.

// The influence's strategist post (position 3) word is -1.
void FilterOfficersOfInfluenceWithoutStrategist(int32_t* out, int32_t* outCount, const int32_t* in,
                                                int32_t count);
// The influence's marshal post (position 2) word is -1.
void FilterOfficersOfInfluenceWithoutMarshal(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
// One of the influence's five lord slots is -1.
void FilterOfficersOfInfluenceWithFreePost(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
// The officer holds at least two of the 24 lands (any influence byte).
void FilterOfficersHoldingTwoLands(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
// The friendship equals the highest among the listed officers of the same
// influence (starting at 1), ties included.
void FilterOfficersTopFriendshipPerInfluence(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);

// ------------------------------------------------------------------ sorts
// In place over the whole list with the shared merge (MergeSortIds,
// ascending), so equal members end where that merge puts them; a list of
// fewer than two members is left as it is, a count above 2,103 reads as
// 2,103.
// Members outside 0..2102 read as virtue 0 and friendship 0.
void SortOfficersByVirtueAscending(int32_t* list, int32_t count);
void SortOfficersByFriendshipDescending(int32_t* list, int32_t count);

// --------------------------------------------------------------- handlers
// A player in position 5 or 6: a strategist post (10), a marshal post (9),
// a lord's post (8), or service by an officer of position 2..5 (7).
void HandleStrategyEvent10(StrategyEventContext* context);
void HandleStrategyEvent9(StrategyEventContext* context);
void HandleStrategyEvent8(StrategyEventContext* context);
void HandleStrategyEvent7(StrategyEventContext* context);
// A player without a post: the same three posts (6, 5, 4), and service
// without a merit test (3).
void HandleStrategyEvent6(StrategyEventContext* context);
void HandleStrategyEvent5(StrategyEventContext* context);
void HandleStrategyEvent4(StrategyEventContext* context);
void HandleStrategyEvent3(StrategyEventContext* context);
