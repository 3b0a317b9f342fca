// The fixed-function effect shader on the recording device: its begin and
// end states, the texture stage set-up of each mode and the plain draw.

#include "engine/effect/fixed_func_effect_shader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_render_context.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/camera.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

// Checks the fixed-function shader by the calls it makes: a test clears the recorded calls, runs
// one step, then compares the recorded lines word for word. A frame goes through Begin for the
// shared states, BeginMode for the stage set-up, and the draw function that BeginMode leaves in
// the shader. The device skips values it already holds, so what a step records depends on the
// steps before it, and the place of each clear is part of the check. Textures are matched by their
// id, written as a hash and a number.
std::string TextureWord(const CDX9Texture* texture) { return "#" + std::to_string(texture->slot.texture->Id()); }

class FixedFuncShaderTest : public test::GfxDeviceTest {
 protected:
  // A failed assertion here skips the test body but not TearDown, so the members released there
  // start as null. The blend words are filled in by hand after Setup because the draw looks up its
  // blend state in them.
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    EffectRenderContext::Init(&context_, &shader_);
    ASSERT_TRUE(EffectRenderContext::Setup(&context_, device_));
    context_.blendWords = kDefaultEffectBlendWords;
    for (CDX9Texture*& t : textures_) {
      t = device_->CreateTexture(4, 4, 0);
      ASSERT_NE(t, nullptr);
    }
    textureSet_ = CDX9TexContext::Create(&allocator_, 2);
    ASSERT_NE(textureSet_, nullptr);
    for (uint32_t i = 0; i < 2; ++i) textureSet_->SetSlot(i, &textures_[i]->slot);
    camera_.Setup({0, 0, 5, 1}, {0, 0, 0, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 100.0f, 1.0f, 0.0f);
  }
  void TearDown() override {
    // DropRef returning 1 marks the last reference, and the caller must then destroy the set
    // itself. The set goes before the textures because its slots were given as addresses inside
    // them.
    if (textureSet_ != nullptr && textureSet_->DropRef() == 1) textureSet_->Destroy();
    for (CDX9Texture* t : textures_) {
      if (t != nullptr) t->Release();
    }
    EffectRenderContext::Release(&context_);
    test::GfxDeviceTest::TearDown();
  }
  // Blend mode 2 selects the third blend word. A null set is allowed and makes the draw fall back
  // to the white texture.
  FrameDrawCommand Command(uint16_t texture, uint8_t alphaRef, void* set) const {
    FrameDrawCommand c{};
    c.kind = kFrameCommandTriangles;
    c.blendMode = 2;
    c.texture = texture;
    c.alphaRef = alphaRef;
    c.vertexCount = 4;
    c.firstVertex = 8;
    c.texContext = set;
    return c;
  }
  bool Begin() { return shader_.Begin(&context_, &camera_.params, nullptr, nullptr, 0, 0); }

  CDX9FixedFuncEffectShader shader_;
  EffectRenderContext context_;
  CDX9Texture* textures_[2] = {};
  CDX9TexContext* textureSet_ = nullptr;
  CCamera camera_;
  TestAllocator allocator_;
};

TEST_F(FixedFuncShaderTest, BeginSetsTheFixedPipelineAndEndTurnsFogOffWithDeclarationB) {
  // Drops the calls made by SetUp, so the counts below belong to Begin alone.
  capture_.ClearCalls();
  EXPECT_TRUE(Begin());
  EXPECT_EQ(Calls("SetRenderState 137"), std::vector<std::string>{"SetRenderState 137 0"});  // lighting
  // Values are recorded as unsigned decimals; this one is 0xFFFFFFFF, all bits set.
  EXPECT_EQ(Calls("SetRenderState 60"), std::vector<std::string>{"SetRenderState 60 4294967295"});
  EXPECT_EQ(Calls("SetRenderState 167").size(), 1u);
  EXPECT_EQ(Calls("SetRenderState 151").size(), 1u);
  EXPECT_EQ(Calls("SetRenderState 28"), std::vector<std::string>{"SetRenderState 28 0"});
  EXPECT_EQ(Calls("SetRenderState 35"), std::vector<std::string>{"SetRenderState 35 0"});
  EXPECT_EQ(Calls("SetTransform 2").size(), 1u);    // view
  EXPECT_EQ(Calls("SetTransform 3").size(), 1u);    // projection
  EXPECT_EQ(Calls("SetTransform 256").size(), 1u);  // world
  EXPECT_EQ(device_->GetVertexDeclaration(), context_.declarationA);
  EXPECT_EQ(device_->GetBoundPixelShader(), nullptr);
  EXPECT_EQ(device_->GetCachedZWriteEnable(), 0);
  // The cache sends a state once.
  capture_.ClearCalls();
  EXPECT_TRUE(Begin());
  EXPECT_TRUE(Calls("SetRenderState 137").empty());
  shader_.End(&context_);
  EXPECT_EQ(device_->GetVertexDeclaration(), context_.declarationB);
  // The calls since the last clear cover the second Begin and End. Fog was already 0 from the
  // first Begin, so turning it off again sends nothing.
  EXPECT_TRUE(Calls("SetRenderState 28").empty());  // fog stayed off
}

TEST_F(FixedFuncShaderTest, ModeOneBindsTheTextureOnStageOneAndAddsSpecularOnStageZero) {
  ASSERT_TRUE(Begin());
  capture_.ClearCalls();
  shader_.BeginMode(&context_, 1);
  ASSERT_NE(shader_.draw, nullptr);
  EXPECT_EQ(shader_.textureStage, 1u);
  // Stage 0: colour = specular + current, alpha = current.
  EXPECT_EQ(Calls("SetTextureStageState 0 1"), std::vector<std::string>{"SetTextureStageState 0 1 7"});
  EXPECT_EQ(Calls("SetTextureStageState 0 2"), std::vector<std::string>{"SetTextureStageState 0 2 4"});
  EXPECT_EQ(Calls("SetTextureStageState 0 4"), std::vector<std::string>{"SetTextureStageState 0 4 2"});
  EXPECT_EQ(Calls("SetTextureStageState 1 1"), std::vector<std::string>{"SetTextureStageState 1 1 4"});
  EXPECT_EQ(Calls("SetTextureStageState 1 11"), std::vector<std::string>{"SetTextureStageState 1 11 0"});
  EXPECT_EQ(Calls("SetTextureStageState 2 1"), std::vector<std::string>{"SetTextureStageState 2 1 1"});
  const FrameDrawCommand command = Command(1, 0, textureSet_);
  // Without this clear, stage calls from BeginMode could be mistaken for the draw's own binding.
  capture_.ClearCalls();
  shader_.draw(&context_, &command);
  // The command picks entry 1 of the set and the mode picks stage 1; the two numbers are
  // independent.
  EXPECT_EQ(Calls("SetTexture 1"), std::vector<std::string>{"SetTexture 1 " + TextureWord(textures_[1])});
  EXPECT_TRUE(Calls("SetTexture 0").empty());
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  EXPECT_EQ(device_->GetBlendState(), kDefaultEffectBlendWords[2]);
}

TEST_F(FixedFuncShaderTest, TexturesComeFromTheSetOrAreWhite) {
  ASSERT_TRUE(Begin());
  shader_.BeginMode(&context_, 0);
  ASSERT_NE(shader_.draw, nullptr);
  struct Case {
    uint16_t index;
    bool withSet;
    const CDX9Texture* expected;
  };
  // Neighbouring cases expect different textures, so every draw has a new binding to record. The
  // set holds two textures, so index 2 is the first one out of range.
  const Case cases[] = {{0, true, textures_[0]}, {0, false, context_.whiteTexture}, {1, true, textures_[1]},
                        {2, true, context_.whiteTexture}};  // index = count
  for (const Case& c : cases) {
    const FrameDrawCommand command = Command(c.index, 3, c.withSet ? textureSet_ : nullptr);
    capture_.ClearCalls();
    shader_.draw(&context_, &command);
    EXPECT_EQ(Calls("SetTexture 0"), std::vector<std::string>{"SetTexture 0 " + TextureWord(c.expected)}) << c.index;
    // A positive reference turns alpha testing on.
    EXPECT_TRUE(device_->IsAlphaTestOrBlendEnabled());
  }
  // The loop left a reference of 3 behind, so this draw has to switch the test off again and not
  // merely leave it alone.
  const FrameDrawCommand noTest = Command(0, 0, textureSet_);
  shader_.draw(&context_, &noTest);
  S_DX9_GD_RENDER_STATE_SET states;
  device_->GetRenderStateSet(&states);
  EXPECT_EQ(states.alphaTest, 0);
  EXPECT_EQ(states.alphaRef, 0u);
}

TEST_F(FixedFuncShaderTest, TintedModesLerpByTheTextureFactorAndOtherModesDrawNothing) {
  ASSERT_TRUE(Begin());
  // Cleared before the loop, not inside it, so that the single call expected below covers both
  // modes.
  capture_.ClearCalls();
  for (uint32_t mode : {6u, 8u}) {
    shader_.BeginMode(&context_, mode);
    EXPECT_NE(shader_.draw, nullptr);
    EXPECT_EQ(shader_.textureStage, 0u);
  }
  // Sent once: the second mode finds the stage as the first left it.
  EXPECT_EQ(Calls("SetTextureStageState 0 1"), std::vector<std::string>{"SetTextureStageState 0 1 26"});
  capture_.ClearCalls();
  // Mode 3 follows a mode that had a draw function, so the null shows that BeginMode clears the
  // old pointer. A caller must test the pointer before drawing.
  shader_.BeginMode(&context_, 3);
  EXPECT_EQ(shader_.draw, nullptr);
  EXPECT_TRUE(Calls().empty());
  shader_.EndMode(&context_);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace hxgl
