/*
 * Builds an archive of small generated tables and checks how a message id becomes a text, a voice
 * number, a kind and a text id. Ids 20,023 to 20,084 are answered by the current indexed table and
 * 20,085 to 20,148 by the current line table, so both depend on the last load or switch. Ids
 * 20,149 to 26,228 are force blocks, whose text rows follow the order numbers of GetKeyCodeTable.
 * The getters take no store argument and read the one made in SetUp; until the loads have run they
 * give an empty text or -1.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/game/data/tables/text_table_fixture.h"

namespace {

constexpr int32_t kMessageRows = 20000;

// Message table: column 0 the voice number (the row), column 1 "m" + row;
// row 6,676 holds 1 to show that it is not read.
Bytes MessageTable() {
  datawriters::XLTableWriter writer({XL_KIND_INT32, XL_KIND_TEXT});
  for (int32_t r = 0; r < kMessageRows; ++r) writer.AddRow({r == 6676 ? 1 : r, "m" + std::to_string(r)});
  return writer.Build();
}

// Column 0 is the voice number, 500 + row, and column 1 the prefix + row. The prefix tells which
// table answered, and a long one makes the table too big. The 62 rows match ids 20,023 to 20,084.
Bytes IndexedTable(const std::string& prefix, int32_t rows) {
  datawriters::XLTableWriter writer({XL_KIND_INT32, XL_KIND_TEXT});
  for (int32_t r = 0; r < rows; ++r) writer.AddRow({500 + r, prefix + std::to_string(r)});
  return writer.Build();
}

// 64 rows for ids 20,085 to 20,148, so with first = 1000 the last id has voice 1,063.
Bytes LineTable(int32_t first) {
  datawriters::XLTableWriter writer({XL_KIND_INT32});
  for (int32_t r = 0; r < 64; ++r) writer.AddRow({first + r});
  return writer.Build();
}

// Column 0 the text id (the row), column 1 the kind (row mod 7).
Bytes AttributeTable() {
  datawriters::XLTableWriter writer({XL_KIND_INT16, XL_KIND_INT8});
  for (int32_t r = 0; r < 2460; ++r) writer.AddRow({r, r % 7});
  return writer.Build();
}

Bytes Packed(const Bytes& bytes) { return LanguageContainer(datawriters::BuildCompressedEntry(bytes, 0x4000)); }

class MessageTextStoreTest : public TextTableFixture {
 protected:
  // The entries have to be added before OpenArchive, which writes the archive from writer_.
  void SetUp() override {
    TextTableFixture::SetUp();
    writer_.AddStored(kMessageTextFileId, Packed(MessageTable()));
    writer_.AddStored(kIndexedMessageFirstFileId + 5, Packed(IndexedTable("i", 62)));
    writer_.AddStored(kIndexedMessageFirstFileId + 6, Packed(IndexedTable("j", 62)));
    // 16,384 bytes or more unpacked: too big for the indexed buffer.
    writer_.AddStored(kIndexedMessageFirstFileId + 7, Packed(IndexedTable(std::string(400, 'x'), 62)));
    writer_.AddStored(kOfficerLineFirstFileId + 3, Packed(LineTable(1000)));
    // The prefixes alone take 62 x 100 = 6,200 bytes, over the limit of the line buffer.
    writer_.AddStored(kOfficerLineFirstFileId + 4, Packed(IndexedTable(std::string(100, 'x'), 62)));
    // Stored as a bare table, without the compression and language container that the other files
    // have.
    writer_.AddStored(kMessageAttributeFileId, AttributeTable());
    OpenArchive();
    store_ = CreateMessageTextStore();
    attributes_ = CreateMessageAttributeStore();
    ASSERT_NE(store_, nullptr);
    ASSERT_NE(attributes_, nullptr);
  }

  // Both are owned by their modules; the fixture's TearDown releases them, so the tests do not
  // delete them.
  MessageTextStore* store_ = nullptr;
  MessageAttributeStore* attributes_ = nullptr;
};

TEST_F(MessageTextStoreTest, GettersAreEmptyBeforeTheLoad) {
  EXPECT_STREQ(GetMessageText(5), "");
  EXPECT_STREQ(GetMessageText(20149), "");
  EXPECT_EQ(GetMessageVoiceId(20149), -1);
  EXPECT_EQ(GetMessageKind(3), -1);
  EXPECT_EQ(GetTextId(3), -1);
  // TearDown releases both again, so a second release has to be harmless.
  ReleaseMessageTextStore();
  ReleaseMessageAttributeStore();
  EXPECT_STREQ(GetMessageText(5), "");
  EXPECT_EQ(GetMessageVoiceId(5), -1);
  SetCurrentLineTable(3);  // no store: nothing happens
}

TEST_F(MessageTextStoreTest, MessageTextAndVoiceFollowTheIdRanges) {
  ASSERT_TRUE(LoadMessageTexts(store_));
  ASSERT_TRUE(LoadIndexedMessageTable(store_, 5));
  struct Case {
    int32_t id;
    const char* text;
    int32_t voice;
  };
  // In the force blocks text and voice use different rows. The text follows the force order, while
  // the voice runs on with the id: 13,832 + (id - 20,149) + 7,375. For the second force's first
  // id, 20,182, the text row is 13,832 + 33 x 5 = 13,997 and the voice 13,865 + 7,375 = 21,240.
  const Case cases[] = {
      {0, "m0", 0},
      {20022, "", -1},  // past the test table's rows
      {6676, "m6676", 6676},
      {19999, "m19999", 19999},
      {20023, "i0", 500},
      {20084, "i61", 561},
      {20085, "", -1},  // no current line table
      {20149, "m13931", 13832 + 7375},
      {20149 + 33, "m13997", 13865 + 7375},  // second force: P[1] = 5
      {23068, "m16641", 16751 + 7375},       // last of block five: 16,552 + 5 x P[39] + 4
      {26228, "m18173", 19911 + 7375},
      {26229, "", -1},
      {-1, "", -1},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetMessageText(c.id), c.text) << c.id;
    EXPECT_EQ(GetMessageVoiceId(c.id), c.voice) << c.id;
  }
}

TEST_F(MessageTextStoreTest, ForceBlockRowsFollowTheForceOrder) {
  struct Case {
    int32_t id;
    int32_t row;
  };
  // The first block has 33 ids for each of 40 forces, 20,149 to 21,468, and the last has 79 each,
  // 23,069 to 26,228. Outside the blocks the row is 0.
  const Case cases[] = {
      {20149, 13832 + 33 * 3}, {21468, 13832 + 33 * 17 + 32}, {21469, 15152 + 19 * 3},
      {23069, 16752 + 79 * 3}, {26228, 16752 + 79 * 17 + 78}, {26229, 0}, {20148, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetForceBlockRow(c.id), c.row) << c.id;
  // The row is 2,415 + the force's place in the id range, without the force order: 33 ids per
  // force from 23,482 and 25 per force from 29,562. Id 30,562 is past the end and gets 2,415, the
  // same as force 0, so the row alone does not tell a miss.
  EXPECT_EQ(GetForceIndexRow(23482), 2415);
  EXPECT_EQ(GetForceIndexRow(23482 + 33 * 39), 2454);
  EXPECT_EQ(GetForceIndexRow(29562 + 25 * 39 + 24), 2454);
  EXPECT_EQ(GetForceIndexRow(30562), 2415);
}

// Index 189 + f gives the P[f] of the block rows. Order 0 is a real answer for 212 but also the
// answer for an index outside 189 to 228.
TEST(KeyCodeTableTest, ModelsOfTheForcesAnswerTheirOrderAndOthersZero) {
  const struct {
    int32_t index;
    int32_t order;
  } cases[] = {{189, 3}, {190, 5}, {212, 0}, {223, 39}, {228, 17}, {188, 0}, {229, 0}, {-1, 0}, {100, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetKeyCodeTable(c.index), c.order) << c.index;
  // Every order number 0..39 is given to exactly one model.
  bool seen[40] = {};
  // 40 models with 40 different orders in 0..39 make a permutation, so no two forces share a text
  // row.
  for (int32_t i = 189; i <= 228; ++i) {
    const int32_t order = GetKeyCodeTable(i);
    ASSERT_TRUE(order >= 0 && order < 40);
    EXPECT_FALSE(seen[order]) << order;
    seen[order] = true;
  }
}

TEST_F(MessageTextStoreTest, IndexedTableIsReadOnceAndReplacedOnDemand) {
  ASSERT_TRUE(LoadMessageTexts(store_));
  ASSERT_TRUE(LoadIndexedMessageTable(store_, 5));
  EXPECT_EQ(store_->currentIndexedTable, 5);
  // With the data file emptied, only a table that is current already can
  // still load.
  ShutdownFileSystem();
  ASSERT_TRUE(WriteGameFile("LINKDATA0.BIN", Bytes{}));
  EXPECT_FALSE(LoadOfficerLineTable(store_, 3));  // reads do fail now
  EXPECT_TRUE(LoadIndexedMessageTable(store_, 5));
  EXPECT_STREQ(GetMessageText(20023), "i0");
  ShutdownFileSystem();
  ASSERT_TRUE(WriteArchive(writer_));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(LoadIndexedMessageTable(store_, 6));
  EXPECT_STREQ(GetMessageText(20023), "j0");
  // A refused load also drops the table that was current, so its ids turn empty instead of keeping
  // the "j" texts.
  EXPECT_FALSE(LoadIndexedMessageTable(store_, 7));  // too big
  EXPECT_EQ(store_->currentIndexedTable, -1);
  EXPECT_STREQ(GetMessageText(20023), "");
  EXPECT_EQ(GetMessageVoiceId(20023), -1);
  EXPECT_FALSE(LoadIndexedMessageTable(store_, 256));
  EXPECT_FALSE(LoadIndexedMessageTable(store_, -1));
  EXPECT_FALSE(LoadIndexedMessageTable(store_, 8));  // no such file
}

TEST_F(MessageTextStoreTest, OfficerLinesGiveTheCurrentTablesVoice) {
  ASSERT_TRUE(LoadMessageTexts(store_));
  EXPECT_FALSE(LoadOfficerLineTable(store_, 4));  // 4,096 bytes or more
  EXPECT_FALSE(LoadOfficerLineTable(store_, 50));
  ASSERT_TRUE(LoadOfficerLineTable(store_, 3));
  EXPECT_EQ(store_->currentLineTable.load(), 3);
  EXPECT_EQ(GetMessageVoiceId(20085), 1000);
  EXPECT_EQ(GetMessageVoiceId(20148), 1063);
  // Table 4 was refused above, but it can still be made current; it then has no voices to give.
  SetCurrentLineTable(4);
  EXPECT_EQ(GetMessageVoiceId(20085), -1);
  SetCurrentLineTable(-1);
  EXPECT_EQ(GetMessageVoiceId(20085), -1);
}

TEST_F(MessageTextStoreTest, AttributesGiveKindAndTextId) {
  ASSERT_TRUE(LoadMessageAttributes(attributes_));
  EXPECT_EQ(attributes_->attached[1], 0);
  ASSERT_NE(attributes_->data[11], nullptr);
  struct Case {
    int32_t id;
    int32_t kind;
    int32_t textId;
  };
  // The kind is row mod 7, so 2,454 gives 4, but kind 6 is reported as -1 while its text id stays.
  // Row 2,456 exists in the table and is still refused. Force ids get their own text id but kind
  // 0: 23,515 has text id 2,416, whose own row holds 1.
  const Case cases[] = {
      {5, 5, 5},        {6, -1, 6},        {2454, 4, 2454}, {2456, -1, -1},
      {23300, -1, -1},  {23482, 0, 2415},  {23482 + 33, 0, 2416}, {30561, 0, 2454},
      {30562, -1, -1},  {-1, -1, -1},      {3000, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetMessageKind(c.id), c.kind) << c.id;
    EXPECT_EQ(GetTextId(c.id), c.textId) << c.id;
  }
}

}  // namespace
