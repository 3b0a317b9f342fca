// The master data load end to end over a generated archive: officer maps,
// the defaults copy, a missing master file, short sub-files; and the loads
// of the stratagem effects, the parameter files, the gallery tables and
// the edit body tables.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/state/all_edit_body_shape_data.h"
#include "game/data/state/character_record.h"
#include "game/data/state/gallery_event_table.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/master_archive_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// The 92-byte row of a character naming `person` and `officer`.
Bytes CharacterRow(int16_t person, int16_t officer) {
  CharacterRecord record{};
  record.person = person;
  record.officer = officer;
  Bytes row(kCharacterRowBytes);
  CArchive archive;
  EXPECT_TRUE(archive.Open(row.data(), kCharacterRowBytes, ARCHIVE_MODE_WRITE));
  EXPECT_TRUE(SerializeCharacterRecord(archive, &record));
  return row;
}

class MasterDataLoadTest : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseFixedTables47And49();
    ReleaseGameState();
  }
  // Writes the archive, brings the file system and the game state up.
  void Start(const datawriters::MasterArchiveWriter& master) {
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(InitGameState());
    root_ = GetGameStateRoot();
    ASSERT_NE(root_, nullptr);
  }
  // Every character names no officer unless a test says otherwise.
  static datawriters::MasterArchiveWriter Master() {
    datawriters::MasterArchiveWriter master;
    for (uint32_t j = 0; j < kCharacterCount; ++j) master.SetRow(0, j, CharacterRow(0, -1));
    return master;
  }
  GameStateRoot* root_ = nullptr;
};

TEST_F(MasterDataLoadTest, BuildsOfficerMapsFromCharacters) {
  datawriters::MasterArchiveWriter master = Master();
  master.SetRow(0, 850, CharacterRow(5, 850))   // a created officer naming itself
      .SetRow(0, 2100, CharacterRow(5, 3))      // a later fixed character
      .SetRow(0, 10, CharacterRow(42, 7))       // officer 7: the lower index wins
      .SetRow(0, 20, CharacterRow(43, 7))
      .SetRow(0, 30, CharacterRow(3000, 9));    // a person outside the range
  Start(master);
  LoadMasterData(root_);
  EXPECT_EQ(GetLoadedMasterSubFiles() & 1u, 1u);

  struct Case {
    int32_t officer;
    uint16_t character;
    uint16_t person;
  } const kCases[] = {
      // The created officers are rebuilt from their characters before the
      // maps, which links each character to its own officer again.
      {850, 850, 1020},   {852, 852, 1022},         {3, 2100, 5},
      {7, 10, 42},        {9, 30, kRootNoEntry},    {0, kRootNoEntry, kRootNoEntry},
      {2102, kRootNoEntry, kRootNoEntry},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.officer);
    EXPECT_EQ(root_->officerToCharacter[c.officer], c.character);
    EXPECT_EQ(root_->officerToPerson[c.officer], c.person);
  }
}

TEST_F(MasterDataLoadTest, DefaultsCopyEqualsFirstCopyAfterLoad) {
  datawriters::MasterArchiveWriter master = Master();
  master.SetRow(0, 100, CharacterRow(77, 100)).SetRow(0, 2359, CharacterRow(12, 5));
  Start(master);
  LoadMasterData(root_);
  const CharacterTable* table = GetCharacterTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->records[100].person, 77);
  EXPECT_EQ(table->records[2359].index, 2359);
  // The created-officer characters are rewritten from the edit data after
  // the copy is taken; every other record must match its default.
  for (int32_t j = 0; j < kCharacterCount; ++j) {
    if (j >= kCreatedCharacterFirst && j <= kCreatedCharacterLast) continue;
    ASSERT_EQ(std::memcmp(&table->records[j], &table->defaults[j], sizeof(CharacterRecord)), 0) << j;
  }
}

TEST_F(MasterDataLoadTest, MissingMasterFileLeavesInitialContents) {
  datawriters::MasterArchiveWriter master = Master();
  master.Omit(kMasterDataFileId);
  Start(master);
  const CharacterTable* table = GetCharacterTable();
  ASSERT_NE(table, nullptr);
  std::vector<uint8_t> before(sizeof(CharacterTable));
  std::memcpy(before.data(), table, before.size());
  root_->officerToCharacter[5] = 1234;
  LoadMasterData(root_);
  EXPECT_EQ(GetLoadedMasterSubFiles(), 0u);
  EXPECT_EQ(std::memcmp(before.data(), table, before.size()), 0);
  EXPECT_EQ(root_->officerToCharacter[5], 1234);
}

TEST_F(MasterDataLoadTest, ShortSubFileIsNotReadPast) {
  datawriters::MasterArchiveWriter master = Master();
  master.SetRow(0, 0, CharacterRow(33, 0)).SetRow(0, 1, CharacterRow(44, 1));
  master.SetRowCount(0, 1);  // only row 0 is there
  Start(master);
  const CharacterTable* table = GetCharacterTable();
  ASSERT_NE(table, nullptr);
  const CharacterRecord untouched = table->records[1];
  LoadMasterData(root_);
  EXPECT_EQ(table->records[0].person, 33);
  EXPECT_EQ(std::memcmp(&table->records[1], &untouched, sizeof(untouched)), 0);
  EXPECT_EQ(GetLoadedMasterSubFiles() & 1u, 0u);
  // The tables after it are still read.
  EXPECT_NE(GetLoadedMasterSubFiles() & (1u << 24), 0u);
}

TEST_F(MasterDataLoadTest, ReadsStratagemEffects) {
  datawriters::MasterArchiveWriter master = Master();
  master.SetStratagemEffectCell(5, 0, 11)   // first of the pair
      .SetStratagemEffectCell(5, 32, 1)     // flag bit 0
      .SetStratagemEffectCell(5, 63, 9)     // flag bit 31
      .SetStratagemEffectCell(5, 87, -4);   // last of the 21 values
  Start(master);
  StratagemEffectTable table;
  ConstructStratagemEffectTable(&table);
  ASSERT_TRUE(LoadStratagemEffects(&table));
  const StratagemEffectRecord* record = GetStratagemEffectRecord(&table, 5);
  EXPECT_EQ(record->index, 5);
  EXPECT_EQ(record->pair[0], 11);
  EXPECT_EQ(GetStratagemEffectFlags(record), 0x80000001u);
  EXPECT_EQ(record->values21[20], -4);
}

TEST_F(MasterDataLoadTest, KeepsParameterFilesUntilReleased) {
  datawriters::MasterArchiveWriter master = Master();
  master.SetParameter(47, 2, 2500).SetParameter(49, 0, -1500);
  Start(master);
  ASSERT_TRUE(LoadFixedTables47And49());
  EXPECT_FLOAT_EQ(GetParameterA(2), 2.5f);
  EXPECT_EQ(GetParameterAInt(2), 2);
  EXPECT_EQ(GetParameterBInt(0), -1);
  EXPECT_EQ(GetParameterBThousandths(0), -1500);
  for (const int32_t outside : {-1, 100000}) EXPECT_EQ(GetParameterBThousandths(outside), 0) << outside;
  EXPECT_EQ(GetParameterA(100000), 0.0f);
  EXPECT_FLOAT_EQ(GetParameterFloat(20), 50.0f);
  ReleaseFixedTables47And49();
  EXPECT_FALSE(AreFixedTables47And49Loaded());
  EXPECT_EQ(GetParameterFloat(20), 0.0f);
  EXPECT_EQ(GetParameterBThousandths(0), 0);
  EXPECT_EQ(GetParameterBCount(), 0u);
}

// ------------------------------------------------------------ gallery tables

// An XL table of 16-bit columns whose cells count up from `first`, row by
// row. Row widths are chosen unlike the record groups, so a value only
// lands right when each file's cursor runs on from record to record.
Bytes SequenceTable(uint32_t columns, uint32_t rows, int32_t first) {
  datawriters::XLTableWriter writer(std::vector<uint8_t>(columns, 2));
  for (uint32_t r = 0; r < rows; ++r) {
    std::vector<datawriters::XLCell> cells;
    for (uint32_t c = 0; c < columns; ++c) {
      cells.emplace_back(first + static_cast<int32_t>(r * columns + c));
    }
    writer.AddRow(std::move(cells));
  }
  return writer.Build();
}

constexpr int32_t kGroupCFirst = 1000;
constexpr int16_t kUnread = -7;

// The closing list: 100 + i, with a stored 0xFFFF at entry 3.
Bytes ClosingTable(uint32_t count) {
  datawriters::XLTableWriter writer(std::vector<uint8_t>(count, 2));
  std::vector<datawriters::XLCell> cells;
  for (uint32_t i = 0; i < count; ++i) cells.emplace_back(i == 3 ? -1 : 100 + static_cast<int>(i));
  writer.AddRow(std::move(cells));
  return writer.Build();
}

datawriters::MasterArchiveWriter GalleryMaster() {
  datawriters::MasterArchiveWriter master;
  master.AddFile(kGalleryFileGroupsAB, SequenceTable(6, 81, 0))
      .AddFile(kGalleryFileGroupC, SequenceTable(3, 81, kGroupCFirst))
      .AddFile(kGalleryFileGroupD, SequenceTable(3, 81, 0))
      .AddFile(kGalleryFileClosing, ClosingTable(kGalleryClosingCount));
  return master;
}

// Groups A and D and the closing list are given a value no file holds, so
// that a group the load did not reach can be told from one it read.
std::unique_ptr<GalleryEventTable> PrimedGalleryTable() {
  auto table = std::make_unique<GalleryEventTable>();
  for (GalleryEventRecord& record : table->records) {
    for (uint32_t i = 0; i < kGalleryGroupSize; ++i) record.groupA[i] = record.groupD[i] = kUnread;
  }
  for (int32_t& value : table->closing) value = kUnread;
  return table;
}

// Checks records [0, read) against the sequences and the rest against the
// primed table, one group at a time.
void ExpectGroupA(const GalleryEventTable& table, uint32_t read) {
  for (uint32_t r = 0; r < kGalleryRecordCount; ++r) {
    for (uint32_t i = 0; i < kGalleryGroupSize; ++i) {
      SCOPED_TRACE(testing::Message() << "record " << r << " value " << i);
      const bool loaded = r < read;
      EXPECT_EQ(table.records[r].groupA[i], loaded ? static_cast<int32_t>(18 * r + i) : kUnread);
      EXPECT_EQ(table.records[r].groupB[i], loaded ? static_cast<int32_t>(18 * r + 9 + i) : -1);
    }
  }
}
void ExpectGroupC(const GalleryEventTable& table, uint32_t read) {
  for (uint32_t r = 0; r < kGalleryRecordCount; ++r) {
    for (uint32_t i = 0; i < kGalleryGroupSize; ++i) {
      SCOPED_TRACE(testing::Message() << "record " << r << " value " << i);
      EXPECT_EQ(table.records[r].groupC[i],
                r < read ? kGroupCFirst + static_cast<int32_t>(9 * r + i) : -1);
    }
  }
}
void ExpectGroupD(const GalleryEventTable& table, uint32_t read) {
  for (uint32_t r = 0; r < kGalleryRecordCount; ++r) {
    for (uint32_t i = 0; i < kGalleryGroupSize; ++i) {
      SCOPED_TRACE(testing::Message() << "record " << r << " value " << i);
      EXPECT_EQ(table.records[r].groupD[i], r < read ? static_cast<int32_t>(9 * r + i) : kUnread);
    }
  }
}
void ExpectClosing(const GalleryEventTable& table, bool read) {
  for (uint32_t i = 0; i < kGalleryClosingCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.closing[i], !read ? kUnread : i == 3 ? -1 : 100 + static_cast<int32_t>(i));
  }
}

TEST_F(MasterDataLoadTest, LoadsGalleryTablesInRecordOrder) {
  Start(GalleryMaster());
  std::unique_ptr<GalleryEventTable> table = PrimedGalleryTable();
  ASSERT_TRUE(LoadGalleryTables(table.get()));
  ExpectGroupA(*table, kGalleryRecordCount);
  ExpectGroupC(*table, kGalleryRecordCount);
  ExpectGroupD(*table, kGalleryRecordCount);
  ExpectClosing(*table, true);
  // Record 26's group D is values 234..242 of file 30,410.
  EXPECT_EQ(table->records[26].groupD[0], 234);
  EXPECT_EQ(table->records[26].groupD[8], 242);
  // Through the accessors the screens use.
  GalleryEventRecord* record = GetGalleryEventRecord(table.get(), 1);
  EXPECT_EQ(GetGalleryGroupA(record, 2), 20);
  EXPECT_EQ(GetGalleryGroupBId(record, 2), 1500 + 29);
  EXPECT_EQ(GetGalleryGroupC(record, 0), kGroupCFirst + 9);
  EXPECT_TRUE(IsGalleryGroupDSet(GetGalleryEventRecord(table.get(), 0), 1));
  EXPECT_FALSE(IsGalleryGroupDSet(GetGalleryEventRecord(table.get(), 0), 2));
  EXPECT_EQ(GetGalleryClosingValue(table.get(), 3), -1);
  EXPECT_EQ(GetGalleryClosingValue(table.get(), 15), 100);
}

TEST_F(MasterDataLoadTest, GalleryFileMissingOrShortKeepsWhatItCannotRead) {
  struct Case {
    const char* name;
    int32_t fileId;
    bool omit;
    Bytes replacement;  // when not omitted
    uint32_t groupsABRead;
    uint32_t groupCRead;
    uint32_t groupDRead;
    bool closingRead;
  };
  const Bytes kNotATable = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  const uint32_t kAll = kGalleryRecordCount;
  const Case kCases[] = {
      // Without either of the first two files nothing at all is read.
      {"no groups A and B", kGalleryFileGroupsAB, true, {}, 0, 0, 0, false},
      {"no group C", kGalleryFileGroupC, true, {}, 0, 0, 0, false},
      {"groups A and B not a table", kGalleryFileGroupsAB, false, kNotATable, 0, 0, 0, false},
      // The last two files only take their own groups with them.
      {"no group D", kGalleryFileGroupD, true, {}, kAll, kAll, 0, true},
      {"no closing list", kGalleryFileClosing, true, {}, kAll, kAll, kAll, false},
      {"closing list not a table", kGalleryFileClosing, false, kNotATable, kAll, kAll, kAll, false},
      // A record whose values run out is not read in part.
      {"groups A and B end inside record 26", kGalleryFileGroupsAB, false,
       SequenceTable(6, 80, 0), 26, kAll, kAll, true},
      {"group D ends inside record 3", kGalleryFileGroupD, false, SequenceTable(3, 10, 0), kAll,
       kAll, 3, true},
      {"closing list of ten", kGalleryFileClosing, false, ClosingTable(10), kAll, kAll, kAll,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    datawriters::MasterArchiveWriter master = GalleryMaster();
    if (c.omit) {
      master.Omit(c.fileId);
    } else {
      master.AddFile(c.fileId, c.replacement);
    }
    Start(master);
    std::unique_ptr<GalleryEventTable> table = PrimedGalleryTable();
    EXPECT_FALSE(LoadGalleryTables(table.get()));
    ExpectGroupA(*table, c.groupsABRead);
    ExpectGroupC(*table, c.groupCRead);
    ExpectGroupD(*table, c.groupDRead);
    ExpectClosing(*table, c.closingRead);
    // Each case starts from a fresh archive and game state.
    ShutdownFileSystem();
    ReleaseGameState();
  }
}

// --------------------------------------------------------- edit body tables

// Every table of file 51 gets its own number t; cell (r, c) holds
// t * 1000 + r * 10 + c. Shapes are 0..11, sizes 12..15, the parts-size
// sub-tables 16..19 and the plain table 20.
float BodyValue(uint32_t t, uint32_t r, uint32_t c) {
  return static_cast<float>(t * 1000 + r * 10 + c);
}

Bytes BodyTable(uint32_t t, uint32_t columns, uint32_t rows, std::vector<uint8_t> kinds = {}) {
  if (kinds.empty()) kinds.assign(columns, 7);
  datawriters::XLTableWriter writer(kinds);
  for (uint32_t r = 0; r < rows; ++r) {
    std::vector<datawriters::XLCell> cells;
    for (uint32_t c = 0; c < columns; ++c) {
      if (kinds[c] == 7) {
        cells.emplace_back(BodyValue(t, r, c));
      } else {
        cells.emplace_back(5);
      }
    }
    writer.AddRow(std::move(cells));
  }
  return writer.Build();
}

Bytes BodyContainer(const std::vector<Bytes>& parts) {
  datawriters::LinkDataContainerWriter writer(0);
  for (const Bytes& part : parts) writer.Add(part);
  return writer.Build();
}

struct EditBodyFile {
  std::vector<Bytes> shapes;
  std::vector<Bytes> sizes;
  std::vector<Bytes> partsSize;
  Bytes extra;

  Bytes Build() const {
    return BodyContainer(
        {BodyContainer(shapes), BodyContainer(sizes), BodyContainer(partsSize), extra});
  }
};

// Shape table 3 has a byte column at position 4, which must arrive as 0.0.
EditBodyFile KnownEditBodyFile() {
  EditBodyFile file;
  for (uint32_t k = 0; k < kEditBodyShapeTableCount; ++k) {
    std::vector<uint8_t> kinds(kEditBodyShapeColumns, 7);
    if (k == 3) kinds[4] = 1;
    file.shapes.push_back(BodyTable(k, kEditBodyShapeColumns, kEditBodyShapeRows, kinds));
  }
  for (uint32_t k = 0; k < kEditBodySizeTableCount; ++k) {
    file.sizes.push_back(BodyTable(12 + k, kEditBodySizeColumns, kEditBodySizeRows));
  }
  for (uint32_t k = 0; k < kEditPartsSizeTableCount; ++k) {
    file.partsSize.push_back(BodyTable(16 + k, kEditPartsSizeColumns, GetEditPartsSizeRowCount(k)));
  }
  file.extra = BodyTable(20, kEditBodyExtraColumns, 3);
  return file;
}

constexpr float kLoadUntouched = -3.0f;
constexpr uint32_t kUntouchedExtraRows = 99;

std::unique_ptr<CAllEditBodyShapeData> PrimedHolder() {
  auto holder = std::make_unique<CAllEditBodyShapeData>();
  for (CEditBodyShapeData& shape : holder->shape) {
    for (auto& row : shape.rows) for (float& v : row) v = kLoadUntouched;
  }
  for (CEditBodySizeData& size : holder->size) {
    for (auto& row : size.rows) for (float& v : row) v = kLoadUntouched;
  }
  for (auto& row : holder->partsSize.rows) for (float& v : row) v = kLoadUntouched;
  for (auto& row : holder->extra) for (float& v : row) v = kLoadUntouched;
  holder->extraRowCount = kUntouchedExtraRows;
  return holder;
}

// What a load is expected to have left in each table of the holder.
struct BodyExpectation {
  bool loaded = true;              // false: every table untouched
  int32_t untouchedShape = -1;     // one shape table left as it was
  uint32_t shapeRowsRead = kEditBodyShapeRows;  // rows past it are zero
  int32_t untouchedPartsSub = -1;  // one parts-size sub-table left as it was
};

void ExpectHolder(const CAllEditBodyShapeData& holder, const BodyExpectation& e) {
  for (uint32_t k = 0; k < kEditBodyShapeTableCount; ++k) {
    const bool keep = !e.loaded || static_cast<int32_t>(k) == e.untouchedShape;
    for (uint32_t r = 0; r < kEditBodyShapeRows; ++r) {
      for (uint32_t c = 0; c < kEditBodyShapeColumns; ++c) {
        float want = kLoadUntouched;
        if (!keep) want = (r >= e.shapeRowsRead || (k == 3 && c == 4)) ? 0.0f : BodyValue(k, r, c);
        ASSERT_EQ(holder.shape[k].rows[r][c], want) << "shape " << k << " row " << r << " col " << c;
      }
    }
  }
  for (uint32_t k = 0; k < kEditBodySizeTableCount; ++k) {
    for (uint32_t r = 0; r < kEditBodySizeRows; ++r) {
      for (uint32_t c = 0; c < kEditBodySizeColumns; ++c) {
        ASSERT_EQ(holder.size[k].rows[r][c], e.loaded ? BodyValue(12 + k, r, c) : kLoadUntouched)
            << "size " << k << " row " << r << " col " << c;
      }
    }
  }
  for (uint32_t k = 0; k < kEditPartsSizeTableCount; ++k) {
    const bool keep = !e.loaded || static_cast<int32_t>(k) == e.untouchedPartsSub;
    for (uint32_t r = 0; r < GetEditPartsSizeRowCount(k); ++r) {
      for (uint32_t c = 0; c < kEditPartsSizeColumns; ++c) {
        ASSERT_EQ(holder.partsSize.rows[GetEditPartsSizeFirstRow(k) + r][c],
                  keep ? kLoadUntouched : BodyValue(16 + k, r, c))
            << "parts-size " << k << " row " << r << " col " << c;
      }
    }
  }
  ASSERT_EQ(holder.extraRowCount, e.loaded ? 3u : kUntouchedExtraRows);
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < kEditBodyExtraColumns; ++c) {
      ASSERT_EQ(holder.extra[r][c], e.loaded ? BodyValue(20, r, c) : kLoadUntouched) << r << " " << c;
    }
  }
  ASSERT_EQ(holder.extra[3][0], kLoadUntouched);
}

TEST_F(MasterDataLoadTest, LoadsEditBodyTablesIntoTheirPlaces) {
  datawriters::MasterArchiveWriter master;
  master.AddFile(kEditBodyFileId, KnownEditBodyFile().Build());
  Start(master);
  std::unique_ptr<CAllEditBodyShapeData> holder = PrimedHolder();
  ASSERT_TRUE(LoadEditBodyTables(holder.get()));
  ExpectHolder(*holder, BodyExpectation{});
  // The second parts-size sub-table (5 rows) lands in rows 10..14.
  EXPECT_EQ(holder->partsSize.rows[10][0], BodyValue(17, 0, 0));
  EXPECT_EQ(holder->partsSize.rows[14][8], BodyValue(17, 4, 8));
}

TEST_F(MasterDataLoadTest, EditBodyFileMissingOrDamagedKeepsWhatItCannotRead) {
  struct Case {
    const char* name;
    bool omit;
    Bytes (*file)();
    bool result;
    BodyExpectation expect;
  };
  const Case kCases[] = {
      {"no file 51", true, nullptr, false, {.loaded = false}},
      {"not a container", false, [] { return Bytes{0xFF, 0xFF, 0xFF, 0x7F}; }, false,
       {.loaded = false}},
      {"cut off inside its index", false,
       [] {
         Bytes bytes = KnownEditBodyFile().Build();
         bytes.resize(12);
         return bytes;
       },
       false, {.loaded = false}},
      {"a shape table longer than its destination", false,
       [] {
         EditBodyFile file = KnownEditBodyFile();
         file.shapes[5] = BodyTable(5, kEditBodyShapeColumns, kEditBodyShapeRows + 1);
         return file.Build();
       },
       false, {.untouchedShape = 5}},
      {"a parts-size container of three tables", false,
       [] {
         EditBodyFile file = KnownEditBodyFile();
         file.partsSize.pop_back();
         return file.Build();
       },
       false, {.untouchedPartsSub = 3}},
      {"a parts-size sub-table too long", false,
       [] {
         EditBodyFile file = KnownEditBodyFile();
         file.partsSize[1] = BodyTable(17, kEditPartsSizeColumns, 6);
         return file.Build();
       },
       false, {.untouchedPartsSub = 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    datawriters::MasterArchiveWriter master;
    if (c.omit) {
      master.Omit(kEditBodyFileId);
    } else {
      master.AddFile(kEditBodyFileId, c.file());
    }
    Start(master);
    std::unique_ptr<CAllEditBodyShapeData> holder = PrimedHolder();
    EXPECT_EQ(LoadEditBodyTables(holder.get()), c.result);
    ExpectHolder(*holder, c.expect);
    // Each case starts from a fresh archive and game state.
    ShutdownFileSystem();
    ReleaseGameState();
  }
}

TEST_F(MasterDataLoadTest, NullTablesAreRefused) {
  Start(datawriters::MasterArchiveWriter{});
  EXPECT_FALSE(LoadGalleryTables(nullptr));
  EXPECT_FALSE(LoadEditBodyTables(nullptr));
}

}  // namespace

// Additional-content wallpapers of kind 5 are numbered ten further on; the
// master data applies the rule once, as the bundle loader does.
TEST_F(MasterDataLoadTest, AdditionalContentWallpapersOfKindFiveAreRaisedOnce) {
  struct Case {
    uint32_t row;
    int16_t word2;
    int16_t word3;
    int16_t expected;
  };
  const Case cases[] = {
      {161, 5, 7, 7},  {162, 5, 7, 17}, {498, 5, 7, 17}, {499, 5, 7, 7},
      {513, 5, 7, 17}, {999, 5, 7, 17}, {200, 4, 7, 7},
  };
  auto row = [](int16_t word2, int16_t word3) {
    const int16_t words[5] = {0, word2, word3, 0, 0};
    Bytes bytes(sizeof(words));
    std::memcpy(bytes.data(), words, sizeof(words));
    return bytes;
  };
  datawriters::MasterArchiveWriter master = Master();
  for (const Case& c : cases) master.SetRow(13, c.row, row(c.word2, c.word3));
  Start(master);
  LoadMasterData(root_);
  const WallpaperTable* table = GetWallpaperTable();
  ASSERT_NE(table, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(table->records[c.row].word3, c.expected);
  }
}
