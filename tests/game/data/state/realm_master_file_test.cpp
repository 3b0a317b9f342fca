// The realm master file as a container of twenty XL tables: every table
// into its game-side destination, damaged tables skipped without touching
// their destination, and the read of LINKDATA file 1 itself; the realm's
// start-up load, which reads nothing from a damaged file, with the weapon
// kinds of additional content.

#include "game/data/state/realm_master_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/weapon_kind_table.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/data/state/realm_reader_cases.h"
#include "tests/game/data/state/singleton_heap_fixture.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using realmcases::kReaders;
using realmcases::Pattern;
using realmcases::ReaderCase;

// Bit t stands for table t, as in the masks the loaders return. With twenty tables this is (1 <<
// 20) - 1 = 0xFFFFF.
constexpr uint32_t kAllTables = (1u << kRealmMasterTableCount) - 1;

// Searches by the case's table field instead of indexing, because the list also holds readers that
// are not master tables, such as ScenarioEntries. A new master table needs a case there before any
// helper below can build or check it.
const ReaderCase& CaseOf(uint32_t table) {
  for (const ReaderCase& c : kReaders) {
    if (c.table == static_cast<int32_t>(table)) return c;
  }
  // A table without a case is a fault of the case list, not of the reader.
  std::fprintf(stderr, "no reader case for table %u\n", table);
  // The function returns a reference and has nothing to return without a match, so the whole run
  // stops here instead of one test failing.
  std::abort();
}

// The stream rows of table t, distinct per table.
realmcases::Bytes Rows(uint32_t t) { return Pattern(CaseOf(t).consumed, 13 * t); }

// Table t as an XL table: one unsigned byte column per stream byte, one row
// per record; `rows` overrides the record count.
realmcases::Bytes TableImage(uint32_t t, int32_t rows = -1) {
  const ReaderCase& c = CaseOf(t);
  // The stream bytes are split evenly over the records, so consumed must be a multiple of records
  // for the rows to carry the whole stream.
  const uint32_t width = c.consumed / c.records;
  const realmcases::Bytes data = Rows(t);
  datawriters::XLTableWriter writer(std::vector<uint8_t>(width, 6));
  // A negative count asks for the full table. Zero is a real request and builds a table with
  // columns but no rows.
  const uint32_t count = rows < 0 ? c.records : static_cast<uint32_t>(rows);
  for (uint32_t r = 0; r < count; ++r) {
    std::vector<datawriters::XLCell> cells;
    for (uint32_t b = 0; b < width; ++b) {
      // Rows(t) ends after the last record, so a row beyond it is filled with zeros instead of
      // reading past the pattern.
      cells.emplace_back(r < c.records ? int{data[r * width + b]} : 0);
    }
    writer.AddRow(std::move(cells));
  }
  return writer.Build();
}

// The whole file; `damage` may replace a table's image before it is added.
template <typename Damage>
realmcases::Bytes MasterFile(Damage damage, uint32_t tables = kRealmMasterTableCount) {
  // With fewer than twenty tables the file simply ends early: 19 gives tables 0 to 18 and leaves
  // out table 19.
  datawriters::LinkDataContainerWriter writer(0);
  for (uint32_t t = 0; t < tables; ++t) {
    realmcases::Bytes image = TableImage(t);
    // The image is damaged before it is added, so the container is built around the damaged bytes
    // and its other tables keep their own contents.
    damage(t, &image);
    writer.Add(image);
  }
  return writer.Build();
}
realmcases::Bytes MasterFile() {
  return MasterFile([](uint32_t, realmcases::Bytes*) {});
}

// The destination of table t, a game-side singleton.
void* Destination(uint32_t t);

// The two loops below run from this id up to GAME_SINGLETON_COUNT, so they depend on the order of
// the ids. A destination whose id lies before this one would be neither created nor released by
// them.
constexpr int32_t kFirstWorkSingleton = GAME_SINGLETON_WORK_RECORD28_TABLE;

void CreateWorkSingletons() {
  for (int32_t id = kFirstWorkSingleton; id < GAME_SINGLETON_COUNT; ++id) {
    // A failed ASSERT leaves this helper but not its caller, so the test is marked as failed and
    // still goes on.
    ASSERT_TRUE(CreateGameSingleton(id)) << id;
  }
}
// This also passes over ids that a test has already released itself, as the test of missing
// destinations does, so releasing an id twice has to be harmless.
void ReleaseWorkSingletons() {
  for (int32_t id = kFirstWorkSingleton; id < GAME_SINGLETON_COUNT; ++id) ReleaseGameSingleton(id);
}

// What table t's reader writes back from its destination (mode 0).
realmcases::Bytes WrittenBack(uint32_t t) {
  // The same function serves both directions, with the archive's mode deciding which. Running it
  // in write mode turns the destination back into stream rows that can be compared with Rows(t),
  // and bytes of the destination that the stream does not carry stay out of the comparison.
  const ReaderCase& c = CaseOf(t);
  realmcases::Bytes rows(c.consumed);
  CArchive archive;
  EXPECT_TRUE(archive.Open(rows.data(), c.consumed, ARCHIVE_MODE_WRITE));
  EXPECT_TRUE(c.read(&archive, Destination(t)));
  return rows;
}

void* Destination(uint32_t t) {
  // The position in this list is the table's number in the container, so the order must not
  // change. Entry 3, for example, sends table 3 to the WORK_RECORD220 singleton, and entry 16
  // sends table 16 to the weapon kinds.
  static const int32_t kIds[kRealmMasterTableCount] = {
      GAME_SINGLETON_REALM_TABLE0, GAME_SINGLETON_REALM_TABLE1,
      GAME_SINGLETON_REALM_TABLE2,    GAME_SINGLETON_WORK_RECORD220_TABLE,
      GAME_SINGLETON_EVENT_RUN_TABLE,    GAME_SINGLETON_REALM_TABLE5,
      GAME_SINGLETON_REALM_TABLE6,  GAME_SINGLETON_REALM_TABLE7,
      GAME_SINGLETON_REALM_TABLE8,   GAME_SINGLETON_REALM_TABLE9,
      GAME_SINGLETON_REALM_TABLE10,    GAME_SINGLETON_WORK_RECORD96_TABLE,
      GAME_SINGLETON_WORK_RECORD8_TABLE,     GAME_SINGLETON_REALM_TABLE13,
      GAME_SINGLETON_REALM_TABLE14,    GAME_SINGLETON_WORK_RECORD28_TABLE,
      GAME_SINGLETON_WEAPON_KIND_TABLE,     GAME_SINGLETON_WORK_RECORD24_TABLE,
      GAME_SINGLETON_WORK_VALUE_TABLE,     GAME_SINGLETON_REALM_TABLE19,
  };
  return GetGameSingleton(kIds[t]);
}

// Gives each test a full set of destinations and reads a container straight from memory, without
// an archive or the file system.
class RealmMasterFileTest : public SingletonHeapTest {
 protected:
  void SetUp() override {
    SingletonHeapTest::SetUp();
    CreateWorkSingletons();
  }
  void TearDown() override { ReleaseWorkSingletons(); }

  // The file is taken by value because Attach wants a pointer to writable bytes. The copy lives
  // until the function returns, which is after Release. A result of 0 means either that the
  // container was refused or that no table was read, so tests expecting a mask cover both.
  static uint32_t Read(realmcases::Bytes file) {
    LinkDataContainer container;
    if (!container.Attach(0, file.data(), static_cast<uint32_t>(file.size()))) return 0;
    const uint32_t read = ReadRealmMasterTables(container);
    container.Release();
    return read;
  }
};

TEST_F(RealmMasterFileTest, EveryTableReachesItsDestination) {
  ASSERT_EQ(Read(MasterFile()), kAllTables);
  for (uint32_t t = 0; t < kRealmMasterTableCount; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(WrittenBack(t), Rows(t));
  }
  // Table 1 and table 18 both survive the load: table 18's four records
  // fill the 112-byte block, table 1's three records a block of their own.
  EXPECT_EQ(static_cast<void*>(GetRealmTable1()), Destination(1));
  const realmcases::Bytes one = Rows(1);
  int16_t word = 0;
  std::memcpy(&word, one.data(), 2);
  // The first two stream bytes of table 1 are the first word of record 0, copied out in the host's
  // byte order just as an unswapped read delivers them.
  EXPECT_EQ(GetRealmTable1()->records[0].wordA, word);
  const realmcases::Bytes eighteen = Rows(18);
  int32_t value = 0;
  std::memcpy(&value, eighteen.data(), 4);
  EXPECT_EQ(GetWorkValueRecord(GetWorkValueTable(), 0)->valueA, value);
  // Table 16 holds one byte per kind, so the kind's number is also its offset in the rows. The
  // getter gives a signed value, hence the cast of the pattern byte.
  EXPECT_EQ(GetWeaponKindValue(GetWeaponKindEntry(GetWeaponKindTable(), 80)),
            static_cast<int8_t>(Rows(16)[80]));
}

// Each case spoils one table in an otherwise whole file. The reader must drop that table's bit,
// still load the other nineteen, and decide that the table is unusable before it writes the first
// byte.
TEST_F(RealmMasterFileTest, DamagedTableIsSkippedAndItsDestinationKept) {
  struct Case {
    const char* name;
    uint32_t table;
    // A plain function pointer, to which lambdas without captures convert. That is why the table
    // number is passed in as an argument.
    void (*damage)(realmcases::Bytes* image, uint32_t table);
  } const kCases[] = {
      {"one row short", 8,
       [](realmcases::Bytes* image, uint32_t t) { *image = TableImage(t, 1023); }},
      {"one record row short", 3,
       [](realmcases::Bytes* image, uint32_t t) { *image = TableImage(t, 99); }},
      {"no rows", 16, [](realmcases::Bytes* image, uint32_t t) { *image = TableImage(t, 0); }},
      {"wrong magic", 11, [](realmcases::Bytes* image, uint32_t) { (*image)[0] = 'Y'; }},
      {"wrong version", 1, [](realmcases::Bytes* image, uint32_t) { (*image)[2] = 20; }},
      {"rows cut off", 0,
       [](realmcases::Bytes* image, uint32_t) { image->resize(image->size() / 2); }},
      {"empty", 18, [](realmcases::Bytes* image, uint32_t) { image->clear(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint32_t bytes = CaseOf(c.table).destinationBytes;
    // The destination gets a known fill before each case, so even a partial write by the reader
    // shows up in the comparison below.
    std::memset(Destination(c.table), 0xEE, bytes);
    const realmcases::Bytes before(bytes, 0xEE);

    const uint32_t read = Read(MasterFile([&](uint32_t t, realmcases::Bytes* image) {
      // The callback runs for each table while the file is built, and the test on t confines the
      // damage to the one under test.
      if (t == c.table) c.damage(image, t);
    }));
    // For table 8 the expected mask is 0xFFFFF without 0x100, which is 0xFFEFF.
    EXPECT_EQ(read, kAllTables & ~(1u << c.table));
    EXPECT_EQ(0, std::memcmp(Destination(c.table), before.data(), bytes));
  }
}

TEST_F(RealmMasterFileTest, MissingTablesAndDestinationsAreSkipped) {
  // A file of 19 tables: table 19 is not there.
  EXPECT_EQ(Read(MasterFile([](uint32_t, realmcases::Bytes*) {}, 19)), kAllTables & ~(1u << 19));

  // Table 4 goes to this singleton. With the destination gone its bit drops out, while the tables
  // after it are still read.
  ReleaseGameSingleton(GAME_SINGLETON_EVENT_RUN_TABLE);
  EXPECT_EQ(Read(MasterFile()), kAllTables & ~(1u << 4));

  ReleaseGameSingleton(GAME_SINGLETON_REALM_TABLE1);
  EXPECT_EQ(GetRealmTable1(), nullptr);
  // The first singleton is still released here, so bits 4 and 1 are both missing: 0xFFFFF without
  // 0x12 is 0xFFFED.
  EXPECT_EQ(Read(MasterFile()), kAllTables & ~(1u << 4) & ~(1u << 1));
}

// Reads through a real archive on the file system. The destinations are released here but not
// created, so each test or derived fixture has to call CreateWorkSingletons first.
class RealmMasterLoadTest : public ArchiveFixture {
 protected:
  void TearDown() override { ReleaseWorkSingletons(); }
};

TEST_F(RealmMasterLoadTest, ReadsLinkDataFileOne) {
  CreateWorkSingletons();
  datawriters::LinkDataArchiveWriter archive;
  archive.AddStored(kRealmMasterFileId, MasterFile());
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  EXPECT_EQ(LoadRealmMasterTables(), kAllTables);
  // One table is enough here, since the tests on a container in memory compare all twenty. This
  // one shows that the bytes also survive the way through the archive.
  EXPECT_EQ(WrittenBack(15), Rows(15));
}

TEST_F(RealmMasterLoadTest, MissingFileReadsNothing) {
  CreateWorkSingletons();
  datawriters::LinkDataArchiveWriter archive;
  // The archive itself is valid and holds some other file, so the load fails on the missing id and
  // not on a missing archive.
  archive.AddStored(2, {1, 2, 3});
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  std::memset(GetRealmTable7(), 0xEE, sizeof(RealmTable7));
  EXPECT_EQ(LoadRealmMasterTables(), 0u);
  EXPECT_EQ(GetRealmTable7()->records[0].bytes[0], 0xEE);
}

// ------------------------------------------------ the realm's start-up load

// An additional-content file: one column of `kind`, `rows` rows of `value`.
realmcases::Bytes AddOnKindFile(uint8_t kind, int value, int rows = 1) {
  // The column kind decides how the value is stored and whether the loader finds a byte column at
  // all. With rows at 0 the file is still a well-formed table, only without a row to take a value
  // from.
  datawriters::XLTableWriter writer(std::vector<uint8_t>{kind});
  for (int r = 0; r < rows; ++r) writer.AddRow({value});
  return writer.Build();
}

// Looks the kind up in the live table on each call, so it shows the state after the latest load.
int32_t KindValue(int32_t kind) { return GetWeaponKindValue(GetWeaponKindEntry(GetWeaponKindTable(), kind)); }

class RealmMasterDataTest : public RealmMasterLoadTest {
 protected:
  void SetUp() override {
    RealmMasterLoadTest::SetUp();
    CreateWorkSingletons();
  }
  // The && keeps the order: the archive is written first, and the file system starts only if that
  // worked. Files must be added to archive_ before this call.
  bool Mount() { return WriteArchive(archive_) && InitFileSystem(); }
  datawriters::LinkDataArchiveWriter archive_;
};

TEST_F(RealmMasterDataTest, AddOnFilesGiveTheirKindsAndAbsentOnesKeepTheMasterValue) {
  archive_.AddStored(kRealmMasterFileId, MasterFile());
  // Every file present but four, which stand for each way a file can fail.
  struct Case {
    int32_t k;
    realmcases::Bytes file;  // empty: absent
    int32_t value;           // the kind afterwards; INT32_MIN: the master's
  };
  // No signed or unsigned byte can equal INT32_MIN, so the marker cannot be mistaken for a real
  // kind value.
  constexpr int32_t kMaster = INT32_MIN;
  std::vector<Case> cases;
  // The default value differs from file to file, k + 1, so a file applied to the wrong kind would
  // be noticed.
  for (int32_t k = 0; k < kAddOnWeaponKindFiles; ++k) cases.push_back({k, AddOnKindFile(XL_KIND_UINT8, k + 1), k + 1});
  // The value is read back as a signed byte, so a stored 200 comes out as 200 - 256 = -56.
  cases[0] = {0, AddOnKindFile(XL_KIND_UINT8, 200), static_cast<int8_t>(200)};  // the byte as stored
  cases[1] = {1, AddOnKindFile(XL_KIND_INT8, -5), -5};
  cases[2] = {2, AddOnKindFile(XL_KIND_INT16, 7), 0};  // no byte column
  cases[3] = {3, {}, kMaster};
  realmcases::Bytes notXl = AddOnKindFile(XL_KIND_UINT8, 9);
  notXl[0] = 'Y';
  cases[4] = {4, notXl, kMaster};
  cases[5] = {5, AddOnKindFile(XL_KIND_UINT8, 9, 0), kMaster};  // no row 0
  // Further rows do not make a file unusable; the kind still gets 99.
  cases[28] = {28, AddOnKindFile(XL_KIND_UINT8, 99, 3), 99};
  uint32_t expected = 0;
  for (const Case& c : cases) {
    if (!c.file.empty()) archive_.AddStored(kAddOnWeaponKindFileBase + c.k, c.file);
    // Bits 3, 4 and 5 stay clear because those files are absent, not a table, or without rows.
    // File 2 counts as loaded although it yields 0, since its expected value is not the marker.
    if (c.value != kMaster) expected |= 1u << c.k;
  }
  ASSERT_TRUE(Mount());

  const RealmMasterLoadResult result = LoadRealmMasterData(false);
  EXPECT_EQ(result.status, REALM_MASTER_LOADED);
  EXPECT_EQ(result.damagedTable, -1);
  EXPECT_EQ(result.tables, kAllTables);
  EXPECT_EQ(result.addOnKinds, expected);
  const realmcases::Bytes master = Rows(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    const int32_t kind = kFirstAddOnWeaponKind + c.k;
    EXPECT_EQ(KindValue(kind), c.value == kMaster ? static_cast<int8_t>(master[kind]) : c.value);
  }
  // The kinds before the additional content are the master's.
  EXPECT_EQ(KindValue(51), static_cast<int8_t>(master[51]));

  // The screen flag leaves every kind to the master file.
  const RealmMasterLoadResult plain = LoadRealmMasterData(true);
  EXPECT_EQ(plain.status, REALM_MASTER_LOADED);
  EXPECT_EQ(plain.addOnKinds, 0u);
  // The first load had overwritten many of these kinds. Comparing the whole table shows that the
  // second load puts the master's values back and leaves no add-on value behind.
  EXPECT_EQ(WrittenBack(16), master);
}

// The check only looks at the container and reports a table number, or -1 for a whole file. A
// table that is not there counts as damaged, like one with too few rows.
TEST_F(RealmMasterFileTest, CheckNamesTheFirstDamagedTable) {
  struct Case {
    const char* name;
    uint32_t tables;
    int32_t damaged;  // -1: none
    int32_t rows;     // the damaged table's rows; -1 cut in half
  } const kCases[] = {
      {"whole", kRealmMasterTableCount, -1, 0},
      {"one row short", kRealmMasterTableCount, 8, 1023},
      {"no rows", kRealmMasterTableCount, 16, 0},
      {"cut off", kRealmMasterTableCount, 0, -1},
      {"last table missing", 19, 19, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    realmcases::Bytes file = MasterFile(
        [&](uint32_t t, realmcases::Bytes* image) {
          // With damaged at -1 no table matches and the file stays whole. In the last case t ends
          // at 18, so table 19 is not altered either but simply absent.
          if (static_cast<int32_t>(t) != c.damaged) return;
          if (c.rows < 0) {
            image->resize(image->size() / 2);
          } else {
            *image = TableImage(t, c.rows);
          }
        },
        c.tables);
    LinkDataContainer container;
    ASSERT_TRUE(container.Attach(0, file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(FindDamagedRealmMasterTable(container), c.damaged);
    container.Release();
  }
}

// ReadRealmMasterTables would skip table 8 and load the rest of such a file. The start-up load
// refuses the file as a whole, so the tables before number 8 must stay unwritten too.
TEST_F(RealmMasterDataTest, DamagedFileLoadsNothingAndNamesTheTable) {
  archive_.AddStored(kRealmMasterFileId, MasterFile([](uint32_t t, realmcases::Bytes* image) {
                       if (t == 8) *image = TableImage(t, 1023);
                     }));
  // This add-on file is good, so a result of 0 for addOnKinds shows that the load stops before the
  // additional content.
  archive_.AddStored(kAddOnWeaponKindFileBase, AddOnKindFile(XL_KIND_UINT8, 1));
  ASSERT_TRUE(Mount());
  for (uint32_t t = 0; t < kRealmMasterTableCount; ++t) std::memset(Destination(t), 0xEE, CaseOf(t).destinationBytes);

  const RealmMasterLoadResult result = LoadRealmMasterData(false);
  EXPECT_EQ(result.status, REALM_MASTER_DAMAGED);
  EXPECT_EQ(result.damagedTable, 8);
  EXPECT_EQ(result.tables, 0u);
  EXPECT_EQ(result.addOnKinds, 0u);
  // Tables before and after the damaged one alike, and the add-on kinds.
  for (uint32_t t = 0; t < kRealmMasterTableCount; ++t) {
    SCOPED_TRACE(t);
    const realmcases::Bytes before(CaseOf(t).destinationBytes, 0xEE);
    EXPECT_EQ(0, std::memcmp(Destination(t), before.data(), before.size()));
  }
}

TEST_F(RealmMasterDataTest, MissingFileLoadsNothing) {
  archive_.AddStored(kAddOnWeaponKindFileBase, AddOnKindFile(XL_KIND_UINT8, 1));
  ASSERT_TRUE(Mount());
  // The fill stands in for earlier contents: neither the missing master file nor the usable add-on
  // file may change it.
  std::memset(GetWeaponKindTable(), 0xEE, sizeof(WeaponKindTable));
  const RealmMasterLoadResult result = LoadRealmMasterData(false);
  EXPECT_EQ(result.status, REALM_MASTER_MISSING);
  EXPECT_EQ(result.addOnKinds, 0u);
  // As a signed byte the fill 0xEE reads as 238 - 256 = -18.
  EXPECT_EQ(KindValue(kFirstAddOnWeaponKind), static_cast<int8_t>(0xEE));
  EXPECT_EQ(LoadAddOnWeaponKinds(nullptr), 0u);
}

}  // namespace
