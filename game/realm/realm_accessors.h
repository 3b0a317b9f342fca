#pragma once
// The realm accessors: the one door through which the realm rules, the
// realm screens and the shell read single fields of the realm work area.
// The records themselves (officers, the realm player record, the calendar,
// the definition tables) are the game state's singletons; this file gives
// them the realm's meaning.
//
// Sections: officers, influences, lands, the player record, the calendar,
// the definition tables.
//
// Every accessor is total: an index outside its range (taken as unsigned,
// so negative values fall there too) or a table that does not exist gives
// the "none" answer: -1 for an index or reference, null for a record, 0 for
// a count, false for a test; a setter then changes nothing. Officers are
// 0..2102, influences 0..39, lands 0..23. Stored bytes and 16-bit words are
// returned sign-extended; stored officer words outside 0..2102 are returned
// as they are, for the callers to test. Walks go through all 2,103 officers,
// 40 influences or 24 lands in index order, and the first match wins.

#include <cstdint>

struct InfluenceRecord;
struct OfficerRecord;
struct RealmTable2Record;
struct RealmCalendarSlot;
struct StrategyEventRecord;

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
// The record of officer 1700; null without the officer table.
OfficerRecord* GetOfficer1700Record();
// The influence byte sign-extended (the stored 255 reads -1); -1 for an
// officer outside 0..2102 or without a person.
int32_t GetOfficerInfluence(int32_t officer);
// Stores 0..39, or -1 as 255, for an officer with a person; other values
// and officers change nothing.
void SetOfficerInfluence(int32_t officer, int32_t influence);
// The officer's stored value band: the band 0..4 of its value as stored at
// start-up (the residence stores the player's band here and posts
// achievement event 22); some rules compare it between an officer and its
// leader. It is not how the officer stands towards the player. Read as
// stored, with or without a person; -1 for an officer outside 0..2102.
int32_t GetOfficerStoredValueBand(int32_t officer);
// The position byte (0..9; 9 = without influence); the setter stores the
// byte unchecked for officers 0..2102.
int32_t GetOfficerPosition(int32_t officer);
void SetOfficerPosition(int32_t officer, int32_t position);
// The land byte (the stored 255 reads -1); the setter stores 0..23 only,
// for an officer with a person.
int32_t GetOfficerLand(int32_t officer);
void SetOfficerLand(int32_t officer, int32_t land);
// The officer this one follows (its leader), as stored.
int32_t GetOfficerLinkedOfficer(int32_t officer);
// The ruler of the officer's influence; -1 when the stored influence byte is
// 40 or above (none). Read with or without a person.
int32_t GetOfficerRulerOfInfluence(int32_t officer);
// The officer's way of life (personal value): for the realm player's
// officer the value the realm player record keeps, for everybody else the
// record's own way-of-life byte; read as a signed byte, so the stored 255
// reads -1. -1 outside 0..2102.
int32_t GetOfficerPersonalValue(int32_t officer);
// The officer's strength in a battle-member pick: the smaller of ten times
// its scaled fourth ability (GetOfficerScaledStat) and amount 1 of its own
// funds taken as at least 0. 0 outside 0..2102.
int32_t GetOfficerStrengthScore(int32_t officer);

// --------------------------------------------------------------- influences
// Officers with a person whose influence is this one; 0 outside 0..39.
int32_t CountInfluenceOfficers(int32_t influence);
// Officers in play whose influence is this one; 0 outside 0..39.
int32_t CountInfluenceOfficersInPlay(int32_t influence);
// Officers with a person, this influence and position 4 (officers that lead
// followers); 0 outside 0..39.
int32_t CountInfluencePosition4Officers(int32_t influence);
// The ruling officer (an influence whose ruler is outside 0..2102 is empty)
// and the holders of positions 2 and 3, as stored.
int32_t GetInfluenceRuler(int32_t influence);
int32_t GetInfluenceOfficer2(int32_t influence);
int32_t GetInfluenceOfficer4(int32_t influence);
// The land the influence's front is aimed at (the target land byte of its
// campaign), for a used influence (its ruler 0..2102); -1 otherwise and
// for a stored 255.
int32_t GetInfluenceTargetLand(int32_t influence);
// The troop strength of the influence's campaign army (the value of its
// state part); 0 outside 0..39 or without the table.
int32_t GetInfluenceCampaignStrength(int32_t influence);
// The capital: the land of the influence's ruler; -1 without a ruler
// 0..2102 (or outside 0..39).
int32_t GetInfluenceCapitalLand(int32_t influence);
// The name an influence is shown by: for 0..39 its own name by its name id
// (0..57), or its ruler's name when the id is none of those; for any other
// influence system text row 23. The empty text while the tables are not
// loaded.
const char* FormatInfluenceName(int32_t influence);
// The band 0..4 of a land-like value against the realm parameter rows
// 150..153 (whole units): the first row the value stays below gives the
// band (0 for row 150), 4 when it stays below none. Value and rows are
// compared unsigned.
inline constexpr int32_t kValueBandFirstRow = 150;
int32_t GetValueBand5(int32_t value);
// The ruler has a person and position 7.
bool IsRulerPosition7(int32_t influence);
// The land of a vagabond band's leader (its land byte, the stored 255
// reading -1): for an influence 0..39 whose ruler is an officer 0..2102 and
// which is a vagabond band (IsRulerPosition7); -1 otherwise.
int32_t GetVagabondBandLand(int32_t influence);
// The first empty influence; -1 when all 40 are used.
int32_t FindUnusedInfluence();
// Lands whose holder serves this influence; 0 outside 0..39.
int32_t CountInfluenceLands(int32_t influence);
// What influence `holder` keeps about influence `other` in its relation
// entry: the alliance term (third byte, unsigned; non-zero while the two are
// allied) and its goodwill towards `other` (fourth byte, signed). 0 for
// either index outside 0..39 or without the table.
int32_t GetInfluenceAllianceTerm(int32_t holder, int32_t other);
int32_t GetInfluenceGoodwill(int32_t holder, int32_t other);
// Influence a's relation value towards b (the signed relation byte of its
// entry for b, the one a scenario sets per pair); 0 for either index
// outside 0..39 or without the table. (The record form,
// GetInfluenceRelation (record, b) of influence_record.h, gives the entry.)
int32_t GetInfluenceRelation(int32_t a, int32_t b);

// -------------------------------------------------------------------- lands
// The officer holding the land, as stored; the setter stores 0..2102 only.
// GetLandHolderChecked is the same answer under the name the land screens
// use.
int32_t GetLandHolder(int32_t land);
inline int32_t GetLandHolderChecked(int32_t land) { return GetLandHolder(land); }
void SetLandHolder(int32_t land, int32_t officer);
// The holder's influence, and that influence's ruler; -1 without a holder.
int32_t GetLandHolderInfluence(int32_t land);
int32_t GetLandHolderRuler(int32_t land);
// Sets of lands as one bit per land 0..23: the bit of one land (0 for
// another value), the lands an officer holds and the lands whose holder
// serves an influence (empty for an officer or influence out of range).
uint32_t RealmLandBit(int32_t land);
uint32_t GetLandsHeldBy(int32_t officer);
uint32_t GetLandsOfInfluence(int32_t influence);

// ------------------------------------------------------- the player record
// Stores the player officer, 0..2102 only; GetPlayerOfficerIndex
// (realm_player_record.h) reads it.
void SetPlayerOfficer(int32_t officer);
// The land of the player officer; -1 when none.
int32_t GetPlayerLand();
// The officer equals the player's second officer; false without the record.
bool IsSecondOfficer(int32_t officer);
// Officer 0..2102 becomes the player's second officer: the companion list
// is emptied and stamped with the month counter. Nothing for another
// officer or without the record.
void SetSecondOfficer(int32_t officer);
// CountInfluenceLands of the player's influence; 0 without one.
int32_t CountPlayerInfluenceLands();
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
// Whether any of that circle is in play.
bool HasPlayerCircleInPlay();

// ------------------------------------------------------------- the calendar
// Months elapsed (1 = the first month); 0 without the calendar.
int32_t GetMonthCounter();
// From the month index (months + 11) mod 12: 2..4 spring (0), 5..7 summer
// (1), 8..10 autumn (2), 11, 0 and 1 winter (3); month index 0 without the
// calendar.
int32_t GetSeason();
// Request slot n (0..191; slot s of land l is 8 l + s) of the calendar;
// null otherwise or without the calendar.
inline constexpr int32_t kRealmLandSlots = 192;
RealmCalendarSlot* GetLandSlot(int32_t n);
// The months of one period by the calendar's turn-length class 0..5: 12,
// 12, 12, 6, 4 or 4; 12 for any other class and without the calendar.
int32_t GetMonthsPerPeriod();
// How far the realm has come, 0..30: the larger of the periods elapsed
// (month counter / GetMonthsPerPeriod) and half again the lands of the
// player's influence (3 x lands / 2). `monthsIntoPeriod`, when given,
// receives the month counter mod the period.
inline constexpr int32_t kRealmProgressLevelMax = 30;
int32_t GetRealmProgressLevel(int32_t* monthsIntoPeriod = nullptr);
// The level a battle on stage 40..119 is fought at: for a stage whose
// information record has a level byte 0..31, the larger of the progress
// level P and level / 2 + P / 4, within 0..30; 0 for any other stage or
// without the stage table.
int32_t GetStageLevel(int32_t stage);

// ------------------------------------------------- the definition tables
// Row 0..63 of the land-request definitions (realm table 6); null
// otherwise or without the table.
inline constexpr int32_t kRealmRecord64Rows = 64;
StrategyEventRecord* GetRealmRecord64(int32_t row);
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
// The kind of way of life `row` (the first of the three id bytes at the
// end of the row), sign-extended; -1 outside the table or without it.
int32_t GetWayOfLifeKind(int32_t row);
// The month-end bytes of way of life `row`: its growth bonus (the first of
// the row's four bytes, added five times to an officer's monthly merit) and
// its merit flags (the second; bits 2 and 3 lean the merit towards counter
// A or B). 0 outside the table or without it.
int32_t GetWayOfLifeGrowthBonus(int32_t row);
int32_t GetWayOfLifeMeritFlags(int32_t row);
// The three traits a ruler of way of life `row` acts by at the month's end
// (the third and fourth of the row's four bytes and the byte after them),
// each read as 0..5; 0 outside the table or without it.
enum WAY_OF_LIFE_TRAIT_ID : int32_t {
  WAY_OF_LIFE_RECRUIT_TRAIT = 0,
  WAY_OF_LIFE_RULING_TRAIT = 1,
  WAY_OF_LIFE_REST_TRAIT = 2,
};
int32_t GetWayOfLifeTrait(int32_t row, WAY_OF_LIFE_TRAIT_ID trait);
// Strategy event `event` (0..575) has a definition: the event word of its
// entry in realm table 14 (the 16-bit word the entry starts with) is below
// 1000. False for another event or without the table.
inline constexpr int32_t kRealmStrategyEvents = 576;
bool IsStrategyEventDefined(int32_t event);
// The flag byte of unlock record n (0..39, the realm's 40 records of 44
// bytes); false outside or without the table.
inline constexpr int32_t kRealmUnlockRecords = 40;
bool IsUnlockRecordSet(int32_t n);
// The flag byte itself of unlock record n (0..39), the scene flag the
// residence screens read; 0 outside or without the table.
int32_t GetSceneFlag(int32_t n);
// Sets the flag of unlock record n (0..39) and posts achievement event 13;
// nothing for another n or without the table.
void MarkUnlockRecord(int32_t n);

// ------------------------------------------------------- checked lookups
// Influence 0..39; land 0..23.
bool IsRealmInfluence(int32_t influence);
bool IsRealmLand(int32_t land);
// The influence's record; null outside 0..39 or without the table.
InfluenceRecord* GetInfluenceRecord(int32_t influence);
InfluenceRecord* GetRealmInfluence(int32_t influence);
// The land's side record (LandSideRecord: its facility count and its five
// neighbour lands, static while the realm runs); null outside 0..23 or
// without the table.
RealmTable2Record* GetLandSideRecord(int32_t land);
// The officer's record when the officer has a person; null otherwise.
OfficerRecord* GetRealmPersonOfficer(int32_t officer);

// ------------------------------------------------------- officer levels
// Sets the officer's level (0..98) in its live block and clears the four
// percentages that the battle values grow from; false, with nothing
// changed, for another level or officer.
bool SetOfficerLevel(int32_t officer, int32_t level);

// ---------------------------------------------------------- land values
// Adds `amount` (signed) to the development level of land 0..23: the level
// becomes the sum, a negative sum 0, at most realm parameter entry 153 less
// one; returns the level now held. 0, with nothing changed, for another
// land.
int32_t RaiseLandLevel(int32_t land, int32_t amount);
// The level RaiseLandLevel(land, amount) would leave, nothing changed.
int32_t LandLevelAfter(int32_t land, int32_t amount);
