// The menu model scene's environment map: archive file 30406 read into
// stage slot 2 (the preview stage's record without a stage root, the active
// set's with one), a missing, empty or unreadable file leaving the slot
// without textures, and the preview record's textures given back with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/app/scene_menu_model.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_root.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

// Any file but the map's, so that the archive opens without it.
constexpr int32_t kMenuEnvOtherFile = 30405;

class MenuSceneEnvMapTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    InstallStageRoot(nullptr);
  }
  void TearDown() override {
    FreePreviewStageEnvMap();
    InstallStageRoot(nullptr);
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  bool Mount(int32_t id, const Bytes& bytes) {
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(id, bytes);
    return WriteArchive(archive) && InitFileSystem();
  }
  // A context of three slots that only the slot holds, as a screen before
  // would have left it.
  void Plant(StageEnvMap* map) {
    map->context = hxgl::CDX9TexContext::Create(&allocator_, 3);
    map->textureCount = 3;
    ASSERT_NE(map->context, nullptr);
  }

  TestAllocator allocator_;
};

TEST_F(MenuSceneEnvMapTest, TheFileFillsThePreviewStagesSlotTwoAndItsReleaseDropsTheTextures) {
  ASSERT_TRUE(Mount(kMenuSceneEnvMapFile, datawriters::BuildFilledGt1gPicture("0600", 2, 1, true, 0x5A)));
  ASSERT_NE(MakeRecordingTestDevice("MenuSceneEnvMapTest"), nullptr);
  ASSERT_EQ(GetCurStageSetSlot2(), nullptr);
  const uint32_t freeBefore = Heap().GetFreeBytes();

  EXPECT_TRUE(LoadMenuSceneEnvMap());
  StageEnvMap* map = GetCurStageSetSlot2();
  ASSERT_NE(map, nullptr) << "without a stage root the preview stage's record is made";
  EXPECT_EQ(map, GetPreviewStageEnvMap());
  ASSERT_NE(map->context, nullptr);
  EXPECT_EQ(map->textureCount, 1u);
  hxgl::CDX9TexContext* held = nullptr;
  hxgl::HoldTexContext(&held, map->context);

  // A second read replaces the first: the old textures lose the slot's
  // reference and the file's block is freed each time.
  EXPECT_TRUE(LoadMenuSceneEnvMap());
  EXPECT_EQ(GetCurStageSetSlot2(), map);
  EXPECT_NE(map->context, held);
  EXPECT_EQ(held->DropRef(), 1) << "only the test's reference was left on the first read";
  held->Destroy();
  held = nullptr;

  hxgl::HoldTexContext(&held, map->context);
  FreePreviewStageEnvMap();
  EXPECT_EQ(GetCurStageSetSlot2(), nullptr);
  EXPECT_EQ(held->DropRef(), 1) << "the freed record gave its reference back";
  held->Destroy();
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(MenuSceneEnvMapTest, AMissingEmptyOrUnreadableFileLeavesSlotTwoWithoutTextures) {
  ASSERT_TRUE(Mount(kMenuEnvOtherFile, Bytes(64, 1)));
  const uint8_t junk[64] = {1, 2, 3};
  struct Case {
    const char* name;
    bool fromArchive;
    const uint8_t* bytes;
    uint32_t size;
  };
  const Case cases[] = {
      {"missing file", true, nullptr, 0},
      {"no bytes", false, nullptr, 0},
      {"empty", false, junk, 0},
      {"not a texture container", false, junk, sizeof junk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StageEnvMap* map = CreatePreviewStageEnvMap();
    ASSERT_NE(map, nullptr);
    Plant(map);
    EXPECT_FALSE(c.fromArchive ? LoadMenuSceneEnvMap() : SetMenuSceneEnvMap(c.bytes, c.size));
    EXPECT_EQ(GetCurStageSetSlot2(), map);
    EXPECT_EQ(map->context, nullptr);
    EXPECT_EQ(map->textureCount, 0u);
    EXPECT_EQ(allocator_.LiveBlocks(), 0) << "the textures a screen before left are gone";
  }
}

TEST_F(MenuSceneEnvMapTest, WithAStageRootTheActiveSetsMapIsFilledAndNoPreviewRecordIsMade) {
  auto root = std::make_unique<StageRoot>();
  StageEnvMap setMap;
  Plant(&setMap);
  root->sets[0].envMap = &setMap;
  InstallStageRoot(root.get());
  EXPECT_FALSE(SetMenuSceneEnvMap(nullptr, 0));
  EXPECT_EQ(setMap.context, nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(GetPreviewStageEnvMap(), nullptr);

  // A root whose active set has no map: no slot, and the preview stage's
  // record stays unmade.
  root->sets[0].envMap = nullptr;
  EXPECT_FALSE(SetMenuSceneEnvMap(nullptr, 0));
  EXPECT_EQ(GetPreviewStageEnvMap(), nullptr);
  InstallStageRoot(nullptr);
}

}  // namespace
