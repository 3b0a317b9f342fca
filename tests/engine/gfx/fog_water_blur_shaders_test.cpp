/*
 * Drives the motion blur, height fog, water, stream water and general shaders and checks what each
 * hands to the graphics layer. A test builds a shader from the library, validates its material,
 * sets inputs through setters or by writing fields, and then usually calls CommitChanges. Results
 * are read back from the shader's own register block, its stage texture table or the device's
 * blend state. Tests that need textures or render state make a device first; the others run
 * without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/general_shader.h"
#include "engine/gfx/height_fog_shader.h"
#include "engine/gfx/motion_blur_shader.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/water_shader.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace fog_water_blur_shaders_test {

class FogWaterBlurShadersTest : public test::GfxDeviceTest {
 protected:
  template <typename X>
  X* Make(CDX9GraphicsDevice* device = nullptr) {
    // The image buffer belongs to the fixture, so it outlives the shaders, which the test bodies
    // release.
    return test::MakeShaderFromLibrary<X>({}, device, &image_);
  }
  std::vector<uint8_t> image_;
};

TEST_F(FogWaterBlurShadersTest, MotionBlurEndRestoresTheDeviceBlendState) {
  MakeDevice();
  auto* s = Make<CMotionBlurShader>(device_);
  ASSERT_NE(s, nullptr);
  const uint32_t word = MakeBlendWord(BLEND_OP_ADD, BLEND_OP_ADD, BLEND_ONE, BLEND_ONE, BLEND_ZERO, BLEND_ZERO);
  struct Case {
    bool blendOn;
  } cases[] = {{false}, {true}};
  // Begin turns blending on in both cases, so the case that starts with it on catches an End that
  // merely switches it off.
  for (const Case& c : cases) {
    device_->SetAlphaBlendEnable(0, c.blendOn);
    device_->SetBlendState(word);
    s->Begin();
    S_DX9_GD_RENDER_STATE_SET states;
    device_->GetRenderStateSet(&states);
    EXPECT_EQ(states.alphaBlend[0], 1);
    EXPECT_EQ(device_->GetBlendState(), s->blendWord);
    s->End();
    device_->GetRenderStateSet(&states);
    EXPECT_EQ(states.alphaBlend[0], c.blendOn ? 1 : 0);
    EXPECT_EQ(device_->GetBlendState(), word);
  }
  s->Release();
}

// The block binds the caller's array by pointer, so the rows must stay alive while they are bound.
// Each matrix is 12 floats, or three registers of four, so 5 matrices give a count of 15.
TEST_F(FogWaterBlurShadersTest, MotionBlurMatricesBindTheCallersRows) {
  auto* s = Make<CMotionBlurShader>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  const S_SHADER_REG_ENTRY& palette = s->ownBlock->Entries()[0];
  EXPECT_EQ(palette.data, s->palette);
  EXPECT_EQ(palette.count, 384);
  EXPECT_EQ(s->ownBlock->Entries()[2].data, s->matrices[1]);
  std::vector<float> rows(5 * 12, 1.0f);
  // Cleared so that the dirty bit seen below can only come from the call under test.
  s->ownBlock->dirty = 0;
  SetMotionBlurMatrices(s, 5, rows.data());
  EXPECT_EQ(palette.data, rows.data());
  EXPECT_EQ(palette.count, 15);
  EXPECT_EQ(palette.dirtyFirst, 0);
  EXPECT_EQ(palette.dirtyCount, 15);
  EXPECT_NE(s->ownBlock->dirty & 1, 0u);
  // The full palette is 384 registers, or 128 matrices of three, so 129 is the first count that
  // does not fit. The call is refused whole and the earlier binding stays, which the unchanged
  // count of 15 shows.
  SetMotionBlurMatrices(s, 129, rows.data());  // more than the block holds
  EXPECT_EQ(palette.data, rows.data());
  EXPECT_EQ(palette.count, 15);
  s->Release();
}

// For 10 to 30 the scale is 1 / (30 - 10) = 0.05 and the offset is -10 / 20 = -0.5, so height 10
// maps to 0 and height 30 to 1. An empty or reversed range has no usable divisor and falls back to
// scale 1, offset 0.
TEST_F(FogWaterBlurShadersTest, HeightFogRangeScaleAndOffset) {
  struct Case {
    float start, end, scale, offset;
  } cases[] = {{10, 10, 1, 0}, {10, 5, 1, 0}, {10, 30, 0.05f, -0.5f}};
  CHeightFogShader s;
  for (const Case& c : cases) {
    SetHeightFogRange(&s, c.start, c.end);
    EXPECT_EQ(s.fogHeight, c.start);
    EXPECT_FLOAT_EQ(s.fogScale, c.scale);
    EXPECT_FLOAT_EQ(s.fogOffset, c.offset);
  }
  EXPECT_EQ(s.attachPending, 1);
}

TEST_F(FogWaterBlurShadersTest, HeightFogCommitWritesScaleAndFogFactor) {
  auto* s = Make<CHeightFogShader>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  EXPECT_EQ(s->matrices[0][0], 1.0f);
  EXPECT_EQ(s->parameters2[3][2], 1.0f);
  SetHeightFogRange(s, 10, 30);
  s->CommitChanges();  // no camera: only scale and offset
  EXPECT_FLOAT_EQ(test::BlockFloatAt(s->ownBlock, 3, 0), 0.05f);
  EXPECT_FLOAT_EQ(test::BlockFloatAt(s->ownBlock, 3, 1), -0.5f);
  s->Release();
}

TEST_F(FogWaterBlurShadersTest, WaterFresnelOfIndex1333) {
  // ((1.333 - 1) / (1.333 + 1)) squared is about 0.0204.
  EXPECT_NEAR(NormalReflectance(1.333f), 0.0204f, 0.0001f);
  // Normal incidence of the exact formula meets the simple one.
  EXPECT_NEAR(FresnelReflectance(1.0f, 1.7768625f), NormalReflectance(std::sqrt(1.7768625f)), 1e-6f);
  // The first argument acts as the cosine of the angle of incidence and the second is the squared
  // index, which is why the check above takes its root.
  EXPECT_NEAR(FresnelReflectance(0.0f, 1.7768625f), 1.0f, 1e-6f);  // grazing

  auto* s = Make<CWaterShaderBase>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  // The first three floats are the index, and floats 4 to 6 scale the three channels.
  const float material[8] = {1.333f, 1.333f, 1.333f, 0.0f, 1.0f, 0.5f, 2.0f, 0.0f};
  std::memcpy(s->blocks[0], material, sizeof material);
  s->CommitChanges();
  for (int c = 0; c < 3; ++c) {
    // Register 6 gets the reflected share and register 7 the remainder, each times the channel's
    // scale. The second channel, at 0.5, expects 0.0102 and 0.4898.
    EXPECT_NEAR(test::BlockFloatAt(s->ownBlock, 6, c), 0.0204f * material[4 + c], 0.0001f);
    EXPECT_NEAR(test::BlockFloatAt(s->ownBlock, 7, c), (1 - 0.0204f) * material[4 + c], 0.0001f);
  }
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 6, 3), 1.0f);  // no lights
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 10), 0.1f);
  EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 14, 2), 1.0f);
  s->Release();
}

TEST_F(FogWaterBlurShadersTest, WaterResourceFactorIsTheResourceTexturesIntensity) {
  auto* s = Make<CWaterShaderBase>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  // Two attribute records: tag 3 (skipped), then tag 0 flagged with 0.5.
  uint32_t records[5] = {0x00010003u, 0xAAAAAAAAu, 0x01020000u, 1u, 0};
  const float intensity = 0.5f;
  // Copies the bits of the float; a plain assignment would convert 0.5 to the integer 0.
  std::memcpy(&records[4], &intensity, 4);
  S_DX9_GD_TEX_SLOT withIntensity, plain;
  withIntensity.attributes = records;
  struct Case {
    uint32_t kind;
    S_DX9_GD_TEX_SLOT* slot;
    float factor;
  } cases[] = {
      {kWaterResourceKind, &withIntensity, 0.5f},
      {kWaterResourceKind - 1, &plain, 0.5f},  // another kind leaves the factor
      {kWaterResourceKind, &plain, 1.0f},      // no attribute records
      {kWaterResourceKind, nullptr, 1.0f},
  };
  // Order matters here: the second case expects the 0.5 left by the first, and the third shows
  // that a slot without records resets the factor to 1.
  for (const Case& c : cases) {
    s->SetResourceEx(c.kind, c.slot, nullptr);
    s->CommitChanges();
    EXPECT_EQ(s->resourceFactor, c.factor);
    EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 11), c.factor);
  }
  s->Release();
}

TEST_F(FogWaterBlurShadersTest, GeneralShaderRoutesTexturesByNameAndSkipsExternalOnes) {
  MakeDevice();
  auto* s = Make<CGeneralShader>(device_);
  ASSERT_NE(s, nullptr);
  // Each entry pairs a two-word hash, by which SetResource finds the parameter, with a name that
  // is matched to a sampler. The 0x40 flag on the last shows that not every flag excludes a
  // texture.
  const S_GENERAL_SHADER_PARAM params[3] = {
      {{1, 2}, "sBase", GENERAL_PARAM_TEXTURE, 0, 0, 0, nullptr},
      {{3, 4}, "sExt", GENERAL_PARAM_TEXTURE, 0, kGeneralParamExternal, 0, nullptr},
      {{5, 6}, "sMask", GENERAL_PARAM_TEXTURE, 0, 0x40, 0, nullptr}};
  S_GENERAL_SHADER_TABLE table{{'4', '4', '0', '0'}, 3, params};
  s->SetMaterialTable(&table);
  // Stages 3, 5 and 6 differ from the parameter positions 0, 1 and 2, so only a match by name can
  // pass.
  s->samplerNames[3] = "sBase";
  s->samplerNames[5] = "sExt";
  s->samplerNames[6] = "sMask";
  ASSERT_TRUE(s->ValidateMaterial());
  CDX9Texture* texture = device_->CreateTexture(4, 4, 1);
  ASSERT_NE(texture, nullptr);
  const uint32_t hashes[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  for (const auto& h : hashes) s->SetResource(0, const_cast<uint32_t*>(h), texture);
  s->CommitChanges();
  EXPECT_EQ(s->stageTextures[3], reinterpret_cast<uintptr_t>(&texture->slot));
  EXPECT_EQ(s->stageTextures[6], reinterpret_cast<uintptr_t>(&texture->slot));
  // The 1 is a marker, not a real slot address. With stage 3 cleared as well, the second commit
  // must write that stage again and still leave stage 5 untouched.
  s->stageTextures[5] = 1;  // the external texture's stage is left alone
  s->stageTextures[3] = 0;
  s->CommitChanges();
  EXPECT_EQ(s->stageTextures[5], 1u);
  EXPECT_EQ(s->stageTextures[3], reinterpret_cast<uintptr_t>(&texture->slot));

  // Another table version takes no textures.
  std::memcpy(table.version, "3300", 4);
  // The shader reads the table in place, so the new version applies at once: this null is ignored
  // and the earlier texture stays.
  s->SetResource(0, const_cast<uint32_t*>(hashes[0]), nullptr);
  EXPECT_EQ(s->textures[0], texture);
  s->Release();
  // A count of 0 proves that the shader gave back the references it took.
  EXPECT_EQ(texture->Release(), 0);
}

TEST_F(FogWaterBlurShadersTest, StreamWaterTexturesAndScroll) {
  auto* s = Make<CStreamWaterShader>();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  S_DX9_GD_TEX_SLOT surface{}, normal{};
  s->SetWaterTexture(0, &surface, 4);
  s->normalMaps[1] = &normal;
  s->normalSamplers[1] = 5;
  const float stream[4] = {2.0f, 3.0f, 0.25f, 0.5f};  // tiling, speeds
  std::memcpy(s->blocks[1], stream, sizeof stream);
  ASSERT_NE(s->manager, nullptr);
  ShaderRegisterBlock* object = s->manager->Block(SHADER_BLOCK_OBJECT);
  ASSERT_NE(object, nullptr);
  // The scene clock (t2, t1, t0): the time is t0 x t1 + t2.
  struct Case {
    // In the first case the time is 3 x 1 + 1 = 4, so the scroll is 4 x 0.25 = 1 and 4 x 0.5 = 2,
    // both wrapping to 0. In the last, v is 181,234.5 x 0.5 = 90,617.25, which leaves 0.25.
    float t0, t1, t2, u, v;
  } cases[] = {
      {3.0f, 1.0f, 1.0f, 0.0f, 0.0f},  // frac(frac(0.75) + 0.25), frac(frac(1.5) + 0.5)
      {1.0f, 1.0f, 1.0f, 0.5f, 0.0f},
      // Fifty hours and a bit: 181,234.5 s x 0.25 = 45,308.625.
      {50.0f, 3600.0f, 1234.5f, 0.625f, 0.25f},
  };
  for (const Case& c : cases) {
    // The clock vector is stored in reverse, with t2 first and t0 third.
    const float clock[4] = {c.t2, c.t1, c.t0, 0.0f};
    SetCachedVec4(object, SHADER_vTimer, clock);
    s->CommitChanges();  // the material's first routing must not take the textures
    EXPECT_EQ(s->stageTextures[4], reinterpret_cast<uintptr_t>(&surface));
    EXPECT_EQ(s->stageTextures[5], reinterpret_cast<uintptr_t>(&normal));
    // Register 15 carries the tiling in its first two components and the wrapped scroll in the
    // last two.
    EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 15, 0), 2.0f);
    EXPECT_EQ(test::BlockFloatAt(s->ownBlock, 15, 1), 3.0f);
    EXPECT_FLOAT_EQ(test::BlockFloatAt(s->ownBlock, 15, 2), c.u) << c.t0;
    EXPECT_FLOAT_EQ(test::BlockFloatAt(s->ownBlock, 15, 3), c.v) << c.t0;
  }
  s->Release();
}

TEST_F(FogWaterBlurShadersTest, HeightFogHoldsItsTexturesUntilReplacedOrDestroyed) {
  MakeDevice();  // for the textures; the shader draws nothing
  auto* s = Make<CHeightFogShader>();
  ASSERT_NE(s, nullptr);
  CDX9Texture* depth = device_->CreateTexture(4, 4, 1);
  CDX9Texture* other = device_->CreateTexture(4, 4, 1);
  ASSERT_NE(depth, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  s->SetFogTexture(0, depth, 2);
  // Sampler 16 gets no stage, yet the shader still holds a reference, which the final count
  // checks.
  s->SetFogTexture(1, other, 16);  // not sampled
  // The owner drops its texture between the set-up and the draw.
  EXPECT_EQ(depth->Release(), 1);
  s->CommitChanges();
  // Reading the slot is still valid after the owner's release because the shader's reference keeps
  // the texture alive.
  EXPECT_EQ(s->stageTextures[2], reinterpret_cast<uintptr_t>(&depth->slot));
  // The texture is destroyed here, so depth must not be used afterwards. The next commit has to
  // clear stage 2, or it would keep the address of a dead slot.
  s->SetFogTexture(0, nullptr, 2);  // the last reference goes
  s->CommitChanges();
  EXPECT_EQ(s->stageTextures[2], 0u);
  s->Release();  // releases the texture it still held
  EXPECT_EQ(other->Release(), 0);
}

}  // namespace fog_water_blur_shaders_test
}  // namespace hxgl
