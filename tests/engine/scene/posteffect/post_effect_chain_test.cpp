#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_functor.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"

namespace hxgl {
namespace {

// One technique of twelve passes, one per built-in kind, all reading
// texture 1 through "s0".
datawriters::SpqFile ChainFile() {
  datawriters::SpqFile f;
  datawriters::SpqParam weights;
  weights.name = "g_vStarWeight";
  weights.typeCode = 25;
  weights.elementCount = 8;
  weights.value.assign(128, 0);
  f.params = {weights,
              test::FloatParam("g_fStarMergeWeight", {0}),
              test::FloatParam("fWeight", {0}, "HEX_DOF_PARAM_RENDER_WEIGHT"),
              test::FloatParam("fFocus", {10}, "CAMERA_PARAM_EYE_TO_AT_LENGTH"),
              test::FloatParam("fFov", {1.0f}, "CAMERA_PARAM_FOV"),
              test::FloatParam("fAperture", {0.5f}, "CAMERA_PARAM_APERTURE"),
              test::FloatParam("fNear", {1}, "CAMERA_PARAM_NEAR"),
              test::FloatParam("fFar", {1000}, "CAMERA_PARAM_FAR")};
  f.textures = {{"texScene", "INPUT_SCENE", 0, 0xffff}, {"texA", "", 3, 0}, {"texB", "", 3, 0},
                {"texC", "", 3, 0},  {"texD", "", 3, 0},  {"texPing", "", 4, 0},
                {"texPong", "", 4, 0}, {"texWeight", "", 5, 1}};
  f.textureDescs = {{1, 256, 128, 0, 0, 1, 0, 1}, {24, 64, 1, 0, 0, 0, 1, 0}};
  f.samplers = {{"s0", 1, 1, 1, 1, 1}};
  datawriters::SpqTechnique technique{0, 12, {}, {{0xFFF, 0, 0}}};
  technique.paramMasks.assign(f.params.size(), {0xFFF, 0, 0});
  f.techniques = {technique};
  struct Pass {
    const char* kind;
    std::vector<float> args;
    uint16_t output;
  } const kPasses[12] = {
      {"PostEffectFunctorDefault", {}, 1},
      {"PostEffectFunctorDOFMerge", {}, 0xffff},
      {"PostEffectFunctorMGF", {}, 2},
      {"PostEffectFunctorOnce", {}, 2},
      {"PostEffectFunctorSwitchTex", {5, 6}, 1},
      {"PostEffectFunctorRenderStar", {2, 1}, 2},
      {"BrightnessAndContrast", {}, 3},
      {"ImabeBasedColorCorrect", {}, 3},
      {"PostEffectFunctorMRT", {2, 4}, 3},
      {"PostEffectFunctorRenderLensFlare", {1}, 4},
      {"PostEffectFunctorRenderAnamorphicStar", {1}, 4},
      {"PostEffectFunctorRenderHexDOF", {4, 1, 2}, 3},
  };
  for (uint16_t i = 0; i < 12; ++i) {
    f.passes.push_back({0, 0, i});
    datawriters::SpqPassDesc desc;
    desc.functor = kPasses[i].kind;
    for (size_t a = 0; a < kPasses[i].args.size(); ++a) desc.args[a] = kPasses[i].args[a];
    desc.outputId = kPasses[i].output;
    desc.clear = 1;
    f.passDescs.push_back(desc);
    f.renderStates.push_back({});
  }
  // The filter steps of the multi-level filter are passes 6, 7 and 8.
  f.passDescs[2].options[0] = 6;
  f.passDescs[2].options[1] = 7;
  f.passDescs[2].options[2] = 8;
  f.pixelPrograms = {test::PostEffectTestPixelProgram({}, {"s0"})};
  f.vertexPrograms = {{4, 2, test::PostEffectTestVertexProgram()}};
  return f;
}

// The frame's clears (C), pass draws (D) and screen-space draws (I) in
// order.
std::string ChainTrace(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& call : calls) {
    if (call.rfind("Clear", 0) == 0) out += 'C';
    if (call.rfind("DrawPrimitive", 0) == 0) out += 'D';
    if (call.rfind("DrawIndexedPrimitive", 0) == 0) out += 'I';
  }
  return out;
}

class PostEffectChainTest : public test::PostEffectSystemTest {};

TEST_F(PostEffectChainTest, TwelveKindsRunThreeFramesWithABalancedStack) {
  CPostEffect* effect = LoadEffect(ChainFile());
  ASSERT_NE(effect, nullptr);
  for (uint32_t j = 0; j < 12; ++j) ASSERT_NE(effect->Technique(0)->Functor(j), nullptr) << j;
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  std::vector<std::string> traces;
  for (int frame = 0; frame < 3; ++frame) {
    if (frame > 0) {
      device_->EndScene();
      device_->Present();
      ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    }
    const uint32_t depth = device_->GetTargetStackDepth();
    capture_.ClearCalls();
    ASSERT_TRUE(effect->Render(0, c, scene_));
    EXPECT_EQ(device_->GetTargetStackDepth(), depth) << frame;
    traces.push_back(ChainTrace(Calls()));
  }
  // Per pass: default; merge (no clear); filter (5 reductions and 15
  // filter steps, then the composite clears once and draws a batch per
  // level); once; switch; star (the second line adds without a clear);
  // brightness; colour; MRT; flare (one batch); anamorphic star;
  // hexagonal blur (the outputs cleared by the first direction only).
  std::string filter;
  for (int k = 0; k < 20; ++k) filter += "CD";
  filter += "CIIIII";
  const std::vector<std::string> kPasses = {"CD", "D",  filter, "CD", "CD", "CDCDCDCDCDD",
                                            "CD", "CD", "CD",   "CI", "CDCDCDCDCDD", "CDCDCDDCDD"};
  std::string first, later;
  for (size_t i = 0; i < kPasses.size(); ++i) {
    first += kPasses[i];
    if (i != 3) later += kPasses[i];  // the run-once pass is done after the first frame
  }
  EXPECT_EQ(traces[0], first);
  EXPECT_EQ(traces[1], later);
  EXPECT_EQ(traces[2], later);
}

}  // namespace
}  // namespace hxgl
