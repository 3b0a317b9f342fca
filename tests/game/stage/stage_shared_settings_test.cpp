// The shared stage settings: the sky record the layout asks for, the
// water's two textures and the texture context made through the stage's
// texture service, the feature bits from the layout header, and the
// refusals of damaged files; a second load gives back what the first made.
// Then the environment parameter file's header.

#include "game/stage/stage_shared_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "game/stage/stage_environment.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_water_surface.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using ScopedStageServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// Texture contexts from the test allocator, one per image whose first
// byte is not 0xBD; how many were asked for.
TestAllocator* g_contextAllocator = nullptr;
int32_t g_contextsAsked = 0;

// Loads shared settings files into settings_, which stands as set 0 of a small stage built by the
// layout fixture. The loader takes its choices from that stage's layout header, so tests set
// header words before they call Load. Textures come from the service installed in SetUp and are
// counted by contexts_, which lets a test tell what is held after a load, a reload or a refusal.
class StageSharedSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_contextAllocator = &contexts_;
    g_contextsAsked = 0;
    // The maker captures nothing, so it reaches the fixture's allocator through the global, which
    // has to be set before the first load.
    services_->createFilteredTexContext = [](const void* data, uint32_t size) -> hxgl::CDX9TexContext* {
      ++g_contextsAsked;
      // The size is tested first, so an empty image is refused without reading its first byte.
      // Images that start with 0xBD play the texture that cannot be made.
      if (size == 0 || static_cast<const uint8_t*>(data)[0] == 0xBD) return nullptr;
      return hxgl::CDX9TexContext::Create(g_contextAllocator, 1);
    };
    ASSERT_TRUE(stage_.Make(2, 2, 5));
    stage_.root.sets[0].settings = &settings_;
    // Loading into settings that were never prepared is refused, so this has to come before any
    // Load.
    ASSERT_TRUE(PrepareStageSettings(&settings_));
  }
  // The release has to precede the count: contexts still held by settings_ would otherwise be
  // reported as leaks.
  void TearDown() override {
    ReleaseStageSettings(&settings_);
    EXPECT_EQ(contexts_.LiveBlocks(), 0) << "every texture context given back";
    g_contextAllocator = nullptr;
  }
  void SetHeaderWord(uint32_t offset, uint16_t value) { std::memcpy(stage_.layout.header + offset, &value, 2); }
  // The parts hold only filler bytes; what the tests vary is their number, and 8 and 10 are both
  // refused.
  static std::vector<uint8_t> Sky(uint32_t parts) {
    datawriters::LinkDataContainerWriter sky(0);
    for (uint32_t i = 0; i < parts; ++i) sky.Add({1, 2, 3});
    return sky.Build();
  }
  static std::vector<uint8_t> Water(std::vector<uint8_t> first, std::vector<uint8_t> second) {
    return datawriters::LinkDataContainerWriter(0).Add(std::move(first)).Add(std::move(second)).Build();
  }
  // The order is fixed: sub-file 0 is the sky, 1 the water pair and 2 the image for the texture
  // context.
  static std::vector<uint8_t> File(const std::vector<uint8_t>& sky, const std::vector<uint8_t>& water,
                                   const std::vector<uint8_t>& context) {
    return datawriters::LinkDataContainerWriter(0).Add(sky).Add(water).Add(context).Build();
  }
  // An empty vector is passed as null with size 0, so the empty case also covers a null image.
  bool Load(const std::vector<uint8_t>& image) {
    return LoadSharedStageSettingsImage(&settings_, image.empty() ? nullptr : image.data(),
                                        static_cast<uint32_t>(image.size()));
  }

  ScopedStageServices services_;
  TestAllocator contexts_;
  StageLayoutFixture stage_;
  StageSettings settings_;
};

TEST_F(StageSharedSettingsTest, AGoodFileGivesTheSkyTheWaterTexturesTheContextAndTheFeatureBits) {
  // The word at byte 28 asks for the sky and goes with flag 0x20; setting it back to 0 below
  // removes both.
  SetHeaderWord(28, 1);
  SetHeaderWord(40, 1);
  // Any value other than zero counts, not just 1.
  SetHeaderWord(36, 7);
  settings_.flagWord = 0x80 | 0x800;  // 0x80 goes with its zero word; 0x800 is not a header bit
  ASSERT_TRUE(Load(File(Sky(kStageSkyParts), Water({1}, {2}), {3})));
  ASSERT_NE(settings_.sky, nullptr);
  ASSERT_NE(settings_.waterPair, nullptr);
  EXPECT_NE(settings_.waterPair->textures[0], nullptr);
  EXPECT_NE(settings_.waterPair->textures[1], nullptr);
  EXPECT_NE(settings_.textureContext, nullptr);
  // Traced: the word starts as 0x880, loses 0x80, keeps 0x800 and gains 0x20, 0x40 and 0x400,
  // which gives 0xC60.
  EXPECT_EQ(settings_.flagWord, 0x20u | 0x40u | 0x400u | 0x800u);
  // Two water textures and the texture context; the sky does not come from the texture service.
  EXPECT_EQ(contexts_.LiveBlocks(), 3);
  // A second load gives back what the first made before it takes anew.
  SetHeaderWord(28, 0);
  ASSERT_TRUE(Load(File({0xEE}, Water({1}, {2}), {})));
  EXPECT_EQ(settings_.sky, nullptr) << "no sky asked for: sub-file 0 is not read";
  EXPECT_EQ(settings_.textureContext, nullptr);
  // Only the new water pair is live. Had the first load's contexts been kept, the count would be
  // 5.
  EXPECT_EQ(contexts_.LiveBlocks(), 2);
  EXPECT_EQ(settings_.flagWord & 0x20u, 0u);
}

TEST_F(StageSharedSettingsTest, WithoutAPairOfWaterTexturesTheStageHasNoOcean) {
  struct Case {
    const char* name;
    std::vector<uint8_t> water;
  };
  // Water is optional, so each case still loads. In the first one a texture has already been made
  // when its partner is refused, and it must be given back, since half a pair is not kept.
  const Case cases[] = {
      {"one texture refused", Water({1}, {0xBD})},
      {"one image", datawriters::LinkDataContainerWriter(0).Add({1}).Build()},
      {"three images", datawriters::LinkDataContainerWriter(0).Add({1}).Add({2}).Add({3}).Build()},
      {"not a container", {0xEE, 0xEE}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(File({}, c.water, {3}))) << c.name;
    EXPECT_EQ(settings_.waterPair, nullptr) << c.name;
    EXPECT_EQ(contexts_.LiveBlocks(), 1) << c.name << ": only the texture context is held";
  }
}

TEST_F(StageSharedSettingsTest, DamagedFilesAreRefusedHoldingNothing) {
  // With the sky asked for, sub-file 0 is read, and the sky cases below can fail on it.
  SetHeaderWord(28, 1);
  const std::vector<uint8_t> good = File(Sky(kStageSkyParts), Water({1}, {2}), {3});
  std::vector<uint8_t> truncated = good;
  truncated.resize(good.size() / 2);
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  const Case cases[] = {
      {"empty", {}},
      {"truncated", truncated},
      {"two sub-files", datawriters::LinkDataContainerWriter(0).Add(Sky(kStageSkyParts)).Add({1}).Build()},
      {"an eight-part sky", File(Sky(8), Water({1}, {2}), {3})},
      {"a ten-part sky", File(Sky(10), Water({1}, {2}), {3})},
      {"a sky that is no container", File({0xEE, 0xEE, 0xEE}, Water({1}, {2}), {3})},
  };
  for (const Case& c : cases) {
    // A good load before each case puts three contexts in place, so the zero count below shows
    // that a refused file also clears what was held before it.
    ASSERT_TRUE(Load(good));
    EXPECT_FALSE(Load(c.image)) << c.name;
    EXPECT_EQ(settings_.sky, nullptr) << c.name;
    EXPECT_EQ(settings_.waterPair, nullptr) << c.name;
    EXPECT_EQ(contexts_.LiveBlocks(), 0) << c.name;
  }
  StageSettings unprepared;
  EXPECT_FALSE(LoadSharedStageSettingsImage(&unprepared, good.data(), static_cast<uint32_t>(good.size())));
  EXPECT_FALSE(LoadSharedStageSettingsImage(nullptr, good.data(), static_cast<uint32_t>(good.size())));
}

TEST(StageEnvParamHeaderTest, TheCountWordAndTheRecordsAfterTheHeader) {
  // 40 bytes are a 16-byte header followed by 24 bytes of records.
  std::vector<uint8_t> image(40, 0);
  const uint32_t count = 3;
  std::memcpy(image.data() + kStageEnvParamCountOffset, &count, 4);
  const uint8_t* records = nullptr;
  uint32_t read = 0;
  uint32_t bytes = 0;
  ASSERT_TRUE(ReadStageEnvParamHeader(image.data(), 40, &records, &read, &bytes));
  // The record pointer points into the caller's image, so it is valid only as long as that buffer
  // is.
  EXPECT_EQ(records, image.data() + 16);
  EXPECT_EQ(read, 3u);
  // 40 - 16 = 24: the byte count comes from the file size and is not checked against the count
  // word, so a reader must bound its walk by both.
  EXPECT_EQ(bytes, 24u);
  ASSERT_TRUE(ReadStageEnvParamHeader(image.data(), 16, &records, &read, &bytes));
  EXPECT_EQ(bytes, 0u) << "a header alone: no record bytes, whatever the count says";
  // 16 bytes is the smallest accepted size, so 15 is refused.
  EXPECT_FALSE(ReadStageEnvParamHeader(image.data(), 15, &records, &read, &bytes));
  EXPECT_FALSE(ReadStageEnvParamHeader(nullptr, 40, &records, &read, &bytes));
}

}  // namespace
