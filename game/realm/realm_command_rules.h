#pragma once
// Realm rules of the command screens: influence relations computed from
// the rulers' personalities, personality weights, officer list filters and
// sorts, the player circle's tests and the yes/no tests that decide whether
// a command of the strategy command menu is open to the player.
//
// Sections: personalities, the relation table, officer lists, the player
// circle, command availability.
//
// An officer's personality is the way-of-life row of its personal value
// (GetOfficerPersonalValue); its four trait bytes t0..t3 are the row's
// profile bytes. Lists are arrays of 32-bit officer ids with a separate
// count; the filters keep the source order and may write over the source.
// Nothing here keeps state; a missing table or an invalid officer gives the
// neutral answer (120, 0, 1.0, false or an empty list).
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct StrategyEventRecord;

inline constexpr int32_t kRelationBest = 120;

// ------------------------------------------------------------ personalities
// Way-of-life row n (0..99); null for another n or without the table.
const StrategyEventRecord* GetPersonalValueRecord(int32_t n);
// t2^2 / 25 of the officer's personality; 0 for an invalid officer or
// personality.
float CalcTraitTwoWeight(int32_t officer);
// 1 - s^2 / 100 with s = t0 + t1 + t2 + t3 (s = 0 for an invalid officer or
// personality).
float CalcTraitSumFactor(int32_t officer);
// How well officers a and b get on by their ways of life: 120 - 4 e - 50 d
// with e the trait distance and d the distance of their value bands, so
// 120 for two alike. 120 as well when either is not an officer or has no
// way of life 0..99, so an unknown partner never looks like a bad match.
// The callers add their own random spread.
int32_t GetWayoflifeCompatibility(int32_t a, int32_t b);
// GetOfficerAffinity (a, b) as the fraction (affinity / 100 + 1) x 0.5:
// 1.0 for an invalid officer or personality.
float CalcPersonalityCompatibility(int32_t a, int32_t b);
// The colour an officer is drawn in: his influence's colour word (0..12)
// while he has a person and serves an influence 0..39, else his own colour
// byte as stored. -1 outside 0..2102 or without the tables.
int32_t GetOfficerColourWord(int32_t officer);

// ------------------------------------------------------ the relation table
inline constexpr int32_t kRelationTableSide = 40;
using InfluenceRelationTable = int32_t[kRelationTableSide][kRelationTableSide];

// Fills row k, column j with how influence k's ruler stands towards
// influence j: 120 on the diagonal and for missing rulers, else 120 - 4 e -
// 50 d from the two rulers' trait and band distances. Towards the player's
// influence the player's side is the realm player record's four strategic
// plan levels and the player officer's band. The player's own row is left
// as it is.
void BuildInfluenceRelationTable(InfluenceRelationTable table);
// Entry (player's influence, n); 0 unless the player officer has a person
// and an influence 0..39 and n is at most 39.
int32_t GetPlayerInfluenceRelation(const InfluenceRelationTable table, int32_t n);
// Row `influence` of the table replaced by `row`: the player influence's
// row, which the build above leaves alone, is worked out by the council
// from the new strategic plan and kept here until the next council. An
// influence outside 0..39, no table or no row changes nothing.
void StoreInfluenceRelationRow(InfluenceRelationTable table, int32_t influence, const int32_t* row);

// ------------------------------------------------------------ officer lists
// Officers whose personality lists strategy event `event` among its ten
// (ids 576 and above read as 577); personal values above 99 fail.
void FilterOfficersByPersonalityEvent(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count,
                                      int32_t event);
// Officers with a person in an influence 0..39 whose first (or third)
// purse amount is at least `amount`.
void FilterOfficersByInfluenceFunds(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count,
                                    int32_t amount);
void FilterOfficersByInfluenceThirdCounter(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count,
                                           int32_t amount);
// Officers in play among 850..2049, and among 0..99, ascending.
void ListEditOfficersInPlay(int32_t* out, int32_t* outCount);
void ListLeadingOfficersInPlay(int32_t* out, int32_t* outCount);
// The sort key of the officer lists: a's banded value is below b's, both
// being officers with a person.
bool CompareOfficerBandedValue(const int32_t* a, const int32_t* b);
// For a count of 2 or more: copies the source's 2,103 entries to the
// destination (which may be the source) and sorts its first `count` by
// banded value, highest first, with the shared merge. Nothing for a count
// below 2.
void SortOfficerList(int32_t* destination, const int32_t* source, int32_t count);

// -------------------------------------------------------- the player circle
// The player's second officer is an officer in play.
bool IsPlayerSecondOfficerInPlay();
// Officer a is the linked officer of the second officer (in play), of
// officer 1700 (in play) or of a partner officer in play (only while one
// is).
bool IsLinkedToPlayerCircle(int32_t officer);

// ------------------------------------------------------ command availability
// All false when the player officer has no person or no influence 0..39.
// The influence's officers are its officers in play, at most 60.
bool PlayerInfluenceHasRoom();          // fewer than 60
bool PlayerInfluenceHasMoreThanTwo();   // more than 2
// Some officer other than the player is outside the player circle.
bool PlayerInfluenceHasOtherOfficer();
// No officer's own second purse amount is full; false for none.
bool PlayerInfluenceBelowCounterCap();
// The ruler is neither a partner officer, the second officer nor 1700.
bool IsInfluenceRulerOutsideCircle();
// A partner slot is free and some officer passes IsAdoptableBrother.
bool CanFindPartnerCandidate();
// The player holds a post (position not 9) and the ruler's friendship is
// at least trunc(parameter 3 / 1000).
bool IsRulerFriendshipAtLeast();
// The player officer's position is 1.
bool IsPlayerRuler();
