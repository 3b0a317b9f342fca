/*
 * Runs the two star functors on the recording device and checks what they draw. StarFile builds an
 * effect of one pass, the fixture loads it and makes a container, and Execute takes its settings
 * from that container. The results are read from two places: the recorded device calls, which keep
 * the values of each pass, and the shader's default area, which shows what the run left behind.
 * Recorded calls add up, so tests that count them clear the capture just before the run.
 */
#include "engine/scene/posteffect/post_effect_functor_star.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/posteffect/post_effect.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "tests/engine/scene/posteffect/post_effect_system_fixture.h"

namespace hxgl {
namespace {

datawriters::SpqParam StarRawParam(const std::string& name, const std::string& semantic,
                                   uint32_t type, std::vector<uint8_t> value,
                                   uint8_t elements = 1) {
  datawriters::SpqParam p;
  p.name = name;
  p.semantic = semantic;
  p.typeCode = type;
  p.elementCount = elements;
  p.value = std::move(value);
  return p;
}

std::vector<uint8_t> StarInt(int32_t v) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}

// A star pass reading texture 2 (256 x 128) into the output, with the
// settings in the container (their defaults given here) and the two
// parameters the passes write.
datawriters::SpqFile StarFile(const char* kind, std::vector<float> args, int32_t lines,
                              float length, float attenuation, float inclination) {
  // The order matters: SettingsAreValidatedAndTypeChecked retypes fLength as params[3]. The weight
  // array has 8 elements of 16 bytes, hence 128. For the anamorphic kind, lines and inclination go
  // unused and the attenuation becomes a row of four floats.
  std::vector<datawriters::SpqParam> params = {
      StarRawParam("g_vStarWeight", "", 25, std::vector<uint8_t>(128), 8),
      test::FloatParam("g_fStarMergeWeight", {0}),
  };
  if (std::string(kind) == "PostEffectFunctorRenderStar") {
    params.push_back(StarRawParam("iLines", "STAR_PARAM_LINE_NUM", 42, StarInt(lines)));
    params.push_back(test::FloatParam("fLength", {length}, "STAR_PARAM_LENGTH"));
    params.push_back(test::FloatParam("fAttenuation", {attenuation}, "STAR_PARAM_ATTENUATION"));
    params.push_back(test::FloatParam("fInclination", {inclination}, "STAR_PARAM_INCLINATION"));
  } else {
    params.push_back(test::FloatParam("fLength", {length}, "STAR_PARAM_ANAMORPHIC_LENGTH"));
    params.push_back(test::FloatParam("vAttenuation", {attenuation, attenuation, attenuation, 1},
                                      "STAR_PARAM_ANAMORPHIC_ATTENUATION"));
  }
  return test::SingleKindFile(kind, std::move(args), std::move(params));
}

// The 16 floats of each "SetVertexShaderConstantF 2 4" line: the offset
// registers of each pass in order.
std::vector<std::vector<float>> StarOffsetUploads(const std::vector<std::string>& lines) {
  // Four registers of four floats hold the x and y offsets of eight samples, so sample s sits at
  // values[2 * s] and values[2 * s + 1]. Uploads to other registers or of another length are
  // passed over.
  std::vector<std::vector<float>> out;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    uint32_t start = 0, count = 0;
    in >> word >> start >> count;
    if (start != 2 || count != 4) continue;
    std::vector<float> values;
    float v;
    while (values.size() < 16 && in >> v) values.push_back(v);
    out.push_back(values);
  }
  return out;
}

class PostEffectStarTest : public test::PostEffectSystemTest {
 protected:
  // Reads the first parameter of the name from the shader's default area, so after a run it gives
  // the values written last, not those of each pass. An unknown name gives an empty vector, which
  // callers must not index.
  std::vector<float> StarParamValue(CPostEffect* effect, const char* name) {
    CPostEffectShader* shader = effect->Shader();
    S_SPQ_PARAM param{};
    for (uint32_t p = 0; shader->GetParam(p, &param); ++p) {
      if (param.nameHash != HashName(name)) continue;
      std::vector<float> out(param.valueSize / 4);
      std::memcpy(out.data(), shader->DefaultArea() + param.valueOffset, param.valueSize);
      return out;
    }
    return {};
  }
};

TEST_F(PostEffectStarTest, SixLinesAtSixtyDegreesEachAddedWithASixth) {
  CPostEffect* effect =
      LoadEffect(StarFile("PostEffectFunctorRenderStar", {6, 2}, 6, 1.0f, 0.95f, 0.0f));
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  ASSERT_NE(c, nullptr);
  capture_.ClearCalls();
  ASSERT_TRUE(effect->Technique(0)->Functor(0)->Execute(c, device_, effect->Shader()));
  // Each line takes three passes, 6 * 3 = 18. Two of them go to work targets that are cleared each
  // time, and the output is cleared once: 6 * 2 + 1 = 13.
  EXPECT_EQ(Calls("DrawPrimitive").size(), 18u);
  // Work targets are cleared in every line, the output in the first only.
  EXPECT_EQ(Calls("Clear").size(), 13u);
  const std::vector<std::vector<float>> offsets =
      StarOffsetUploads(Calls("SetVertexShaderConstantF"));
  ASSERT_EQ(offsets.size(), 18u);
  for (uint32_t d = 0; d < 6; ++d) {
    // Sample 1 of the line's first pass: 0.3 x (sin, cos) / size.
    const float x = offsets[d * 3][2] * 256 / 0.3f, y = offsets[d * 3][3] * 128 / 0.3f;
    const float degrees = std::atan2(x, y) * 57.29578f;
    EXPECT_NEAR(std::fmod(degrees + 360.0f, 360.0f), d * 60.0f, 0.01f) << d;
    // The next pass steps eight times as far.
    EXPECT_NEAR(offsets[d * 3 + 1][2], offsets[d * 3][2] * 8, 1e-6f) << d;
  }
  // Six lines added at a sixth each sum to a weight of one.
  EXPECT_FLOAT_EQ(StarParamValue(effect, "g_fStarMergeWeight")[0], 1.0f / 6.0f);
  // Additive blending (one, one) for the passes.
  const std::vector<std::string> source = Calls("SetRenderState 19");
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(source[0], "SetRenderState 19 2");
  EXPECT_EQ(effect->Shader()->blendWordValue, 0x00111100u);
}

TEST_F(PostEffectStarTest, AttenuationAndTheSampleCutDecideTheWeights) {
  struct Case {
    float length, attenuation;
    // The second and third cases differ in length alone, so there the cut removes samples 1 to 7
    // and not the attenuation. Sample 0 keeps a weight above zero in all three.
    bool onlyFirst;
  } const kCases[] = {{1.0f, 0.0f, true}, {1.0f, 0.95f, false}, {2000.0f, 0.95f, true}};
  for (const Case& k : kCases) {
    CPostEffect* effect = LoadEffect(
        StarFile("PostEffectFunctorRenderStar", {1, 2}, 1, k.length, k.attenuation, 90.0f));
    ASSERT_NE(effect, nullptr);
    CPostEffectParamContainer* c = MakeContainer(effect);
    ASSERT_TRUE(effect->Technique(0)->Functor(0)->Execute(c, device_, effect->Shader()));
    const std::vector<float> weights = StarParamValue(effect, "g_vStarWeight");
    ASSERT_EQ(weights.size(), 32u);
    EXPECT_GT(weights[0], 0.0f) << k.length;
    for (uint32_t s = 1; s < 8; ++s) {
      EXPECT_EQ(weights[s * 4] == 0.0f, k.onlyFirst) << k.length << " " << k.attenuation << " " << s;
    }
  }
}

TEST_F(PostEffectStarTest, SettingsAreValidatedAndTypeChecked) {
  CPostEffect* effect =
      LoadEffect(StarFile("PostEffectFunctorRenderStar", {4, 2}, 0, 1.0f, 0.95f, 0.0f));
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  CPostEffectFunctor* star = effect->Technique(0)->Functor(0);
  // No lines: nothing drawn, the output not cleared.
  capture_.ClearCalls();
  EXPECT_TRUE(star->Execute(c, device_, effect->Shader()));
  EXPECT_TRUE(Calls("DrawPrimitive").empty());
  EXPECT_TRUE(Calls("Clear").empty());
  const int32_t five = 5;
  ASSERT_TRUE(c->SetParam("iLines", &five, 4));  // above the four of the set-up
  EXPECT_FALSE(star->Execute(c, device_, effect->Shader()));
  const int32_t two = 2;
  // Puts the line count back in range first, so that the attenuation alone can fail the next run.
  ASSERT_TRUE(c->SetParam("iLines", &two, 4));
  const float bad = 1.5f;
  ASSERT_TRUE(c->SetParam("fAttenuation", &bad, 4));
  EXPECT_FALSE(star->Execute(c, device_, effect->Shader()));
  const float fine = 0.5f;
  ASSERT_TRUE(c->SetParam("fAttenuation", &fine, 4));
  EXPECT_TRUE(star->Execute(c, device_, effect->Shader()));

  // A length entry of integer type fails every run.
  datawriters::SpqFile f = StarFile("PostEffectFunctorRenderStar", {4, 2}, 1, 1.0f, 0.95f, 0.0f);
  // Gives fLength the type code of iLines while its value keeps the same 4 bytes, so only a check
  // of the type can notice. The second run shows that the failure is not forgotten after the
  // first.
  f.params[3].typeCode = 42;
  CPostEffect* typed = LoadEffect(f);
  ASSERT_NE(typed, nullptr);
  CPostEffectParamContainer* tc = MakeContainer(typed);
  for (int run = 0; run < 2; ++run) {
    EXPECT_FALSE(typed->Technique(0)->Functor(0)->Execute(tc, device_, typed->Shader()));
  }
  // A source the list does not hold fails the preparation.
  EXPECT_EQ(LoadEffect(StarFile("PostEffectFunctorRenderStar", {4, 7}, 1, 1, 0.9f, 0)), nullptr);
}

TEST_F(PostEffectStarTest, AnamorphicDrawsTwoOppositeStreaksAtHalfWeight) {
  CPostEffect* effect =
      LoadEffect(StarFile("PostEffectFunctorRenderAnamorphicStar", {2}, 0, 1.0f, 0.9f, 0.0f));
  ASSERT_NE(effect, nullptr);
  CPostEffectParamContainer* c = MakeContainer(effect);
  capture_.ClearCalls();
  ASSERT_TRUE(effect->Technique(0)->Functor(0)->Execute(c, device_, effect->Shader()));
  // Two streaks of three passes make 6 draws, and 2 * 2 work clears plus one for the output make
  // 5. The second streak starts at upload 3, with the sign of x turned and y staying 0.
  EXPECT_EQ(Calls("DrawPrimitive").size(), 6u);
  EXPECT_EQ(Calls("Clear").size(), 5u);
  const std::vector<std::vector<float>> offsets =
      StarOffsetUploads(Calls("SetVertexShaderConstantF"));
  ASSERT_EQ(offsets.size(), 6u);
  EXPECT_FLOAT_EQ(offsets[0][2], 0.3f / 256);
  EXPECT_FLOAT_EQ(offsets[3][2], -0.3f / 256);
  EXPECT_EQ(offsets[0][3], 0.0f);
  EXPECT_FLOAT_EQ(StarParamValue(effect, "g_fStarMergeWeight")[0], 0.5f);
  const std::vector<float> weights = StarParamValue(effect, "g_vStarWeight");
  EXPECT_FLOAT_EQ(weights[0], 0.63f);
  // The fourth component is 0 although the attenuation setting has 1 there.
  EXPECT_EQ(weights[3], 0.0f);
}

}  // namespace
}  // namespace hxgl
