// XL table images: the writer's exact bytes, attaching, cell layout, the
// typed readers, texts, and every way an image from outside can be wrong.

#include "game/data/tables/xls_binary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/tables/serial_stream.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::XLTableWriter;

// These tests build table images with XLTableWriter, sometimes damage them by overriding a header
// field, cutting bytes or patching cells, and read them back through CXLSBinary. A table points at
// the caller's bytes instead of copying them, so each image has to outlive the table's use of it.
// Attach judges the whole image, but the readers check their own bounds again, and the tests
// therefore keep reading after a refusal and expect zero, null or an empty text. The last part
// opens the rows as a CArchive, so that a field-by-field record serialiser can walk them in
// sequence.
uint32_t Size(const std::vector<uint8_t>& image) { return static_cast<uint32_t>(image.size()); }

// ------------------------------------------------------------- writer ---

TEST(XLTableWriter, WritesTheExactImage) {
  // Worked layout: the 16-byte header and two kind bytes padded to four put the data at 20 (0x14).
  // The row takes 4 + 2 = 6 bytes, so "AB" starts 6 bytes after the data offset, at byte 26, and
  // the image ends at 32 (0x20), the stored length.
  XLTableWriter writer({XL_KIND_TEXT, XL_KIND_INT16});
  writer.AddRow({"AB", -2});
  const std::vector<uint8_t> expected = {
      0x58, 0x4C, 0x13, 0x00, 0x20, 0x00, 0x02, 0x00,  // magic, version, length, columns
      0x01, 0x00, 0x06, 0x00, 0x14, 0x00, 0x00, 0x00,  // rows, row size, data offset
      0x00, 0x02, 0xFF, 0xFF,                          // kinds, padded
      0x06, 0x00, 0x00, 0x00, 0xFE, 0xFF,              // row 0
      0x41, 0x42, 0x00, 0x00, 0x00, 0x00,              // "AB" and four zero bytes
  };
  EXPECT_EQ(writer.Build(), expected);
  EXPECT_EQ(writer.TextOffset(0, 0), 6u);
}

// ---------------------------------------------------------- attaching ---

TEST(XLSBinaryAttach, AcceptsAMinimalTableAndAnEmptyOne) {
  // The one kind byte is padded to four, so the only cell sits at byte 20 and the image is 24
  // bytes long.
  const std::vector<uint8_t> one = XLTableWriter({XL_KIND_INT32}).AddRow({7}).Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(one.data(), Size(one)));
  EXPECT_EQ(table.GetInt32(0, 0), 7);
  EXPECT_EQ(table.GetRowCount(), 1u);
  EXPECT_EQ(table.GetDataSize(), 4u);

  // No columns and no rows: just the header.
  const std::vector<uint8_t> empty = XLTableWriter({}).Build();
  ASSERT_EQ(empty.size(), 16u);
  // The same table object is attached again without a Detach between, so the row count of the
  // first image must not survive the second Attach.
  ASSERT_TRUE(table.Attach(empty.data(), Size(empty)));
  EXPECT_EQ(table.GetRowCount(), 0u);
  EXPECT_EQ(table.GetCell(0, 0), nullptr);
  EXPECT_STREQ(table.GetString(0, 0), "");
}

struct BadImage {
  // Becomes the suffix of the generated test's name, so it has to be unique in the list and made
  // of letters, digits and underscores.
  const char* name;
  std::vector<uint8_t> image;
};

// Two rows of 8 bytes (a 4-byte text offset and a 4-byte integer) start at byte 20, and the texts
// follow at byte 36. The cut sizes in BadImages are counted from this layout.
std::vector<uint8_t> Base() {
  return XLTableWriter({XL_KIND_TEXT, XL_KIND_INT32}).AddRow({"one", 1}).AddRow({"two", 2}).Build();
}

std::vector<uint8_t> Cut(std::vector<uint8_t> image, size_t size) {
  image.resize(size);
  return image;
}

std::vector<BadImage> BadImages() {
  // Returns a fresh writer on each call, so a header override made for one case can't carry over
  // into the next.
  const auto writer = [] {
    XLTableWriter w({XL_KIND_TEXT, XL_KIND_INT32});
    w.AddRow({"one", 1}).AddRow({"two", 2});
    return w;
  };
  // The cuts end at 15 of the 16 header bytes, at 18, two bytes before the data offset, and at 31,
  // three bytes into the second row. The offset 0xFFFFFFF0 plus 16 bytes of rows is exactly 2^32,
  // which would wrap to 0 in 32-bit arithmetic and look as if it fitted.
  return {
      {"Version18", writer().SetVersion(18).Build()},
      {"Version20", writer().SetVersion(20).Build()},
      {"SwappedMagic", writer().SetMagic(0x584C).Build()},
      {"Empty", {}},
      {"ShorterThanTheHeader", Cut(Base(), 15)},
      {"KindsCut", Cut(Base(), 18)},
      {"RowsCut", Cut(Base(), 20 + 8 + 3)},
      {"RowCountTooLarge", writer().SetRowCount(0xFFFF).Build()},
      {"ColumnCountTooLarge", writer().SetColumnCount(0xFFFF).Build()},
      {"RowSizeTooLarge", writer().SetRowSize(0xFFFF).Build()},
      {"DataOffsetPastTheImage", writer().SetDataOffset(0xFFFFFFF0u).Build()},
  };
}

class XLSBinaryBadImage : public testing::TestWithParam<BadImage> {};

TEST_P(XLSBinaryBadImage, IsRefusedAndReadsNothingOutsideIt) {
  // A copy of exactly the image's size, so that any read past it is caught.
  const std::vector<uint8_t>& source = GetParam().image;
  // The empty case still gets one byte, so that Attach sees a real pointer with size 0. A null
  // pointer would take the other path, where the current image is kept, and the GetImage check
  // below could not hold.
  std::unique_ptr<uint8_t[]> image(new uint8_t[source.empty() ? 1 : source.size()]);
  if (!source.empty()) std::memcpy(image.get(), source.data(), source.size());

  CXLSBinary table;
  EXPECT_FALSE(table.Attach(image.get(), Size(source)));
  // The image stays attached, and reading it anyway stays inside it.
  EXPECT_EQ(table.GetImage(), image.get());
  // The good table has two rows and two columns, so index 2 steps past both. With an inflated
  // count in the header the same index passes as valid, and only the image's size can stop the
  // read.
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t column = 0; column < 3; ++column) {
      // Mind the argument order: the typed readers and GetString take the column first, while
      // GetCell takes the row first.
      const char* text = table.GetString(column, row);
      ASSERT_NE(text, nullptr);
      const size_t length = std::strlen(text);
      // An empty text need not point into the image, since the readers also return one when there
      // is nothing to read. The address is therefore checked only for texts with characters.
      if (length != 0) {
        EXPECT_GE(reinterpret_cast<const uint8_t*>(text), image.get());
        EXPECT_LE(reinterpret_cast<const uint8_t*>(text) + length, image.get() + source.size());
      }
      (void)table.GetInt32(column, row);
      (void)table.GetColumnWidth(column);
      (void)table.GetColumnKind(column);
      (void)table.GetCell(row, column);
    }
  }
  // OpenRows must refuse a bad image as Attach did and leave the archive without a mode, so that
  // it isn't taken for one that can be read.
  CArchive rows;
  EXPECT_FALSE(table.OpenRows(&rows));
  EXPECT_EQ(rows.GetMode(), ARCHIVE_MODE_NONE);
}

INSTANTIATE_TEST_SUITE_P(Images, XLSBinaryBadImage, testing::ValuesIn(BadImages()),
                         [](const testing::TestParamInfo<BadImage>& info) {
                           // The name replaces the default numeric index, so a failing case can be
                           // told from the test's name alone.
                           return std::string(info.param.name);
                         });

TEST(XLSBinaryAttach, ANullImageKeepsTheCurrentOne) {
  const std::vector<uint8_t> image = Base();
  CXLSBinary table;
  // Tried first with no image at all, then again below with one attached: null is refused both
  // times, and the second time the attached image stays in use.
  EXPECT_FALSE(table.Attach(nullptr, 100));
  EXPECT_EQ(table.GetImage(), nullptr);
  ASSERT_TRUE(table.Attach(image.data(), Size(image)));
  EXPECT_FALSE(table.Attach(nullptr, 100));
  // SetImage returns nothing, so the attached image staying in place is the only sign that null
  // was ignored. Dropping an image takes Detach.
  table.SetImage(nullptr, 100);
  EXPECT_EQ(table.GetImage(), image.data());
  EXPECT_STREQ(table.GetString(0, 1), "two");
  table.Detach();
  EXPECT_EQ(table.GetImage(), nullptr);
  EXPECT_STREQ(table.GetString(0, 1), "");
}

TEST(XLSBinaryAttach, SetImageSkipsTheVersionTestButNotTheBounds) {
  const std::vector<uint8_t> image =
      XLTableWriter({XL_KIND_INT32}).AddRow({-9}).SetVersion(20).Build();
  CXLSBinary table;
  table.SetImage(image.data(), Size(image));
  EXPECT_EQ(table.GetInt32(0, 0), -9);
  // The image is 24 bytes long and its cell covers bytes 20 to 23. One byte less cuts the cell,
  // which must then read as 0 and not as a value made from three bytes.
  table.SetImage(image.data(), Size(image) - 1);
  EXPECT_EQ(table.GetInt32(0, 0), 0);
}

// ------------------------------------------------------- cell layout ---

TEST(XLSBinaryCells, ColumnsArePackedInOrderAndRowsStepByTheStoredSize) {
  // The widths 4 + 1 + 2 + 1 + 4 give the row size 12, and five kinds padded to eight put the data
  // at 16 + 8 = 24. The 16-bit column starts at 5 within the row, so cells are not aligned to
  // their width: in row 1 it lies at 24 + 12 + 5 = 41.
  XLTableWriter writer({XL_KIND_TEXT, XL_KIND_INT8, XL_KIND_INT16, XL_KIND_UINT8, XL_KIND_FLOAT});
  writer.AddRow({"a", 1, 2, 3, 4.0f}).AddRow({"b", 5, 6, 7, 8.0f});
  const std::vector<uint8_t> image = writer.Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), Size(image)));
  ASSERT_EQ(table.GetRowSize(), 12u);
  ASSERT_EQ(table.GetDataOffset(), 24u);

  const uint32_t starts[] = {0, 4, 5, 7, 8};
  for (uint32_t row = 0; row < 2; ++row) {
    for (uint32_t column = 0; column < 5; ++column) {
      const auto* cell = static_cast<const uint8_t*>(table.GetCell(row, column));
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell - image.data(), 24 + row * 12 + starts[column]) << row << "," << column;
    }
  }
  const uint32_t widths[] = {4, 1, 2, 1, 4};
  for (uint32_t column = 0; column < 5; ++column) {
    EXPECT_EQ(table.GetColumnWidth(column), widths[column]);
  }
}

TEST(XLSBinaryCells, ColumnsOfKindsAboveSevenTakeNoRoom) {
  // Only the two 16-bit columns take room, 2 + 2 = 4 bytes, so column 3 starts at byte 2 of the
  // row. The columns between keep their index and stored kind but have no cell.
  const std::vector<uint8_t> image =
      XLTableWriter({XL_KIND_INT16, 8, 255, XL_KIND_INT16}).AddRow({11, 0, 0, 22}).Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), Size(image)));
  EXPECT_EQ(table.GetRowSize(), 4u);
  EXPECT_EQ(table.GetColumnWidth(1), 0u);
  EXPECT_EQ(table.GetColumnKind(2), 255);
  EXPECT_EQ(table.GetInt16(3, 0), 22);
  EXPECT_EQ(table.GetInt16(1, 0), 0);
}

// ------------------------------------------------------ typed readers ---

// One column of every kind (and a cell-less kind 9) holding an all-ones
// pattern, so sign and zero extension both show.
class XLSBinaryReaders : public testing::Test {
 protected:
  void SetUp() override {
    // For the first eight columns the index equals the kind, which lets the tests compare a column
    // with a reader's kind directly. Column 8 breaks the pattern, as it holds kind 9.
    XLTableWriter writer({0, 1, 2, 3, 4, 5, 6, 7, 9});
    writer.AddRow({"text", -1, 0xFFFF, 0x80, 0xFFFFFFFFu, 0xFFFF, 0xFF, 1.5f, 0});
    image_ = writer.Build();
    ASSERT_TRUE(table_.Attach(image_.data(), Size(image_)));
  }

  // Each reader's result on a column, as a double, with the reader's kind.
  struct Reader {
    const char* name;
    int kind;
    // A double holds every 32-bit integer and every float exactly, so one signature serves all the
    // readers and exact comparison is still valid.
    double (*read)(const CXLSBinary&, uint32_t column);
  };
  static constexpr Reader kReaders[] = {
      {"GetInt32", 1, [](const CXLSBinary& t, uint32_t c) -> double { return t.GetInt32(c, 0); }},
      {"GetInt16", 2, [](const CXLSBinary& t, uint32_t c) -> double { return t.GetInt16(c, 0); }},
      {"GetInt8", 3, [](const CXLSBinary& t, uint32_t c) -> double { return t.GetInt8(c, 0); }},
      {"GetUInt16", 5, [](const CXLSBinary& t, uint32_t c) -> double { return t.GetUInt16(c, 0); }},
      {"GetUInt8", 6, [](const CXLSBinary& t, uint32_t c) -> double { return t.GetUInt8(c, 0); }},
      {"GetFloat", 7, [](const CXLSBinary& t, uint32_t c) -> double { return t.GetFloat(c, 0); }},
  };

  std::vector<uint8_t> image_;
  CXLSBinary table_;
};

TEST_F(XLSBinaryReaders, ReadOnlyTheirOwnKindAndExtendBySignedness) {
  // Indexed by kind. Entries 0 and 4 are fillers, because no reader in the list has those kinds.
  // The stored 0xFFFF must come back as -1 from kind 2 but as 65535 from kind 5, and 0x80 as -128
  // from kind 3.
  const double own[] = {0, -1, -1, -128, 0, 65535, 255, 1.5};
  for (const Reader& reader : kReaders) {
    for (uint32_t column = 0; column < 9; ++column) {
      // The array has eight entries for nine columns. The comparison comes first, so column 8
      // never indexes it.
      const double expected = column == static_cast<uint32_t>(reader.kind) ? own[column] : 0.0;
      EXPECT_EQ(reader.read(table_, column), expected) << reader.name << " on column " << column;
    }
  }
}

TEST_F(XLSBinaryReaders, TextsOnlyFromTextColumnsAndKindFourThroughGetCell) {
  EXPECT_STREQ(table_.GetString(0, 0), "text");
  for (uint32_t column = 1; column < 9; ++column) EXPECT_STREQ(table_.GetString(column, 0), "");
  uint32_t raw = 0;
  // The cell is copied out because GetCell returns a bare address with no promise of alignment for
  // a 32-bit read.
  std::memcpy(&raw, table_.GetCell(0, 4), 4);
  EXPECT_EQ(raw, 0xFFFFFFFFu);
}

TEST_F(XLSBinaryReaders, RowsAndColumnsPastTheTableReadNothing) {
  for (const Reader& reader : kReaders) {
    EXPECT_EQ(reader.read(table_, 100), 0.0) << reader.name;
  }
  EXPECT_EQ(table_.GetInt32(1, 1), 0);
  // The largest row number is worth its own check, since adding one to it wraps to 0 in 32 bits
  // and multiplying it by the row size wraps as well.
  EXPECT_EQ(table_.GetInt32(1, 0xFFFFFFFFu), 0);
  EXPECT_STREQ(table_.GetString(0, 1), "");
  EXPECT_EQ(table_.GetCell(1, 0), nullptr);
  EXPECT_EQ(table_.GetCell(0, 9), nullptr);
  // A column past the table gives -1, whereas an existing column of an unknown kind gives the byte
  // stored for it.
  EXPECT_EQ(table_.GetColumnKind(9), -1);
  EXPECT_EQ(table_.GetColumnKind(8), 9);
}

TEST(XLSBinaryNoTable, EverythingIsEmpty) {
  const CXLSBinary table;
  EXPECT_EQ(table.GetInt32(0, 0), 0);
  EXPECT_EQ(table.GetFloat(0, 0), 0.0f);
  EXPECT_STREQ(table.GetString(0, 0), "");
  EXPECT_EQ(table.GetCell(0, 0), nullptr);
  EXPECT_EQ(table.GetColumnKind(0), -1);
  EXPECT_EQ(table.GetColumnWidth(0), 0u);
  EXPECT_EQ(table.GetRowCount(), 0u);
  EXPECT_EQ(table.GetDataSize(), 0u);
}

// -------------------------------------------------------------- texts ---

TEST(XLSBinaryTexts, OffsetsCountFromTheFirstRow) {
  XLTableWriter writer({XL_KIND_TEXT});
  for (int row = 0; row < 50; ++row) writer.AddRow({"row" + std::to_string(row)});
  // A last row whose offset is 0 points at row 0's own cell.
  std::vector<uint8_t> image = writer.Build();
  // Fifty rows of 4 bytes take 200 bytes, so the first text lies directly behind them. Offsets
  // count from the data offset, not from the start of the image.
  ASSERT_EQ(writer.TextOffset(0, 0), 200u);
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), Size(image)));
  EXPECT_STREQ(table.GetString(0, 0), "row0");
  EXPECT_STREQ(table.GetString(0, 49), "row49");

  // Byte 20 + 49 * 4 = 216 is the cell of the last row. The table reads the vector's own bytes, so
  // the change shows without attaching again.
  std::memset(image.data() + 20 + 49 * 4, 0, 4);
  EXPECT_STREQ(table.GetString(0, 49), "\xC8");  // the bytes C8 00 of row 0's offset 200
}

TEST(XLSBinaryTexts, OffsetsOutsideTheImageOrUnterminatedTextsAreEmpty) {
  struct Case {
    const char* name;
    uint32_t offset;  // raw cell value of row 1
    size_t cut;       // bytes dropped from the image's end
  };
  // Texts: row 0 "first" at 8, row 1 as the case says. The image ends
  // with row 0's text: 16 + 4 + 8 + 5 + 4 = 37 bytes.
  const Case cases[] = {
      {"PastTheEnd", 1000, 0},
      {"AtTheEnd", 37 - 20, 0},
      {"Huge", 0xFFFFFFFFu, 0},
      {"IntoATextWithoutItsTerminator", 8, 4},
  };
  for (const Case& c : cases) {
    XLTableWriter writer({XL_KIND_TEXT});
    // Passing a number for a text column stores it as the raw offset, with no text added behind
    // the rows.
    writer.AddRow({"first"}).AddRow({static_cast<int64_t>(c.offset)});
    std::vector<uint8_t> source = writer.Build();
    ASSERT_EQ(source.size(), 37u);
    source.resize(source.size() - c.cut);
    std::unique_ptr<uint8_t[]> image(new uint8_t[source.size()]);
    std::memcpy(image.get(), source.data(), source.size());
    CXLSBinary table;
    // Attach accepts these images because it doesn't follow text offsets. A bad offset shows only
    // when GetString uses it.
    ASSERT_TRUE(table.Attach(image.get(), Size(source))) << c.name;
    EXPECT_STREQ(table.GetString(0, 1), "") << c.name;
  }
}

TEST(XLSBinaryTexts, ACellRunningPastTheImageReadsZero) {
  // The stored row size is shorter than the cells, so the last row's second
  // cell lies past the end of the image although the rows fit.
  std::vector<uint8_t> source =
      XLTableWriter({XL_KIND_INT32, XL_KIND_INT32}).AddRow({1, 2}).SetRowSize(4).Build();
  // Sixteen header bytes, four for the kinds and one row of the stored 4 bytes make 24, so the
  // header is consistent. The second cell would cover bytes 24 to 27, all past the end.
  source.resize(24);
  std::unique_ptr<uint8_t[]> image(new uint8_t[24]);
  std::memcpy(image.get(), source.data(), 24);
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.get(), 24));
  EXPECT_EQ(table.GetInt32(0, 0), 1);
  EXPECT_EQ(table.GetInt32(1, 0), 0);
  EXPECT_EQ(table.GetCell(0, 1), nullptr);
}

// ---------------------------------------------------- rows as records ---

struct SmallRecord {
  // The fields match the three column kinds in width, 4 + 2 + 1 = 7 bytes to a row. The struct is
  // usually padded to 8, so rows can't simply be copied over an array of records.
  int32_t id;
  int16_t delta;
  uint8_t flags;
};

uint32_t SerializeSmallRecord(CArchive* archive, SmallRecord* record) {
  return archive->SerializeDword(&record->id) + archive->SerializeU16(&record->delta) +
         archive->SerializeByte(&record->flags);
}

TEST(XLSBinaryRows, ARecordSerialiserReadsTheRowsInColumnOrder) {
  XLTableWriter writer({XL_KIND_INT32, XL_KIND_INT16, XL_KIND_UINT8});
  writer.AddRow({100, -3, 7}).AddRow({200, 4, 255});
  const std::vector<uint8_t> image = writer.Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), Size(image)));
  CArchive archive;
  ASSERT_TRUE(table.OpenRows(&archive));
  EXPECT_TRUE(archive.IsLoading());

  SmallRecord records[3] = {};
  // Nothing moves the archive from row to row: each record has to consume exactly its 7 bytes for
  // the next one to start in the right place.
  for (SmallRecord& record : records) SerializeSmallRecord(&archive, &record);
  EXPECT_EQ(records[0].id, 100);
  EXPECT_EQ(records[0].delta, -3);
  EXPECT_EQ(records[1].id, 200);
  EXPECT_EQ(records[1].flags, 255);
  // The table holds two records: the third reads zeros and fails.
  EXPECT_EQ(records[2].id, 0);
  EXPECT_TRUE(archive.HasFailed());
  // The position stays at 2 * 7 = 14, so the failed third record neither moved the archive on nor
  // ran into bytes behind the rows.
  EXPECT_EQ(archive.GetPosition(), table.GetDataSize());

  // The rows are never written through, whatever the mode.
  archive.Rewind();
  archive.SetMode(ARCHIVE_MODE_WRITE);
  int32_t value = 5;
  // A write that got through would put 5 over the id of row 0. Both the zero byte count and the
  // unchanged 100 are checked.
  EXPECT_EQ(archive.SerializeDword(&value), 0u);
  EXPECT_EQ(table.GetInt32(0, 0), 100);
}

}  // namespace
