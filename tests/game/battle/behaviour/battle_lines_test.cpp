/*
 * Checks that laying a battle line takes the lowest free entry of a table, stores its kind and
 * points with a length measured over the ground, and appends the entry's index to a used list. An
 * entry counts as free while its flags are 0, so the tests take or free one by writing that word
 * alone. Entries and used list have separate limits, and a full list does not stop a line from
 * being laid. The fixture resets its table before each test.
 */
#include "game/battle/behaviour/battle_lines.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using hxgl::S_VECTOR4;

class BattleLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBattleLineTable(table_.get()); }
  std::unique_ptr<BattleLineTable> table_ = std::make_unique<BattleLineTable>();
};

TEST_F(BattleLinesTest, ALaidLineTakesTheFirstFreeEntryWithItsKindPointsAndGroundLength) {
  table_->entries[0].flags = 1;  // taken
  // Junk from an earlier use: laying has to clear this word, not just fill in the fields it knows.
  table_->entries[1].word0 = 0xDEADBEEFu;
  const S_VECTOR4 from{100.0f, 50.0f, 200.0f, 1.0f};
  const S_VECTOR4 to{400.0f, 700.0f, 600.0f, 1.0f};
  ASSERT_EQ(AddBattleLine(table_.get(), 7, from, to), 1);
  const BattleLineEntry& line = table_->entries[1];
  EXPECT_EQ(line.word0, 0u);
  EXPECT_EQ(line.flags, kBattleLineLaid);
  EXPECT_EQ(line.kind, 7);
  EXPECT_EQ(line.from.y, 50.0f);
  EXPECT_EQ(line.to.x, 400.0f);
  EXPECT_EQ(line.to.z, 600.0f);
  // The to point is set on the ground (an empty stage: 0), never kept at
  // the height it was given.
  EXPECT_EQ(line.to.y, 0.0f);
  // dx = 300 and dz = 400 give 500; the 650 between the two heights adds nothing.
  EXPECT_EQ(line.length, 500);
  ASSERT_EQ(table_->usedCount, 1);
  EXPECT_EQ(table_->used[0], 1);
}

TEST_F(BattleLinesTest, TheLengthIsTheTruncatedGroundDistanceInSixteenBits) {
  struct Case {
    S_VECTOR4 to;
    uint16_t length;
  };
  const Case cases[] = {
      {{3.0f, 9000.0f, 4.9f, 1.0f}, 5},          // 5.745: truncated, height ignored
      {{70000.0f, 0.0f, 0.0f, 1.0f}, 70000 - 65536},  // past 16 bits: the low bits
      {{0.0f, 0.0f, 0.0f, 1.0f}, 0},
  };
  for (const Case& c : cases) {
    // Without the reset the second case would land in entry 1 and fail the index check.
    ResetBattleLineTable(table_.get());
    const int32_t index = AddBattleLine(table_.get(), 1, S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}, c.to);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(table_->entries[index].length, c.length) << c.to.x;
  }
}

TEST_F(BattleLinesTest, OffTheStageTheToPointHasHeightZero) {
  const S_VECTOR4 to{-500.0f, 800.0f, 300.0f, 1.0f};
  const int32_t index = AddBattleLine(table_.get(), 2, S_VECTOR4{0.0f, 10.0f, 0.0f, 1.0f}, to);
  ASSERT_GE(index, 0);
  EXPECT_EQ(table_->entries[index].to.y, 0.0f);
  EXPECT_EQ(table_->entries[index].to.x, -500.0f);
}

TEST_F(BattleLinesTest, AFullTableLaysNothingAndAFullUsedListStillLaysTheLine) {
  const S_VECTOR4 a{0.0f, 0.0f, 0.0f, 1.0f};
  const S_VECTOR4 b{10.0f, 0.0f, 0.0f, 1.0f};
  for (int32_t i = 0; i < kBattleLineCount; ++i) ASSERT_EQ(AddBattleLine(table_.get(), 3, a, b), i);
  EXPECT_EQ(table_->usedCount, kBattleLineCount);
  EXPECT_EQ(FindFreeBattleLine(table_.get()), -1);
  EXPECT_EQ(AddBattleLine(table_.get(), 4, a, b), -1);
  EXPECT_EQ(table_->usedCount, kBattleLineCount);

  // An entry freed by the scene is laid again, though the list has no room.
  table_->entries[5].flags = 0;
  EXPECT_EQ(AddBattleLine(table_.get(), 9, a, b), 5);
  EXPECT_EQ(table_->entries[5].kind, 9);
  // The count stays at its limit, so laying entry 5 again wrote nothing past the end of the list.
  EXPECT_EQ(table_->usedCount, kBattleLineCount);
}

TEST_F(BattleLinesTest, TheUsedListKeepsToItsCapacity) {
  table_->usedCapacity = 2;
  const S_VECTOR4 a{0.0f, 0.0f, 0.0f, 1.0f};
  // The third line still gets entry 2; only its place in the list is dropped.
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(AddBattleLine(table_.get(), 1, a, a), i);
  EXPECT_EQ(table_->usedCount, 2);
  EXPECT_EQ(table_->used[1], 1);
}

TEST(BattleLinesNoTable, WithoutATableNothingIsLaid) {
  EXPECT_EQ(FindFreeBattleLine(nullptr), -1);
  EXPECT_EQ(AddBattleLine(nullptr, 1, S_VECTOR4{}, S_VECTOR4{}), -1);
  // Passes by returning: a null table is left alone.
  ResetBattleLineTable(nullptr);
}

}  // namespace
