// The model-part records: copies are cut to their records.

#include "game/data/appearance/model_part_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ModelPartBlockTest, CopiesAreCutToTheRecordAndLeaveTheNeighbours) {
  auto block = std::make_unique<ModelPartBlock>();
  *block = ModelPartBlock{};
  const std::vector<uint8_t> record(200, 0x11);
  const std::vector<uint8_t> body(22, 0x22);
  ASSERT_TRUE(CopyModelPartData(5, record, body, block.get()));
  EXPECT_EQ(block->records[5][kModelPartRecordBytes - 1], 0x11);
  EXPECT_EQ(block->records[6][0], 0);
  // The body starts four bytes in and ends with its record: a 22-byte
  // source does not reach into the next model's record.
  EXPECT_EQ(block->bodies[5][3], 0);
  EXPECT_EQ(block->bodies[5][4], 0x22);
  EXPECT_EQ(block->bodies[5][kModelPartBodyBytes - 1], 0x22);
  EXPECT_EQ(block->bodies[6][0], 0);
  EXPECT_EQ(block->bodies[6][3], 0);
}

TEST(ModelPartBlockTest, ShortSourcesAndNumbersOutsideTheBlock) {
  auto block = std::make_unique<ModelPartBlock>();
  *block = ModelPartBlock{};
  const std::vector<uint8_t> shortRecord = {1, 2};
  ASSERT_TRUE(CopyModelPartData(kModelPartRecordCount - 1, shortRecord, {}, block.get()));
  EXPECT_EQ(block->records[kModelPartRecordCount - 1][1], 2);
  EXPECT_EQ(block->records[kModelPartRecordCount - 1][2], 0);
  struct Case {
    int32_t n;
    ModelPartBlock* block;
  };
  const Case refused[] = {{-1, block.get()}, {kModelPartRecordCount, block.get()}, {0, nullptr}};
  for (const Case& c : refused) EXPECT_FALSE(CopyModelPartData(c.n, shortRecord, shortRecord, c.block)) << c.n;
  EXPECT_EQ(block->records[0][0], 0);
}

}  // namespace
