#pragma once
// OfficerRecord: the 2,103 officers of the realm (officers 0..2102), each a
// master part loaded from master sub-file 3, a live state block that play
// changes, the record's own index and a saved copy of the state block.
//
// Sections: the records and the table, table life (allocation,
// construction, resets, live and saved state), record access, master
// fields, state-block fields, flag bits, derived values (soldier type,
// first weapon type, level lookups, band-adjusted stat, weapon-style
// tiers), range initialisers, serialisers.
//
// Officers 850..2049 are the created officers: officer 850 + n belongs to
// created officer n. The officer's person and character are found through
// the maps of the game-state root, not through this record.
//
// Fields whose meaning the game data leaves open (words A..C, the master
// byte groups, bytes D..H, the state block's byte group, byte 25, byte 27
// and the flag bits) are kept and moved as opaque values.

#include <cstddef>
#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kOfficerCount = 2103;
inline constexpr int32_t kLastOfficer = kOfficerCount - 1;  // officer ids are 0..kLastOfficer
// An officer id, 0..kLastOfficer; -1 and anything else name none.
inline constexpr bool IsOfficer(int32_t officer) { return officer >= 0 && officer <= kLastOfficer; }
inline constexpr int32_t kFirstCreatedOfficer = 850;
inline constexpr int32_t kLastCreatedOfficer = 2049;
inline constexpr int32_t kOfficerStyleCount = 4;
inline constexpr int32_t kOfficerFlagBits = 128;
inline constexpr int32_t kOfficerStateFlagBits = 8;
inline constexpr int32_t kOfficerNoLink = -1;
inline constexpr int32_t kOfficerResetRank = 5;
// Bytes of one officer row in the master data and of one state block in
// the save data.
inline constexpr uint32_t kOfficerRowBytes = 23;
inline constexpr uint32_t kOfficerStateBlockBytes = 92;

// ------------------------------------------------- the records and table
// The master part; the created-officer form of an officer is exactly these
// 24 bytes, which is why byte H lives here although no row carries it.
struct OfficerMasterPart {
  int16_t wordA;
  uint16_t wordB;         // 0..999
  int16_t wordC;
  int8_t byteGroup1[4];   // 0..127 or -1
  uint8_t valueGroup[4];  // one per weapon style, 0..100
  int8_t byteGroup2[2];   // 0..127 or -1
  int8_t byteGroup3[3];
  int8_t byteD;  // 0..1 or -1
  int8_t byteE;  // 0..23 or -1
  int8_t byteF;  // soldier type; below 13
  int8_t byteG;  // 0..99 or -1
  uint8_t byteH;
};
static_assert(sizeof(OfficerMasterPart) == 24);
static_assert(offsetof(OfficerMasterPart, byteGroup1) == 6);
static_assert(offsetof(OfficerMasterPart, valueGroup) == 10);
static_assert(offsetof(OfficerMasterPart, byteGroup2) == 14);
static_assert(offsetof(OfficerMasterPart, byteGroup3) == 16);
static_assert(offsetof(OfficerMasterPart, byteD) == 19);
static_assert(offsetof(OfficerMasterPart, byteG) == 22);
static_assert(offsetof(OfficerMasterPart, byteH) == 23);

// The part of an officer that play changes. The saved copy has the same
// layout; the save data moves it field by field in another order
// (SerializeOfficerStateBlock).
//
// The realm rules' names of its fields: counters is the officer's own
// purse, total its merit, counterA and counterB with their running sums
// sumA and sumB, statW4 the need value that GetOfficerScaledStat scales,
// link the leaderOfficer, score the bandValue, rank the level (0..10), level
// the rankByte (0..98), officerClass the position (0..9, 9 without
// influence), extra the land (0..23, 255 none), styles the three start bytes
// (look selectors), weaponSlots the three choice bytes (0..80) and byte25
// the valueBand. state is 0 not in play, 1 in play, 2 out of play, 255
// excluded from this realm; state, officerClass, influence and extra are
// consecutive and some rules write them together. In the master part, wordA
// is the partnerOfficer, byteD the gender and byteG the personalValue; the
// record's index is its officerId.
struct OfficerStateBlock {
  CounterBlock counters;   // -999,999..999,999 each
  uint32_t flagSet[4];     // bits 0..127
  int16_t weapons[2];      // WeaponRecord 0..4943
  uint32_t total;          // 0..999,999
  uint32_t counterA;       // 0..999,999
  uint32_t counterB;
  uint32_t sumA;
  uint32_t sumB;
  uint16_t statW1;  // 0..1,000
  uint16_t statW2;  // 1..1,000
  uint16_t statW3;  // 1..1,000
  uint16_t statW4;  // 0..1,000
  int16_t link;     // officer 0..2102 or -1
  int16_t score;    // up to 9,999
  uint8_t percentages[4];  // one per weapon style, at most 100
  int8_t byteGroup[6];     // 0..127 or -1
  uint8_t rank;            // 0..10
  uint8_t level;           // 0..98
  int8_t state;
  int8_t officerClass;
  int8_t influence;  // 0..39 or -1
  int8_t extra;
  int8_t styles[3];       // below 42
  int8_t weaponSlots[3];  // 0..80 or -1
  int8_t byte25;          // 0..4: the stored value band
  uint8_t flags;          // bits 0..7
  int8_t byte27;          // 0..63
  uint8_t band;
  uint8_t reserved[2];
};
static_assert(sizeof(OfficerStateBlock) == 92);
static_assert(offsetof(OfficerStateBlock, flagSet) == 12);
static_assert(offsetof(OfficerStateBlock, weapons) == 28);
static_assert(offsetof(OfficerStateBlock, total) == 32);
static_assert(offsetof(OfficerStateBlock, sumB) == 48);
static_assert(offsetof(OfficerStateBlock, statW1) == 52);
static_assert(offsetof(OfficerStateBlock, link) == 60);
static_assert(offsetof(OfficerStateBlock, score) == 62);
static_assert(offsetof(OfficerStateBlock, percentages) == 64);
static_assert(offsetof(OfficerStateBlock, byteGroup) == 68);
static_assert(offsetof(OfficerStateBlock, rank) == 74);
static_assert(offsetof(OfficerStateBlock, styles) == 80);
static_assert(offsetof(OfficerStateBlock, weaponSlots) == 83);
static_assert(offsetof(OfficerStateBlock, byte25) == 86);
static_assert(offsetof(OfficerStateBlock, band) == 89);
static_assert(offsetof(OfficerStateBlock, reserved) == 90);

struct OfficerRecord {
  OfficerMasterPart master;
  OfficerStateBlock live;
  int32_t index;  // own position 0..2102, -1 before the load
  OfficerStateBlock saved;
};
static_assert(sizeof(OfficerRecord) == 212);
static_assert(offsetof(OfficerRecord, live) == 24);
static_assert(offsetof(OfficerRecord, index) == 116);
static_assert(offsetof(OfficerRecord, saved) == 120);

struct OfficerTable {
  OfficerRecord records[kOfficerCount];
};
static_assert(sizeof(OfficerTable) == 2103 * 212);

// ------------------------------------------------------------ table life
// The global table: null until AllocateOfficerTable, which constructs and
// resets a new table (nothing when it exists; false when the program heap
// has no room). ReleaseOfficerTable frees it and clears the pointer.
OfficerTable* GetOfficerTable();
bool AllocateOfficerTable();
void ReleaseOfficerTable();
// The root's entry for this table.
extern const GameStateTableOps kOfficerTableOps;

// Every record, in index order: master part at its initial values, both
// state blocks at the constructor values, index -1.
void ConstructOfficerTable(OfficerTable* table);
// Every master part to its initial values and every live block to the
// reset values; indexes and saved blocks keep what they hold.
void ResetOfficerTable(OfficerTable* table);
// Every live block to the reset values, nothing else. The realm and the
// free-battle set-up run it when they start from fresh officer states.
void ResetOfficerStates(OfficerTable* table);

// Initial master part: word A and bytes D, E, F -1, byte group 3 all -1,
// everything else 0.
void InitOfficerMasterPart(OfficerMasterPart* master);
// Reset values: all 0 but link -1, the six-byte group -1, rank 5, class,
// influence and extra -1 and the three weapon slots -1.
void ResetOfficerStateBlock(OfficerStateBlock* block);
// Constructor values: the reset values with link, class, influence and
// extra left at 0.
void ConstructOfficerStateBlock(OfficerStateBlock* block);

// Live block into the saved block, and back, for every record or for one
// (nothing for a null table or record).
void SaveOfficerStates(OfficerTable* table);
void RevertOfficerStates(OfficerTable* table);
void SaveOfficerRecordState(OfficerRecord* record);
void RevertOfficerRecordState(OfficerRecord* record);
// Moves the 92 bytes of the record's live block from `other` into the
// record (intoRecord true) or from the record into `other` (false);
// nothing when either is null or both are the same block.
void TransferOfficerStateBlock(OfficerRecord* record, OfficerStateBlock* other, bool intoRecord);
// Copies the master part from b to a (bToA true) or from a to b (false);
// nothing when either is null or both are the same record.
void TransferOfficerBlock(OfficerRecord* a, OfficerRecord* b, bool bToA);

// --------------------------------------------------------- record access
// Record i (0..2102), else null.
OfficerRecord* GetOfficerRecord(OfficerTable* table, int32_t i);
const OfficerRecord* GetOfficerRecord(const OfficerTable* table, int32_t i);
// The record's live block, or its saved block; null for a null record.
OfficerStateBlock* GetOfficerStateBlock(OfficerRecord* record);
const OfficerStateBlock* GetOfficerStateBlock(const OfficerRecord* record);
OfficerStateBlock* GetOfficerSavedStateBlock(OfficerRecord* record);
const OfficerStateBlock* GetOfficerSavedStateBlock(const OfficerRecord* record);
// 0..2102, else -1 (also before the load and for a null record).
int32_t GetOfficerIndex(const OfficerRecord* record);

// --------------------------------------------------------- master fields
// Getters read a null record, or an element outside its group, as the
// value in brackets; setters ignore a value outside the set shown.
enum OFFICER_FIELD_ID : uint8_t {
  OFFICER_WORD_A,        // set -1 only; read as stored (-1)
  OFFICER_WORD_B,        // set 0..999; read as stored (-1)
  OFFICER_WORD_C,        // not set here; read as stored (-1)
  OFFICER_BYTE_GROUP_1,  // element 0..3; set 0..127 or -1 (-1)
  OFFICER_VALUE_GROUP,   // element 0..3; set 0..100 (0)
  OFFICER_BYTE_GROUP_2,  // element 0..1; set 0..127 or -1 (-1)
  OFFICER_BYTE_GROUP_3,  // element 0..2; set any value (-1)
  OFFICER_BYTE_D,        // set 0..1 or -1 (-1)
  OFFICER_BYTE_E,        // set 0..23 or -1 (-1)
  OFFICER_BYTE_F,        // set any value below 13, negatives too (-1)
  OFFICER_BYTE_G,        // set 0..99 or -1 (-1)
  OFFICER_FIELD_COUNT,
};
int32_t GetOfficerField(const OfficerRecord* record, OFFICER_FIELD_ID id, int32_t element = 0);
void SetOfficerField(OfficerRecord* record, OFFICER_FIELD_ID id, int32_t value,
                     int32_t element = 0);

// ----------------------------------------------------- state-block fields
// Read as stored unless said; a null block or an element outside its group
// reads as the value in brackets. 32-bit counters read through
// GetOfficerStateCounter. Numbers that rules change by an amount go
// through the adders of clamped_counter.h, not through these setters.
enum OFFICER_STATE_FIELD_ID : uint8_t {
  OFFICER_STATE_WEAPON,       // element 0..1; set 0..4943 (-1)
  OFFICER_STATE_TOTAL,        // set 0..999,999 (0)
  OFFICER_STATE_COUNTER_A,    // set 0..999,999 (0)
  OFFICER_STATE_COUNTER_B,    // set 0..999,999 (0)
  OFFICER_STATE_SUM_A,        // set 0..999,999 (0)
  OFFICER_STATE_SUM_B,        // set 0..999,999 (0)
  OFFICER_STATE_STAT_W1,      // set 0..1,000 (0)
  OFFICER_STATE_STAT_W2,      // set 1..1,000 (0)
  OFFICER_STATE_STAT_W3,      // set 1..1,000 (0)
  OFFICER_STATE_STAT_W4,      // set 0..1,000 (0)
  OFFICER_STATE_LINK,         // officer 0..2102 or -1 (-1)
  OFFICER_STATE_SCORE,        // set any value up to 9,999, negatives too (0)
  OFFICER_STATE_PERCENTAGE,   // element 0..3; stores min(value, 100) (0)
  OFFICER_STATE_BYTE_GROUP,   // element 0..5; set 0..127 or -1 (-1)
  OFFICER_STATE_RANK,         // set 0..10 (0)
  OFFICER_STATE_LEVEL,        // set 0..98 (0)
  OFFICER_STATE_STATE,        // any value (-1)
  OFFICER_STATE_CLASS,        // any value (-1)
  OFFICER_STATE_INFLUENCE,    // influence 0..39 or -1 (-1)
  OFFICER_STATE_EXTRA,        // any value (-1)
  OFFICER_STATE_STYLE,        // element 0..2; any value below 42, negatives too (-1)
  OFFICER_STATE_WEAPON_SLOT,  // element 0..2; set 0..80 or -1 (-1)
  OFFICER_STATE_BYTE_25,      // set 0..4 (-1)
  OFFICER_STATE_BYTE_27,      // set 0..63; read -1 outside 0..63 (-1)
  OFFICER_STATE_BAND,         // any value 0..255 (0)
  OFFICER_STATE_FIELD_COUNT,
};
int32_t GetOfficerStateField(const OfficerStateBlock* block, OFFICER_STATE_FIELD_ID id,
                             int32_t element = 0);
void SetOfficerStateField(OfficerStateBlock* block, OFFICER_STATE_FIELD_ID id, int32_t value,
                          int32_t element = 0);
// The five 32-bit counters (total, counter A/B, sum A/B) as unsigned values;
// 0 for a null block or another field.
uint32_t GetOfficerStateCounter(const OfficerStateBlock* block, OFFICER_STATE_FIELD_ID id);
// The link setter: officer 0..2102 or -1, other values ignored.
void SetOfficerLink(OfficerStateBlock* block, int32_t officer);
int32_t GetOfficerLink(const OfficerStateBlock* block);
// The three-counter block, for the adders and getters of counter_block.h;
// null for a null block.
CounterBlock* GetOfficerCounters(OfficerStateBlock* block);
const CounterBlock* GetOfficerCounters(const OfficerStateBlock* block);
// True when percentage `element` (0..3) is at least 100.
bool IsOfficerPercentageFull(const OfficerStateBlock* block, int32_t element);

// ------------------------------------------------------------- flag bits
// The 128-bit set: bits outside 0..127 are ignored and test false.
bool TestOfficerFlag128(const OfficerStateBlock* block, int32_t bit);
void SetOfficerFlag128(OfficerStateBlock* block, int32_t bit, bool on);
// The eight flag bits of the `flags` byte: bits outside 0..7 likewise.
bool TestOfficerStateFlag(const OfficerStateBlock* block, int32_t bit);
void SetOfficerStateFlag(OfficerStateBlock* block, int32_t bit, bool on);

// -------------------------------------------------------- derived values
// Byte F when it is 0..3, else 4 (negative values, 4..12 and a null record
// alike). The officer list filters compare it with their selector.
int32_t GetSoldierType(const OfficerRecord* record);
// The type (0..124) of the global WeaponRecord named by the block's first
// weapon word; -1 when that word is not 0..4943, the weapon's type is not
// 0..124 or the weapon table does not exist.
int32_t GetFirstWeaponType(const OfficerStateBlock* block);

// Level lookups in the global GrowthCurveBlock at the block's level: byte
// C capped at 8, the rank byte B capped at 3, and 500 x that rank. A level
// above 98 (or a null block) gives 1, 1 and 500; without the curve block a
// level 0..98 gives 0, 0 and 0.
int32_t GetOfficerLevelC(const OfficerStateBlock* block);
int32_t GetOfficerLevelRank(const OfficerStateBlock* block);
int32_t GetOfficerLevelRankPoints(const OfficerStateBlock* block);

// (100.0 - band / 100.0) x stat W4, rounded once to single precision; 0
// for a null block.
float GetOfficerBandStat(const OfficerStateBlock* block);

// Weapon-style tiers. The master part's value group and the state block's
// percentages have one element per weapon style 0..3 (the group of a
// WeaponTypeRecord). The tier of x is 1 for 0..33, 2 for 34..66, 3 for
// 67..99 and 4 for 100 and above. A style outside 0..3 counts as value 0
// and percentage 0: both tiers 1, never mastered.
int32_t GetStyleTier(int32_t x);
// Returns the tier of `value`; the tier of percentage `style` of the block
// goes to `masteryTier` when given. A null block counts as percentage 0.
int32_t ComputeStyleTiers(int32_t style, int32_t value, const OfficerStateBlock* block,
                          int32_t* masteryTier);
// ComputeStyleTiers with the officer's value-group element `style` and its
// live block. The second form looks officer 0..2102 up in the global table
// (an unknown officer counts as a null record: both tiers 1).
int32_t GetOfficerStyleTiers(const OfficerRecord* record, int32_t style, int32_t* masteryTier);
int32_t GetOfficerStyleTiers(int32_t officer, int32_t style, int32_t* masteryTier);
// True when the officer's percentage for the style of weapon type 0..124
// (from the global WeaponTypeRecord table) is at least 100; the two tiers
// of that style go to `valueTier` and `masteryTier` when given.
bool IsWeaponStyleMastered(int32_t weaponType, const OfficerRecord* record,
                           int32_t* valueTier = nullptr, int32_t* masteryTier = nullptr);
bool IsWeaponStyleMastered(int32_t weaponType, int32_t officer, int32_t* valueTier = nullptr,
                           int32_t* masteryTier = nullptr);

// ---------------------------------------------------- range initialisers
// Live blocks of officers 850..2049: link, state, class, influence, extra
// and the three style bytes -1, level and score 0, the eight flag bits
// cleared.
void InitCreatedOfficerStates(OfficerTable* table);
// Live blocks of officers 0..849: state, class, influence, extra and link
// -1, level and score 0, the eight flag bits cleared.
void InitRegularOfficerStates(OfficerTable* table);
// Sets the level (0..98) and clears the four percentages; any other level
// changes nothing. True when the level was taken.
bool CopyOfficerLevel(OfficerStateBlock* block, int32_t level);

// ------------------------------------------------------------ serialisers
// One officer's 23-byte row in either direction by the archive's mode:
// bytes D, E, F, byte group 3, word A, word B, byte group 2, byte group 1,
// byte G, the value group, word C. Byte H, the state blocks and the index
// are not in the row. A row that does not fit leaves the record as it was
// and makes the result false.
bool SerializeOfficerRow(CArchive& archive, OfficerRecord* record);
// For i = 0..2102: record i takes index i, then moves its row. A row that
// does not fit leaves its record and all later ones as they were and makes
// the result false. The state blocks are not touched.
bool SerializeOfficerTable(CArchive& archive, OfficerTable* table);
// One state block in its 92-byte saved form: the counters (0, 2, 1), the
// flag set as four words, the six-byte group, the weapons, total, counters
// and sums, stats W1..W4, link and score, the percentages, the sixteen
// single bytes from rank to band, and the two reserved bytes as held. A
// block that does not fit is left as it was and the result is false.
bool SerializeOfficerStateBlock(CArchive& archive, OfficerStateBlock* block);

// The officer index in the second signed 16-bit word of an online lobby
// command record (`words`), or -1 when it names no officer (outside
// 0..kLastOfficer, or no record).
inline int32_t GetValidOfficerIndex(const int16_t* words) {
  if (words == nullptr) return -1;
  return IsOfficer(words[1]) ? words[1] : -1;
}
