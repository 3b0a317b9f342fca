/*
 * Builds, resets, saves, reads and serialises the officer records, each with a master part, a live
 * state block and a saved one. Field access by id goes through two constant tables that hold the
 * place, type, write rule and fallback reading of each field. Resets, range initialisers and
 * serialisers write the structs directly and so bypass those write rules. One global table backs
 * the lookups by officer number and has to be allocated before they can find a record. Saving
 * copies live to saved and reverting copies back, so a revert returns to the last save. The
 * derived values join a record with the global weapon, weapon type and growth curve tables.
 */
#include "game/data/state/officer_record.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/clamped_counter.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/master_field.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/serial_stream.h"

// Sections: field tables, table life, record access, master and state
// fields, flag bits, derived values, range initialisers, serialisers.

namespace {

// ------------------------------------------------------------ field tables
using M = OfficerMasterPart;
using S = OfficerStateBlock;

// Entries stand in the order of OFFICER_FIELD_ID, so a new id needs its entry at the same
// position. The arguments are offset, lowest and highest value, write rule, element count and the
// reading for a null record or a bad element. Where the last ones are left out, the field has one
// element and reads -1. VALUE_GROUP, for example, has four elements that accept 0..100 and read 0
// when there is no record.
constexpr MasterField kOfficerFields[OFFICER_FIELD_COUNT] = {
    /* WORD_A */ MasterStoredSet<int16_t>(offsetof(M, wordA), -1, -1),
    /* WORD_B */ MasterStoredSet<uint16_t>(offsetof(M, wordB), 0, 999),
    /* WORD_C */ MasterStoredSet<int16_t>(offsetof(M, wordC), 0, 0, MASTER_WRITE_NONE),
    /* BYTE_GROUP_1 */
    MasterStoredSet<int8_t>(offsetof(M, byteGroup1), 0, 127, MASTER_WRITE_RANGE_OR_NONE, 4),
    /* VALUE_GROUP */
    MasterStoredSet<uint8_t>(offsetof(M, valueGroup), 0, 100, MASTER_WRITE_RANGE, 4, 0),
    /* BYTE_GROUP_2 */
    MasterStoredSet<int8_t>(offsetof(M, byteGroup2), 0, 127, MASTER_WRITE_RANGE_OR_NONE, 2),
    /* BYTE_GROUP_3 */ MasterStored<int8_t>(offsetof(M, byteGroup3), 3),
    /* BYTE_D */ MasterStoredSet<int8_t>(offsetof(M, byteD), 0, 1, MASTER_WRITE_RANGE_OR_NONE),
    /* BYTE_E */ MasterStoredSet<int8_t>(offsetof(M, byteE), 0, 23, MASTER_WRITE_RANGE_OR_NONE),
    /* BYTE_F */ MasterStoredSet<int8_t>(offsetof(M, byteF), 0, 12, MASTER_WRITE_UP_TO),
    /* BYTE_G */ MasterStoredSet<int8_t>(offsetof(M, byteG), 0, 99, MASTER_WRITE_RANGE_OR_NONE),
};

// The closing 1, 0 mean one element and a reading of 0 for a null block, where most signed fields
// read -1.
template <typename T>
constexpr MasterField Counter(size_t offset) {
  return MasterStoredSet<T>(offset, 0, 999999, MASTER_WRITE_RANGE, 1, 0);
}
// The lower bound varies by field: statW2 and statW3 pass 1, so their setter ignores 0.
// Construction and reset still leave 0 in them, because those write the block directly.
template <typename T>
constexpr MasterField Stat(size_t offset, int32_t lo) {
  return MasterStoredSet<T>(offset, lo, 1000, MASTER_WRITE_RANGE, 1, 0);
}

// Entries stand in the order of OFFICER_STATE_FIELD_ID; GetOfficerStateCounter also indexes this
// array by id without going through the table object. STATE, CLASS and EXTRA have no range, and as
// signed bytes they read a stored 255 back as -1.
constexpr MasterField kOfficerStateFields[OFFICER_STATE_FIELD_COUNT] = {
    /* WEAPON */ MasterStoredSet<int16_t>(offsetof(S, weapons), 0, 4943, MASTER_WRITE_RANGE, 2),
    /* TOTAL */ Counter<uint32_t>(offsetof(S, total)),
    /* COUNTER_A */ Counter<uint32_t>(offsetof(S, counterA)),
    /* COUNTER_B */ Counter<uint32_t>(offsetof(S, counterB)),
    /* SUM_A */ Counter<uint32_t>(offsetof(S, sumA)),
    /* SUM_B */ Counter<uint32_t>(offsetof(S, sumB)),
    /* STAT_W1 */ Stat<uint16_t>(offsetof(S, statW1), 0),
    /* STAT_W2 */ Stat<uint16_t>(offsetof(S, statW2), 1),
    /* STAT_W3 */ Stat<uint16_t>(offsetof(S, statW3), 1),
    /* STAT_W4 */ Stat<uint16_t>(offsetof(S, statW4), 0),
    /* LINK */
    MasterStoredSet<int16_t>(offsetof(S, link), 0, kOfficerCount - 1, MASTER_WRITE_RANGE_OR_NONE),
    /* SCORE */ MasterStoredSet<int16_t>(offsetof(S, score), 0, 9999, MASTER_WRITE_UP_TO, 1, 0),
    // The setter clamps to 100 before this rule sees the value.
    /* PERCENTAGE */
    MasterStoredSet<uint8_t>(offsetof(S, percentages), 0, 100, MASTER_WRITE_RANGE, 4, 0),
    /* BYTE_GROUP */
    MasterStoredSet<int8_t>(offsetof(S, byteGroup), 0, 127, MASTER_WRITE_RANGE_OR_NONE, 6),
    /* RANK */ MasterStoredSet<uint8_t>(offsetof(S, rank), 0, 10, MASTER_WRITE_RANGE, 1, 0),
    /* LEVEL */ MasterStoredSet<uint8_t>(offsetof(S, level), 0, 98, MASTER_WRITE_RANGE, 1, 0),
    /* STATE */ MasterStored<int8_t>(offsetof(S, state)),
    /* CLASS */ MasterStored<int8_t>(offsetof(S, officerClass)),
    /* INFLUENCE */
    MasterStoredSet<int8_t>(offsetof(S, influence), 0, 39, MASTER_WRITE_RANGE_OR_NONE),
    /* EXTRA */ MasterStored<int8_t>(offsetof(S, extra)),
    /* STYLE */ MasterStoredSet<int8_t>(offsetof(S, styles), 0, 41, MASTER_WRITE_UP_TO, 3),
    /* WEAPON_SLOT */
    MasterStoredSet<int8_t>(offsetof(S, weaponSlots), 0, 80, MASTER_WRITE_RANGE_OR_NONE, 3),
    /* BYTE_25 */ MasterStoredSet<int8_t>(offsetof(S, byte25), 0, 4),
    /* BYTE_27 */ MasterRange<int8_t>(offsetof(S, byte27), 0, 63, 1, MASTER_WRITE_RANGE),
    /* BAND */ MasterStored<uint8_t>(offsetof(S, band), 1, 0),
};

constexpr MasterFieldTable<OfficerMasterPart, OFFICER_FIELD_ID, OFFICER_FIELD_COUNT>
    kOfficerTable{kOfficerFields};
constexpr MasterFieldTable<OfficerStateBlock, OFFICER_STATE_FIELD_ID, OFFICER_STATE_FIELD_COUNT>
    kOfficerStateTable{kOfficerStateFields};

// Each bit count equals the storage behind it, four 32-bit words here and one byte below. A change
// to either field has to change its count too, or bit numbers would reach into neighbouring
// fields.
constexpr MasterBits kFlag128 = {offsetof(S, flagSet), kOfficerFlagBits};
constexpr MasterBits kStateFlags = {offsetof(S, flags), kOfficerStateFlagBits};

// Owned by OfficerSlot, which takes the pointer and the construct and reset functions as template
// arguments. Other code in this file only reads it.
OfficerTable* g_officerTable = nullptr;
using OfficerSlot =
    GameStateTableSlot<OfficerTable, g_officerTable, ConstructOfficerTable, ResetOfficerTable>;

// Guards every index into percentages and valueGroup that does not go through a field table; both
// arrays have one element per style.
bool IsStyle(int32_t style) { return style >= 0 && style < kOfficerStyleCount; }

// The cast selects the const overload, so lookups by officer number cannot change the record. The
// result is null for an unknown officer, which the tier functions accept.
const OfficerRecord* GlobalOfficer(int32_t officer) {
  return GetOfficerRecord(static_cast<const OfficerTable*>(g_officerTable), officer);
}

}  // namespace

// -------------------------------------------------------------- table life

OfficerTable* GetOfficerTable() { return g_officerTable; }
bool AllocateOfficerTable() { return OfficerSlot::Allocate(); }
void ReleaseOfficerTable() { OfficerSlot::Release(); }

// Everything is zeroed first, byteH included, and then the fields that start as none get -1. Byte
// groups 1 and 2 and byteG stay 0, although their setters accept -1 as well.
void InitOfficerMasterPart(OfficerMasterPart* master) {
  if (master == nullptr) return;
  *master = OfficerMasterPart{};
  master->wordA = -1;
  std::fill(std::begin(master->byteGroup3), std::end(master->byteGroup3), int8_t{-1});
  master->byteD = -1;
  master->byteE = -1;
  master->byteF = -1;
}

// Link, class, influence and extra stay 0 here, and 0 is a valid officer and a valid influence. A
// block that should belong to nobody therefore needs ResetOfficerStateBlock.
void ConstructOfficerStateBlock(OfficerStateBlock* block) {
  if (block == nullptr) return;
  *block = OfficerStateBlock{};
  std::fill(std::begin(block->byteGroup), std::end(block->byteGroup), int8_t{-1});
  block->rank = kOfficerResetRank;
  std::fill(std::begin(block->weaponSlots), std::end(block->weaponSlots), int8_t{-1});
}

void ResetOfficerStateBlock(OfficerStateBlock* block) {
  if (block == nullptr) return;
  // Has to run first: it overwrites the whole block and would turn the four -1 values below back
  // into 0.
  ConstructOfficerStateBlock(block);
  block->link = kOfficerNoLink;
  block->officerClass = -1;
  block->influence = -1;
  block->extra = -1;
}

void ConstructOfficerTable(OfficerTable* table) {
  if (table == nullptr) return;
  for (OfficerRecord& record : table->records) {
    InitOfficerMasterPart(&record.master);
    ConstructOfficerStateBlock(&record.live);
    // Stays -1 until SerializeOfficerTable numbers the records, so GetOfficerIndex reports no
    // officer before that.
    record.index = -1;
    ConstructOfficerStateBlock(&record.saved);
  }
}

// Since the saved blocks survive, a RevertOfficerStates after this brings back the last saved
// state and undoes the reset of the live blocks.
void ResetOfficerTable(OfficerTable* table) {
  if (table == nullptr) return;
  for (OfficerRecord& record : table->records) {
    InitOfficerMasterPart(&record.master);
    ResetOfficerStateBlock(&record.live);
  }
}

// Master parts stay loaded, so fresh states can be set up without moving the master rows again.
void ResetOfficerStates(OfficerTable* table) {
  if (table == nullptr) return;
  for (OfficerRecord& record : table->records) ResetOfficerStateBlock(&record.live);
}

// There is one saved copy per record, so each save replaces the one before.
void SaveOfficerRecordState(OfficerRecord* record) {
  if (record != nullptr) record->saved = record->live;
}
void RevertOfficerRecordState(OfficerRecord* record) {
  if (record != nullptr) record->live = record->saved;
}
void SaveOfficerStates(OfficerTable* table) {
  if (table == nullptr) return;
  for (OfficerRecord& record : table->records) SaveOfficerRecordState(&record);
}
// Before the first save the saved blocks still hold the constructor values. A revert then gives
// link 0 and influence 0, not the -1 of a reset block.
void RevertOfficerStates(OfficerTable* table) {
  if (table == nullptr) return;
  for (OfficerRecord& record : table->records) RevertOfficerRecordState(&record);
}

// The direction flag is seen from the record. Only the live block itself is refused as `other`;
// passing the record's own saved block is allowed and works like a revert (true) or a save
// (false).
void TransferOfficerStateBlock(OfficerRecord* record, OfficerStateBlock* other, bool intoRecord) {
  if (record == nullptr || other == nullptr || &record->live == other) return;
  if (intoRecord) {
    record->live = *other;
  } else {
    *other = record->live;
  }
}

// State blocks and indexes do not move, so each record keeps its officer number and its play state
// while its master values change.
void TransferOfficerBlock(OfficerRecord* a, OfficerRecord* b, bool bToA) {
  if (a == nullptr || b == nullptr || a == b) return;
  if (bToA) {
    a->master = b->master;
  } else {
    b->master = a->master;
  }
}

// The save and revert lambdas read the global pointer when they are called, so they follow a table
// that was released and allocated again, and do nothing while there is none.
const GameStateTableOps kOfficerTableOps = {
    "OfficerRecord",
    AllocateOfficerTable,
    OfficerSlot::ResetIfPresent,
    ReleaseOfficerTable,
    [] { SaveOfficerStates(g_officerTable); },
    [] { RevertOfficerStates(g_officerTable); },
};

// ----------------------------------------------------------- record access

OfficerRecord* GetOfficerRecord(OfficerTable* table, int32_t i) { return MasterRecordAt(table, i); }
const OfficerRecord* GetOfficerRecord(const OfficerTable* table, int32_t i) {
  return MasterRecordAt(table, i);
}

// Null passes through, so a lookup can be nested straight into a field getter: a missing record
// then reads as the field's fallback value.
OfficerStateBlock* GetOfficerStateBlock(OfficerRecord* record) {
  return record != nullptr ? &record->live : nullptr;
}
const OfficerStateBlock* GetOfficerStateBlock(const OfficerRecord* record) {
  return record != nullptr ? &record->live : nullptr;
}
OfficerStateBlock* GetOfficerSavedStateBlock(OfficerRecord* record) {
  return record != nullptr ? &record->saved : nullptr;
}
const OfficerStateBlock* GetOfficerSavedStateBlock(const OfficerRecord* record) {
  return record != nullptr ? &record->saved : nullptr;
}

// Reads the stored number instead of working it out from the record's address, so a copy held
// outside the table still knows its officer.
int32_t GetOfficerIndex(const OfficerRecord* record) {
  if (record == nullptr || record->index < 0 || record->index >= kOfficerCount) return -1;
  return record->index;
}

// ------------------------------------------------- master and state fields

int32_t GetOfficerField(const OfficerRecord* record, OFFICER_FIELD_ID id, int32_t element) {
  // A null record becomes a null master pointer here, because taking the member's address through
  // a null record is not allowed. The table then answers with the field's fallback.
  return kOfficerTable.Get(record != nullptr ? &record->master : nullptr, id, element);
}
void SetOfficerField(OfficerRecord* record, OFFICER_FIELD_ID id, int32_t value, int32_t element) {
  kOfficerTable.Set(record != nullptr ? &record->master : nullptr, id, value, element);
}

int32_t GetOfficerStateField(const OfficerStateBlock* block, OFFICER_STATE_FIELD_ID id,
                             int32_t element) {
  return kOfficerStateTable.Get(block, id, element);
}

void SetOfficerStateField(OfficerStateBlock* block, OFFICER_STATE_FIELD_ID id, int32_t value,
                          int32_t element) {
  // A percentage above 100 is stored as 100; a negative one is no
  // percentage and is ignored by the field's rule.
  if (id == OFFICER_STATE_PERCENTAGE && value > 100) value = 100;
  // Other fields are not clamped: a rank of 12 is ignored and the old rank stays, while a
  // percentage of 130 has become 100 by now.
  kOfficerStateTable.Set(block, id, value, element);
}

// The range test needs the five counter ids to stay consecutive in the enum, from TOTAL to SUM_B.
// The cast makes a stored value above 2,147,483,647 come out as a large number and not as a
// negative one.
uint32_t GetOfficerStateCounter(const OfficerStateBlock* block, OFFICER_STATE_FIELD_ID id) {
  if (block == nullptr || id < OFFICER_STATE_TOTAL || id > OFFICER_STATE_SUM_B) return 0;
  return static_cast<uint32_t>(LoadMasterValue(block, kOfficerStateFields[id], 0));
}

void SetOfficerLink(OfficerStateBlock* block, int32_t officer) {
  SetOfficerStateField(block, OFFICER_STATE_LINK, officer);
}
int32_t GetOfficerLink(const OfficerStateBlock* block) {
  return GetOfficerStateField(block, OFFICER_STATE_LINK);
}

// These counters have no field id, so changes through this pointer meet none of the write rules in
// the tables above.
CounterBlock* GetOfficerCounters(OfficerStateBlock* block) {
  return block != nullptr ? &block->counters : nullptr;
}
const CounterBlock* GetOfficerCounters(const OfficerStateBlock* block) {
  return block != nullptr ? &block->counters : nullptr;
}

bool IsOfficerPercentageFull(const OfficerStateBlock* block, int32_t element) {
  if (block == nullptr || !IsStyle(element)) return false;
  // Tests for at least 100 because the byte can hold up to 255 when a whole block was copied or
  // loaded past the setter.
  return block->percentages[element] >= 100;
}

// --------------------------------------------------------------- flag bits

bool TestOfficerFlag128(const OfficerStateBlock* block, int32_t bit) {
  return TestMasterBit(block, kFlag128, bit);
}
void SetOfficerFlag128(OfficerStateBlock* block, int32_t bit, bool on) {
  SetMasterBit(block, kFlag128, bit, on);
}
bool TestOfficerStateFlag(const OfficerStateBlock* block, int32_t bit) {
  return TestMasterBit(block, kStateFlags, bit);
}
void SetOfficerStateFlag(OfficerStateBlock* block, int32_t bit, bool on) {
  SetMasterBit(block, kStateFlags, bit, on);
}

// ---------------------------------------------------------- derived values

int32_t GetSoldierType(const OfficerRecord* record) {
  if (record == nullptr) return 4;
  const int32_t type = record->master.byteF;
  return type >= 0 && type <= 3 ? type : 4;
}

int32_t GetFirstWeaponType(const OfficerStateBlock* block) {
  if (block == nullptr) return -1;
  // Nothing is checked here: a bad weapon word or a missing table passes through the nested
  // lookups and comes out as -1. A reset block holds 0 in this word, so it names weapon record 0
  // and not "no weapon".
  return GetWeaponType(GetWeaponRecord(GetWeaponTable(), block->weapons[0]));
}

namespace {

// A level outside the curve gives these; a level on it reads the curve.
constexpr int32_t kOffCurveC = 1;
constexpr int32_t kOffCurveRank = 1;
constexpr int32_t kRankPoints = 500;

// Level is unsigned, so only the upper end needs a test. A null block counts as off the curve,
// which lets the callers use block->level right after this check.
bool LevelOnCurve(const OfficerStateBlock* block) {
  return block != nullptr && block->level < kGrowthCurveLevels;
}

}  // namespace

int32_t GetOfficerLevelC(const OfficerStateBlock* block) {
  if (!LevelOnCurve(block)) return kOffCurveC;
  return GetGrowthCurveC(GetGrowthCurveBlock(), block->level);
}

int32_t GetOfficerLevelRank(const OfficerStateBlock* block) {
  if (!LevelOnCurve(block)) return kOffCurveRank;
  return GetGrowthCurveRank(GetGrowthCurveBlock(), block->level);
}

// Ranks 0, 1, 2 and 3 give 0, 500, 1000 and 1500 points; a null block takes the off-curve rank 1
// and gives 500.
int32_t GetOfficerLevelRankPoints(const OfficerStateBlock* block) {
  return kRankPoints * GetOfficerLevelRank(block);
}

float GetOfficerBandStat(const OfficerStateBlock* block) {
  if (block == nullptr) return 0.0f;
  // Band takes hundredths off a factor of 100, so a band of 0..255 gives 100.0 down to 97.45. With
  // band 50 and statW4 200 the result is 99.5 x 200 = 19900. The work is done in double and
  // narrowed once at the end.
  const double factor = 100.0 - static_cast<double>(block->band) / 100.0;
  return static_cast<float>(factor * static_cast<double>(block->statW4));
}

int32_t GetStyleTier(int32_t x) {
  // Inclusive upper ends, in ascending order because the first match wins: 33 gives tier 1, 34
  // gives tier 2, 100 gives tier 4. A negative x also lands in tier 1.
  constexpr int32_t kTops[] = {33, 66, 99, 100};
  for (int32_t i = 0; i < 4; ++i) {
    if (x <= kTops[i]) return i + 1;
  }
  // Only master data can hold more than 100; it counts as the top tier,
  // like a full percentage.
  return 4;
}

// With style 1, value 70 and a stored percentage of 40 this returns 3 and sets the mastery tier to
// 2. With style 5 the passed value is dropped and both tiers are 1. A null block affects only the
// mastery tier; the value still counts.
int32_t ComputeStyleTiers(int32_t style, int32_t value, const OfficerStateBlock* block,
                          int32_t* masteryTier) {
  int32_t percentage = 0;
  if (!IsStyle(style)) {
    value = 0;
  } else if (block != nullptr) {
    percentage = block->percentages[style];
  }
  // Written on every path when the pointer is given, so callers need not initialise it.
  if (masteryTier != nullptr) *masteryTier = GetStyleTier(percentage);
  return GetStyleTier(value);
}

int32_t GetOfficerStyleTiers(const OfficerRecord* record, int32_t style, int32_t* masteryTier) {
  // The style is tested here too, before it indexes valueGroup; ComputeStyleTiers would test it
  // too late for that.
  const int32_t value = record != nullptr && IsStyle(style) ? record->master.valueGroup[style] : 0;
  return ComputeStyleTiers(style, value, GetOfficerStateBlock(record), masteryTier);
}

int32_t GetOfficerStyleTiers(int32_t officer, int32_t style, int32_t* masteryTier) {
  return GetOfficerStyleTiers(GlobalOfficer(officer), style, masteryTier);
}

// Mastery depends on the percentage alone, whatever the value tier: 99 gives mastery tier 3 and
// false, 100 gives tier 4 and true. A weapon group outside 0..3 gives both tiers 1 and false.
bool IsWeaponStyleMastered(int32_t weaponType, const OfficerRecord* record, int32_t* valueTier,
                           int32_t* masteryTier) {
  const int32_t style =
      GetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), weaponType));
  const int32_t tier = GetOfficerStyleTiers(record, style, masteryTier);
  if (valueTier != nullptr) *valueTier = tier;
  return IsOfficerPercentageFull(GetOfficerStateBlock(record), style);
}

bool IsWeaponStyleMastered(int32_t weaponType, int32_t officer, int32_t* valueTier,
                           int32_t* masteryTier) {
  return IsWeaponStyleMastered(weaponType, GlobalOfficer(officer), valueTier, masteryTier);
}

// ------------------------------------------------------ range initialisers

namespace {

// Needs a non-null block. Unlike ResetOfficerStateBlock it leaves counters, weapons, stats,
// percentages and rank alone, and it sets state to -1 where a reset gives 0.
void ClearOfficerPlayState(OfficerStateBlock* block) {
  block->link = kOfficerNoLink;
  block->state = -1;
  block->officerClass = -1;
  block->influence = -1;
  block->extra = -1;
  block->level = 0;
  block->score = 0;
  block->flags = 0;
}

}  // namespace

void InitCreatedOfficerStates(OfficerTable* table) {
  if (table == nullptr) return;
  // Both ends are included, which makes 1,200 officers.
  for (int32_t i = kFirstCreatedOfficer; i <= kLastCreatedOfficer; ++i) {
    OfficerStateBlock& block = table->records[i].live;
    ClearOfficerPlayState(&block);
    // Kept out of the shared helper because regular officers keep their style bytes.
    std::fill(std::begin(block.styles), std::end(block.styles), int8_t{-1});
  }
}

// Officers 2050..2102 lie in neither initialiser's range and keep their state.
void InitRegularOfficerStates(OfficerTable* table) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < kFirstCreatedOfficer; ++i) ClearOfficerPlayState(&table->records[i].live);
}

bool CopyOfficerLevel(OfficerStateBlock* block, int32_t level) {
  // The test is made on the full integer before it is narrowed to a byte; otherwise 256 would be
  // stored as level 0. Bad levels are refused, not clamped.
  if (block == nullptr || level < 0 || level > kLevelMax) return false;
  block->level = static_cast<uint8_t>(level);
  // Style progress is dropped with each accepted level, even when it equals the old one.
  std::fill(std::begin(block->percentages), std::end(block->percentages), uint8_t{0});
  return true;
}

// ------------------------------------------------------------- serialisers

namespace {

// The row's order, which is not the record's.
void MoveOfficerRow(CArchive& archive, OfficerMasterPart& master) {
  // The same calls read and write, so this order is the data format. The sizes add up to
  // kOfficerRowBytes: 3 + 3 + 4 + 2 + 4 + 1 + 4 + 2 = 23.
  archive.SerializeByte(&master.byteD);
  archive.SerializeByte(&master.byteE);
  archive.SerializeByte(&master.byteF);
  archive.SerializeArray(master.byteGroup3);
  archive.SerializeU16(&master.wordA);
  archive.SerializeU16(&master.wordB);
  archive.SerializeArray(master.byteGroup2);
  archive.SerializeArray(master.byteGroup1);
  archive.SerializeByte(&master.byteG);
  archive.SerializeArray(master.valueGroup);
  archive.SerializeU16(&master.wordC);
}

}  // namespace

bool SerializeOfficerRow(CArchive& archive, OfficerRecord* record) {
  if (record == nullptr) return false;
  // The row moves through a copy, so one that ends early cannot leave a half-filled master part.
  return SerializeThroughCopy(archive, &record->master,
                              [&](OfficerMasterPart& moved) { MoveOfficerRow(archive, moved); });
}

bool SerializeOfficerTable(CArchive& archive, OfficerTable* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records,
                             [](CArchive& ar, OfficerRecord& record, int32_t i) {
                               // Rows carry no officer number; their position gives it. This is
                               // where an index gets its value, so the row order must match the
                               // officer ids.
                               record.index = i;
                               MoveOfficerRow(ar, record.master);
                             });
}

bool SerializeOfficerStateBlock(CArchive& archive, OfficerStateBlock* block) {
  // The caller picks the live or the saved block. Values move as stored, without the range rules
  // of the setters, and the order here is the save format, so it must not follow a reordering of
  // the struct.
  return SerializeThroughCopy(archive, block, [&](OfficerStateBlock& moved) {
    SerializeCounterBlock(&archive, &moved.counters);
    archive.SerializeArray(moved.flagSet);
    archive.SerializeArray(moved.byteGroup);
    archive.SerializeArray(moved.weapons);
    archive.SerializeDword(&moved.total);
    archive.SerializeDword(&moved.counterA);
    archive.SerializeDword(&moved.counterB);
    archive.SerializeDword(&moved.sumA);
    archive.SerializeDword(&moved.sumB);
    archive.SerializeU16(&moved.statW1);
    archive.SerializeU16(&moved.statW2);
    archive.SerializeU16(&moved.statW3);
    archive.SerializeU16(&moved.statW4);
    archive.SerializeU16(&moved.link);
    archive.SerializeU16(&moved.score);
    archive.SerializeArray(moved.percentages);
    archive.SerializeByte(&moved.rank);
    archive.SerializeByte(&moved.level);
    archive.SerializeByte(&moved.state);
    archive.SerializeByte(&moved.officerClass);
    archive.SerializeByte(&moved.influence);
    archive.SerializeByte(&moved.extra);
    archive.SerializeArray(moved.styles);
    archive.SerializeArray(moved.weaponSlots);
    archive.SerializeByte(&moved.byte25);
    archive.SerializeByte(&moved.flags);
    archive.SerializeByte(&moved.byte27);
    archive.SerializeByte(&moved.band);
    // The reserved bytes move too, which brings the block to kOfficerStateBlockBytes (92) and
    // keeps their content over a save and load.
    archive.SerializeArray(moved.reserved);
  });
}
