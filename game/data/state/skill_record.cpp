/*
 * Keeps one global table of skill records, created and released through a slot helper and offered
 * to the wider game state as a set of operations. Field access goes through a descriptor table
 * that holds each field's offset and range. Learned flag and new mark form a live pair that can be
 * copied to a saved pair and back, while the other fields have no saved copy.
 */
#include "game/data/state/skill_record.h"

#include <cstring>

#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"

namespace {

using R = SkillRecord;

// Entries must stay in the order of SKILL_FIELD_ID, which indexes them. WORD element 3 and OFFICER
// share the same two bytes at offset 6: the first gives them as stored, the second applies the
// officer range.
constexpr MasterField kSkillFields[SKILL_FIELD_COUNT] = {
    /* WORD */ MasterStored<int16_t>(offsetof(R, words), 4),
    /* OFFICER */ MasterRange<int16_t>(offsetof(R, words) + 6, 0, kLastOfficer),
    /* BYTE */ MasterRange<int8_t>(offsetof(R, byte), 0, 6),
    /* NEW_MARK */ MasterStored<uint8_t>(offsetof(R, newMark)),
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kSkillRecordCount - 1),
};
constexpr MasterFieldTable<SkillRecord, SKILL_FIELD_ID, SKILL_FIELD_COUNT> kSkillTable{kSkillFields};
constexpr MasterBits kFlagBits = {offsetof(R, flags), 8};
constexpr MasterBits kLearnedBit = {offsetof(R, liveFlags), 1};

// Leaves index and savedState alone, so callers that need those set must do it themselves.
void InitSkillMaster(SkillRecord* record) {
  for (int16_t& word : record->words) word = -1;
  record->byte = -1;
  record->flags = 0;
  record->liveFlags = 0;
  record->newMark = 0;
}

SkillTable* g_skillTable = nullptr;
using SkillSlot = GameStateTableSlot<SkillTable, g_skillTable, ConstructSkillTable, ResetSkillTable>;

}  // namespace

void ConstructSkillTable(SkillTable* table) {
  if (table == nullptr) return;
  for (SkillRecord& record : table->records) {
    std::memset(&record, 0, sizeof(record));
    InitSkillMaster(&record);
    record.index = -1;
    // Comes last so that the saved pair matches the cleared live pair and a revert before any save
    // changes nothing.
    SaveSkillRecordState(&record);
  }
}

// Unlike construction, this keeps each index and the saved pair, so a later revert brings back the
// live state last saved.
void ResetSkillTable(SkillTable* table) {
  if (table == nullptr) return;
  for (SkillRecord& record : table->records) InitSkillMaster(&record);
}

bool AllocateSkillTable() { return SkillSlot::Allocate(); }
void ReleaseSkillTable() { SkillSlot::Release(); }
SkillTable* GetSkillTable() { return g_skillTable; }

void SaveSkillRecordState(SkillRecord* record) {
  // The two bytes are liveFlags and newMark, which must stay adjacent and in this order; the
  // revert relies on the same layout.
  if (record != nullptr) std::memcpy(&record->savedState, &record->liveFlags, 2);
}
void RevertSkillRecordState(SkillRecord* record) {
  if (record != nullptr) std::memcpy(&record->liveFlags, &record->savedState, 2);
}
void SaveSkillTableState(SkillTable* table) {
  if (table == nullptr) return;
  for (SkillRecord& record : table->records) SaveSkillRecordState(&record);
}
void RevertSkillTableState(SkillTable* table) {
  if (table == nullptr) return;
  for (SkillRecord& record : table->records) RevertSkillRecordState(&record);
}

const GameStateTableOps kSkillTableOps = {
    "SkillRecord",
    AllocateSkillTable,
    SkillSlot::ResetIfPresent,
    ReleaseSkillTable,
    [] { SaveSkillTableState(g_skillTable); },
    [] { RevertSkillTableState(g_skillTable); },
};

SkillRecord* GetSkillRecord(SkillTable* table, int32_t n) { return MasterRecordAt(table, n); }
const SkillRecord* GetSkillRecord(const SkillTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}

int32_t GetSkillField(const SkillRecord* record, SKILL_FIELD_ID id, int32_t element) {
  return kSkillTable.Get(record, id, element);
}
void SetSkillField(SkillRecord* record, SKILL_FIELD_ID id, int32_t value, int32_t element) {
  kSkillTable.Set(record, id, value, element);
}
bool TestSkillFlag(const SkillRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetSkillFlag(SkillRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}
bool IsSkillLearned(const SkillRecord* record) { return TestMasterBit(record, kLearnedBit, 0); }
void SetSkillLearned(SkillRecord* record, bool on) { SetMasterBit(record, kLearnedBit, 0, on); }

bool SerializeSkillTable(CArchive& archive, SkillTable* table) {
  if (table == nullptr) return false;
  // A row is 8 bytes of words, 1 for byte and 8 for the flag bits, 17 in all; index and live state
  // are not in the stream.
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, SkillRecord& r, int32_t i) {
    r.index = i;
    ar.SerializeArray(r.words);
    ar.SerializeByte(&r.byte);
    SerializeFlagBits(ar, &r.flags, 0, 8);
    // Clears bit 0 and keeps the other seven; savedState is not refreshed here.
    r.liveFlags = static_cast<uint8_t>(r.liveFlags & ~1u);
    r.newMark = 0;
  });
}

int32_t FindSkillOfOfficer(const SkillTable* table, int32_t officer) {
  if (table == nullptr) return -1;
  for (int32_t i = 0; i < kSkillRecordCount; ++i) {
    // Reading through the range-checked field means a stored word outside 0..2102 compares as -1,
    // so asking for officer -1 finds the first skill without a valid officer.
    if (GetSkillField(&table->records[i], SKILL_OFFICER) == officer) return i;
  }
  return -1;
}
