/*
 * Checks what the ocean shader writes into its own entries and binds to its texture stages for a
 * given sea and camera. The helpers for the texture matrix and the light factor are tested alone;
 * the rest uses a shader on a test device, mostly with a stub sea whose fields the test sets.
 * SetOcean takes in the sea's maps, SetupProjections the camera, and SetOceanParameters then
 * writes the entries. Texture stages are read after the render states are applied and a pass is
 * begun and committed.
 */
#include "engine/scene/nature/ocean_shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gfx/dx9_format_table.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/statistical_ocean.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/nature_shader_test_support.h"

namespace hxgl {
namespace {

TEST(OceanTextureMatrixTest, MapsClipSpaceToTexelCentres) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float rows[12];
  // With an identity matrix, x from -1 to 1 becomes u from 0 to 1 and y is flipped for v, each
  // moved by half a texel, 0.5 / 256 and 0.5 / 128. The z row is dropped, so the third row passes
  // w on.
  BuildOceanTextureMatrix(identity, 256, 128, rows);
  const float expected[12] = {0.5f, 0, 0, 0.5f + 0.5f / 256, 0, -0.5f, 0, 0.5f + 0.5f / 128, 0, 0, 0, 1};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(rows[i], expected[i]) << i;
}

TEST(OceanLightFactorTest, AmbientPlusTheFirstDirectionalLightClamped) {
  const float light[8] = {0, -1, 0, 0, 1.0f, 0.5f, 2.0f, 1.0f};  // straight down; colour
  S_SHADER_SCENE scene{};
  scene.ambient[0] = scene.ambient[1] = scene.ambient[2] = 0.2f;
  scene.lightCounts[SHADER_LIGHT_DIRECTIONAL] = 1;
  scene.lights[SHADER_LIGHT_DIRECTIONAL] = light;
  // The light shines straight down and adds its full colour to the ambient 0.2: y is 0.2 + 0.5 =
  // 0.7, while 1.2 and 2.2 are clamped to 1.
  const S_VECTOR4 lit = OceanLightFactor(&scene);
  EXPECT_FLOAT_EQ(lit.x, 1.0f);
  EXPECT_FLOAT_EQ(lit.y, 0.7f);
  EXPECT_FLOAT_EQ(lit.z, 1.0f);
  // The count decides, not the pointer: lights still points at the light here.
  scene.lightCounts[SHADER_LIGHT_DIRECTIONAL] = 0;
  EXPECT_FLOAT_EQ(OceanLightFactor(&scene).y, 0.2f);
}

// An ocean interface without a sea behind it: the shader reads only the
// fields and textures.
class OceanShaderTestSea final : public COcean {
 public:
  // Starts with the one reference that the fixture gives up in TearDown; Destroy deletes the
  // object, so it must live on the heap.
  OceanShaderTestSea() { SetRefCount(1); }
  void Destroy() override { delete this; }
  bool Update(float) override { return true; }
  bool Draw(COceanShader*, const S_CAMERA&) override { return true; }
  float GetHeight(S_VECTOR4*) override { return 0.0f; }
  float GetHeightAndNormal(S_VECTOR4*, S_VECTOR4*) override { return 0.0f; }
  bool GetSurfaceHeight(S_VECTOR4*, const S_CAMERA*) override { return false; }
  bool GetSurfaceHeightAndNormal(S_VECTOR4*, S_VECTOR4*, const S_CAMERA*) override { return false; }
  float GetWaveAmplitude() override { return 2.0f; }
};

class OceanShaderTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    const std::vector<uint8_t> image = test::NatureShaderLibrary();
    shader_ = static_cast<CDX9StatisticalOceanShader*>(
        CreateOceanShader(image.data(), static_cast<uint32_t>(image.size()), device_, false));
    ASSERT_NE(shader_, nullptr);
    sea_ = new OceanShaderTestSea();
    // An eye 50 above the sea and a far plane of 5000 are the numbers the refraction checks come
    // back to.
    camera_.Setup({0, 50, 0, 1}, {0, 40, 100, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 5000.0f, 1.5f, 0.0f);
  }
  void TearDown() override {
    if (sea_ != nullptr) sea_->Release();
    if (shader_ != nullptr) shader_->Release();
    test::GfxDeviceTest::TearDown();
  }
  // Either sign is enough: the dirty bit also shows a write of zeros, and a value other than zero
  // shows a write whose bit has been cleared.
  bool Written(int32_t i) const {
    const S_VECTOR4 v = Entry(i);
    return (shader_->ownBlock->dirty >> i & 1) != 0 || v.x != 0 || v.y != 0 || v.z != 0 || v.w != 0;
  }
  S_VECTOR4 Entry(int32_t i) const { return test::OwnEntry(shader_, i); }
  // The list stores pointers into the caller's vector, so the vector is sized first and must not
  // grow afterwards. The caller owns the returned reference.
  CDX9TexContext* List(uint32_t n, std::vector<S_DX9_GD_TEX_SLOT>* slots) {
    slots->resize(n);
    CDX9TexContext* list = CDX9TexContext::Create(GetSystemAllocator(), n);
    for (uint32_t i = 0; i < n; ++i) list->SetSlot(i, &(*slots)[i]);
    return list;
  }

  CDX9StatisticalOceanShader* shader_ = nullptr;
  OceanShaderTestSea* sea_ = nullptr;
  CCamera camera_;
};

TEST_F(OceanShaderTest, OnlyTheNormalMapsLeaveTheOtherMapsEntriesAlone) {
  std::vector<S_DX9_GD_TEX_SLOT> frames;
  CDX9TexContext* normals = List(4, &frames);
  sea_->SetNormalMaps(normals);
  // Drops the test's own reference; the sea holds the list from here on.
  HoldTexContext(&normals, nullptr);
  sea_->windHeading = 90.0f;
  ASSERT_TRUE(shader_->SetOcean(*sea_));
  ASSERT_TRUE(shader_->SetupProjections(*sea_, camera_.params));
  shader_->SetOceanParameters(*sea_, camera_.params);
  // The heading is in degrees: 90 gives 1, within rounding.
  EXPECT_NEAR(Entry(OCEAN_NORMAL_MAP).x, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(Entry(OCEAN_NORMAL_MAP).z, 1.0f / 1000.0f);
  for (const int32_t i : {OCEAN_FRESNEL, OCEAN_REFRACTION, OCEAN_DEPTH_FACTORS, OCEAN_REFRACTION_EYE,
                          OCEAN_REFRACTION_DIRECTION, OCEAN_ANIMATION}) {
    EXPECT_FALSE(Written(i)) << i;
  }
  EXPECT_TRUE(Written(OCEAN_FOAM));
  EXPECT_EQ(Entry(OCEAN_FOAM).w, 0.1f);
}

TEST_F(OceanShaderTest, SamplersTakeTheNormalMapFrameAndTheAnimatedTexture) {
  std::vector<S_DX9_GD_TEX_SLOT> frames, animated;
  CDX9TexContext* normals = List(4, &frames);
  CDX9TexContext* list = List(2, &animated);
  sea_->SetNormalMaps(normals);
  sea_->SetAnimatedTextures(list);
  HoldTexContext(&normals, nullptr);
  HoldTexContext(&list, nullptr);
  // Four frames at two a second repeat every 2 seconds.
  sea_->normalMapFrameRate = 2.0f;
  sea_->time = 1.2;  // frame floor(fmod(1.2, 2) x 2) = 2
  sea_->textureIndex = 1;
  ASSERT_TRUE(shader_->SetOcean(*sea_));
  ASSERT_TRUE(shader_->ApplyRenderStates());
  shader_->Begin();
  ASSERT_TRUE(shader_->BeginPass(0));
  shader_->CommitChanges();
  // A stage holds the address of the texture slot, so the chosen frame can be told from its place
  // in the vector.
  EXPECT_EQ(shader_->stageTextures[OCEAN_SAMPLER_NORMAL_MAP], reinterpret_cast<uintptr_t>(&frames[2]));
  EXPECT_EQ(shader_->stageTextures[OCEAN_SAMPLER_ANIMATED], reinterpret_cast<uintptr_t>(&animated[1]));
  shader_->EndPass();
  shader_->ReleaseRenderStates();

  // An index outside the list binds nothing, and what the stage held
  // before does not stay.
  sea_->textureIndex = 2;
  ASSERT_TRUE(shader_->SetOcean(*sea_));
  ASSERT_TRUE(shader_->ApplyRenderStates());
  ASSERT_TRUE(shader_->BeginPass(0));
  shader_->CommitChanges();
  EXPECT_EQ(shader_->stageTextures[OCEAN_SAMPLER_ANIMATED], 0u);
  shader_->EndPass();
  shader_->ReleaseRenderStates();
}

TEST_F(OceanShaderTest, TheRefractionMapBringsItsCameraAndDepthFactors) {
  CDX9Texture* refraction = device_->CreateTexture(128, 64, kTexFormatA8R8G8B8);
  CDX9Texture* depth = device_->CreateTexture(128, 64, kTexFormatA8R8G8B8);
  ASSERT_NE(refraction, nullptr);
  ASSERT_NE(depth, nullptr);
  sea_->SetMap(OCEAN_MAP_REFRACTION, refraction);
  sea_->SetMap(OCEAN_MAP_DEPTH, depth);
  ASSERT_TRUE(shader_->SetOcean(*sea_));
  EXPECT_EQ(shader_->floatDepth, 0);
  ASSERT_TRUE(shader_->SetupProjections(*sea_, camera_.params));
  shader_->SetOceanParameters(*sea_, camera_.params);
  // The bent camera stands n times as high above the sea.
  EXPECT_NEAR(Entry(OCEAN_REFRACTION_EYE).y, 50.0f * 1.33299f, 1e-3f);
  EXPECT_FLOAT_EQ(Entry(OCEAN_REFRACTION).x, 1.0f / 1.33299f);
  EXPECT_FLOAT_EQ(Entry(OCEAN_REFRACTION).z, 800.0f);
  const S_VECTOR4 factors = Entry(OCEAN_DEPTH_FACTORS);
  // One depth spread over three 8-bit channels.
  EXPECT_NE(factors.x, 0.0f);
  // Ratios are compared because a common scale is in all three. The weights are 255/256, 255/65536
  // and 1/65536, which add up to 1 when the channels are full.
  EXPECT_FLOAT_EQ(factors.y / factors.x, 0.0038909912f / 0.99609375f);
  EXPECT_FLOAT_EQ(factors.z / factors.x, 0.0000152587890625f / 0.99609375f);

  // A depth map of floats keeps the depth whole.
  depth->slot.levelsAndKind = static_cast<uint16_t>((depth->slot.levelsAndKind & ~0xFFu) | 19u);
  ASSERT_TRUE(shader_->SetOcean(*sea_));
  EXPECT_EQ(shader_->floatDepth, 1);
  shader_->SetOceanParameters(*sea_, camera_.params);
  EXPECT_EQ(Entry(OCEAN_DEPTH_FACTORS).y, 0.0f);

  // Asked to, the refraction map is projected with the scene camera.
  sea_->useSceneCameraForRefraction = 1;
  ASSERT_TRUE(shader_->SetupProjections(*sea_, camera_.params));
  shader_->SetOceanParameters(*sea_, camera_.params);
  // Not raised to about 66.65 as above: the eye and the far plane are the scene camera's own.
  EXPECT_EQ(Entry(OCEAN_REFRACTION_EYE).y, 50.0f);
  EXPECT_EQ(shader_->refractionFar, 5000.0f);
  refraction->Release();
  depth->Release();
}

TEST_F(OceanShaderTest, TheStatisticalSeaAddsViewScrollAndHeightEntries) {
  CStatisticalOcean* sea = CStatisticalOcean::Create(nullptr, device_, 10000.0f, 8000.0f, 100.0f, {3, 1});
  ASSERT_NE(sea, nullptr);
  std::vector<S_DX9_GD_TEX_SLOT> statistics;
  CDX9TexContext* list = List(1, &statistics);
  sea->SetStatisticsTextures(list);
  HoldTexContext(&list, nullptr);
  sea->statisticsTextureIndex = 0;
  sea->scrollWrapX = 4.0f;
  sea->scrollWrapZ = 2.0f;
  sea->scrollOffsetU = 1.0f;
  sea->seaLevel = 3.0f;
  ASSERT_TRUE(shader_->SetOcean(*sea));
  shader_->SetOceanParameters(*sea, camera_.params);
  const S_VECTOR4 view = Entry(OCEAN_VIEW);
  // The camera also looks 10 down for 100 ahead, which would make this about 0.995; the tilt is
  // left out.
  EXPECT_FLOAT_EQ(view.y, 1.0f);  // straight ahead along z
  EXPECT_FLOAT_EQ(view.z, 1.0f / sea->GetFarDistance());
  EXPECT_FLOAT_EQ(view.w, 3.0f);
  // The sea's 10000 and 8000 over the wraps 4 and 2; the scroll below is likewise 1 / 4.
  EXPECT_FLOAT_EQ(Entry(OCEAN_WRAP).z, 2500.0f);
  EXPECT_FLOAT_EQ(Entry(OCEAN_WRAP).w, 4000.0f);
  EXPECT_FLOAT_EQ(Entry(OCEAN_SCROLL).x, 0.25f);
  // No waves yet: no height to scale by.
  EXPECT_EQ(Entry(OCEAN_STATISTICS_HEIGHT).x, 0.0f);
  sea->GetWavePatch()->SetWaveHeight(50.0f);
  // The new wave height reaches the entry when the parameters are written again.
  shader_->SetOceanParameters(*sea, camera_.params);
  EXPECT_FLOAT_EQ(Entry(OCEAN_STATISTICS_HEIGHT).x, 2.0f);
  sea->Release();
}

TEST_F(OceanShaderTest, AMeshRecordSetsTheShallowColour) {
  const S_OCEAN_MESH_RECORD record{0, 0, 0, 0, {0.1f, 0.2f, 0.3f, 0.4f}};
  ASSERT_TRUE(shader_->SetMeshRecord(record));
  // The third colour value lands in z, and the shader keeps the record as well.
  EXPECT_EQ(Entry(OCEAN_SHALLOW).z, 0.3f);
  EXPECT_EQ(shader_->meshRecord.colour[3], 0.4f);
}

}  // namespace
}  // namespace hxgl
