// The game's lighting accessories inside decorated shaders: the colour
// controller's defaults and fields, the pre-light inputs and rectangle, the
// light-map resource shared and given back, the normal-map blend's
// options and picks, and the transmission accessory's options and reset.

#include "game/render/accessory/lighting_accessories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader_file.h"
#include "tests/engine/gfx/accessory_fixture.h"

namespace {

using hxgl::CShader;
using hxgl::S_DX9_GD_TEX_SLOT;
using Floats = std::vector<float>;

// Builds shaders decorated with one or two accessories, finds an accessory by name, changes its
// public fields and calls Apply, then reads the result from the registers in ownBlock and the
// pointers in stageTextures. Build needs the creators registered first, so the constructor does
// that before a test body runs. The pre-light rectangle and the light-map colours live outside the
// shaders and outlast them, so the destructor or the test puts them back. The plain
// TransmitAccessory tests skip the shader and construct the accessory straight from a hand-made
// declaration.
class LightingAccessoryTest : public hxgl::test::AccessoryFixture {
 protected:
  LightingAccessoryTest() { RegisterLightingAccessoryCreators(); }
  ~LightingAccessoryTest() override {
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    SetPreLightTargetUVRect(whole);
  }
};

TEST_F(LightingAccessoryTest, TheColourControllerStartsNeutralAndUploadsItsFields) {
  // In a sampler row the first number is the texture kind and the third is the stage. Kind 131 at
  // stage 4 is what makes textures[1] turn up in stageTextures[4] below.
  CShader* shader = Build({{"ColorController", 0, {}}}, {{131, 131, 4, 0, "sLut1"}});
  ASSERT_NE(shader, nullptr);
  auto* ccr = static_cast<hxgl::CCCRAcc*>(shader->FindAccessory("ColorController"));
  ASSERT_NE(ccr, nullptr);
  hxgl::ShaderRegisterBlock* block = shader->ownBlock;
  EXPECT_EQ(Vec(block, ccr->Index(hxgl::CCCRAcc::cCCRColor)), (Floats{0, 0, 0, 0}));
  // Adding r to cCCRRow1 relies on the four row parameters being numbered consecutively.
  for (int32_t r = 0; r < 4; ++r) {
    EXPECT_EQ(Vec(block, ccr->Index(hxgl::CCCRAcc::cCCRRow1 + r)), (Floats{1, 1, 1, 0})) << r;
  }
  // The fields do not mirror the registers at this point: rows[3][3] is 1 while the fourth row's
  // register ends in 0. The neutral register values last until the first Apply copies the fields
  // over them.
  EXPECT_EQ(ccr->rows[0][0], 1.0f);
  EXPECT_EQ(ccr->rows[3][3], 1.0f);

  ccr->colour[0] = 0.25f;
  ccr->rows[2][1] = 0.5f;
  S_DX9_GD_TEX_SLOT lut;
  ccr->textures[1] = &lut;
  ccr->Apply(shader);
  EXPECT_EQ(Vec(block, ccr->Index(hxgl::CCCRAcc::cCCRColor)), (Floats{0.25f, 0, 0, 0}));
  // The rows are what the fields hold: rows 2-4 start black.
  EXPECT_EQ(Vec(block, ccr->Index(hxgl::CCCRAcc::cCCRRow3)), (Floats{0, 0.5f, 0, 0}));
  EXPECT_EQ(shader->stageTextures[4], reinterpret_cast<uintptr_t>(&lut));
}

TEST_F(LightingAccessoryTest, PreLightBindsItsTwoInputsAndRewritesTheRectangleOnlyWhenItChanges) {
  const float first[4] = {0.1f, 0.2f, 0.5f, 0.5f};
  // The rectangle is set before Build because building already writes it to the register, which is
  // checked below before Apply is called.
  SetPreLightTargetUVRect(first);
  CShader* shader = Build({{"PreLight", 0, {}}}, {{135, 135, 2, 0, "sLight"}, {134, 134, 3, 0, "sOverlay"}});
  ASSERT_NE(shader, nullptr);
  auto* pre = static_cast<CPreLightAccessory*>(shader->FindAccessory("PreLight"));
  ASSERT_NE(pre, nullptr);
  hxgl::ShaderRegisterBlock* block = shader->ownBlock;
  const int32_t rect = pre->Index(CPreLightAccessory::vTargetUVRect);
  EXPECT_EQ(Vec(block, rect), (Floats{0.1f, 0.2f, 0.5f, 0.5f}));

  S_DX9_GD_TEX_SLOT light, overlay;
  shader->SetResource(kPreLightLightId, &light, nullptr);
  shader->SetResource(kPreLightOverlayId, &overlay, nullptr);
  // An id that belongs to another accessory must be ignored. Were it stored as the overlay, stage
  // 3 would hold light instead.
  shader->SetResource(17, &light, nullptr);  // not a pre-light id
  // The register is left alone while the rectangle is the cached one.
  SetVec(block, rect, 9, 9, 9, 9);
  pre->Apply(shader);
  EXPECT_EQ(shader->stageTextures[2], reinterpret_cast<uintptr_t>(&light));
  EXPECT_EQ(shader->stageTextures[3], reinterpret_cast<uintptr_t>(&overlay));
  EXPECT_EQ(Vec(block, rect), (Floats{9, 9, 9, 9}));
  // Just the last component moves, from 0.5 to 0.75, so the change is noticed only if the
  // comparison reaches the fourth float. The upload then replaces the four nines.
  const float second[4] = {0.1f, 0.2f, 0.5f, 0.75f};
  SetPreLightTargetUVRect(second);
  pre->Apply(shader);
  EXPECT_EQ(Vec(block, rect), (Floats{0.1f, 0.2f, 0.5f, 0.75f}));
}

TEST_F(LightingAccessoryTest, LightMapShadersShareOneResourceUntilTheLastGoes) {
  CShader* a = Build({{"LightMap", 0, {}}}, {{17, 17, 1, 0, "sLightMap"}});
  // The second shader has no light-map sampler, yet it builds and counts as a user of the shared
  // resource.
  CShader* b = Build({{"LightMap", 0, {}}});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  hxgl::ShaderRegisterBlock* resource = GetLightMapResource();
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(Vec(resource, 2), (Floats{1, 1, 1, 0}));
  EXPECT_EQ(Vec(resource, 9), (Floats{1, 1, 1, 0}));
  EXPECT_EQ(Vec(resource, 12)[0], 1.0f);
  EXPECT_EQ(GetLightMapColourA()[0], 1.0f);

  auto* map = static_cast<CLightMapAccessoryEx*>(a->FindAccessory("LightMap"));
  S_DX9_GD_TEX_SLOT texture;
  a->SetResource(kLightMapTextureId, &texture, nullptr);
  // The getter hands out the stored colour itself, so writing through the pointer changes what the
  // next Apply uploads to the shared block. No shader field is involved.
  GetLightMapColourB()[1] = 0.5f;
  map->Apply(a);
  EXPECT_EQ(a->stageTextures[1], reinterpret_cast<uintptr_t>(&texture));
  EXPECT_EQ(Vec(resource, kLightMapColourBRegister), (Floats{1, 0.5f, 1, 0}));
  GetLightMapColourA()[2] = 0.25f;
  map->Apply(a);
  EXPECT_EQ(Vec(resource, kLightMapColourARegister), (Floats{1, 1, 0.25f, 0}));

  // Both users must go before the resource does. The list is cleared as well, so that the released
  // pointers are not used again.
  for (CShader* s : shaders_) s->Release();
  shaders_.clear();
  EXPECT_EQ(GetLightMapResource(), nullptr);
  // The colours are still reachable after the resource is gone and keep their edited values, so
  // they are set back to 1 by hand for later tests.
  GetLightMapColourA()[2] = 1.0f;
  GetLightMapColourB()[1] = 1.0f;
}

TEST_F(LightingAccessoryTest, NormalMapBlendNeedsEveryOptionAndPicksItsMaps) {
  const std::vector<std::pair<std::string, uint32_t>> options = {
      {"Mirror", 0}, {"TexCoord", 1}, {"SpecularMap", 1}, {"Compress", 2}};
  // Each round leaves out a different option and keeps the other three, so a failure names the
  // index of the option that was not required.
  for (size_t drop = 0; drop < options.size(); ++drop) {
    auto missing = options;
    missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(drop));
    EXPECT_EQ(Build({{"NormalMapBlend", 0, missing}}), nullptr) << drop;
  }
  CShader* shader = Build({{"NormalMapBlend", 0, options}}, {{3, 3, 5, 0, "sNormal"}, {21, 21, 6, 0, "sBlend"}});
  ASSERT_NE(shader, nullptr);
  auto* blend = static_cast<hxgl::CNormalMapBlendAcc*>(shader->FindAccessory("NormalMapBlend"));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->texCoord, 1u);
  EXPECT_TRUE(blend->specularMap);
  EXPECT_EQ(blend->compress, 2u);

  S_DX9_GD_TEX_SLOT n0, n1, combined;
  hxgl::CDX9TexContext* set = hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 3);
  ASSERT_NE(set, nullptr);
  set->SetSlot(0, &n0);
  set->SetSlot(1, &n1);
  set->SetSlot(2, &combined);
  shader->textureSet = set;
  shader->material.entryCount = 2;
  // Both entries carry kind 3 in their third field. The first one's map goes to the kind 3 sampler
  // at stage 5 and the second one's to the kind 21 sampler at stage 6.
  shader->material.entries[0] = {0, 0, 3, 0, 0, 0};
  shader->material.entries[1] = {1, 0, 3, 0, 0, 0};
  blend->Apply(shader);
  EXPECT_EQ(shader->stageTextures[5], reinterpret_cast<uintptr_t>(&n0));
  EXPECT_EQ(shader->stageTextures[6], reinterpret_cast<uintptr_t>(&n1));
  // A blended map of kind 21 wins and goes to the normal-map sampler.
  shader->material.entryCount = 3;
  // Raising entryCount to 3 brings this entry into view. The two kind 3 entries stay in place, so
  // stage 5 changing from n0 to combined shows that kind 21 takes precedence over them.
  shader->material.entries[2] = {2, 0, 21, 0, 0, 0};
  blend->Apply(shader);
  EXPECT_EQ(shader->stageTextures[5], reinterpret_cast<uintptr_t>(&combined));
}

TEST_F(LightingAccessoryTest, NormalMapBlendLeavesTheColourControllersLookupTablesBound) {
  const std::vector<std::pair<std::string, uint32_t>> options = {
      {"Mirror", 0}, {"TexCoord", 1}, {"SpecularMap", 1}, {"Compress", 2}};
  // There is no sampler of kind 3 or 21 here, so the blend has no stage of its own to bind to.
  CShader* shader = Build({{"ColorController", 0, {}}, {"NormalMapBlend", 0, options}},
                          {{130, 130, 3, 0, "sLut0"}, {131, 131, 4, 0, "sLut1"}});
  ASSERT_NE(shader, nullptr);
  auto* ccr = static_cast<hxgl::CCCRAcc*>(shader->FindAccessory("ColorController"));
  auto* blend = static_cast<hxgl::CNormalMapBlendAcc*>(shader->FindAccessory("NormalMapBlend"));
  ASSERT_NE(ccr, nullptr);
  ASSERT_NE(blend, nullptr);
  S_DX9_GD_TEX_SLOT lut0, lut1;
  ccr->textures[0] = &lut0;
  ccr->textures[1] = &lut1;
  ccr->Apply(shader);
  // The blend has to run second: a stray write to stage 3 or 4 would then replace a lookup table
  // and be seen, whereas the reverse order would hide it.
  blend->Apply(shader);
  EXPECT_EQ(shader->stageTextures[3], reinterpret_cast<uintptr_t>(&lut0));
  EXPECT_EQ(shader->stageTextures[4], reinterpret_cast<uintptr_t>(&lut1));
}

// ----------------------------------------------------------- transmission ---

namespace transmit {

// A declaration as a shader file lays it out: the header, then its
// (name hash, value) pairs.
struct Decl {
  // The header must stay the first member with the pairs right behind it, because the accessory is
  // given only a pointer to the header and finds its options from there.
  hxgl::S_LHSQ_ACCESSORY_DECL header{};
  hxgl::S_LHSQ_OPTION_PAIR pairs[4]{};
};

Decl MakeDecl(const std::vector<std::pair<std::string, uint32_t>>& options) {
  Decl decl;
  // Options beyond the four that fit are dropped, and optionCount is set to the number really
  // stored, so a reader never runs past the array.
  const size_t count = std::min<size_t>(options.size(), std::size(decl.pairs));
  decl.header.optionCount = static_cast<uint32_t>(count);
  for (size_t i = 0; i < count; ++i) {
    decl.pairs[i] = {hxgl::HashShaderName(options[i].first.c_str()), options[i].second};
  }
  return decl;
}

// Transmit is present with the value 0, which separates an option that is missing from one that is
// switched off. DepthMapType 9 gives two cascades.
const std::vector<std::pair<std::string, uint32_t>> kOptions = {
    {"SeparateSpec", 1}, {"Transmit", 0}, {"DepthInMRT", 1}, {"DepthMapType", 9}};

// The engine declares the accessory in its shader files; here a creator of
// the test's own name attaches the real accessory to a decorated shader.
class TestTransmitCreator final : public hxgl::CFixedAccessoryCreator<hxgl::S4TransmitAcc> {
 public:
  explicit TestTransmitCreator(const char* name) : CFixedAccessoryCreator(name) {}
  hxgl::CShaderAccessory* Create(void* memory, const hxgl::S_LHSQ_ACCESSORY_DECL* decl) const override {
    // The constructor reports a bad declaration through this flag. The object was placed in the
    // caller's memory, so on failure its destructor is called by hand, the memory is left to the
    // caller, and null makes Build fail.
    bool valid = false;
    auto* accessory = new (memory) hxgl::S4TransmitAcc(decl, &valid);
    if (valid) return accessory;
    accessory->~S4TransmitAcc();
    return nullptr;
  }
};

}  // namespace transmit

TEST_F(LightingAccessoryTest, TransmitWritesItsDepthTermsAndItsScaleOnlyWhenMoved) {
  // Constructing the creator is all it takes for Build to find its name. It is static so that it
  // outlives the test body, and the cascade test uses a different name to keep the two creators
  // apart.
  static transmit::TestTransmitCreator creator("TestTransmit");
  // DepthMapType is left out here, so the creator returns null and no shader is built.
  EXPECT_EQ(Build({{"TestTransmit", 0, {{"SeparateSpec", 0}, {"Transmit", 1}, {"DepthInMRT", 0}}}}), nullptr);
  CShader* shader = Build({{"TestTransmit", 0, transmit::kOptions}});
  ASSERT_NE(shader, nullptr);
  auto* acc = static_cast<hxgl::S4TransmitAcc*>(shader->FindAccessory("TestTransmit"));
  ASSERT_NE(acc, nullptr);
  hxgl::ShaderRegisterBlock* block = shader->ownBlock;
  ASSERT_TRUE(acc->InitParameters(shader));
  // The expected scales fit 8.25 * (1 - transmission[0]) / transmission[1]. With the reset values
  // 0.83 and 0.012 that is 8.25 * 0.17 / 0.012 = 116.875.
  EXPECT_FLOAT_EQ(Vec(block, acc->Index(hxgl::S4TransmitAcc::fTransmitScale))[0], 116.875f);
  acc->depthDistance = 200.0f;
  acc->Apply(shader);
  // The register holds the distance, its reciprocal (1 / 200 = 0.005), 1 and 0.
  EXPECT_EQ(Vec(block, acc->Index(hxgl::S4TransmitAcc::vTransmitDepth)), (Floats{200.0f, 0.005f, 1.0f, 0.0f}));
  // Unmoved transmission values leave the scale register as it is.
  SetVec(block, acc->Index(hxgl::S4TransmitAcc::fTransmitScale), 7.0f, 0.0f, 0.0f, 0.0f);
  acc->Apply(shader);
  EXPECT_EQ(Vec(block, acc->Index(hxgl::S4TransmitAcc::fTransmitScale))[0], 7.0f);
  acc->transmission[0] = 0.5f;
  acc->transmission[1] = 0.25f;
  acc->Apply(shader);
  // 8.25 * 0.5 / 0.25 = 16.5 replaces the marker value 7, since the transmission values now differ
  // from those last applied.
  EXPECT_FLOAT_EQ(Vec(block, acc->Index(hxgl::S4TransmitAcc::fTransmitScale))[0], 16.5f);
  // A zero depth distance stays finite.
  acc->depthDistance = 0.0f;
  acc->Apply(shader);
  // With no distance the third component falls from 1 to 0 along with the reciprocal.
  EXPECT_EQ(Vec(block, acc->Index(hxgl::S4TransmitAcc::vTransmitDepth)), (Floats{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(TransmitAccessory, CascadeCountFollowsTheDepthMapType) {
  struct Case {
    uint32_t type, cascades;
  };
  // Types 0 and 1 give one cascade. From 6 to 11 the count runs 2, 3, 4 and then repeats, so 7 and
  // 10 both give 3. Types 2, 5, 12 and the largest value give none.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{5, 0}, Case{6, 2}, Case{9, 2}, Case{7, 3},
                        Case{10, 3}, Case{8, 4}, Case{11, 4}, Case{12, 0}, Case{0xffffffffu, 0}}) {
    EXPECT_EQ(hxgl::TransmitCascadeCount(c.type), c.cascades) << c.type;
  }
  EXPECT_FLOAT_EQ(hxgl::TransmitScale(0.83f, 0.012f), 116.875f);
  // A zero second value would be a division by zero, and the result is defined as 0 instead.
  EXPECT_EQ(hxgl::TransmitScale(0.5f, 0.0f), 0.0f);
}

TEST(TransmitAccessory, EveryOptionIsNeededAndTheirValuesAreKept) {
  for (size_t drop = 0; drop < transmit::kOptions.size(); ++drop) {
    auto missing = transmit::kOptions;
    missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(drop));
    transmit::Decl decl = transmit::MakeDecl(missing);
    // The flag starts at the opposite of the expected result, here and in the complete case below,
    // so the constructor has to write it both ways.
    bool valid = true;
    hxgl::S4TransmitAcc accessory(&decl.header, &valid);
    EXPECT_FALSE(valid) << drop;
  }
  transmit::Decl decl = transmit::MakeDecl(transmit::kOptions);
  bool valid = false;
  hxgl::S4TransmitAcc accessory(&decl.header, &valid);
  ASSERT_TRUE(valid);
  EXPECT_TRUE(accessory.separateSpec);
  EXPECT_FALSE(accessory.transmit);
  EXPECT_TRUE(accessory.depthInMrt);
  EXPECT_EQ(accessory.depthMapType, 9u);
  EXPECT_EQ(accessory.cascades, 2u);
}

TEST(TransmitAccessory, ValidationResetsItsValuesAndOnlyId28BindsTheDepthTexture) {
  transmit::Decl decl = transmit::MakeDecl(transmit::kOptions);
  bool valid = false;
  hxgl::S4TransmitAcc accessory(&decl.header, &valid);
  ASSERT_TRUE(valid);
  // The fourth matrix is spoiled although this depth map type uses two cascades, so the reset must
  // cover the unused matrices too.
  accessory.matrices[3][1] = 5.0f;
  accessory.colours[1][2] = 2.0f;
  // The fields are reset even when there is no shader to upload to.
  ASSERT_TRUE(accessory.InitParameters(nullptr));
  for (const auto& m : accessory.matrices) {
    // In a 4x4 matrix stored as 16 floats the diagonal sits at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
  }
  EXPECT_FLOAT_EQ(accessory.transmission[0], 0.83f);
  EXPECT_FLOAT_EQ(accessory.transmission[1], 0.012f);
  // The reset also records the scale it stands for, which is what lets a later Apply skip the
  // upload while the transmission values are unmoved.
  EXPECT_FLOAT_EQ(accessory.appliedScale, 116.875f);
  EXPECT_EQ(accessory.colours[1][2], 0.0f);

  S_DX9_GD_TEX_SLOT depth, other;
  accessory.SetResource(kTransmitDepthTextureId, &depth, nullptr, nullptr);
  EXPECT_EQ(accessory.depthTexture.handle, &depth);
  accessory.SetResource(kLightMapTextureId, &other, nullptr, nullptr);
  accessory.SetResource(kPreLightLightId, &other, nullptr, nullptr);
  EXPECT_EQ(accessory.depthTexture.handle, &depth);
}

TEST_F(LightingAccessoryTest, TransmitUploadsItsCascadesMatricesSplitsAndBias) {
  static transmit::TestTransmitCreator creator("TestTransmitCascades");
  CShader* shader = Build({{"TestTransmitCascades", 0, transmit::kOptions}});
  ASSERT_NE(shader, nullptr);
  auto* acc = static_cast<hxgl::S4TransmitAcc*>(shader->FindAccessory("TestTransmitCascades"));
  ASSERT_NE(acc, nullptr);
  ASSERT_EQ(acc->cascades, 2u);
  hxgl::ShaderRegisterBlock* block = shader->ownBlock;
  using T = hxgl::S4TransmitAcc;
  // Validation leaves identity matrices in the shadow registers.
  EXPECT_EQ(Vec(block, acc->Index(T::mTransmitShadow)), (Floats{1, 0, 0, 0}));
  // The values are all different, 1 to 8 for the splits and 10 to 13 for the bias, so a wrong
  // offset would show in the registers.
  for (int i = 0; i < 8; ++i) acc->splits[i] = 1.0f + static_cast<float>(i);
  for (int i = 0; i < 4; ++i) acc->bias[i] = 10.0f + static_cast<float>(i);
  acc->matrices[0][1] = 9.0f;
  acc->Apply(shader);
  // Element 1 of the matrix lands in the second component of the first register, so the floats are
  // uploaded in stored order without a transpose.
  EXPECT_EQ(Vec(block, acc->Index(T::mTransmitShadow)), (Floats{1, 9, 0, 0}));
  EXPECT_EQ(Vec(block, acc->Index(T::fTransmitSplits)), (Floats{1, 2, 3, 4}));
  // Two cascades take two bias values. bias[2] and bias[3] hold 12 and 13 but are uploaded as 0.
  EXPECT_EQ(Vec(block, acc->Index(T::fTransmitBias)), (Floats{10, 11, 0, 0}));
  EXPECT_TRUE(hxgl::IsRegisterSet(block, acc->Index(T::fTransmitSplits)));
}

}  // namespace
