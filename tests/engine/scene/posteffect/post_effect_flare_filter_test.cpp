/*
 * Runs the lens flare and multi-level filter functors on a test device and checks what they draw,
 * which textures they write and what state they leave behind. An effect is loaded from a file
 * image built in memory, its first functor is fetched and Execute is called directly, so the
 * recorded device calls come from the functor and not from a whole effect render. The call
 * recorder is emptied just before a run whose calls are counted. Failed runs are checked as well
 * as good ones, because both have to leave shared state usable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_lens_flare.h"
#include "engine/scene/posteffect/post_effect_mgf.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"

namespace hxgl {
namespace {

// ------------------------------------------------------ lens flare ---

TEST(PostEffectFlareRectTest, GhostsScaleAboutTheCentre) {
  // A ghost is the screen shrunk about its centre (640, 360). For 0.25 the half extents are 0.25 *
  // 640 = 160 and 0.25 * 360 = 90, giving left 480, top 270, right 800, bottom 450. A negative
  // scale keeps the size but exchanges opposite corners, which mirrors the ghost through the
  // centre.
  float rect[4];
  CPostEffectFunctorRenderLensFlare::GhostRect(0.25f, 1280, 720, rect);
  EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{480, 270, 800, 450}));
  CPostEffectFunctorRenderLensFlare::GhostRect(-0.25f, 1280, 720, rect);
  EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{800, 450, 480, 270}));
  EXPECT_EQ(CPostEffectFunctorRenderLensFlare::kGhostTable[12].scale, -6.0f);
  EXPECT_EQ(CPostEffectFunctorRenderLensFlare::kGhostTable[6].color, 0x80FF6060u);
}

class PostEffectFlareTest : public test::PostEffectSystemTest {};

TEST_F(PostEffectFlareTest, FlareDrawsIntoItsOutputWithBorderAddressing) {
  CPostEffect* effect = LoadEffect(test::SingleKindFile("PostEffectFunctorRenderLensFlare", {2}));
  ASSERT_NE(effect, nullptr);
  CDX9Texture* source = FindTextureById(effect->TextureList(), 2);
  ASSERT_NE(source, nullptr);
  // The lowest hex digit is the U address mode and the next one is V. The run has to turn both
  // into 3 (border) and keep the top digit, so 0x211 becomes 0x233.
  source->slot.sampler.address = 0x211;
  const uint32_t depth = device_->GetTargetStackDepth();
  capture_.ClearCalls();
  CPostEffectFunctor* flare = effect->Technique(0)->Functor(0);
  EXPECT_TRUE(flare->Execute(nullptr, device_, effect->Shader()));
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  EXPECT_EQ(source->slot.sampler.address, 0x233);
  EXPECT_EQ(Calls("Clear").size(), 1u);
  EXPECT_FALSE(Calls("DrawIndexedPrimitive").empty());
  EXPECT_TRUE(Calls("DrawPrimitive").empty());  // not through the pass programs

  // Outside a scene nothing is drawn, but the sampler word is set anyway.
  source->slot.sampler.address = 0x211;
  device_->EndScene();
  capture_.ClearCalls();
  EXPECT_FALSE(flare->Execute(nullptr, device_, effect->Shader()));
  EXPECT_EQ(source->slot.sampler.address, 0x233);
  EXPECT_TRUE(Calls("Clear").empty());
  // The scene ended above is opened again, so the test leaves the device in a scene as it found
  // it.
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
}

// -------------------------------------------------- multi-level filter ---

// The functor's pass 0 reduces texture 1 into texture 2; passes 1..3 (the
// option bytes) filter 2 -> 3 -> 4 -> 5. Every texture is 1282 x 722.
datawriters::SpqFile FilterFile(uint8_t thirdOption = 3) {
  datawriters::SpqFile f;
  f.textures = {{"texScene", "INPUT_SCENE", 0, 0xffff}, {"texSrc", "", 3, 0}, {"texDown", "", 3, 0},
                {"texF1", "", 3, 0},   {"texF2", "", 3, 0},  {"texFinal", "", 3, 0}};
  f.textureDescs = {{1, 1282, 722, 0, 0, 1, 0, 1}};
  // Sampler n reads texture n + 1, and its mask below has only bit n set, so pass n alone uses it.
  f.samplers = {{"s0", 1, 1, 1, 1, 1}, {"s1", 2, 1, 1, 1, 1}, {"s2", 3, 1, 1, 1, 1},
                {"s3", 4, 1, 1, 1, 1}};
  f.techniques = {{0, 4, {}, {{1, 0, 0}, {2, 0, 0}, {4, 0, 0}, {8, 0, 0}}}};
  f.passes = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}};
  f.passDescs.resize(4);
  f.passDescs[0].functor = "PostEffectFunctorMGF";
  // The options are pass indices for the three filter steps. A caller can pass a third value that
  // names no pass to provoke a failing step.
  f.passDescs[0].options[0] = 1;
  f.passDescs[0].options[1] = 2;
  f.passDescs[0].options[2] = thirdOption;
  for (uint16_t i = 0; i < 4; ++i) f.passDescs[i].outputId = static_cast<uint16_t>(i + 2);
  f.renderStates.resize(4);
  f.pixelPrograms = {test::PostEffectTestPixelProgram({}, {"s0", "s1", "s2", "s3"})};
  f.vertexPrograms = {{4, 0, test::PostEffectTestVertexProgram()}};
  return f;
}

TEST_F(PostEffectFlareTest, FilterPyramidHalvesEachLevelWithABorder) {
  CPostEffect* effect = LoadEffect(FilterFile());
  ASSERT_NE(effect, nullptr);
  auto* mgf = static_cast<CPostEffectFunctorMGF*>(effect->Technique(0)->Functor(0));
  // 1282 x 722 is 1280 x 720 plus 2 in each direction for the border. Halving applies to the
  // inside and the border is added again: level 1 is 640 + 2 by 360 + 2. Step 3 of the smaller
  // levels has no border, so level 4 ends at 1280 / 16 = 80 by 720 / 16 = 45.
  struct Size {
    uint32_t level, step, width, height;
  } const kSizes[] = {{0, 0, 1282, 722}, {0, 3, 1282, 722}, {1, 0, 642, 362}, {1, 1, 642, 362},
                      {1, 3, 640, 360},  {2, 0, 322, 182},  {2, 3, 320, 180}, {4, 3, 80, 45}};
  for (const Size& s : kSizes) {
    const CDX9Texture* out = mgf->Step(s.level, s.step).output;
    ASSERT_NE(out, nullptr) << s.level << " " << s.step;
    EXPECT_EQ(out->slot.width, s.width) << s.level << " " << s.step;
    EXPECT_EQ(out->slot.height, s.height) << s.level << " " << s.step;
  }
  // Each level reads the one before; its filter steps ping-pong.
  EXPECT_EQ(mgf->Step(2, 0).input, mgf->Step(1, 0).output);
  EXPECT_EQ(mgf->Step(1, 2).output, mgf->Step(1, 0).output);
  // The last record is not Step(4, 3), whose output is 80 x 45: it writes the full-size final
  // texture.
  EXPECT_EQ(mgf->steps[CPostEffectFunctorMGF::kRecords - 1].output,
            FindTextureById(effect->TextureList(), 5));
}

TEST_F(PostEffectFlareTest, FilterRunLeavesTheListAsItWasAndDrawsEveryStep) {
  CPostEffect* effect = LoadEffect(FilterFile());
  ASSERT_NE(effect, nullptr);
  std::vector<CDX9Texture*> before;
  for (uint32_t id = 0; id < 6; ++id) before.push_back(FindTextureById(effect->TextureList(), id));
  const uint32_t depth = device_->GetTargetStackDepth();
  capture_.ClearCalls();
  ASSERT_TRUE(effect->Technique(0)->Functor(0)->Execute(nullptr, device_, effect->Shader()));
  EXPECT_EQ(Calls("DrawPrimitive").size(), 20u);  // 5 reductions, 15 filter steps
  EXPECT_FALSE(Calls("DrawIndexedPrimitive").empty());  // the composite
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  for (uint32_t id = 0; id < 6; ++id) {
    EXPECT_EQ(FindTextureById(effect->TextureList(), id), before[id]) << id;
  }
}

TEST_F(PostEffectFlareTest, AFilterStepOnAMissingPassFailsAndRestoresThePassIndex) {
  // The file has four passes, so 255 names none and the third filter step has nothing to run.
  CPostEffect* effect = LoadEffect(FilterFile(255));
  ASSERT_NE(effect, nullptr);
  CPostEffectFunctor* mgf = effect->Technique(0)->Functor(0);
  const uint32_t depth = device_->GetTargetStackDepth();
  EXPECT_FALSE(mgf->Execute(nullptr, device_, effect->Shader()));
  EXPECT_EQ(mgf->passIndex, 0u);
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
}

}  // namespace
}  // namespace hxgl
