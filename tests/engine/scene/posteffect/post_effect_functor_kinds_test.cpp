/*
 * Checks functor kinds that change when a pass runs, where it draws or which parameter values it
 * uses. Most tests build a one-pass effect file for the kind, render it and then inspect the
 * recorded draws, the parameter container or the shader's own copy of the values. The order inside
 * a render matters: the container is copied to the shader and its targets are entered in the
 * texture list before the functor runs. What a functor writes to the container is therefore seen
 * one render later, which is why several tests render twice.
 */
#include "engine/scene/posteffect/post_effect_functor_kinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"

namespace hxgl {
namespace {

// Adds two readers to the system fixture, one for each place a parameter value lives: the
// container that functors update and the shader's copy that is sent to the device. Comparing them
// shows whether an update has arrived yet.
class PostEffectKindsTest : public test::PostEffectSystemTest {
 protected:
  // The floats of container entry `name`.
  std::vector<float> KindsEntry(CPostEffectParamContainer* c, const char* name) {
    // The size starts at 0, so a lookup that leaves it alone gives an empty vector. Callers assert
    // the vector's size before indexing into it.
    uint32_t size = 0;
    const uint8_t* value = c->GetEntryValue(c->FindByName(HashName(name)), nullptr, nullptr, &size);
    std::vector<float> out(size / 4);
    if (value != nullptr) std::memcpy(out.data(), value, size);
    return out;
  }
  // The floats of the shader's copy of parameter `index`.
  std::vector<float> KindsShaderValue(CPostEffect* effect, uint32_t index) {
    // The parameter record gives a byte offset and a byte size within the shader's value area.
    S_SPQ_PARAM param{};
    effect->Shader()->GetParam(index, &param);
    std::vector<float> out(param.valueSize / 4);
    std::memcpy(out.data(), effect->Shader()->DefaultArea() + param.valueOffset, param.valueSize);
    return out;
  }
};

TEST_F(PostEffectKindsTest, OnceRunsAfterCreationAndAfterEachReset) {
  CPostEffect* effect = LoadEffect(test::SingleKindFile("PostEffectFunctorOnce"));
  ASSERT_NE(effect, nullptr);
  capture_.ClearCalls();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(effect->Render(0, nullptr, scene_));
  // Three renders give one draw: the later two succeed but skip the pass.
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  effect->Technique(0)->Functor(0)->Reset();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(effect->Render(0, nullptr, scene_));
  // The recorder was not emptied, so this is the draw from before the reset plus one new one.
  EXPECT_EQ(Calls("DrawPrimitive").size(), 2u);
}

TEST_F(PostEffectKindsTest, SwitchTexTradesTheContainersTargetsOnlyForTwoOwnedIds) {
  struct Case {
    float a, b;
    // The first pair names both container targets. The others must change nothing: the same id
    // twice, id 1 which the container does not own, and id 9 which is beyond the file's textures.
    bool swaps;
  } const kCases[] = {{3, 4, true}, {3, 3, false}, {3, 1, false}, {9, 4, false}};
  for (const Case& k : kCases) {
    datawriters::SpqFile f = test::SingleKindFile("PostEffectFunctorSwitchTex", {k.a, k.b});
    f.textures.push_back({"texPing", "", 4, 0});
    f.textures.push_back({"texPong", "", 4, 0});
    CPostEffect* effect = LoadEffect(f);
    ASSERT_NE(effect, nullptr);
    CPostEffectParamContainer* c = MakeContainer(effect);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->RenderTextureCount(), 2u);
    CDX9Texture* ping = c->RenderTexture(0)->texture;
    CDX9Texture* pong = c->RenderTexture(1)->texture;
    ASSERT_TRUE(effect->Render(0, c, scene_));
    EXPECT_EQ(c->RenderTexture(0)->index, k.swaps ? 4u : 3u) << k.a << " " << k.b;
    EXPECT_EQ(c->RenderTexture(1)->index, k.swaps ? 3u : 4u);
    EXPECT_EQ(c->RenderTexture(0)->texture, ping);  // the textures stay, their roles trade
    // The next run enters them in the list by their new roles.
    ASSERT_TRUE(effect->Render(0, c, scene_));
    // The list was filled before this run's own trade, so it still shows the roles left by the
    // first run: pong under id 3 after a swap.
    EXPECT_EQ(FindTextureById(effect->TextureList(), 3), k.swaps ? pong : ping);
  }
}

TEST_F(PostEffectKindsTest, MrtDrawsIntoItsTargetsAndRestoresTheirWriteMasks) {
  // Two targets: the output (texture 1) and texture 2.
  CPostEffect* two = LoadEffect(test::SingleKindFile("PostEffectFunctorMRT", {2, 2}));
  ASSERT_NE(two, nullptr);
  // The two targets get opposite masks, so a mask copied from one to the other can be told apart:
  // target 0 writes alpha only, target 1 colour only.
  device_->SetColorWriteEnable(0, false, true);
  device_->SetColorWriteEnable(1, true, false);
  capture_.ClearCalls();
  // Straight through the functor: the technique would restore the states
  // itself.
  ASSERT_TRUE(two->Technique(0)->Functor(0)->Execute(nullptr, device_, two->Shader()));
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  // State 190 is the write mask of target 1. It takes target 0's mask for the draw (8, alpha) and
  // then returns to its own (7, red, green and blue).
  EXPECT_EQ(Calls("SetRenderState 190"),
            (std::vector<std::string>{"SetRenderState 190 8", "SetRenderState 190 7"}));
  S_DX9_GD_RENDER_STATE_SET states;
  device_->GetRenderStateSet(&states);
  EXPECT_EQ(states.colorWrite[1], 1);  // back to its own bits
  EXPECT_EQ(states.alphaWrite[1], 0);

  // n = 1 is the default pass; n = 5 refuses to run.
  CPostEffect* one = LoadEffect(test::SingleKindFile("PostEffectFunctorMRT", {1}));
  CPostEffect* five = LoadEffect(test::SingleKindFile("PostEffectFunctorMRT", {5, 2, 2, 2}));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(five, nullptr);
  capture_.ClearCalls();
  ASSERT_TRUE(one->Render(0, nullptr, scene_));
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  capture_.ClearCalls();
  // The refused functor does not fail the render; the missing draw is the only sign of it.
  ASSERT_TRUE(five->Render(0, nullptr, scene_));
  EXPECT_TRUE(Calls("DrawPrimitive").empty());

  // Setup reads arguments 2..4 at most, whatever n says.
  alignas(16) uint8_t memory[sizeof(CPostEffectFunctorMRT)];
  // The object is built in a local array, so it must end through Destroy and not through delete.
  auto* mrt = new (memory) CPostEffectFunctorMRT();
  // Arguments are rounded to integers: 6.4 becomes 6, 1.6 becomes 2 and 2.5 becomes 2. The count
  // is kept at 6 although there are just three ids, so it has to be range checked before it is
  // used to index them.
  mrt->Setup({6.4f, 1.6f, 2.5f, 3.0f});
  EXPECT_EQ(mrt->count, 6u);
  EXPECT_EQ(mrt->ids[0], 2u);
  EXPECT_EQ(mrt->ids[1], 2u);  // to nearest even
  EXPECT_EQ(mrt->ids[2], 3u);
  mrt->Destroy();
}

TEST_F(PostEffectKindsTest, BrightnessAndContrastDeriveScaleAndOffsetForTheNextRun) {
  // The order matters, because the shader's copies are read by index below: "ccSc" is parameter 3.
  std::vector<datawriters::SpqParam> params = {
      test::FloatParam("cBrightness", {0.1f, 0.1f, 0.0f}),
      test::FloatParam("cContrast", {0.5f, -0.5f, 0.0f}),
      test::FloatParam("cAverage", {0.5f, 0.5f, 0.5f}),
      test::FloatParam("ccSc", {1, 1, 1}),
      test::FloatParam("ccOff", {0, 0, 0}),
  };
  CPostEffect* effect =
      LoadEffect(test::SingleKindFile("BrightnessAndContrast", {}, params));
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(effect->Render(0, c, scene_));
  const std::vector<float> scale = KindsEntry(c, "ccSc");
  const std::vector<float> offset = KindsEntry(c, "ccOff");
  ASSERT_EQ(scale.size(), 3u);
  // Channel 0 matches 1 / (1 - 0.5) = 2 with offset 0.5 - 0.5 * 2 + 0.1 * 2 = -0.3. Channel 1 has
  // negative contrast and matches 1 + 0.5 = 1.5 with offset 0.5 - 0.5 * 1.5 + 0.1 = -0.15, the
  // brightness not being scaled there. Zero contrast gives a scale of 1.
  EXPECT_FLOAT_EQ(scale[0], 2.0f);
  EXPECT_FLOAT_EQ(offset[0], -0.3f);
  EXPECT_FLOAT_EQ(scale[1], 1.5f);
  EXPECT_FLOAT_EQ(offset[1], -0.15f);
  EXPECT_FLOAT_EQ(scale[2], 1.0f);
  // The shader got the container before the update: the values arrive in
  // the next run.
  EXPECT_EQ(KindsShaderValue(effect, 3), (std::vector<float>{1, 1, 1}));
  ASSERT_TRUE(effect->Render(0, c, scene_));
  EXPECT_FLOAT_EQ(KindsShaderValue(effect, 3)[0], 2.0f);
}

TEST_F(PostEffectKindsTest, ColourCorrectionDerivesDepthToViewFromNearFar) {
  std::vector<datawriters::SpqParam> params = {test::FloatParam("NearFar", {1, 1000}),
                                               test::FloatParam("z2w", {0, 0, 0, 0})};
  CPostEffect* effect = LoadEffect(test::SingleKindFile("ImabeBasedColorCorrect", {}, params));
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(effect->Render(0, c, scene_));
  const std::vector<float> z2w = KindsEntry(c, "z2w");
  ASSERT_EQ(z2w.size(), 4u);
  // With near 1 and far 1000 the four values are near * far, far / (far - near), near - far and 1
  // / (near - far). Since near is 1, the first would look the same if it were far alone.
  EXPECT_FLOAT_EQ(z2w[0], 1000.0f);
  EXPECT_FLOAT_EQ(z2w[1], 1000.0f / 999.0f);
  EXPECT_FLOAT_EQ(z2w[2], -999.0f);
  EXPECT_FLOAT_EQ(z2w[3], -1.0f / 999.0f);
  // The shader still holds the file's zeros, as its copy was taken before the functor wrote the
  // entry.
  EXPECT_EQ(KindsShaderValue(effect, 1), (std::vector<float>{0, 0, 0, 0}));
  ASSERT_TRUE(effect->Render(0, c, scene_));
  EXPECT_FLOAT_EQ(KindsShaderValue(effect, 1)[0], 1000.0f);

  // Without the entries the pass runs untouched.
  CPostEffect* plain = LoadEffect(test::SingleKindFile("ImabeBasedColorCorrect"));
  ASSERT_NE(plain, nullptr);
  CPostEffectParamContainer* empty = MakeContainer(plain);
  capture_.ClearCalls();
  EXPECT_TRUE(plain->Render(0, empty, scene_));
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
}

}  // namespace
}  // namespace hxgl
