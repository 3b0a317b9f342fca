#pragma once
// Land requests at the month end: the requests in the lands' eight slots
// age by a month, those whose time ran out or whose officer or rules no
// longer hold are dropped, and free slots may receive a new request. The
// request rows are the 64 rows of realm table 6; a row may concern an
// officer of the land (a free officer, a member, the lord or the ruler).
// AssignLandRequest (land_request_assignment.h) fills a slot once a row and
// its officer are chosen.
//
// Sections: the slots, the month end, the candidates, lookups.
//
// Every draw steps the shared generator itself, one step per draw, so the
// order of draws below is part of each rule. Threads: the thread that steps
// the realm turn.

#include <cstdint>

#include "game/ui/list_sort/list_sort.h"

struct RealmCalendarSlot;

inline constexpr int32_t kLandRequestRows = 64;
inline constexpr int32_t kLandRequestTypes = 16;  // row types 0..15; others are never offered
inline constexpr int32_t kLandRequestSlotRules = 7;
inline constexpr int32_t kLandRequestMemberKinds = 5;

// ------------------------------------------------------------------- the slots
// Slot `slot` (0..7) of land `land` (0..23); null outside them or without
// the calendar.
RealmCalendarSlot* GetLandRequestSlot(int32_t land, int32_t slot);
// The slot's request row 0..63, or -1 when the slot is free.
int32_t GetLandSlotRow(const RealmCalendarSlot* slot);
// The slot's officer word sign-extended, the months it has left.
int32_t GetLandSlotOfficer(const RealmCalendarSlot* slot);
int32_t GetLandSlotMonthsLeft(const RealmCalendarSlot* slot);
// The free slot: officer -1, months 0, place -1, reward id 0, the 32-bit
// word and the next word -1, the spare word 0, reward kind and row 255,
// the last two bytes 0. Nothing for null.
void FreeLandSlot(RealmCalendarSlot* slot);

// --------------------------------------------------------------- the month end
// Once a month: every used slot's months drop by one (not below 0), then
// ValidateLandSlots, then GenerateLandRequests. Nothing without the
// calendar.
void AgeLandSlots();
// Frees every used slot whose months are 0; whose officer 0..2102 is no
// longer in play; whose type-2 officer has lost position 4 or type-3
// officer position 1; whose row's slot rules hold a 4 while the player's
// influence (0..39, not led from position 7) neither holds the land nor
// one of its neighbours; whose row's slot rules hold a 5 while the land's
// holder is not a ruler (position 0 or 1) of an influence other than the
// player's.
void ValidateLandSlots();
// Each free slot is tried with a chance of parameter row 4 percent (one
// draw per free slot); a tried slot collects the candidates of all 64 rows
// (the officer list reshuffled before each row), ranks them by type
// priority, then the mode flag, then more conditions first, and places the
// first candidate, from a drawn start and walking round, whose officer
// does not already concern a used slot.
void GenerateLandRequests();

// -------------------------------------------------------------- the candidates
// A candidate as the shared ranking sorts it: word 0 the row's type, word
// 1 the concerned officer (-1 none), word 2 the mode flag (1 when every
// present condition must hold), word 3 the number of present conditions,
// word 4 the row.
using LandRequestCandidateRecord = SortRecord20;

// True when row `row` may be offered in land `land`, with the candidate
// written: the row has a type 0..15 and allows the land; its conditions
// (completed-request tallies of the calendar) pass under its mode; and for
// types 0..3 an officer of `officers` (walked in order) fits the type and
// the row's band sign. False, the candidate as far as written, otherwise
// and for a null argument or a missing table.
bool CheckLandRequest(int32_t row, int32_t land, LandRequestCandidateRecord* candidate, const int32_t* officers,
                      int32_t count);

// --------------------------------------------------------------------- lookups
// The seven slot rules of request row 0..63 (the land-slot battle reads
// them as the kinds of its opposing members); false, `rules` untouched,
// for another row or without the table.
bool GetLandRequestSlotRules(int32_t row, uint8_t rules[kLandRequestSlotRules]);
// The five member kinds of request row 0..63 (the player's companions in
// its battle); false, `kinds` untouched, for another row or without the
// table.
bool GetLandRequestMemberKinds(int32_t row, uint8_t kinds[kLandRequestMemberKinds]);
// True, with the land in `land` (when not null), when some used slot names
// `officer` (-1 included: a used slot without officer).
bool FindSlotByOfficer(int32_t officer, int32_t* land);
// True, with the land, when some used slot offers weapon (reward kind 0)
// or item (reward kind 2) `value`; scanned land by land, slot by slot.
bool FindSlotByTargetKind0(int32_t value, int32_t* land);
bool FindSlotByTargetKind2(int32_t value, int32_t* land);
// The officer's signed virtue score; 0 outside 0..2102 or without a record.
int32_t GetOfficerBandValue(int32_t officer);
