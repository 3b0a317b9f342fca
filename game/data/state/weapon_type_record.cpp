/*
 * Keeps the weapon type table and fills it from two sources: a short row in the archive, and the
 * weapons, which supply group and byte B. Serialising the table first scans the weapons once to
 * collect the first valid values per type, then takes the types in index order, applying those
 * values to a copy, moving the row and writing the copy back. The weapon table must be loaded by
 * then, because weapons without an index are skipped. A group or byte B that is already valid is
 * kept, so deriving it afresh needs a reset first.
 */
#include "game/data/state/weapon_type_record.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/bounded_field.h"
#include "game/data/state/master_field.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/serial_stream.h"

// Sections: table life, record access, getters and setters, derivation,
// row serialiser.

namespace {

WeaponTypeTable* g_weaponTypeTable = nullptr;
using TableSlot = GameStateTableSlot<WeaponTypeTable, g_weaponTypeTable, ConstructWeaponTypeTable, ResetWeaponTypeTable>;

// Group and byte B start at -1, outside their valid ranges, which is what lets the derivation fill
// them. Bytes C and D start at 0, a valid value, so their getters return 0 and not -1 before a
// load.
void SetInitialMasterFields(WeaponTypeRecord* record) {
  record->group = -1;
  record->byteB = -1;
  record->weaponCount = 0;
  std::fill(std::begin(record->stats), std::end(record->stats), uint8_t{0});
  record->byteC = 0;
  record->byteD = 0;
  std::fill(std::begin(record->reserved), std::end(record->reserved), uint8_t{0});
}

}  // namespace

// --------------------------------------------------------- table life

WeaponTypeTable* GetWeaponTypeTable() { return g_weaponTypeTable; }

bool AllocateWeaponTypeTable() { return TableSlot::Allocate(); }

void ReleaseWeaponTypeTable() { TableSlot::Release(); }

void ConstructWeaponTypeTable(WeaponTypeTable* table) {
  if (table == nullptr) return;
  for (WeaponTypeRecord& record : table->records) {
    SetInitialMasterFields(&record);
    record.state = 0;
    record.index = -1;
    record.savedState = record.state;
  }
}

void ResetWeaponTypeTable(WeaponTypeTable* table) {
  if (table == nullptr) return;
  for (WeaponTypeRecord& record : table->records) ResetWeaponTypeRecord(&record);
}

void ResetWeaponTypeRecord(WeaponTypeRecord* record) {
  if (record == nullptr) return;
  SetInitialMasterFields(record);
  // With group and byte B back at -1, the next serialisation derives them again; index and saved
  // state are kept.
  record->state = 0;
}

void SaveWeaponTypeStates(WeaponTypeTable* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}

void RevertWeaponTypeStates(WeaponTypeTable* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}

void SaveWeaponTypeRecordState(WeaponTypeRecord* record) { SaveRecordState(record); }
void RevertWeaponTypeRecordState(WeaponTypeRecord* record) { RevertRecordState(record); }

// The lambdas fetch the global pointer when they run, so the entry can be built before the table
// is allocated.
const GameStateTableOps kWeaponTypeTableOps = {
    "WeaponTypeRecord",
    AllocateWeaponTypeTable,
    TableSlot::ResetIfPresent,
    ReleaseWeaponTypeTable,
    [] { SaveWeaponTypeStates(g_weaponTypeTable); },
    [] { RevertWeaponTypeStates(g_weaponTypeTable); },
};

// ------------------------------------------------------- record access

WeaponTypeRecord* GetWeaponTypeRecord(WeaponTypeTable* table, int32_t i) {
  return MasterRecordAt(table, i);
}

// ---------------------------------------------- getters and setters

int32_t GetWeaponTypeGroup(const WeaponTypeRecord* record) {
  return record != nullptr ? BoundedValue(record->group, 0, 3) : -1;
}

int32_t GetWeaponTypeByteB(const WeaponTypeRecord* record) {
  return record != nullptr ? BoundedValue(record->byteB, 0, 8) : -1;
}

uint32_t GetWeaponTypeCount(const WeaponTypeRecord* record) {
  return record != nullptr ? record->weaponCount : 0;
}

int32_t GetWeaponTypeStat(const WeaponTypeRecord* record, int32_t element) {
  if (record == nullptr || element < 0 || element >= kWeaponTypeStats) return 0;
  return record->stats[element];
}

int32_t GetWeaponTypeByteC(const WeaponTypeRecord* record) {
  return record != nullptr ? BoundedValue(record->byteC, 0, 49) : -1;
}

int32_t GetWeaponTypeByteD(const WeaponTypeRecord* record) {
  return record != nullptr ? BoundedValue(record->byteD, 0, 7) : -1;
}

int32_t GetWeaponTypeIndex(const WeaponTypeRecord* record) {
  return record != nullptr ? BoundedValue(record->index, 0, kWeaponTypeCount - 1) : -1;
}

void SetWeaponTypeGroup(WeaponTypeRecord* record, int32_t group) {
  // -1 is accepted too and clears the group, which makes it open to derivation again; a valid
  // value set here is kept by later serialisation.
  if (record != nullptr && IsIdOrNone(group, 0, 3)) record->group = static_cast<int8_t>(group);
}

void SetWeaponTypeByteB(WeaponTypeRecord* record, int32_t byteB) {
  if (record != nullptr && IsIdOrNone(byteB, 0, 8)) record->byteB = static_cast<int8_t>(byteB);
}

void SetWeaponTypeCount(WeaponTypeRecord* record, uint32_t count) {
  // Keeps the low 16 bits, so 65,537 is stored as 1. The row does not carry this count and the
  // derivation does not compute it.
  if (record != nullptr) record->weaponCount = static_cast<uint16_t>(count);
}

// Tests no upper limit beyond the getter's own: byte B values 0 to 8 pass, while -1, a larger
// value, an unloaded record or null give false.
bool IsWeaponLevelBelow9(const WeaponTypeRecord* record) {
  return GetWeaponTypeIndex(record) >= 0 && GetWeaponTypeByteB(record) >= 0;
}

// --------------------------------------------------------- derivation

namespace {

// What the visit of the weapons gives each type, found in one pass over the
// weapons instead of one pass per type: whether any weapon counts, and the
// first valid group and byte B among them (-1 when none is valid).
struct DerivedTypeValues {
  bool counted[kWeaponTypeCount];
  int8_t firstGroup[kWeaponTypeCount];
  int8_t firstByteB[kWeaponTypeCount];
};

void CollectDerivedValues(const WeaponTable& weapons, DerivedTypeValues* derived) {
  std::fill(std::begin(derived->counted), std::end(derived->counted), false);
  std::fill(std::begin(derived->firstGroup), std::end(derived->firstGroup), int8_t{-1});
  std::fill(std::begin(derived->firstByteB), std::end(derived->firstByteB), int8_t{-1});
  for (const WeaponRecord& weapon : weapons.records) {
    // Unloaded weapons have index -1 and are passed over, so a scan made before the weapons are
    // loaded counts none.
    if (GetWeaponIndex(&weapon) < 0) continue;
    const int32_t t = weapon.type;
    // The type is read raw and used as an array index below, so this test must come first.
    if (t < 0 || t >= kWeaponTypeCount) continue;
    derived->counted[t] = true;
    // A negative entry means nothing valid was found yet. For weapons with stored groups 5, 2 and
    // 1 the entry goes -1, 2 and then stays 2.
    if (derived->firstGroup[t] < 0) {
      derived->firstGroup[t] = static_cast<int8_t>(GetWeaponGroup(&weapon));
    }
    // Tracked apart from the group, so a type may take its group from one weapon and its byte B
    // from another.
    if (derived->firstByteB[t] < 0) {
      derived->firstByteB[t] = static_cast<int8_t>(GetWeaponByteD(&weapon));
    }
  }
}

// A value that is already valid stays; otherwise the visit overwrites it
// with every counting weapon's value until one is valid, which leaves the
// first valid value, or -1 when no counting weapon had one.
void ApplyDerived(int8_t* field, int32_t lo, int32_t hi, bool counted, int8_t first) {
  if (*field >= lo && *field <= hi) return;
  // When weapons count but none has a valid value, an invalid field becomes -1: a held group of 5
  // turns into -1, whereas with no counting weapon it stays 5.
  if (counted) *field = first;
}

}  // namespace

// ---------------------------------------------------- row serialiser

bool SerializeWeaponTypeRow(CArchive* archive, WeaponTypeRecord* record) {
  if (archive == nullptr) return false;
  return SerializeThroughCopy(*archive, record, [&](WeaponTypeRecord& moved) {
    // Four stats and two single bytes make the 6 of kWeaponTypeRowBytes. Group and byte B are
    // absent, so a load does not overwrite what was derived just before.
    archive->SerializeArray(moved.stats);
    archive->SerializeByte(&moved.byteC);
    archive->SerializeByte(&moved.byteD);
  });
}

bool SerializeWeaponTypeTable(CArchive* archive, WeaponTypeTable* table,
                              const WeaponTable* weapons) {
  if (archive == nullptr || table == nullptr) return false;
  // Zeroed so that without a weapon table the counted entries are false; ApplyDerived then ignores
  // the zeros in the other two arrays, which would otherwise pass as valid values.
  DerivedTypeValues derived{};
  if (weapons != nullptr) CollectDerivedValues(*weapons, &derived);
  for (int32_t t = 0; t < kWeaponTypeCount; ++t) {
    WeaponTypeRecord moved = table->records[t];
    moved.index = t;
    // Applied to the copy ahead of the row, so a failed row discards the derived values together
    // with the new index.
    ApplyDerived(&moved.group, 0, 3, derived.counted[t], derived.firstGroup[t]);
    ApplyDerived(&moved.byteB, 0, 8, derived.counted[t], derived.firstByteB[t]);
    if (!SerializeWeaponTypeRow(archive, &moved)) return false;
    ClearStateBit0(&moved.state);
    table->records[t] = moved;
  }
  return true;
}

bool SerializeWeaponTypeTable(CArchive* archive, WeaponTypeTable* table) {
  // Reads the global pointer at the time of the call; while it is null the rows still move, but
  // group and byte B stay as they were.
  return SerializeWeaponTypeTable(archive, table, GetWeaponTable());
}
