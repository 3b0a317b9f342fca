/*
 * Checks the sky object against a device that records its calls. The fixture loads the sky from a
 * shader library in memory, and Draw works out the matrix and the shell from the camera and issues
 * one strip. The tests read the constants through the entries of the sky's own block and count the
 * recorded calls.
 */
#include "engine/scene/nature/sky_plane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/sky_shader_terms.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/nature_shader_test_support.h"

namespace hxgl {
namespace {

class SkyPlaneTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    const std::vector<uint8_t> image = test::NatureShaderLibrary({{0, 0}}, 8);
    sky_ = static_cast<CSkyPlane*>(CreateSkyPlane(image.data(), static_cast<uint32_t>(image.size()), device_, false));
    ASSERT_NE(sky_, nullptr);
    // The eye is at height 0, so the shell terms take their ground values.
    camera_.Setup({0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 1000.0f, 1.5f, 0.0f);
  }
  void TearDown() override {
    // The sky goes before the device it was created on; the null check covers a SetUp that stopped
    // early.
    if (sky_ != nullptr) sky_->Release();
    test::GfxDeviceTest::TearDown();
  }
  S_VECTOR4 Entry(int32_t i) const { return test::OwnEntry(sky_, i); }

  CSkyPlane* sky_ = nullptr;
  CCamera camera_;
};

TEST_F(SkyPlaneTest, LoadingSetsThePlanetAndTheConstantEntries) {
  EXPECT_EQ(sky_->planetRadius, 6378000.0f);
  EXPECT_EQ(sky_->atmosphereThickness, 10000.0f);
  EXPECT_NE(sky_->declaration, nullptr);
  EXPECT_NE(sky_->quad, nullptr);
  // The entry points into the object itself, so rewriting skyMatrix changes what the entry
  // delivers without setting it again.
  EXPECT_EQ(sky_->ownBlock->Entries()[SKY_MATRIX].data, &sky_->skyMatrix);
  EXPECT_EQ(Entry(SKY_PARAM3).w, 1.0f);
  EXPECT_EQ(Entry(SKY_PARAM5).x, -0.2f);
  EXPECT_EQ(Entry(SKY_PARAM5).y, 1.0f);
  // Here the first word decides: 0 matches 0 although 5 and 9 differ, while 1 does not match 0.
  const uint32_t a[2] = {0, 5}, b[2] = {0, 9}, c[2] = {1, 9};
  EXPECT_TRUE(sky_->MatchVariant(a, b));
  EXPECT_FALSE(sky_->MatchVariant(a, c));
}

TEST_F(SkyPlaneTest, DrawsOneStripWithTheShellOfTheCameraHeight) {
  // Clearing the calls recorded so far leaves the counts below to Draw alone.
  capture_.ClearCalls();
  ASSERT_TRUE(sky_->Draw(camera_.params));
  const float r = 6378000.0f, h = 10000.0f;
  const S_VECTOR4 shell = Entry(SKY_SHELL);
  EXPECT_FLOAT_EQ(shell.x, -r);
  EXPECT_FLOAT_EQ(shell.y, r * r);
  EXPECT_FLOAT_EQ(shell.z, 2 * r * h + h * h);
  EXPECT_EQ(shell.w, 0.0f);
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  // Without textures nothing is bound to the two sky stages.
  EXPECT_TRUE(Calls("SetTexture 0").empty());
  EXPECT_TRUE(Calls("SetTexture 1").empty());
  S_MATRIX44 expected;
  BuildSkyMatrix(camera_.params.view, camera_.params.projection, &expected);
  EXPECT_EQ(std::memcmp(&expected, &sky_->skyMatrix, sizeof expected), 0);
}

TEST_F(SkyPlaneTest, TextureBGoesToStageZeroAndAToStageOne) {
  CDX9TexContext* textures = CDX9TexContext::Create(GetSystemAllocator(), 2);
  ASSERT_NE(textures, nullptr);
  S_DX9_GD_TEX_SLOT a{}, b{};
  a.sampler.filter = 0x111;  // differs from what the stages start with
  b.sampler.filter = 0x222;
  textures->SetSlot(0, &a);
  textures->SetSlot(1, &b);
  sky_->SetTextureA(textures, 0);
  sky_->SetTextureB(textures, 1);
  // Swapping in null drops the test's own reference, so it has to come after the sky has taken the
  // set twice.
  HoldTexContext(&textures, nullptr);  // the sky keeps the set alive
  capture_.ClearCalls();
  ASSERT_TRUE(sky_->Draw(camera_.params));
  EXPECT_EQ(sky_->deviceTextureA, &a);
  EXPECT_EQ(Calls("SetTexture 0").size(), 1u);
  EXPECT_EQ(Calls("SetTexture 1").size(), 1u);
  EXPECT_EQ(Calls("SetSamplerState 0 5").size(), 1u);  // stage 0 takes b's filter
}

}  // namespace
}  // namespace hxgl
