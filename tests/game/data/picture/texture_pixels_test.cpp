// The import picture read back from its 256 x 256 render-target texture on
// the recording device.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "game/data/picture/import_picture.h"
#include "pf/gfx.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

class TexturePixelsTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }

  // A render-target texture whose level 0 holds `pixels` (side x side,
  // 4 bytes each, rows packed), put there through a system-memory surface.
  hxgl::CDX9Texture* TargetWith(uint32_t side, const std::vector<uint8_t>& pixels) {
    hxgl::CDX9Texture* t = device_->CreateSurfaceTexture(side, side, 1, hxgl::kTexFormatA8R8G8B8, 0, 0);
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return nullptr;
    pf::gfx::CDevice9* d3d = device_->GetD3DDevice();
    pf::gfx::CSurface9* source = nullptr;
    EXPECT_EQ(d3d->CreateOffscreenPlainSurface(side, side, pf::gfx::kFmtA8R8G8B8,
                                               pf::gfx::kPoolSystemMem, &source),
              pf::S_OK);
    pf::gfx::LockedRect locked;
    EXPECT_EQ(source->LockRect(&locked, nullptr, 0), pf::S_OK);
    for (uint32_t r = 0; r < side; ++r) {
      std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t{r} * static_cast<uint32_t>(locked.pitch),
                  pixels.data() + size_t{r} * side * 4, side * 4);
    }
    source->UnlockRect();
    EXPECT_EQ(d3d->UpdateSurface(source, nullptr, t->LevelSurface(0)->d3d, nullptr), pf::S_OK);
    source->Release();
    return t;
  }

  static std::vector<uint8_t> Pattern(uint32_t side) {
    std::vector<uint8_t> p(size_t{side} * side * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 13 + i / 1024);
    return p;
  }
};

TEST_F(TexturePixelsTest, ReadsTheTargetRowsIntoThePicture) {
  const std::vector<uint8_t> pattern = Pattern(kImportPictureSide);
  hxgl::CDX9Texture* target = TargetWith(kImportPictureSide, pattern);
  ASSERT_NE(target, nullptr);
  std::vector<uint8_t> picture(kImportPictureBytes, 0xEE);
  ASSERT_TRUE(ReadTexturePixels(target, picture.data()));
  EXPECT_EQ(picture, pattern);
  target->Release();
}

TEST_F(TexturePixelsTest, RefusesWhatIsNotAnImportTarget) {
  hxgl::CDX9Texture* small = TargetWith(128, Pattern(128));
  ASSERT_NE(small, nullptr);
  hxgl::CDX9Texture* plain = device_->CreateTexture(kImportPictureSide, kImportPictureSide,
                                                    hxgl::kTexFormatA8R8G8B8);
  ASSERT_NE(plain, nullptr);
  std::vector<uint8_t> picture(kImportPictureBytes, 0xEE);
  EXPECT_FALSE(ReadTexturePixels(small, picture.data()));
  EXPECT_FALSE(ReadTexturePixels(plain, picture.data()));  // no level surface
  EXPECT_FALSE(ReadTexturePixels(nullptr, picture.data()));
  EXPECT_EQ(picture, std::vector<uint8_t>(kImportPictureBytes, 0xEE));
  small->Release();
  plain->Release();
}

}  // namespace
