/*
 * Keeps one table of growth records, each made of a master part read from an archive, a live block
 * that play changes and a saved copy of that block. Two descriptor tables hold the offset and
 * range of every field, so the field getters and setters only pass an id through them. Allocation
 * gives blank records, loading fills the master part and seeds the live growth values from it, and
 * save and revert copy whole blocks between live and saved.
 */
#include "game/data/state/growth_record.h"

#include <cstring>

#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"

// Sections: field tables, lifecycle, access, serialiser, queries.

namespace {

// ------------------------------------------------------------ field tables
using R = GrowthRecord;
using L = GrowthLiveBlock;

// Entries stand in the order of GROWTH_FIELD_ID, so a new field needs the same place in both. The
// three cap sources alternate with other words, hence the stride of 4 bytes: element 2 lies at 2 +
// 2 * 4 = 10, which is capSource3.
constexpr MasterField kGrowthFields[GROWTH_FIELD_COUNT] = {
    /* WORD0 */ MasterRange<int16_t>(offsetof(R, word0), 0, 1),
    /* CAP_SOURCE */
    WithStride(MasterCap<uint16_t>(offsetof(R, capSource1), 1000, 65535, 3), 4),
    /* WORD2 */ MasterStored<uint16_t>(offsetof(R, word2)),
    /* WORD4 */ MasterStored<uint16_t>(offsetof(R, word4)),
    /* WORDS6 */ MasterStored<uint16_t>(offsetof(R, words6), 4),
    /* WORD10 */ MasterRange<int16_t>(offsetof(R, word10), 0, 4),
    /* WORD11 */ MasterStored<int16_t>(offsetof(R, word11)),
    /* BYTE_A */ MasterStored<uint8_t>(offsetof(R, byteA)),
    /* BYTE_B */ MasterStored<uint8_t>(offsetof(R, byteB)),
    /* BYTE_GROUP */ MasterStored<uint8_t>(offsetof(R, byteGroup), 4, 0),
    /* TYPE */ MasterRange<int8_t>(offsetof(R, growthType), 0, 2),
    /* WORD_GROUP */ MasterStored<int16_t>(offsetof(R, wordGroup), 18),
};

// Also in enum order. Offsets count from the start of the live block, not of the record, so these
// entries must be used with a GrowthLiveBlock pointer.
constexpr MasterField kGrowthLiveFields[GROWTH_LIVE_FIELD_COUNT] = {
    /* VALUE */ MasterCap<uint16_t>(offsetof(L, growthValues), 1000, 1000, 3),
    /* PERCENT */ MasterCap<uint8_t>(offsetof(L, percentages), 100, 100, 4),
    /* BYTE5 */ MasterRange<int8_t>(offsetof(L, byte5), 0, 63, 1, MASTER_WRITE_UP_TO),
    /* LEVEL */ MasterCap<uint8_t>(offsetof(L, level), 98, 98),
    /* BYTE7 */ MasterStoredSet<uint8_t>(offsetof(L, byte7), 0, 98),
    /* EXPERIENCE */ MasterCap<uint32_t>(offsetof(L, experience), 999999, 999999),
    /* VALUE10 */ MasterStoredSet<uint32_t>(offsetof(L, value10), 0, 999999),
    /* VALUE11 */ MasterCap<uint32_t>(offsetof(L, value11), 9999999, 9999999),
    /* COUNTER */ MasterCap<uint16_t>(offsetof(L, counters), 9999, 9999, 4),
    /* WORD14 */ MasterRange<int16_t>(offsetof(L, word14), 0, 89),
    /* SKILL */
    MasterRange<int16_t>(offsetof(L, skills), 0, 103, 4, MASTER_WRITE_RANGE_ELSE_NONE),
    /* COMPANION */ MasterRange<int16_t>(offsetof(L, companions), 0, kLastOfficer, 3),
};

constexpr MasterFieldTable<GrowthRecord, GROWTH_FIELD_ID, GROWTH_FIELD_COUNT> kGrowthTable{
    kGrowthFields};
constexpr MasterFieldTable<GrowthLiveBlock, GROWTH_LIVE_FIELD_ID, GROWTH_LIVE_FIELD_COUNT>
    kGrowthLiveTable{kGrowthLiveFields};

// The set has room for 128 bits but only 100 are used; the serialiser passes the same count, and
// the two must agree.
constexpr MasterBits kRelationBits = {offsetof(R, relationSet), 100};
constexpr MasterBits kLiveFlag0 = {offsetof(L, flags), 1};
constexpr MasterBits kLiveBits = {offsetof(L, bitSet), 64};

// Clears only the bytes before the live block, so live, index and saved survive. Word 0 needs -1
// because 0 counts as in use.
void InitGrowthMaster(GrowthRecord* record) {
  std::memset(record, 0, offsetof(R, live));
  record->word0 = -1;
  record->word10 = -1;
  record->word11 = -1;
  for (int16_t& word : record->wordGroup) word = -1;
}

// Zero is a valid skill and a valid officer, so empty entries must be -1.
void InitGrowthLive(GrowthLiveBlock* block) {
  std::memset(block, 0, sizeof(*block));
  block->word14 = -1;
  for (int16_t& skill : block->skills) skill = -1;
  for (int16_t& companion : block->companions) companion = -1;
}

GrowthTable* g_growthTable = nullptr;
using GrowthSlot =
    GameStateTableSlot<GrowthTable, g_growthTable, ConstructGrowthTable, ResetGrowthTable>;

// A source of 1,500 gives 1,000; 640 stays 640.
uint16_t CappedGrowth(uint16_t capSource) { return capSource > 1000 ? 1000 : capSource; }

}  // namespace

// --------------------------------------------------------------- lifecycle
void InitGrowthRecord(GrowthRecord* record) {
  if (record == nullptr) return;
  InitGrowthMaster(record);
  InitGrowthLive(&record->live);
  // Outside 0..99, so the record does not count as in use until the serialiser numbers it.
  record->index = -1;
  // Must come after the live block is set up: a revert before the first save then restores initial
  // values instead of uninitialised memory.
  record->saved = record->live;
}

// Meant for fresh memory. On a loaded table it would wipe the indexes and the saved blocks, which
// ResetGrowthTable leaves alone.
void ConstructGrowthTable(GrowthTable* table) {
  if (table == nullptr) return;
  for (GrowthRecord& record : table->records) InitGrowthRecord(&record);
}

// With the index kept, it is word 0 at -1 that takes a record out of use after a reset. A revert
// at this point brings back the last saved live block.
void ResetGrowthTable(GrowthTable* table) {
  if (table == nullptr) return;
  for (GrowthRecord& record : table->records) {
    InitGrowthMaster(&record);
    InitGrowthLive(&record.live);
  }
}

bool AllocateGrowthTable() { return GrowthSlot::Allocate(); }
void ReleaseGrowthTable() { GrowthSlot::Release(); }
GrowthTable* GetGrowthTable() { return g_growthTable; }

void SaveGrowthRecordState(GrowthRecord* record) {
  if (record != nullptr) record->saved = record->live;
}
void RevertGrowthRecordState(GrowthRecord* record) {
  if (record != nullptr) record->live = record->saved;
}
void SaveGrowthTableState(GrowthTable* table) {
  if (table == nullptr) return;
  for (GrowthRecord& record : table->records) SaveGrowthRecordState(&record);
}
void RevertGrowthTableState(GrowthTable* table) {
  if (table == nullptr) return;
  for (GrowthRecord& record : table->records) RevertGrowthRecordState(&record);
}

// The two state entries pass the global pointer unchecked, since the table functions do nothing on
// null.
const GameStateTableOps kGrowthTableOps = {
    "GrowthRecord",
    AllocateGrowthTable,
    GrowthSlot::ResetIfPresent,
    ReleaseGrowthTable,
    [] { SaveGrowthTableState(g_growthTable); },
    [] { RevertGrowthTableState(g_growthTable); },
};

// ------------------------------------------------------------------ access
GrowthRecord* GetGrowthRecord(GrowthTable* table, int32_t n) { return MasterRecordAt(table, n); }
const GrowthRecord* GetGrowthRecord(const GrowthTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
// Passes null through, so the result of a failed record lookup can be handed straight in.
GrowthLiveBlock* GetGrowthLiveBlock(GrowthRecord* record) {
  return record != nullptr ? &record->live : nullptr;
}
const GrowthLiveBlock* GetGrowthLiveBlock(const GrowthRecord* record) {
  return record != nullptr ? &record->live : nullptr;
}

int32_t GetGrowthField(const GrowthRecord* record, GROWTH_FIELD_ID id, int32_t element) {
  return kGrowthTable.Get(record, id, element);
}
void SetGrowthField(GrowthRecord* record, GROWTH_FIELD_ID id, int32_t value, int32_t element) {
  kGrowthTable.Set(record, id, value, element);
}
bool TestGrowthRelation(const GrowthRecord* record, int32_t bit) {
  return TestMasterBit(record, kRelationBits, bit);
}
void SetGrowthRelation(GrowthRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kRelationBits, bit, on);
}

int32_t GetGrowthLiveField(const GrowthLiveBlock* block, GROWTH_LIVE_FIELD_ID id,
                           int32_t element) {
  return kGrowthLiveTable.Get(block, id, element);
}
void SetGrowthLiveField(GrowthLiveBlock* block, GROWTH_LIVE_FIELD_ID id, int32_t value,
                        int32_t element) {
  kGrowthLiveTable.Set(block, id, value, element);
}
bool TestGrowthLiveFlag0(const GrowthLiveBlock* block) {
  return TestMasterBit(block, kLiveFlag0, 0);
}
void SetGrowthLiveFlag0(GrowthLiveBlock* block, bool on) {
  SetMasterBit(block, kLiveFlag0, 0, on);
}
bool TestGrowthLiveBit(const GrowthLiveBlock* block, int32_t bit) {
  return TestMasterBit(block, kLiveBits, bit);
}
void SetGrowthLiveBit(GrowthLiveBlock* block, int32_t bit, bool on) {
  SetMasterBit(block, kLiveBits, bit, on);
}

// -------------------------------------------------------------- serialiser
bool SerializeGrowthTable(CArchive& archive, GrowthTable* table) {
  if (table == nullptr) return false;
  // Fields are read in stream order, one by one, because the record's padding byte has no place in
  // the row. Everything up to the word group takes 67 bytes; the 100 relation flags fill the other
  // 100 of the row's 167, one byte each.
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, GrowthRecord& r, int32_t i) {
    // The index is not in the stream; it is the row's position.
    r.index = i;
    ar.SerializeU16(&r.word0);
    ar.SerializeU16(&r.capSource1);
    ar.SerializeU16(&r.word2);
    ar.SerializeU16(&r.capSource2);
    ar.SerializeU16(&r.word4);
    ar.SerializeU16(&r.capSource3);
    ar.SerializeArray(r.words6);
    ar.SerializeU16(&r.word10);
    ar.SerializeU16(&r.word11);
    ar.SerializeByte(&r.byteA);
    ar.SerializeByte(&r.byteB);
    ar.SerializeArray(r.byteGroup);
    ar.SerializeByte(&r.growthType);
    ar.SerializeArray(r.wordGroup);
    SerializeFlagBits(ar, reinterpret_cast<uint8_t*>(r.relationSet), 0, 100);
    // Derived last, once all three sources are read. Only the live block changes: loading
    // overwrites growth values raised in play, and a revert without a save in between puts the
    // older saved values back.
    r.live.growthValues[0] = CappedGrowth(r.capSource1);
    r.live.growthValues[1] = CappedGrowth(r.capSource2);
    r.live.growthValues[2] = CappedGrowth(r.capSource3);
  });
}

// ----------------------------------------------------------------- queries
bool IsGrowthRecordInUse(const GrowthRecord* record) {
  // Both tests are needed: a blank record fails on its index, a reset one on word 0.
  return record != nullptr && record->index >= 0 && record->index < kGrowthRecordCount &&
         (record->word0 == 0 || record->word0 == 1);
}

int32_t FindTopGrowthRecord(const GrowthTable* table) {
  if (table == nullptr) return -1;
  int32_t best = -1;
  // Starting from 0 with a strict comparison keeps a table of zero counters at -1.
  int32_t bestValue = 0;
  for (int32_t i = 0; i < kGrowthRecordCount - 1; ++i) {
    // The capped read decides ties too: 9,999 in record 3 and 12,000 in record 7 both read as
    // 9,999, so 3 wins.
    const int32_t value = GetGrowthLiveField(&table->records[i].live, GROWTH_LIVE_COUNTER, 0);
    if (value > bestValue) {
      best = i;
      bestValue = value;
    }
  }
  return best;
}
