/*
 * Manages a singleton table of records and the access to their parts. Creation registers an
 * initialiser that constructs each record, side entries first and then the reset, so that ids
 * start at -1. Callers fetch the table, pick a record by index, and then read fields through
 * descriptors, test bits, or take pointers to the parts. Those pointers refer to storage inside
 * the table and must not outlive it.
 */
#include "game/data/state/work_record220.h"

// Sections: side entries, the record's life, the singleton, accessors.

#include <cstring>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"

namespace {

using R = WorkRecord220;

// Rows follow WORK_RECORD220_FIELD_ID; the counts 8 and 7 are the lengths of the two byte arrays
// and must change with them. Fields are signed and unrestricted, so a stored -1 looks like a
// failed read.
constexpr MasterField kFields[WORK_RECORD220_FIELD_COUNT] = {
    /* VALUE_A */ MasterStored<int32_t>(offsetof(R, valueA)),
    /* BYTE */ MasterStored<int8_t>(offsetof(R, bytes20), 8),
    /* BYTE108 */ MasterStored<int8_t>(offsetof(R, bytes108), 7),
    /* VALUE_B */ MasterStored<int32_t>(offsetof(R, valueB)),
    /* VALUE_C */ MasterStored<int32_t>(offsetof(R, valueC)),
    /* VALUE_D */ MasterStored<int32_t>(offsetof(R, valueD)),
    /* VALUE_E */ MasterStored<int32_t>(offsetof(R, valueE)),
    /* VALUE_F */ MasterStored<int32_t>(offsetof(R, valueF)),
    /* VALUE_G */ MasterStored<int32_t>(offsetof(R, valueG)),
    /* VALUE_H */ MasterStored<int32_t>(offsetof(R, valueH)),
    /* VALUE_I */ MasterStored<int32_t>(offsetof(R, valueI)),
    /* BYTE_J */ MasterStored<int8_t>(offsetof(R, byteJ)),
};
constexpr MasterFieldTable<WorkRecord220, WORK_RECORD220_FIELD_ID, WORK_RECORD220_FIELD_COUNT>
    kTable{kFields};

// The 64 bits span both words of flags.
constexpr MasterBits kFlags = {offsetof(R, flags), 64};
constexpr MasterBits kFlagByte = {offsetof(R, flagWord), 1};

// Inclusive: 19 is the last valid side byte.
constexpr int32_t kSideByteLimit = 19;

// Adapts the typed constructor to the untyped block that the singleton initialiser receives; the
// size registered with it is that of the whole table.
void InitWorkRecord220Block(void* block) {
  ConstructWorkRecord220Table(static_cast<WorkRecord220Table*>(block));
}

bool AllocateWorkRecord220Table() {
  // Attached here rather than at start-up so the initialiser cannot be
  // missed: it is in place before the block is first made.
  SetGameSingletonInitialiser(GAME_SINGLETON_WORK_RECORD220_TABLE, InitWorkRecord220Block,
                              sizeof(WorkRecord220Table));
  // The result is passed on unchanged, so the caller learns whether creation succeeded.
  return CreateGameSingleton(GAME_SINGLETON_WORK_RECORD220_TABLE);
}

void ReleaseWorkRecord220Table() { ReleaseGameSingleton(GAME_SINGLETON_WORK_RECORD220_TABLE); }

}  // namespace

// ------------------------------------------------------------ side entries

void ConstructWorkSideEntry(WorkSideEntry* entry) {
  if (entry == nullptr) return;
  entry->id = -1;
  entry->bytes[0] = -1;
  entry->bytes[1] = -1;
}

int32_t GetWorkSideEntryId(const WorkSideEntry* entry) {
  return entry != nullptr ? entry->id : -1;
}

int32_t GetWorkSideEntryByte(const WorkSideEntry* entry, int32_t element) {
  // Element 1 is the last one. A result of -1 may also be the stored byte of a newly constructed
  // entry.
  if (entry == nullptr || element < 0 || element > 1) return -1;
  return entry->bytes[element];
}

// Bytes {5, 20} count 1, {0, 19} count 2, and a new entry's {-1, -1} count 0.
int32_t CountWorkSideEntryBytes(const WorkSideEntry* entry) {
  if (entry == nullptr) return 0;
  int32_t count = 0;
  for (int8_t value : entry->bytes) {
    if (value >= 0 && value <= kSideByteLimit) ++count;
  }
  return count;
}

// ---------------------------------------------------------- the record's life

void ResetWorkRecord220(WorkRecord220* record) {
  // A partial reset: flags, side entries, values B to F and the other words of each sub-entry are
  // left as they were, so it does not replace clearing the memory.
  if (record == nullptr) return;
  std::memset(record->lead, 0, sizeof record->lead);
  record->valueA = 0;
  record->valueG = 0;
  record->valueH = 0;
  record->valueI = 0;
  // Needed because HasWorkRecord220SubEntry takes an id of 0 as present.
  for (WorkSubEntry& sub : record->subEntries) sub.id = -1;
}

void ConstructWorkRecord220(WorkRecord220* record) {
  if (record == nullptr) return;
  // The sides are set here because the reset skips them; resetting a record later therefore
  // preserves its side ids and bytes.
  for (WorkSideEntry& side : record->sides) ConstructWorkSideEntry(&side);
  ResetWorkRecord220(record);
}

void ConstructWorkRecord220Table(WorkRecord220Table* table) {
  if (table == nullptr) return;
  for (WorkRecord220& record : table->records) ConstructWorkRecord220(&record);
}

// -------------------------------------------------------------- the singleton

// A new game re-initialises the realm tables through their own rules, so
// the game state's reset leaves this one alone.
const GameStateTableOps kWorkRecord220TableOps = {
    "WorkRecord220Table", AllocateWorkRecord220Table, [] {}, ReleaseWorkRecord220Table,
    nullptr,              nullptr,
};

// The cast relies on the block having been registered with the size and initialiser of this table
// type.
WorkRecord220Table* GetWorkRecord220Table() {
  return static_cast<WorkRecord220Table*>(GetGameSingleton(GAME_SINGLETON_WORK_RECORD220_TABLE));
}
WorkRecord220* GetWorkRecord220(WorkRecord220Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}
const WorkRecord220* GetWorkRecord220(const WorkRecord220Table* table, int32_t n) {
  return MasterRecordAt(table, n);
}

// ------------------------------------------------------------------ accessors

int32_t GetWorkRecord220Field(const WorkRecord220* record, WORK_RECORD220_FIELD_ID id,
                              int32_t element) {
  return kTable.Get(record, id, element);
}
bool TestWorkRecord220Flag(const WorkRecord220* record, int32_t bit) {
  return TestMasterBit(record, kFlags, bit);
}
bool TestWorkRecord220FlagByte(const WorkRecord220* record) {
  // Bit 0 is the single bit that kFlagByte covers.
  return TestMasterBit(record, kFlagByte, 0);
}
bool IsWorkRecord220ValueGPositive(const WorkRecord220* record) {
  // Strictly above zero, so the 0 left by a reset gives false, as does a negative value.
  return record != nullptr && record->valueG > 0;
}

WorkSideEntry* GetWorkRecord220Side(WorkRecord220* record, bool first) {
  // True selects index 0 and false index 1, the reverse of using the bool as an index.
  return record != nullptr ? &record->sides[first ? 0 : 1] : nullptr;
}
const WorkSideEntry* GetWorkRecord220Side(const WorkRecord220* record, bool first) {
  return record != nullptr ? &record->sides[first ? 0 : 1] : nullptr;
}

WorkSubEntry* GetWorkRecord220SubEntry(WorkRecord220* record, int32_t element) {
  // Indexes 0, 1 and 2 pass; 3 and -1 give null before any address is formed.
  if (record == nullptr || element < 0 || element > 2) return nullptr;
  return &record->subEntries[element];
}
const WorkSubEntry* GetWorkRecord220SubEntry(const WorkRecord220* record, int32_t element) {
  if (record == nullptr || element < 0 || element > 2) return nullptr;
  return &record->subEntries[element];
}
bool HasWorkRecord220SubEntry(const WorkRecord220* record) {
  // Sub-entry 0 alone decides: ids held in 1 or 2 do not count while it is -1, and any other value
  // there, even another negative one, does.
  return record != nullptr && record->subEntries[0].id != -1;
}

// Returns block120; group8 has the same type but is a different member.
WorkGroup12* GetWorkRecord220Block(WorkRecord220* record) {
  return record != nullptr ? &record->block120 : nullptr;
}
WorkRecord220MemberA* GetWorkRecord220MemberA(WorkRecord220* record) {
  return record != nullptr ? &record->memberA : nullptr;
}
WorkRecord220MemberB* GetWorkRecord220MemberB(WorkRecord220* record) {
  return record != nullptr ? &record->memberB : nullptr;
}
