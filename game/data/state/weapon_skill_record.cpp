/*
 * Keeps the table of weapon skills behind one global pointer, with null-tolerant getters and a
 * serialiser that moves rows in either direction. The table's life follows the weapon table's
 * pattern: a shared helper sets the master fields, construction also sets index and saved state,
 * and reset leaves those two alone. Serialising works on a copy of each record and writes it back
 * once its row has succeeded, which is also when the index becomes valid. Contents are handed out
 * as stored; just the index is range-checked.
 */
#include "game/data/state/weapon_skill_record.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/bounded_field.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

// Sections: table life, record access, getters, row serialiser.

namespace {

WeaponSkillTable* g_weaponSkillTable = nullptr;
using TableSlot = GameStateTableSlot<WeaponSkillTable, g_weaponSkillTable, ConstructWeaponSkillTable, ResetWeaponSkillTable>;

// Used by both construction and reset, so it must not touch index or savedState. The words start
// at -1 while the bytes and the value start at 0, matching what their getters return for a null
// record.
void SetInitialMasterFields(WeaponSkillRecord* record) {
  std::fill(std::begin(record->bytes), std::end(record->bytes), uint8_t{0});
  std::fill(std::begin(record->reserved0), std::end(record->reserved0), uint8_t{0});
  record->value = 0;
  record->extraByte = 0;
  record->reserved1 = 0;
  std::fill(std::begin(record->words), std::end(record->words), int16_t{-1});
  std::fill(std::begin(record->reserved2), std::end(record->reserved2), uint8_t{0});
}

}  // namespace

// --------------------------------------------------------- table life

WeaponSkillTable* GetWeaponSkillTable() { return g_weaponSkillTable; }

bool AllocateWeaponSkillTable() { return TableSlot::Allocate(); }

void ReleaseWeaponSkillTable() { TableSlot::Release(); }

void ConstructWeaponSkillTable(WeaponSkillTable* table) {
  if (table == nullptr) return;
  for (WeaponSkillRecord& record : table->records) {
    SetInitialMasterFields(&record);
    record.state = 0;
    record.index = -1;
    // Copied from the live word so that a revert before the first save restores 0.
    record.savedState = record.state;
  }
}

void ResetWeaponSkillTable(WeaponSkillTable* table) {
  if (table == nullptr) return;
  for (WeaponSkillRecord& record : table->records) ResetWeaponSkillRecord(&record);
}

void ResetWeaponSkillRecord(WeaponSkillRecord* record) {
  if (record == nullptr) return;
  SetInitialMasterFields(record);
  // Index and saved state stay, so a loaded skill still reports its position after a reset
  // although its contents are back at their initial values.
  record->state = 0;
}

void SaveWeaponSkillStates(WeaponSkillTable* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}

void RevertWeaponSkillStates(WeaponSkillTable* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}

void SaveWeaponSkillRecordState(WeaponSkillRecord* record) { SaveRecordState(record); }
void RevertWeaponSkillRecordState(WeaponSkillRecord* record) { RevertRecordState(record); }

// Save and revert look up the global pointer at call time and pass it to functions that accept
// null, so both may run before the table exists.
const GameStateTableOps kWeaponSkillTableOps = {
    "WeaponSkillRecord",
    AllocateWeaponSkillTable,
    TableSlot::ResetIfPresent,
    ReleaseWeaponSkillTable,
    [] { SaveWeaponSkillStates(g_weaponSkillTable); },
    [] { RevertWeaponSkillStates(g_weaponSkillTable); },
};

// ------------------------------------------------------- record access

WeaponSkillRecord* GetWeaponSkillRecord(WeaponSkillTable* table, int32_t i) {
  return MasterRecordAt(table, i);
}

// ------------------------------------------------------------- getters

int32_t GetWeaponSkillByte(const WeaponSkillRecord* record, int32_t element) {
  // A bad element returns 0, the same as a stored 0, so a caller that must tell them apart has to
  // check the element itself.
  if (record == nullptr || element < 0 || element >= kWeaponSkillBytes) return 0;
  return record->bytes[element];
}

bool IsWeaponSkillByte9Set(const WeaponSkillRecord* record) {
  return GetWeaponSkillByte(record, 9) != 0;
}

uint32_t GetWeaponSkillValue(const WeaponSkillRecord* record) {
  return record != nullptr ? record->value : 0;
}

int32_t GetWeaponSkillExtraByte(const WeaponSkillRecord* record) {
  return record != nullptr ? record->extraByte : 0;
}

int32_t GetWeaponSkillWord(const WeaponSkillRecord* record, int32_t element) {
  if (record == nullptr || element < 0 || element >= kWeaponSkillWords) return -1;
  // Not range-checked, unlike the ids of a weapon: a stored -1 and a bad element look the same,
  // and other negative values come back as they are.
  return record->words[element];
}

int32_t GetWeaponSkillIndex(const WeaponSkillRecord* record) {
  return record != nullptr ? BoundedValue(record->index, 0, kWeaponSkillCount - 1) : -1;
}

// ---------------------------------------------------- row serialiser

bool SerializeWeaponSkillRow(CArchive* archive, WeaponSkillRecord* record) {
  if (archive == nullptr) return false;
  return SerializeThroughCopy(*archive, record, [&](WeaponSkillRecord& moved) {
    // The call order fixes the row layout: 10 bytes, 4 for the value, 1 extra byte and two 2-byte
    // words make the 19 of kWeaponSkillRowBytes. Reserved bytes are skipped, so they keep what the
    // record held.
    archive->SerializeArray(moved.bytes);
    archive->SerializeDword(&moved.value);
    archive->SerializeByte(&moved.extraByte);
    archive->SerializeArray(moved.words);
  });
}

bool SerializeWeaponSkillTable(CArchive* archive, WeaponSkillTable* table) {
  if (archive == nullptr || table == nullptr) return false;
  for (int32_t i = 0; i < kWeaponSkillCount; ++i) {
    WeaponSkillRecord moved = table->records[i];
    // The index goes into the copy before the row moves; when the row fails the copy is dropped
    // and the table's record keeps its old index.
    moved.index = i;
    if (!SerializeWeaponSkillRow(archive, &moved)) return false;
    ClearStateBit0(&moved.state);
    table->records[i] = moved;
  }
  return true;
}
