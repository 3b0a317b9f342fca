/*
 * Checks what particular shader classes compute when they commit: limits, map terms, weights and
 * the choice of variant. A test builds a shader from a small library through Make, sets fields or
 * resources, calls CommitChanges and reads the values back from the shader's own register block.
 * Most tests run without a device; the depth and bytecode tests call MakeDevice first because they
 * need device state or real shader objects. Shaders and texture sets are counted by hand, so each
 * test releases what it made.
 */
#include "engine/gfx/shader_family.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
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
  // The image goes into a member, so its bytes are there for the rest of the test. Another call
  // replaces them.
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
  // A wrong value is planted in the limit so that the commit has to write it anew, and the check
  // cannot pass on a leftover.
  SetCachedFloat(s->ownBlock, 2, 5.0f);
  // Bit 1 stands for entry 1, the source of the limit in entry 2. The source is still 0 at the
  // first commit, so the limit becomes the largest float; 0.25 is later copied as it is.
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
  // Differs from the first key in the fifth word only, which the comparison leaves out. Changing
  // the fourth word then breaks the match.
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
  // Seven levels, counted from bit 11, give a level bias of 7 - 1 = 6. The texel size is 1 / 64
  // from the width.
  texture.levelsAndKind = 7 << 11;
  CDX9TexContext* context = CDX9TexContext::Create(GetSystemAllocator(), 1);
  s->weightsChanged = 0;
  // The result tells whether the weight changed, not whether a map was set. The same call repeated
  // gives 0 and leaves the mark clear, so the weight rows are not sent again.
  EXPECT_EQ(s->SetAmbientSpecularMap(0, &texture, context, 0.5f), 1u);
  EXPECT_EQ(s->mapLevelBias, 6.0f);
  EXPECT_EQ(s->mapTexelSize, 1.0f / 64);
  s->weightsChanged = 0;
  EXPECT_EQ(s->SetAmbientSpecularMap(0, &texture, context, 0.5f), 0u);
  EXPECT_EQ(s->weightsChanged, 0);
  // AddRef returns the new count. A repeated set of the same context must not leave a second
  // reference behind, which would make this 4.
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
  // The entry holds an integer in a float register, so its bits are copied out. The value is the
  // highest used index plus one: with maps 0 and 2 set the loop has to run to 3, passing the empty
  // map 1.
  std::memcpy(&n, s->ownBlock->Entries()[3].value, 4);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s->weights[2], 1.0f);
  s->Release();
  // DropRef returns the count before the drop and does not destroy the object, so the holder of
  // the last reference calls Destroy itself.
  EXPECT_EQ(context->DropRef(), 1);
  context->Destroy();
}

// Without an environment the ratios are (1, 0, 1, 0) and the scales the
// shader's own; with one, its first two floats scale D and C and its last
// two give the ratios and their complements. Only a change of weight marks
// the weight rows.
TEST_F(ShaderFamilyTest, TheEnvironmentScalesTheMapTermsAndGivesTheOcclusionRatios) {
  auto* s = Make<CPhysicallyBasedStandardShader>({});
  ASSERT_NE(s, nullptr);
  S_DX9_GD_TEX_SLOT texture{};
  texture.width = 128;
  texture.levelsAndKind = 8 << 11;
  s->SetKind26Map(&texture, nullptr);
  s->SetAmbientSpecularMap(0, &texture, nullptr, 1.0f);
  s->secondScale = 3.0f;
  s->CommitChanges();
  struct Row {
    int32_t entry;
    float v[4];
  };
  // Entry 0 holds the two scales, the level bias 8 - 1 = 7 and the texel size 1 / 128.
  const Row plain[] = {{0, {1.0f, 3.0f, 7.0f, 1.0f / 128}}, {1, {1.0f, 0.0f, 1.0f, 0.0f}}};
  for (const Row& r : plain) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(test::BlockFloatAt(s->ownBlock, r.entry, k), r.v[k]) << r.entry << k;
  }
  // The commit has written the weights and cleared the mark.
  EXPECT_EQ(s->weightsChanged, 0);

  const float environment[4] = {0.5f, 2.0f, 0.25f, 0.75f};
  // Only the pointer is stored, so the array must outlive its use. It is set back to null before
  // the shader is released.
  s->environment = environment;
  s->CommitChanges();
  // The scales are products, 1 x 0.5 and 3 x 2. The ratios 0.25 and 0.75 have the complements 0.75
  // and 0.25.
  const Row scaled[] = {{0, {0.5f, 6.0f, 7.0f, 1.0f / 128}}, {1, {0.25f, 0.75f, 0.75f, 0.25f}}};
  for (const Row& r : scaled) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(test::BlockFloatAt(s->ownBlock, r.entry, k), r.v[k]) << r.entry << k;
  }
  s->environment = nullptr;
  s->Release();
}

// The map count and branch flag come from the library's
// "MultiAmbientSpecularMap" declaration; what it leaves out stays.
TEST_F(ShaderFamilyTest, AmbientSpecularMapCountAndBranchFromTheLibrary) {
  struct Case {
    const char* what;
    std::vector<datawriters::LhsqAccessory> accessories;
    uint32_t count, registers;
    uint8_t branch;
  };
  using Options = std::vector<std::pair<std::string, uint32_t>>;
  // Weights are packed four to a register, so six maps need two and four still fit in one. A count
  // of 100 is cut to the eight slots, hence two registers. Any nonzero branch value becomes 1, and
  // a declaration whose name is only the beginning of the wanted one does not match.
  const Case cases[] = {
      {"no declaration", {}, 1, 1, 0},
      {"count and branch", {{"MultiAmbientSpecularMap", 0, Options{{"Count", 3}, {"Branch", 1}}}}, 3, 1, 1},
      {"count of six needs two rows", {{"MultiAmbientSpecularMap", 0, Options{{"Count", 6}}}}, 6, 2, 0},
      {"branch alone", {{"MultiAmbientSpecularMap", 0, Options{{"Branch", 7}}}}, 1, 1, 1},
      {"branch zero", {{"MultiAmbientSpecularMap", 0, Options{{"Count", 2}, {"Branch", 0}}}}, 2, 1, 0},
      {"another declaration's options", {{"MultiAmbientSpecular", 0, Options{{"Count", 5}, {"Branch", 1}}}}, 1, 1, 0},
      {"second declaration", {{"Other", 0, Options{{"Count", 5}}}, {"MultiAmbientSpecularMap", 0, Options{{"Count", 4}}}},
       4, 1, 0},
      {"count past the eight slots", {{"MultiAmbientSpecularMap", 0, Options{{"Count", 100}}}}, 8, 2, 0},
  };
  for (const Case& c : cases) {
    datawriters::LhsqLibrary lib;
    lib.accessories = c.accessories;
    auto* s = Make<CPhysicallyBasedStandardShader>(lib);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->mapCount, c.count) << c.what;
    EXPECT_EQ(s->mapRegisterCount, c.registers) << c.what;
    EXPECT_EQ(s->branch, c.branch) << c.what;
    s->Release();
  }
}

// Map 0 from a context: its second texture when it has one, else none
// with the context still held; a null context sets nothing, or (reset)
// clears map 0 with weight 0.
TEST_F(ShaderFamilyTest, AmbientSpecularMapFromContext) {
  auto* s = Make<CPhysicallyBasedStandardShader>({});
  ASSERT_NE(s, nullptr);
  S_DX9_GD_TEX_SLOT first{}, second{};
  second.width = 32;
  second.levelsAndKind = 3 << 11;
  CDX9TexContext* two = CDX9TexContext::Create(GetSystemAllocator(), 2);
  CDX9TexContext* one = CDX9TexContext::Create(GetSystemAllocator(), 1);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(one, nullptr);
  two->SetSlot(0, &first);
  two->SetSlot(1, &second);
  one->SetSlot(0, &first);

  EXPECT_EQ(SetAmbientSpecularMapFromContext<CShader>(nullptr, s), 0u);
  EXPECT_EQ(s->maps[0], nullptr);
  EXPECT_EQ(SetAmbientSpecularMapFromContext<CShader>(two, s), 1u);
  EXPECT_EQ(s->maps[0], &second);
  EXPECT_EQ(s->mapContexts[0], two);
  EXPECT_EQ(s->weights[0], 1.0f);
  EXPECT_EQ(s->mapLevelBias, 2.0f);
  // The map is now null and the bias 0, yet the result is 0 because the weight stays at 1. A
  // caller cannot take 0 to mean that nothing changed.
  EXPECT_EQ(SetAmbientSpecularMapFromContext<CShader>(one, s), 0u);  // same weight
  EXPECT_EQ(s->maps[0], nullptr);
  EXPECT_EQ(s->mapContexts[0], one);
  EXPECT_EQ(s->mapLevelBias, 0.0f);

  EXPECT_EQ(ResetAmbientSpecularMapFromContext<CShader>(two, s), 0u);
  EXPECT_EQ(s->maps[0], &second);
  // Clearing takes the weight from 1 to 0, which is a change and is reported as 1.
  EXPECT_EQ(ResetAmbientSpecularMapFromContext<CShader>(nullptr, s), 1u);
  EXPECT_EQ(s->maps[0], nullptr);
  EXPECT_EQ(s->mapContexts[0], nullptr);
  EXPECT_EQ(s->weights[0], 0.0f);
  // Every reference the shader took went back.
  EXPECT_EQ(two->AddRef(), 2);
  EXPECT_EQ(one->AddRef(), 2);
  two->DropRef();
  one->DropRef();
  s->Release();
  two->Destroy();
  one->Destroy();
}

TEST_F(ShaderFamilyTest, DepthKeyFollowsTheAlphaStateAtBeginOnly) {
  MakeDevice();
  datawriters::LhsqLibrary lib;
  lib.variantSize = 4;
  // Two variants, keyed 0 and 1, so the key chosen at a commit can be read from which index is
  // selected.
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
  // The 1 marks a stage without a texture. With key 0 the set's texture is not routed although the
  // material names it.
  EXPECT_EQ(s->stageTextures[0], 1u);  // key 0: no texture routed

  device_->SetAlphaTestCached(true);
  // The alpha state has changed on the device, but this commit keeps the key taken at Begin, so
  // one key holds for the whole span between two Begins.
  s->CommitChanges();
  EXPECT_EQ(s->optionIndices[6], 0u);  // not before the next Begin
  s->Begin();
  ASSERT_TRUE(s->SetMaterialDesc(&m, context, 0));
  s->CommitChanges();
  EXPECT_EQ(s->optionIndices[6], 1u);
  EXPECT_EQ(s->stageTextures[0], reinterpret_cast<uintptr_t>(&texture));
  // The device state is put back before the objects are released.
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
  // The pass refers to vertex shader 0 and pixel shader 0, so both objects must be created before
  // the bytecode may go.
  lib.passes = {{0, 0, 0, {}}};
  std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
  // The last argument asks for the pass objects at once. With both made, the library no longer
  // needs its bytecode.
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
  // With false the shader is built without touching the unusable pixel code, so the failure shows
  // only in the explicit call below.
  s = CreateWriteDepthShader(image.data(), static_cast<uint32_t>(image.size()), device_, false);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->CreateAllPassObjects());
  // The bytecode stays because one object is missing. The vertex object made before the failure is
  // kept and goes with the shader.
  EXPECT_TRUE(s->library->HasBytecode());
  EXPECT_NE(s->vertexPasses[0], nullptr);
  s->Release();
}

}  // namespace shader_family_test
}  // namespace hxgl
