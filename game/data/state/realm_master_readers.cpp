/*
 * Describes how the packed rows of the realm master tables map onto the records in memory, and
 * reads each table with its description. A layout is a list of steps giving a record offset, an
 * element kind and a count; the stream has no gaps, so bytes of the record that no step names are
 * simply not in it. Each reader hands its archive, destination, record count and layout to the
 * same routine, whose result it returns. A change to a record or a step has to keep the
 * compile-time checks beside it true.
 */
#include "game/data/state/realm_master_readers.h"

// Sections: row layouts, blocks, readers.

#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/stream_record_layout.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_kind_table.h"
#include "game/data/state/work_record28.h"
#include "game/data/state/work_record8.h"
#include "game/data/state/work_record96.h"
#include "game/data/state/work_value_record.h"

namespace {

// ------------------------------------------------------------- row layouts
// Steps in stream order; offsets are record offsets. Each layout is checked
// at compile time against the stream bytes per record of its table.
constexpr STREAM_STEP_ID kBytes = STREAM_STEP_BYTES;
constexpr STREAM_STEP_ID kU16 = STREAM_STEP_U16;
constexpr STREAM_STEP_ID kU32 = STREAM_STEP_U32;
// One group takes 12 bytes in the stream, as the 12-byte total of the single-group layout below
// shows.
constexpr STREAM_STEP_ID kGroup = STREAM_STEP_GROUP12;

// The stream bytes add up as 1 + 24 + 5 + 40 + 2 + 3 = 75. Record bytes 1, 31, 74 and 75 lie
// between steps and are not filled from the stream.
constexpr StreamStep kTable0Steps[] = {
    {0, kBytes, 1},  {2, kU16, 12},  {26, kBytes, 5},  {32, kU16, 20},  {72, kBytes, 2},
    {76, kBytes, 3},
};
constexpr StreamRecordLayout kTable0 = MakeStreamLayout(kTable0Steps, sizeof(StrategyEventRecord));
static_assert(IsSoundStreamLayout(kTable0) && StreamBytesPerRecord(kTable0) == 75);
// The steps use plain numbers for offsets, so these two checks tie them to the struct: a member
// moved ahead of `links` or `tail` stops the build.
static_assert(offsetof(StrategyEventRecord, links) == 32);
static_assert(offsetof(StrategyEventRecord, tail) == 76);

// Sub-entry k of a WorkRecord220 starts at 48 + 20 k.
constexpr uint16_t Sub(uint16_t k, uint16_t at) { return static_cast<uint16_t>(48 + 20 * k + at); }

// The steps end at record offset 220 but take only 205 stream bytes. The other 15 are gaps: 2 to
// 3, 6 to 7, 26 to 27, byte 11 of each sub-entry, 115, 186 to 187 and 189 to 191.
constexpr StreamStep kRecord220Steps[] = {
    {0, kBytes, 2},  {4, kU16, 1},  {8, kGroup, 1},  {20, kBytes, 6},  {28, kU32, 2},
    {36, kU16, 2},
    // The side entries: the id, then the two bytes.
    {40, kU16, 1},  {42, kBytes, 2},  {44, kU16, 1},  {46, kBytes, 2},
    // The sub-entries; byte 11 of each is not in the stream.
    {Sub(0, 0), kU32, 2},  {Sub(0, 8), kBytes, 3},  {Sub(0, 12), kU32, 2},
    {Sub(1, 0), kU32, 2},  {Sub(1, 8), kBytes, 3},  {Sub(1, 12), kU32, 2},
    {Sub(2, 0), kU32, 2},  {Sub(2, 8), kBytes, 3},  {Sub(2, 12), kU32, 2},
    {108, kBytes, 7},  {116, kU32, 1},  {120, kGroup, 1},  {132, kU32, 9},  {168, kBytes, 18},
    {188, kBytes, 1},  {192, kU16, 2},  {196, kU32, 4},  {212, kU32, 2},
};
constexpr StreamRecordLayout kRecord220 = MakeStreamLayout(kRecord220Steps, sizeof(WorkRecord220));
static_assert(IsSoundStreamLayout(kRecord220) &&
              StreamBytesPerRecord(kRecord220) == kWorkRecord220StreamBytes);
// The last sub-entry step starts at Sub(2, 12) = 48 + 40 + 12 = 100 and covers 8 bytes, so it ends
// at 108, where the next step begins.
static_assert(offsetof(WorkRecord220, subEntries) == Sub(0, 0));
static_assert(offsetof(WorkRecord220, memberA) == 188 && offsetof(WorkRecord220, memberB) == 196);

// Stream and record positions drift apart at the gaps: the stream's sixth byte goes to record
// offset 8, because bytes 2, 3 and 7 are skipped. The 16 stream bytes therefore reach up to record
// offset 18.
constexpr StreamStep kTable4Steps[] = {
    {0, kU16, 1},  {4, kBytes, 3},  {8, kBytes, 4},  {12, kU16, 1},  {14, kU16, 1},
    {16, kBytes, 3},
};
constexpr StreamRecordLayout kTable4 = MakeStreamLayout(kTable4Steps, sizeof(EventRunEntry));
static_assert(IsSoundStreamLayout(kTable4) && StreamBytesPerRecord(kTable4) == 16);

// The steps leave no gap here, so the 12 + 4 + 4 stream bytes have the same positions as in the
// record.
constexpr StreamStep kTable5Steps[] = {{0, kGroup, 1}, {12, kU32, 1}, {16, kU32, 1}};
constexpr StreamRecordLayout kTable5 = MakeStreamLayout(kTable5Steps, sizeof(RealmTable5Record));
static_assert(IsSoundStreamLayout(kTable5) && StreamBytesPerRecord(kTable5) == 20);

// Tables 7 and 19: one group per 12-byte record.
constexpr StreamStep kGroupSteps[] = {{0, kGroup, 1}};
constexpr StreamRecordLayout kGroups = MakeStreamLayout(kGroupSteps, sizeof(WorkGroup12));
static_assert(IsSoundStreamLayout(kGroups) && StreamBytesPerRecord(kGroups) == 12);
// The shared layout steps by the size of WorkGroup12, while table 7 is made of its own record
// type; with different sizes every record after the first would land in the wrong place.
static_assert(sizeof(RealmTable7Record) == sizeof(WorkGroup12));

// Four bytes and eight 16-bit words, 4 + 16 = 20, again without a gap.
constexpr StreamStep kTable8Steps[] = {{0, kBytes, 4}, {4, kU16, 8}};
constexpr StreamRecordLayout kTable8 = MakeStreamLayout(kTable8Steps, sizeof(RealmTable8Record));
static_assert(IsSoundStreamLayout(kTable8) && StreamBytesPerRecord(kTable8) == 20);

// The word follows the byte directly in the stream but sits at offset 2 in the record, so byte 1
// is skipped and a row is 3 bytes long.
constexpr StreamStep kTable9Steps[] = {{0, kBytes, 1}, {2, kU16, 1}};
constexpr StreamRecordLayout kTable9 = MakeStreamLayout(kTable9Steps, sizeof(RealmTable9Record));
static_assert(IsSoundStreamLayout(kTable9) && StreamBytesPerRecord(kTable9) == 3);

// Record bytes 2 and 3 are skipped, which leaves 2 + 8 = 10 stream bytes.
constexpr StreamStep kTable10Steps[] = {{0, kU16, 1}, {4, kBytes, 8}};
constexpr StreamRecordLayout kTable10 = MakeStreamLayout(kTable10Steps, sizeof(RealmTable10Record));
static_assert(IsSoundStreamLayout(kTable10) && StreamBytesPerRecord(kTable10) == 10);

// Table 11: the same three steps for each of the eight 12-byte entries.
struct Record96Steps {
  // The array is wrapped in a struct because a function cannot return a bare array, and the steps
  // are built by a constexpr function.
  StreamStep steps[8 * 3];
};
constexpr Record96Steps MakeRecord96Steps() {
  Record96Steps out{};
  // Entry k = 2 starts at 24 and fills steps 6 to 8 with offsets 24, 28 and 34. Bytes 3 and 11 of
  // each entry get no step, so an entry takes 10 stream bytes and the eight take 80.
  for (uint16_t k = 0; k < 8; ++k) {
    const auto at = static_cast<uint16_t>(12 * k);
    out.steps[3 * k + 0] = {at, kBytes, 3};
    out.steps[3 * k + 1] = {static_cast<uint16_t>(at + 4), kU16, 3};
    out.steps[3 * k + 2] = {static_cast<uint16_t>(at + 10), kBytes, 1};
  }
  return out;
}
constexpr Record96Steps kTable11Steps = MakeRecord96Steps();
constexpr StreamRecordLayout kTable11 = MakeStreamLayout(kTable11Steps.steps, sizeof(WorkRecord96));
static_assert(IsSoundStreamLayout(kTable11) && StreamBytesPerRecord(kTable11) == 80);
// The builder uses 4 and 10 as plain numbers; this check keeps them in line with the entry's
// members.
static_assert(offsetof(WorkRecord96Entry, words) == 4 && offsetof(WorkRecord96Entry, last) == 10);

constexpr StreamStep kTable12Steps[] = {{0, kBytes, 8}};
constexpr StreamRecordLayout kTable12 = MakeStreamLayout(kTable12Steps, sizeof(WorkRecord8));
static_assert(IsSoundStreamLayout(kTable12) && StreamBytesPerRecord(kTable12) == 8);

constexpr StreamStep kTable13Steps[] = {{0, kBytes, 9}};
constexpr StreamRecordLayout kTable13 = MakeStreamLayout(kTable13Steps, sizeof(RealmTable13Record));
static_assert(IsSoundStreamLayout(kTable13) && StreamBytesPerRecord(kTable13) == 9);

// The byte follows the word at once, so a row is 3 stream bytes; the step to the next record comes
// from the record's own size, not from this sum.
constexpr StreamStep kTable14Steps[] = {{0, kU16, 1}, {2, kBytes, 1}};
constexpr StreamRecordLayout kTable14 = MakeStreamLayout(kTable14Steps, sizeof(RealmTable14Record));
static_assert(IsSoundStreamLayout(kTable14) && StreamBytesPerRecord(kTable14) == 3);

// Record bytes 2 and 3 are skipped, giving 2 + 8 + 14 = 24 stream bytes. The run of seven words
// covers two members: six words from `flags` at 12, then the seventh at 24, which is `kind`.
constexpr StreamStep kTable15Steps[] = {{0, kU16, 1}, {4, kU32, 2}, {12, kU16, 7}};
constexpr StreamRecordLayout kTable15 = MakeStreamLayout(kTable15Steps, sizeof(WorkRecord28));
static_assert(IsSoundStreamLayout(kTable15) && StreamBytesPerRecord(kTable15) == 24);
static_assert(offsetof(WorkRecord28, flags) == 12 && offsetof(WorkRecord28, kind) == 24);

constexpr StreamStep kTable16Steps[] = {{0, kBytes, 1}};
constexpr StreamRecordLayout kTable16 = MakeStreamLayout(kTable16Steps, sizeof(WeaponKindEntry));
static_assert(IsSoundStreamLayout(kTable16) && StreamBytesPerRecord(kTable16) == 1);

// After the single byte at 12 the next values start at 16, so bytes 13 to 15 are skipped and a row
// is 12 + 1 + 12 = 25 bytes.
constexpr StreamStep kTable18Steps[] = {{0, kU32, 3}, {12, kBytes, 1}, {16, kU32, 3}};
constexpr StreamRecordLayout kTable18 = MakeStreamLayout(kTable18Steps, sizeof(WorkValueRecord));
static_assert(IsSoundStreamLayout(kTable18) && StreamBytesPerRecord(kTable18) == 25);
static_assert(offsetof(WorkValueRecord, valueD) == 16);

}  // namespace

// ------------------------------------------------------------------ blocks

RealmTable5* GetRealmTable5() {
  // The cast checks nothing, so the singleton has to be created as this type.
  return static_cast<RealmTable5*>(GetGameSingleton(GAME_SINGLETON_REALM_TABLE5));
}

RealmTable19* GetRealmTable19() {
  return static_cast<RealmTable19*>(GetGameSingleton(GAME_SINGLETON_REALM_TABLE19));
}

// ----------------------------------------------------------------- readers

bool ReadRealmTable0(CArchive* archive, RealmTable0* table) {
  // The count has to match the records the destination holds; 100 records of 75 bytes need 7,500
  // stream bytes.
  return SerializeStreamRecords(archive, table, 100, kTable0);
}

bool ReadRealmTable3(CArchive* archive, WorkRecord220Table* table) {
  return SerializeStreamRecords(archive, table, kWorkRecord220Count, kRecord220);
}

bool ReadRealmTable4(CArchive* archive, EventRunTable* table) {
  return SerializeStreamRecords(archive, table, kEventRunEntryCount, kTable4);
}

bool ReadRealmTable5(CArchive* archive, RealmTable5* block) {
  return SerializeStreamRecords(archive, block, kRealmTable5Records, kTable5);
}

bool ReadRealmTable7(CArchive* archive, RealmTable7* table) {
  // Sixteen groups of 12 bytes, 192 in all; table 19 uses the same layout with its own count.
  return SerializeStreamRecords(archive, table, 16, kGroups);
}

bool ReadRealmTable8(CArchive* archive, RealmTable8* table) {
  // The 1,024 records of 20 bytes need 20,480 stream bytes.
  return SerializeStreamRecords(archive, table, 1024, kTable8);
}

bool ReadRealmTable9(CArchive* archive, RealmTable9* table) {
  // The stream needs 512 x 3 = 1,536 bytes, less than the records take in memory because of the
  // skipped byte.
  return SerializeStreamRecords(archive, table, 512, kTable9);
}

bool ReadRealmTable10(CArchive* archive, RealmTable10* table) {
  // The stream needs 400 x 10 = 4,000 bytes.
  return SerializeStreamRecords(archive, table, 400, kTable10);
}

bool ReadRealmTable11(CArchive* archive, WorkRecord96Table* table) {
  return SerializeStreamRecords(archive, table, kWorkRecord96Count, kTable11);
}

bool ReadRealmTable12(CArchive* archive, WorkRecord8Table* table) {
  return SerializeStreamRecords(archive, table, kWorkRecord8Count, kTable12);
}

bool ReadRealmTable13(CArchive* archive, RealmTable13* table) {
  // The stream needs 40 x 9 = 360 bytes.
  return SerializeStreamRecords(archive, table, 40, kTable13);
}

bool ReadRealmTable14(CArchive* archive, RealmTable14* table) {
  // The stream needs 576 x 3 = 1,728 bytes.
  return SerializeStreamRecords(archive, table, 576, kTable14);
}

bool ReadRealmTable15(CArchive* archive, WorkRecord28Table* table) {
  return SerializeStreamRecords(archive, table, kWorkRecord28Count, kTable15);
}

bool ReadRealmTable16(CArchive* archive, WeaponKindTable* table) {
  return SerializeStreamRecords(archive, table, kWeaponKindCount, kTable16);
}

bool ReadRealmTable18(CArchive* archive, WorkValueTable* table) {
  return SerializeStreamRecords(archive, table, kWorkValueRecordCount, kTable18);
}

bool ReadRealmTable19(CArchive* archive, RealmTable19* block) {
  return SerializeStreamRecords(archive, block, kRealmTable19Groups, kGroups);
}

bool ReadWorkRecord220(CArchive* archive, WorkRecord220* record) {
  // Uses table 3's layout with a count of 1, so a single record has the same 205-byte form as a
  // row of that table, and a change to the steps alters both.
  return SerializeStreamRecords(archive, record, 1, kRecord220);
}
