// The screen render textures: five screen-sized targets made at start-up
// and every reference they hold given back at shutdown.

#include "game/ui/screen_render_textures.h"

#include <gtest/gtest.h>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

class ScreenRenderTexturesTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  void TearDown() override {
    DestroyScreenRenderTextures();
    GfxDeviceTest::TearDown();
  }
};

TEST_F(ScreenRenderTexturesTest, FiveScreenSizedTargetsWithTheHighRangeOneInFloat) {
  struct Case {
    bool float16;
    uint32_t floatFormat;
  };
  for (const Case c : {Case{true, 3u}, Case{false, 1u}}) {
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, c.float16));
    // A second creation keeps the set and makes its targets anew.
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, c.float16));
    for (int32_t i = 0; i < kScreenRenderTextureCount; ++i) {
      const hxgl::CDX9Texture* texture = GetScreenRenderTexture(i);
      ASSERT_NE(texture, nullptr) << i;
      EXPECT_EQ(texture->slot.width, 320u) << i;
      EXPECT_EQ(texture->slot.height, 180u) << i;
      EXPECT_EQ(texture->slot.FormatCode(), i == kFloatRenderTargetEntry ? c.floatFormat : 1u) << i;
      for (const hxgl::CDX9Texture* companion : GetScreenRenderTextures()->entries[i].companions) {
        EXPECT_EQ(companion, nullptr) << i;
      }
    }
    DestroyScreenRenderTextures();
  }
}

TEST_F(ScreenRenderTexturesTest, DestroyGivesBackEveryReferenceOfEveryRecord) {
  ASSERT_TRUE(CreateScreenRenderTextures(64, 32, false));
  ScreenRenderTextures* set = GetScreenRenderTextures();
  ASSERT_NE(set, nullptr);
  // Hold a reference of our own on a target and on a companion, so that
  // what the set gives back shows in their counts.
  hxgl::CDX9Texture* target = set->entries[3].texture;
  ASSERT_NE(target, nullptr);
  target->AddRef();
  hxgl::CDX9Texture* companion = hxgl::GetGraphicsDevice()->CreateTexture(4, 4, 1);
  ASSERT_NE(companion, nullptr);
  companion->AddRef();
  set->entries[4].companions[kScreenRenderTextureCompanions - 1] = companion;

  DestroyScreenRenderTextures();
  EXPECT_EQ(GetScreenRenderTextures(), nullptr);
  EXPECT_EQ(target->Release(), 0) << "the set's reference on its target was dropped";
  EXPECT_EQ(companion->Release(), 0) << "the set's reference on a companion was dropped";
  // Gone twice is still gone.
  DestroyScreenRenderTextures();
  EXPECT_EQ(GetScreenRenderTextures(), nullptr);
}

TEST_F(ScreenRenderTexturesTest, LookupsOutsideTheSetOrWithoutItAreNull) {
  EXPECT_EQ(GetScreenRenderTexture(0), nullptr) << "no set yet";
  ASSERT_TRUE(CreateScreenRenderTextures(16, 16, false));
  for (const int32_t entry : {-1, kScreenRenderTextureCount, 1 << 30}) {
    EXPECT_EQ(GetScreenRenderTexture(entry), nullptr) << entry;
  }
  EXPECT_NE(GetScreenRenderTexture(kScreenRenderTextureCount - 1), nullptr);
  // A size the device cannot make leaves every record empty, not half made.
  EXPECT_FALSE(RecreateRenderTargets(GetScreenRenderTextures(), 0, 16, false));
  for (int32_t i = 0; i < kScreenRenderTextureCount; ++i) EXPECT_EQ(GetScreenRenderTexture(i), nullptr) << i;
}

}  // namespace
