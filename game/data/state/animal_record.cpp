/*
 * Keeps two tables of one record type: the 280 animals and the 9 records of Table9. Templates over
 * the array length construct, reset and serialise both by the same rules, and the named functions
 * in front of them add the null check. Field access for either table goes through one descriptor
 * table, flag access through one bit descriptor. Each table hangs on a global pointer that its
 * slot type allocates and releases, and the two ops structs offer these lifecycle steps as
 * function pointers.
 */
#include "game/data/state/animal_record.h"

#include <cstring>

#include "game/data/state/master_field.h"

namespace {

using R = AnimalRecord;

// The entries stand in the order of ANIMAL_FIELD_ID, so a new id needs its entry at the same
// place. Table9Record is the same type and shares these ranges, including 0..279 for the index.
constexpr MasterField kAnimalFields[ANIMAL_FIELD_COUNT] = {
    /* PERSON */ MasterRange<int16_t>(offsetof(R, person), 0, 2269),
    /* KIND */ MasterStoredSet<int16_t>(offsetof(R, kind), 0, 2917, MASTER_WRITE_RANGE_OR_NONE),
    /* TYPE_CODE */ MasterRange<int16_t>(offsetof(R, typeCode), 0, 254),
    /* BYTE4 */ MasterRange<int8_t>(offsetof(R, byte4), 0, 49),
    /* STAT */ MasterCap<uint16_t>(offsetof(R, stats), 500, 500, 5),
    /* LINK */ MasterRange<int8_t>(offsetof(R, links), 0, 34, 4),
    /* VALUE9 */ MasterStored<uint32_t>(offsetof(R, value9)),
    /* BYTE10 */ MasterStored<uint8_t>(offsetof(R, byte10)),
    /* WORD12 */ MasterStored<uint16_t>(offsetof(R, word12)),
    /* INDEX */ MasterRange<int32_t>(offsetof(R, index), 0, kAnimalRecordCount - 1),
};
constexpr MasterFieldTable<AnimalRecord, ANIMAL_FIELD_ID, ANIMAL_FIELD_COUNT> kAnimalTable{
    kAnimalFields};
constexpr MasterBits kFlagBits = {offsetof(R, flags), 8};

void InitAnimalMaster(AnimalRecord* record) {
  // The 36 master bytes end just before the state word at offset 36, which is why state is cleared
  // on its own below. The index and savedState are not touched.
  std::memset(record, 0, kAnimalMasterBytes);
  // Zero is a valid link (0..34), so an empty link has to be -1.
  for (int8_t& link : record->links) link = -1;
  record->state = 0;
}

template <size_t N>
void ConstructRecords(AnimalRecord (&records)[N]) {
  for (AnimalRecord& record : records) {
    // Clears the whole record, including savedState, which InitAnimalMaster does not reach.
    std::memset(&record, 0, sizeof(record));
    InitAnimalMaster(&record);
    // The person is 0 at this point, which is in range, so only this -1 keeps a new record from
    // passing IsAnimalValid.
    record.index = -1;
  }
}
template <size_t N>
void ResetRecords(AnimalRecord (&records)[N]) {
  // Unlike construction, a reset keeps index and savedState, so a record that has been through the
  // serialiser still knows its row number.
  for (AnimalRecord& record : records) InitAnimalMaster(&record);
}

template <size_t N>
bool SerializeRecords(CArchive& archive, AnimalRecord (&records)[N]) {
  return SerializeMasterRows(archive, records, [](CArchive& ar, AnimalRecord& r, int32_t i) {
    // The index is taken from the row's position and is not part of the stream.
    r.index = i;
    // The order of these calls is the row format: moving one shifts the fields after it against
    // existing data.
    ar.SerializeU16(&r.person);
    ar.SerializeU16(&r.kind);
    ar.SerializeU16(&r.typeCode);
    ar.SerializeByte(&r.byte4);
    ar.SerializeArray(r.stats);
    ar.SerializeArray(r.links);
    ar.SerializeDword(&r.value9);
    ar.SerializeByte(&r.byte10);
    ar.SerializeU16(&r.word12);
    SerializeFlagBits(ar, &r.flags, 0, 8);
    ClearStateBit0(&r.state);
  });
}

// The slot types below are bound to these variables themselves, not to their values, so allocating
// or releasing through a slot changes what the getters return.
AnimalTable* g_animalTable = nullptr;
Table9Table* g_table9Table = nullptr;
using AnimalSlot =
    GameStateTableSlot<AnimalTable, g_animalTable, ConstructAnimalTable, ResetAnimalTable>;
using Table9Slot =
    GameStateTableSlot<Table9Table, g_table9Table, ConstructTable9Table, ResetTable9Table>;

}  // namespace

void ConstructAnimalTable(AnimalTable* table) {
  if (table != nullptr) ConstructRecords(table->records);
}
void ResetAnimalTable(AnimalTable* table) {
  if (table != nullptr) ResetRecords(table->records);
}
bool AllocateAnimalTable() { return AnimalSlot::Allocate(); }
void ReleaseAnimalTable() { AnimalSlot::Release(); }
AnimalTable* GetAnimalTable() { return g_animalTable; }
void SaveAnimalTableState(AnimalTable* table) {
  if (table != nullptr) SaveRecordStates(table->records);
}
void RevertAnimalTableState(AnimalTable* table) {
  if (table != nullptr) RevertRecordStates(table->records);
}
// The two lambdas read the global pointer when they are called, not when this struct is built, and
// do nothing while no table is allocated.
const GameStateTableOps kAnimalTableOps = {
    "AnimalRecord",
    AllocateAnimalTable,
    AnimalSlot::ResetIfPresent,
    ReleaseAnimalTable,
    [] { SaveAnimalTableState(g_animalTable); },
    [] { RevertAnimalTableState(g_animalTable); },
};

void ConstructTable9Table(Table9Table* table) {
  if (table != nullptr) ConstructRecords(table->records);
}
void ResetTable9Table(Table9Table* table) {
  if (table != nullptr) ResetRecords(table->records);
}
bool AllocateTable9Table() { return Table9Slot::Allocate(); }
void ReleaseTable9Table() { Table9Slot::Release(); }
Table9Table* GetTable9Table() { return g_table9Table; }
// The saved state of this table is not part of SaveCurrentState.
const GameStateTableOps kTable9TableOps = {
    "Table9Record", AllocateTable9Table, Table9Slot::ResetIfPresent, ReleaseTable9Table,
    nullptr,        nullptr,
};

AnimalRecord* GetAnimalRecord(AnimalTable* table, int32_t n) { return MasterRecordAt(table, n); }
const AnimalRecord* GetAnimalRecord(const AnimalTable* table, int32_t n) {
  return MasterRecordAt(table, n);
}
Table9Record* GetTable9Record(Table9Table* table, int32_t n) { return MasterRecordAt(table, n); }
const Table9Record* GetTable9Record(const Table9Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}

int32_t GetAnimalField(const AnimalRecord* record, ANIMAL_FIELD_ID id, int32_t element) {
  return kAnimalTable.Get(record, id, element);
}
void SetAnimalField(AnimalRecord* record, ANIMAL_FIELD_ID id, int32_t value, int32_t element) {
  kAnimalTable.Set(record, id, value, element);
}
bool TestAnimalFlag(const AnimalRecord* record, int32_t bit) {
  return TestMasterBit(record, kFlagBits, bit);
}
void SetAnimalFlag(AnimalRecord* record, int32_t bit, bool on) {
  SetMasterBit(record, kFlagBits, bit, on);
}

bool SerializeAnimalTable(CArchive& archive, AnimalTable* table) {
  return table != nullptr && SerializeRecords(archive, table->records);
}
bool SerializeTable9Table(CArchive& archive, Table9Table* table) {
  return table != nullptr && SerializeRecords(archive, table->records);
}

bool IsAnimalValid(const AnimalRecord* record) {
  // Either field reads as -1 when it is out of range, so the sign test covers the upper limit too:
  // a stored person of 2270 reads as -1 and fails.
  return GetAnimalField(record, ANIMAL_INDEX) >= 0 && GetAnimalField(record, ANIMAL_PERSON) >= 0;
}

void CopyAnimalFields(const AnimalRecord* source, AnimalRecord* destination) {
  // memcpy must not be given overlapping ranges, so copying a record onto itself is ruled out
  // here.
  if (source == nullptr || destination == nullptr || source == destination) return;
  // Bytes 0..35 take in the links and flags and stop before state, so the destination keeps its
  // place in its own table.
  std::memcpy(destination, source, kAnimalMasterBytes);
}
