// The two actor shader classes' material reset: the occlusion shader's
// four parameters back to their start values, the dirt shader's rate and
// both dirt textures back to none, whatever the last actor drawn left.

#include "game/actor/core/actor_shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader_register_block.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tools/data_writers/lhsq_writer.h"

namespace {

// Copies the entry's 16 bytes into a vector, so one EXPECT_EQ compares four floats and prints them
// on failure. The caller must have checked ownBlock, and entry is not range checked here.
std::vector<float> OwnEntry(const hxgl::CShader* shader, int32_t entry) {
  float v[4];
  std::memcpy(v, shader->ownBlock->Entries()[entry].value, sizeof v);
  return {v[0], v[1], v[2], v[3]};
}

class ActorShadersTest : public ::testing::Test {
 protected:
  SystemArena system_;
  // Built from an empty list and held by the fixture, so the bytes outlive the shader that a test
  // creates from them.
  std::vector<uint8_t> library_ = datawriters::BuildLhsq({});
};

TEST_F(ActorShadersTest, TheOcclusionShaderResetsItsFourParameters) {
  hxgl::CShader* shader = CreateOcShaderFromBytes(library_.data(), static_cast<uint32_t>(library_.size()));
  ASSERT_NE(shader, nullptr);
  ASSERT_NE(shader->ownBlock, nullptr);
  // 7 appears in none of the expected start values, so an entry the reset skips cannot pass by
  // chance.
  const float dirty[4] = {7.0f, 7.0f, 7.0f, 7.0f};
  for (const char* name : {"ParamVs", "ParamRimDir", "ParamRimColor"}) {
    ASSERT_TRUE(shader->SetParameterFloats(0xFFFFFFFFu, hxgl::SHADER_REG_FLOAT4, 1, dirty, name)) << name;
  }
  // Set as two floats, unlike the three above, which is why the checks below look at the first two
  // values of the scale entry and leave the rest open.
  ASSERT_TRUE(shader->SetParameterFloats(0xFFFFFFFFu, hxgl::SHADER_REG_FLOAT2, 1, dirty, "ParamScale"));

  EXPECT_TRUE(shader->ValidateMaterial());
  EXPECT_EQ(OwnEntry(shader, ACT_OC_VIEW), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(OwnEntry(shader, ACT_OC_RIM_DIR), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(OwnEntry(shader, ACT_OC_RIM_COLOUR), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  const std::vector<float> scale = OwnEntry(shader, ACT_OC_SCALE);
  EXPECT_EQ(scale[0], 1.0f);
  EXPECT_EQ(scale[1], 1.0f);
  shader->Release();
}

TEST_F(ActorShadersTest, TheDirtShaderResetsItsRateAndLetsBothTexturesGo) {
  auto* shader = static_cast<CActDirtShader*>(
      CreateDecoratedShaderFromBytesC(library_.data(), static_cast<uint32_t>(library_.size()), true));
  ASSERT_NE(shader, nullptr);
  const float rate[4] = {0.5f, 0.25f, 1.0f, 1.0f};
  ASSERT_TRUE(shader->SetParameterFloats(0xFFFFFFFFu, hxgl::SHADER_REG_FLOAT4, 1, rate, "dirtRate"));
  // Two empty slots on the stack serve as the non-null pointers that the reset has to clear. The
  // shader must have let go of them before the test returns, because the slots end with it.
  hxgl::S_DX9_GD_TEX_SLOT tile{}, mask{};
  shader->dirtTileTexture = &tile;
  shader->dirtMaskTexture = &mask;

  EXPECT_TRUE(shader->ValidateMaterial());
  EXPECT_EQ(OwnEntry(shader, 0), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(shader->dirtTileTexture, nullptr);
  EXPECT_EQ(shader->dirtMaskTexture, nullptr);
  shader->Release();
}

}  // namespace
