// The ocean's area texture: the context is held by reference across a
// replacement by itself, and the index and floats are stored.

#include "game/render/deferred/ocean_area_texture.h"

#include <gtest/gtest.h>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/nature/statistical_ocean.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace {

class OceanAreaTextureTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ocean_ = hxgl::CStatisticalOcean::Create(&allocator_, device_, 10000.0f, 10000.0f, 100.0f, {3, 1});
    ASSERT_NE(ocean_, nullptr);
  }
  void TearDown() override {
    if (ocean_ != nullptr) ocean_->Release();
    GfxDeviceTest::TearDown();
  }
  TestAllocator allocator_;
  hxgl::CStatisticalOcean* ocean_ = nullptr;
};

TEST_F(OceanAreaTextureTest, StoresTheContextIndexAndFloatsAndKeepsTheSameContextAlive) {
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(&allocator_, 2);
  ASSERT_NE(context, nullptr);
  SetOceanAreaTexture(ocean_, context, 1, 4000.0f, 3000.0f, 2000.0f, 1500.0f);
  EXPECT_EQ(context->GetRefCount(), 2);
  EXPECT_EQ(ocean_->AnimatedTextures(), context);
  EXPECT_EQ(ocean_->textureIndex, 1);
  EXPECT_FLOAT_EQ(ocean_->animation[1], 3000.0f);
  EXPECT_FLOAT_EQ(ocean_->animation[3], 1500.0f);
  // The same context again: still held once by the ocean.
  SetOceanAreaTexture(ocean_, context, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(context->GetRefCount(), 2);
  EXPECT_EQ(ocean_->textureIndex, 0);
  SetOceanAreaTexture(ocean_, nullptr, -1, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(context->GetRefCount(), 1);
  if (context->DropRef() == 1) context->Destroy();
  SetOceanAreaTexture(nullptr, nullptr, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace
