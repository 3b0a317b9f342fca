/*
 * Runs the hexagonal blur and the depth-of-field merge on small effect files built in memory, and
 * judges them by the recorded device calls, the render states left behind and the bytes written to
 * textures. The static helpers for sample offsets and lookup values are first checked alone. The
 * merge test then uses the same lookup helper to predict each texel of the filled texture. Device
 * tests call the functor's Execute directly and clear the recorded calls just before it where they
 * count them, so loading does not show up in the counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_dof_merge.h"
#include "engine/scene/posteffect/post_effect_hex_dof.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"

namespace hxgl {
namespace {

// ------------------------------------------------ hexagonal blur ---

// Inputs A = texture 2 (256 x 128) and B = the scene, outputs texture 1
// and texture 3; the render weight parameter only when `weighted`.
datawriters::SpqFile HexFile(float inclination, float scale, bool weighted = true) {
  // The order matters: the blur test reads the render weight back as parameter 2, so it has to
  // stay third, after inclination and scale.
  std::vector<datawriters::SpqParam> params = {
      test::FloatParam("fInclination", {inclination}, "HEX_DOF_PARAM_INCLINATION"),
      test::FloatParam("fScale", {scale}, "HEX_DOF_PARAM_SCALE"),
  };
  if (weighted) params.push_back(test::FloatParam("fWeight", {0}, "HEX_DOF_PARAM_RENDER_WEIGHT"));
  datawriters::SpqFile f = test::SingleKindFile("PostEffectFunctorRenderHexDOF", {3, 2, 0}, params);
  // This texture has to land at index 3, the number that the functor's first argument uses for the
  // second output.
  f.textures.push_back({"texOut2", "", 3, 0});
  return f;
}

// The angle in degrees of the first sample of each "SetVertexShaderConstantF
// 2 4" upload on a `width` x `height` input.
std::vector<float> HexUploadAngles(const std::vector<std::string>& lines, float width,
                                   float height) {
  std::vector<float> out;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    uint32_t start = 0, count = 0;
    float x = 0, y = 0;
    in >> word >> start >> count >> x >> y;
    if (start != 2 || count != 4) continue;
    // Offsets are stored as fractions of the input size, so they are scaled back to pixels first.
    // On 256 x 128 a direction of 30 degrees would otherwise read as about 16. The angle is
    // measured from the y axis, hence atan2(x, y).
    const float degrees = std::atan2(x * width, y * height) * 57.29578f;
    // atan2 gives -180 to 180, and the shift brings that into 0 to 360: -90 becomes 630, then 270.
    out.push_back(std::fmod(degrees + 720.0f, 360.0f));
  }
  return out;
}

TEST(PostEffectHexOffsetsTest, OffsetsFollowAngleScaleAndInputSize) {
  float out[4][4];
  // A scale of 0 puts all samples on the centre, whatever the angle.
  CPostEffectFunctorRenderHexDOFBase::StepOffsets(1.0f, 0.0f, 640, 360, out);
  for (auto& r : out) {
    for (float v : r) EXPECT_EQ(v, 0.0f);
  }
  // At angle 0 the samples lie along y, at half-pixel positions: sample i sits at i + 0.5 pixels.
  // Each register holds two samples as x, y pairs, so the last half of register 3 is sample 7, at
  // 7.5.
  CPostEffectFunctorRenderHexDOFBase::StepOffsets(0.0f, 1.0f, 640, 360, out);
  EXPECT_EQ(out[0][0], 0.0f);
  EXPECT_FLOAT_EQ(out[0][1], 0.5f / 360);
  EXPECT_FLOAT_EQ(out[0][3], 1.5f / 360);  // sample 1 in the same register
  EXPECT_FLOAT_EQ(out[3][3], 7.5f / 360);
}

class PostEffectDofTest : public test::PostEffectSystemTest {};

TEST_F(PostEffectDofTest, HexBlurRunsThreeRhombiIntoBothOutputs) {
  CPostEffect* effect = LoadEffect(HexFile(30.0f, 1.0f));
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  capture_.ClearCalls();
  ASSERT_TRUE(effect->Technique(0)->Functor(0)->Execute(c, device_, effect->Shader()));
  EXPECT_EQ(Calls("DrawPrimitive").size(), 6u);
  EXPECT_EQ(Calls("Clear").size(), 4u);  // every first step, the outputs once
  const std::vector<float> angles = HexUploadAngles(Calls("SetVertexShaderConstantF"), 256, 128);
  // Each rhombus takes two steps, 120 degrees apart, and starts in the direction where the one
  // before ended: 30 and 150, 150 and 270, then 270 and 390, which is 30 again.
  const float expected[6] = {30, 150, 150, 270, 270, 30};
  ASSERT_EQ(angles.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(angles[i], expected[i], 0.01f) << i;
  // The file gives the weight as 0, so the 1/3 found in the shader's default area was written by
  // the pass, and it is the value left after the third rhombus.
  S_SPQ_PARAM weight{};
  effect->Shader()->GetParam(2, &weight);
  float last = 0;
  std::memcpy(&last, effect->Shader()->DefaultArea() + weight.valueOffset, 4);
  EXPECT_FLOAT_EQ(last, 1.0f / 3.0f);
}

TEST_F(PostEffectDofTest, AFailedHexStepSkipsTheRestoreOfTargetOne) {
  for (bool weighted : {true, false}) {
    CPostEffect* effect = LoadEffect(HexFile(0.0f, 1.0f, weighted));
    ASSERT_NE(effect, nullptr);
    CPostEffectParamContainer* c = MakeContainer(effect);
    device_->SetColorWriteEnable(0, false, true);
    // Both writes on target 1 start enabled, and are set anew in each round because the rounds
    // share one device. A 0 afterwards can then only come from the pass.
    device_->SetColorWriteEnable(1, true, true);
    EXPECT_EQ(effect->Technique(0)->Functor(0)->Execute(c, device_, effect->Shader()), weighted);
    S_DX9_GD_RENDER_STATE_SET states;
    device_->GetRenderStateSet(&states);
    // With the weight parameter the pass succeeds and colour writes on target 1 are back on.
    // Without it Execute returns false and they stay off, while alpha writes are on in both cases.
    EXPECT_EQ(states.colorWrite[1], weighted ? 1 : 0) << weighted;
    EXPECT_EQ(states.alphaWrite[1], 1);
  }
}

// -------------------------------------------------- weight and merge ---

TEST(PostEffectDofLookupTest, LookupValuesFollowTheCamera) {
  // Codes 9, 10 and 24 come back lowered by 9, while 7 passes through unchanged.
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupFormat(9), 0u);
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupFormat(10), 1u);
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupFormat(24), 15u);
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupFormat(7), 7u);
  // The fields are focus, field of view, aperture, near and far. The focus starts on the near
  // plane, so texel 0 gets 127, the value for sharp.
  S_PE_DOF_CAMERA camera{1.0f, 1.0f, 0.1f, 1.0f, 1000.0f};
  // Texel 0 stands for the near plane, texel 255 for the far plane: the
  // texel at the focus is sharp.
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupValue(0, 256, camera, 720, 0, 1), 127);
  camera.focus = 1000.0f;
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupValue(255, 256, camera, 720, 0, 1), 127);
  camera.focus = 500.0f;
  // A huge aperture drives the blur to its limits: with the focus between the planes, the near end
  // saturates at 0 and the far end at 255.
  camera.aperture = 1e9f;
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupValue(0, 256, camera, 720, 0, 1), 0);
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupValue(255, 256, camera, 720, 0, 1), 255);
  // One texel is the near plane.
  EXPECT_EQ(CPostEffectFunctorDOFMerge::LookupValue(0, 1, camera, 720, 0, 1),
            CPostEffectFunctorDOFMerge::LookupValue(0, 256, camera, 720, 0, 1));
}

// The merge pass with the five camera values (`withFar` false leaves the
// far plane out) and a "texWeight" of descriptor format `format`.
datawriters::SpqFile MergeFile(uint32_t format, bool withFar = true) {
  std::vector<datawriters::SpqParam> params = {
      test::FloatParam("fFocus", {10}, "CAMERA_PARAM_EYE_TO_AT_LENGTH"),
      test::FloatParam("fFov", {1.0f}, "CAMERA_PARAM_FOV"),
      test::FloatParam("fAperture", {0.5f}, "CAMERA_PARAM_APERTURE"),
      test::FloatParam("fNear", {1}, "CAMERA_PARAM_NEAR"),
  };
  if (withFar) params.push_back(test::FloatParam("fFar", {1000}, "CAMERA_PARAM_FAR"));
  datawriters::SpqFile f = test::SingleKindFile("PostEffectFunctorDOFMerge", {}, params);
  f.textures.push_back({"texWeight", "", 5, 1});
  // The width of 64 is the texel count that the fill test loops over, so the two have to change
  // together.
  f.textureDescs.push_back({format, 64, 1, 0, 0, 0, 1, 0});
  return f;
}

TEST_F(PostEffectDofTest, MergeFillsTheLookupWithOneOrFourBytesATexel) {
  for (uint32_t format : {24u, 1u}) {
    CPostEffect* effect = LoadEffect(MergeFile(format));
    ASSERT_NE(effect, nullptr);
    CPostEffectParamContainer* c = MakeContainer(effect);
    auto* merge = static_cast<CPostEffectFunctorDOFMerge*>(effect->Technique(0)->Functor(0));
    ASSERT_NE(merge->lookups[0], nullptr);
    ASSERT_NE(merge->lookups[1], nullptr);
    // All writes are on beforehand, so the mask starts at 15 and both the switch to 8 and the way
    // back appear as calls.
    device_->SetColorWriteEnable(0, true, true);
    capture_.ClearCalls();
    ASSERT_TRUE(merge->Execute(c, device_, effect->Shader()));
    // The functor owns two lookup textures and takes turns: the first run fills lookups[0] and
    // moves the index on to 1. The checks below therefore read lookups[0].
    EXPECT_EQ(merge->lookupIndex, 1u);
    EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
    // Alpha only while merging, then back.
    EXPECT_EQ(Calls("SetRenderState 168"),
              (std::vector<std::string>{"SetRenderState 168 8", "SetRenderState 168 15"}));
    // The container entry holds a pointer to the texture slot as raw bytes, hence the copy into a
    // typed pointer.
    S_PE_CONTAINER_ENTRY* entry = c->FindByName(HashName("texWeight"));
    S_DX9_GD_TEX_SLOT* bound = nullptr;
    std::memcpy(&bound, entry->Value(), sizeof bound);
    EXPECT_EQ(bound, &merge->lookups[0]->slot);
    void* bits = nullptr;
    ASSERT_NE(merge->lookups[0]->Lock(&bits), 0);
    const auto* row = static_cast<const uint8_t*>(bits);
    const uint32_t texel = format == 24 ? 1 : 4;
    // These repeat the values in MergeFile and must follow any change there.
    const S_PE_DOF_CAMERA camera{10, 1, 0.5f, 1, 1000};
    for (uint32_t i = 0; i < 64; ++i) {
      const uint8_t want = CPostEffectFunctorDOFMerge::LookupValue(i, 64, camera, 480, 0, 1);
      // A four-byte texel carries the same value in each of its bytes.
      for (uint32_t b = 0; b < texel; ++b) EXPECT_EQ(row[i * texel + b], want) << format << " " << i;
    }
    merge->lookups[0]->Unlock();
  }
}

TEST_F(PostEffectDofTest, AMissingCameraValueFailsBeforeAnyStateChange) {
  CPostEffect* effect = LoadEffect(MergeFile(24, false));
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  capture_.ClearCalls();
  EXPECT_FALSE(effect->Technique(0)->Functor(0)->Execute(c, device_, effect->Shader()));
  EXPECT_TRUE(Calls("SetRenderState 168").empty());
  EXPECT_TRUE(Calls("DrawPrimitive").empty());
  // Without a "texWeight" record the functor merges without a lookup.
  CPostEffect* plain = LoadEffect(test::SingleKindFile("PostEffectFunctorDOFMerge"));
  ASSERT_NE(plain, nullptr);
  // Cleared again so that only the draw of the second effect is counted. That effect has no lookup
  // to bind, and its Execute succeeds with a null container.
  capture_.ClearCalls();
  EXPECT_TRUE(plain->Technique(0)->Functor(0)->Execute(nullptr, device_, plain->Shader()));
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
}

}  // namespace
}  // namespace hxgl
