// The swappable models' parse: the unpacked model's five sub-files handed
// in order to the stage model readers, the motion list's limits, the
// packed sub-file unpacked into a block of its own, and the loads that
// read nothing.

#include "game/stage/stage_swappable_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/scene/motion_data.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_services.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the fake readers saw and answer.
struct SwappableReaders {
  std::vector<int32_t> calls;  // sub-file numbers in call order
  int32_t failAt = -1;         // the reader that refuses
  uint32_t motions = 0;        // the motion list's count
  uint32_t handOut = 0;        // how many motions the stream really has
  TestAllocator* allocator = nullptr;
};
SwappableReaders g_readers;

bool Reader(int32_t n) {
  g_readers.calls.push_back(n);
  return g_readers.failAt != n;
}

hxgl::CMotionData2* TakeMotion(StageResourceListReader* reader, uint32_t* countWord) {
  if (g_readers.handOut == 0) return nullptr;
  --g_readers.handOut;
  const Bytes bytes = datawriters::BuildA2g(datawriters::SampleA2g());
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  *countWord = reader->count;
  return hxgl::CMotionData2::CreateFromStream(g_readers.allocator, &stream);
}

Bytes UnpackedModel(uint32_t subFiles) {
  datawriters::LinkDataContainerWriter writer(0);
  for (uint32_t i = 0; i < subFiles; ++i) writer.Add(Bytes(16, static_cast<uint8_t>(i)));
  return writer.Build();
}

class SwappableModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_, sizeof(arena_)));
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    g_readers = {};
    g_readers.allocator = &allocator_;
    services_->readStageModelData = [](const uint8_t*, uint32_t, StageModel*) { return Reader(0); };
    services_->readDynamicModel = [](const uint8_t*, uint32_t, StageModel*) { return Reader(1); };
    services_->readModelBody = [](const uint8_t*, uint32_t, StageModel*) { return Reader(2); };
    services_->readPartList = [](const uint8_t*, uint32_t, StageModel*) { return Reader(3); };
    services_->openMotionList = [](const uint8_t* data, uint32_t size, StageResourceListReader* reader) {
      if (!Reader(4)) return false;
      reader->stream.Open(data, size);
      reader->count = g_readers.motions;
      reader->takeResource = &TakeMotion;
      return true;
    };
  }
  void TearDown() override {
    ReleaseSwappableMotions(&record_);
    EXPECT_EQ(allocator_.GetUsedSize(), 0u) << "every motion released";
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_);
  }
  bool Parse(const Bytes& model) { return ParseSwappableModel(model.data(), static_cast<uint32_t>(model.size()), &record_); }

  alignas(16) static inline uint8_t arena_[1 << 20];
  uint32_t freeBefore_ = 0;
  SystemArena system_;
  TestAllocator allocator_;
  ScopedServices<&GetStageServices, &InstallStageServices> services_;
  StageModel record_;
};

TEST_F(SwappableModelTest, FiveSubFilesAreReadInOrderAndMarkTheRecordParsed) {
  g_readers.motions = g_readers.handOut = 3;
  record_.flags = kStageModelHasModel;
  ASSERT_TRUE(Parse(UnpackedModel(5)));
  EXPECT_EQ(g_readers.calls, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(record_.flags & kSwappableParsed, kSwappableParsed);
  EXPECT_EQ(record_.flags & kStageModelHasModel, 0u) << "the render state was reset first";
  ASSERT_EQ(record_.motionCount, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_NE(record_.motions[i].resource, nullptr);
    EXPECT_EQ(record_.motions[i].index, i);
    EXPECT_EQ(record_.motions[i].countWord, 3u);
  }
  // A second parse releases the first parse's motions (the allocator
  // check at the end shows none is left behind).
  g_readers.handOut = 3;
  ASSERT_TRUE(Parse(UnpackedModel(5)));
}

TEST_F(SwappableModelTest, AModelOfFourSubFilesIsRefusedBeforeAnyRead) {
  EXPECT_FALSE(Parse(UnpackedModel(4)));
  EXPECT_TRUE(g_readers.calls.empty());
  EXPECT_FALSE(ParseSwappableModel(nullptr, 0, &record_));
  EXPECT_EQ(record_.flags & kSwappableParsed, 0u);
}

// A record parsed before and parsed again with a refusing reader is no
// longer parsed: the failure is not mistaken for the earlier success.
TEST_F(SwappableModelTest, TheFirstRefusingReaderStopsTheParse) {
  ASSERT_TRUE(Parse(UnpackedModel(5)));
  ASSERT_EQ(record_.flags & kSwappableParsed, kSwappableParsed);
  g_readers.calls.clear();
  g_readers.failAt = 2;
  EXPECT_FALSE(Parse(UnpackedModel(5)));
  EXPECT_EQ(g_readers.calls, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(record_.flags & kSwappableParsed, 0u);
}

// Nine motions fit; ten are refused with the count left 0; a stream that
// runs dry fails the list and gives back what it handed out.
TEST_F(SwappableModelTest, TheMotionListHoldsAtMostNine) {
  struct Case {
    uint32_t count, handOut;
    bool ok;
  };
  const Case cases[] = {{9, 9, true}, {10, 10, false}, {4, 2, false}, {0, 0, true}};
  for (const Case& c : cases) {
    g_readers.motions = c.count;
    g_readers.handOut = c.handOut;
    EXPECT_EQ(Parse(UnpackedModel(5)), c.ok) << c.count;
    EXPECT_EQ(record_.motionCount, c.ok ? c.count : 0u) << c.count;
    if (!c.ok) {
      EXPECT_EQ(allocator_.GetUsedSize(), 0u) << c.count;
    }
    ReleaseSwappableMotions(&record_);
  }
}

TEST_F(SwappableModelTest, APackedSubFileIsUnpackedIntoABlockOfItsOwn) {
  const Bytes model = UnpackedModel(5);
  const Bytes packed = datawriters::BuildCompressedEntry(model, 0x8000);
  auto* block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(packed.size()), 16));
  ASSERT_NE(block, nullptr);
  std::copy(packed.begin(), packed.end(), block);
  uint32_t size = 0;
  uint8_t* unpacked = InflateToNewBlock(block, static_cast<uint32_t>(packed.size()), &size);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(Bytes(unpacked, unpacked + size), model);
  GetProgramHeap().heap.Free(unpacked);
  EXPECT_EQ(InflateToNewBlock(nullptr, 0, &size), nullptr);
  // A block that does not unpack is freed all the same.
  block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(16, 16));
  std::fill(block, block + 16, uint8_t{0xEE});
  EXPECT_EQ(InflateToNewBlock(block, 16, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(SwappableModelTest, LoadsOutsideTheListReadNothing) {
  StageModelTable table;
  std::vector<StageModel> records(kSwappableModelCount);
  table.models = records.data();
  table.capacity = kSwappableModelCount;
  EXPECT_FALSE(LoadSwappableModel(&table, 0)) << "no container";
  EXPECT_FALSE(LoadSwappableModel(&table, 6));
  EXPECT_FALSE(LoadSwappableModel(&table, -1));
  EXPECT_FALSE(LoadSwappableModel(nullptr, 0));
  EXPECT_FALSE(ReloadSwappableModel(0)) << "no active model set";
  EXPECT_TRUE(g_readers.calls.empty());
}

}  // namespace
