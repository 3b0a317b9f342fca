// The set loading's model set step: the texture list into the set's
// texture context and entries (refused at 1,024 textures), the model set
// file's model data into the model lists, and the texture pool made after
// them.

#include "game/stage/stage_model_set_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/stage_model_files_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// A texture list of `count` 4 x 4 textures.
Bytes TextureList(uint32_t count) {
  datawriters::Gt1gWriter writer("0600");
  for (uint32_t i = 0; i < count; ++i) {
    datawriters::Gt1gTexture texture;
    texture.log2Width = texture.log2Height = 2;
    writer.Add(texture);
  }
  return writer.Build();
}

// The contexts the fake texture service makes: three slots each, aimed at
// three slot records of the test's, from a counting allocator.
TestAllocator* g_contexts = nullptr;
hxgl::S_DX9_GD_TEX_SLOT g_slots[3];
int32_t g_contextCalls = 0;

hxgl::CDX9TexContext* MakeContext(const void*, uint32_t) {
  ++g_contextCalls;
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(g_contexts, 3);
  for (uint32_t i = 0; context != nullptr && i < 3; ++i) context->SetSlot(i, &g_slots[i]);
  return context;
}

class StageModelSetLoadTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_, sizeof(arena_)));
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    ASSERT_TRUE(PrepareStageModelSet(&set_));
    g_contexts = &contexts_;
    g_contextCalls = 0;
    services_->createFilteredTexContext = &MakeContext;
  }
  void TearDown() override {
    ReleaseStageModelSet(&set_);
    EXPECT_EQ(contexts_.LiveBlocks(), 0) << "every context given back";
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_);
    g_contexts = nullptr;
    GfxDeviceTest::TearDown();
  }
  bool LoadList(const Bytes& image) {
    return LoadStageTextureListImage(&set_, image.data(), static_cast<uint32_t>(image.size()));
  }
  bool LoadData(const Bytes& image) {
    return LoadStageModelDataImage(&set_, image.data(), static_cast<uint32_t>(image.size()));
  }

  alignas(16) static inline uint8_t arena_[8 << 20];
  uint32_t freeBefore_ = 0;
  TestAllocator contexts_;
  ScopedStageServices services_;
  StageModelSet set_;
};

TEST_F(StageModelSetLoadTest, TheTextureListBecomesTheSetsContextAndEntries) {
  ASSERT_TRUE(LoadList(TextureList(2)));
  ASSERT_NE(set_.textureContext, nullptr);
  ASSERT_EQ(set_.textureCount, 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(set_.textures[i].texture, &g_slots[i]) << i;
    EXPECT_EQ(set_.textures[i].index, i);
  }
  // A second list gives the first one's context back.
  ASSERT_TRUE(LoadList(TextureList(1)));
  EXPECT_EQ(contexts_.LiveBlocks(), 1);
  EXPECT_EQ(set_.textureCount, 1);
  // The context has fewer slots than the image textures: only its slots
  // become entries.
  ASSERT_TRUE(LoadList(TextureList(5)));
  EXPECT_EQ(set_.textureCount, 3);
}

TEST_F(StageModelSetLoadTest, ATextureListOf1024TexturesIsRefused) {
  Bytes image = TextureList(1);
  for (uint32_t count : {1024u, 0xFFFFFFFFu}) {
    std::memcpy(image.data() + 16, &count, sizeof(count));
    EXPECT_FALSE(LoadList(image)) << count;
  }
  EXPECT_EQ(g_contextCalls, 0) << "refused before any texture is made";
  EXPECT_EQ(set_.textureContext, nullptr);
  const uint32_t most = 1023;
  std::memcpy(image.data() + 16, &most, sizeof(most));
  EXPECT_TRUE(LoadList(image));
  EXPECT_EQ(g_contextCalls, 1);
}

// Without the shell's texture service no context is made: the list stays
// empty and the load goes on.
TEST_F(StageModelSetLoadTest, WithoutATextureServiceTheListStaysEmpty) {
  ASSERT_TRUE(LoadList(TextureList(2)));
  services_->createFilteredTexContext = [](const void*, uint32_t) -> hxgl::CDX9TexContext* { return nullptr; };
  ASSERT_TRUE(LoadList(TextureList(2)));
  EXPECT_EQ(set_.textureContext, nullptr);
  EXPECT_EQ(set_.textureCount, 0);
  EXPECT_EQ(set_.textures, nullptr);
  EXPECT_EQ(contexts_.LiveBlocks(), 0) << "the earlier list's context went back";
  EXPECT_FALSE(LoadStageTextureListImage(&set_, nullptr, 0));
}

TEST_F(StageModelSetLoadTest, TheModelDataIsTheFirstOfTwoSubFiles) {
  const Bytes model = datawriters::BuildM1g(datawriters::SampleM1g());
  const Bytes lists = datawriters::BuildStageModelLists({datawriters::BuildStageModelList({model, model})});
  ASSERT_TRUE(LoadData(datawriters::LinkDataContainerWriter(0).Add(lists).Add(Bytes{1, 2, 3, 4}).Build()));
  EXPECT_EQ(set_.modelCount, 2);
  EXPECT_EQ(set_.listCounts[0], 2);
  // One sub-file, an empty model data sub-file, or no container at all.
  const struct {
    const char* name;
    Bytes image;
  } refused[] = {
      {"one sub-file", datawriters::LinkDataContainerWriter(0).Add(lists).Build()},
      {"empty model data", datawriters::LinkDataContainerWriter(0).Add(Bytes{}).Add(Bytes{1}).Build()},
      {"not a container", Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : refused) EXPECT_FALSE(LoadData(c.image)) << c.name;
  EXPECT_FALSE(LoadStageModelDataImage(&set_, nullptr, 0));
}

}  // namespace
