/*
 * Drives the table of counted ids through its free functions and checks the result both through
 * the getters and directly in the lists. Adding an id raises the count of the entry that holds it
 * or fills a free entry, and releasing lowers the count until the entry is free again. The pose
 * getters find a block by list and id, so the checks depend on which entry an id landed in.
 */
#include "game/data/appearance/counted_id_table.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

class CountedIdTableTest : public ::testing::Test {
 protected:
  // Puts each entry back to its default value, so the first id a test adds to a list lands in
  // entry 0 and the next in entry 1.
  void SetUp() override {
    for (auto& list : table_->lists) {
      for (CountedIdEntry& entry : list) entry = CountedIdEntry{};
    }
  }
  CountedIdTable* table_ = GetCountedIdTable();
};

TEST_F(CountedIdTableTest, AddsCountReleasesAndRefusesAFullList) {
  EXPECT_FALSE(AddCountedId(5, table_, 3));
  EXPECT_FALSE(IsCountedIdFlagged(3, table_, 5));
  EXPECT_FALSE(IsCountedIdFlagged(-1, table_, 5));
  EXPECT_EQ(GetCountedIdPose(3, table_, 5), nullptr);

  // Id 100 + n goes into entry n, which is why id 105 is looked up at index 5 below.
  for (int32_t id = 0; id < kCountedIdEntries; ++id) EXPECT_TRUE(AddCountedId(100 + id, table_, 1)) << id;
  EXPECT_FALSE(AddCountedId(999, table_, 1));     // full
  EXPECT_TRUE(AddCountedId(105, table_, 1));      // held: one more count
  EXPECT_EQ(table_->lists[1][5].count, 2);
  EXPECT_FALSE(IsCountedIdFlagged(0, table_, 105));  // another list

  // Id 105 was added twice, so this release takes its count from 2 to 1 and the id stays held. The
  // second one frees the entry and sets its id to -1.
  ReleaseCountedId(105, table_, 1);
  EXPECT_TRUE(IsCountedIdFlagged(1, table_, 105));
  ReleaseCountedId(105, table_, 1);
  EXPECT_FALSE(IsCountedIdFlagged(1, table_, 105));
  EXPECT_EQ(table_->lists[1][5].id, -1);
  // The freed entry takes the next id, with a reset pose.
  table_->lists[1][5].pose.scale[3][0] = 7.0f;
  table_->lists[1][5].pose.moved[3] = 1;
  EXPECT_TRUE(AddCountedId(999, table_, 1));
  EXPECT_EQ(table_->lists[1][5].id, 999);
  EXPECT_EQ(table_->lists[1][5].pose.scale[3][0], 1.0f);
  EXPECT_EQ(table_->lists[1][5].pose.scale[3][3], 0.0f);
  EXPECT_EQ(table_->lists[1][5].pose.moved[3], 0);
  EXPECT_EQ(GetCountedIdPose(1, table_, 999), &table_->lists[1][5].pose);
  // An uncached id reads the list's first block.
  EXPECT_EQ(GetCountedIdPose(1, table_, 4242), &table_->lists[1][0].pose);
  ReleaseCountedId(4242, table_, 1);  // nothing held: nothing happens
}

TEST_F(CountedIdTableTest, AHorseEntryResetsOnlyTheHorseBones) {
  // Marks bones 45 and 50 of an entry that is still free. The add resets 45 and leaves 50 as it
  // was, so values past the horse bones must not be taken for defaults.
  table_->lists[2][0].pose.scale[50][0] = 3.0f;
  table_->lists[2][0].pose.scale[45][0] = 3.0f;
  ASSERT_TRUE(AddCountedId(12, table_, 2));
  EXPECT_EQ(table_->lists[2][0].pose.scale[45][0], 1.0f);
  EXPECT_EQ(table_->lists[2][0].pose.scale[50][0], 3.0f);
}

TEST_F(CountedIdTableTest, TheArrayAccessorsReadTheIdsBlockOrTheFirstOne) {
  ASSERT_TRUE(AddCountedId(3, table_, 0));
  // Id 8 must not be in entry 0, or its block and the fallback block would be the same one.
  ASSERT_TRUE(AddCountedId(8, table_, 0));
  const CharaPoseBlock& cached = table_->lists[0][1].pose;  // id 8
  const CharaPoseBlock& first = table_->lists[0][0].pose;
  struct Expect {
    int32_t id;
    const CharaPoseBlock* block;
  };
  for (const Expect& e : {Expect{8, &cached}, Expect{77, &first}}) {
    // Compares addresses, not contents: the accessor has to return the array inside the block
    // itself.
    EXPECT_EQ(GetCountedIdSlot(0, table_, e.id), e.block->scale) << e.id;
    EXPECT_EQ(GetCountedIdOffsets(0, table_, e.id), e.block->offset) << e.id;
    EXPECT_EQ(GetCountedIdAngles(0, table_, e.id), e.block->angles) << e.id;
    EXPECT_EQ(GetCountedIdRotations(0, table_, e.id), e.block->rotation) << e.id;
    EXPECT_EQ(GetCountedIdMovedFlags(0, table_, e.id), e.block->moved) << e.id;
    EXPECT_EQ(GetCountedIdTurnedFlags(0, table_, e.id), e.block->turned) << e.id;
  }
  // Without a table, or for a list outside 0..2, there is nothing to read.
  for (auto [list, table] : {std::pair<int32_t, CountedIdTable*>{0, nullptr}, {3, table_}, {-1, table_}}) {
    EXPECT_EQ(GetCountedIdPose(list, table, 8), nullptr) << list;
    EXPECT_EQ(GetCountedIdSlot(list, table, 8), nullptr) << list;
    EXPECT_EQ(GetCountedIdOffsets(list, table, 8), nullptr) << list;
    EXPECT_EQ(GetCountedIdAngles(list, table, 8), nullptr) << list;
    EXPECT_EQ(GetCountedIdRotations(list, table, 8), nullptr) << list;
    EXPECT_EQ(GetCountedIdMovedFlags(list, table, 8), nullptr) << list;
    EXPECT_EQ(GetCountedIdTurnedFlags(list, table, 8), nullptr) << list;
  }
  // The other operations hold nothing for a null table.
  EXPECT_FALSE(AddCountedId(8, nullptr, 0));
  EXPECT_FALSE(IsCountedIdFlagged(0, nullptr, 8));
  ReleaseCountedId(8, nullptr, 0);
  ResetCharaPoseBlock(nullptr, kCharaPoseBones);
  EXPECT_TRUE(IsCountedIdFlagged(0, table_, 8));
}

}  // namespace
