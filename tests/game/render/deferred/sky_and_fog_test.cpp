// The stage sky's game side: the sky's turn for a time of day, a cloud
// plane kept centred on a point, and the height fog that finds its screen
// and depth the deferred renderer's way.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/gfx/accessory_support.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/nature/cloud_plane.h"
#include "game/render/deferred/height_fog_shader_ex.h"
#include "game/render/deferred/sky_and_clouds.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace {

void ExpectMatrixNear(const hxgl::S_MATRIX44& a, const hxgl::S_MATRIX44& b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-5f) << i << "," << j;
  }
}

hxgl::S_MATRIX44 EulerOf(float x, float y) {
  const hxgl::S_VECTOR4 angles{x, y, 0.0f, 0.0f};
  hxgl::S_MATRIX44 m;
  MakeEulerRotationMatrix(&m, &angles);
  return m;
}

TEST(SunRotationTest, TheHourTurnsAboutTheVerticalAndTheTiltFollows) {
  constexpr float kHalfPi = 1.5707963705062866f;
  hxgl::S_MATRIX44 out;
  // 9.7 o'clock and no extra turn: the tilt alone.
  ComputeSunRotation(&out, 0.6f, 9.7f, 0.0f);
  ExpectMatrixNear(out, EulerOf(0.6f - kHalfPi, 0.0f));
  EXPECT_EQ(out.m[3][0], 0.0f);
  EXPECT_EQ(out.m[3][3], 1.0f);
  // No tilt (a = pi/2): three hours later the sky has turned back 90
  // degrees about the vertical.
  ComputeSunRotation(&out, kHalfPi, 12.7f, 0.0f);
  ExpectMatrixNear(out, EulerOf(0.0f, -kHalfPi));
  // The hour turns first, then the tilt: the product of the two.
  ComputeSunRotation(&out, 0.3f, 11.2f, 0.0f);
  const float hour = (11.2f - 9.7f) * 30.0f * 0.01745329238474369f;
  hxgl::S_MATRIX44 expected;
  const hxgl::S_MATRIX44 tilt = EulerOf(0.3f - kHalfPi, 0.0f), turn = EulerOf(0.0f, -hour);
  hxgl::MultiplyMatrix(&expected.m[0][0], &turn.m[0][0], &tilt.m[0][0]);
  ExpectMatrixNear(out, expected);
  // A fraction above one half counts as that fraction less a full turn.
  hxgl::S_MATRIX44 wrapped, back;
  ComputeSunRotation(&wrapped, 0.3f, 5.0f, 0.75f);
  ComputeSunRotation(&back, 0.3f, 5.0f, -0.25f);
  EXPECT_EQ(std::memcmp(&wrapped, &back, sizeof wrapped), 0);
  ComputeSunRotation(nullptr, 0.0f, 0.0f, 0.0f);  // nothing to write
}

class SkyAndFogTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // A camera 3 units along x, near 1, far 101, half-tangents 2 (x) and
    // 0.5 (y), a right-handed perspective.
    hxgl::S_MATRIX44 view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-3, 0, 0, 1}}};
    const float n = 1.0f, f = 101.0f;
    projection_ = hxgl::S_MATRIX44{{{0.5f, 0, 0, 0}, {0, 2.0f, 0, 0}, {0, 0, f / (n - f), -1}, {0, 0, n * f / (n - f), 0}}};
    hxgl::S_MATRIX44 viewProjection;
    hxgl::MultiplyMatrix(&viewProjection.m[0][0], &view.m[0][0], &projection_.m[0][0]);
    std::memset(&camera_, 0, sizeof camera_);
    std::memcpy(camera_.worldToView, &view, 64);
    std::memcpy(camera_.worldToProjection, &viewProjection, 64);
    camera_.nearDistance = n;
    camera_.farDistance = f;
    scene_ = {};
    scene_.camera = &camera_;
  }
  void TearDown() override {
    if (hxgl::CShaderStateManager* manager = hxgl::CShaderStateManager::Current()) manager->SetScene(nullptr);
    GfxDeviceTest::TearDown();
  }
  CHeightFogShaderEx* MakeFog() {
    auto* s = hxgl::test::MakeShaderFromLibrary<CHeightFogShaderEx>({}, device_, &image_);
    if (s != nullptr && s->manager != nullptr) s->manager->SetScene(&scene_);
    return s;
  }

  hxgl::S_MATRIX44 projection_;
  hxgl::S_SHADER_SCENE_CAMERA camera_;
  hxgl::S_SHADER_SCENE scene_;
  std::vector<uint8_t> image_;
};

TEST_F(SkyAndFogTest, ACloudPlaneIsCentredOnThePointWithItsAltitudeAndFade) {
  hxgl::CCloudPlane* plane = hxgl::CCloudPlane::Create(nullptr, 1);
  ASSERT_NE(plane, nullptr);
  const hxgl::CloudPlaneParams params{16, 16, 2.0f, 40000.0f, 0.0f, 0.0f, 4000.0f, 2000.0f};
  ASSERT_TRUE(plane->Initialize(params, device_, nullptr));
  const float centre[4] = {1000.0f, 600.0f, -500.0f, 1.0f};
  PlaceCloudPlane(plane, centre);
  EXPECT_FLOAT_EQ(plane->GetParams().offsetX, 1000.0f - 16 * 4000.0f * 0.5f);
  EXPECT_FLOAT_EQ(plane->GetParams().offsetY, -500.0f - 16 * 2000.0f * 0.5f);
  const float h = 40000.0f * 0.12f;
  EXPECT_FLOAT_EQ(plane->curvature1, 600.0f + h);
  EXPECT_FLOAT_EQ(plane->curvature2, -((600.0f / h + 1.0f) * (0.1f / 40000.0f)));
  // At height 0 the placement is what the plane was built with.
  const float ground[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  PlaceCloudPlane(plane, ground);
  EXPECT_FLOAT_EQ(plane->curvature1, 0.12f * 40000.0f);
  EXPECT_FLOAT_EQ(plane->curvature2, -0.1f / 40000.0f);
  PlaceCloudPlane(nullptr, centre);
  plane->Release();
}

TEST_F(SkyAndFogTest, TheFogsDepthIsNoneBeforeTheNearPlaneAndAllPastTheFar) {
  CHeightFogShaderEx* s = MakeFog();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  struct Case {
    float distance;
    float depth;
  } cases[] = {
      {0.5f, 0.0f},                                   // the near plane lies past it
      {11.0f, 101.0f * 10.0f / (11.0f * 100.0f)},     // projected: f (d - n) / (d (f - n))
      {500.0f, 1.0f},                                  // beyond the far plane
  };
  for (const Case& c : cases) {
    s->fogHeight = c.distance;
    s->Begin();
    EXPECT_NEAR(hxgl::test::BlockFloatAt(s->ownBlock, CHeightFogShaderEx::kFogDepth), c.depth, 1e-5f) << c.distance;
    s->End();
  }
  s->Release();
}

TEST_F(SkyAndFogTest, TheFogsScreenAndProjectionTermsAreTheDeferredRenderersAndSurviveTheCommit) {
  CHeightFogShaderEx* s = MakeFog();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  // Without a deferred manager the screen rectangle keeps what it had.
  const float rect[4] = {0.25f, 0.125f, 0.5f, 0.75f};
  hxgl::SetCachedVec4(s->ownBlock, CHeightFogShaderEx::kViewInfo, rect);
  SetHeightFogRange(s, 10.0f, 30.0f);
  s->Begin();
  s->CommitChanges();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CHeightFogShaderEx::kViewInfo, k), rect[k]) << k;
  }
  // Half-tangents first, then the depth terms with the depth scale.
  const float info[4] = {2.0f, 0.5f, 101.0f / -100.0f, 101.0f / 100.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CHeightFogShaderEx::kProjInfo, k), info[k]) << k;
  }
  // The inverse view undoes the camera's translation; the inverse
  // projection takes a projected point back.
  EXPECT_FLOAT_EQ(s->matrices[1][12], 3.0f);
  hxgl::S_MATRIX44 inverse, product;
  std::memcpy(&inverse, s->matrices[0], 64);
  hxgl::MultiplyMatrix(&product.m[0][0], &projection_.m[0][0], &inverse.m[0][0]);
  ExpectMatrixNear(product, hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  EXPECT_EQ(s->ownBlock->Entries()[CHeightFogShaderEx::kProjToView].data, s->matrices[0]);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CHeightFogShaderEx::kFogScale, 0), 0.05f);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CHeightFogShaderEx::kFogScale, 1), -0.5f);
  s->End();
  s->Release();
}

// The fog's Begin routes the textures' slots, as the engine fog's commit
// does, not the texture objects that hold them.
TEST_F(SkyAndFogTest, TheFogsBeginBindsItsTexturesSlots) {
  CHeightFogShaderEx* s = MakeFog();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  hxgl::CDX9Texture* depth = device_->CreateTexture(4, 4, 1);
  ASSERT_NE(depth, nullptr);
  s->SetFogTexture(0, depth, 3);
  s->SetFogTexture(1, nullptr, 5);
  s->stageTextures[5] = 1;  // stale: an absent texture binds null
  s->Begin();
  EXPECT_EQ(s->stageTextures[3], reinterpret_cast<uintptr_t>(&depth->slot));
  EXPECT_EQ(s->stageTextures[5], 0u);
  s->End();
  s->Release();
  EXPECT_EQ(depth->Release(), 0);
}

TEST_F(SkyAndFogTest, TheBuildersRefuseWhatIsNotAShaderLibrary) {
  const uint8_t junk[16] = {'J', 'U', 'N', 'K'};
  EXPECT_EQ(CreateHeightFogShader(nullptr, 0), nullptr);
  EXPECT_EQ(CreateHeightFogShader(junk, sizeof junk), nullptr);
  EXPECT_EQ(CreateSkyPlaneShader(junk, sizeof junk), nullptr);
  EXPECT_EQ(CreateStarShader(junk, sizeof junk), nullptr);
  EXPECT_EQ(CreateCloudPlaneShader(nullptr, 0), nullptr);
  // A library makes the game's fog class.
  const std::vector<uint8_t> image = datawriters::BuildLhsq([] {
    datawriters::LhsqLibrary lib;
    lib.passes = {{-1, -1, 0, {}}};
    return lib;
  }());
  hxgl::CShader* fog = CreateHeightFogShader(image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_NE(fog, nullptr);
  EXPECT_NE(dynamic_cast<CHeightFogShaderEx*>(fog), nullptr);
  fog->Release();
}

}  // namespace
