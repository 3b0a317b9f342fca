// The edit picture loads: sub-files of a picture container, a three-texture
// design file and a single picture file, each copied into an existing
// texture through a pool buffer that goes back afterwards.

#include "game/app/edit_picture_loads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/data/archive/linkdata_container.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

using datawriters::Gt1gWriter;
using datawriters::LinkDataContainerWriter;

constexpr int32_t kPictures = 66, kDesign = 70, kShortDesign = 71, kPicture = 72, kBroken = 73,
                  kLarge = 74, kPlainDesign = 75;

// A picture (version "0600" by default) of one 2D texture of 4-byte texels, side 1 << log2,
// `levels` levels, every byte `fill` (later levels fill + level). With the extension the word at
// entry + 8 leads to the data; without it the data starts there.
std::vector<uint8_t> Gt1gPicture(uint32_t log2, uint8_t fill, uint32_t levels = 1,
                                 const char* version = "0600", bool extension = true) {
  return datawriters::BuildFilledGt1gPicture(version, log2, levels, extension, fill);
}

std::vector<uint8_t> PictureContainer(const std::vector<std::vector<uint8_t>>& files) {
  LinkDataContainerWriter writer(0);
  for (const auto& f : files) writer.Add(f);
  return writer.Build();
}

class EditPictureLoadTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kPictures, PictureContainer({Gt1gPicture(2, 0x11), Gt1gPicture(3, 0x22), Gt1gPicture(2, 0x33)}));
    archive.AddStored(kDesign, PictureContainer({Gt1gPicture(2, 0x44), Gt1gPicture(2, 0x55), Gt1gPicture(2, 0x66)}));
    archive.AddStored(kShortDesign, PictureContainer({Gt1gPicture(2, 0x77), Gt1gPicture(2, 0x78)}));
    archive.AddStored(kPicture, Gt1gPicture(2, 0x99));
    // Entry 1's size runs past the end of the file; entry 2 is whole.
    archive.AddStored(kBroken, LinkDataContainerWriter(0)
                                   .Add(Gt1gPicture(2, 0x12))
                                   .Add(Gt1gPicture(2, 0x13))
                                   .Add(Gt1gPicture(2, 0x14))
                                   .SetSize(1, 0x10000)
                                   .Build());
    // Pictures whose chunks carry no extension.
    archive.AddStored(kPlainDesign, PictureContainer({Gt1gPicture(2, 0x21, 1, "0600", false),
                                                      Gt1gPicture(2, 0x22, 1, "0500", false),
                                                      Gt1gPicture(2, 0x23, 1, "0400", false)}));
    archive.AddStored(kLarge, Gt1gPicture(3, 0xA0, 2));  // 8 x 8 with a 4 x 4 level
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    device_ = MakeRecordingTestDevice("EditPictureLoadTest");
    ASSERT_NE(device_, nullptr);
    for (hxgl::CDX9Texture*& t : textures_) {
      t = device_->CreateTexture(4, 4, 1);
      ASSERT_NE(t, nullptr);
    }
    ASSERT_TRUE(pool_.InitOver(poolArena_, sizeof poolArena_));
    services_->textureSetting = [] { return 1; };
  }
  void TearDown() override {
    for (hxgl::CDX9Texture* t : textures_) {
      if (t != nullptr) t->Release();
    }
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  // The first texel byte of texture i, or -1 when it cannot be read.
  int32_t FirstByte(uint32_t i) {
    auto* d3d = static_cast<pf::gfx::CTexture9*>(textures_[i]->slot.texture);
    pf::gfx::LockedRect locked;
    if (d3d->LockRect(0, &locked, nullptr, pf::gfx::kLockReadOnly) != pf::S_OK) return -1;
    const int32_t value = static_cast<const uint8_t*>(locked.bits)[0];
    d3d->UnlockRect(0);
    return value;
  }
  std::vector<int32_t> FirstBytes() {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < 3; ++i) out.push_back(FirstByte(i));
    return out;
  }

  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> services_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  hxgl::CDX9Texture* textures_[3] = {};
  alignas(16) uint8_t poolArena_[64 * 1024] = {};
  hxgl::CMemoryAllocator pool_;
};

// Sub-files go to their textures in order; one of another size is left
// out; the pool holds nothing afterwards.
TEST_F(EditPictureLoadTest, ContainerSubFilesFillTheirTexturesThroughThePool) {
  LinkDataContainer pictures;
  ASSERT_TRUE(pictures.LoadOffsetTable(kPictures, nullptr));
  EXPECT_EQ(LoadContainerTextures(&pictures, textures_, 3, 0, &pool_), 2u);
  EXPECT_EQ(FirstBytes(), (std::vector<int32_t>{0x11, 0, 0x33}));  // 8 x 8 does not fit
  EXPECT_EQ(pool_.GetUsedBlockCount(), 0);

  // From sub-file 2 only one remains below the count.
  EXPECT_EQ(LoadContainerTextures(&pictures, textures_ + 1, 2, 2, &pool_), 1u);
  EXPECT_EQ(FirstBytes(), (std::vector<int32_t>{0x11, 0x33, 0x33}));
  EXPECT_EQ(LoadContainerTextures(&pictures, textures_, 1, 3, &pool_), 0u);
  // A first sub-file whose successors would wrap around to 0 loads nothing.
  EXPECT_EQ(LoadContainerTextures(&pictures, textures_, 3, 0xFFFFFFFFu, &pool_), 0u);
  EXPECT_EQ(FirstBytes(), (std::vector<int32_t>{0x11, 0x33, 0x33}));

  // A pool without room stops before anything is read.
  void* all = pool_.Alloc(pool_.GetMaxFreeBlockSize(), kGameWorkTag);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(LoadContainerTextures(&pictures, textures_, 3, 0, &pool_), 0u);
  pool_.Free(all);
  EXPECT_EQ(pool_.GetUsedBlockCount(), 0);
  pictures.Release();

  // A read that fails frees its buffer and stops the loads: the whole
  // sub-file after it is not loaded.
  LinkDataContainer broken;
  ASSERT_TRUE(broken.LoadOffsetTable(kBroken, nullptr));
  EXPECT_EQ(LoadContainerTextures(&broken, textures_, 3, 0, &pool_), 1u);
  EXPECT_EQ(FirstBytes(), (std::vector<int32_t>{0x12, 0x33, 0x33}));
  EXPECT_EQ(pool_.GetUsedBlockCount(), 0);
  broken.Release();
}

TEST_F(EditPictureLoadTest, DesignFilesFillARowAndPictureFilesOneTexture) {
  const uint32_t heapFree = Heap().GetFreeBytes();
  EXPECT_EQ(LoadPictureTriple(kDesign, textures_, &pool_), 3u);
  EXPECT_EQ(FirstBytes(), (std::vector<int32_t>{0x44, 0x55, 0x66}));
  EXPECT_EQ(LoadPictureTriple(kShortDesign, textures_, &pool_), 2u);
  EXPECT_EQ(FirstBytes(), (std::vector<int32_t>{0x77, 0x78, 0x66}));
  EXPECT_EQ(LoadPictureTriple(999, textures_, &pool_), 0u);  // no such file
  // Chunks without the extension hold their pixels right after the two
  // chunk words.
  EXPECT_EQ(LoadPictureTriple(kPlainDesign, textures_, &pool_), 3u);
  EXPECT_EQ(FirstBytes(), (std::vector<int32_t>{0x21, 0x22, 0x23}));

  EXPECT_TRUE(LoadPictureFile(kPicture, textures_[0]));
  EXPECT_EQ(FirstByte(0), 0x99);
  EXPECT_FALSE(LoadPictureFile(999, textures_[0]));
  EXPECT_FALSE(LoadPictureFile(kPicture, nullptr));
  EXPECT_EQ(Heap().GetFreeBytes(), heapFree);  // tables and files given back
  EXPECT_EQ(pool_.GetUsedBlockCount(), 0);
}

// The "Texture" setting decides how many top levels a load drops: quality 1
// drops the 8 x 8 level so the 4 x 4 one fits; quality 0 keeps it, and it
// does not fit.
TEST_F(EditPictureLoadTest, TheTextureSettingDropsTopLevels) {
  services_->textureSetting = [] { return 0; };
  EXPECT_FALSE(LoadPictureFile(kLarge, textures_[0]));
  EXPECT_EQ(FirstByte(0), 0);
  services_->textureSetting = [] { return 1; };
  EXPECT_TRUE(LoadPictureFile(kLarge, textures_[0]));
  EXPECT_EQ(FirstByte(0), 0xA1);
}

}  // namespace
