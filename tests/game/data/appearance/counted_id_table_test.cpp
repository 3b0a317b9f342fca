#include "game/data/appearance/counted_id_table.h"

#include <gtest/gtest.h>

namespace {

class CountedIdTableTest : public ::testing::Test {
 protected:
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

  for (int32_t id = 0; id < kCountedIdEntries; ++id) EXPECT_TRUE(AddCountedId(100 + id, table_, 1)) << id;
  EXPECT_FALSE(AddCountedId(999, table_, 1));     // full
  EXPECT_TRUE(AddCountedId(105, table_, 1));      // held: one more count
  EXPECT_EQ(table_->lists[1][5].count, 2);
  EXPECT_FALSE(IsCountedIdFlagged(0, table_, 105));  // another list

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
  table_->lists[2][0].pose.scale[50][0] = 3.0f;
  table_->lists[2][0].pose.scale[45][0] = 3.0f;
  ASSERT_TRUE(AddCountedId(12, table_, 2));
  EXPECT_EQ(table_->lists[2][0].pose.scale[45][0], 1.0f);
  EXPECT_EQ(table_->lists[2][0].pose.scale[50][0], 3.0f);
}

}  // namespace
