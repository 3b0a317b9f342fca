// The import picture on the recording device: read back from its 256 x 256
// render-target texture, and its preview square drawn on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "game/data/picture/import_picture.h"
#include "game/data/picture/picture_import.h"
#include "pf/gfx.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

// Checks the import picture code in both directions on a recording device. The read-back tests
// fill a texture with a known pattern, call ReadTexturePixels and compare the packed copy, or
// expect a refusal that leaves the buffer alone. The preview tests keep an ImportState inside an
// open scene and call BuildImportTexture, first within a 2D pass the test opened, where the square
// stays pending in the batch, then with no pass open, where the call has to draw by itself.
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
      // The locked surface may have a pitch wider than side * 4, so each row goes to its own pitch
      // offset while the source rows stay packed.
      std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t{r} * static_cast<uint32_t>(locked.pitch),
                  pixels.data() + size_t{r} * side * 4, side * 4);
    }
    source->UnlockRect();
    // The source must be unlocked before this copy from system memory into the render target.
    EXPECT_EQ(d3d->UpdateSurface(source, nullptr, t->LevelSurface(0)->d3d, nullptr), pf::S_OK);
    source->Release();
    // The caller owns the returned texture and has to Release it.
    return t;
  }

  static std::vector<uint8_t> Pattern(uint32_t side) {
    std::vector<uint8_t> p(size_t{side} * side * 4);
    // i * 13 alone repeats every 256 bytes, which would make all rows of the 256-wide picture
    // equal. Adding i / 1024, the row number at 1024 bytes a row, tells them apart: row 0 starts
    // with 0, row 1 with 13312 + 1, which is 1 as a byte.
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
  // Right size and format but no render target, the reverse of the 128 x 128 target above, which
  // fails on its size.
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

class ImportPreviewTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    state_ = std::make_unique<ImportState>();
    state_->state = kImportStateChoosing;
    state_->fileCount = 1;
    state_->convertedTexture =
        device_->CreateTexture(kImportPictureSide, kImportPictureSide, hxgl::kTexFormatA8R8G8B8);
    ASSERT_NE(state_->convertedTexture, nullptr);
    ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that stopped early, hence the null checks. A test may have
    // ended the scene itself.
    if (device_ != nullptr && device_->InScene()) device_->EndScene();
    if (state_ != nullptr && state_->convertedTexture != nullptr) state_->convertedTexture->Release();
    GfxDeviceTest::TearDown();
  }
  std::unique_ptr<ImportState> state_;
};

TEST_F(ImportPreviewTest, SquareLandsAtItsPlaceOnEachScreen) {
  // The second row is the first times 1.5, the ratio of the two screens: 733 becomes 1099.5 and
  // 341 becomes 511.5.
  struct Case {
    int32_t width, height;
    float left, top, side;
  } cases[] = {
      {1280, 720, 733.0f, 187.0f, 341.0f},
      {1920, 1080, 1099.5f, 280.5f, 511.5f},
  };
  for (const Case& c : cases) {
    // With a pass already open the square is only added to the batch, so its four vertices can be
    // inspected before End2D sends them.
    ASSERT_TRUE(device_->Begin2D());
    ASSERT_TRUE(BuildImportTexture(state_.get(), c.width, c.height));
    uint32_t count = 0;
    const hxgl::S_DX9_GD_BATCH_VERTEX* v = device_->PendingBatchVertices(&count);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(count, 4u);
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    float minU = v[0].u, maxU = v[0].u, minV = v[0].v, maxV = v[0].v;
    for (uint32_t i = 1; i < count; ++i) {
      minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
      minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
      minU = std::min(minU, v[i].u), maxU = std::max(maxU, v[i].u);
      minV = std::min(minV, v[i].v), maxV = std::max(maxV, v[i].v);
    }
    // The batch moves positions by -0.5 onto pixel centres.
    EXPECT_FLOAT_EQ(minX, c.left - 0.5f) << c.width;
    EXPECT_FLOAT_EQ(minY, c.top - 0.5f) << c.width;
    EXPECT_FLOAT_EQ(maxX, c.left + c.side - 0.5f) << c.width;
    EXPECT_FLOAT_EQ(maxY, c.top + c.side - 0.5f) << c.width;
    EXPECT_EQ(minU, 0.0f);
    EXPECT_EQ(minV, 0.0f);
    EXPECT_EQ(maxU, 1.0f);
    EXPECT_EQ(maxV, 1.0f);
    // Cleared just before End2D so that the count covers the flush of this one square.
    capture_.ClearCalls();
    device_->End2D();
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u) << c.width;
  }
}

TEST_F(ImportPreviewTest, DrawsItsOwnPassOnlyWhileThereIsSomethingToShow) {
  capture_.ClearCalls();
  EXPECT_TRUE(BuildImportTexture(state_.get(), 1280, 720));
  EXPECT_FALSE(device_->InScreenSpace());
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 1u);

  // Each row spoils one condition: the state (0 and 5), the file count, or the texture.
  struct Case {
    uint32_t state, files;
    bool texture;
  } refused[] = {{0, 1, true}, {5, 1, true}, {1, 0, true}, {1, 1, false}};
  hxgl::CDX9Texture* texture = state_->convertedTexture;
  for (const Case& c : refused) {
    state_->state = c.state;
    state_->fileCount = c.files;
    // The last row nulls the field, so the pointer is kept in a local and put back below; TearDown
    // releases the texture through the field.
    state_->convertedTexture = c.texture ? texture : nullptr;
    capture_.ClearCalls();
    EXPECT_FALSE(BuildImportTexture(state_.get(), 1280, 720)) << c.state << c.files;
    EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
  }
  state_->convertedTexture = texture;
  state_->state = 4;
  state_->fileCount = 1;
  device_->EndScene();
  EXPECT_FALSE(BuildImportTexture(state_.get(), 1280, 720));  // outside a scene
  EXPECT_FALSE(BuildImportTexture(nullptr, 1280, 720));
}

}  // namespace
