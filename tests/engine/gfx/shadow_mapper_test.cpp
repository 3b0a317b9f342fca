/*
 * Drives the shadow mapper through the steps of a frame and checks what each leaves behind.
 * Setting a target fixes the format class and arms the clear; a collect visitor takes in caster
 * boxes, and Finalize turns them into the light matrix and the active mask. BeginPass and EndPass
 * then bracket the drawing of a cascade on the device, and SetReceiverParameters writes the values
 * for receivers into the state manager's object block. Tests often set mapper fields by hand to
 * enter at a later step, and read results from those fields, the object block or the captured
 * device calls.
 */
#include "engine/gfx/shadow_mapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/gfx/shadow_geometry.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/shadow_test_support.h"
#include "tests/engine/gfx/test_shader.h"

namespace hxgl {
namespace shadow_mapper_test {

constexpr uint32_t kMapperColourFormat = 1;  // 8-bit colour, class 0
constexpr uint32_t kMapperFloatFormat = 2;   // class 3
constexpr uint32_t kMapperDepthFormat = 5;   // depth-stencil, class 5

class ShadowMapperTest : public test::ShadowManagerTest {
 protected:
  void SetUp() override {
    test::ShadowManagerTest::SetUp();
    manager_->SetScene(&scene_);
    mapper_ = CShadowMapper::Create(nullptr);
    ASSERT_NE(mapper_, nullptr);
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  }
  void TearDown() override {
    device_->EndScene();
    // GoogleTest runs TearDown even after a failed assertion in SetUp, so mapper_ can be null
    // here.
    if (mapper_ != nullptr) mapper_->Destroy();
    // The textures go after the mapper, whose target fields may still point to them.
    for (CDX9Texture* t : textures_) t->Release();
    test::ShadowManagerTest::TearDown();
  }
  // Makes a square texture of one level and keeps it in textures_, so a test must not release it.
  // A failed creation is reported and returns null without ending the test.
  CDX9Texture* Texture(uint32_t size, uint32_t format) {
    CDX9Texture* t = device_->CreateSurfaceTexture(size, size, 1, format, 0, 0);
    EXPECT_NE(t, nullptr);
    if (t != nullptr) textures_.push_back(t);
    return t;
  }
  // Reads float k of an entry in the object block, which is where SetReceiverParameters leaves its
  // results.
  float ObjectFloat(int32_t entry, int k) {
    float x;
    std::memcpy(&x, manager_->Block(SHADER_BLOCK_OBJECT)->Entries()[entry].value + 4 * k, 4);
    return x;
  }

  S_SHADER_SCENE scene_{};
  CShadowMapper* mapper_ = nullptr;
  std::vector<CDX9Texture*> textures_;
};

// Several codes share a class, and a code without one, such as 6 or 255, gives kShadowFormatNone.
// 0x105 has the low byte 5 and gets the class of code 5, so the bit above that byte does not
// count.
TEST(ShadowFormatClassTest, CodesMapToTheirClasses) {
  struct Case {
    uint32_t code;
    int32_t cls;
  } cases[] = {{0, 0}, {34, 0}, {25, 1}, {59, 1}, {26, 2}, {60, 2}, {2, 3}, {77, 3},
               {5, 5},  {79, 5}, {6, kShadowFormatNone}, {0x105, 5}, {255, kShadowFormatNone}};
  for (const Case& c : cases) EXPECT_EQ(ShadowFormatClass(c.code), c.cls) << c.code;
}

TEST_F(ShadowMapperTest, InitialFieldsAndBias) {
  EXPECT_EQ(mapper_->clearFlags, 63u);
  EXPECT_EQ(mapper_->formatClass, kShadowFormatNone);
  EXPECT_EQ(mapper_->jitterCount, 12u);
  // With this starting value the constant bias stays in use; LightDependentBiasReplacesTheConstant
  // sets a positive scale to replace it.
  EXPECT_EQ(mapper_->biasScale, -1.0f);
  const float* bias = mapper_->ShadowBias();
  EXPECT_EQ(std::vector<float>(bias, bias + 4), (std::vector<float>{0.5f, 0.0f, 1.0f, 0.8f}));
  EXPECT_NE(mapper_->ParameterBlock()->dirty & 1, 0u);
}

TEST_F(ShadowMapperTest, TextureSizeGivesReceiverScalesAndTheViewport) {
  ASSERT_TRUE(mapper_->SetShadowTarget(Texture(1024, kMapperColourFormat), nullptr));
  EXPECT_EQ(mapper_->formatClass, 0);
  mapper_->SetReceiverParameters(nullptr);
  // 1 / 1024 is exactly 0.0009765625. The size is a power of two, so these quotients have no
  // rounding and can be compared with EXPECT_EQ.
  EXPECT_EQ(ObjectFloat(SHADER_scSM, 0), 0.0009765625f);
  EXPECT_EQ(ObjectFloat(SHADER_scSM, 1), 0.0009765625f);
  EXPECT_EQ(ObjectFloat(SHADER_scSM, 2), 1024.0f);
  EXPECT_EQ(ObjectFloat(SHADER_scSM, 3), 1024.0f);
  EXPECT_EQ(ObjectFloat(SHADER_scSM2, 0), -1.5f / 1024);
  EXPECT_EQ(ObjectFloat(SHADER_scSM2, 2), 2.0f / 1024);

  capture_.ClearCalls();
  mapper_->BeginPass(device_, 0);
  device_->ApplyRenderTargets();
  const std::vector<std::string> viewports = Calls("SetViewport");
  ASSERT_FALSE(viewports.empty());
  // The viewport leaves a border of one texel: it starts at 1 and is 1024 - 2 = 1022 wide, and the
  // scissor rectangle runs from 1 to 1023. The 27 characters end at the first depth value, so the
  // rest of the call is not compared.
  EXPECT_EQ(viewports.back().substr(0, 27), "SetViewport 1 1 1022 1022 0");
  EXPECT_EQ(Calls("SetScissorRect").back(), "SetScissorRect 1,1,1023,1023");
  mapper_->EndPass(device_);
}

TEST_F(ShadowMapperTest, OnlyTheFirstPassOfAFrameClears) {
  ASSERT_TRUE(mapper_->SetShadowTarget(Texture(64, kMapperColourFormat), nullptr));
  // Set by hand, as no caster has been collected and finalized here.
  mapper_->activeMask = 1;
  capture_.ClearCalls();
  mapper_->BeginPass(device_, 0);
  mapper_->EndPass(device_);
  EXPECT_EQ(Calls("Clear").size(), 1u);
  // BeginPass uses up the cascade's bit when it clears, which is why the second pass below draws
  // over the first without a clear.
  EXPECT_EQ(mapper_->clearMask, 0u);
  capture_.ClearCalls();
  mapper_->BeginPass(device_, 0);
  mapper_->EndPass(device_);
  EXPECT_TRUE(Calls("Clear").empty());
  // A new target re-arms the clear.
  mapper_->SetShadowTarget(mapper_->shadowTexture, nullptr);
  // Setting the same texture again is enough to arm the clear; it need not be a different one.
  EXPECT_EQ(mapper_->clearMask, 1u);
}

TEST_F(ShadowMapperTest, DepthTexturesAreDepthTargetsAndColourTexturesColourTargets) {
  struct Case {
    uint32_t format;
    bool depth;
  } cases[] = {{kMapperColourFormat, false}, {kMapperDepthFormat, true}};
  for (const Case& c : cases) {
    CDX9Texture* texture = Texture(64, c.format);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(mapper_->SetShadowTarget(texture, nullptr));
    EXPECT_EQ(mapper_->depthTexture != 0, c.depth);
    // Taken before BeginPass, which pushes one target set; EndPass must bring the stack back to
    // this depth.
    const uint32_t depth = device_->GetTargetStackDepth();
    mapper_->BeginPass(device_, 0);
    S_DX9_GD_TARGET_SET* top = device_->GetTopTargets();
    ASSERT_EQ(device_->GetTargetStackDepth(), depth + 1);
    if (c.depth) {
      // A depth texture is bound as the depth surface of the pushed set, a colour texture as its
      // colour target 0.
      EXPECT_EQ(top->depth, texture->LevelSurface(0));
    } else {
      ASSERT_GE(top->colorCount, 1u);
      EXPECT_EQ(top->Color(0), texture->LevelSurface(0));
    }
    S_DX9_GD_RENDER_STATE_SET states;
    device_->GetRenderStateSet(&states);
    // Colour writes are off while a depth texture is drawn, since depth is all that is kept.
    EXPECT_EQ(states.colorWrite[0], c.depth ? 0 : 1);
    // The reference value is on a scale of 0 to 255: 0.8 gives 204. The 0.8 is the last component
    // of the default bias.
    EXPECT_EQ(states.alphaRef, static_cast<uint32_t>(0.8f * 255.0f));
    mapper_->EndPass(device_);
    EXPECT_EQ(device_->GetTargetStackDepth(), depth);
    // EndPass must undo the pass states as well as the targets, or later drawing would lose colour
    // writes or be cut by the scissor rectangle.
    device_->GetRenderStateSet(&states);
    EXPECT_EQ(states.colorWrite[0], 1);
    EXPECT_EQ(states.scissorEnable, 0);
  }
}

TEST_F(ShadowMapperTest, TargetsOfTwoClassesAreRefused) {
  CDX9Texture* colour = Texture(64, kMapperColourFormat);
  CDX9Texture* floating = Texture(64, kMapperFloatFormat);
  ASSERT_TRUE(mapper_->SetShadowTargets(colour, colour, nullptr, nullptr));
  mapper_->activeMask = 1;
  // An accepted target would arm this bit again, so finding it still 0 after the refusal shows
  // that nothing was touched.
  mapper_->clearMask = 0;
  // The classes are 0 and 3. One format class serves both targets, so the pair is refused before
  // any field changes.
  EXPECT_FALSE(mapper_->SetShadowTargets(colour, floating, nullptr, nullptr));
  EXPECT_EQ(mapper_->shadowTexture, colour);
  EXPECT_EQ(mapper_->secondTexture, colour);
  EXPECT_EQ(mapper_->formatClass, 0);
  EXPECT_EQ(mapper_->activeMask, 1u);
  EXPECT_EQ(mapper_->clearMask, 0u);

  // Changed bias settings reach "sbias" with the next accepted targets.
  mapper_->SetBiasSettings(3.0f, 0.25f);
  ASSERT_TRUE(mapper_->SetShadowTargets(floating, nullptr, nullptr, nullptr));
  EXPECT_EQ(mapper_->formatClass, 3);
  EXPECT_EQ(mapper_->secondTexture, nullptr);
  // The first component is half the first setting: 3.0 gives 1.5, as the default 0.5 would come
  // from 1.0. The second setting is passed on as it is.
  EXPECT_EQ(mapper_->ShadowBias()[0], 1.5f);
  EXPECT_EQ(mapper_->ShadowBias()[1], 0.25f);
  EXPECT_EQ(mapper_->ShadowBias()[3], 0.8f);

  // An unknown class is kept as the largest int.
  CDX9Texture* odd = Texture(64, kMapperColourFormat);
  const uint16_t levelsAndKind = odd->slot.levelsAndKind;
  // The low byte of this word is the format code. Code 6 has no class, so the texture looks like
  // one of an unknown format while its real surface is unchanged.
  odd->slot.levelsAndKind = static_cast<uint16_t>((levelsAndKind & ~0xFFu) | 6u);
  EXPECT_TRUE(mapper_->SetShadowTarget(odd, nullptr));
  EXPECT_EQ(mapper_->formatClass, kShadowFormatNone);
  EXPECT_EQ(mapper_->shadowTexture, odd);
  // The same texture that SetShadowTarget accepted is refused here: the call for several targets
  // wants a known class even when one is given.
  EXPECT_FALSE(mapper_->SetShadowTargets(odd, nullptr, nullptr, nullptr));
  // The true word goes back before TearDown releases the texture.
  odd->slot.levelsAndKind = levelsAndKind;
}

TEST_F(ShadowMapperTest, PassWithNothingToDrawLeavesTheDeviceAlone) {
  const uint32_t depth = device_->GetTargetStackDepth();
  capture_.ClearCalls();
  mapper_->BeginPass(device_, 0);  // no texture
  // The pass before it pushed no targets, so EndPass must not pop any; the stack depth is checked
  // at the end.
  mapper_->EndPass(device_);
  ASSERT_TRUE(mapper_->SetShadowTarget(Texture(64, kMapperColourFormat), nullptr));
  // Accepting the target armed the clear, and a pass with a clear due has work to do even without
  // casters. Dropping the bit leaves pass 0 with nothing.
  mapper_->clearMask = 0;  // cascade bits clear
  capture_.ClearCalls();
  mapper_->BeginPass(device_, 0);
  mapper_->BeginPass(device_, 1);  // beyond the cascade count
  EXPECT_TRUE(Calls().empty());
  mapper_->EndPass(device_);
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  EXPECT_EQ(device_->GetTopTargets(), device_->GetTopTargets());
}

TEST_F(ShadowMapperTest, LightDependentBiasReplacesTheConstant) {
  ASSERT_TRUE(mapper_->SetShadowTarget(Texture(64, kMapperColourFormat), nullptr));
  mapper_->biasScale = 0.5f;
  mapper_->depthRecord[2] = -0.25f;
  mapper_->minimumBias = 0.1f;
  mapper_->BeginPass(device_, 0);
  // The numbers fit biasScale over the size of depthRecord[2]: 0.5 / 0.25 = 2.0. That is above
  // minimumBias, so the lower limit of 0.1 does not show.
  EXPECT_EQ(mapper_->ShadowBias()[1], 2.0f);
  float slope, bias;
  bool on;
  device_->GetDepthBias(&slope, &bias, &on);
  EXPECT_EQ(slope, 1.0f);
  EXPECT_EQ(bias, 2.0f);
  EXPECT_TRUE(on);
  mapper_->EndPass(device_);
  device_->GetDepthBias(&slope, &bias, &on);
  // The depth bias is device state, so EndPass has to switch it off or it would shift whatever is
  // drawn next.
  EXPECT_FALSE(on);
}

TEST_F(ShadowMapperTest, ModeOneFitsCastersAndTheCameraIntoTheMap) {
  mapper_->mode = 1;
  // The camera stands at height 10 and looks along +z as far as 50, with the light slanting down;
  // the light vector has length 1, as 0.64 + 0.36 = 1.
  test::SetShadowCamera(&mapper_->camera, {0, 10, 0, 1}, {0, 10, 1, 1}, {0.0f, -0.8f, 0.6f, 0}, 50.0f);
  ASSERT_TRUE(mapper_->Reset());
  EXPECT_EQ(mapper_->GetFitVisitor(1), nullptr);  // nothing collected yet
  ShadowCollectVisitor collect = mapper_->GetCollectVisitor(1);
  ASSERT_NE(collect, nullptr);
  // A caster box is a matrix that maps the cube from -1 to 1 onto it: half sizes of 3 on the
  // diagonal and the centre (5, 0, 30) in the last row.
  const S_MATRIX44 box{{{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {5, 0, 30, 1}}};
  collect(mapper_, &box, false);
  mapper_->Compute(nullptr);
  mapper_->Finalize();
  EXPECT_EQ(mapper_->activeMask, 1u);
  EXPECT_EQ(mapper_->lightChanged, 1);
  // The three bits of k pick the sign on each axis, so k from 0 to 7 visits the eight corners of
  // the box.
  for (int k = 0; k < 8; ++k) {
    const S_VECTOR4 corner{5 + ((k & 1) ? 3.0f : -3.0f), (k & 2) ? 3.0f : -3.0f, 30 + ((k & 4) ? 3.0f : -3.0f), 1};
    EXPECT_TRUE(test::InShadowUnitCube(mapper_->lightViewProjection, corner)) << k;
  }
  // No caster is here, but the point is 40 in front of the camera. The fitted volume has to take
  // in the view as well as the casters.
  const S_VECTOR4 seen{0, 10, 40, 1};  // inside the camera's view
  EXPECT_TRUE(test::InShadowUnitCube(mapper_->lightViewProjection, seen));
  ShadowFitVisitor fit = mapper_->GetFitVisitor(1);
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit(mapper_, &box), 1u);
  // A box of half size 1 at x = 500 lies far outside the fitted volume, so the visitor gives it no
  // cascade.
  const S_MATRIX44 far{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {500, 0, 30, 1}}};
  EXPECT_EQ(fit(mapper_, &far), 0u);
}

TEST_F(ShadowMapperTest, PerspectiveModesWriteTheDepthRecord) {
  mapper_->mode = 3;
  S_MATRIX44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  mapper_->lightView = identity;  // the light looks down -z from the origin
  // Less than the box's nearest distance of 4, so the box and not this limit sets the near plane.
  mapper_->mode3.minimumNear = 0.5f;
  ASSERT_TRUE(mapper_->Reset());
  mapper_->Finalize();  // an empty record
  // Without casters the matrix is zero but for the last element, and no cascade becomes active.
  EXPECT_EQ(mapper_->lightViewProjection.m[0][0], 0.0f);
  EXPECT_EQ(mapper_->lightViewProjection.m[3][3], 1.0f);
  EXPECT_EQ(mapper_->activeMask, 0u);
  // The centre is 5 in front of the light and the half size is 1, so depths run from 4 to 6; these
  // are n and f below.
  const S_MATRIX44 box{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}};
  mapper_->GetCollectVisitor(3)(mapper_, &box, false);
  mapper_->Finalize();
  EXPECT_EQ(mapper_->activeMask, 1u);
  const float n = 4, f = 6;
  EXPECT_FLOAT_EQ(mapper_->depthRecord[3], -1.0f);
  // This is 1 / f - 1 / n, here 1/6 - 1/4 = -1/12. Added to the 1 / n in element 7 it gives 1 / f,
  // so the pair describes the reciprocal of depth from the near to the far plane.
  EXPECT_FLOAT_EQ(mapper_->depthRecord[6], (n - f) / (f * n));
  EXPECT_FLOAT_EQ(mapper_->depthRecord[7], 1.0f / n);
  for (int k = 0; k < 8; ++k) {
    const S_VECTOR4 corner{(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? -4.0f : -6.0f, 1};
    EXPECT_TRUE(test::InShadowUnitCube(mapper_->lightViewProjection, corner)) << k;
  }
  // A mode the mapper does not know is refused by Reset and has no collect visitor, so callers
  // must check for null.
  mapper_->mode = 7;
  EXPECT_FALSE(mapper_->Reset());
  EXPECT_EQ(mapper_->GetCollectVisitor(7), nullptr);
}

TEST_F(ShadowMapperTest, ShadowKindPicksTheReceiverRows) {
  ASSERT_TRUE(mapper_->SetShadowTarget(Texture(64, kMapperColourFormat), nullptr));
  mapper_->lightViewProjection = S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  mapper_->jitterScale = 2.0f;
  test::TestShader shader;
  shader.optionPresence = 1;
  // Each kind fills its own row. Kind 4 gets the jitter, jitterScale over 32 = 0.0625, with w at
  // 1; kind 8 gets the loop count, which equals the default jitterCount of 12; kind 9 gets the
  // light size 0.003.
  struct Case {
    uint32_t kind;
    float jitterX, jitterW, size;
    int32_t loops;
  } cases[] = {{4, 2.0f / 32, 1.0f, 0.0f, 0}, {8, 0.0f, 0.0f, 0.0f, 12}, {9, 0.0f, 0.0f, 0.003f, 0}};
  ShaderRegisterBlock* object = manager_->Block(SHADER_BLOCK_OBJECT);
  for (const Case& c : cases) {
    const float zero[4] = {};
    // All three rows are zeroed for each case, because a value left by the case before would hide
    // whether this kind wrote it.
    SetCachedVec4(object, SHADER_jitter, zero);
    SetCachedFloat(object, SHADER_fLSize, 0.0f);
    SetCachedInt(object, SHADER_nSSLoop, 0);
    shader.group0[8] = c.kind;
    mapper_->lightChanged = 1;
    mapper_->SetReceiverParameters(&shader);
    EXPECT_FLOAT_EQ(ObjectFloat(SHADER_jitter, 0), c.jitterX) << c.kind;
    EXPECT_FLOAT_EQ(ObjectFloat(SHADER_jitter, 3), c.jitterW) << c.kind;
    EXPECT_FLOAT_EQ(ObjectFloat(SHADER_fLSize, 0), c.size) << c.kind;
    int32_t loops;
    std::memcpy(&loops, object->Entries()[SHADER_nSSLoop].value, 4);
    EXPECT_EQ(loops, c.loops) << c.kind;
  }
  EXPECT_EQ(mapper_->lightChanged, 0);  // the tree rows were rebuilt
}

}  // namespace shadow_mapper_test
}  // namespace hxgl
