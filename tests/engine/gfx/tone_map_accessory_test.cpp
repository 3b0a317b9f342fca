// The tone-map accessory with the process-wide tone state and its shared
// block, the tone-map parameter's lifetime, and the ambient-occlusion
// accessory.

#include "engine/gfx/tone_map_accessory.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/gfx/accessory_fixture.h"

namespace hxgl {
namespace tone_map_accessory_test {

class ToneMapAccessoryTest : public test::AccessoryFixture {
 protected:
  ToneMapAccessoryTest() { GetToneMapState() = S_TONE_MAP_STATE{}; }
};

TEST_F(ToneMapAccessoryTest, TheFirstAccessoriesFixTheToneTypeAndExposureModeForGood) {
  S_TONE_MAP_STATE& state = GetToneMapState();
  CShader* first = Build({{"ToneMap", 0, {{"Type", 2}, {"Exposure", 0}}}});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(state.toneType, 2);
  EXPECT_EQ(state.exposureMode, 0);
  // It adds nothing to the shader's own block and shares the one block.
  EXPECT_EQ(first->ownBlock, nullptr);
  ASSERT_NE(state.sharedBlock, nullptr);
  EXPECT_EQ(first->accessoryBlocks[0], state.sharedBlock);
  // Type 0 agrees with any type; another type or exposure fails its shader.
  CShader* second = Build({{"ToneMap", 0, {{"Type", 0}, {"Exposure", 0}}}});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->accessoryBlocks[0], state.sharedBlock);
  EXPECT_EQ(Build({{"ToneMap", 0, {{"Type", 3}, {"Exposure", 0}}}}), nullptr);
  EXPECT_EQ(Build({{"ToneMap", 0, {{"Type", 2}, {"Exposure", 1}}}}), nullptr);
  EXPECT_EQ(Build({{"ToneMap", 0, {{"Exposure", 0}}}}), nullptr);
  EXPECT_EQ(Build({{"ToneMap", 0, {{"Type", 2}}}}), nullptr);
  EXPECT_EQ(state.toneType, 2);
  EXPECT_EQ(state.exposureMode, 0);
}

TEST_F(ToneMapAccessoryTest, TheSharedBlockFollowsTheParameterInForce) {
  S_TONE_MAP_STATE& state = GetToneMapState();
  CShader* shader = Build({{"ToneMap", 0, {{"Type", 2}, {"Exposure", 0}}}});
  CToneMapParameter* p = CToneMapParameter::Create(nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(state.parameterCount, 1);
  state.current = p;
  shader->FindAccessory("ToneMap")->Apply(shader);
  ShaderRegisterBlock* block = state.sharedBlock;
  const std::vector<float> tone = Vec(block, vToneMapParams);
  EXPECT_NEAR(tone[0], 1.0f, 1e-5);  // 0.30103 / log10(2)
  EXPECT_EQ(tone[1], 2.0f);
  const std::vector<float> exposure = Vec(block, vExposureParams);
  EXPECT_FLOAT_EQ(exposure[0], 0.18f);
  EXPECT_FLOAT_EQ(exposure[1], 0.18f / 0.18001f);  // not clamped by 0 .. the largest float
  EXPECT_FLOAT_EQ(exposure[3], 0.18001f / 0.18f);
  const std::vector<float> range = Vec(block, vExposureRange);
  EXPECT_EQ(range[1], 3.4028235e+38f);
  for (float v : range) EXPECT_TRUE(std::isfinite(v));
  EXPECT_FALSE(p->dirty);
  // A clean parameter leaves the block alone; a dirty one rewrites it.
  p->maxExposure = 0.5f;
  shader->FindAccessory("ToneMap")->Apply(shader);
  EXPECT_FLOAT_EQ(Vec(block, vExposureParams)[1], 0.18f / 0.18001f);
  p->dirty = true;
  shader->FindAccessory("ToneMap")->Apply(shader);
  EXPECT_EQ(Vec(block, vExposureParams)[1], 0.5f);

  // The shader keeps its own reference; the last parameter releases the
  // state's and clears the cell it was installed in.
  CToneMapParameter* q = CToneMapParameter::Create(nullptr);
  p->Release();
  EXPECT_EQ(state.current, nullptr);
  EXPECT_EQ(state.sharedBlock, block);
  EXPECT_EQ(block->refCount, 2);
  q->Release();
  EXPECT_EQ(state.parameterCount, 0);
  EXPECT_EQ(state.sharedBlock, nullptr);
  EXPECT_EQ(block->refCount, 1);
}

TEST_F(ToneMapAccessoryTest, LuminanceAndExposureTexturesGoToTheirKinds) {
  S_TONE_MAP_STATE& state = GetToneMapState();
  CShader* shader = Build({{"ToneMap", 0, {{"Type", 4}, {"Exposure", 3}}}},
                          {{13, 13, 1, -1, "sLumA"}, {14, 14, 2, -1, "sLumB"}, {15, 15, 3, -1, "sExp"}});
  ASSERT_NE(shader, nullptr);
  auto* tone = static_cast<CToneMapAccessory*>(shader->FindAccessory("ToneMap"));
  S_DX9_GD_TEX_SLOT own, other;
  shader->SetResource(kSamplerKindLuminanceA, &own, nullptr);
  shader->SetResource(kSamplerKindLuminanceB, &other, nullptr);  // not taken with tone type 4
  shader->SetResource(kSamplerKindExposure, &other, nullptr);    // nor this one
  EXPECT_EQ(tone->slots[0].handle, &own);
  EXPECT_EQ(tone->slots[1].handle, nullptr);
  EXPECT_EQ(tone->slots[2].handle, nullptr);
  // No parameter textures: the stages without a texture keep their binding.
  shader->stageTextures[2] = shader->stageTextures[3] = 1;
  tone->Apply(shader);
  EXPECT_EQ(shader->stageTextures[1], reinterpret_cast<uintptr_t>(&own));
  EXPECT_EQ(shader->stageTextures[2], 1u);
  EXPECT_EQ(shader->stageTextures[3], 1u);
  EXPECT_EQ(state.toneType, 4);
}

TEST_F(ToneMapAccessoryTest, AmbientOcclusionParametersFollowItsFlags) {
  struct Case {
    std::vector<std::pair<std::string, uint32_t>> options;
    uint16_t flags;
    uint16_t pack;
  };
  const Case cases[] = {
      {{}, 0, 5},
      {{{"Scaler", 1}, {"Pack", 0x10007}}, 1, 7},
      {{{"DiffuseOcclusionMain", 1}, {"DiffuseOcclusionSub", 2}}, 2, 5},
      {{{"DiffuseOcclusionMain", 2}, {"Scaler", 1}}, 3, 5},
  };
  for (const Case& c : cases) {
    CShader* shader = Build({{"AmbientOcc", 0, c.options}});
    ASSERT_NE(shader, nullptr);
    auto* ao = static_cast<CAmbientOcclusionAccessory*>(shader->FindAccessory("AmbientOcc"));
    EXPECT_EQ(ao->flags, c.flags);
    EXPECT_EQ(ao->pack, c.pack);
    const uint32_t count = CAmbientOcclusionAccessory::CountParameters(c.flags);
    if (count == 0) {
      EXPECT_EQ(shader->ownBlock, nullptr);
      continue;
    }
    ASSERT_NE(shader->ownBlock, nullptr);
    ASSERT_EQ(shader->ownBlock->entryCount, count);
    const S_SHADER_REG_NAME* first = FindNameRecord(shader->ownBlock->names, 0);
    EXPECT_STREQ(first->name, (c.flags & 1) != 0 ? "fOccScaler" : "fDiffuseOcclusion");
    if ((c.flags & 1) != 0) {
      EXPECT_EQ(Vec(shader->ownBlock, 0)[0], 1.0f);
    }
    if ((c.flags & 2) != 0) {
      EXPECT_EQ(shader->ownBlock->Entry(static_cast<int32_t>(count) - 1)->kind, SHADER_REG_KIND_INLINE);
    }
  }
}

}  // namespace tone_map_accessory_test
}  // namespace hxgl
