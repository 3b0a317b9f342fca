// The sub-rectangle post-effect step: its four arguments, and a pass drawn
// into the rectangle of its target through a loaded effect.

#include "game/render/posteffect/post_effect_functor_set_vp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/scene/posteffect/post_effect_shader.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"

namespace {

TEST(PostEffectFunctorSetVP, TheArgumentsPickTheModeAndTheRectangle) {
  struct Case {
    float values[4];
    int32_t mode;
    float scaleX, scaleY, offsetX, offsetY;
  };
  const Case cases[] = {
      {{25.0f, 25.5f, 20.0f, 20.25f}, 2, 5.0f, 5.5f, 0.0f, 0.25f},
      {{10.5f, 10.5f, 10.0f, 10.0f}, 1, 0.5f, 0.5f, 0.0f, 0.0f},
      {{0.5f, 0.25f, 0.5f, 0.75f}, 0, 0.5f, 0.25f, 0.5f, 0.75f},
      {{39.0f, 31.0f, 30.5f, 30.0f}, 3, 9.0f, 1.0f, 0.5f, 0.0f},
      // Out of 0..3: the mode is kept, the rectangle left as it was.
      {{45.0f, 1.0f, 2.0f, 3.0f}, 4, 1.0f, 1.0f, 0.0f, 0.0f},
      {{-12.0f, 1.0f, 2.0f, 3.0f}, -1, 1.0f, 1.0f, 0.0f, 0.0f},
      // Values no number or beyond int range leave the step as it was.
      {{std::nanf(""), 0.5f, 0.5f, 0.5f}, 0, 1.0f, 1.0f, 0.0f, 0.0f},
      {{0.5f, 0.5f, std::numeric_limits<float>::infinity(), 0.5f}, 0, 1.0f, 1.0f, 0.0f, 0.0f},
      {{3e9f, 0.5f, 0.5f, 0.5f}, 0, 1.0f, 1.0f, 0.0f, 0.0f},
      {{-3e9f, 0.5f, 0.5f, 0.5f}, 0, 1.0f, 1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0]);
    CPostEffectFunctorSetVP functor;
    functor.Setup(c.values);
    EXPECT_EQ(functor.mode, c.mode);
    EXPECT_FLOAT_EQ(functor.scaleX, c.scaleX);
    EXPECT_FLOAT_EQ(functor.scaleY, c.scaleY);
    EXPECT_FLOAT_EQ(functor.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(functor.offsetY, c.offsetY);
  }
}

class SetVPPassTest : public hxgl::test::PostEffectSystemTest {
 protected:
  void SetUp() override {
    PostEffectSystemTest::SetUp();
    LinkSetVPFunctorCreator(system_->CreatorChain());
  }
};

TEST_F(SetVPPassTest, APassDrawsIntoItsRectangleAndTheViewportComesBack) {
  // Mode 0 with half the width and height at a quarter of each: the
  // 256 x 128 output gets the viewport (64, 32, 128, 64).
  hxgl::CPostEffect* effect =
      LoadEffect(hxgl::test::SingleKindFile("PostEffectFunctorSetVP", {0.5f, 0.5f, 0.25f, 0.25f}));
  ASSERT_NE(effect, nullptr);
  capture_.ClearCalls();
  ASSERT_TRUE(effect->Render(0, nullptr, scene_));
  const std::vector<std::string> viewports = Calls("SetViewport");
  bool rectangle = false;
  for (const std::string& line : viewports) rectangle = rectangle || line.rfind("SetViewport 64 32 128 64", 0) == 0;
  EXPECT_TRUE(rectangle);
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  // Linking twice changes nothing: one creator of the kind.
  LinkSetVPFunctorCreator(system_->CreatorChain());
  uint32_t count = 0;
  for (auto* c = system_->CreatorChain(); c != nullptr; c = c->GetNext()) count += c == GetSetVPFunctorCreator() ? 1 : 0;
  EXPECT_EQ(count, 1u);
}

TEST_F(SetVPPassTest, AHugeRectangleIsClampedIntoTheViewportRange) {
  // Mode 0, a height and a left edge far past int range on the 256 x 128
  // output: each edge is clamped to the nearest int.
  hxgl::CPostEffect* effect =
      LoadEffect(hxgl::test::SingleKindFile("PostEffectFunctorSetVP", {0.5f, 1e30f, -1e30f, 0.0f}));
  ASSERT_NE(effect, nullptr);
  capture_.ClearCalls();
  (void)effect->Render(0, nullptr, scene_);
  bool clamped = false;
  for (const std::string& line : Calls("SetViewport")) {
    clamped = clamped || line.rfind("SetViewport 2147483648 0 128 2147483647", 0) == 0;
  }
  EXPECT_TRUE(clamped);
}

TEST_F(SetVPPassTest, AStepThatOnlyBeginsLeavesItsTargetForTheNextStep) {
  hxgl::CPostEffect* effect =
      LoadEffect(hxgl::test::SingleKindFile("PostEffectFunctorSetVP", {10.5f, 10.5f, 10.0f, 10.0f}));
  ASSERT_NE(effect, nullptr);
  const uint32_t depth = device_->GetTargetStackDepth();
  ASSERT_TRUE(effect->Render(0, nullptr, scene_));
  EXPECT_GT(device_->GetTargetStackDepth(), depth);
  effect->Shader()->EndPass();
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
}

}  // namespace
