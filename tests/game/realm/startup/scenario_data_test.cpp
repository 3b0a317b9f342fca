// Scenario data loading: the scenario ids' files, a scenario container read
// whole or refused without a change, the set-up data applied as a
// scenario's start with the created officers from the block the scenario
// calls for, and the additional-content scenario tables with their range
// checks and name references.

#include "game/realm/startup/scenario_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/tables/scenario_text_table.h"
#include "game/data/tables/xls_binary.h"
#include "game/realm/startup/realm_start_flags.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::LinkDataContainerWriter;
using datawriters::XLTableWriter;

// Ids 0 to 5 count up from file 71 and ids 20 to 22 from file 77, so id 22 reads 77 + 2 = 79.
// Content ids 78 to 127 count up from 73190, so id 100 reads 73190 + 22 = 73212. The ids just
// outside these runs (23, 128, -1) fall back to file 71, which is also the file of id 0.
TEST(ScenarioIdTest, EachIdReadsItsFile) {
  struct Case {
    int32_t id;
    int32_t file;
  } const cases[] = {
      {0, 71},  {4, 75},      {5, 76},      {20, 77},     {22, 79}, {23, 71}, {28, 71},
      {77, 71}, {78, 73190},  {100, 73212}, {127, 73239}, {128, 71}, {-1, 71},
  };
  for (const Case& c : cases) EXPECT_EQ(ScenarioFileId(c.id), c.file) << c.id;
  // The content tables have a run of their own: id 127 gives 73540 + 49 = 73589. There is no
  // default here, so ids outside 78 to 127 give -1.
  EXPECT_EQ(DlcScenarioContentFile(78), 73540);
  EXPECT_EQ(DlcScenarioContentFile(127), 73589);
  EXPECT_EQ(DlcScenarioContentFile(77), -1);
  EXPECT_EQ(DlcScenarioContentFile(128), -1);
}

// ------------------------------------------------------------ the set-up data ---

std::vector<uint8_t> Filled(size_t bytes, uint8_t first) {
  std::vector<uint8_t> out(bytes);
  // The run wraps at 256, so expected values further into a block need the same cast to uint8_t.
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

// A container whose blocks are numbered runs; `drop` leaves the last
// sub-files out, `shorten` takes bytes off sub-file 4.
std::vector<uint8_t> ScenarioFile(uint32_t drop = 0, uint32_t shorten = 0) {
  // The position in this list is the sub-file number the reader goes by, so the order must stay.
  // Sub-file 4 holds both officer blocks back to back.
  std::vector<std::vector<uint8_t>> subFiles = {
      {0x34, 0x12},
      Filled(kScenarioInfluences * kScenarioInfluenceBytes, 1),
      Filled(kScenarioValues * 2, 2),
      Filled(kScenarioLands * 4, 3),
      Filled(2 * kScenarioOfficerBlockBytes - shorten, 4),
      Filled(kScenarioLastBlockBytes, 5),
      XLTableWriter({2}).AddRow({7}).Build(),
  };
  LinkDataContainerWriter writer(0);
  // Adding `drop` to the index, instead of subtracting it from the size, keeps the unsigned
  // arithmetic from wrapping when `drop` exceeds the number of sub-files.
  for (size_t i = 0; i + drop < subFiles.size(); ++i) writer.Add(subFiles[i]);
  return writer.Build();
}

TEST(ScenarioContainerTest, AWholeFileFillsEveryBlock) {
  auto data = std::make_unique<ScenarioSetupData>();
  const std::vector<uint8_t> file = ScenarioFile();
  ASSERT_TRUE(ReadScenarioContainer(file.data(), static_cast<uint32_t>(file.size()), data.get()));
  // The bytes 0x34, 0x12 are read low byte first.
  EXPECT_EQ(data->header, 0x1234);
  EXPECT_EQ(data->influences[0][0], 1);
  // The last byte of the 40 x 64 block: 1 + 39 * 64 + 63 = 2560, which wraps to 0.
  EXPECT_EQ(data->influences[39][63], static_cast<uint8_t>(1 + 39 * 64 + 63));
  EXPECT_EQ(data->values[0], 0x0302);
  // A land takes 4 bytes, so land 1 starts at byte 4 of a run that begins with 3: its bytes are 7,
  // 8, 9, 10. The first two make 0x0807 and the fourth is `bytes[1]`.
  EXPECT_EQ(data->lands[1].value, static_cast<int16_t>(0x0807));
  EXPECT_EQ(data->lands[1].bytes[1], 10);
  EXPECT_EQ(data->officers[0], 4);
  // The second officer block must start exactly where the first ends inside sub-file 4; a wrong
  // split shows here as a shifted run.
  EXPECT_EQ(data->officersB[0], static_cast<uint8_t>(4 + kScenarioOfficerBlockBytes));
  EXPECT_EQ(data->lastBlock[kScenarioLastBlockBytes - 1], static_cast<uint8_t>(5 + kScenarioLastBlockBytes - 1));
  // The text table is not one of the blocks: a file without it is whole.
  const std::vector<uint8_t> noText = ScenarioFile(1);
  EXPECT_TRUE(ReadScenarioContainer(noText.data(), static_cast<uint32_t>(noText.size()), data.get()));
}

// ScenarioFile(2) drops sub-files 5 and 6, so a required block is gone, and ScenarioFile(0, 1) is
// a single byte short in sub-file 4. The reader has to check every block before it stores the
// first, or the early blocks of such files would already be overwritten.
TEST(ScenarioContainerTest, ADamagedFileIsRefusedAndChangesNothing) {
  const std::vector<uint8_t> whole = ScenarioFile();
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } const cases[] = {
      {"last block missing", ScenarioFile(2)},
      {"officer blocks short", ScenarioFile(0, 1)},
      {"cut inside the blocks", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)},
      {"only a count word", {7, 0, 0, 0}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = std::make_unique<ScenarioSetupData>();
    // A fill pattern over the whole structure lets the memcmp below notice a write to any block,
    // not just to the ones a case damages.
    std::memset(data.get(), 0xA5, sizeof(ScenarioSetupData));
    const auto before = std::make_unique<ScenarioSetupData>(*data);
    // The empty case passes a null pointer with size 0, so the reader must refuse it without
    // looking at the bytes.
    const uint8_t* bytes = c.file.empty() ? nullptr : c.file.data();
    EXPECT_FALSE(ReadScenarioContainer(bytes, static_cast<uint32_t>(c.file.size()), data.get()));
    EXPECT_EQ(std::memcmp(data.get(), before.get(), sizeof(ScenarioSetupData)), 0);
  }
}

TEST(ScenarioContainerTest, NothingIsReadWhileALoadedRealmRuns) {
  SetRealmLoaded(true);
  ScenarioSetupData& data = GetScenarioSetupData();
  // A marker value in the shared set-up data; it survives only if the refused load leaves the
  // header alone.
  data.header = 77;
  EXPECT_FALSE(LoadScenarioData(0));
  EXPECT_EQ(data.header, 77);
  // The flag is shared by the whole program, and LoadScenarioData refuses while it is set, so it
  // must be cleared for the tests that follow.
  SetRealmLoaded(false);
}

// ------------------------------------------------ the scenario's text table ---

// A container whose text table holds `rows` rows of one 16-bit column
// counting up from `first`; `textTable` false leaves sub-file 6 out, and
// `damagedText` puts a cut table there instead.
std::vector<uint8_t> ScenarioFileWithTexts(int16_t first, uint32_t rows, bool textTable = true,
                                           bool damagedText = false) {
  // Sub-files 0 to 5 are whole in each variant, so the block check passes and only the state of
  // sub-file 6 differs.
  std::vector<std::vector<uint8_t>> subFiles = {
      {0x34, 0x12},
      Filled(kScenarioInfluences * kScenarioInfluenceBytes, 1),
      Filled(kScenarioValues * 2, 2),
      Filled(kScenarioLands * 4, 3),
      Filled(2 * kScenarioOfficerBlockBytes, 4),
      Filled(kScenarioLastBlockBytes, 5),
  };
  if (textTable) {
    XLTableWriter writer({2});
    for (uint32_t row = 0; row < rows; ++row) writer.AddRow({static_cast<int16_t>(first + row)});
    std::vector<uint8_t> table = writer.Build();
    // Two bytes are missing at the end, so the table's contents no longer fit the image and
    // attaching it must fail.
    if (damagedText) table.resize(table.size() - 2);
    subFiles.push_back(std::move(table));
  }
  LinkDataContainerWriter writer(0);
  for (const std::vector<uint8_t>& sub : subFiles) writer.Add(sub);
  return writer.Build();
}

class ScenarioTextTableTest : public ArchiveFixture {
 protected:
  static constexpr int32_t kWithTexts = 2;        // file 73
  static constexpr int32_t kWithoutTexts = 3;     // file 74
  static constexpr int32_t kDamagedTexts = 4;     // file 75
  static constexpr int32_t kDefaultFileId = 71;   // ids -1, 28, ...

  // The archive has to be written before the file system opens it. The realm flag and the text
  // table are shared state, so both are cleared here: a set flag would make each load fail, and a
  // table left over would hide a load that attached none.
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(ScenarioFileId(kWithTexts), ScenarioFileWithTexts(40, 3));
    archive.AddStored(ScenarioFileId(kWithoutTexts), ScenarioFileWithTexts(0, 0, false));
    archive.AddStored(ScenarioFileId(kDamagedTexts), ScenarioFileWithTexts(0, 2, true, true));
    archive.AddStored(kDefaultFileId, ScenarioFileWithTexts(90, 1));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    SetRealmLoaded(false);
    ReleaseScenarioTextTable();
  }
  void TearDown() override {
    ReleaseScenarioTextTable();
    SetRealmLoaded(false);
  }
  // Gives -1 when no table is attached, which cannot be mistaken for a text here because the whole
  // tables start at 40 and 90.
  static int16_t FirstText() {
    const CXLSBinary* table = GetScenarioTextTable();
    return table != nullptr ? table->GetInt16(0, 0) : int16_t{-1};
  }
};

TEST_F(ScenarioTextTableTest, TheLoadedScenariosTableOutlivesItsFile) {
  ASSERT_TRUE(LoadScenarioData(kWithTexts));
  const CXLSBinary* table = GetScenarioTextTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRowCount(), 3u);
  EXPECT_EQ(table->GetInt16(0, 0), 40);
  // GetInt16 takes the column first and then the row: this is row 2 of the only column, 40 + 2.
  EXPECT_EQ(table->GetInt16(0, 2), 42);
  // Another scenario's file replaces it; ids without a file of their own
  // take the default file's table.
  ASSERT_TRUE(LoadScenarioData(kEditScenario));
  EXPECT_EQ(FirstText(), 90);
}

TEST_F(ScenarioTextTableTest, AFileWithoutAWholeTableLeavesNone) {
  for (int32_t id : {kWithoutTexts, kDamagedTexts}) {
    SCOPED_TRACE(id);
    // Loaded again for each id, so that there is a table to lose in both rounds.
    ASSERT_TRUE(LoadScenarioData(kWithTexts));
    ASSERT_NE(GetScenarioTextTable(), nullptr);
    // The blocks are whole, so the file is read; the previous scenario's
    // texts must not stay with it.
    EXPECT_TRUE(LoadScenarioData(id));
    EXPECT_EQ(GetScenarioTextTable(), nullptr);
  }
}

TEST_F(ScenarioTextTableTest, ANegativeIdOrALoadedRealmKeepsTheTable) {
  ASSERT_TRUE(LoadScenarioData(kWithTexts));
  // No scenario: the default file's blocks are read, its texts are not.
  EXPECT_TRUE(LoadScenarioData(kScenarioNone));
  // The default file's own table starts at 90, so 40 proves that the table of the earlier load is
  // still attached.
  EXPECT_EQ(FirstText(), 40);
  // From here the load must fail outright, while the call with kScenarioNone above succeeded and
  // only skipped the texts.
  SetRealmLoaded(true);
  EXPECT_FALSE(LoadScenarioData(kEditScenario));
  EXPECT_EQ(FirstText(), 40);
}

TEST(ScenarioTextSubFileTest, OnlyAWholeTableInSubFile6Attaches) {
  // The same object is used throughout. It enters the first refusal still attached to the whole
  // table, so the null image expected there shows that a failed attach also lets go of the old
  // one.
  CXLSBinary table;
  const std::vector<uint8_t> whole = ScenarioFileWithTexts(7, 2);
  ASSERT_TRUE(AttachScenarioTextSubFile(whole.data(), static_cast<uint32_t>(whole.size()), &table));
  EXPECT_EQ(table.GetInt16(0, 1), 8);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } const cases[] = {
      {"no sub-file 6", ScenarioFileWithTexts(0, 0, false)},
      {"cut table", ScenarioFileWithTexts(0, 2, true, true)},
      {"no container", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(AttachScenarioTextSubFile(c.file.data(), static_cast<uint32_t>(c.file.size()), &table));
    EXPECT_EQ(table.GetImage(), nullptr);
  }
  EXPECT_FALSE(AttachScenarioTextSubFile(nullptr, 0, &table));
  EXPECT_FALSE(AttachScenarioTextSubFile(whole.data(), static_cast<uint32_t>(whole.size()), nullptr));
}

// ------------------------------------------------------- the scenario's start ---

// The program heap the game state lives in; no file is read.
class ScenarioStartTest : public ArchiveFixture {
 protected:
  // Each officer block gets a score of its own, so an officer's score after the start tells which
  // block the record came from.
  static constexpr int16_t kMasterScore = 5;
  static constexpr int16_t kEditStateScore = 111;
  static constexpr int16_t kExtraScore = 222;
  static constexpr uint16_t kYear = 184;

  void SetUp() override {
    ArchiveFixture::SetUp();
    ASSERT_TRUE(InitGameState());
    ScenarioSetupData& data = GetScenarioSetupData();
    data.header = kYear;
    FillEntries(data.officers, kMasterScore);
    FillEntries(data.officersB, kEditStateScore);
    FillEntries(data.lastBlock, kExtraScore);
  }
  void TearDown() override { ReleaseGameState(); }

  template <size_t N>
  static void FillEntries(uint8_t (&block)[N], int16_t score) {
    // Only whole entries are written; a remainder at the end of the block that is too short for
    // one stays as it was. The entry is built apart and copied in because a byte array promises no
    // alignment for it.
    for (size_t at = 0; at + sizeof(ScenarioOfficerEntry) <= N; at += sizeof(ScenarioOfficerEntry)) {
      ScenarioOfficerEntry entry{};
      entry.link = -1;
      entry.influence = -1;
      entry.score = score;
      std::memcpy(block + at, &entry, sizeof(entry));
    }
  }
  static int16_t Score(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer)->live.score; }
};

// In these cases the edit flag brings in the edit states whatever the id (5 and 22), and ids 28
// and 77 do so without it. The other ids without the flag get the extra officers.
TEST_F(ScenarioStartTest, CreatedOfficersComeFromTheBlockTheScenarioCallsFor) {
  struct Case {
    int32_t scenario;
    bool editFlag;
    bool editStates;  // else the extra officers
  } const kCases[] = {
      {28, false, true}, {77, false, true}, {22, true, true},  {22, false, false},
      {0, false, false}, {5, true, false},  {78, false, false}, {127, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.scenario);
    SCOPED_TRACE(c.editFlag);
    // The cases share one game state, so the scores are set to -1, a value no block holds, before
    // each start. A record that the start skips then fails instead of passing on the previous
    // case's result. The officers chosen lie at the edges of the ranges checked below.
    for (int32_t officer : {0, 850, 1699, 1700, 1702, 2007, 2008}) GetOfficerRecord(GetOfficerTable(), officer)->live.score = -1;
    ASSERT_TRUE(ApplyScenarioStartData(c.scenario, c.editFlag));
    EXPECT_EQ(GetRealmCalendarBlock()->word3868, c.scenario);
    EXPECT_EQ(GetRealmCalendarBlock()->baseYear, kYear);
    EXPECT_EQ(Score(0), kMasterScore);
    // The edit states serve 850..1699; the extra officers 1702..2007; the
    // rest of 850..2049 is cleared (score 0).
    EXPECT_EQ(Score(850), c.editStates ? kEditStateScore : 0);
    EXPECT_EQ(Score(1699), c.editStates ? kEditStateScore : 0);
    EXPECT_EQ(Score(1700), 0);
    EXPECT_EQ(Score(1702), c.editStates ? 0 : kExtraScore);
    EXPECT_EQ(Score(2007), c.editStates ? 0 : kExtraScore);
    EXPECT_EQ(Score(2008), 0);
  }
}

TEST_F(ScenarioStartTest, AnIdOutsideTheScenariosChangesNothing) {
  GetRealmCalendarBlock()->word3868 = 9;
  GetOfficerRecord(GetOfficerTable(), 850)->live.score = -1;
  // With the edit flag set, an accepted id would give officer 850 the score 111 and replace the 9
  // in the calendar, so both markers would show it.
  for (int32_t id : {-1, 128}) EXPECT_FALSE(ApplyScenarioStartData(id, true)) << id;
  EXPECT_EQ(GetRealmCalendarBlock()->word3868, 9);
  EXPECT_EQ(Score(850), -1);
}

TEST_F(ScenarioStartTest, AStartYearFrom9999OnKeepsTheCalendarsYear) {
  GetScenarioSetupData().header = 9999;
  ASSERT_TRUE(ApplyScenarioStartData(1, false));
  // Taken before the second start, which overwrites the calendar's year with 9998.
  const uint16_t year = GetRealmCalendarBlock()->baseYear;
  GetScenarioSetupData().header = 9998;
  ASSERT_TRUE(ApplyScenarioStartData(1, false));
  EXPECT_EQ(GetRealmCalendarBlock()->baseYear, 9998);
  EXPECT_NE(year, 9999);
}

// ------------------------------------------------- the additional-content tables ---

struct DlcRow {
  // The fields follow the table's column order. They are plain ints so that rows can also carry
  // values outside the accepted ranges.
  int nameId;
  int officer;
  int colour;
  int landColour;
  const char* name;
};

std::vector<uint8_t> DlcTable(const std::vector<DlcRow>& rows, uint8_t nameKind = 0) {
  // Kind 2 is a 16-bit number column and kind 0 a text column, so the name is written as text only
  // when its column has kind 0.
  XLTableWriter writer({2, 2, 2, 2, nameKind});
  for (const DlcRow& row : rows) {
    if (nameKind == 0) {
      writer.AddRow({row.nameId, row.officer, row.colour, row.landColour, row.name});
    } else {
      writer.AddRow({row.nameId, row.officer, row.colour, row.landColour, 1});
    }
  }
  return writer.Build();
}

class DlcTablesTest : public ::testing::Test {
 protected:
  // The reset gives officers -1 and the byte values kDlcByteNone. The tests recognise values that
  // were not stored by these, so it must run before the first table is registered.
  void SetUp() override { ResetDlcScenarioTables(tables.get()); }
  bool Register(int32_t index, const std::vector<uint8_t>& image) {
    CXLSBinary table;
    // Attaching is expected to succeed even for the damaged images, so a false result of this
    // helper comes from the registration itself.
    EXPECT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
    return RegisterDlcScenarioTable(index, tables.get(), table);
  }
  std::unique_ptr<DlcScenarioTables> tables = std::make_unique<DlcScenarioTables>();
};

// Each value is judged on its own, so a bad one does not cost the rest of its row: the last row
// loses officer -2 and land colour -1 but keeps name id 20 and colour 0.
TEST_F(DlcTablesTest, ValuesInRangeAreStoredAndOthersKeepTheReset) {
  const std::vector<uint8_t> image = DlcTable({
      {3, 100, 5, 7, "Alpha"},
      {-1, -1, -1, 23, "Beta"},
      {58, 2103, 24, 24, "ThirteenChars"},  // every value out of range; the name cut to 12
      {20, -2, 0, -1, ""},
  });
  ASSERT_TRUE(Register(100, image));
  // Content scenarios are stored from index 0, so scenario 100 lies at 100 - 78 = 22.
  const int32_t k = 100 - kFirstDlcScenario;
  const DlcRulerEntry* rulers = tables->rulers[k];
  EXPECT_EQ(rulers[0].officer, 100);
  EXPECT_EQ(rulers[0].nameId, 3);
  EXPECT_EQ(rulers[0].colour, 5);
  EXPECT_STREQ(rulers[0].name, "Alpha");
  EXPECT_EQ(rulers[1].officer, -1);
  EXPECT_EQ(rulers[1].nameId, kDlcByteNone);
  EXPECT_EQ(rulers[1].colour, kDlcByteNone);
  EXPECT_EQ(rulers[2].officer, -1);
  EXPECT_EQ(rulers[2].nameId, kDlcByteNone);
  EXPECT_EQ(rulers[2].colour, kDlcByteNone);
  // Twelve characters are kept and a terminator follows them, so the thirteenth is dropped.
  EXPECT_STREQ(rulers[2].name, "ThirteenChar");
  EXPECT_EQ(rulers[3].officer, -1);
  EXPECT_EQ(rulers[3].nameId, 20);
  EXPECT_EQ(rulers[3].colour, 0);
  // Land colours: 0..23 stored, the others keep 0xFF; rows past the
  // table's end stay reset.
  EXPECT_EQ(tables->colours[k][0], 7);
  EXPECT_EQ(tables->colours[k][1], 23);
  EXPECT_EQ(tables->colours[k][2], kDlcByteNone);
  EXPECT_EQ(tables->colours[k][3], kDlcByteNone);
  EXPECT_EQ(tables->colours[k][4], kDlcByteNone);
  EXPECT_EQ(rulers[4].officer, -1);
  // The other scenarios are untouched.
  EXPECT_EQ(tables->rulers[0][0].officer, -1);
  EXPECT_EQ(tables->colours[0][0], kDlcByteNone);
}

// A column of an unexpected kind does not refuse the table. Its value reads as 0, which is in
// range and is therefore stored over the reset, so the officer becomes 0 and not -1. The 9s in the
// row would show up if the cells were read regardless of their kind.
TEST_F(DlcTablesTest, ColumnsOfAnotherKindReadAsZeroOrAnEmptyName) {
  XLTableWriter writer({1, 1, 1, 1, 2});
  writer.AddRow({9, 9, 9, 9, 9});
  ASSERT_TRUE(Register(78, writer.Build()));
  const DlcRulerEntry& entry = tables->rulers[0][0];
  EXPECT_EQ(entry.officer, 0);
  EXPECT_EQ(entry.nameId, 0);
  EXPECT_EQ(entry.colour, 0);
  EXPECT_STREQ(entry.name, "");
  EXPECT_EQ(tables->colours[0][0], 0);
}

TEST_F(DlcTablesTest, ANameIdAbove15ShowsTheNameOfAnEntryOfTheSameScenario) {
  ASSERT_TRUE(Register(127, DlcTable({{19, 1, 1, 1, "Zero"}, {0, 2, 2, 2, "One"}, {0, 3, 3, 3, "Two"},
                                      {0, 4, 4, 4, "Three"}})));
  // Name ids from 16 on stand for entry id - 16, so 19 is entry 3 and 16 is entry 0.
  EXPECT_STREQ(DlcRulerEntryName(*tables, 127, 19), "Three");
  EXPECT_STREQ(DlcRulerEntryName(*tables, 127, 16), "Zero");
  EXPECT_STREQ(DlcRulerEntryName(*tables, 127, 55), "") << "entry 39, never filled";
  // 56 and 57 are name ids the table may hold, but their entries would lie
  // past the 40: the ruler officer's name is shown, as for larger ids.
  for (int32_t id : {56, 57, 58}) EXPECT_EQ(DlcRulerEntryName(*tables, 127, id), nullptr) << id;
  // Scenario 77 has no content tables, so the result is null even for an id that names an entry in
  // scenario 127.
  EXPECT_EQ(DlcRulerEntryName(*tables, 77, 19), nullptr);
}

// A table whose rows fit but whose names run past the image (cut inside
// its texts, or a name offset beyond the end) is refused whole: the
// scenario keeps what an earlier table gave it, numbers and names alike.
TEST_F(DlcTablesTest, ATableWhoseNamesLeaveTheImageChangesNothing) {
  ASSERT_TRUE(Register(90, DlcTable({{3, 100, 5, 7, "Alpha"}, {4, 101, 6, 8, "Beta"}})));
  const auto before = std::make_unique<DlcScenarioTables>(*tables);

  // The numbers in both rows are in range and the first name is intact in both damaged copies.
  // Storing row by row would therefore already have changed entry 0 before the bad second name was
  // met, so the names must be checked first.
  const std::vector<uint8_t> whole = DlcTable({{9, 200, 9, 9, "Gamma"}, {10, 201, 10, 10, "Delta"}});
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 6);  // "Delt", no terminator
  std::vector<uint8_t> beyond = whole;
  CXLSBinary shape;
  ASSERT_TRUE(shape.Attach(whole.data(), static_cast<uint32_t>(whole.size())));
  // GetCell points into the attached image, so the difference is the cell's byte offset. It takes
  // the row first, unlike GetInt16: this is row 1, column 4, the offset of the second name.
  const size_t cell = static_cast<const uint8_t*>(shape.GetCell(1, 4)) - whole.data();
  // The image's size, used as an offset, is the first position beyond its end.
  const uint32_t past = static_cast<uint32_t>(whole.size());
  std::memcpy(beyond.data() + cell, &past, sizeof(past));
  shape.Detach();

  for (const auto& damaged : {cut, beyond}) {
    EXPECT_FALSE(Register(90, damaged));
    EXPECT_EQ(std::memcmp(before.get(), tables.get(), sizeof(DlcScenarioTables)), 0);
  }
  EXPECT_STREQ(tables->rulers[90 - kFirstDlcScenario][1].name, "Beta");
  EXPECT_EQ(tables->rulers[90 - kFirstDlcScenario][0].officer, 100);
}

// 77 and 128 are the nearest ids on either side of the accepted 78 to 127. The last call uses an
// index inside that range with no tables to fill, which must also be refused.
TEST_F(DlcTablesTest, IndicesOutsideTheContentScenariosAreRefused) {
  const std::vector<uint8_t> image = DlcTable({{1, 1, 1, 1, "X"}});
  EXPECT_FALSE(Register(77, image));
  EXPECT_FALSE(Register(128, image));
  CXLSBinary table;
  EXPECT_FALSE(RegisterDlcScenarioTable(100, nullptr, table));
}

}  // namespace
