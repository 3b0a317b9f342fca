// The full-body IK work area over a program heap of the test's own: the
// definition table read from a written file, the rings and contexts built,
// a second set-up costing nothing more, a short heap leaving null poses,
// and the tear-down giving everything back (the IK library falls back to
// the system allocator).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/math/pose.h"
#include "engine/core/memory/program_heap.h"
#include "engine/physics/ik/fb_ik_allocator.h"
#include "game/actor/core/fb_ik_work_area.h"
#include "tools/data_writers/fb_ik_definition_writer.h"

namespace {

class FbIkWorkAreaTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 3 * 1024 * 1024;
  void SetUp() override {
    ASSERT_TRUE(Heap().Init(Arena(), kHeapBytes));
    area_ = std::make_unique<FbIkWorkArea>();
    baseline_ = Heap().GetFreeBytes();
  }
  void TearDown() override {
    TearDownFbIkWorkArea(area_.get());
    hxgl::SetFbIkAllocator(nullptr);
  }
  static CBlockHeap& Heap() { return GetProgramHeap().heap; }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }
  void Build(const std::vector<uint8_t>& file) {
    SetUpFbIkWorkAreaFromBytes(area_.get(), file.data(), static_cast<uint32_t>(file.size()));
  }

  std::unique_ptr<FbIkWorkArea> area_;
  uint32_t baseline_ = 0;
};

TEST_F(FbIkWorkAreaTest, SetUpReadsTheDefinitionsAndFillsEveryRing) {
  const datawriters::FbIkDefinitionRow row{1, 2, 3, 4, 5, 6, 7, 8, -9, 10, 11, 12};
  Build(datawriters::BuildFbIkDefinitionFile({{row, row}, {}, {row}}));
  ASSERT_NE(area_->definitions[0], nullptr);
  EXPECT_EQ(area_->definitionCounts[0], 2);
  EXPECT_EQ(area_->definitions[1], nullptr);
  EXPECT_EQ(area_->definitionCounts[2], 1);
  const FbIkDefinition& d = area_->definitions[0][1];
  EXPECT_EQ(d.a[0], 7.0f);
  EXPECT_EQ(d.a[2], -9.0f);
  EXPECT_EQ(d.b[0], 10.0f);
  EXPECT_EQ(d.nodes[0], 1);
  EXPECT_EQ(d.nodes[2], 3);
  EXPECT_EQ(d.c[2], 6.0f);
  EXPECT_NE(area_->countBuffer, nullptr);

  EXPECT_EQ(hxgl::GetFbIkAllocator(), &area_->main.allocator);
  EXPECT_EQ(area_->free15.count, 15u);
  int32_t first = -1;
  ASSERT_TRUE(area_->free8[1].Take(&first));
  EXPECT_EQ(first, 0);
  for (const auto& ring : area_->poses15) {
    ASSERT_EQ(ring.count, 15u);
    ASSERT_NE(ring.items[14], nullptr);
  }
  ASSERT_NE(area_->common.poses[1].items[1], nullptr);
  EXPECT_EQ(area_->common.nodes[21], 26);
  EXPECT_EQ(area_->common.work.size, 4608u);
  EXPECT_NE(area_->players[1].poses[9], nullptr);
  EXPECT_EQ(area_->players[0].settings[2], 11);
  EXPECT_EQ(area_->players[0].work.size, 11008u);

  // A second set-up releases the first's memory before taking its own.
  const uint32_t once = Heap().GetFreeBytes();
  Build(datawriters::BuildFbIkDefinitionFile({{row, row}, {}, {row}}));
  EXPECT_EQ(Heap().GetFreeBytes(), once);

  TearDownFbIkWorkArea(area_.get());
  EXPECT_EQ(Heap().GetFreeBytes(), baseline_);
  EXPECT_EQ(hxgl::GetFbIkAllocator(), nullptr);
  EXPECT_EQ(area_->registered, 0);
}

TEST_F(FbIkWorkAreaTest, BadDefinitionFilesGiveEmptyTables) {
  const datawriters::FbIkDefinitionRow row{};
  std::vector<uint8_t> cut = datawriters::BuildFbIkDefinitionFile({{row}, {row, row}});
  cut.resize(cut.size() - 2);  // the second entry runs past the end
  std::vector<uint8_t> many = datawriters::BuildFbIkDefinitionFile(std::vector<std::vector<datawriters::FbIkDefinitionRow>>(13));
  const std::vector<uint8_t> empty = datawriters::BuildFbIkDefinitionFile({});
  // One entry whose header points far past the end, one whose row count is
  // negative; the second entry of each is sound and still read.
  std::vector<uint8_t> far = datawriters::BuildFbIkDefinitionFile({{row}, {row}});
  far[4] = 0xF0;
  far[5] = far[6] = 0xFF;
  far[7] = 0x7F;
  std::vector<uint8_t> negative = datawriters::BuildFbIkDefinitionFile({{row}, {row}});
  const size_t firstEntry = 4 + 8 * 2;
  negative[firstEntry] = negative[firstEntry + 1] = 0xFF;
  struct Case {
    const char* name;
    const std::vector<uint8_t>* file;
    int32_t firstCount;
    int32_t secondCount;
  } cases[] = {{"cut", &cut, 1, 0},          {"thirteen entries", &many, 0, 0}, {"no entries", &empty, 0, 0},
               {"far offset", &far, 0, 1}, {"negative rows", &negative, 0, 1}};
  for (const Case& c : cases) {
    Build(*c.file);
    EXPECT_EQ(area_->definitionCounts[0], c.firstCount) << c.name;
    EXPECT_EQ(area_->definitions[0] != nullptr, c.firstCount != 0) << c.name;
    EXPECT_EQ(area_->definitionCounts[1], c.secondCount) << c.name;
    EXPECT_EQ(area_->definitions[1] != nullptr, c.secondCount != 0) << c.name;
    for (int32_t i = 2; i < kFbIkDefinitionTables; ++i) EXPECT_EQ(area_->definitions[i], nullptr) << c.name << i;
    EXPECT_NE(area_->countBuffer, nullptr) << c.name;
  }
  SetUpFbIkWorkAreaFromBytes(area_.get(), nullptr, 0);
  EXPECT_EQ(area_->definitionCounts[0], 0);
}

TEST_F(FbIkWorkAreaTest, AShortHeapLeavesEmptyAllocatorsAndNullPoses) {
  alignas(16) static uint8_t small[512 * 1024];
  ASSERT_TRUE(Heap().Init(small, sizeof small));
  const uint32_t smallBaseline = Heap().GetFreeBytes();
  Build(datawriters::BuildFbIkDefinitionFile({}));
  EXPECT_EQ(area_->main.block, nullptr);
  EXPECT_EQ(area_->poses8[0].items[0], nullptr);
  EXPECT_EQ(area_->work.size, 0u);
  // The smaller contexts still fit.
  EXPECT_NE(area_->common.poses[0].items[0], nullptr);
  EXPECT_NE(area_->players[0].poses[0], nullptr);
  TearDownFbIkWorkArea(area_.get());
  EXPECT_EQ(Heap().GetFreeBytes(), smallBaseline);
}

TEST(FbIkRingTake, AnEmptyRingYieldsNoneAndKeepsItsReadPosition) {
  FbIkRing<int32_t, 3> ring;
  int32_t out = 42;
  EXPECT_FALSE(ring.Take(&out));
  EXPECT_EQ(out, 42);
  EXPECT_EQ(ring.head, 0u);
  // Items come out in the order they went in, across the end of the storage.
  for (int32_t round = 0; round < 3; ++round) {
    ASSERT_TRUE(ring.Push(round * 10));
    ASSERT_TRUE(ring.Push(round * 10 + 1));
    ASSERT_TRUE(ring.Take(&out));
    EXPECT_EQ(out, round * 10);
    ASSERT_TRUE(ring.Take(&out));
    EXPECT_EQ(out, round * 10 + 1);
    const uint32_t head = ring.head;
    EXPECT_FALSE(ring.Take(&out));
    EXPECT_EQ(ring.head, head);
    EXPECT_EQ(ring.count, 0u);
  }
  // A full ring refuses the push and keeps its items.
  for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(ring.Push(i));
  EXPECT_FALSE(ring.Push(9));
  ASSERT_TRUE(ring.Take(&out));
  EXPECT_EQ(out, 0);
}

}  // namespace
