// XL table sets on the program heap: construction and release.

#include "game/data/tables/xl_table_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/scoped_program_heap.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

class XLTableSetTest : public testing::Test {
 protected:
  static constexpr uint32_t kArenaSize = 1 << 20;
  void SetUp() override { ASSERT_TRUE(heap_.ok()); }

  // A copy of `image` in a program-heap block, as a loader leaves it.
  static uint8_t* Load(const std::vector<uint8_t>& image) {
    auto* block = static_cast<uint8_t*>(
        GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(image.size()), 16));
    if (block != nullptr) std::memcpy(block, image.data(), image.size());
    return block;
  }

  ScopedProgramHeap heap_{kArenaSize};
};

TEST_F(XLTableSetTest, StartsEmptyAndReleaseReturnsEveryBlock) {
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t before = heap.GetFreeBytes();
  XLTableSet<3>* set = XLTableSet<3>::Create();
  ASSERT_NE(set, nullptr);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set->data[i], nullptr);
    EXPECT_EQ(set->tables[i].GetImage(), nullptr);
    EXPECT_EQ(set->attached[i], 0);
  }

  const std::vector<uint8_t> image =
      datawriters::XLTableWriter({1}).AddRow({42}).Build();
  const uint32_t size = static_cast<uint32_t>(image.size());
  // Slot 0 loaded and flagged; slot 2 attached with its flag clear, as a
  // table marked unloaded before its replacement came in.
  set->data[0] = Load(image);
  ASSERT_TRUE(set->tables[0].Attach(set->data[0], size));
  set->attached[0] = 1;
  set->data[2] = Load(image);
  ASSERT_TRUE(set->tables[2].Attach(set->data[2], size));
  EXPECT_EQ(set->tables[2].GetInt32(0, 0), 42);

  set->Release();
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set->data[i], nullptr);
    EXPECT_EQ(set->tables[i].GetImage(), nullptr) << i;
    EXPECT_EQ(set->attached[i], 0);
    EXPECT_EQ(set->tables[i].GetInt32(0, 0), 0);
  }
  set->Release();  // nothing left to give back
  XLTableSet<3>::Destroy(set);
  EXPECT_EQ(heap.GetFreeBytes(), before);
  EXPECT_TRUE(heap.Verify());
}

TEST_F(XLTableSetTest, NoSetWhenTheHeapIsFull) {
  while (GetProgramHeap().heap.AllocAligned(4096, 16) != nullptr) {
  }
  EXPECT_EQ(XLTableSet<50>::Create(), nullptr);
}

}  // namespace
