/*
 * Checks how cloud planes become shader entries, material slots and draw calls on a recording
 * device. SetUp builds a shader from a library image made in memory, then a texture context and a
 * plane of two layers. A test changes fields of the plane, draws it between BeginPlanes and
 * EndPlanes, and then reads the shader's own values or the recorded calls.
 */
#include "engine/scene/nature/cloud_plane_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/nature/cloud_plane.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/nature_shader_test_support.h"

namespace hxgl {
namespace {

class CloudPlaneShaderTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    const std::vector<uint8_t> image = test::NatureShaderLibrary({{0, 0}, {1, 0}}, 8);
    shader_ = static_cast<CCloudPlaneShader*>(
        CreateCloudPlaneShader(image.data(), static_cast<uint32_t>(image.size()), device_, false));
    ASSERT_NE(shader_, nullptr);
    textures_ = CDX9TexContext::Create(GetSystemAllocator(), 2);
    plane_ = CCloudPlane::Create(nullptr, 2);
    ASSERT_NE(plane_, nullptr);
    ASSERT_TRUE(plane_->Initialize({4, 3, 0.5f, 50000.0f, 0.1f, 0.2f, 2.0f, 3.0f}, device_, textures_));
  }
  // The objects go before the base class takes the device down. The null checks matter because an
  // ASSERT in SetUp can stop it halfway, and TearDown still runs.
  void TearDown() override {
    if (plane_ != nullptr) plane_->Release();
    HoldTexContext(&textures_, nullptr);
    if (shader_ != nullptr) shader_->Release();
    test::GfxDeviceTest::TearDown();
  }
  S_VECTOR4 Entry(int32_t i) const { return test::OwnEntry(shader_, i); }

  CCloudPlaneShader* shader_ = nullptr;
  CDX9TexContext* textures_ = nullptr;
  CCloudPlane* plane_ = nullptr;
};

TEST_F(CloudPlaneShaderTest, LoadingAsksForTheCloudTechnique) {
  EXPECT_EQ(Entry(CLOUD_COLOUR).x, 1.0f);
  // The entry points at the shader's own layerRows array and not at a copy, so rows written later
  // are seen through it.
  EXPECT_EQ(shader_->ownBlock->Entries()[CLOUD_LAYERS].data, shader_->layerRows);
  uint32_t word;
  std::memcpy(&word, shader_->requestedVariant, 4);
  EXPECT_EQ(word, 1u);
  ASSERT_TRUE(shader_->BeginPlanes());
  shader_->CommitChanges();
  EXPECT_EQ(shader_->optionIndices[6], 1u);
  shader_->EndPlanes();
  // The two differ only in the second word, so a comparison that stopped after the first would
  // wrongly match.
  const uint32_t a[2] = {1, 2}, b[2] = {1, 3};
  EXPECT_FALSE(shader_->MatchVariant(a, b));
  EXPECT_TRUE(shader_->MatchVariant(a, a));
}

TEST_F(CloudPlaneShaderTest, APlaneBecomesItsEntriesLayersAndOneStrip) {
  plane_->GetLayer(1)->offsetU = 0.25f;
  plane_->GetLayer(1)->scaleV = 4.0f;
  plane_->opacity = 0.5f;
  // Earlier calls are dropped so that the count below covers this one plane.
  capture_.ClearCalls();
  ASSERT_TRUE(shader_->BeginPlanes());
  shader_->DrawPlane(*plane_);
  shader_->EndPlanes();
  // The grid of 4 by 3 cells is multiplied by the last two plane parameters: 4 x 2 = 8 and 3 x 3 =
  // 9.
  EXPECT_FLOAT_EQ(Entry(CLOUD_GRID).x, 8.0f);
  EXPECT_FLOAT_EQ(Entry(CLOUD_GRID).y, 9.0f);
  // The radius enters as one over its square: 50000 squared is 2.5e9.
  EXPECT_FLOAT_EQ(Entry(CLOUD_SHAPE).x, 1.0f / 2.5e9f);
  EXPECT_EQ(Entry(CLOUD_SHAPE).y, 0.5f);
  EXPECT_EQ(Entry(CLOUD_SHAPE).w, plane_->curvature1);
  EXPECT_EQ(shader_->layerRows[3], 4.0f);  // layer 1's v scale
  EXPECT_EQ(shader_->layerRows[6], 0.25f);  // layer 1's u offset
  // Layer k's texture k goes to sampler kind 128 + k.
  EXPECT_EQ(shader_->material.entryCount, 2u);
  EXPECT_EQ(shader_->material.entries[1].texture, 1u);
  EXPECT_EQ(shader_->material.entries[1].pixelKind, 129u);
  const std::vector<std::string> draws = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  std::istringstream words(draws[0]);
  std::string name;
  uint32_t type, base, minIndex, vertices, start, primitives;
  words >> name >> type >> base >> minIndex >> vertices >> start >> primitives;
  // 4 x 3 cells have 5 x 4 = 20 vertices. The strip has 34 indices, and a strip draws two
  // triangles fewer than it has indices, so 32 are expected.
  EXPECT_EQ(vertices, 20u);
  EXPECT_EQ(primitives, 2u * 3 * (4 + 2) - 4);
}

TEST_F(CloudPlaneShaderTest, AnInvisibleOrUntexturedPlaneIsNotDrawn) {
  CCloudPlane* bare = CCloudPlane::Create(nullptr, 1);
  ASSERT_NE(bare, nullptr);
  // This plane keeps its default opacity of 1, so the missing textures are the only reason to skip
  // it; plane_ has textures and is skipped for its opacity alone.
  ASSERT_TRUE(bare->Initialize({2, 2, 0, 1000.0f, 0, 0, 1, 1}, device_, nullptr));
  plane_->opacity = 0.0f;
  capture_.ClearCalls();
  ASSERT_TRUE(shader_->BeginPlanes());
  shader_->DrawPlane(*plane_);
  shader_->DrawPlane(*bare);
  shader_->EndPlanes();
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
  bare->Release();
}

}  // namespace
}  // namespace hxgl
