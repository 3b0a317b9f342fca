// The item picture table: records that read "none" until filled, the code
// range every query checks, and the seen bits packed one per item code.

#include "game/data/state/item_picture_table.h"

#include <gtest/gtest.h>

#include "tests/engine/core/program_heap_arena.h"

namespace {

// Fixture on a program heap arena. Each test decides itself whether to create the table, since its
// absence is one of the cases.
class ItemPictureTableTest : public ProgramHeapArenaTest {
 protected:
  // Runs after the test that creates no table too, so the release has to cope with there being
  // none.
  void TearDown() override { ReleaseItemPictureTable(); }
};

TEST_F(ItemPictureTableTest, WithoutTheTableEveryQueryAnswersNone) {
  ASSERT_EQ(GetItemPictureTable(), nullptr);
  EXPECT_EQ(GetItemPictureRecord(0), nullptr);
  EXPECT_EQ(GetItemPictureNumber(0), -1);
  // Marking without a table must simply do nothing; the query after it still answers false.
  MarkItemSeen(3);
  EXPECT_FALSE(IsItemSeen(3));
}

TEST_F(ItemPictureTableTest, NewRecordsHaveNoPictureAndNoItemIsSeen) {
  ASSERT_TRUE(CreateItemPictureTable());
  ItemPictureTable* first = GetItemPictureTable();
  // Creating again succeeds without building a new table, so pointers and seen bits already held
  // stay valid.
  ASSERT_TRUE(CreateItemPictureTable());
  EXPECT_EQ(GetItemPictureTable(), first) << "a second creation keeps the table";
  for (int32_t code = 0; code < kItemPictureCodes; ++code) {
    // The assertions stop at the first wrong code, which keeps one broken default from being
    // reported 256 times.
    ASSERT_EQ(GetItemPictureNumber(code), -1) << code;
    ASSERT_EQ(GetItemPictureRecord(code)->kind, kItemPictureNone) << code;
    ASSERT_FALSE(IsItemSeen(code)) << code;
  }
}

TEST_F(ItemPictureTableTest, PictureNumbersOutsideTheFiftyMeanNone) {
  ASSERT_TRUE(CreateItemPictureTable());
  const struct Case {
    int32_t code;
    uint8_t picture;
    int32_t expected;
  } cases[] = {{0, 0, 0}, {1, 49, 49}, {2, 50, -1}, {255, 200, -1}, {254, 7, 7}};
  // The picture bytes are written directly. The range check sits in the getter, so a stored 50 or
  // 200 remains in the record and is read as -1.
  for (const Case& c : cases) GetItemPictureTable()->records[c.code].picture = c.picture;
  for (const Case& c : cases) EXPECT_EQ(GetItemPictureNumber(c.code), c.expected) << c.code;
  EXPECT_EQ(GetItemPictureRecord(-1), nullptr);
  EXPECT_EQ(GetItemPictureRecord(256), nullptr);
  EXPECT_EQ(GetItemPictureNumber(256), -1);
}

TEST_F(ItemPictureTableTest, SeenBitsAreOnePerCodeAndIgnoreCodesOutside) {
  ASSERT_TRUE(CreateItemPictureTable());
  // 0, 7 and 8 lie on both sides of a byte border and 255 is the last code; -1 and 256 must set no
  // bit.
  for (int32_t code : {0, 7, 8, 255, -1, 256}) MarkItemSeen(code);
  for (int32_t code = 0; code < kItemPictureCodes; ++code) {
    EXPECT_EQ(IsItemSeen(code), code == 0 || code == 7 || code == 8 || code == 255) << code;
  }
  // Code c is bit c % 8 of byte c / 8: codes 0 and 7 give 0x01 + 0x80 = 0x81, code 8 is bit 0 of
  // byte 1, and code 255 is bit 7 of byte 31.
  EXPECT_EQ(GetItemPictureTable()->seen[0], 0x81);
  EXPECT_EQ(GetItemPictureTable()->seen[1], 0x01);
  EXPECT_EQ(GetItemPictureTable()->seen[31], 0x80);
  EXPECT_FALSE(IsItemSeen(-1));
}

}  // namespace
