// The item loaders of the additional-content registry: where each range's
// records land, the ends of each range, ids just outside, and malformed
// items that must leave every table as it was.
//
// Sections: fixture, costumes, wallpapers, stages, music, model parts,
// appearance records, malformed items.

#include "game/data/dlc/dlc_item_loader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/data/appearance/appearance_data_block.h"
#include "game/data/appearance/model_part_block.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/wallpaper_record.h"
#include "game/data/tables/serial_stream.h"
#include "sound/managers/bgm_manager.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/dlc_bundle_writer.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/linkdata_container_writer.h"

using datawriters::AppendLe;
using datawriters::DlcBundleWriter;

namespace {

// ------------------------------------------------------------------ fixture ---

std::vector<Bytes> LoaderTexts(const std::vector<std::string>& texts) { return {DlcBundleWriter::TextTable(texts)}; }

// Every table an item can write into exists and starts from its initial
// state.
class DlcItemLoaderTest : public ArchiveFixture {
 protected:
  // The loaders write into global tables, so all of them must exist before a test registers an
  // item or calls Snapshot. The model-part block is a plain global object and is reset by
  // assignment instead of being allocated.
  void SetUp() override {
    ArchiveFixture::SetUp();
    registry_ = std::make_unique<DlcRegistry>();
    registry_->IdentifyItems();
    ASSERT_TRUE(AllocateCostumeTable());
    ResetCostumeTable(GetCostumeTable());
    ASSERT_TRUE(AllocateWallpaperTable());
    ASSERT_TRUE(AllocateStageInfoTable());
    ASSERT_TRUE(CreateDlcTextBlock());
    ASSERT_TRUE(CreateBgmManager());
    ASSERT_TRUE(CreateAppearanceDataBlock());
    GetModelPartBlock() = ModelPartBlock{};
  }
  // Frees the tables in the reverse of their creation order. DestroyBgmManager may run a second
  // time here, because one music test has already destroyed the manager itself.
  void TearDown() override {
    ReleaseAppearanceDataBlock();
    DestroyBgmManager();
    ReleaseDlcTextBlock();
    ReleaseStageInfoTable();
    ReleaseWallpaperTable();
    ReleaseCostumeTable();
  }

  // Registers a bundle of the one item; true when it was registered.
  bool Register(uint32_t id, std::vector<Bytes> texts, std::vector<Bytes> data) {
    // The bundle's bytes are freed when this function returns, so the records and texts that tests
    // read afterwards must have been copied into the tables.
    const Bytes bundle = DlcBundleWriter().AddItem(id, {}, std::move(texts), std::move(data)).Build();
    // RegisterBundle returns the number of items it registered. A malformed item still counts, so
    // true does not mean that a table was written.
    return registry_->RegisterBundle(bundle.data(), static_cast<uint32_t>(bundle.size()), 0) == 1;
  }

  // The bytes of every table a loader writes into.
  static Bytes Snapshot() {
    // Tables are compared as raw bytes, which catches a stray write anywhere in them, including
    // fields no test names. All tables must be allocated when this runs, so it can't be used after
    // DestroyBgmManager.
    Bytes bytes;
    auto add = [&](const void* data, size_t size) {
      const uint8_t* begin = static_cast<const uint8_t*>(data);
      bytes.insert(bytes.end(), begin, begin + size);
    };
    add(GetDlcTextBlock(), sizeof(DlcTextBlock));
    add(GetCostumeTable(), sizeof(CostumeTable));
    add(GetWallpaperTable(), sizeof(WallpaperTable));
    add(GetStageInfoTable(), sizeof(StageInfoTable));
    add(GetBgmEntry(0), sizeof(BgmEntry) * kBgmTrackCount);
    // The play-list order is read through its getter and added separately, so a change to the
    // order alone also makes two snapshots differ.
    for (int32_t i = 0; i < kBgmTrackCount; ++i) {
      const int32_t number = GetBgmByOrder(i);
      add(&number, sizeof(number));
    }
    add(GetAppearanceDataBlock(), sizeof(AppearanceDataBlock));
    add(&GetModelPartBlock(), sizeof(ModelPartBlock));
    return bytes;
  }

  std::unique_ptr<DlcRegistry> registry_;
};

// ----------------------------------------------------------------- costumes ---

TEST_F(DlcItemLoaderTest, CostumesClearOneFlagAtTheEndsOfTheirRanges) {
  struct Case {
    uint32_t id;
    int32_t row;  // -1: outside the costume ranges
    int32_t column;
  };
  // The first range fills 16 columns per row starting at column 8: 1481 - 250 = 1231 = 76 * 16 +
  // 15, giving row 76 and column 8 + 15 = 23. The second fills 24 columns per row starting at
  // column 24: 4628 - 2661 = 1967 = 81 * 24 + 23, giving row 81 and column 47. The other four ids
  // lie one step outside a range.
  const Case cases[] = {{249, -1, 0},   {250, 0, 8},    {1481, 76, 23}, {1482, -1, 0},
                        {2660, -1, 0},  {2661, 0, 24},  {4628, 81, 47}, {4629, -1, 0}};
  CostumeTable* table = GetCostumeTable();
  for (const Case& c : cases) {
    // Undoes the flag cleared by the previous case, so `before` is the initial state each time.
    ResetCostumeTable(table);
    const Bytes before = Snapshot();
    ASSERT_TRUE(Register(c.id, LoaderTexts({"x"}), {})) << c.id;
    if (c.row < 0) {
      EXPECT_EQ(Snapshot(), before) << c.id;
      continue;
    }
    EXPECT_EQ(table->flags[c.row][c.column], 0) << c.id;
    // Putting the one cleared flag back to its initial 0xFF must restore the snapshot exactly.
    // That proves no other flag changed and that the item's text was not stored anywhere.
    table->flags[c.row][c.column] = 0xFF;
    EXPECT_EQ(Snapshot(), before) << c.id;
  }
}

// --------------------------------------------------------------- wallpapers ---

Bytes WallpaperRow(int16_t word2, int16_t word3) {
  // Five 16-bit little-endian words, 10 bytes in all; the malformed cases use a row of 9 to fall
  // one byte short.
  Bytes row;
  AppendLe(&row, 0x1234, 2);
  AppendLe(&row, static_cast<uint16_t>(word2), 2);
  AppendLe(&row, static_cast<uint16_t>(word3), 2);
  AppendLe(&row, 1, 2);
  AppendLe(&row, 300, 2);
  return row;
}

TEST_F(DlcItemLoaderTest, WallpapersLandInTheirRecord) {
  struct Case {
    uint32_t id;
    int32_t b;  // -1: the item is outside the additional-content wallpapers
  };
  // The lower range maps id - 1410 and the upper one id - 4188: 1572 gives 162, 1908 gives 498,
  // 4701 gives 513 and 5187 gives 999. Ids just past either end must leave the tables alone.
  const Case cases[] = {{1572, 162}, {1908, 498}, {1909, -1}, {4701, 513}, {5187, 999}, {5188, -1}, {5190, -1}};
  for (const Case& c : cases) {
    const Bytes before = Snapshot();
    // Wallpapers are registered without texts, and that must not stop the row from loading.
    ASSERT_TRUE(Register(c.id, {}, {DlcBundleWriter::RowTable(WallpaperRow(2, 7))})) << c.id;
    if (c.b < 0) {
      EXPECT_EQ(Snapshot(), before) << c.id;
      continue;
    }
    const WallpaperRecord* record = GetWallpaperRecord(GetWallpaperTable(), c.b);
    EXPECT_EQ(record->index, c.b);
    EXPECT_EQ(record->word1, 0x1234);
    EXPECT_EQ(GetWallpaperField(record, WALLPAPER_WORD2), 2);
    EXPECT_EQ(record->word3, 7);
    EXPECT_EQ(GetWallpaperField(record, WALLPAPER_WORD4), 1);
    EXPECT_EQ(GetWallpaperField(record, WALLPAPER_OFFICER), 300);
    // The record before each tested one is not filled by an earlier case, so it must still hold
    // the unused index -1. A loader that is off by one downwards would fail here.
    EXPECT_EQ(GetWallpaperRecord(GetWallpaperTable(), c.b - 1)->index, -1);
  }
}

// The master data's rule: word 3 of a kind-5 wallpaper is raised by 10,
// held at the top of its range rather than wrapped.
TEST_F(DlcItemLoaderTest, WallpapersOfKindFiveAreNumberedTenFurtherOn) {
  struct Case {
    uint32_t id;
    int16_t word2;
    int16_t word3;
    int16_t expected;
  };
  // 7 + 10 = 17 and -20 + 10 = -10 show the plain addition, also for negative values and in the
  // upper id range. Word 2 of 4 leaves 7 as it is. 32765 + 10 would be 32775, above the 16-bit
  // maximum, so 32767 is expected.
  const Case cases[] = {{1600, 5, 7, 17}, {1601, 4, 7, 7}, {4701, 5, -20, -10}, {1602, 5, 32765, 32767}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Register(c.id, {}, {DlcBundleWriter::RowTable(WallpaperRow(c.word2, c.word3))})) << c.id;
    // The same two offsets as in the test above, with 4701 as the first id of the upper range.
    const int32_t b = static_cast<int32_t>(c.id) - (c.id < 4701 ? 1410 : 4188);
    EXPECT_EQ(GetWallpaperRecord(GetWallpaperTable(), b)->word3, c.expected) << c.id;
  }
}

// ------------------------------------------------------------------- stages ---

// Row n of the master data's stage table written from `record`.
Bytes MasterStageRow(const StageInfoRecord& record, int32_t n) {
  // The row is cut out of a complete table written by the game's own serializer, so its layout is
  // not repeated by hand in this test. The table lives on the heap and is constructed first, so
  // the rows other than `n` hold valid initial records.
  auto table = std::make_unique<StageInfoTable>();
  ConstructStageInfoTable(table.get());
  table->records[n] = record;
  Bytes rows(kStageInfoRecordCount * kStageInfoRowBytes);
  CArchive archive;
  EXPECT_TRUE(archive.Open(rows.data(), static_cast<uint32_t>(rows.size()), ARCHIVE_MODE_WRITE));
  EXPECT_TRUE(SerializeStageInfoTable(archive, table.get()));
  // Rows have a fixed size, so row n starts at n * kStageInfoRowBytes.
  return Bytes(rows.begin() + n * kStageInfoRowBytes, rows.begin() + (n + 1) * kStageInfoRowBytes);
}

StageInfoRecord SampleStage(int16_t value2) {
  // Fields not set below are zero, which gives the memcmp in the stage test defined values to
  // compare. Several samples are negative or have their top bit set, such as 200, 0x81, 0xFFFF and
  // 0x80000005, so a wrong sign extension or a too narrow read shows up.
  StageInfoRecord record{};
  record.value2 = value2;
  record.byte3 = 30;
  record.byte4 = 200;
  record.word5 = -2;
  record.byte6 = 0x81;
  record.byte7 = 6;
  record.byte8 = 5;
  record.byte9 = 9;
  record.words10[0] = 1000;
  record.words10[2] = 0xFFFF;
  record.words13[1] = 299;
  record.word15 = 999;
  record.bytes16[0] = 7;
  record.bytes16[8] = -1;
  record.value14 = 0x12345678;
  record.flags = 0x80000005;
  return record;
}

TEST_F(DlcItemLoaderTest, StagesReadTheMasterDataRowIntoTheirSlot) {
  struct Case {
    uint32_t id;
    int32_t slot;
  };
  // Slot is id - 6353: 6473 gives 120 and 6608 gives 255, the two ends of the range.
  const Case cases[] = {{6473, 120}, {6608, 255}};
  // Copied by value before anything is registered, as the record itself is what the final check
  // compares.
  const StageInfoRecord stage119 = *GetStageInfoRecord(GetStageInfoTable(), 119);
  for (const Case& c : cases) {
    // 179 lies below the limit of 180, so value2 has to come through unchanged.
    StageInfoRecord expected = SampleStage(179);
    const Bytes row = MasterStageRow(expected, c.slot);
    ASSERT_TRUE(Register(c.id, LoaderTexts({"name", "about"}), {DlcBundleWriter::RowTable(row)}));
    // Set only after the row has been written, when the record's index was still 0. The loaded
    // record must carry the number of its slot.
    expected.index = c.slot;
    const StageInfoRecord* record = GetStageInfoRecord(GetStageInfoTable(), c.slot);
    EXPECT_EQ(std::memcmp(record, &expected, sizeof(expected)), 0) << c.id;
    EXPECT_TRUE(IsStageValid(record));
    EXPECT_STREQ(GetDlcTextBlock()->Get(9, c.slot), "name");
    EXPECT_STREQ(GetDlcTextBlock()->Get(10, c.slot), "about");
  }
  // Stage 119 belongs to the master data: untouched.
  EXPECT_EQ(std::memcmp(GetStageInfoRecord(GetStageInfoTable(), 119), &stage119, sizeof(stage119)), 0);
}

TEST_F(DlcItemLoaderTest, StageValueTwoAbove180ReadsAsNone) {
  // Slot 130 belongs to id 6483 (6483 - 6353).
  Bytes row = MasterStageRow(SampleStage(0), 130);
  // value2 opens the row and was written as 0, so changing its lowest byte makes the stored value
  // 181, the first one above the limit.
  row[0] = 181;
  ASSERT_TRUE(Register(6483, LoaderTexts({"n"}), {DlcBundleWriter::RowTable(row)}));
  EXPECT_EQ(GetStageInfoRecord(GetStageInfoTable(), 130)->value2, -1);
}

// -------------------------------------------------------------------- music ---

TEST_F(DlcItemLoaderTest, MusicFillsItsTrackAndTexts) {
  struct Case {
    uint32_t id;
    int32_t track;
  };
  // Track is id - 5573, so the ends of the range are tracks 700 and 849.
  const Case cases[] = {{6273, 700}, {6422, 849}};
  for (const Case& c : cases) {
    // Three 16-bit words and two single bytes, 8 in all. The order word puts track 700 at list
    // position 10 and track 849 at 159.
    Bytes row;
    AppendLe(&row, 0x0102, 2);
    AppendLe(&row, 3, 2);
    AppendLe(&row, static_cast<uint16_t>(c.track - 690), 2);  // list order
    row.push_back(7);                                   // any non-zero flag is 1
    row.push_back(9);
    ASSERT_TRUE(Register(c.id, LoaderTexts({"title", "comment"}), {DlcBundleWriter::RowTable(row)}));
    const BgmEntry* entry = GetBgmEntry(c.track);
    EXPECT_EQ(entry->fileNumber, 0x0102);
    EXPECT_EQ(entry->section, 3);
    EXPECT_EQ(entry->listFlag, 1);
    EXPECT_EQ(entry->category, 9);
    // The list has taken up the new row.
    EXPECT_EQ(GetBgmByOrder(c.track - 690), c.track);
    EXPECT_STREQ(GetDlcTextBlock()->Get(3, c.track), "title");
    EXPECT_STREQ(GetDlcTextBlock()->Get(4, c.track), "comment");
  }
  // Track 699 sits just below the range and must keep the file number -1 of an unused entry.
  EXPECT_EQ(GetBgmEntry(699)->fileNumber, -1);
}

TEST_F(DlcItemLoaderTest, MusicWithoutAManagerKeepsItsTexts) {
  // Without a manager there is no track table to fill, but the texts live in their own block and
  // must still arrive. Id 6300 belongs to track 6300 - 5573 = 727.
  DestroyBgmManager();
  Bytes row(8, 0);
  ASSERT_TRUE(Register(6300, LoaderTexts({"title"}), {DlcBundleWriter::RowTable(row)}));
  EXPECT_STREQ(GetDlcTextBlock()->Get(3, 727), "title");
}

// -------------------------------------------------------------- model parts ---

// Data entry 2: the number, a part record, a body record (entries 0 and 1
// of the data are not read).
std::vector<Bytes> ModelPartData(uint16_t number, uint32_t recordBytes, uint32_t bodyBytes) {
  Bytes numberBytes;
  AppendLe(&numberBytes, number, 2);
  // The two records get different fill bytes, so a swap of part and body is noticed.
  const Bytes parts = DlcBundleWriter::Container({numberBytes, Bytes(recordBytes, 0x5A), Bytes(bodyBytes, 0x6B)});
  return {Bytes{}, Bytes{}, parts};
}

TEST_F(DlcItemLoaderTest, ModelPartsKeepTheirNumberAndCopyTheirRecords) {
  struct Case {
    uint32_t id;
    int32_t list;
    int32_t position;
    int32_t nameSlot;  // -1: the range has no name
    uint16_t number;
  };
  // Each list takes 50 ids: 6689 to 6738 are positions 0 to 49 of list 0, and 6739 to 6788 those
  // of list 1. The name slot is position + 8, thus 8 and 57, and exists for list 0 only. The
  // number comes from the item's data and is independent of the position; the last case uses the
  // highest one the block can hold.
  const Case cases[] = {{6689, 0, 0, 8, 0},
                        {6738, 0, 49, 57, 100},
                        {6739, 1, 0, -1, 200},
                        {6788, 1, 49, -1, kModelPartRecordCount - 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Register(c.id, LoaderTexts({"part name"}), ModelPartData(c.number, 140, 22)));
    EXPECT_EQ(GetModelPartNumber(GetAppearanceDataBlock(), c.list, c.position), c.number) << c.id;
    const ModelPartBlock& block = GetModelPartBlock();
    EXPECT_EQ(block.records[c.number][0], 0x5A);
    EXPECT_EQ(block.records[c.number][kModelPartRecordBytes - 1], 0x5A);
    // The body record is copied in behind an offset, and the bytes in front of it must stay zero.
    EXPECT_EQ(block.bodies[c.number][kModelPartBodyOffset - 1], 0);
    EXPECT_EQ(block.bodies[c.number][kModelPartBodyOffset], 0x6B);
    EXPECT_EQ(block.bodies[c.number][kModelPartBodyBytes - 1], 0x6B);
    // The highest number has no following record to look at. For the others the neighbour is still
    // zero although the block is not reset between cases, because the numbers used are far enough
    // apart.
    if (c.number + 1 < kModelPartRecordCount) {
      EXPECT_EQ(block.records[c.number + 1][0], 0);
      EXPECT_EQ(block.bodies[c.number + 1][0], 0);
    }
    if (c.nameSlot >= 0) {
      EXPECT_STREQ(GetDlcTextBlock()->Get(15, c.nameSlot), "part name");
    }
  }
}

// ------------------------------------------------------ appearance records ---

// Data entries 0..2 of an appearance item: a 16-byte part record, 30 bytes
// (a shape or a colour record), 146 bytes (a colour or a preset record),
// each filled with its own mark.
std::vector<Bytes> AppearanceData(uint8_t mark) {
  // Entry n is filled with mark + n, so a byte found in a table tells which data entry it came
  // from.
  return {Bytes(kAppearancePartBytes, mark), Bytes(kAppearanceColourBytes, uint8_t(mark + 1)),
          Bytes(kAppearancePresetBytes, uint8_t(mark + 2))};
}

size_t CountNonZero(const AppearanceDataBlock* block) {
  // Works on raw bytes, so a record counts in full only if it was filled with a non-zero mark.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block);
  size_t count = 0;
  // The model-part numbers start as 0xFFFF; only the record tables count.
  for (size_t i = 0; i < offsetof(AppearanceDataBlock, modelPartNumbers); ++i) count += bytes[i] != 0;
  return count;
}

TEST_F(DlcItemLoaderTest, AppearanceRecordsLandInTheirKindHalfAndColumn) {
  struct Case {
    uint32_t id;
    int32_t kind;
    int32_t half;
    int32_t column;
    bool shape;
    int32_t colourGroup;     // -1: none
    // Also the amount added to the mark, as AppearanceData fills entry n with mark + n.
    int32_t colourEntry;     // data entry of the colour record
    // The same colour record is stored in both halves, not just in the half of the part.
    bool colourBothHalves;
    int32_t preset;          // -1: none
  };
  // Cases come in pairs at the ends of a range or half. Within a half the column rises with the
  // id: 6789 to 6795 are columns 3 to 9 of half 0, and 6796 starts half 1 at column 3 again.
  // Presets run on across both halves as id - 6569, giving 220 to 233. From 7551 on, each kind
  // takes 2 * 132 = 264 ids: 8870 - 7551 = 1319 = 4 * 264 + 132 + 131, hence kind 5 + 4 = 9, half
  // 1, column 68 + 131 = 199.
  const Case cases[] = {
      {6789, 0, 0, 3, true, -1, 0, false, 220},   {6795, 0, 0, 9, true, -1, 0, false, 226},
      {6796, 0, 1, 3, true, -1, 0, false, 227},   {6802, 0, 1, 9, true, -1, 0, false, 233},
      {6817, 1, 0, 54, true, -1, 0, false, -1},   {6854, 1, 0, 91, true, -1, 0, false, -1},
      {6855, 1, 1, 54, true, -1, 0, false, -1},   {6892, 1, 1, 91, true, -1, 0, false, -1},
      {6935, 2, 0, 27, true, -1, 0, false, -1},   {7064, 2, 1, 91, true, -1, 0, false, -1},
      {7065, 3, 0, 27, true, -1, 0, false, -1},   {7194, 3, 1, 91, true, -1, 0, false, -1},
      {7219, 4, 0, 68, true, -1, 0, false, -1},   {7332, 4, 1, 124, true, -1, 0, false, -1},
      {7333, 10, 0, 47, true, 4, 2, false, -1},   {7378, 10, 1, 69, true, 4, 2, false, -1},
      {7379, 11, 0, 27, true, -1, 0, false, -1},  {7464, 11, 1, 69, true, -1, 0, false, -1},
      {7465, 12, 0, 7, true, -1, 0, false, -1},   {7507, 12, 0, 49, true, -1, 0, false, -1},
      {7508, 13, 0, 7, true, -1, 0, false, -1},   {7550, 13, 0, 49, true, -1, 0, false, -1},
      {6893, 15, 0, 16, false, 1, 1, false, -1},  {6924, 15, 1, 31, false, 1, 1, false, -1},
      {6925, 14, 0, 14, false, 0, 1, true, -1},   {6929, 14, 0, 18, false, 0, 1, true, -1},
      {6930, 17, 1, 5, false, 3, 1, false, -1},   {6934, 17, 1, 9, false, 3, 1, false, -1},
      {7195, 16, 0, 18, false, 2, 1, false, -1},  {7218, 16, 1, 29, false, 2, 1, false, -1},
      {7551, 5, 0, 68, true, -1, 0, false, -1},   {7551 + 131, 5, 0, 199, true, -1, 0, false, -1},
      {7551 + 132, 5, 1, 68, true, -1, 0, false, -1}, {8870, 9, 1, 199, true, -1, 0, false, -1},
  };
  // Must not be zero, nor may mark + 1 or mark + 2, since CountNonZero would miss the written
  // bytes.
  const uint8_t mark = 0x40;
  for (const Case& c : cases) {
    // A new block for each case, so that the count at the end covers this item's records alone.
    ReleaseAppearanceDataBlock();
    ASSERT_TRUE(CreateAppearanceDataBlock());
    // Fetched after the block was created anew; a pointer kept from the previous case would refer
    // to a released block.
    const AppearanceDataBlock* block = GetAppearanceDataBlock();
    ASSERT_TRUE(Register(c.id, LoaderTexts({"a", "b"}), AppearanceData(mark))) << c.id;
    // Adds up the bytes this item should have stored. For id 6925 that is 16 for the part and
    // twice 30 for a colour in both halves, 76 in total.
    size_t written = kAppearancePartBytes;
    // Checking the last byte of a record shows that it was copied to its full length.
    EXPECT_EQ(GetAppearancePart(block, c.kind, c.half, c.column)[kAppearancePartBytes - 1], mark) << c.id;
    if (c.shape) {
      // The shape is taken from data entry 1 and stored with kAppearanceShapeBytes bytes; colour
      // items use that same entry as a colour record instead.
      EXPECT_EQ(GetAppearanceShape(block, c.kind, c.half, c.column)[kAppearanceShapeBytes - 1], mark + 1) << c.id;
      written += kAppearanceShapeBytes;
    }
    if (c.colourGroup >= 0) {
      const uint8_t colourMark = static_cast<uint8_t>(mark + c.colourEntry);
      EXPECT_EQ(GetAppearanceColour(block, c.colourGroup, c.half, c.column)[kAppearanceColourBytes - 1],
                colourMark) << c.id;
      written += kAppearanceColourBytes;
      if (c.colourBothHalves) {
        // 1 - half selects the opposite half.
        EXPECT_EQ(GetAppearanceColour(block, c.colourGroup, 1 - c.half, c.column)[0], colourMark) << c.id;
        written += kAppearanceColourBytes;
      }
    }
    if (c.preset >= 0) {
      EXPECT_EQ(GetAppearancePreset(block, c.preset)[kAppearancePresetBytes - 1], mark + 2) << c.id;
      written += kAppearancePresetBytes;
    }
    // Nothing else in the tables changed.
    EXPECT_EQ(CountNonZero(block), written) << c.id;
  }
}

TEST_F(DlcItemLoaderTest, NamedAppearanceItemsShareTheTwoTextFields) {
  // The id is 8084: two whole kinds of 264 past 7551 make kind 5 + 2 = 7, and the remaining 5
  // gives half 0 and column 68 + 5 = 73. The texts are stored at that remainder, 5.
  ASSERT_TRUE(Register(7551 + 264 * 2 + 5, LoaderTexts({"name", "text"}), AppearanceData(1)));
  EXPECT_STREQ(GetDlcTextBlock()->GetAt(kDlcHalfFieldA, 5), "name");
  EXPECT_STREQ(GetDlcTextBlock()->GetAt(kDlcHalfFieldB, 5), "text");
  EXPECT_EQ(GetAppearancePart(GetAppearanceDataBlock(), 7, 0, 73)[0], 1);
}

TEST_F(DlcItemLoaderTest, IdsBetweenAndAfterTheRangesLoadNothing) {
  const Bytes before = Snapshot();
  // 6803 and 6816 border the gap between two appearance ranges, and 8871 follows the last of them.
  // The items carry well-formed texts and data, so the id alone must keep them from loading.
  for (uint32_t id : {6803u, 6816u, 8871u, 9292u, 0u, 5191u}) {
    ASSERT_TRUE(Register(id, LoaderTexts({"a", "b", "c"}), AppearanceData(1))) << id;
  }
  EXPECT_EQ(Snapshot(), before);
}

// ---------------------------------------------------------- malformed items ---

struct MalformedCase {
  // Doubles as the test's name once its non-alphanumeric characters are replaced, so it has to
  // stay unique after that.
  const char* name;
  uint32_t id;
  // Builders rather than finished data: the bytes are made when the test runs, and lambdas without
  // captures convert to these pointers.
  std::vector<Bytes> (*texts)();
  std::vector<Bytes> (*data)();
};

// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

std::vector<Bytes> GoodTexts() { return LoaderTexts({"name", "text", "more"}); }
std::vector<Bytes> NoTexts() { return {}; }
std::vector<Bytes> BrokenTexts() {
  Bytes table = DlcBundleWriter::TextTable({"name"});
  // Changes the first byte of an otherwise valid text table, so that it is no longer recognised as
  // one.
  table[0] = 'Y';
  return {table};
}
std::vector<Bytes> Row(uint32_t size) { return {DlcBundleWriter::RowTable(Bytes(size, 1))}; }
// Bytes that were never wrapped by RowTable, unlike the result of Row.
Bytes NotATable() { return Bytes(40, 1); }

// The short records miss their size by one byte, for example 9 of 10 for a wallpaper row, 7 of 8
// for music and 145 of 146 for a preset. In several cases the other parts are good: a stage with
// good texts and a short row, or a valid part and shape with a short preset. Nothing may be stored
// then either, so a loader has to check all parts of an item before it writes the first.
const MalformedCase kMalformedCases[] = {
    {"wallpaper row short", 1600, NoTexts, [] { return Row(9); }},
    {"wallpaper data not a table", 1600, NoTexts, [] { return std::vector<Bytes>{NotATable()}; }},
    {"wallpaper without data", 1600, GoodTexts, [] { return std::vector<Bytes>{}; }},
    {"stage without texts", 6500, NoTexts, [] { return Row(kStageInfoRowBytes); }},
    {"stage texts not a table", 6500, BrokenTexts, [] { return Row(kStageInfoRowBytes); }},
    {"stage row short", 6500, GoodTexts, [] { return Row(kStageInfoRowBytes - 1); }},
    {"music row short", 6300, GoodTexts, [] { return Row(7); }},
    {"music without data", 6300, GoodTexts, [] { return std::vector<Bytes>{}; }},
    {"model part number past the block", 6700, GoodTexts,
     [] { return ModelPartData(kModelPartRecordCount, 10, 10); }},
    {"model part number of one byte", 6750, NoTexts,
     [] {
       // The number needs two bytes and this entry has one; both records behind it are present, so
       // only the number can be at fault.
       return std::vector<Bytes>{Bytes{}, Bytes{}, DlcBundleWriter::Container({Bytes{1}, Bytes(4, 1), Bytes(4, 1)})};
     }},
    {"model part without its body", 6750, NoTexts,
     [] { return std::vector<Bytes>{Bytes{}, Bytes{}, DlcBundleWriter::Container({Bytes{1, 0}, Bytes(4, 1)})}; }},
    {"model part data not a container", 6750, NoTexts,
     [] { return std::vector<Bytes>{Bytes{}, Bytes{}, Bytes{0xFF, 0xFF, 0xFF, 0x7F}}; }},
    {"part record short", 6817, NoTexts,
     [] { return std::vector<Bytes>{Bytes(15, 1), Bytes(30, 1)}; }},
    {"shape record short", 6817, NoTexts,
     [] { return std::vector<Bytes>{Bytes(16, 1), Bytes(25, 1)}; }},
    {"colour record missing", 7333, NoTexts,
     [] { return std::vector<Bytes>{Bytes(16, 1), Bytes(30, 1)}; }},
    {"colour record short", 6893, NoTexts,
     [] { return std::vector<Bytes>{Bytes(16, 1), Bytes(29, 1)}; }},
    {"preset record short", 6789, NoTexts,
     [] { return std::vector<Bytes>{Bytes(16, 1), Bytes(30, 1), Bytes(145, 1)}; }},
    {"named appearance without texts", 7600, NoTexts, [] { return AppearanceData(1); }},
};

// Takes the table setup and Snapshot from the loader fixture and adds the parameter that TEST_P
// needs.
class DlcMalformedItemTest : public DlcItemLoaderTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(DlcMalformedItemTest, ChangesNothingButIsRegistered) {
  const MalformedCase& c = GetParam();
  // Taken before the builders run and the item is registered, so it is the state right after
  // SetUp.
  const Bytes before = Snapshot();
  ASSERT_TRUE(Register(c.id, c.texts(), c.data()));
  EXPECT_EQ(Snapshot(), before);
  // Registration and loading are separate: the registry knows the id even though its content was
  // refused.
  EXPECT_TRUE(registry_->IsItemRegistered(c.id));
}

INSTANTIATE_TEST_SUITE_P(Cases, DlcMalformedItemTest, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "wallpaper row short" becomes "wallpaper_row_short".
                           std::string name = info.param.name;
                           // The cast matters because isalnum is undefined for negative values
                           // other than EOF, which a plain char can hold.
                           for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

// An item whose data entry points past the end of its container.
TEST_F(DlcItemLoaderTest, DataEntryOutsideTheItemChangesNothing) {
  const Bytes before = Snapshot();
  // Assembled entry by entry, because the declared size has to be falsified: entry 0 is the
  // header, 1 the empty texts and 2 the data. Entry 2 holds a good row for a valid wallpaper id,
  // so only its size of 0x7FFFFFFF, far beyond the item, can stop the load.
  datawriters::LinkDataContainerWriter item(0);
  item.Add(DlcBundleWriter::ItemHeader(1600, {}))
      .Add(DlcBundleWriter::Container({}))
      .Add(DlcBundleWriter::Container({DlcBundleWriter::RowTable(WallpaperRow(2, 7))}))
      .SetSize(2, 0x7FFFFFFF);
  const Bytes bundle = DlcBundleWriter().AddRawItem(item.Build()).Build();
  // The item still counts as registered, as in the malformed cases above.
  ASSERT_EQ(registry_->RegisterBundle(bundle.data(), static_cast<uint32_t>(bundle.size()), 0), 1);
  EXPECT_EQ(Snapshot(), before);
}

}  // namespace
