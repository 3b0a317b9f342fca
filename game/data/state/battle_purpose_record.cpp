/*
 * Holds the battle purposes in one process-wide table and reads, writes and serializes their
 * fields. Access goes through constant descriptors that give each field's offset and stored type,
 * so the shared master-field helpers do the loading and storing. Words are kept as raw 16-bit
 * values, and a word's descriptor decides whether it reads as signed or unsigned. Construction and
 * reset share one path that puts every record back to its defaults.
 */
#include "game/data/state/battle_purpose_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = BattlePurposeRecord;

// Words are two bytes each and start the record, so word 7 lies at byte 14.
constexpr size_t WordAt(int32_t n) { return offsetof(R, words) + 2 * static_cast<size_t>(n); }

// One descriptor per word because the readers differ in signedness.
constexpr MasterField kWords[kBattlePurposeWordCount] = {
    MasterStored<int16_t>(WordAt(0)),  MasterStored<int16_t>(WordAt(1)),
    MasterStored<int16_t>(WordAt(2)),  MasterStored<int16_t>(WordAt(3)),
    MasterStored<int16_t>(WordAt(4)),  MasterStored<int16_t>(WordAt(5)),
    MasterStored<int16_t>(WordAt(6)),  MasterStored<uint16_t>(WordAt(7)),
    MasterStored<uint16_t>(WordAt(8)), MasterStored<int16_t>(WordAt(9)),
    MasterStored<int16_t>(WordAt(10)), MasterStored<int16_t>(WordAt(11)),
    MasterStored<int16_t>(WordAt(12)),
};
constexpr MasterField kExtra = MasterStored<uint8_t>(offsetof(R, extra), 8);
// Limits the flag accessors to 12 of the 16 bits that the two flag bytes can hold.
constexpr MasterBits kFlagBits = {offsetof(R, flags), kBattlePurposeFlagCount};

void InitRecord(BattlePurposeRecord* record) {
  std::memset(record, 0, sizeof(*record));
  // Reads back as -1 because words 0 and 2 have signed descriptors; in word 7 or 8 the same bits
  // would read 65535. Word 1 stays 0, so IsBattlePurposeWord1Zero is true for a fresh record.
  record->words[0] = 0xFFFF;
  record->words[2] = 0xFFFF;
}

BattlePurposeTable* g_battlePurposeTable = nullptr;
using Slot = GameStateTableSlot<BattlePurposeTable, g_battlePurposeTable,
                                ConstructBattlePurposeTable, ResetBattlePurposeTable>;

}  // namespace

void ConstructBattlePurposeTable(BattlePurposeTable* table) {
  if (table == nullptr) return;
  for (BattlePurposeRecord& record : table->records) InitRecord(&record);
}
void ResetBattlePurposeTable(BattlePurposeTable* table) { ConstructBattlePurposeTable(table); }
bool AllocateBattlePurposeTable() { return Slot::Allocate(); }
void ReleaseBattlePurposeTable() { Slot::Release(); }
BattlePurposeTable* GetBattlePurposeTable() { return g_battlePurposeTable; }
const GameStateTableOps kBattlePurposeTableOps = {
    "BattlePurposeRecord",     AllocateBattlePurposeTable, Slot::ResetIfPresent,
    ReleaseBattlePurposeTable, nullptr,                    nullptr,
};

BattlePurposeRecord* GetBattlePurposeRecord(BattlePurposeTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const BattlePurposeRecord* GetBattlePurposeRecord(const BattlePurposeTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
int32_t GetBattlePurposeWord(const BattlePurposeRecord* record, int32_t n) {
  // Keeps n inside kWords before it is used as an index. A result of -1 does not prove a bad call,
  // since word 0 of a fresh record reads the same.
  if (n < 0 || n >= kBattlePurposeWordCount) return -1;
  return ReadMasterField(record, kWords[n], 0);
}
void SetBattlePurposeWord(BattlePurposeRecord* record, int32_t n, int32_t value) {
  if (n < 0 || n >= kBattlePurposeWordCount) return;
  WriteMasterField(record, kWords[n], value, 0);
}
bool IsBattlePurposeWord1Zero(const BattlePurposeRecord* record) {
  return record != nullptr && record->words[1] == 0;
}
bool TestBattlePurposeFlag(const BattlePurposeRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetBattlePurposeFlag(BattlePurposeRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}
int32_t GetBattlePurposeExtra(const BattlePurposeRecord* record, int32_t n) {
  return ReadMasterField(record, kExtra, n);
}
void SetBattlePurposeExtra(BattlePurposeRecord* record, int32_t n, int32_t value) {
  WriteMasterField(record, kExtra, value, n);
}

bool SerializeBattlePurposeTable(CArchive& archive, BattlePurposeTable* table) {
  if (table == nullptr) return false;
  return SerializeMasterRows(archive, table->records, [](CArchive& ar, BattlePurposeRecord& r,
                                                         int32_t) {
    ar.SerializeArray(r.words);
    // The words fill 26 of the row's 38 bytes, which leaves one byte for each of the 12 flags,
    // although the record packs them into two bytes. Changing the flag count therefore changes the
    // row size.
    SerializeFlagBits(ar, r.flags, 0, kBattlePurposeFlagCount);
  });
}
