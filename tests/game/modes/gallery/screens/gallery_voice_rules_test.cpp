// The gallery's voice tables and the rules read through them: which file
// is accepted, which lines the lists show, the message and cue of each
// part, and how a battle call steps through its parts.

#include "game/modes/gallery/screens/gallery_voice_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/modes/gallery/screens/gallery_tables.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::LinkDataContainerWriter;
using datawriters::XLTableWriter;

// Builds small gallery table files in memory and checks the rules that read them. A test fills
// some of the eight sub-files, packs them with Attach, then asks the rule functions about lines,
// messages and cues. The packed bytes and the attached tables both live in the fixture, and a
// change to subFiles has no effect until Attach runs again. Most checks are lists of literal cases
// whose expected values follow from the table bytes set just above them. The last two tests drive
// a call playback step by step, because it carries its part and pause from one step to the next.
constexpr uint8_t kInt8 = 3;
constexpr uint8_t kInt16 = 2;

// One byte column, the rows' values in order.
std::vector<uint8_t> ByteTable(const std::vector<int>& values, uint8_t kind = kInt8) {
  XLTableWriter writer({kind});
  for (int v : values) writer.AddRow({v});
  return writer.Build();
}

// Table 0: rows of 24 byte columns (four cues for each of lines 1549..1554).
std::vector<uint8_t> CueTable(const std::vector<std::vector<int>>& rows) {
  XLTableWriter writer(std::vector<uint8_t>(24, kInt8));
  for (const auto& row : rows) {
    std::vector<datawriters::XLCell> cells(row.begin(), row.end());
    writer.AddRow(cells);
  }
  return writer.Build();
}

class GalleryVoiceTablesTest : public ::testing::Test {
 protected:
  // Eight tables; each test replaces what it needs before Attach.
  std::vector<std::vector<uint8_t>> subFiles = std::vector<std::vector<uint8_t>>(8, ByteTable({0}));

  // Packs subFiles in order, so a sub-file's index is its table number. The result of the attach
  // is returned, not asserted, because some tests expect it to fail.
  bool Attach() {
    LinkDataContainerWriter writer(0);
    for (const auto& file : subFiles) writer.Add(file);
    file_ = writer.Build();
    return AttachGalleryTables(&tables, file_.data(), static_cast<uint32_t>(file_.size()));
  }

  GalleryTables tables;

 private:
  // A member and not a local of Attach, so the bytes are still there while a test reads through
  // tables.
  std::vector<uint8_t> file_;
};

TEST_F(GalleryVoiceTablesTest, OnlyAContainerOfExactlyEightSubFilesIsAccepted) {
  ASSERT_TRUE(Attach());
  for (int32_t t = 0; t < kGalleryTableCount; ++t) EXPECT_NE(GetGalleryTable(&tables, t), nullptr) << t;
  EXPECT_EQ(GetGalleryTable(&tables, 8), nullptr);

  subFiles.pop_back();
  // A refused file must also drop the tables of the attach that succeeded before it, or the
  // screens would go on reading the old ones.
  EXPECT_FALSE(Attach());
  for (int32_t t = 0; t < kGalleryTableCount; ++t) EXPECT_EQ(GetGalleryTable(&tables, t), nullptr) << t;

  // Seven entries are left after the pop, so this appends two and makes one too many. Both sides
  // of eight are covered.
  subFiles.resize(9, ByteTable({0}));
  EXPECT_FALSE(Attach());
  EXPECT_EQ(GetGalleryTable(&tables, 0), nullptr);
}

TEST_F(GalleryVoiceTablesTest, DamagedFilesLeaveEveryTableEmpty) {
  // Fills the tables first, so that the empty ones seen later are the work of the failed attach.
  ASSERT_TRUE(Attach());
  LinkDataContainerWriter writer(0);
  for (const auto& file : subFiles) writer.Add(file);
  std::vector<uint8_t> file = writer.Build();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Cuts into the end of the last sub-file while the header still describes the full length.
  std::vector<uint8_t> truncated(file.begin(), file.end() - 3);
  std::vector<uint8_t> oversized = file;
  oversized[0] = 0xFF;  // a count far beyond the file
  std::vector<Case> cases = {{"empty", {}}, {"truncated", truncated}, {"oversized count", oversized}};
  for (Case& c : cases) {
    EXPECT_FALSE(AttachGalleryTables(&tables, c.bytes.empty() ? nullptr : c.bytes.data(),
                                     static_cast<uint32_t>(c.bytes.size())))
        << c.name;
    for (int32_t t = 0; t < kGalleryTableCount; ++t) EXPECT_EQ(GetGalleryTable(&tables, t), nullptr) << c.name;
  }
}

TEST_F(GalleryVoiceTablesTest, ASubFileThatIsNoTableStaysEmptyAlone) {
  // A bad sub-file costs only its own table, unlike a bad container, which costs all eight. The
  // attach as a whole still succeeds.
  subFiles[3] = {'n', 'o', 't', ' ', 'a', ' ', 't', 'a', 'b', 'l', 'e', '!'};
  std::vector<uint8_t> wrongVersion = XLTableWriter({kInt8}).SetVersion(18).AddRow({1}).Build();
  subFiles[4] = wrongVersion;
  ASSERT_TRUE(Attach());
  EXPECT_EQ(GetGalleryTable(&tables, 3), nullptr);
  EXPECT_EQ(GetGalleryTable(&tables, 4), nullptr);
  EXPECT_NE(GetGalleryTable(&tables, 5), nullptr);
  // Reading from an empty table reports failure by its return value, so a caller can tell it from
  // a stored 0.
  int8_t value = 0;
  EXPECT_FALSE(ReadGalleryTableByte(&tables, 3, 0, 0, &value));
}

// A negative byte hides an item; 0 and above list it. Each table counts its rows from the first
// item of its own range: item 20 reads row 1 of table 1, since that table starts at item 19. Item
// 53 would read -2 from table 5 and be hidden if the column were bytes; a table of another kind
// hides nothing.
TEST_F(GalleryVoiceTablesTest, BattleListsFollowTheirGroupTables) {
  subFiles[0] = ByteTable({0, -1, 5});         // items 0..2 of tab 0
  subFiles[1] = ByteTable({-1, 0});            // items 19, 20 of tab 1
  subFiles[5] = ByteTable({3, -2}, kInt16);    // not a byte column: all listed
  subFiles[2] = ByteTable({});                 // no rows: 0, listed
  ASSERT_TRUE(Attach());
  const struct {
    int32_t item, tab;
    bool listed;
  } cases[] = {
      {0, 0, true},   {1, 0, false}, {2, 0, true},  {0, 1, false},  // wrong tab
      {19, 1, false}, {20, 1, true}, {52, 1, true}, {53, 1, true},  // table 5 not bytes
      {57, 2, true},  {91, 4, true}, {92, 4, false}, {-1, 0, false}, {5, 7, false},
      {0, -1, false}, {83, 5, false}, {91, 5, false},  // no category -1 or 5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGalleryBattleVoiceListed(&tables, c.item, c.tab), c.listed) << c.item << " tab " << c.tab;
  }
  EXPECT_FALSE(IsGalleryBattleVoiceListed(nullptr, 0, 0)) << "without the tables nothing is listed";
}

TEST_F(GalleryVoiceTablesTest, ThreePoliticLinesDependOnTheOfficer) {
  // The politic list has 79 items, 0 to 78, so item 79 is the first one outside it.
  std::vector<int> politic(79, 0);
  politic[5] = -1;
  politic[33] = -1;  // ignored while an officer is selected
  subFiles[6] = ByteTable(politic);
  XLTableWriter officers({kInt8, kInt8, kInt8});
  // Columns 0, 1 and 2 decide items 33, 59 and 60. Here 0 hides a line and only a positive value
  // lists it, whereas 0 in table 6 lists it. Officer 1 therefore sees 59 (value 2) but neither 33
  // (0) nor 60 (-1).
  officers.AddRow({1, 0, 0}).AddRow({0, 2, -1});
  subFiles[7] = officers.Build();
  ASSERT_TRUE(Attach());
  const struct {
    int32_t item, parameter, character;
    bool listed;
  } cases[] = {
      {0, 0, 0, true},   {5, 0, 0, false},  {78, 0, 0, true},  {79, 0, 0, false}, {0, 1, 0, false}, {0, -1, 0, false},
      {33, 0, 0, true},  {59, 0, 0, false}, {60, 0, 0, false},                    // officer 0: column 0 only
      {33, 0, 1, false}, {59, 0, 1, true},  {60, 0, 1, false},                    // officer 1: column 1
      {33, 0, 5, false},                                                          // no row: not listed
      {33, 0, -1, false}, {59, 0, -1, true},                                      // no officer: table 6
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGalleryPoliticVoiceListed(&tables, c.item, c.parameter, c.character), c.listed)
        << c.item << " param " << c.parameter << " officer " << c.character;
  }
}

TEST_F(GalleryVoiceTablesTest, MessageIdsPerLineRangeAndCharacterKind) {
  subFiles[1] = ByteTable({4, -1});
  subFiles[5] = ByteTable({2});
  subFiles[6] = ByteTable({7, -3});
  ASSERT_TRUE(Attach());
  const struct {
    int32_t line, part, character, bank, id;
  } cases[] = {
      {1560, 0, 0, 3, 4 + 33 * 3},          {1560, 0, 850, 3, 4 + 33 * 3 + 13832},
      {1561, 0, 0, 3, -1},                  // -1 in the table
      {1593, 0, 10, 2, 2 + 5 * 2 + 6188},   {1633, 0, 82, 1, 7 + 79 + 6643},
      {1634, 0, 82, 1, -1},                 // any negative byte is no line
      {1560, 1, 0, 3, -1},                  // only part 0
      {1559, 0, 0, 3, -1},                  // a call line has no message
      {1560, 0, 83, 3, -1},   {1560, 0, 2050, 3, -1}, {1560, 0, 0, -1, -1},
      {1633, 0, 2049, 238, -1},             // 7 + 79 x 238 + 16752 lies past 26228
      {1598, 0, 0, 1, 0 + 19 + 3003},       // table 2's one row holds 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GalleryVoiceMessageId(&tables, c.line, c.part, c.character, c.bank), c.id)
        << c.line << " part " << c.part << " character " << c.character;
  }
  EXPECT_EQ(GalleryVoiceMessageId(nullptr, 1560, 0, 0, 3), -1);
}

TEST_F(GalleryVoiceTablesTest, CallCuesFixedAndFromTheCueTable) {
  std::vector<int> row(24, 0);
  row[0] = 9;   // line 1549 part 0
  row[1] = 10;  // line 1549 part 1
  row[2] = -1;  // ends the line
  row[12] = 20; row[13] = 21; row[14] = 22; row[15] = 23;  // line 1552: four parts
  subFiles[0] = CueTable({row});
  ASSERT_TRUE(Attach());
  const struct {
    int32_t part, line, cue;
  } cases[] = {
      {0, 1541, 0},  {1, 1541, -1}, {0, 1548, 7},  {0, 1555, 14}, {1, 1555, 15}, {2, 1555, -1},
      {0, 1556, 13}, {0, 1557, 16}, {0, 1558, 26}, {0, 1559, 27}, {4, 1559, 27}, {0, 1560, -1},
      {0, 1540, -1}, {0, 1549, 9},  {1, 1549, 10}, {2, 1549, -1}, {3, 1552, 23}, {4, 1552, -1},
      {-1, 1541, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(GalleryBattleCallCue(&tables, c.part, c.line, 0), c.cue) << c.line << "/" << c.part;
  // This 0 is a cue like any other and not the -1 that ends a line, so a missing row does not stop
  // a call.
  EXPECT_EQ(GalleryBattleCallCue(&tables, 0, 1549, 1), 0) << "a row the table lacks gives 0";
  EXPECT_EQ(GalleryBattleCallCue(nullptr, 0, 1549, 0), 0) << "without the table: 0";
}

TEST_F(GalleryVoiceTablesTest, ACallPlaysItsPartsAndEndsAtTheFirstMissingCue) {
  std::vector<int> row(24, 0);
  row[12] = 20; row[13] = 21; row[14] = 22; row[15] = 23;
  subFiles[0] = CueTable({row, row});
  ASSERT_TRUE(Attach());
  // Officer 0: the parts follow each other at once, four of them.
  GalleryCallPlayback playback{1552, 1, 0};
  std::vector<int32_t> cues;
  // The bound of ten steps keeps a playback that never ends from hanging the test. Playback starts
  // at part 1, so cue 20 of part 0 is not among the results.
  for (int32_t step = 0; step < 10; ++step) {
    const GalleryCallStep s = StepGalleryCall(&playback, &tables, 0, 2);
    if (s.ended) break;
    ASSERT_TRUE(s.play);
    cues.push_back(s.cue);
  }
  EXPECT_EQ(cues, (std::vector<int32_t>{21, 22, 23}));
  // Ending also rewinds the part.
  EXPECT_EQ(playback.part, 0);
}

TEST_F(GalleryVoiceTablesTest, AnEditOfficersSecondPartOfLine1552WaitsThirtyTicksOnce) {
  std::vector<int> row(24, 0);
  row[12] = 20; row[13] = 21; row[14] = 22; row[15] = -1;
  // The row is picked by character number, so 900 rows are needed for officer 850 to have one.
  // With fewer rows the cue would read as 0 and not 21.
  std::vector<std::vector<int>> rows(900, row);
  subFiles[0] = CueTable(rows);
  ASSERT_TRUE(Attach());
  // Odd steps first, then steps of 2: the wait must still end.
  for (int32_t firstStep : {1, 2}) {
    GalleryCallPlayback playback{1552, 1, 0};
    int32_t waited = 0;
    GalleryCallStep s = StepGalleryCall(&playback, &tables, 850, firstStep);
    if (!s.play) waited += firstStep;
    while (!s.play) {
      // With a first step of 1 the total runs 1, 3, 5 and so on and skips 30, so a wait that tests
      // for exactly 30 would run on. The limit of 40 turns that into a failure.
      ASSERT_LT(waited, 40) << "the wait never ended";
      s = StepGalleryCall(&playback, &tables, 850, 2);
      if (!s.play) waited += 2;
    }
    EXPECT_GE(waited, 30);
    EXPECT_EQ(s.cue, 21);
    s = StepGalleryCall(&playback, &tables, 850, 2);
    EXPECT_TRUE(s.play) << "only the second part waits";
    EXPECT_EQ(s.cue, 22);
    // Part 3 holds -1, so the line ends after three parts; the pause must be back at 0 for the
    // next call.
    s = StepGalleryCall(&playback, &tables, 850, 2);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(playback.pause, 0);
  }
}

}  // namespace
