// A terrain container read into a terrain record on the recording device:
// the two textures through the texture-quality filter, the terrain, the
// three terrain shaders and what the terrain then holds; and the first
// missing part ending the load with what was made left for the release.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/terrain/terrain.h"
#include "game/data/archive/linkdata_container.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_shader.h"
#include "game/stage/stage_terrain.h"
#include "game/stage/stage_terrain_resources.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/terrain_file_writer.h"

namespace {

using TerrainServices = ScopedServices<&GetStageServices, &InstallStageServices>;

// The texture service below is a lambda without captures, so it reaches the fixture's allocator
// and its call count through these two globals. SetUp sets both again, so a count never carries
// over from the test before.
TestAllocator* g_textures = nullptr;
int32_t g_textureReads = 0;

// A kind-0 container: the count, an offset and a size per sub-file, then
// the sub-files.
std::vector<uint8_t> BuildContainer(const std::vector<std::vector<uint8_t>>& files) {
  const uint32_t count = static_cast<uint32_t>(files.size());
  // The header has a fixed size, so the sub-files can be appended straight behind it: eight files
  // make 4 + 8 * 8 = 68 bytes, and the first one starts at offset 68.
  std::vector<uint8_t> out(4 + 8 * count);
  std::memcpy(out.data(), &count, 4);
  for (uint32_t i = 0; i < count; ++i) {
    // Taken before the append, so it is where this file will begin. The recorded size leaves the
    // padding out: a 5-byte file is entered as 5 and followed by three zero bytes, which keeps the
    // next offset a multiple of 4. An empty file still gets an entry, with size 0.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t size = static_cast<uint32_t>(files[i].size());
    std::memcpy(out.data() + 4 + 8 * i, &offset, 4);
    std::memcpy(out.data() + 8 + 8 * i, &size, 4);
    out.insert(out.end(), files[i].begin(), files[i].end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

class StageTerrainResourcesTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    InstallStageRoot(nullptr);
    g_textures = &textures_;
    g_textureReads = 0;
    // Stands in for the filtered texture reader. The call is counted before the bytes are looked
    // at, so a refused read counts too, and the size test comes first so that the compare never
    // runs past a short sub-file.
    services_->createFilteredTexContext = [](const void* bytes, uint32_t size) -> hxgl::CDX9TexContext* {
      ++g_textureReads;
      if (size < 4 || std::memcmp(bytes, "TEX!", 4) != 0) return nullptr;
      return hxgl::CDX9TexContext::Create(g_textures, 1);
    };
    record_.shaders = shaders_;
    record_.allocator = &allocator_;
    // Sub-files not filled in below stay empty but keep their place in the container's table, so
    // the index constants still point at the right entries.
    files_.assign(8, {});
    files_[kTerrainSubFileTextureA] = {'T', 'E', 'X', '!'};
    files_[kTerrainSubFileTextureB] = {'T', 'E', 'X', '!', 2};
    files_[kTerrainSubFileTerrain] = datawriters::BuildTerrainFile(datawriters::TerrainFile{});
    for (uint32_t k = 0; k < 3; ++k) files_[kTerrainSubFileFirstShader + k] = datawriters::BuildLhsq({});
  }
  void TearDown() override {
    // The shaders and the record's data go before the live blocks are counted, so a count above
    // zero means a reference was left behind. The base teardown comes last, after what was made on
    // its device has been released.
    for (StageShader& s : shaders_) EmptyStageShader(&s);
    ReleaseStageTerrainData(&record_);
    EXPECT_EQ(textures_.LiveBlocks(), 0);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }
  // Builds the container anew from files_ on each call, so a test breaks a part by changing files_
  // first. The image is a member because its bytes must outlive the attached container.
  bool Load() {
    image_ = BuildContainer(files_);
    LinkDataContainer container;
    EXPECT_TRUE(container.Attach(0, image_.data(), static_cast<uint32_t>(image_.size())));
    return LoadStageTerrainResources(&record_, &container);
  }

  TerrainServices services_;
  // Textures come from one allocator through the service and the record uses the other, so a leak
  // found in TearDown shows which side it is on.
  TestAllocator textures_;
  TestAllocator allocator_;
  StageShader shaders_[kStageTerrainShaderCount];
  StageTerrain record_;
  std::vector<std::vector<uint8_t>> files_;
  std::vector<uint8_t> image_;
};

TEST_F(StageTerrainResourcesTest, AWholeContainerFillsTheRecordAndTheTerrainHoldsItsTextures) {
  ASSERT_TRUE(Load());
  ASSERT_NE(record_.textureA, nullptr);
  ASSERT_NE(record_.textureB, nullptr);
  ASSERT_NE(record_.terrain, nullptr);
  EXPECT_EQ(record_.terrain->layerTextures, record_.textureA);
  EXPECT_EQ(record_.terrain->secondTextures, record_.textureB);
  EXPECT_EQ(record_.textureA->GetRefCount(), 2);  // the record's and the terrain's
  for (const StageShader& s : shaders_) {
    EXPECT_NE(s.shader, nullptr);
    // Loading makes the shaders but gives them no place yet: the index holds the free value and
    // the slot stays -1.
    EXPECT_EQ(s.kind, kStageShaderKindTerrain);
    EXPECT_EQ(s.shaderIndex, kShaderSlotFreeIndex);
    EXPECT_EQ(s.slot, -1);
  }
}

TEST_F(StageTerrainResourcesTest, TheFirstMissingPartEndsTheLoadAndKeepsWhatWasMade) {
  struct Case {
    uint32_t brokenFile;
    bool textureA, textureB, terrain;
  };
  // The rows follow the load order: texture A, texture B, terrain, shaders. Breaking texture B,
  // for example, leaves A held and the terrain null. The last row breaks the second of the three
  // shaders, when both textures and the terrain already exist.
  const Case cases[] = {{kTerrainSubFileTextureA, false, false, false},
                        {kTerrainSubFileTextureB, true, false, false},
                        {kTerrainSubFileTerrain, true, true, false},
                        {kTerrainSubFileFirstShader + 1, true, true, true}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> kept = files_[c.brokenFile];
    // Eight bytes are enough to pass the texture service's size test, so for a texture it is the
    // missing "TEX!" mark that refuses them.
    files_[c.brokenFile] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(Load()) << c.brokenFile;
    EXPECT_EQ(record_.textureA != nullptr, c.textureA) << c.brokenFile;
    EXPECT_EQ(record_.textureB != nullptr, c.textureB) << c.brokenFile;
    EXPECT_EQ(record_.terrain != nullptr, c.terrain) << c.brokenFile;
    // Mend the file and empty the record before the next row. A pointer left from this row could
    // otherwise satisfy the next row's check for a part that was never made.
    files_[c.brokenFile] = kept;
    for (StageShader& s : shaders_) EmptyStageShader(&s);
    ReleaseStageTerrainData(&record_);
  }
  // A record or container missing: nothing read.
  LinkDataContainer container;
  EXPECT_FALSE(LoadStageTerrainResources(&record_, nullptr));
  EXPECT_FALSE(LoadStageTerrainResources(nullptr, &container));
}

TEST_F(StageTerrainResourcesTest, AnEmptySubFileIsNotHandedToTheTextureReader) {
  files_[kTerrainSubFileTextureA].clear();
  EXPECT_FALSE(Load());
  // The count is the real check: the service would also refuse an empty sub-file, so the failed
  // load alone would not show that it was never called. Zero also means that texture B was not
  // tried after A failed.
  EXPECT_EQ(g_textureReads, 0);
}

TEST(StageTerrainFileTest, TheVariantPicksItsSubFileAndAnEmptyOrMissingOneFallsBackToSubFileZero) {
  // Sub-files 0..4 at offsets 100.. with sizes 10, 11, 0, 13, 14.
  std::vector<uint8_t> table(4 + 8 * 5);
  const uint32_t count = 5;
  std::memcpy(table.data(), &count, 4);
  const uint32_t sizes[5] = {10, 11, 0, 13, 14};
  for (uint32_t i = 0; i < 5; ++i) {
    // Consecutive offsets let each answer name its entry. They lie past the 44-byte table and no
    // sub-file data follows, so the lookup has to work from the table alone.
    const uint32_t offset = 100 + i;
    std::memcpy(table.data() + 4 + 8 * i, &offset, 4);
    std::memcpy(table.data() + 8 + 8 * i, &sizes[i], 4);
  }
  struct Case {
    int32_t variant;
    uint32_t offset, size;
  };
  // Variant v asks for sub-file v + 1: 0 gives offset 101 and 2 gives 103. Variant 1 asks for
  // sub-file 2, which is empty, and variant 4 for a sixth that does not exist, so both end at
  // sub-file 0, as does -1.
  const Case cases[] = {{0, 101, 11}, {1, 100, 10}, {2, 103, 13}, {3, 104, 14}, {4, 100, 10}, {-1, 100, 10}};
  const uint32_t bytes = static_cast<uint32_t>(table.size());
  for (const Case& c : cases) {
    uint32_t offset = 0;
    uint32_t size = 0;
    ASSERT_TRUE(PickStageTerrainSubFile(table.data(), bytes, c.variant, &offset, &size)) << c.variant;
    EXPECT_EQ(offset, c.offset) << c.variant;
    EXPECT_EQ(size, c.size) << c.variant;
  }
  // A table cut short of the variant's entry falls back; one cut short of
  // entry 0, or whose entry 0 is empty, gives nothing.
  uint32_t offset = 0;
  uint32_t size = 0;
  // 20 bytes hold entries 0 and 1, while variant 3 needs entry 4, which starts at byte 36.
  ASSERT_TRUE(PickStageTerrainSubFile(table.data(), 4 + 8 * 2, 3, &offset, &size));
  EXPECT_EQ(offset, 100u);
  // Entry 0 takes bytes 4 to 11, so 8 bytes cut it off before its size.
  EXPECT_FALSE(PickStageTerrainSubFile(table.data(), 8, 0, &offset, &size));
  const uint32_t none = 0;
  // Byte 8 is the size of entry 0. Variant 1 finds its own sub-file empty, falls back, and now
  // finds that one empty as well.
  std::memcpy(table.data() + 8, &none, 4);
  EXPECT_FALSE(PickStageTerrainSubFile(table.data(), bytes, 1, &offset, &size));
  EXPECT_FALSE(PickStageTerrainSubFile(nullptr, 0, 0, &offset, &size));
}

}  // namespace
