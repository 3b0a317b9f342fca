/*
 * Builds demo cue files in memory, reads them with ReadDemoCueTables and checks which rows land in
 * which list. A test fills a DemoCueFileWriter, Read keeps the built bytes and passes them to the
 * reader, and the rows are allocated from the fixture's TestAllocator. The allocator has to be in
 * the tables before the first read. After each test the tables are released and the allocator must
 * have no live blocks, so reads that fail halfway are checked for leaks too.
 */
#include "game/event/demo/demo_cue_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_allocator.h"
#include "tools/data_writers/demo_tables_writer.h"

namespace {

using datawriters::DemoCueFileWriter;
using Row8 = std::array<int16_t, 8>;

class DemoCueTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { tables_->allocator = &allocator_; }
  // The release has to come before the count, since the rows of the last read are still allocated
  // when a test ends.
  void TearDown() override {
    ReleaseDemoCueTables(tables_.get());
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  bool Read(const DemoCueFileWriter& writer) { return Read(writer.Build()); }
  // An empty file is passed as a null pointer with size 0, which the reader must refuse.
  bool Read(std::vector<uint8_t> file) {
    file_ = std::move(file);
    return ReadDemoCueTables(file_.empty() ? nullptr : file_.data(), static_cast<uint32_t>(file_.size()),
                             tables_.get());
  }

  // Start frames of a link-cue list, in order.
  std::vector<int32_t> Starts(int32_t demo, int32_t list) const {
    std::vector<int32_t> starts;
    const DemoCueList& l = tables_->link[demo][list];
    for (int32_t r = 0; r < l.count; ++r) starts.push_back(l.rows[r].values[0]);
    return starts;
  }

  TestAllocator allocator_;
  std::unique_ptr<DemoCueTables> tables_ = std::make_unique<DemoCueTables>();
  std::vector<uint8_t> file_;
};

TEST_F(DemoCueTablesTest, ListsOfEveryKindAreWidenedAndPlaced) {
  DemoCueFileWriter writer;
  writer.heights[26] = {{10, 40, 3, -1}, {50, 60, -2, 7}};
  writer.further[0] = {{1, 2, 3, 4, 5, 6, 0xFFFF, 8}};
  writer.linkPairs[4] = {{9, 8, 7, 6, 5, 4, 3, 2}, {1, 1, 1, 1, 1, 1, 1, 1}};
  ASSERT_TRUE(Read(writer));

  const DemoCueList& heights = tables_->height[26];
  ASSERT_EQ(heights.count, 2);
  EXPECT_EQ(heights.head, 0);
  EXPECT_EQ(heights.rows[0].values[0], 10);
  EXPECT_EQ(heights.rows[0].values[3], -1) << "cast slots are sign-extended";
  EXPECT_EQ(heights.rows[1].values[2], -2);
  ASSERT_EQ(tables_->further[0].count, 1);
  // These words are unsigned, so 0xFFFF stays 65535, whereas the -1 in a height row stays -1 when
  // widened.
  EXPECT_EQ(tables_->further[0].rows[0].words[6], 0xFFFF);
  ASSERT_EQ(tables_->linkPairs[4].count, 2);
  EXPECT_EQ(tables_->linkPairs[4].rows[0].words[4], 5);
  // An item without rows gives count 0 and a null row pointer.
  EXPECT_EQ(tables_->height[0].count, 0);
  EXPECT_EQ(tables_->height[0].rows, nullptr);
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, kGameWorkTag.kind);
}

// Rows of an item of B by their markers; 5 stands for any other value.
std::vector<Row8> Marked(std::initializer_list<int16_t> markers) {
  // Each row's start frame is its position in the item, so the start frames found in a list tell
  // which rows went there.
  std::vector<Row8> rows;
  int16_t start = 0;
  for (int16_t marker : markers) rows.push_back({marker, start++, 99, -3, 4, 0, 0, 0});
  return rows;
}

TEST_F(DemoCueTablesTest, SegmentsOfTheLinkItemFillTheirLists) {
  struct Case {
    const char* name;
    std::vector<Row8> rows;
    // Start frames expected in lists 0..4.
    std::vector<int32_t> lists[5];
  };
  // A 0 opens a segment, -1 closes it and is not stored. Segments fill lists 2, 4, 3, 0 and 1 in
  // that order. In the first case rows 0 and 1 go to list 2 and row 3 to list 4. A close without
  // an opening row stores nothing but still uses up list 2, so the next segment lands in list 4.
  const Case cases[] = {
      {"two segments", Marked({0, 5, -1, 0, -1}), {{}, {}, {0, 1}, {}, {3}}},
      {"the later opening row wins", Marked({0, 0, 5, -1}), {{}, {}, {1, 2}, {}, {}}},
      {"a close without an opening row", Marked({5, -1, 0, 5, -1}), {{}, {}, {}, {}, {2, 3}}},
      {"a segment never closed", Marked({0, 5, -1, 0, 5}), {{}, {}, {0, 1}, {}, {}}},
      {"five segments in order, a sixth dropped",
       Marked({0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1}),
       {{6}, {8}, {0}, {4}, {2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoCueFileWriter writer;
    writer.links[7] = c.rows;
    ASSERT_TRUE(Read(writer));
    for (int32_t list = 0; list < 5; ++list) EXPECT_EQ(Starts(7, list), c.lists[list]) << "list " << list;
  }
  // The tables still hold the last case. The marker is dropped, so the word after the start frame,
  // 99, becomes value 1.
  const DemoCueRow& row = tables_->link[7][2].rows[0];
  EXPECT_EQ(row.values[1], 99);
  EXPECT_EQ(row.values[2], -3);
  EXPECT_EQ(row.values[3], 4);
}

TEST_F(DemoCueTablesTest, ReadingAgainGivesTheOldRowsBack) {
  DemoCueFileWriter writer;
  writer.heights[1] = {{1, 2, 3, 4}};
  writer.links[1] = Marked({0, -1});
  ASSERT_TRUE(Read(writer));
  const int32_t live = allocator_.LiveBlocks();
  ASSERT_TRUE(Read(writer));
  EXPECT_EQ(allocator_.LiveBlocks(), live);
}

TEST_F(DemoCueTablesTest, DamagedFilesFailAndKeepWhatCouldBeRead) {
  DemoCueFileWriter full;
  full.heights[0] = {{1, 2, 3, 4}};
  full.heights[26] = {{5, 6, 7, 8}};
  DemoCueFileWriter fewerItems = full;
  fewerItems.heights.resize(26);
  const std::vector<uint8_t> whole = full.Build();
  // Sub-file 0's first item pushed far past the file.
  std::vector<uint8_t> farItem = whole;
  // The word at byte 4 leads to the sub-file's item list, and the list's second word is the offset
  // of item 0.
  uint32_t list = 0;
  std::memcpy(&list, &farItem[4], 4);
  const uint32_t far = 0x7FFFFF00u;
  std::memcpy(&farItem[list + 4], &far, 4);

  EXPECT_FALSE(Read(std::vector<uint8_t>{}));
  EXPECT_FALSE(Read(std::vector<uint8_t>(whole.begin(), whole.begin() + 20)));
  EXPECT_EQ(tables_->height[0].count, 0);

  // Dropping item 26 fails the read, yet item 0 is still filled.
  EXPECT_FALSE(Read(fewerItems));
  EXPECT_EQ(tables_->height[0].count, 1);
  EXPECT_EQ(tables_->height[26].count, 0);

  // A bad first item does not stop the later ones, and the row that the previous read left in list
  // 0 is gone.
  EXPECT_FALSE(Read(farItem));
  EXPECT_EQ(tables_->height[0].count, 0);
  EXPECT_EQ(tables_->height[26].count, 1);
}

TEST_F(DemoCueTablesTest, RefusedRowsLeaveAnEmptyListAndFail) {
  DemoCueFileWriter writer;
  writer.heights[0] = {{1, 2, 3, 4}};
  writer.heights[1] = {{1, 2, 3, 4}};
  // The refusal hits the rows of list 0 only; list 1 is still read, though the result is false.
  allocator_.RefuseAllocation(1);
  EXPECT_FALSE(Read(writer));
  EXPECT_EQ(tables_->height[0].count, 0);
  EXPECT_EQ(tables_->height[0].rows, nullptr);
  EXPECT_EQ(tables_->height[1].count, 1);

  DemoCueTables noAllocator;
  EXPECT_FALSE(ReadDemoCueTables(file_.data(), static_cast<uint32_t>(file_.size()), &noAllocator));
}

}  // namespace
