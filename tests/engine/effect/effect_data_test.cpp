/*
 * Loads effect files built in memory by the data writers and checks what the loader keeps and what
 * it refuses. The builder gives the bytes and a layout of offsets; the refusal test patches a
 * field at such an offset, cuts the bytes short or rebuilds a changed file, then expects one
 * specific fault id and no live blocks. The last test follows the links of a set block by hand.
 */
#include "engine/effect/effect_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/xf1g_writer.h"

namespace hxgl {
namespace {

datawriters::Xf1gFile DataTestTwoGroupFile() {
  datawriters::Xf1gFile file = test::EffectFileOf({2, 1});
  file.groups[1].startDelay = 0.25f;
  return file;
}

class EffectDataTest : public ::testing::Test {
 protected:
  CEffectData* Load(const std::vector<uint8_t>& bytes, XF1G_FAULT_ID* fault = nullptr) {
    return test::LoadEffectBytes(bytes, &allocator_, fault);
  }
  TestAllocator allocator_;
};

TEST_F(EffectDataTest, LoadsTheImageWhole) {
  datawriters::Xf1gLayout layout;
  const std::vector<uint8_t> bytes = datawriters::BuildXf1g(DataTestTwoGroupFile(), &layout);
  // Preset to a fault, so a successful load has to write XF1G_OK itself.
  XF1G_FAULT_ID fault = XF1G_NO_MEMORY;
  CEffectData* data = Load(bytes, &fault);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(fault, XF1G_OK);
  EXPECT_EQ(CEffectData::GetGroupCount(data), 2u);
  EXPECT_EQ(data->GetImageSize(), bytes.size());
  EXPECT_EQ(std::memcmp(data->GetImage(), bytes.data(), bytes.size()), 0);
  EXPECT_EQ(data->GetGroupRecord(1), data->GetImage() + layout.groups[1]);
  EXPECT_EQ(data->GetGroupRecord(2), nullptr);
  EXPECT_EQ(data->GetRefCount(), 1);
  // The whole load makes a single allocation from this allocator.
  ASSERT_EQ(allocator_.Tags().size(), 1u);
  EXPECT_EQ(allocator_.Tags()[0].kind, 9u);
  data->Release();
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(CEffectData::GetGroupCount(nullptr), 0u);
}

TEST_F(EffectDataTest, NoGroupsLoads) {
  CEffectData* data = Load(datawriters::BuildXf1g({}));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(CEffectData::GetGroupCount(data), 0u);
  data->Release();
}

// Each broken file is refused for its own reason and leaves nothing behind.
TEST_F(EffectDataTest, RefusesBrokenFiles) {
  datawriters::Xf1gLayout layout;
  const datawriters::Xf1gFile good = DataTestTwoGroupFile();
  const std::vector<uint8_t> base = datawriters::BuildXf1g(good, &layout);
  const uint32_t lastSet = layout.sets.back();
  // Takes the bytes by value, so a case patches its own copy and base stays valid.
  const auto put = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    datawriters::PutLe(&bytes, at, value, 4);
    return bytes;
  };
  datawriters::Xf1gFile withList = good;
  withList.groups[0].emitters[0].set.nodes.push_back({std::vector<uint8_t>(16, 0), {}});
  withList.groups[0].emitters[0].set.lists[3] = {0};
  datawriters::Xf1gLayout listLayout;
  const std::vector<uint8_t> listed = datawriters::BuildXf1g(withList, &listLayout);
  const uint32_t listSet = listLayout.sets[0];
  datawriters::Xf1gFile shortGroup = withList;
  // The 16-byte node moves from list 3 to list 2 here, and to list 0 in shortEmitter. The record
  // read through either list is longer than the node and runs past the end of the block.
  shortGroup.groups[0].emitters[0].set.lists[3].clear();
  datawriters::Xf1gFile shortEmitter = withList;
  shortEmitter.groups[0].emitters[0].set.lists[3].clear();
  shortEmitter.groups[0].emitters[0].set.lists[0] = {0};
  shortGroup.groups[0].emitters[0].set.lists[2] = {0};

  datawriters::Xf1gFile v5201 = good;
  v5201.version = {'5', '2', '0', '1'};
  datawriters::Xf1gFile v5199 = good;
  v5199.version = {'5', '1', '9', '9'};
  std::vector<uint8_t> badMagic = base;
  badMagic[3] = 'H';
  std::vector<uint8_t> announced100 = put(base, 8, 100);
  announced100.resize(99);
  // Twenty bytes are a complete header, so it is the announced total of 19 that gets refused, not
  // the length.
  const std::vector<uint8_t> headerOnly19 = put(std::vector<uint8_t>(base.begin(), base.begin() + 20), 8, 19);

  // Several values sit just past a limit. A group count of 0x40000000 times four is 0x100000000,
  // which wraps to 0 in 32 bits and would pass a check made on the wrapped product. The last set
  // runs to the end of the file, so its size plus 4 ends four bytes outside. The element link at
  // offset 72 counts from its own position, so -100 leads to 72 - 100 = -28, before the block.
  const struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    XF1G_FAULT_ID fault;
  } cases[] = {
      {"version 5201", datawriters::BuildXf1g(v5201), XF1G_BAD_VERSION},
      {"version 5199", datawriters::BuildXf1g(v5199), XF1G_BAD_VERSION},
      {"magic", badMagic, XF1G_BAD_MAGIC},
      {"short header", std::vector<uint8_t>(base.begin(), base.begin() + 19), XF1G_SHORT_HEADER},
      {"100 announced, 99 delivered", announced100, XF1G_SHORT_DATA},
      {"total below the header", headerOnly19, XF1G_BAD_TOTAL_SIZE},
      {"total 0xFFFFFFFF", put(base, 8, 0xFFFFFFFFu), XF1G_BAD_TOTAL_SIZE},
      {"group count past the file", put(base, 16, 0x40000000u), XF1G_BAD_GROUP_TABLE},
      {"group entry past the file", put(base, 24, static_cast<uint32_t>(base.size()) - 83), XF1G_BAD_GROUP},
      {"emitter count past the file", put(base, layout.groups[1] + 80, 2), XF1G_BAD_EMITTER},
      {"set size past the file", put(base, lastSet, static_cast<uint32_t>(base.size() - lastSet) + 4),
       XF1G_BAD_SET_SIZE},
      {"set size below its header", put(base, lastSet, 71), XF1G_BAD_SET_SIZE},
      {"list table past its block", put(listed, listSet + 36, 0x1000), XF1G_BAD_LIST_LINK},
      {"list table link 0", put(listed, listSet + 36, 0), XF1G_BAD_LIST_LINK},
      {"element link before its block", put(listed, listSet + 72, static_cast<uint32_t>(-100)),
       XF1G_BAD_LIST_LINK},
      {"element link past its block", put(listed, listSet + 72, 0x400), XF1G_BAD_LIST_LINK},
      {"a particle group past its block", datawriters::BuildXf1g(shortGroup), XF1G_BAD_GROUP_RECORD},
      {"a particle emitter past its block", datawriters::BuildXf1g(shortEmitter), XF1G_BAD_EMITTER_RECORD},
      {"a warm-up of 3,601 fixed steps", put(base, lastSet + 64, 3601), XF1G_BAD_WARM_UP},
      {"a warm-up of 0xFFFFFFFF fixed steps", put(base, lastSet + 64, 0xFFFFFFFFu), XF1G_BAD_WARM_UP},
  };
  for (const Case& c : cases) {
    XF1G_FAULT_ID fault = XF1G_OK;
    const size_t allocationsBefore = allocator_.Tags().size();
    EXPECT_EQ(Load(c.bytes, &fault), nullptr) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << c.name;
    // Relies on the order of the fault ids: those up to XF1G_BAD_TOTAL_SIZE are found before
    // memory is requested, so a total of 0xFFFFFFFF never reaches the allocator.
    if (c.fault <= XF1G_BAD_TOTAL_SIZE) {
      EXPECT_EQ(allocator_.Tags().size(), allocationsBefore) << c.name << ": nothing is allocated";
    }
  }
  // The unpatched file passes, so the refusals above come from the changes made to it.
  EXPECT_EQ(CEffectData::CheckImage(base.data(), static_cast<uint32_t>(base.size())), XF1G_OK);
  // 3600 is the highest warm-up accepted, since 3601 is refused above.
  const std::vector<uint8_t> minute = put(base, lastSet + 64, 3600);
  EXPECT_EQ(CEffectData::CheckImage(minute.data(), static_cast<uint32_t>(minute.size())), XF1G_OK);
  allocator_.RefuseAllocation(1);
  XF1G_FAULT_ID fault = XF1G_OK;
  EXPECT_EQ(Load(base, &fault), nullptr);
  EXPECT_EQ(fault, XF1G_NO_MEMORY);
  EXPECT_EQ(CEffectData::CreateFromStream(nullptr, &allocator_, &fault), nullptr);
}

// The writer's links land where the reader resolves them.
TEST_F(EffectDataTest, WriterLinksResolveInsideTheSetBlock) {
  datawriters::Xf1gSet set;
  set.nodes.push_back({std::vector<uint8_t>(8, 0xAA), {}});
  // Node 1 gets a link at its byte 4 to byte 2 of node 0, and list 1 names node 1 before node 0.
  set.nodes.push_back({std::vector<uint8_t>(12, 0), {{4, 0, 2}}});
  set.lists[1] = {1, 0};
  const std::vector<uint8_t> block = datawriters::BuildXf1gSet(set);
  uint32_t size = 0;
  std::memcpy(&size, block.data(), 4);
  EXPECT_EQ(size, block.size());
  int32_t table = 0;
  std::memcpy(&table, block.data() + 28, 4);
  // A link is a signed distance from its own position, not from the start of the block. The field
  // at 28 therefore leads to 28 + table, and the second entry, itself at tableAt + 4, leads to
  // tableAt + 4 + second.
  const uint32_t tableAt = 28 + table;
  int32_t first = 0;
  std::memcpy(&first, block.data() + tableAt, 4);
  const uint32_t node1 = tableAt + first;
  int32_t inner = 0;
  std::memcpy(&inner, block.data() + node1 + 4, 4);
  int32_t second = 0;
  std::memcpy(&second, block.data() + tableAt + 4, 4);
  // Two routes must meet at one byte: the link inside node 1, and the table's second entry to node
  // 0 plus 2.
  EXPECT_EQ(node1 + 4 + inner, tableAt + 4 + second + 2);
  EXPECT_EQ(block[tableAt + 4 + second], 0xAA);
}

}  // namespace
}  // namespace hxgl
