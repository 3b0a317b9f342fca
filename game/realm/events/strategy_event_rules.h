#pragma once
// The steps the strategy-event handlers share: the offer with the
// way-of-life bonus, the pick of an officer whose way of life favours an
// event, and the list filters and small accessors that go with them.
//
// Sections: the offer, the favouring pick, officer lists, lands, small
// accessors.
//
// Lists are arrays of indices with a count. Every filter keeps the input
// order and writes at most as many entries as its input has; the output
// may be the input itself. A negative input count reads as 0. Officers
// outside 0..2102 never pass an officer filter. Draws step the shared
// generator (engine/core/shared_random.h), one step per draw, and a pick
// from one member draws nothing.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct StrategyEventContext;

// ------------------------------------------------------------------ the offer

// Offers event `id` for the turn. The shared message window's state and
// the context's genericMode are cleared first; with `force` the play state
// and the event state are reset and the event is marked forced. The
// priority is the event's definition priority plus, for a way of life
// 0..99, the bonus of the first of its ten (event, bonus) pairs that names
// `id`. Taken (true) when forced or when the priority beats the best one so
// far as unsigned 32-bit numbers: the best priority and the pending event
// are then `id`'s, and the caller writes its slots. An id outside 0..575
// is refused (a forced refusal still leaves the state reset).
bool OfferStrategyEvent(int32_t wayOfLife, StrategyEventContext* context, int32_t id, bool force);
// The same offer at a priority the caller has worked out, for the events
// whose bonus follows a rule of their own.
bool OfferStrategyEventAtPriority(StrategyEventContext* context, int32_t id, int32_t priority, bool force);

// --------------------------------------------------------- the favouring pick

// The members of `list` whose way of life (0..99) has a pair naming event
// `id`, in list order; their count. 0 for an id outside 0..575.
int32_t ListOfficersFavouringEvent(int32_t* out, int32_t id, const int32_t* list, int32_t count);
// One of those members: the only one without a draw, else the one at draw
// mod their count; -1 when there is none or `id` is outside 0..575.
int32_t PickOfficerFavouringEvent(int32_t id, const int32_t* list, int32_t count);

// -------------------------------------------------------------- officer lists

// The rulers of influences 0..39 that are not vagabond bands.
void FilterNonVagavondRulers(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
// Virtue band (GetOfficerValueBand) at most / at least `band`. For a band of
// 5 or more (signed) nothing is written, not even the count.
void FilterOfficersByVirtueBandAtMost(int32_t* out, int32_t* outCount, int32_t band, const int32_t* in,
                                      int32_t count);
void FilterOfficersByVirtueBandAtLeast(int32_t* out, int32_t* outCount, int32_t band, const int32_t* in,
                                       int32_t count);
// Virtue below 0; virtue at least `virtue` (both as signed 16-bit values).
void FilterOfficersWithNegativeVirtue(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count);
void FilterOfficersByVirtueAtLeast(int32_t* out, int32_t* outCount, int32_t virtue, const int32_t* in,
                                   int32_t count);
// Friendship byte below the low byte of `friendship` (unsigned).
void FilterOfficersByFriendshipBelow(int32_t* out, int32_t* outCount, int32_t friendship, const int32_t* in,
                                     int32_t count);
// Gender 0 keeps the officers of gender 1; any other gender keeps those of
// gender 0.
void FilterOfficersOfOppositeGender(int32_t* out, int32_t* outCount, int32_t gender, const int32_t* in,
                                    int32_t count);

// The active officers (ListActiveOfficers) narrowed by one filter; `out`
// needs room for every officer.
void ListActiveRulers(int32_t* out, int32_t* outCount);
void ListActiveOfficersWithVirtueAtLeast(int32_t* out, int32_t* outCount, int32_t virtue);
void ListActiveOfficersBelowFriendship(int32_t* out, int32_t* outCount, int32_t friendship);
void ListActiveOfficersOfOtherGender(int32_t* out, int32_t* outCount, int32_t gender);

// ---------------------------------------------------------------------- lands

// Officers in play stationed in land 0..23 who serve the influence (0..39)
// of its holder, the holder included; 0 for any other land.
int32_t CountLandGarrison(int32_t land);
// The lands 0..23 of `lands` held by `holder`, each once, in order of first
// appearance; none for a holder outside 0..2102. The input may be a longer
// list with repeats; `out` needs room for 24 lands.
void FilterLandsHeldBy(int32_t* out, int32_t* outCount, int32_t holder, const int32_t* lands, int32_t count);
// The lands whose value is at most `limit` (signed), ascending, in a list
// of 24 entries set to -1 first.
void ListLandsWithValueAtMost(int32_t* out, int32_t* outCount, int32_t limit);

// ------------------------------------------------------------ small accessors

// The influence 0..39 that officer `officer` (with a person) rules; -1.
int32_t GetRuledInfluence(int32_t officer);
// Merit counter B and the counter total; 0 outside 0..2102.
int32_t GetOfficerCounterB(int32_t officer);
int32_t GetOfficerCounterTotal(int32_t officer);
// ((month + 11) mod 12) + 1 in unsigned arithmetic: 1..12 stay, 13 is 1.
int32_t NormalizeMonth(int32_t month);
