/*
 * Describes file rows as compile-time step lists and feeds them to one shared routine,
 * SerializeStreamRecords, so the readers differ in layout, row count and destination. Each step
 * names a record offset, a kind and a repeat count. The static asserts tie the step lists to the
 * stream size and to the struct offsets they rely on, so a changed struct or a mistyped step tends
 * to stop the build. The two destination getters check a singleton's size before giving out a
 * typed pointer into it.
 */
#include "game/data/state/scenario_table_readers.h"

// Sections: row layouts, the 12-byte group, destinations, scenario file
// readers, realm master file readers.

#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/scenario_source_tables.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/stream_record_layout.h"
#include "game/data/state/work_record24.h"
#include "game/data/state/work_record80.h"

namespace {

// ------------------------------------------------------------- row layouts
// Steps in stream order; offsets are record offsets.
constexpr STREAM_STEP_ID kBytes = STREAM_STEP_BYTES;
constexpr STREAM_STEP_ID kU16 = STREAM_STEP_U16;
constexpr STREAM_STEP_ID kU32 = STREAM_STEP_U32;
constexpr STREAM_STEP_ID kGroup = STREAM_STEP_GROUP12;

constexpr StreamStep kGroupSteps[] = {{0, kGroup, 1}};
// The single step covers the whole struct, so a lone group and a group nested in a larger row
// share the same step kind.
constexpr StreamRecordLayout kGroupLayout = MakeStreamLayout(kGroupSteps, sizeof(WorkGroup12));
static_assert(IsSoundStreamLayout(kGroupLayout) && StreamBytesPerRecord(kGroupLayout) == 12);

constexpr StreamStep kEntrySteps[] = {
    {offsetof(ScenarioOfficerEntry, state), kBytes, 5},  // state .. extra
    {offsetof(ScenarioOfficerEntry, link), kU16, 1},
    {offsetof(ScenarioOfficerEntry, word2), kU16, 1},
    {offsetof(ScenarioOfficerEntry, score), kU16, 1},
    {offsetof(ScenarioOfficerEntry, weaponSlots), kBytes, 3},
    {offsetof(ScenarioOfficerEntry, style1), kBytes, 4},  // styles 1, 3, 2, flags
};
// The steps add up to 5 + 2 + 2 + 2 + 3 + 4 = 18 stream bytes, which the assert compares with the
// declared entry size.
constexpr StreamRecordLayout kEntry = MakeStreamLayout(kEntrySteps, sizeof(ScenarioOfficerEntry));
static_assert(IsSoundStreamLayout(kEntry) &&
              StreamBytesPerRecord(kEntry) == kScenarioOfficerEntryStreamBytes);

constexpr StreamStep kRecords3Steps[] = {
    {0, kU16, 1},  {4, kGroup, 1},  {16, kU16, 1},  {18, kU16, 1},  {20, kGroup, 1},
    {32, kU16, 1},  {34, kU16, 1},
};
// The file has no bytes for offsets 2 and 3: the steps end at offset 36 but take 34 from the
// stream.
constexpr StreamRecordLayout kRecords3 = MakeStreamLayout(kRecords3Steps, sizeof(RealmTable1Record));
static_assert(IsSoundStreamLayout(kRecords3) && StreamBytesPerRecord(kRecords3) == 34);

constexpr StreamStep kRecords24Steps[] = {{0, kGroup, 1}, {12, kBytes, 15}, {28, kU16, 4}};
// The byte run ends at 26 and the words start at 28, so offset 27 has no byte in the file: 12 + 15
// + 8 = 35.
constexpr StreamRecordLayout kRecords24 = MakeStreamLayout(kRecords24Steps, sizeof(RealmTable2Record));
static_assert(IsSoundStreamLayout(kRecords24) && StreamBytesPerRecord(kRecords24) == 35);
static_assert(offsetof(RealmTable2Record, words) == 28);

// The rows fit WorkRecord80's fields (flag set A at 4, value A at 12, the
// block at 28, value B at 40, the groups from 60); the u16 at 64 takes the
// last byte of group 1 and the first of group 2 together, as the file has
// it.
constexpr StreamStep kRecords64Steps[] = {
    {0, kBytes, 4},  {4, kU32, 1},  {8, kBytes, 2},  {12, kU32, 1},  {16, kU32, 1},
    {20, kBytes, 1},  {24, kU32, 1},  {40, kU32, 1},  {28, kGroup, 1},  {44, kU32, 4},
    {60, kU16, 3},  {66, kBytes, 13},
};
// Stream order is not offset order here: the word at 40 comes before the group at 28, so the steps
// must not be sorted. Offsets 10, 11, 21 to 23 and 79 have no file bytes, which makes 74 out of
// 80.
constexpr StreamRecordLayout kRecords64 = MakeStreamLayout(kRecords64Steps, 80);
static_assert(IsSoundStreamLayout(kRecords64) && StreamBytesPerRecord(kRecords64) == 74);
static_assert(sizeof(StrategyEventRecord) == 80 && sizeof(WorkRecord80) == 80);
static_assert(offsetof(WorkRecord80, block) == 28 && offsetof(WorkRecord80, valueB) == 40);

constexpr StreamStep kRecords32Steps[] = {
    {0, kBytes, 2},
    {2, kU16, 6},   // word A, the four values, the flag word
    {14, kU16, 5},  // the five links
};
// These rows have no gaps, 2 + 12 + 10 = 24, yet the steps are still needed to mark which parts
// are words and which are bytes.
constexpr StreamRecordLayout kRecords32 = MakeStreamLayout(kRecords32Steps, sizeof(WorkRecord24));
static_assert(IsSoundStreamLayout(kRecords32) && StreamBytesPerRecord(kRecords32) == 24);
static_assert(offsetof(WorkRecord24, links) == 14);

bool ReadEntries(CArchive* archive, std::span<ScenarioOfficerEntry> entries, int32_t count) {
  // SerializeStreamRecords receives a bare pointer and a count, so the span's length has to be
  // tested here. A longer span is accepted, and its entries past `count` are not passed on for
  // reading.
  if (entries.size() < static_cast<size_t>(count)) return false;
  return SerializeStreamRecords(archive, entries.data(), static_cast<uint32_t>(count), kEntry);
}

}  // namespace

// ---------------------------------------------------------- the 12-byte group

bool SerializeWorkGroup12(CArchive* archive, WorkGroup12* group) {
  return SerializeStreamRecords(archive, group, 1, kGroupLayout);
}

// ------------------------------------------------------------- destinations

RealmTable1* GetRealmTable1() {
  // A singleton smaller than the table gives null, so a caller that gets a pointer may use the
  // full table.
  if (GetGameSingletonSize(GAME_SINGLETON_REALM_TABLE1) < sizeof(RealmTable1)) return nullptr;
  return static_cast<RealmTable1*>(GetGameSingleton(GAME_SINGLETON_REALM_TABLE1));
}

EditScenarioOfficerAreas* GetEditScenarioOfficerAreas() {
  auto* block = static_cast<uint8_t*>(GetGameSingleton(GAME_SINGLETON_EDIT_SCENARIO));
  if (block == nullptr) return nullptr;
  // The block must hold the 2,700-byte head and both areas together; a block with room for just
  // the head gives null.
  if (GetGameSingletonSize(GAME_SINGLETON_EDIT_SCENARIO) <
      sizeof(EditScenarioHead) + sizeof(EditScenarioOfficerAreas)) {
    return nullptr;
  }
  // `block` is a byte pointer, so the addition moves 2,700 bytes, right past the lands table.
  return reinterpret_cast<EditScenarioOfficerAreas*>(block + sizeof(EditScenarioHead));
}

// ---------------------------------------------------- scenario file readers

bool ReadScenarioOfficerEntries(CArchive* archive, std::span<ScenarioOfficerEntry> entries) {
  return ReadEntries(archive, entries, kScenarioOfficerEntryCount);
}

bool ReadScenarioLateOfficerEntries(CArchive* archive, std::span<ScenarioOfficerEntry> entries) {
  // The rows have the same layout as in ReadScenarioOfficerEntries; only the count differs.
  return ReadEntries(archive, entries, kScenarioLateEntryAreaCount);
}

// ----------------------------------------------- realm master file readers

bool ReadRealmRecords3(CArchive* archive, RealmTable1* table) {
  // The table pointer stands for its first record, so the records must start at offset 0 of the
  // table.
  return SerializeStreamRecords(archive, table, kRealmTable1Records, kRecords3);
}

bool ReadRealmRecords24(CArchive* archive, RealmTable2* table) {
  // The 24 in the name is not the row size: a row takes 35 bytes in the file.
  return SerializeStreamRecords(archive, table, kRealmTable2Records, kRecords24);
}

bool ReadRealmRecords64(CArchive* archive, RealmTable6* table) {
  // 64 rows of 74 bytes take 4,736 bytes from the stream.
  return SerializeStreamRecords(archive, table, 64, kRecords64);
}

bool ReadRealmRecords32(CArchive* archive, WorkRecord24Table* table) {
  return SerializeStreamRecords(archive, table, kWorkRecord24Count, kRecords32);
}
