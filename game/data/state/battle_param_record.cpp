/*
 * Keeps the battle parameter records in one process-wide table and gives range-checked access to
 * their fields. A record can be filled through the setters and then copied into the table entry
 * that its mode selects. The slot works as a cursor: once it is set, the AtSlot writers send their
 * values to that element of each group. The mode, slot and group readers answer -1 for a null
 * record, and the matching writers skip bad input silently, so a caller gets no sign of a rejected
 * write.
 */
#include "game/data/state/battle_param_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

BattleParamTable* g_battleParamTable = nullptr;
using BattleParamSlot = GameStateTableSlot<BattleParamTable, g_battleParamTable,
                                           ConstructBattleParamTable, ResetBattleParamTable>;

constexpr MasterBits kFlagBits = {offsetof(BattleParamRecord, flags), 8};

// One bound serves both the slot and the element index of all three groups, so a slot that passes
// here is a valid index into each of them.
bool IsElement(int32_t element) { return element >= 0 && element < kBattleParamElements; }
bool IsMember(int32_t member) { return member == 0 || member == 1; }

}  // namespace

void InitBattleParamRecord(BattleParamRecord* record) {
  if (record == nullptr) return;
  // Must come before the -1 markers, which it would otherwise wipe. Mode stays 0, so a fresh
  // record names table entry 0 rather than none.
  std::memset(record, 0, sizeof(*record));
  record->slot = -1;
  for (int32_t e = 0; e < kBattleParamElements; ++e) {
    record->group1[e] = -1;
    record->group2[e] = -1;
    record->group3[e][0] = -1;
    record->group3[e][1] = -1;
  }
  record->single = -1;
}

void ConstructBattleParamTable(BattleParamTable* table) { ResetBattleParamTable(table); }
void ResetBattleParamTable(BattleParamTable* table) {
  if (table == nullptr) return;
  for (BattleParamRecord& record : table->records) InitBattleParamRecord(&record);
}
bool AllocateBattleParamTable() { return BattleParamSlot::Allocate(); }
void ReleaseBattleParamTable() { BattleParamSlot::Release(); }
BattleParamTable* GetBattleParamTable() { return g_battleParamTable; }

const GameStateTableOps kBattleParamTableOps = {
    "BattleParamRecord", AllocateBattleParamTable, BattleParamSlot::ResetIfPresent,
    ReleaseBattleParamTable, nullptr, nullptr,
};

BattleParamRecord* GetBattleParamRecord(BattleParamTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const BattleParamRecord* GetBattleParamRecord(const BattleParamTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}

bool TestBattleParamFlag(const BattleParamRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetBattleParamFlag(BattleParamRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}
int32_t GetBattleParamMode(const BattleParamRecord* record) {
  if (record == nullptr || record->mode < 0 || record->mode > 5) return -1;
  return record->mode;
}
void SetBattleParamMode(BattleParamRecord* record, int32_t mode) {
  // A value outside -1..5 leaves the old mode in place, and the check also means the narrowing to
  // int8_t loses nothing.
  if (record != nullptr && mode >= -1 && mode <= 5) record->mode = static_cast<int8_t>(mode);
}
int32_t GetBattleParamSlot(const BattleParamRecord* record) {
  return record != nullptr ? record->slot : -1;
}
void SetBattleParamSlot(BattleParamRecord* record, int32_t slot) {
  if (record != nullptr && (slot == -1 || IsElement(slot))) record->slot = static_cast<int8_t>(slot);
}
void ResetBattleParamSlot(BattleParamRecord* record) {
  // Selects element 0, unlike the -1 of a fresh record, so the AtSlot writers take effect straight
  // afterwards.
  if (record != nullptr) record->slot = 0;
}

void StoreBattleParamRecord(BattleParamTable* table, const BattleParamRecord* record) {
  if (table == nullptr || record == nullptr) return;
  const int32_t mode = record->mode;
  // Mode 3 goes to records[3], while 5 and -1, which the mode setter accepts, have no entry and
  // leave the table unchanged.
  if (mode < 0 || mode >= kBattleParamRecordCount) return;
  BattleParamRecord* entry = &table->records[mode];
  // The record may be the very entry its mode selects; it is then already in place, and memcpy
  // does not allow its source and destination to overlap.
  if (entry != record) std::memcpy(entry, record, sizeof(*entry));
}

int32_t GetBattleParamGroup1(const BattleParamRecord* record, int32_t element) {
  return (record != nullptr && IsElement(element)) ? record->group1[element] : -1;
}
int32_t GetBattleParamGroup2(const BattleParamRecord* record, int32_t element) {
  return (record != nullptr && IsElement(element)) ? record->group2[element] : -1;
}
int32_t GetBattleParamGroup3(const BattleParamRecord* record, int32_t element, int32_t member) {
  return (record != nullptr && IsElement(element) && IsMember(member))
             ? record->group3[element][member]
             : -1;
}
void SetBattleParamGroup1(BattleParamRecord* record, int32_t element, int16_t value) {
  if (record != nullptr && IsElement(element)) record->group1[element] = value;
}
void SetBattleParamGroup2(BattleParamRecord* record, int32_t element, int16_t value) {
  if (record != nullptr && IsElement(element)) record->group2[element] = value;
}
void SetBattleParamGroup3(BattleParamRecord* record, int32_t element, int32_t member,
                          int16_t value) {
  if (record != nullptr && IsElement(element) && IsMember(member)) {
    record->group3[element][member] = value;
  }
}
void SetBattleParamGroup1AtSlot(BattleParamRecord* record, int16_t value) {
  // The null test is needed here because the slot is read before the called setter can check the
  // record. That setter then refuses a slot of -1, while a slot of 4 writes group1[4].
  if (record != nullptr) SetBattleParamGroup1(record, record->slot, value);
}
void SetBattleParamGroup2AtSlot(BattleParamRecord* record, int16_t value) {
  if (record != nullptr) SetBattleParamGroup2(record, record->slot, value);
}
void SetBattleParamGroup3AtSlot(BattleParamRecord* record, int32_t member, int16_t value) {
  if (record != nullptr) SetBattleParamGroup3(record, record->slot, member, value);
}
