#pragma once
// The realm accessors: the one door through which the realm rules, the
// realm screens and the shell read single fields of the realm work area.
// The records themselves (officers, the realm player record, the calendar,
// the definition tables) are the game state's singletons; this file gives
// them the realm's meaning.
//
// Sections: officers, influences, the player record, the calendar, the
// definition tables.
//
// Every accessor is total: an index outside its range (taken as unsigned,
// so negative values fall there too) or a table that does not exist gives
// the "none" answer: -1 for an index or reference, null for a record, 0 for
// a count, false for a test; a setter then changes nothing. Officers are
// 0..2102, influences 0..39. Walks over the officers go through all 2,103
// records in index order.

#include <cstdint>

struct OfficerRecord;

inline constexpr int32_t kRealmInfluenceCount = 40;
inline constexpr int32_t kRealmOfficer1700 = 1700;
inline constexpr int32_t kRealmPartnerSlots = 2;

// ----------------------------------------------------------------- officers
// The officer's record; null outside 0..2102 or without the officer table.
OfficerRecord* GetRealmOfficer(int32_t officer);
// The officer has a person (its own index maps to a person 0..2269 in the
// game-state root) and its state byte is 1.
bool IsOfficerInPlay(int32_t officer);
// IsOfficerInPlay of officer 1700, the officer the realm's candidate lists
// leave out.
bool IsOfficer1700InPlay();
// The influence byte sign-extended (the stored 255 reads -1); -1 for an
// officer outside 0..2102 or without a person.
int32_t GetOfficerInfluence(int32_t officer);
// Stores 0..39, or -1 as 255, for an officer with a person; other values
// and officers change nothing.
void SetOfficerInfluence(int32_t officer, int32_t influence);
// The officer's status byte (0..4: how the officer stands towards the
// player, written with achievement event 22); -1 for an officer outside
// 0..2102 or without a person.
int32_t GetOfficerStatusByte(int32_t officer);

// --------------------------------------------------------------- influences
// Officers with a person whose influence is this one; 0 outside 0..39.
int32_t CountInfluenceOfficers(int32_t influence);
// Officers in play whose influence is this one; 0 outside 0..39.
int32_t CountInfluenceOfficersInPlay(int32_t influence);

// ------------------------------------------------------- the player record
// The influence the player officer serves; -1 without the record, the
// officer or its person, and for an influence outside 0..39.
int32_t GetPlayerOfficerValue();
// Partner slot 0 or 1 (the two officers bound to the player as partners);
// -1 without the record or for another slot.
int32_t GetPartnerSlot(int32_t slot);
// A set partner slot holds an officer in play.
bool HasPartnerInPlay();
// At least one partner slot is set and the officer equals one of them.
bool IsPlayerPartnerOfficer(int32_t officer);
// The second officer in play (1), officer 1700 in play (1) and each
// partner in play (1 each).
int32_t CountPlayerCircleInPlay();

// ------------------------------------------------------------- the calendar
// Months elapsed (1 = the first month); 0 without the calendar.
int32_t GetMonthCounter();
// From the month index (months + 11) mod 12: 2..4 spring (0), 5..7 summer
// (1), 8..10 autumn (2), 11, 0 and 1 winter (3); month index 0 without the
// calendar.
int32_t GetSeason();

// ------------------------------------------------- the definition tables
// The 100 way-of-life rows (80-byte records, row n for the personal value
// n) and the 256 life titles (28-byte records): the 16-bit position mask of
// row n (bit p: an officer of position p may take it; the word at byte 24 of
// a way of life, at byte 12 of a title). A row whose mask is 0 is one nobody
// can take: the data leaves it undefined. 0 outside the table or without
// it.
inline constexpr int32_t kRealmWayOfLifeRows = 100;
inline constexpr int32_t kRealmLifeTitleRows = 256;
int32_t GetWayOfLifePositionMask(int32_t row);
int32_t GetLifeTitlePositionMask(int32_t title);
// The flag byte of unlock record n (0..39, the realm's 40 records of 44
// bytes); false outside or without the table.
inline constexpr int32_t kRealmUnlockRecords = 40;
bool IsUnlockRecordSet(int32_t n);
// Sets the flag of unlock record n (0..39) and posts achievement event 13;
// nothing for another n or without the table.
void MarkUnlockRecord(int32_t n);
