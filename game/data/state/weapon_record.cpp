/*
 * Holds the weapon table behind one global pointer and gives its records guarded reads, flag edits
 * and a row serialiser that works in both directions. TableSlot creates and frees the table;
 * construction and reset share one helper for the master fields, so they differ just in index and
 * saved state. Loading goes table, row, copy, and a record is written back after its row has
 * succeeded. A record's index stays -1 until that happens, and the validity test and the type list
 * rely on this to skip unloaded records. Weapon types derive values from this table, so it has to
 * be loaded before theirs.
 */
#include "game/data/state/weapon_record.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/bounded_field.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

// Sections: table life, record access, field getters, flag bits and
// derived values, row serialiser.

namespace {

// TableSlot takes this pointer itself as a template argument, so it must remain a variable with
// static storage, declared ahead of the alias.
WeaponTable* g_weaponTable = nullptr;
using TableSlot = GameStateTableSlot<WeaponTable, g_weaponTable, ConstructWeaponTable, ResetWeaponTable>;

// The trade factor is the single-precision 0.05 (0.05000000074505806),
// applied in double precision so that no price loses digits.
constexpr double kTradeFactor = static_cast<double>(0.05f);

// Leaves state, index and savedState alone, because a reset must keep the last two. Fields whose
// getters are range-checked start at -1, which reads as "none"; a zero there would pass as a real
// id.
void SetInitialMasterFields(WeaponRecord* record) {
  record->type = -1;
  record->grade = -1;
  record->group = -1;
  record->wordA = 0;
  record->reserved0 = 0;
  record->price = 0;
  record->wordB = 0;
  record->wordC = 0;
  std::fill(std::begin(record->skills), std::end(record->skills), int16_t{-1});
  std::fill(std::begin(record->skillLevels), std::end(record->skillLevels), uint8_t{0});
  record->flags = 0;
  record->byteD = -1;
  record->unlock = 0;
  std::fill(std::begin(record->reserved1), std::end(record->reserved1), uint8_t{0});
}

}  // namespace

// --------------------------------------------------------- table life

WeaponTable* GetWeaponTable() { return g_weaponTable; }

bool AllocateWeaponTable() { return TableSlot::Allocate(); }

void ReleaseWeaponTable() { TableSlot::Release(); }

void ConstructWeaponTable(WeaponTable* table) {
  if (table == nullptr) return;
  for (WeaponRecord& record : table->records) {
    SetInitialMasterFields(&record);
    record.state = 0;
    record.index = -1;
    // Both state words start equal, so a revert before the first save brings back 0.
    record.savedState = record.state;
  }
}

void ResetWeaponTable(WeaponTable* table) {
  if (table == nullptr) return;
  for (WeaponRecord& record : table->records) ResetWeaponRecord(&record);
}

void ResetWeaponRecord(WeaponRecord* record) {
  if (record == nullptr) return;
  SetInitialMasterFields(record);
  // The index survives, so a record that was loaded and then reset still reports its position, but
  // its type is -1 and IsWeaponValid turns false.
  record->state = 0;
}

void SaveWeaponStates(WeaponTable* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}

void RevertWeaponStates(WeaponTable* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}

void SaveWeaponRecordState(WeaponRecord* record) { SaveRecordState(record); }
void RevertWeaponRecordState(WeaponRecord* record) { RevertRecordState(record); }

// The two lambdas read the global pointer when called, not when this entry is built, so they
// follow a table that is allocated later and do nothing while there is none.
const GameStateTableOps kWeaponTableOps = {
    "WeaponRecord",
    AllocateWeaponTable,
    TableSlot::ResetIfPresent,
    ReleaseWeaponTable,
    [] { SaveWeaponStates(g_weaponTable); },
    [] { RevertWeaponStates(g_weaponTable); },
};

// ------------------------------------------------------- record access

WeaponRecord* GetWeaponRecord(WeaponTable* table, int32_t i) {
  return MasterRecordAt(table, i);
}

// ------------------------------------------------------- field getters

int32_t GetWeaponType(const WeaponRecord* record) {
  // The bound is the last weapon type index: a stored 124 reads as 124, a stored 125 as -1.
  return record != nullptr ? BoundedValue(record->type, 0, 124) : -1;
}

int32_t GetWeaponGrade(const WeaponRecord* record) {
  return record != nullptr ? BoundedValue(record->grade, 0, 7) : -1;
}

int32_t GetWeaponGroup(const WeaponRecord* record) {
  return record != nullptr ? BoundedValue(record->group, 0, 3) : -1;
}

uint32_t GetWeaponWordA(const WeaponRecord* record) { return record != nullptr ? record->wordA : 0; }
uint32_t GetWeaponPrice(const WeaponRecord* record) { return record != nullptr ? record->price : 0; }
uint32_t GetWeaponWordB(const WeaponRecord* record) { return record != nullptr ? record->wordB : 0; }
int32_t GetWeaponWordC(const WeaponRecord* record) { return record != nullptr ? record->wordC : 0; }

int32_t GetWeaponSkill(const WeaponRecord* record, int32_t slot) {
  if (record == nullptr || slot < 0 || slot >= kWeaponSkillSlots) return -1;
  return BoundedValue(record->skills[slot], 0, 49);
}

int32_t GetWeaponSkillLevel(const WeaponRecord* record, int32_t slot) {
  if (record == nullptr || slot < 0 || slot >= kWeaponSkillSlots) return 0;
  // The cap applies to the reading alone: a stored 14 reads as 10 and is still serialised as 14.
  return std::min<int32_t>(record->skillLevels[slot], 10);
}

int32_t FindWeaponSkillLevel(const WeaponRecord* record, int32_t skill) {
  // Empty slots read as skill -1, so without this test a search for -1 would match an empty slot
  // and return its level.
  if (record == nullptr || skill < 0) return 0;
  for (int32_t i = 0; i < kWeaponSkillSlots; ++i) {
    if (GetWeaponSkill(record, i) == skill) return GetWeaponSkillLevel(record, i);
  }
  return 0;
}

int32_t GetWeaponByteD(const WeaponRecord* record) {
  return record != nullptr ? BoundedValue(record->byteD, 0, 8) : -1;
}

int32_t GetWeaponUnlock(const WeaponRecord* record) { return record != nullptr ? record->unlock : 0; }

int32_t GetWeaponIndex(const WeaponRecord* record) {
  return record != nullptr ? BoundedValue(record->index, 0, kWeaponCount - 1) : -1;
}

uint32_t GetWeaponTradeValue(int32_t weaponId) {
  const WeaponRecord* record = GetWeaponRecord(g_weaponTable, weaponId);
  if (record == nullptr) return 0;
  // The cast drops the fraction: price 119 gives about 5.95 and returns 5, price 19 returns 0. The
  // factor lies slightly above 0.05, so price 100 gives 5 and not 4. The largest price still fits
  // the result.
  return static_cast<uint32_t>(kTradeFactor * static_cast<double>(record->price));
}

// -------------------------------------- flag bits and derived values

bool TestWeaponRecordFlag(const WeaponRecord* record, int32_t bit) {
  // The range test comes before the shift, since shifting by a negative count is undefined.
  if (record == nullptr || bit < 0 || bit >= kWeaponFlagBits) return false;
  return ((record->flags >> bit) & 1u) != 0;
}

void SetWeaponRecordFlag(WeaponRecord* record, int32_t bit, bool set) {
  if (record == nullptr || bit < 0 || bit >= kWeaponFlagBits) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  // The operands widen to int, so the result is cut back to one byte: clearing bit 3 of 0x0B uses
  // mask 0x08 and leaves 0x03.
  record->flags = static_cast<uint8_t>(set ? record->flags | mask : record->flags & ~mask);
}

// The lowest set bit wins, so flags 0x06 give 1. A result of 0 can mean bit 0, none of the three
// bits, or a null record.
int32_t GetStyleFromBits(const WeaponRecord* record) {
  if (TestWeaponRecordFlag(record, 0)) return 0;
  if (TestWeaponRecordFlag(record, 1)) return 1;
  if (TestWeaponRecordFlag(record, 2)) return 2;
  return 0;
}

bool IsWeaponValid(const WeaponRecord* record) {
  return GetWeaponIndex(record) >= 0 && GetWeaponType(record) >= 0;
}

int32_t ListWeaponsOfType(const WeaponTable* table, int32_t type, int32_t* firstIds) {
  if (table == nullptr) return 0;
  int32_t count = 0;
  for (int32_t w = 0; w < kWeaponCount; ++w) {
    const WeaponRecord& record = table->records[w];
    if (GetWeaponIndex(&record) < 0) continue;
    // The stored type is compared unchecked, so asking for -1 lists loaded weapons whose type is
    // still -1.
    if (type <= 124 && record.type != type) continue;
    if (TestWeaponRecordFlag(&record, 3)) continue;
    // Entries past the returned count are not written. With five matches the first three ids are
    // stored and 3 is returned; with one match, entries 1 and 2 keep their old content.
    if (firstIds != nullptr && count < 3) firstIds[count] = w;
    ++count;
  }
  return std::min(count, 3);
}

// ---------------------------------------------------- row serialiser

bool SerializeWeaponRow(CArchive* archive, WeaponRecord* record) {
  if (archive == nullptr) return false;
  // Moved through a copy: a row cut short must not leave half a record.
  return SerializeThroughCopy(*archive, record, [&](WeaponRecord& moved) {
    // The order of these calls is the row layout. The sizes add up to kWeaponRowBytes: 12 bytes up
    // to wordC, 12 of skills, 6 of levels, 8 of flags and 2 single bytes. Reserved fields, state
    // words and index are not part of it.
    archive->SerializeU16(&moved.type);
    archive->SerializeByte(&moved.grade);
    archive->SerializeByte(&moved.group);
    archive->SerializeU16(&moved.wordA);
    archive->SerializeDword(&moved.price);
    archive->SerializeU16(&moved.wordB);
    archive->SerializeU16(&moved.wordC);
    archive->SerializeArray(moved.skills);
    archive->SerializeArray(moved.skillLevels);
    // Each flag bit travels as a byte of its own.
    uint8_t bits[kWeaponFlagBits];
    for (int32_t b = 0; b < kWeaponFlagBits; ++b) bits[b] = (moved.flags >> b) & 1u;
    archive->SerializeArray(bits);
    if (archive->IsLoading()) {
      // Cleared first so that old bits do not survive a load. Bytes 1,0,0,1,0,0,0,0 give flags
      // 0x09, and another non-zero byte counts like 1.
      moved.flags = 0;
      for (int32_t b = 0; b < kWeaponFlagBits; ++b) {
        if (bits[b] != 0) moved.flags = static_cast<uint8_t>(moved.flags | (1u << b));
      }
    }
    archive->SerializeByte(&moved.byteD);
    archive->SerializeByte(&moved.unlock);
  });
}

bool SerializeWeaponTable(CArchive* archive, WeaponTable* table) {
  if (archive == nullptr || table == nullptr) return false;
  for (int32_t i = 0; i < kWeaponCount; ++i) {
    WeaponRecord moved = table->records[i];
    // Set on the copy, so a failed row does not mark its record as loaded. If row 100 fails,
    // records 0 to 99 keep what they received.
    moved.index = i;
    if (!SerializeWeaponRow(archive, &moved)) return false;
    // Runs when storing as well as when loading; the other state bits and the saved state pass
    // through the copy unchanged.
    ClearStateBit0(&moved.state);
    table->records[i] = moved;
  }
  return true;
}
