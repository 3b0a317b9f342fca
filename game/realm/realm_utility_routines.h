#pragma once
// Small routines the realm rules and several realm screens share.
//
// Sections: officer lists, land holders, the player's way of life and
// officer flags, battle results, weapon and land lists, small helpers of
// the realm tables.
//
// Officer lists are arrays of 32-bit officer indices with a separate count.
// Every routine checks its indices (officers 0..2102, influences 0..39,
// lands 0..23) and gives the neutral answer (false, -1, 0, no change) for
// anything else; none keeps state of its own.
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct BattleOutcomeRecord;
struct CounterBlock;
struct RealmTable5;

// ------------------------------------------------------------ officer lists
// The room every officer list has: one entry per officer.
inline constexpr int32_t kOfficerListCapacity = 2103;

// Copies the `count` entries of `list` to `destination` and appends
// `officer` when it is 0..2102, not already listed and the list is not
// full; the new count goes to `outCount`. A count outside
// 0..kOfficerListCapacity counts as the nearest bound.
void AppendOfficerUnique(int32_t count, const int32_t* list, int32_t officer, int32_t* destination,
                         int32_t* outCount);
// List A then list B into `destination`, which receives a whole list of
// kOfficerListCapacity entries (-1 after the joined ones); the joined count
// goes to `outCount`. Entries beyond the capacity are dropped.
void JoinOfficerLists(const int32_t* a, int32_t countA, const int32_t* b, int32_t countB,
                      int32_t* destination, int32_t* outCount);
// The officers the command requests' special events pick first: 3, 8, 10,
// 11, 12, 16, 19, 23, 24, 41, 52, 62, 75, 77 and 81.
bool IsSpecialEventOfficer(int32_t officer);
// The adopted-brother candidates: an officer 0..2102 whose friendship byte
// (OfficerStateBlock::rank) is 10 and who serves the influence of the player's officer (itself 0..2102
// in an influence 0..39), other than the player's officer, the partner
// officers, the player's second officer and officer 1700.
bool IsAdoptableBrother(int32_t officer);
// Pages of ten lines: 1 for a count of 0 or 1, else (count - 1) / 10 + 1.
int32_t GetPageCount10(int32_t count);
// The last sort key of the battle-member pick: a before b when both are
// officers with a person and a's strength score (GetOfficerStrengthScore)
// is lower, compared unsigned; equal scores are false both ways, so a
// stable sort keeps their earlier order.
bool CompareOfficerStrengthScore(int32_t a, int32_t b);

// ------------------------------------------------------------- land holders
// The scenario editor's land assignment. The officer (position 1 or 4)
// becomes the holder of the land, unless the land's current holder is an
// officer 0..2102 who stands on that land himself. False, nothing changed,
// for a refusal, a bad index or without the land table.
bool SetLandHolderOfficer(int32_t land, int32_t officer);
// The same for the ruler of `influence` (0..39, ruler 0..2102).
bool SetLandHolderToRuler(int32_t influence, int32_t land);

// -------------------------------------- way of life and player officer flags
// The player adopts way of life w (0..99): unless it is adopted already,
// its adopted bit is set (posting achievement event 8) and it becomes the
// current way of life and the chronicle's way of life (the player block's
// PLAYER_BLOCK_VALUE_E). w = -1 clears the current way of life only. Nothing
// for another w or without the realm player record.
void AdoptPlayerWayoflife(int32_t way);
// The way-of-life screen's record of the way of life w (0..99) the player
// has reached: on its first reach its bit is set (posting achievement
// event 8) and it becomes the current way of life; every reach, the first
// or a later one, stores it as the chronicle's last way of life
// (PLAYER_BLOCK_VALUE_E). Nothing for another w or without the realm
// player record.
void RecordWayOfLife(int32_t way);
// An edit officer's (850..2049) four favourite stratagems, kept in its
// master byte group 1 (record bytes 6..9). Stratagem i weighs its weight
// factor (byte 5 of its row) times the realm player's use counter i
// (GetCounter128), or 0 for a factor below 1; the heaviest four are kept,
// table order first among equal weights, except that a tie for the fourth
// place is broken with the shared generator. A place without a weighted
// stratagem gets 255. Nothing for another officer or one without a
// record.
void StoreEditOfficerFavouriteStratagems(int32_t officer);
// Stratagem ids 0..127: the realm player's stock of the stratagem (its
// unsigned use counter, GetCounter128) times the row's signed unit value
// (the same byte 5 as the favourites' weight, negative values kept); true
// when the left value is greater (signed). With the descending flag the
// most valuable stock comes first and a stocked stratagem of negative
// value falls below the unstocked ones.
int32_t GetStratagemStockValue(int32_t stratagem);
bool CompareStratagemStockValue(const int32_t* left, const int32_t* right);
// Sets bit 0..127 of the player officer's 128-bit set; nothing for another
// bit, without the realm player record or without its officer.
void SetPlayerOfficerFlag128(int32_t bit);

// ------------------------------------------------------- campaign readiness
// An influence (0..39, ruler 0..2102) is ready to march on its target: the
// player's influence when its campaign month (the first count of its
// InfluenceState) is the calendar's month counter; any other influence when
// its campaign flag (the second count) is non-zero. False otherwise, and
// for the player's influence without the calendar.
bool IsInfluenceTargetReady(int32_t influence);

// ----------------------------------------------------------- battle results
// Settles a battle's amounts into the funds (amount 1, kept within
// -999,999..999,999): an entry of an officer without influence (position
// 9) goes to his own funds only when he is the player's officer; an entry
// of an officer with a person and an influence 0..39 goes to that
// influence's funds. Other entries are skipped. Nothing for a null record.
void ApplyBattleFundsChanges(const BattleOutcomeRecord* outcome);

// The battle officer selection's slots. The eight members a selection
// holds are the current battle members, which the result screens read back
// (CopyBattleMemberSlots).
inline constexpr int32_t kBattleSelectMembers = 8;
inline constexpr int32_t kBattleResultSides = 2;
inline constexpr int32_t kBattleResultSlots = 20;

// What the battle result shows per side: each slot's officer, value and flag.
struct BattleResultSlots {
  int32_t officers[kBattleResultSides][kBattleResultSlots];
  int32_t values[kBattleResultSides][kBattleResultSlots];
  uint8_t flags[kBattleResultSides][kBattleResultSlots];
};
// Every officer and value -1, every flag 0. Nothing for a null record.
void ClearBattleResultSlots(BattleResultSlots* slots);

// The selection's display record: the members' values twice (the shown row
// and the row the selection started from), the slot of the player's
// officer and two counters of the selection's own.
struct BattleMemberDisplay {
  int16_t values[2][kBattleSelectMembers];
  int32_t playerSlot;
  int32_t counters[2];
};
// The eight officers become the current battle members; the value of each
// officer 0..2102 becomes GetOfficerBandedValue10 (other entries keep the
// caller's value); both value rows of `display` take the eight values, its
// player slot the first slot holding the player's officer (-1 none) and its
// counters 0. Nothing at all for a null argument.
void FillBattleMemberSlots(const int32_t officers[kBattleSelectMembers], int16_t values[kBattleSelectMembers],
                           BattleMemberDisplay* display);
// The current battle members (-1 for none); never null.
const int32_t* GetCurrentBattleMembers();
// A result side's lists from the current battle members: officers -1 and
// values 0 in all 20 entries, then entries 0..7 the members and words 0..7
// of `source`; `outPair` takes source words 8 and 9 (-1, -1 without a
// source). Null lists are skipped.
inline constexpr int32_t kBattleMemberSourceWords = 10;
void CopyBattleMemberSlots(int32_t officers[kBattleResultSlots], int32_t values[kBattleResultSlots],
                           const int32_t* source, int32_t outPair[2]);

// A command's request slots: the first word, then the 18 requests it made.
inline constexpr int32_t kCommandRequestSlots = 18;
struct CommandRequestSlots {
  int32_t first;
  int32_t requests[kCommandRequestSlots];
};
// Every request -1; the first word keeps its value. Nothing for null.
void InitCommandRequestSlots(CommandRequestSlots* record);

// ------------------------------------------------------ weapon and land lists
// The weapons 0..4415 the player does not own yet of one type (0..124) and
// grade (0..7) that carry the listed flag (bit 3), in index order, into
// `out` (room for 4,416); returns their count. 0 without the weapon table.
inline constexpr int32_t kUnownedWeaponIdLimit = 4416;
int32_t ListUnownedWeapons(int32_t* out, int32_t type, int32_t grade);

// The plant-location element's feature list: its land, the land's feature
// count and up to five feature bytes.
inline constexpr int32_t kLandFeatureSlots = 5;
struct LandFeatureList {
  int32_t land = -1;
  int32_t count = 0;
  int8_t features[kLandFeatureSlots] = {};
};
// For the element's land (0..23, else nothing): the count becomes the
// feature count of the land's side record, and a count of 1..5 copies that
// many of the bytes that follow the holder in the land record (a larger
// count copies nothing).
void ListLandFeatures(LandFeatureList* element);

// ------------------------------------------------------------- small helpers
// System text row 2190 + n for n 0..399, the empty text otherwise and
// while the tables are not loaded.
const char* GetRealmTextRow2190(int32_t n);
// A window's two adjacent choice bytes: flag true selects the second,
// false the first. Returns !flag.
bool SetTwoChoiceSelection(uint8_t* choices, bool flag);
// The realm's block of table 5 seen from its first record's last word: that
// word, then nine groups of five words (the following records), then the
// two tail words. The first word, the first, second and fifth word of each
// group and the two tail words become 0; the third and fourth word of each
// group and the rest of the first record keep their values.
void ClearRealmTable5(RealmTable5* block);
// The 40 entries of an influence income table (three amounts each) to 0.
inline constexpr int32_t kInfluenceIncomeEntries = 40;
void ClearInfluenceIncomeTable(CounterBlock* table);
// The per-turn income of every influence into `table` (40 entries, amounts
// 0, 1, 2 in the counters of the same number), cleared first. Each land
// whose holder has a person and an influence credits that influence: its
// side record's three land values, plus for each of its two facility
// bytes parameter row 172 (kind 6) to amount 0, 173 (kind 5) to amount 2 or
// 174 (kind 4) to amount 1; scaled by the level factor 1 - development /
// row 153 (not below 0) and by the order factor (row 208 / 100 for an order
// value of 10 or more, row 209 / 100 for -11 or less). Then every influence
// in use gets its allowance: rows 165, 167, 166 (amounts 0, 1, 2), or 168,
// 170, 169 when its ruler holds position 7. Rows are the game parameter
// file's, in thousandths; sums are kept within -999,999..999,999 and a
// product outside them leaves the amount as it was. The level factor is
// formed in single precision from row 153 as it is: a negative row makes
// it larger than 1, and without the row a developed land yields nothing
// while an undeveloped one is not scaled. Nothing for a null table.
void ComputeInfluenceIncomes(CounterBlock* table);
