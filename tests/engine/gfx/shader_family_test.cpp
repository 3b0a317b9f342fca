#include "engine/gfx/shader_family.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace shader_family_test {

class ShaderFamilyTest : public test::GfxDeviceTest {
 protected:
  template <typename X>
  X* Make(datawriters::LhsqLibrary lib, CDX9GraphicsDevice* device = nullptr) {
    return test::MakeShaderFromLibrary<X>(std::move(lib), device, &image_);
  }
  std::vector<uint8_t> image_;
};

TEST_F(ShaderFamilyTest, TwinkleLimitOfZeroMeansNone) {
  auto* s = Make<CTwinkleEyeShader>({});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 2), FLT_MAX);
  SetCachedFloat(s->ownBlock, 2, 5.0f);
  s->ownBlock->bound |= 2;  // 'spMax' has a place in the shader
  s->CommitChanges();
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 2), 3.4028235e38f);
  SetCachedFloat(s->ownBlock, 1, 0.25f);
  s->CommitChanges();
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 2), 0.25f);
  s->Release();
}

TEST_F(ShaderFamilyTest, PhysicallyBasedVariantsMatchOnFourWords) {
  CPhysicallyBasedStandardShader s;
  const uint32_t a[5] = {1, 2, 3, 4, 5};
  uint32_t b[5] = {1, 2, 3, 4, 9};
  EXPECT_TRUE(s.MatchVariant(a, b));
  b[3] = 0;
  EXPECT_FALSE(s.MatchVariant(a, b));
}

TEST_F(ShaderFamilyTest, AmbientSpecularMapsWeightsAndBranchCount) {
  auto* s = Make<CPhysicallyBasedStandardShader>({});
  ASSERT_NE(s, nullptr);
  S_DX9_GD_TEX_SLOT texture{};
  texture.width = 64;
  texture.levelsAndKind = 7 << 11;
  CDX9TexContext* context = CDX9TexContext::Create(GetSystemAllocator(), 1);
  s->weightsChanged = 0;
  EXPECT_EQ(s->SetAmbientSpecularMap(0, &texture, context, 0.5f), 1u);
  EXPECT_EQ(s->mapLevelBias, 6.0f);
  EXPECT_EQ(s->mapTexelSize, 1.0f / 64);
  s->weightsChanged = 0;
  EXPECT_EQ(s->SetAmbientSpecularMap(0, &texture, context, 0.5f), 0u);
  EXPECT_EQ(s->weightsChanged, 0);
  EXPECT_EQ(context->AddRef(), 3);  // ours, the shader's, this one
  context->DropRef();

  // A null kind-26 map makes D 0; maps 0 and 2 with the branch flag give 3.
  s->SetResourceEx(kShaderResourceKind26Map, &texture, nullptr);
  s->SetResource(kShaderResourceKind26Map, nullptr, nullptr);
  s->mapCount = 4;
  s->branch = 1;
  s->SetAmbientSpecularMap(2, &texture, nullptr, 1.0f);
  s->CommitChanges();
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 0, 0), 0.0f);
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 0, 1), 1.0f);
  int32_t n;
  std::memcpy(&n, s->ownBlock->Entries()[3].value, 4);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s->weights[2], 1.0f);
  s->Release();
  EXPECT_EQ(context->DropRef(), 1);
  context->Destroy();
}

TEST_F(ShaderFamilyTest, DepthKeyFollowsTheAlphaStateAtBeginOnly) {
  MakeDevice();
  datawriters::LhsqLibrary lib;
  lib.variantSize = 4;
  lib.variants = {datawriters::LhsqWords({0}, 4), datawriters::LhsqWords({1}, 4)};
  lib.groups[4] = {datawriters::LhsqWords({0, 1}, 40)};
  auto* s = Make<CWriteDepthShader>(lib, device_);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->stateFlags & SHADER_FLAG_DEPTH_ONLY, 0u);
  CDX9TexContext* context = CDX9TexContext::Create(GetSystemAllocator(), 1);
  S_DX9_GD_TEX_SLOT texture{};
  context->SetSlot(0, &texture);
  S_SHADER_MATERIAL_TEXTURES m{};
  m.entryCount = 1;
  m.specular = -1;
  ASSERT_TRUE(s->SetMaterialDesc(&m, context, 0));
  s->Begin();
  s->CommitChanges();
  EXPECT_EQ(s->optionIndices[6], 0u);
  EXPECT_EQ(s->stageTextures[0], 1u);  // key 0: no texture routed

  device_->SetAlphaTestCached(true);
  s->CommitChanges();
  EXPECT_EQ(s->optionIndices[6], 0u);  // not before the next Begin
  s->Begin();
  ASSERT_TRUE(s->SetMaterialDesc(&m, context, 0));
  s->CommitChanges();
  EXPECT_EQ(s->optionIndices[6], 1u);
  EXPECT_EQ(s->stageTextures[0], reinterpret_cast<uintptr_t>(&texture));
  device_->SetAlphaTestCached(false);
  s->Release();
  if (context->DropRef() == 1) context->Destroy();
}

TEST_F(ShaderFamilyTest, BytecodeGoesOnlyWhenEveryPassObjectExists) {
  MakeDevice();
  datawriters::LhsqLibrary lib;
  lib.vertexShaders.push_back(pf::testkit::WriteShaderBlob(pf::testkit::ShaderBlobSpec{}).bytes);
  pf::testkit::ShaderBlobSpec ps;
  ps.version = pf::gfx::PixelShaderVersion(3, 0);
  lib.pixelShaders.push_back(pf::testkit::WriteShaderBlob(ps).bytes);
  lib.passes = {{0, 0, 0, {}}};
  std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
  CShader* s = CreateWriteDepthShader(image.data(), static_cast<uint32_t>(image.size()), device_, true);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->library->HasBytecode());
  EXPECT_NE(s->vertexPasses[0], nullptr);
  EXPECT_NE(s->pixelPasses[0], nullptr);
  s->Release();

  image[0] = 'X';
  EXPECT_EQ(CreateWriteDepthShader(image.data(), static_cast<uint32_t>(image.size()), device_, true), nullptr);
  lib.pixelShaders[0].assign(8, 0);  // not shader code
  image = datawriters::BuildLhsq(lib);
  s = CreateWriteDepthShader(image.data(), static_cast<uint32_t>(image.size()), device_, false);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->CreateAllPassObjects());
  EXPECT_TRUE(s->library->HasBytecode());
  EXPECT_NE(s->vertexPasses[0], nullptr);
  s->Release();
}

}  // namespace shader_family_test
}  // namespace hxgl
