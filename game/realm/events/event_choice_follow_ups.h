#pragma once
// What a strategy event decides for the realm once the player has answered
// one of its choices: an officer becomes the player's second officer or is
// remembered as a refused companion, officers and whole influences change
// sides, a new influence is founded, a ruler is overthrown, money,
// counters, levels and relations change. RunChoiceFollowUp
// (strategy_event_actions.h) chooses the follow-up by the action's key.
//
// Sections: the key table, the companion family, the follow-ups.
//
// Officer slot 0 of the event state is the main officer, slot 1 the
// second, slots 2..7 further companions, slot 10 a land; the event's first
// amount word is its gold amount, the second its counter amount. The
// player is the realm player record's officer, the player's influence
// that officer's. A follow-up whose officer is outside 0..2102 does
// nothing; every counter stays within its range.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

// ---------------------------------------------------------------- the key table
using EventFollowUp = void (*)(StrategyEventContext* context, int32_t answer);
// The follow-up of a choice key; null for a key without a row.
EventFollowUp FindChoiceFollowUp(int32_t key);

// ---------------------------------------------------------- the companion family
// The outcomes of the companion events, each on officer a and doing nothing
// unless a is 0..2102 and the influences it names are 0..39; each then
// cuts the receiving influence back to its limit, keeping a.
// A new influence for the player (position 7); a joins it, or, when a
// serves an influence with a ruler, that whole influence moves over and is
// destroyed.
void FoundInfluenceWithOfficer(int32_t a);
// The player joins a's influence.
void PlayerEntersInfluenceOf(int32_t a);
// a joins the player's influence.
void RecruitOfficerToPlayer(int32_t a);
// The player's influence merged into a's, when its ruler leads a band
// (position 7).
void MergePlayerInfluenceIntoOfficer(int32_t a);
// a's influence merged into the player's, when a's ruler leads a band.
void MergeOfficerInfluenceIntoPlayer(int32_t a);
// a's influence absorbed into the player's with its ruler taking a post,
// and the reverse.
void InfluenceJoinsPlayer(int32_t a);
void PlayerInfluenceJoins(int32_t a);
// a joins the player's influence, or the player joins a's; one who rules
// (position 0 or 1) first hands its influence on to a successor and joins
// with position 5. Then the player's circle follows the player and the
// player's influence is cut back to its limit. Nothing unless both serve
// an influence, and nothing when they serve the same one.
void OfficerJoinsPlayerInfluence(int32_t a);
void PlayerJoinsInfluenceOf(int32_t a);

// ----------------------------------------------------------------- the follow-ups
// With the first answer slot 0 becomes the player's second officer (the
// companion list emptied and stamped with the month); with the second it
// is added to the companion list, the oldest entry dropped when all eight
// are taken.
void AnswerCompanionOffer(StrategyEventContext* context, int32_t answer);
// The player's influence's front cleared.
void CancelPlayerInfluenceFront(StrategyEventContext* context, int32_t answer);
// Slot 1 joins the player's influence with position 6.
void TakeSecondOfficerIntoPlayerInfluence(StrategyEventContext* context, int32_t answer);
// The friendship (rank byte) of slots 0 and 1, each when it names an
// officer, one step up (RaiseFriendshipStep): 0..7 rise by 2, 8 or 9 give 9.
void PairFriendshipUpRunner(StrategyEventContext* context, int32_t answer);
// Slot 0's friendship (rank byte) becomes parameter row 109 when that is
// 1..10.
void SetFriendshipFromParameter(StrategyEventContext* context, int32_t answer);
// Officer 1700 leaves (state 3): achievement flag 16, and the residence's
// retirement count rises.
void RetireOfficer1700(StrategyEventContext* context, int32_t answer);
// Amount 1 of the player's purse grows by the gold amount, within
// 0..999,999.
void PayGoldToPlayerSecondAmount(StrategyEventContext* context, int32_t answer);
// The player's gold, then amounts 1 and 2 of the player's purse (within
// 0..999,999) grow by the gold amount; slot 0's counter B and its sum by
// the counter amount.
void PayEventRewards(StrategyEventContext* context, int32_t answer);
// With the first answer slot 1 joins the player's influence and slot 0's
// counter B becomes parameter row 62 (when 0..999,999).
void AcceptOfficerForCounter(StrategyEventContext* context, int32_t answer);
// Slot 1 leaves its influence; slot 1 joins the event's target influence.
void ReleaseSecondOfficer(StrategyEventContext* context, int32_t answer);
void MoveSecondOfficerToTargetInfluence(StrategyEventContext* context, int32_t answer);
// Slot 1's influence and the player's become allies (relation values both
// ways parameter row 6), fronts aimed at each other cleared, and slot 0
// earns parameter row 64 in counter B.
void AllyWithPlayerInfluence(StrategyEventContext* context, int32_t answer);
// Command definition row 14 applied to slot 0's influence: every land's
// order value, slot 0's band value, amounts 0 and 2 of the purse paid.
void ApplyInfluenceEffectRow14(StrategyEventContext* context, int32_t answer);
// Row 24 applied to the land of slot 10: its order value, slot 0's band
// value, amount 0 of slot 0's influence's purse paid.
void ApplyLandEffectRow24(StrategyEventContext* context, int32_t answer);
// Slot 0 overthrows slot 1: a new influence of position 1 takes over every
// officer but slot 1 and every land of slot 1's influence, which is
// destroyed; slot 1 is taken out of play when the calendar's flag bit 0 is
// set; slot 0's band value gains row 46's band gain.
void UsurpInfluence(StrategyEventContext* context, int32_t answer);
// Slot 0 founds a new influence of position 1 on its land with the
// officers of slot 1's influence standing there; the two influences' second
// relation byte becomes parameter row 122; slot 0 gains row 53's band gain.
void SplitOffLandInfluence(StrategyEventContext* context, int32_t answer);
// Slot 0 rises against slot 1: a new influence of position 7 on slot 0's
// land with the companions of slots 2..7 (position 8, up to the first
// empty slot), slot 0's band value gains row 46's band gain and its level
// parameter row 213 (within 1..10); the new influence takes its head-count
// share of amount 1 of the influence slot 0 left; then the battle between
// slot 0 and slot 1 is prepared.
void RebelWithBattle(StrategyEventContext* context, int32_t answer);
// Slot 0 founds a new influence (position 7) and slot 1 joins it.
void FoundInfluenceForPair(StrategyEventContext* context, int32_t answer);
// Slot 0 takes the land of slot 10 (its order value falls by 50, not below
// -30, when slot 0's band value is more than 100 below the band value of
// the ruler the land served), becomes position 1, and its followers in play
// position 6.
void GrantLandToMainOfficer(StrategyEventContext* context, int32_t answer);
// Slot 0's influence annexes slot 1's; slot 0 earns parameter row 64 in
// counter B.
void AnnexInfluenceOfSecondOfficer(StrategyEventContext* context, int32_t answer);
