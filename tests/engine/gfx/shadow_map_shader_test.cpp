/*
 * Checks the shaders that draw casters into a shadow map: how a variant key matches, what the
 * creators do with references and refused blobs, and which technique a draw ends up with. The
 * fixture writes a small library in memory and makes two mappers, one to own the shader and one to
 * be put in CurrentShadowMapperCell as the drawing mapper. ApplyRenderStates takes the format
 * class from the drawing mapper, Begin takes the alpha state from the device, and CommitChanges
 * turns the finished key into a technique index, so the tests call them in that order.
 */
#include "engine/gfx/shadow_map_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_mapper.h"
#include "engine/gfx/tree_shader_parameters.h"
#include "tests/engine/gfx/shadow_test_support.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace shadow_map_shader_test {

// Key blocks are plain bytes, so the word is copied out rather than read through a cast pointer.
// Word 0 is the alpha flag and word 1 the format class.
uint32_t KeyWord(const uint8_t* block, int i) {
  uint32_t w;
  std::memcpy(&w, block + 4 * i, 4);
  return w;
}

TEST(ShadowMapShaderKeyTest, AlphaMatchesByZeroAndClassExactly) {
  struct Case {
    uint32_t block[2], key[2];
    // Word 0 is compared as zero or not zero, so 1 matches 7 but 0 does not match 1. Word 1 must
    // be equal, so class 0 does not match class 3.
    bool match;
  } cases[] = {{{0, 3}, {0, 3}, true}, {{1, 3}, {7, 3}, true}, {{0, 3}, {1, 3}, false}, {{1, 0}, {1, 3}, false}};
  CShadowMapShader s;
  for (const Case& c : cases) EXPECT_EQ(s.MatchVariant(c.block, c.key), c.match);
}

class ShadowMapShaderTest : public test::ShadowManagerTest {
 protected:
  void SetUp() override {
    test::ShadowManagerTest::SetUp();
    own_ = CShadowMapper::Create(nullptr);
    other_ = CShadowMapper::Create(nullptr);
    datawriters::LhsqLibrary lib;
    lib.variantSize = 8;
    // The order fixes the technique indices the tests expect: {0, 0} is 0, {1, 0} is 1, {0, 3} is
    // 2 and {1, 3} is 3.
    lib.variants = {datawriters::LhsqWords({0, 0}, 8), datawriters::LhsqWords({1, 0}, 8),
                    datawriters::LhsqWords({0, 3}, 8), datawriters::LhsqWords({1, 3}, 8)};
    // One pass for each variant, with -1 where a program index would stand, as this library holds
    // no programs.
    lib.passes = {{-1, -1, 0, {}}, {-1, -1, 0, {}}, {-1, -1, 0, {}}, {-1, -1, 0, {}}};
    image_ = datawriters::BuildLhsq(lib);
  }
  // The cell may still point to other_, so it is cleared before the mappers are released.
  void TearDown() override {
    *CurrentShadowMapperCell() = nullptr;
    own_->Release();
    other_->Release();
    test::ShadowManagerTest::TearDown();
  }
  CShadowMapper* own_ = nullptr;
  CShadowMapper* other_ = nullptr;
  std::vector<uint8_t> image_;
};

// Both creators hold their owner while the shader lives; a blob of another
// kind gives no shader and leaves neither memory nor an owner reference.
TEST_F(ShadowMapShaderTest, TheCreatorsHoldTheirOwnerAndRefuseAnotherKindCleanly) {
  using Creator = CShader* (*)(const void*, uint32_t, CDX9GraphicsDevice*, CShadowMapper*, bool);
  const struct {
    const char* name;
    Creator create;
  } creators[] = {{"shadow map", &CreateShadowMapShader}, {"tree shadow map", &CreateTreeShadowMapShader}};
  for (const auto& creator : creators) {
    SCOPED_TRACE(creator.name);
    const int32_t refs = own_->GetRefCount();
    const uint32_t used = GetSystemAllocator()->GetUsedSize();
    CShader* shader = creator.create(image_.data(), static_cast<uint32_t>(image_.size()), device_, own_, false);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(own_->GetRefCount(), refs + 1);
    shader->Release();
    EXPECT_EQ(own_->GetRefCount(), refs);

    std::vector<uint8_t> other = image_;
    // One changed byte at the front is enough to make the blob another kind, while its size stays
    // right.
    other[0] = 'X';
    EXPECT_EQ(creator.create(other.data(), static_cast<uint32_t>(other.size()), device_, own_, false), nullptr);
    EXPECT_EQ(creator.create(image_.data(), 12, device_, own_, false), nullptr) << "cut short";
    EXPECT_EQ(creator.create(nullptr, 0, device_, own_, false), nullptr);
    EXPECT_EQ(own_->GetRefCount(), refs);
    // Equal to the size before the first creation, so neither the released shader nor the three
    // refused calls left an allocation behind.
    EXPECT_EQ(GetSystemAllocator()->GetUsedSize(), used);
  }
}

TEST_F(ShadowMapShaderTest, DrawKeyFollowsTheDrawingMapperAndTheAlphaState) {
  auto* s = static_cast<CShadowMapShader*>(
      CreateShadowMapShader(image_.data(), static_cast<uint32_t>(image_.size()), device_, own_, false));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->accessoryBlocks[0], own_->ParameterBlock());
  EXPECT_FALSE(s->ApplyRenderStates());  // no mapper is drawing

  other_->formatClass = 3;
  *CurrentShadowMapperCell() = other_;
  EXPECT_TRUE(s->ApplyRenderStates());
  EXPECT_EQ(KeyWord(s->requestedVariant, 1), 3u);
  EXPECT_EQ(s->accessoryBlocks[0], other_->ParameterBlock());
  EXPECT_EQ(s->mapper, other_);

  // A depth map keeps the class the key already has.
  other_->formatClass = kShadowFormatDepth;
  // The class in other_ is no longer 3, yet word 1 stays 3 from the call before.
  EXPECT_TRUE(s->ApplyRenderStates());
  EXPECT_EQ(KeyWord(s->requestedVariant, 1), 3u);

  device_->SetAlphaBlendEnable(0, true);
  s->Begin();
  EXPECT_EQ(KeyWord(s->requestedVariant, 0), 1u);
  S_DX9_GD_RENDER_STATE_SET states;
  device_->GetRenderStateSet(&states);
  // Begin has put the blending state into the key and then switched blending off on the device.
  EXPECT_EQ(states.alphaBlend[0], 0);
  s->CommitChanges();
  EXPECT_EQ(s->optionIndices[6], 3u);
  s->Begin();  // blending is off now, alpha test too
  s->CommitChanges();
  // The second Begin reads the state the first one left, so the flag falls to 0 and the key {0, 3}
  // resolves to technique 2.
  EXPECT_EQ(KeyWord(s->currentVariant, 0), 0u);
  EXPECT_EQ(s->optionIndices[6], 2u);
  s->Release();
}

TEST_F(ShadowMapShaderTest, ATechniqueResolvedAtTheCommitBindsItsOwnPrograms) {
  datawriters::LhsqLibrary lib;
  lib.variantSize = 8;
  lib.variants = {datawriters::LhsqWords({0, 0}, 8), datawriters::LhsqWords({0, 3}, 8)};
  for (int16_t k = 0; k < 2; ++k) {
    // Each technique gets a vertex program of its own, so the bound program tells which technique
    // is in use.
    lib.vertexShaders.push_back(pf::testkit::WriteShaderBlob(pf::testkit::ShaderBlobSpec{}).bytes);
    lib.passes.push_back({k, -1, 0, {}});
  }
  const std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
  auto* s = static_cast<CShadowMapShader*>(
      CreateShadowMapShader(image.data(), static_cast<uint32_t>(image.size()), device_, own_, false));
  ASSERT_NE(s, nullptr);
  other_->formatClass = 3;
  *CurrentShadowMapperCell() = other_;
  ASSERT_TRUE(s->ApplyRenderStates());  // asks for class 3; technique 0 still bound
  s->Begin();
  ASSERT_TRUE(s->BeginPass(0));
  s->CommitChanges();
  ASSERT_EQ(s->optionIndices[6], 1u);
  ASSERT_NE(s->vertexPasses[1], nullptr);
  // The pass began under technique 0, so the commit itself has to bind the program of technique 1;
  // no later BeginPass would do it.
  EXPECT_EQ(device_->GetBoundVertexShader(), s->vertexPasses[1]->vertexShader);
  s->EndPass();
  s->Release();
}

TEST_F(ShadowMapShaderTest, TreeCasterCarriesTheTreeParametersWithTheirDefaults) {
  auto* s = static_cast<CTreeShadowMapShader*>(
      CreateTreeShadowMapShader(image_.data(), static_cast<uint32_t>(image_.size()), device_, own_, false));
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->stateFlags & SHADER_FLAG_DEPTH_ONLY, 0u);
  ASSERT_EQ(s->ownBlock->entryCount, static_cast<uint32_t>(TREE_PARAM_COUNT));
  EXPECT_EQ(FindNameInBlocks(s->ownBlock->names, "tree_fScale"), TREE_SCALE);
  float v[4];
  std::memcpy(v, s->ownBlock->Entries()[TREE_WIND_DIR].value, 16);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[2], 1.0f);
  // Copies four bytes, so just v[0] is replaced; the scale is a single float.
  std::memcpy(v, s->ownBlock->Entries()[TREE_SCALE].value, 4);
  EXPECT_EQ(v[0], 100.0f);
  // Written again, the defaults change nothing.
  s->ownBlock->dirty = 0;
  EXPECT_TRUE(s->ValidateMaterial());
  EXPECT_EQ(s->ownBlock->dirty, 0u);
  s->Release();
}

}  // namespace shadow_map_shader_test
}  // namespace hxgl
