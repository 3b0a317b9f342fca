// The realm work tables: their bounded readers, record getters, the
// event-run copy, the weapon-kind table's additional-content entries, the
// officer work entry's setters and the initial state of the singletons.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "game/data/state/game_singletons.h"
#include "game/data/state/officer_work_entry.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/realm_work_tables.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_kind_table.h"
#include "game/data/state/work_record220.h"
#include "game/data/state/work_record24.h"
#include "game/data/state/work_record28.h"
#include "game/data/state/work_record8.h"
#include "game/data/state/work_record80.h"
#include "game/data/state/work_record96.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

// ------------------------------------------------------------ bounded readers
// Every record starts as the given fill byte; `set` stores the value under
// test, `read` reads it back through the accessor.
struct ReadCase {
  const char* name;
  // Where nothing is stored, this byte is the value under test. The out-of-range field cases use
  // one that differs from the fallback, so a reader that ran past its array would be noticed.
  uint8_t fill;
  std::function<void(uint8_t*)> set;
  // All results travel as int32_t; flags and pointer checks are turned into 0 or 1.
  std::function<int32_t(const uint8_t*)> read;
  int32_t expected;
};

// Looks at the bytes as the record type that the case is about; bytes beyond sizeof(R) play no
// part.
template <typename R>
const R* As(const uint8_t* bytes) {
  return reinterpret_cast<const R*>(bytes);
}
template <typename R>
R* As(uint8_t* bytes) {
  return reinterpret_cast<R*>(bytes);
}

// The fallback depends on the field: a bad event link gives kStrategyEventNone, a link value 0,
// the two groups of WorkRecord80 17 and the other bounded fields -1. Stored values are limited as
// well as indexes: work28 kind 4 is returned, 5 gives -1. Bit 63 is position 31 of 32-bit word 1,
// so 0x80000000, or position 7 of byte 7, so 0x80. The any-flag tests also see bits that the
// single-bit reader refuses, such as 0x0400, bit 10, in work28.
const ReadCase kReadCases[] = {
    {"event link inside", 0, [](uint8_t* b) { As<StrategyEventRecord>(b)->links[3].event = 575; },
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_LINK, 3); },
     575},
    {"event link 600 reads none", 0,
     [](uint8_t* b) { As<StrategyEventRecord>(b)->links[0].event = 600; },
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_LINK, 0); },
     kStrategyEventNone},
    {"event link negative reads none", 0,
     [](uint8_t* b) { As<StrategyEventRecord>(b)->links[9].event = -1; },
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_LINK, 9); },
     kStrategyEventNone},
    {"event link pair 10", 0, [](uint8_t*) {},
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_LINK, 10); },
     kStrategyEventNone},
    {"event link value pair 10", 0x11, [](uint8_t*) {},
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_LINK_VALUE, 10); },
     0},
    {"event link value negative kept", 0,
     [](uint8_t* b) { As<StrategyEventRecord>(b)->links[9].value = -300; },
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_LINK_VALUE, 9); },
     -300},
    {"event value element 10", 0x11, [](uint8_t*) {},
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_VALUE, 10); },
     -1},
    {"event value signed", 0, [](uint8_t* b) { As<StrategyEventRecord>(b)->values[9] = -2; },
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_VALUE, 9); },
     -2},
    {"event byte E unsigned", 0xF0, [](uint8_t*) {},
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_BYTE_E); },
     0xF0},
    {"event byte F signed", 0xF0, [](uint8_t*) {},
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_BYTE_F); },
     -16},
    {"event tail element 3", 0x05, [](uint8_t*) {},
     [](const uint8_t* b) { return GetStrategyEventField(As<StrategyEventRecord>(b), STRATEGY_EVENT_TAIL, 3); },
     -1},
    {"event flag A bit 5 outside", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{TestStrategyEventFlagA(As<StrategyEventRecord>(b), 5)}; }, 0},
    {"event flag A bit 4", 0, [](uint8_t* b) { As<StrategyEventRecord>(b)->flagsA = 0x10; },
     [](const uint8_t* b) { return int32_t{TestStrategyEventFlagA(As<StrategyEventRecord>(b), 4)}; }, 1},
    {"event flag B bit 10 outside", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{TestStrategyEventFlagB(As<StrategyEventRecord>(b), 10)}; }, 0},
    {"event flag B any, top bit only", 0,
     [](uint8_t* b) { As<StrategyEventRecord>(b)->flagsB = 0x8000; },
     [](const uint8_t* b) { return int32_t{HasStrategyEventFlagB(As<StrategyEventRecord>(b))}; }, 1},
    {"work80 lead element 3", 0x07, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord80Field(As<WorkRecord80>(b), WORK_RECORD80_LEAD, 3); }, -1},
    {"work80 lead element 2", 0xFE, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord80Field(As<WorkRecord80>(b), WORK_RECORD80_LEAD, 2); }, -2},
    {"work80 group 1 element 5", 0x03, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord80Field(As<WorkRecord80>(b), WORK_RECORD80_GROUP1, 5); }, 17},
    {"work80 group 2 element 6", 0, [](uint8_t* b) { As<WorkRecord80>(b)->group2[6] = -9; },
     [](const uint8_t* b) { return GetWorkRecord80Field(As<WorkRecord80>(b), WORK_RECORD80_GROUP2, 6); }, -9},
    {"work80 group 2 element 7", 0x03, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord80Field(As<WorkRecord80>(b), WORK_RECORD80_GROUP2, 7); }, 17},
    {"work80 bit 29", 0, [](uint8_t* b) { As<WorkRecord80>(b)->flagsB = 1u << 29; },
     [](const uint8_t* b) { return int32_t{TestWorkRecord80Bit29(As<WorkRecord80>(b))}; }, 1},
    {"work80 bit 28 clear", 0, [](uint8_t* b) { As<WorkRecord80>(b)->flagsB = 1u << 29; },
     [](const uint8_t* b) { return int32_t{TestWorkRecord80Bit28(As<WorkRecord80>(b))}; }, 0},
    {"work80 flag C bit 63", 0, [](uint8_t* b) { As<WorkRecord80>(b)->flagsC[7] = 0x80; },
     [](const uint8_t* b) { return int32_t{TestWorkRecord80FlagC(As<WorkRecord80>(b), 63)}; }, 1},
    {"work80 flag C bit 64 outside", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{TestWorkRecord80FlagC(As<WorkRecord80>(b), 64)}; }, 0},
    {"work28 kind 4", 0, [](uint8_t* b) { As<WorkRecord28>(b)->kind = 4; },
     [](const uint8_t* b) { return GetWorkRecord28Field(As<WorkRecord28>(b), WORK_RECORD28_KIND); }, 4},
    {"work28 kind 5", 0, [](uint8_t* b) { As<WorkRecord28>(b)->kind = 5; },
     [](const uint8_t* b) { return GetWorkRecord28Field(As<WorkRecord28>(b), WORK_RECORD28_KIND); }, -1},
    {"work28 value element 5", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord28Field(As<WorkRecord28>(b), WORK_RECORD28_VALUE, 5); }, -1},
    {"work28 flag bit 10 outside", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{TestWorkRecord28Flag(As<WorkRecord28>(b), 10)}; }, 0},
    {"work28 any flag", 0, [](uint8_t* b) { As<WorkRecord28>(b)->flags = 0x0400; },
     [](const uint8_t* b) { return int32_t{HasWorkRecord28Flag(As<WorkRecord28>(b))}; }, 1},
    {"work24 link 100", 0, [](uint8_t* b) { As<WorkRecord24>(b)->links[0] = 100; },
     [](const uint8_t* b) { return GetWorkRecord24Field(As<WorkRecord24>(b), WORK_RECORD24_LINK, 0); }, -1},
    {"work24 link 99", 0, [](uint8_t* b) { As<WorkRecord24>(b)->links[4] = 99; },
     [](const uint8_t* b) { return GetWorkRecord24Field(As<WorkRecord24>(b), WORK_RECORD24_LINK, 4); }, 99},
    {"work24 link element 5", 0, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord24Field(As<WorkRecord24>(b), WORK_RECORD24_LINK, 5); }, -1},
    {"work24 byte A 5", 0, [](uint8_t* b) { As<WorkRecord24>(b)->byteA = 5; },
     [](const uint8_t* b) { return GetWorkRecord24Field(As<WorkRecord24>(b), WORK_RECORD24_BYTE_A); }, -1},
    {"work24 byte B 3", 0, [](uint8_t* b) { As<WorkRecord24>(b)->byteB = 3; },
     [](const uint8_t* b) { return GetWorkRecord24Field(As<WorkRecord24>(b), WORK_RECORD24_BYTE_B); }, 3},
    {"work24 byte B 4", 0, [](uint8_t* b) { As<WorkRecord24>(b)->byteB = 4; },
     [](const uint8_t* b) { return GetWorkRecord24Field(As<WorkRecord24>(b), WORK_RECORD24_BYTE_B); }, -1},
    {"work24 value unsigned", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord24Field(As<WorkRecord24>(b), WORK_RECORD24_VALUE, 3); }, 0xFFFF},
    {"work8 pairs 3, 255, 7, 255", 0,
     [](uint8_t* b) {
       const uint8_t firsts[4] = {3, 255, 7, 255};
       // Pair i has its first byte at offset 2 * i, and 255 there means unused. Pairs 1 and 3 are
       // unused, so a count of 2 shows that counting goes on past a gap.
       for (int i = 0; i < 4; ++i) b[2 * i] = firsts[i];
     },
     [](const uint8_t* b) { return CountWorkRecord8Pairs(As<WorkRecord8>(b)); }, 2},
    {"work8 first pair unused", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{IsWorkRecord8FirstPairUsed(As<WorkRecord8>(b))}; }, 0},
    {"work8 second byte of pair 3", 0, [](uint8_t* b) { b[7] = 0xFB; },
     [](const uint8_t* b) { return GetWorkRecord8Second(As<WorkRecord8>(b), 3); }, -5},
    {"work8 pair 4 outside", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord8First(As<WorkRecord8>(b), 4); }, -1},
    {"work36 five element 5", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetRealmTable2Field(As<RealmTable2Record>(b), REALM_TABLE2_FIVE, 5); }, -1},
    {"work36 word element 3", 0, [](uint8_t* b) { As<RealmTable2Record>(b)->words[3] = -7; },
     [](const uint8_t* b) { return GetRealmTable2Field(As<RealmTable2Record>(b), REALM_TABLE2_WORD, 3); }, -7},
    {"work36 two element 2", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetRealmTable2Field(As<RealmTable2Record>(b), REALM_TABLE2_TWO, 2); }, -1},
    {"work96 entry 7 word 2", 0,
     [](uint8_t* b) { As<WorkRecord96>(b)->entries[7].words[2] = -1234; },
     [](const uint8_t* b) {
       // Two readers in a row: the first finds the entry and the second takes a word from it.
       return GetWorkRecord96EntryField(GetWorkRecord96Entry(As<WorkRecord96>(b), 7), WORK_RECORD96_ENTRY_WORD, 2);
     },
     -1234},
    {"work96 entry 8 outside", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) {
       // The entry getter's result for position 8 goes straight into the field reader, so the two
       // together must give the fallback without a check in between.
       return GetWorkRecord96EntryField(GetWorkRecord96Entry(As<WorkRecord96>(b), 8), WORK_RECORD96_ENTRY_LAST);
     },
     -1},
    {"work220 value G above 0", 0, [](uint8_t* b) { As<WorkRecord220>(b)->valueG = 1; },
     [](const uint8_t* b) { return int32_t{IsWorkRecord220ValueGPositive(As<WorkRecord220>(b))}; }, 1},
    {"work220 value G negative", 0, [](uint8_t* b) { As<WorkRecord220>(b)->valueG = -1; },
     [](const uint8_t* b) { return int32_t{IsWorkRecord220ValueGPositive(As<WorkRecord220>(b))}; }, 0},
    {"work220 second side", 0, [](uint8_t* b) { As<WorkRecord220>(b)->sides[1].id = 42; },
     [](const uint8_t* b) { return GetWorkSideEntryId(GetWorkRecord220Side(As<WorkRecord220>(b), false)); }, 42},
    {"work220 flag bit 63", 0, [](uint8_t* b) { As<WorkRecord220>(b)->flags[1] = 0x80000000u; },
     [](const uint8_t* b) { return int32_t{TestWorkRecord220Flag(As<WorkRecord220>(b), 63)}; }, 1},
    {"work220 flag byte", 0, [](uint8_t* b) { As<WorkRecord220>(b)->flagWord = 0x0101; },
     [](const uint8_t* b) { return int32_t{TestWorkRecord220FlagByte(As<WorkRecord220>(b))}; }, 1},
    {"work220 byte element 8", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkRecord220Field(As<WorkRecord220>(b), WORK_RECORD220_BYTE, 8); }, -1},
    {"work220 sub-entry 3", 0, [](uint8_t*) {},
     [](const uint8_t* b) {
       // Sub-entries 0 to 2 exist, so position 3 gives null, which the comparison turns into 0.
       return int32_t{GetWorkRecord220SubEntry(As<WorkRecord220>(b), 3) != nullptr};
     },
     0},
    {"400x12 byte element 9", 0, [](uint8_t* b) { As<RealmTable10Record>(b)->bytes[9] = -3; },
     [](const uint8_t* b) { return GetRealmTable10Byte(As<RealmTable10Record>(b), 9); }, -3},
    {"400x12 byte element 10", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetRealmTable10Byte(As<RealmTable10Record>(b), 10); }, -1},
    {"40x12 byte element 12", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetRealmTable13Byte(As<RealmTable13Record>(b), 12); }, -1},
    {"512x4 word", 0, [](uint8_t* b) { As<RealmTable9Record>(b)->word = -500; },
     [](const uint8_t* b) { return GetRealmTable9Word(As<RealmTable9Record>(b)); }, -500},
};

TEST(RealmWorkTables, BoundedReaders) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.name);
    // Has to hold the largest record under test, the one of 220 bytes, and be aligned for every
    // type that As casts to.
    alignas(16) uint8_t record[220];
    std::memset(record, c.fill, sizeof record);
    c.set(record);
    EXPECT_EQ(c.read(record), c.expected);
  }
}

// A null record gives the same fallback as an index out of range: kStrategyEventNone for a link, 0
// for a link value and 17 for a group. This lets callers pass a record getter's result straight on
// to a field reader.
TEST(RealmWorkTables, NullRecordsReadTheirFallback) {
  EXPECT_EQ(GetStrategyEventField(nullptr, STRATEGY_EVENT_HEAD), -1);
  EXPECT_EQ(GetStrategyEventField(nullptr, STRATEGY_EVENT_LINK, 0), kStrategyEventNone);
  EXPECT_EQ(GetStrategyEventField(nullptr, STRATEGY_EVENT_LINK_VALUE, 0), 0);
  EXPECT_FALSE(HasStrategyEventFlagB(nullptr));
  EXPECT_EQ(GetWorkRecord80Field(nullptr, WORK_RECORD80_GROUP1, 0), 17);
  EXPECT_EQ(GetWorkRecord80Block(static_cast<WorkRecord80*>(nullptr)), nullptr);
  EXPECT_EQ(CountWorkRecord8Pairs(nullptr), 0);
  EXPECT_EQ(CountWorkSideEntryBytes(nullptr), 0);
  EXPECT_EQ(GetWorkRecord220Side(static_cast<WorkRecord220*>(nullptr), true), nullptr);
  EXPECT_FALSE(HasWorkRecord220SubEntry(nullptr));
  EXPECT_EQ(GetWeaponKindValue(nullptr), -1);
}

// ----------------------------------------------------------- record getters
struct GetterCase {
  const char* name;
  // The number of records; valid positions run from 0 to count - 1.
  int32_t count;
  std::function<bool(int32_t)> present;  // on a table that exists
};

// Builds the check for one table type. It holds only if the getter finds record n in a live table
// and also gives null for a null table, so one call covers both. Returning a std::function hides
// the table type, and all cases fit one array.
template <typename Table, typename Getter>
std::function<bool(int32_t)> Present(Getter getter) {
  return [getter](int32_t n) {
    // Made anew in each call, and on the heap because some tables are large: 1024 records of 20
    // bytes take 20480.
    auto table = std::make_unique<Table>();
    return getter(table.get(), n) != nullptr && getter(static_cast<Table*>(nullptr), n) == nullptr;
  };
}

// Where a name has two numbers, they are the record count and the record size, so "24 x 36" means
// 24 records of 36 bytes.
const GetterCase kGetterCases[] = {
    {"events 64", 64,
     Present<RealmTable6>([](RealmTable6* t, int32_t n) { return GetStrategyEventRecord(t, n); })},
    {"events 100", 100,
     Present<RealmTable0>([](RealmTable0* t, int32_t n) { return GetStrategyEventRecord(t, n); })},
    {"256 x 28", 256, Present<WorkRecord28Table>([](WorkRecord28Table* t, int32_t n) { return GetWorkRecord28(t, n); })},
    {"32 x 24", 32, Present<WorkRecord24Table>([](WorkRecord24Table* t, int32_t n) { return GetWorkRecord24(t, n); })},
    {"100 x 220", 100,
     Present<WorkRecord220Table>([](WorkRecord220Table* t, int32_t n) { return GetWorkRecord220(t, n); })},
    {"256 x 96", 256, Present<WorkRecord96Table>([](WorkRecord96Table* t, int32_t n) { return GetWorkRecord96(t, n); })},
    {"100 x 8", 100, Present<WorkRecord8Table>([](WorkRecord8Table* t, int32_t n) { return GetWorkRecord8(t, n); })},
    {"24 x 36", 24, Present<RealmTable2>([](RealmTable2* t, int32_t n) { return GetRealmTable2Record(t, n); })},
    {"16 x 12", 16, Present<RealmTable7>([](RealmTable7* t, int32_t n) { return GetRealmTable7Record(t, n); })},
    {"576 x 4", 576, Present<RealmTable14>([](RealmTable14* t, int32_t n) { return GetRealmTable14Record(t, n); })},
    {"40 x 12", 40, Present<RealmTable13>([](RealmTable13* t, int32_t n) { return GetRealmTable13Record(t, n); })},
    {"400 x 12", 400, Present<RealmTable10>([](RealmTable10* t, int32_t n) { return GetRealmTable10Record(t, n); })},
    {"512 x 4", 512, Present<RealmTable9>([](RealmTable9* t, int32_t n) { return GetRealmTable9Record(t, n); })},
    {"1024 x 20", 1024, Present<RealmTable8>([](RealmTable8* t, int32_t n) { return GetRealmTable8Record(t, n); })},
    {"81 x 4", 81, Present<WeaponKindTable>([](WeaponKindTable* t, int32_t n) { return GetWeaponKindEntry(t, n); })},
};

TEST(RealmWorkTables, RecordGettersCoverExactlyTheTable) {
  for (const GetterCase& c : kGetterCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.present(0));
    EXPECT_TRUE(c.present(c.count - 1));
    // A false here comes from the position alone, because the two calls above have already proved
    // the half about the null table.
    EXPECT_FALSE(c.present(c.count));
    EXPECT_FALSE(c.present(-1));
  }
}

// ------------------------------------------------------------ event runs
class EventRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A zeroed entry would name event 0, which counts as a real event in these tests, so unused
    // entries have to be marked as none.
    for (EventRunEntry& entry : table.entries) entry.event = kStrategyEventNone;
  }
  // Makes a run, that is, count neighbouring entries with the same event. word12 takes the entry's
  // own index, so that a copy can be traced back to its place.
  void Fill(int32_t first, int32_t count, int16_t event) {
    for (int32_t i = first; i < first + count; ++i) {
      table.entries[i].event = event;
      table.entries[i].word12 = static_cast<uint16_t>(i);
    }
  }
  EventRunTable table{};
  // As large as the table, so the capacity cuts a run short only where a test passes a smaller
  // one.
  EventRunEntry out[kEventRunEntryCount]{};
};

TEST_F(EventRunTest, CopiesTheRunOfTheStartEntry) {
  // Entries 10 to 12 hold event 5 and entries 13 and 14 event 6, with none on both sides. The
  // first run has to end where the event changes, the second where the table holds none.
  Fill(10, 3, 5);
  Fill(13, 2, 6);
  EXPECT_EQ(CopyEventRun(&table, 10, out, kEventRunEntryCount), 3);
  EXPECT_EQ(out[2].word12, 12);
  // A start inside a run copies from there on.
  EXPECT_EQ(CopyEventRun(&table, 11, out, kEventRunEntryCount), 2);
  EXPECT_EQ(out[0].word12, 11);
  EXPECT_EQ(CopyEventRun(&table, 13, out, kEventRunEntryCount), 2);
}

TEST_F(EventRunTest, StopsAtTheTableEndAndAtTheCapacity) {
  // Entries 250 to 255 are the last of the 256. No entry follows that could end the run, so the
  // copy must stop by index.
  Fill(250, 6, 0);
  EXPECT_EQ(CopyEventRun(&table, 250, out, kEventRunEntryCount), 6);
  EXPECT_EQ(out[5].word12, 255);
  // The table holds no event -7, so it marks output entries that were not written and wipes the
  // results of the first copy.
  for (EventRunEntry& entry : out) entry.event = -7;
  // The result is the number of entries copied, so one that equals the capacity may stand for a
  // run that was cut short.
  EXPECT_EQ(CopyEventRun(&table, 250, out, 4), 4);
  EXPECT_EQ(out[3].event, 0);
  EXPECT_EQ(out[4].event, -7);  // nothing written past the capacity
}

TEST_F(EventRunTest, NothingForNoneOrBadStart) {
  Fill(0, 1, 3);
  EXPECT_EQ(CopyEventRun(&table, 1, out, kEventRunEntryCount), 0);  // holds 577
  // Starts just outside 0 to 255, a null table and a capacity of 0 copy nothing. Entry 0 does hold
  // an event, so in the last call the 0 comes from the capacity alone.
  EXPECT_EQ(CopyEventRun(&table, -1, out, kEventRunEntryCount), 0);
  EXPECT_EQ(CopyEventRun(&table, 256, out, kEventRunEntryCount), 0);
  EXPECT_EQ(CopyEventRun(nullptr, 0, out, kEventRunEntryCount), 0);
  EXPECT_EQ(CopyEventRun(&table, 0, out, 0), 0);
}

// ------------------------------------------------------- weapon-kind table
TEST(WeaponKindTable, AddOnGetterAcceptsOnlyKinds52To80) {
  // This getter is narrower than the plain one: 51 is a valid position in the table of 81 kinds
  // and still gives null here.
  WeaponKindTable table{};
  EXPECT_EQ(GetAddOnWeaponKindEntry(&table, 51), nullptr);
  EXPECT_EQ(GetAddOnWeaponKindEntry(&table, 52), &table.entries[52]);
  EXPECT_EQ(GetAddOnWeaponKindEntry(&table, 80), &table.entries[80]);
  EXPECT_EQ(GetAddOnWeaponKindEntry(&table, 81), nullptr);
}

TEST(WeaponKindTable, AddOnItemsStoreIntoTheirKind) {
  struct Case {
    int32_t item;
    int32_t value;
    bool stored;
    // Is -1 where the item belongs to no kind; for 6620 the value is refused and not the item.
    int32_t kind;
  };
  // The kind is item - 6619 + 52, so 6633 gives 66 and 6647 gives 80. Items on either side of 6619
  // to 6647 are refused. So is the value 128, which does not fit a signed byte, although item 6620
  // belongs to kind 53.
  const Case cases[] = {
      {6619, 7, true, 52}, {6647, -3, true, 80}, {6633, 127, true, 66},
      {6618, 7, false, -1}, {6648, 7, false, -1}, {6620, 128, false, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    WeaponKindTable table{};
    EXPECT_EQ(StoreAddOnWeaponKindValue(&table, c.item, c.value), c.stored);
    // All kinds are read back, so a value that landed in a neighbour is noticed; a refused store
    // has to leave the whole table at zero.
    for (int32_t kind = 0; kind < kWeaponKindCount; ++kind) {
      const int32_t expected = (c.stored && kind == c.kind) ? c.value : 0;
      EXPECT_EQ(GetWeaponKindValue(GetWeaponKindEntry(&table, kind)), expected) << kind;
    }
  }
  EXPECT_FALSE(StoreAddOnWeaponKindValue(nullptr, 6619, 1));
}

TEST(WeaponKindTable, ValueIsASignedByte) {
  WeaponKindEntry entry{};
  SetWeaponKindValue(&entry, -128);
  EXPECT_EQ(GetWeaponKindValue(&entry), -128);
  SetWeaponKindValue(&entry, 300);  // does not fit: ignored
  // Cut down to a byte, 300 would have become 44; the old value stays instead.
  EXPECT_EQ(GetWeaponKindValue(&entry), -128);
  // The padding is made non-zero to show that the initialiser clears it along with the value.
  entry.pad1[0] = 9;
  InitWeaponKindEntry(&entry);
  EXPECT_EQ(entry.value, 0);
  EXPECT_EQ(entry.pad1[0], 0);
}

// ------------------------------------------------------- officer work entry
TEST(OfficerWorkEntry, InitialState) {
  OfficerWorkEntry entry;
  // A field that the initialiser skipped would read as bytes of 0x5A and fail its check below.
  std::memset(&entry, 0x5A, sizeof entry);
  InitOfficerWorkEntry(&entry);
  EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_OFFICER), -1);
  EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_VALUE_A), 0);
  EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_VALUE_B), -1);
  EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_VALUE_C), 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_WORD, i), -1);
  EXPECT_EQ(entry.word14, 0);
  EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_BYTE_A), -1);
  // Byte B is read as unsigned, so its initial state shows as 255 where byte A shows -1. Code that
  // compared byte B with -1 would never match.
  EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_BYTE_B), 255);
  // The two bytes are joined by OR, so the result is 0 only if both are.
  EXPECT_EQ(entry.bytes18[0] | entry.bytes18[1], 0);
  // The variant ends with value A at 170, where the plain initialiser gives 0.
  InitOfficerWorkEntryWithValueA(&entry);
  EXPECT_EQ(GetOfficerWorkField(&entry, OFFICER_WORK_VALUE_A), 170);
}

TEST(OfficerWorkEntry, SettersKeepTheirAcceptedSets) {
  struct Case {
    OFFICER_WORK_FIELD_ID field;
    int32_t value;
    int32_t expected;  // read back after the set, from the initial state
  };
  // A refused value leaves the initial one in place. Officers are taken up to 2102, value A up to
  // 65535, byte A up to 3 and byte B up to 63. Value B stops at 179 but accepts a negative such as
  // -5; -40000, which lies below the 16-bit range, is refused. The initial 255 of byte B is
  // outside what its setter takes, so this setter can't put it back.
  const Case cases[] = {
      {OFFICER_WORK_VALUE_B, 180, -1},   {OFFICER_WORK_VALUE_B, 179, 179},
      {OFFICER_WORK_VALUE_B, -5, -5},    {OFFICER_WORK_VALUE_B, -40000, -1},
      {OFFICER_WORK_OFFICER, 2102, 2102}, {OFFICER_WORK_OFFICER, 2103, -1},
      {OFFICER_WORK_OFFICER, -2, -1},    {OFFICER_WORK_VALUE_A, 65535, 65535},
      {OFFICER_WORK_VALUE_A, 65536, 0},  {OFFICER_WORK_BYTE_A, 3, 3},
      {OFFICER_WORK_BYTE_A, 4, -1},      {OFFICER_WORK_BYTE_B, 63, 63},
      {OFFICER_WORK_BYTE_B, 64, 255},    {OFFICER_WORK_BYTE_B, -1, 255},
  };
  for (const Case& c : cases) {
    // The field id is turned into an int so that the trace shows its number.
    SCOPED_TRACE(testing::Message() << int{c.field} << " <- " << c.value);
    OfficerWorkEntry entry;
    // Each case starts from a fresh entry, so no case depends on an earlier one and the expected
    // column can name the initial value.
    InitOfficerWorkEntry(&entry);
    SetOfficerWorkField(&entry, c.field, c.value);
    EXPECT_EQ(GetOfficerWorkField(&entry, c.field), c.expected);
  }
}

TEST(OfficerWorkEntry, PositionsAndTheWordBlockStayInside) {
  // Left without values, as only addresses are compared.
  OfficerWorkEntry entries[4];
  EXPECT_EQ(GetOfficerWorkEntry(entries, 4, 3), &entries[3]);
  EXPECT_EQ(GetOfficerWorkEntry(entries, 4, 4), nullptr);
  EXPECT_EQ(GetOfficerWorkEntry(entries, 4, -1), nullptr);

  auto block = std::make_unique<OfficerWorkWordBlock>();
  // The block takes words 0 to 999. The writes at 1000 and -1 must be dropped, and head is checked
  // for a stray one, so it has to start at zero.
  std::memset(block.get(), 0, sizeof *block);
  SetOfficerWorkWord(block.get(), 999, 0xBEEF);
  SetOfficerWorkWord(block.get(), 1000, 1);
  SetOfficerWorkWord(block.get(), -1, 1);
  EXPECT_EQ(block->words[999], 0xBEEF);
  EXPECT_EQ(block->head[0] | block->head[1], 0u);
}

// -------------------------------------------------------- side entries
TEST(WorkSideEntry, CountsBytesInZeroTo19) {
  struct Case {
    int8_t a, b;
    int32_t count;
  };
  // Only bytes from 0 to 19 count: 19 is in, 20 and -1 are out. {20, 5} and {19, 20} show that
  // each of the two places is judged on its own.
  const Case cases[] = {{0, 19, 2}, {20, 5, 1}, {-1, -1, 0}, {19, 20, 1}};
  for (const Case& c : cases) {
    WorkSideEntry entry{7, {c.a, c.b}};
    EXPECT_EQ(CountWorkSideEntryBytes(&entry), c.count) << int{c.a} << "," << int{c.b};
  }
  WorkSideEntry entry{7, {3, 4}};
  EXPECT_EQ(GetWorkSideEntryByte(&entry, 1), 4);
  EXPECT_EQ(GetWorkSideEntryByte(&entry, 2), -1);
  // A count of 0 after construction means that neither byte lies in 0 to 19. Clearing the bytes to
  // 0 would not do, since 0 counts as used.
  ConstructWorkSideEntry(&entry);
  EXPECT_EQ(GetWorkSideEntryId(&entry), -1);
  EXPECT_EQ(CountWorkSideEntryBytes(&entry), 0);
}

// ------------------------------------------------ the singletons' life
class RealmWorkSingletonTest : public SingletonHeapTest {
 protected:
  void TearDown() override { kWorkRecord220TableOps.release(); }
};

TEST_F(RealmWorkSingletonTest, WorkRecord220TableStartsWithNoneIds) {
  ASSERT_EQ(GetWorkRecord220Table(), nullptr);
  // Allocation goes through the table's own ops here. It has to set up every record, not just
  // clear the block, because an id of 0 would not read as none.
  ASSERT_TRUE(kWorkRecord220TableOps.allocate());
  WorkRecord220Table* table = GetWorkRecord220Table();
  ASSERT_NE(table, nullptr);
  for (const WorkRecord220& record : table->records) {
    EXPECT_FALSE(HasWorkRecord220SubEntry(&record));
    EXPECT_EQ(record.subEntries[2].id, -1);
    EXPECT_EQ(GetWorkSideEntryId(GetWorkRecord220Side(&record, true)), -1);
    EXPECT_EQ(CountWorkSideEntryBytes(GetWorkRecord220Side(&record, false)), 0);
    EXPECT_EQ(record.valueB, 0);
  }
  // Allocating again keeps the block and its contents.
  table->records[5].valueB = 9;
  // Allocation also reports success when the block already exists, so the result doesn't tell a
  // caller whether the contents are fresh.
  ASSERT_TRUE(kWorkRecord220TableOps.allocate());
  EXPECT_EQ(GetWorkRecord220Table(), table);
  EXPECT_EQ(table->records[5].valueB, 9);
  kWorkRecord220TableOps.release();
  EXPECT_EQ(GetWorkRecord220Table(), nullptr);
}

// Resetting and constructing differ. The reset clears values A and G and the sub-entries but keeps
// the side entries and value C; constructing the record empties the side entries as well.
TEST_F(RealmWorkSingletonTest, ResetKeepsSideEntriesAndLoadedValues) {
  WorkRecord220 record;
  // With this fill an untouched 32-bit value reads 0x22222222, which is how value C shows that the
  // reset left it alone.
  std::memset(&record, 0x22, sizeof record);
  // Both bytes lie in 0 to 19, so the count of 2 below proves that they were kept.
  record.sides[0] = {12, {1, 2}};
  record.subEntries[0].id = 4;
  ResetWorkRecord220(&record);
  EXPECT_EQ(GetWorkRecord220Field(&record, WORK_RECORD220_VALUE_A), 0);
  EXPECT_EQ(GetWorkRecord220Field(&record, WORK_RECORD220_VALUE_G), 0);
  EXPECT_EQ(GetWorkRecord220Field(&record, WORK_RECORD220_VALUE_C), 0x22222222);
  EXPECT_FALSE(HasWorkRecord220SubEntry(&record));
  EXPECT_EQ(GetWorkSideEntryId(&record.sides[0]), 12);
  EXPECT_EQ(CountWorkSideEntryBytes(&record.sides[0]), 2);
  ConstructWorkRecord220(&record);
  EXPECT_EQ(GetWorkSideEntryId(&record.sides[0]), -1);
}

// Every typed getter must see exactly the block its singleton allocates.
TEST_F(RealmWorkSingletonTest, TypedTablesMatchTheirBlocks) {
  struct Case {
    const char* name;
    int32_t id;
    uint32_t bytes;
    // Returns void*, so that getters of different types fit one array and compare directly with
    // GetGameSingleton.
    std::function<void*()> get;
  };
  // Each row ties a typed getter to its singleton id. A getter tied to the wrong id would still
  // give null after the creation below and fail.
  const Case cases[] = {
      {"events 64", GAME_SINGLETON_REALM_TABLE6, sizeof(RealmTable6), [] { return static_cast<void*>(GetRealmTable6()); }},
      {"events 100", GAME_SINGLETON_REALM_TABLE0, sizeof(RealmTable0), [] { return static_cast<void*>(GetRealmTable0()); }},
      {"event runs", GAME_SINGLETON_EVENT_RUN_TABLE, sizeof(EventRunTable), [] { return static_cast<void*>(GetEventRunTable()); }},
      {"256 x 28", GAME_SINGLETON_WORK_RECORD28_TABLE, sizeof(WorkRecord28Table), [] { return static_cast<void*>(GetWorkRecord28Table()); }},
      {"32 x 24", GAME_SINGLETON_WORK_RECORD24_TABLE, sizeof(WorkRecord24Table), [] { return static_cast<void*>(GetWorkRecord24Table()); }},
      {"256 x 96", GAME_SINGLETON_WORK_RECORD96_TABLE, sizeof(WorkRecord96Table), [] { return static_cast<void*>(GetWorkRecord96Table()); }},
      {"100 x 8", GAME_SINGLETON_WORK_RECORD8_TABLE, sizeof(WorkRecord8Table), [] { return static_cast<void*>(GetWorkRecord8Table()); }},
      {"24 x 36", GAME_SINGLETON_REALM_TABLE2, sizeof(RealmTable2), [] { return static_cast<void*>(GetRealmTable2()); }},
      {"16 x 12", GAME_SINGLETON_REALM_TABLE7, sizeof(RealmTable7), [] { return static_cast<void*>(GetRealmTable7()); }},
      {"576 x 4", GAME_SINGLETON_REALM_TABLE14, sizeof(RealmTable14), [] { return static_cast<void*>(GetRealmTable14()); }},
      {"40 x 12", GAME_SINGLETON_REALM_TABLE13, sizeof(RealmTable13), [] { return static_cast<void*>(GetRealmTable13()); }},
      {"400 x 12", GAME_SINGLETON_REALM_TABLE10, sizeof(RealmTable10), [] { return static_cast<void*>(GetRealmTable10()); }},
      {"512 x 4", GAME_SINGLETON_REALM_TABLE9, sizeof(RealmTable9), [] { return static_cast<void*>(GetRealmTable9()); }},
      {"1024 x 20", GAME_SINGLETON_REALM_TABLE8, sizeof(RealmTable8), [] { return static_cast<void*>(GetRealmTable8()); }},
      {"81 x 4", GAME_SINGLETON_WEAPON_KIND_TABLE, sizeof(WeaponKindTable), [] { return static_cast<void*>(GetWeaponKindTable()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The registered size is known before the block exists. If the typed table were larger than
    // its block, the record getters would reach past the end.
    EXPECT_EQ(GetGameSingletonSize(c.id), c.bytes);
    // The null before creation shows that the pointer seen afterwards belongs to the block just
    // made.
    EXPECT_EQ(c.get(), nullptr);
    ASSERT_TRUE(CreateGameSingleton(c.id));
    EXPECT_EQ(c.get(), GetGameSingleton(c.id));
    ReleaseGameSingleton(c.id);
    EXPECT_EQ(c.get(), nullptr);
  }
}

TEST(StrategyEventStamp, StartsAtItsVersion) {
  // The number is written out and not taken from the constant, so a change to the constant is
  // noticed here.
  EXPECT_EQ(GetStrategyEventStamp(), 0x12072200u);
  SetStrategyEventStamp(1);
  EXPECT_EQ(GetStrategyEventStamp(), 1u);
  // Puts the start value back, because the stamp outlives the test and a repeated run in the same
  // process would otherwise fail at the first check.
  SetStrategyEventStamp(kStrategyEventInitialStamp);
}

}  // namespace
