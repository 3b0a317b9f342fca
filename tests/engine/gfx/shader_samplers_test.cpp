/*
 * Checks how a shader derives its sampler names, counts and change flags from its options, and how
 * parameters, textures and bone palettes are routed to it. The tests fill a TestShader or a
 * register block by hand, run one build, update or set step, then read the resulting fields and
 * call counters. Inputs have to be in place before the step that reads them. Several tests repeat
 * a step with unchanged input to show that it then reports or rebuilds nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/shader.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace {

// Trailing null names are cut off so that expected lists need no padding. A null between two names
// stays as "-", so a gap in the table still fails the comparison.
std::vector<std::string> Names(const CShader& shader) {
  std::vector<std::string> out;
  for (const char* name : shader.samplerNames) out.push_back(name != nullptr ? name : "-");
  while (!out.empty() && out.back() == "-") out.pop_back();
  return out;
}

TEST(ShaderSamplerTable, StagesSpecularShadowsAndJitter) {
  // The first row counts 3 stages + 3 shadow samplers + jitter = 7, with shadows from index 3.
  // Feature bit 0x20 puts sSpMap at index 3 and moves the shadows to 4. Kind 15 has a fourth
  // shadow sampler in place of jitter, and mode 0 has no shadow samplers, hence -1.
  struct Case {
    uint32_t features;
    uint32_t shadowMode, shadowKind;
    std::vector<std::string> names;
    uint32_t total;
    int32_t firstShadow;
  } cases[] = {
      {0, 4, 14, {"sStage0", "sStage1", "sStage2", "sShadow", "sShadow2", "sShadow3", "sJitter"}, 7, 3},
      {0x20, 4, 14,
       {"sStage0", "sStage1", "sStage2", "sSpMap", "sShadow", "sShadow2", "sShadow3", "sJitter"}, 8, 4},
      {0x20, 1, 15, {"sStage0", "sStage1", "sStage2", "sSpMap", "sShadow", "sShadow2", "sShadow3", "sShadow4"}, 8, 4},
      {0, 0, 14, {"sStage0", "sStage1", "sStage2"}, 3, -1},
  };
  for (const Case& c : cases) {
    test::TestShader shader;
    shader.SetGroup4(c.features, 3);
    shader.group0[8] = c.shadowMode;
    shader.group0[9] = c.shadowKind;
    shader.BuildSamplerTable();
    EXPECT_EQ(Names(shader), c.names) << c.features << " " << c.shadowMode;
    EXPECT_EQ(shader.totalSamplerCount, c.total);
    EXPECT_EQ(shader.firstShadowSampler, c.firstShadow);
    EXPECT_EQ((shader.stateFlags & SHADER_FLAG_SHADOW_SAMPLERS) != 0, c.shadowMode != 0);
    // The same layout again is no change.
    shader.stateFlags = 0;
    // The flags were zeroed first, so a flag seen now could only come from this second build.
    shader.BuildSamplerTable();
    EXPECT_EQ(shader.stateFlags & SHADER_FLAG_SHADOW_SAMPLERS, 0u);
  }
  test::TestShader both;
  // 0xA0 sets bits 0x20 and 0x80 together. With two stages the count is 3, so the pair adds one
  // sampler, not two.
  both.SetGroup4(0xA0, 2);
  both.BuildSamplerTable();
  EXPECT_EQ(both.stageSamplerCount, 3u);
  EXPECT_EQ(ShadowSamplerCountOfKind(12), 1u);
  EXPECT_EQ(ShadowSamplerCountOfKind(16), 2u);
  EXPECT_EQ(ShadowSamplerCountOfKind(18), 4u);
}

// gtest constructs the fixture anew for each test, so the arena lives exactly as long as one test.
class ShaderPassTest : public ::testing::Test {
 protected:
  SystemArena system_;
};

TEST_F(ShaderPassTest, PassesComeFromTheTechniqueOfTheCurrentOptions) {
  // Group 0 with two entries, one pass each; the second technique's pass
  // names its own sampler at stage 1 and adds one.
  datawriters::LhsqLibrary lib;
  lib.groups[0].assign(2, datawriters::LhsqWords({}, 48));
  lib.passes = {{-1, -1, 0, {}}, {-1, -1, 1, {{0, 3, 1, 0, "sDetail"}}}};
  CShaderFile* file = test::ReadLibrary(datawriters::BuildLhsq(lib));
  ASSERT_NE(file, nullptr);
  test::TestShader shader;
  shader.library = file;
  shader.SetGroup4(0, 2);
  shader.stateFlags = SHADER_FLAG_PASS_TABLE_STALE;
  shader.UpdatePassTable();
  EXPECT_EQ(shader.technique, 0u);
  EXPECT_EQ(shader.bindSamplerCalls, 1);
  EXPECT_EQ(shader.stateFlags & SHADER_FLAG_PASS_TABLE_STALE, 0u);
  EXPECT_NE(shader.stateFlags & SHADER_FLAG_SAMPLERS_CHANGED, 0u);
  EXPECT_EQ(shader.lastTable->empty, 1u);
  EXPECT_EQ(shader.lastTable->pixel[5].stage, 16);
  shader.UpdatePassTable();  // not stale: nothing
  EXPECT_EQ(shader.bindSamplerCalls, 1);

  // Changing the option index is not enough: UpdatePassTable returns early unless the stale flag
  // is raised too. It is OR-ed in to keep the other flags.
  shader.optionIndices[0] = 1;
  shader.stateFlags |= SHADER_FLAG_PASS_TABLE_STALE;
  shader.UpdatePassTable();
  EXPECT_EQ(shader.technique, 1u);
  EXPECT_EQ(shader.bindSamplerCalls, 2);
  EXPECT_EQ(Names(shader), (std::vector<std::string>{"sStage0", "sDetail"}));
  // Three are counted though Names shows two: the added slot has no name, and the trailing "-" is
  // trimmed.
  EXPECT_EQ(shader.totalSamplerCount, 3u);
  shader.SetCurrentPass(0);  // the same record: no rebuild
  EXPECT_EQ(shader.bindSamplerCalls, 2);
  file->Release();
}

TEST_F(ShaderPassTest, NamedParametersReachTheOwnOrAnAccessoryBlock) {
  const S_SHADER_REG_NAME own[] = {{"vWind", 1, SHADER_REG_FLOAT4, 0}, {"fBend", 1, SHADER_REG_FLOAT, 0}};
  const S_SHADER_REG_NAME acc[] = {{"acc_vRim", 2, SHADER_REG_FLOAT4, 0}};
  const S_SHADER_REG_NAME_NODE ownChain{nullptr, 0, 2, own};
  const S_SHADER_REG_NAME_NODE accChain{nullptr, 0, 1, acc};
  ShaderRegisterBlock* ownBlock = CreateRegisterBlock(&ownChain, nullptr, 0);
  ShaderRegisterBlock* accBlock = CreateRegisterBlock(&accChain, nullptr, 0);
  ASSERT_NE(ownBlock, nullptr);
  ASSERT_NE(accBlock, nullptr);
  test::TestShader shader;
  shader.ownBlock = ownBlock;
  shader.accessoryBlocks[1] = accBlock;
  const float v[4] = {1, 2, 3, 4};
  EXPECT_TRUE(shader.SetParameterFloats(1, SHADER_REG_FLOAT, 1, v, "fBend"));
  // The dirty mask has one bit per entry; fBend is entry 1, so 1 << 1 = 2.
  EXPECT_EQ(ownBlock->dirty, 2u);
  // A stale handle of accessory block 1 still finds the name.
  EXPECT_TRUE(shader.SetParameterFloats(2u << 14 | 7, SHADER_REG_FLOAT4, 1, v, "acc_vRim"));
  // The handle's low part is 7 but this block has a single entry, so the name has to lead to it.
  // Entry 0 sets bit 0.
  EXPECT_EQ(accBlock->dirty, 1u);
  EXPECT_FALSE(shader.SetParameterFloats(0xFFFFFFFFu, SHADER_REG_FLOAT4, 1, v, "missing"));
  ReleaseRegisterBlock(ownBlock);
  ReleaseRegisterBlock(accBlock);
}

TEST_F(ShaderPassTest, ContextTexturesGoToTheShaderAsKindSix) {
  CDX9TexContext* context = CDX9TexContext::Create(GetSystemAllocator(), 2);
  ASSERT_NE(context, nullptr);
  S_DX9_GD_TEX_SLOT slot{};
  context->SetSlot(1, &slot);
  test::TestShader shader;
  SetShaderTextureFromContext(context, 1, &shader);
  EXPECT_EQ(shader.lastResource.kind, 6u);
  EXPECT_EQ(shader.lastResource.a, &slot);
  EXPECT_EQ(shader.lastResource.b, context);
  // Index -1 clears the slot but still passes the context; a null context clears both.
  SetShaderTextureFromContext(context, -1, &shader);
  EXPECT_EQ(shader.lastResource.a, nullptr);
  EXPECT_EQ(shader.lastResource.b, context);
  SetShaderTextureFromContext(nullptr, 0, &shader);
  EXPECT_EQ(shader.lastResource.b, nullptr);
  // The slot is a local of this test, so it is detached before the context goes. DropRef leaves
  // destruction to the caller, who acts when it returns 1.
  context->SetSlot(1, nullptr);
  if (context->DropRef() == 1) context->Destroy();
}

TEST_F(ShaderPassTest, PaletteCommitBindsTheBoneSlotsAndMarksThreeRowsABone) {
  const S_SHADER_REG_NAME names[] = {{"mL2W", 1, SHADER_REG_FLOAT4, 384}};
  const S_SHADER_REG_NAME_NODE chain{nullptr, 0, 1, names};
  ShaderRegisterBlock* block = CreateRegisterBlock(&chain, nullptr, 0);
  ASSERT_NE(block, nullptr);
  // 64 bytes precede the bone rows; each of the 128 bones takes three 16-byte rows, 48 bytes.
  std::vector<uint8_t> storage(64 + 128 * 48);
  CommitPaletteRegisters(block, storage.data(), 5);
  EXPECT_EQ(block->Entries()[0].data, storage.data() + 64);
  EXPECT_EQ(block->Entries()[0].count, 384);
  // Five bones mark 5 x 3 = 15 rows, while the bound count stays at the full 128 x 3 = 384.
  EXPECT_EQ(block->Entries()[0].dirtyCount, 15);
  EXPECT_EQ(block->dirty, 1u);
  ReleaseRegisterBlock(block);
}

}  // namespace
}  // namespace hxgl
