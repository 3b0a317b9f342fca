// The environment, pattern, texture-animation, emissive, G-buffer, rim and
// snow accessories on decorated shaders.

#include "engine/gfx/material_accessories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/memory/dx9_system.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/gbuffer_accessory.h"
#include "engine/gfx/texture_animation_accessory.h"
#include "tests/engine/gfx/accessory_fixture.h"

namespace hxgl {
namespace material_accessories_test {

using Opts = std::vector<std::pair<std::string, uint32_t>>;

// The four options an "EnvMap" declaration needs, with "Transform" off, so the plain accessory is
// built. The second test erases them one at a time, so an option added here is taken to be
// required.
const Opts kEnvOptions = {{"MapType", 0}, {"Reflection", 1}, {"Transform", 0}, {"RGBS", 0}};

class MaterialAccessoryTest : public test::AccessoryFixture {};

TEST_F(MaterialAccessoryTest, FresnelTermsFollowTheIndexOfRefraction) {
  struct Case {
    float n[4];
    bool oldFresnel;
    float f0[4];
  };
  // The last row has uneven colour indices and a fourth component of 2. Its expected values are
  // those of index 2 alone, ((2 - 1) / (2 + 1))^2 = 0.1111 and 1 / 2, in all three colour terms.
  const Case cases[] = {
      {{1.5f, 1.5f, 1.5f, 1.0f}, false, {0.04f, 0.04f, 0.04f, 0.6667f}},
      {{1.5f, 1.5f, 1.5f, 1.0f}, true, {0.2f, 0.2f, 0.2f, 0.6667f}},
      {{7.0f, -3.0f, 0.25f, 2.0f}, false, {0.1111f, 0.1111f, 0.1111f, 0.5f}},
  };
  for (const Case& c : cases) {
    Opts options = kEnvOptions;
    if (c.oldFresnel) options.emplace_back("OldFresnel", 1);
    CShader* shader = Build({{"EnvMap", 0, options}});
    ASSERT_NE(shader, nullptr);
    auto* env = static_cast<CEnvMapAccessory*>(shader->FindAccessory("EnvMap"));
    ASSERT_NE(env, nullptr);
    ShaderRegisterBlock* block = shader->ownBlock;
    SetVec(block, env->Index(CEnvMapAccessory::cRefIdx), c.n[0], c.n[1], c.n[2], c.n[3]);
    env->Apply(shader);
    const std::vector<float> f0 = Vec(block, env->Index(CEnvMapAccessory::cF0));
    const std::vector<float> r = Vec(block, env->Index(CEnvMapAccessory::rRefIdx));
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f0[k], c.f0[k], 1e-4) << k;
    // The reciprocal in the first component still follows its own index, even in the uneven row,
    // where it is 1 / 7.
    EXPECT_FLOAT_EQ(r[0], 1.0f / c.n[0]);
    EXPECT_FLOAT_EQ(r[3], f0[3]);
  }
}

TEST_F(MaterialAccessoryTest, EnvironmentMapOutsideItsDomainStaysFiniteAndNeedsItsOptions) {
  CShader* shader = Build({{"EnvMap", 0, kEnvOptions}});
  auto* env = static_cast<CEnvMapAccessory*>(shader->FindAccessory("EnvMap"));
  ShaderRegisterBlock* block = shader->ownBlock;
  for (float w : {-1.0f, 1.0f}) {
    // These inputs hit the poles: -1 makes n + 1 zero, 0 has no reciprocal, and 1 makes the
    // reflectance zero. An infinity or NaN written here would reach the shader constants, so each
    // component of both entries is checked.
    SetVec(block, env->Index(CEnvMapAccessory::cRefIdx), -1.0f, 1.0f, 0.0f, w);
    env->Apply(shader);
    for (int i : {CEnvMapAccessory::cF0, CEnvMapAccessory::rRefIdx}) {
      for (float v : Vec(block, env->Index(i))) EXPECT_TRUE(std::isfinite(v)) << w;
    }
  }
  // Each required option missing in turn fails the shader; the optional
  // "OldFresnel" does not.
  for (size_t drop = 0; drop < kEnvOptions.size(); ++drop) {
    Opts options = kEnvOptions;
    options.erase(options.begin() + static_cast<std::ptrdiff_t>(drop));
    EXPECT_EQ(Build({{"EnvMap", 0, options}}), nullptr) << options.size();
  }
  // "Transform" builds the variant with the matrix bound behind the six.
  Opts transform = {{"MapType", 0}, {"Reflection", 1}, {"Transform", 1}, {"RGBS", 0}};
  CShader* moved = Build({{"EnvMap", 0, transform}});
  ASSERT_NE(moved, nullptr);
  auto* t = dynamic_cast<CTransformEnvMapAccessory*>(moved->FindAccessory("EnvMap"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(moved->ownBlock->entryCount, 7u);
  EXPECT_EQ(t->MatrixIndex(), 6);
  // The entry points at the accessory's own array and holds no copy, so a change to the matrix is
  // seen through the block, and the accessory must live as long as the block uses it.
  EXPECT_EQ(moved->ownBlock->Entry(6)->data, t->worldToEnvironment);
  EXPECT_EQ(t->worldToEnvironment[15], 1.0f);
}

TEST_F(MaterialAccessoryTest, EnvironmentTextureIntensityComesFromItsTagZeroRecord) {
  // The third number of the sampler row is the stage, which is why the texture turns up in
  // stageTextures[2] further down.
  CShader* shader = Build({{"EnvMap", 0, kEnvOptions}}, {{6, 6, 2, 0, "sEnv"}});
  auto* env = static_cast<CEnvMapAccessory*>(shader->FindAccessory("EnvMap"));
  ShaderRegisterBlock* block = shader->ownBlock;
  SetVec(block, env->Index(CEnvMapAccessory::cRefl), 0.5f, 0.25f, 0.125f, 1.0f);
  // Two records: tag 3 (skipped), then tag 0 with flags 1 and 0.75.
  uint32_t records[5] = {0x00010003u, 0xAAAAAAAAu, 0x01020000u, 1u, 0};
  const float intensity = 0.75f;
  // The intensity is stored as the bits of a float in an integer word, so it is copied bytewise
  // and not converted. The first header is followed by one payload word and the second by two,
  // which puts the value at index 4.
  std::memcpy(&records[4], &intensity, 4);
  S_DX9_GD_TEX_SLOT texture;
  texture.attributes = records;
  // No texture yet: the reflection colour term stays.
  env->Apply(shader);
  // The colour set above does not show yet. Without a texture Apply leaves this entry at its
  // initial value.
  EXPECT_EQ(Vec(block, env->Index(CEnvMapAccessory::cRl)), (std::vector<float>{1.4f, 1.4f, 1.4f, 1.0f}));
  shader->SetResource(kSamplerKindEnvMap, &texture, nullptr);
  // Every accessory is offered every resource. A null of a foreign kind must not clear the
  // environment texture set just before.
  shader->SetResource(kSamplerKindPatternMap, nullptr, nullptr);  // another kind: ignored
  env->Apply(shader);
  EXPECT_EQ(env->Texture().handle, &texture);
  EXPECT_EQ(shader->stageTextures[2], reinterpret_cast<uintptr_t>(&texture));
  // With a texture the colour is passed through from the reflection entry, and the fourth
  // component becomes the 0.75 of the record.
  EXPECT_EQ(Vec(block, env->Index(CEnvMapAccessory::cRl)), (std::vector<float>{0.5f, 0.25f, 0.125f, 0.75f}));
  records[3] = 0;  // flag bit 0 clear: intensity 1
  EXPECT_EQ(TextureIntensity(&texture), 1.0f);
}

TEST_F(MaterialAccessoryTest, AMaterialEntryOfTheEnvironmentKindWinsOverTheOwnTexture) {
  CShader* shader = Build({{"EnvMap", 0, kEnvOptions}}, {{6, 6, 2, 0, "sEnv"}});
  auto* env = static_cast<CEnvMapAccessory*>(shader->FindAccessory("EnvMap"));
  ShaderRegisterBlock* block = shader->ownBlock;
  uint32_t bright[4] = {0x01020000u, 1u, 0, 0};
  const float two = 2.0f;
  std::memcpy(&bright[2], &two, 4);
  // Only the last texture carries a record, with intensity 2, so a 2 in the result shows which of
  // the three textures was read.
  S_DX9_GD_TEX_SLOT own, first, last;
  last.attributes = bright;
  CDX9TexContext* context = CDX9TexContext::Create(GetSystemAllocator(), 2);
  ASSERT_NE(context, nullptr);
  context->SetSlot(0, &first);
  context->SetSlot(1, &last);
  // The set given beside the texture is counted. Together with the creating reference and the one
  // added for the shader, that makes the three checked at the end.
  shader->SetResource(kSamplerKindEnvMap, &own, context);  // the accessory holds a reference
  shader->textureSet = context;                             // and the shader another
  context->AddRef();
  shader->material.entryCount = 3;
  // Entries before this number belong to stages and are passed over when a texture is sought by
  // kind. The search covers entries 1 and 2, and entry 2 picks slot 1 of the set.
  shader->material.stageEntries = 1;
  shader->material.entries[0] = {0, 0, 0, 6, 0, 0};  // a stage entry: not kind-bound
  shader->material.entries[1] = {0, 0, 0, 6, 0, 0};
  shader->material.entries[2] = {1, 0, 6, 0, 0, 0};  // the last one counts
  // A marker value. If Apply wrote the accessory's own texture to the stage, the 1 would be gone.
  shader->stageTextures[2] = 1;
  env->Apply(shader);
  EXPECT_EQ(Vec(block, env->Index(CEnvMapAccessory::cRl)), (std::vector<float>{1, 1, 1, 2}));
  EXPECT_EQ(shader->stageTextures[2], 1u);  // the material routes its own texture
  // An index past the set gives no texture: the colour term is left alone.
  shader->material.entries[2].texture = 7;
  // The reflection colour is changed first, so an unwanted update would show as 0.5 in the colour
  // term.
  SetVec(block, env->Index(CEnvMapAccessory::cRefl), 0.5f, 0.5f, 0.5f, 1.0f);
  env->Apply(shader);
  EXPECT_EQ(Vec(block, env->Index(CEnvMapAccessory::cRl)), (std::vector<float>{1, 1, 1, 2}));
  EXPECT_EQ(context->GetRefCount(), 3);
  context->DropRef();  // the accessory and the shader let it go with the shader
}

TEST_F(MaterialAccessoryTest, PatternMapTakesItsPlaneAndProjectsFinitely) {
  CShader* shader = Build({{"PatternMap", 0, {{"MapType", 3}}}}, {{7, 7, 4, 1, "sPtn"}});
  ASSERT_NE(shader, nullptr);
  auto* pattern = static_cast<CPatternMapAccessory*>(shader->FindAccessory("PatternMap"));
  EXPECT_EQ(pattern->patternStage, 4);
  ShaderRegisterBlock* block = shader->ownBlock;
  EXPECT_EQ(Vec(block, pattern->Index(CPatternMapAccessory::fPtn))[0], 1.0f);
  // Two four-float registers are passed. The nines lie in components the accessory is not meant to
  // copy: only the first two floats reach the result, and the rest of it is zero.
  const float plane[8] = {0.25f, 0.5f, 9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(shader->SetParameterFloats(0xFFFFFFFFu, SHADER_REG_FLOAT4, 2, plane, "fPtnPlSub"));
  pattern->Apply(shader);
  EXPECT_EQ(Vec(block, pattern->Index(CPatternMapAccessory::fPtn1)), (std::vector<float>{0.25f, 0.5f, 0, 0}));
  EXPECT_EQ(Build({{"PatternMap", 0, {}}}), nullptr);

  float identity[16];
  IdentityRows(identity);
  const float down[4] = {0, 0, 1, 0};
  float out[16];
  // With an identity view and a direction along z, a point (x, y) lands at (0.5 - 0.5x, 0.5 -
  // 0.5y): x = 1 gives 0 and x = -1 gives 1. The offset sits in elements 12 and 13, the
  // translation row of a matrix used with row vectors.
  BuildPatternProjection(out, identity, down, 2.0f, 2.0f, 0.0f, 0.0f);
  const float expected[16] = {-0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(out[k], expected[k]) << k;
  // The direction has no z part and the two 2s become zeros, so both kinds of divisor vanish at
  // once. The result need only be finite.
  const float flat[4] = {1, 0, 0, 0};  // no depth in view space
  BuildPatternProjection(out, identity, flat, 0.0f, 0.0f, 0.0f, 0.0f);
  for (float v : out) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(MaterialAccessoryTest, TextureAnimationScrollsAndStepsThroughItsSheet) {
  CShader* shader = Build({{"TexAnimationColor0", 0, {}}, {"TexAnimationColor1", 0, {}}});
  ASSERT_NE(shader, nullptr);
  ShaderRegisterBlock* object = shader->manager->Block(SHADER_BLOCK_OBJECT);
  auto* first = static_cast<CTextureAnimationAccessory*>(shader->FindAccessory("TexAnimationColor0"));
  auto* second = static_cast<CTextureAnimationAccessory*>(shader->FindAccessory("TexAnimationColor1"));
  ShaderRegisterBlock* block = shader->ownBlock;
  // The first two numbers are speeds in u and v, the last two a fixed offset. Zero speeds keep the
  // scroll out of the cell arithmetic.
  SetVec(block, first->Index(CTextureAnimationAccessory::kScroll), 0, 0, 0.125f, 0.0f);
  // Columns, rows and the seconds each cell is shown. The clock below reads 0 x 1 + 3.2 = 3.2 s,
  // and 3.2 / 0.5 = 6.4 gives cell 6.
  SetVec(block, first->Index(CTextureAnimationAccessory::kCell), 4, 2, 0.5f, 0);
  SetVec(block, second->Index(CTextureAnimationAccessory::kScroll), 0, 0, 0.25f, 0.75f);
  SetClock(shader, 0.0f, 1.0f, 3.2f);
  // Not read by the bound shaders: nothing is written.
  first->Apply(shader);
  EXPECT_EQ(Vec(object, SHADER_txTrs01), (std::vector<float>{0, 0, 0, 0}));
  // One bit for each entry tells whether the bound shaders read it. The shifted one is 64 bits
  // wide, as the mask is, so that entries past 31 can be reached.
  object->bound |= uint64_t{1} << SHADER_txTrs01;
  first->Apply(shader);
  second->Apply(shader);
  // Cell n = 6 of a 4 x 2 sheet: column 2, row 1, so u and v grow by 0.5;
  // channel 1 fills the other half of the same entry.
  const std::vector<float> t = Vec(object, SHADER_txTrs01);
  // The offset 0.125 plus column 2 of 4, that is 0.125 + 0.5. In v, row 1 of 2 adds 0.5 to an
  // offset of 0.
  EXPECT_FLOAT_EQ(t[0], 0.625f);
  EXPECT_FLOAT_EQ(t[1], 0.5f);
  EXPECT_FLOAT_EQ(t[2], 0.25f);
  EXPECT_FLOAT_EQ(t[3], 0.75f);
  // A sheet of less than one column has no cell to step to.
  SetVec(block, first->Index(CTextureAnimationAccessory::kCell), 0.5f, 3.0f, 0.5f, 0);
  first->Apply(shader);
  EXPECT_FLOAT_EQ(Vec(object, SHADER_txTrs01)[0], 0.125f);
}

TEST_F(MaterialAccessoryTest, TheThreeTermClockKeepsLongSessionsExact) {
  CShader* shader = Build({{"TexAnimationColor2", 0, {}}});
  ShaderRegisterBlock* object = shader->manager->Block(SHADER_BLOCK_OBJECT);
  object->bound |= uint64_t{1} << SHADER_txTrs23;
  auto* anim = static_cast<CTextureAnimationAccessory*>(shader->FindAccessory("TexAnimationColor2"));
  // The first speed is 5/32, which a float holds exactly, so it can be held to a much tighter
  // tolerance than 0.3.
  const float speedU = 0.15625f, speedV = 0.3f;
  SetVec(shader->ownBlock, anim->Index(CTextureAnimationAccessory::kScroll), speedU, speedV, 0, 0);
  // Fifty hours and a little: t0 = 50 periods of t1 = 3600 s, t2 = 1234.567 s.
  const float t2 = 1234.567f;
  // The clock stands for t0 x t1 + t2, here 181234.567 s. A single float of that size moves in
  // steps of 1/64 s, too coarse for smooth scrolling, so the terms are kept apart until whole
  // turns have been dropped.
  SetClock(shader, 50.0f, 3600.0f, t2);
  anim->Apply(shader);
  // The reference time is computed in double precision, and the speed is widened from its float
  // value. The tolerances thus measure the accessory's arithmetic and not the rounding of the
  // literal.
  const double time = 50.0 * 3600.0 + static_cast<double>(t2);
  double whole;
  const std::vector<float> t = Vec(object, SHADER_txTrs23);
  EXPECT_NEAR(t[0], std::modf(time * speedU, &whole), 3e-4);
  // 0.3 is not exact in binary; the error left is that of frac(t0 x s) x t1.
  EXPECT_NEAR(t[1], std::modf(time * static_cast<double>(speedV), &whole), 5e-3);
}

TEST_F(MaterialAccessoryTest, ShaderSamplerAnimationsTakeTheChannelOfTheirSampler) {
  // The fourth number of the sampler row, 3, decides the channel; the 1 in the accessory's name
  // does not. Channels 2 and 3 share one entry, the odd one taking its last two components.
  CShader* shader = Build({{"TexAnimationShader1", 0, {}}}, {{129, 129, 5, 3, "sSh1"}});
  auto* anim = static_cast<CTextureAnimationAccessory*>(shader->FindAccessory("TexAnimationShader1"));
  EXPECT_EQ(anim->Channel(), 3u);  // the odd half of "txTrs23"
  ShaderRegisterBlock* object = shader->manager->Block(SHADER_BLOCK_OBJECT);
  object->bound |= uint64_t{1} << SHADER_txTrs23;
  // Both speeds are zero, so the result is the bare offset and no clock has to be set.
  SetVec(shader->ownBlock, anim->Index(CTextureAnimationAccessory::kScroll), 0, 0, 0.5f, 0.25f);
  anim->Apply(shader);
  EXPECT_EQ(Vec(object, SHADER_txTrs23), (std::vector<float>{0, 0, 0.5f, 0.25f}));
}

TEST_F(MaterialAccessoryTest, EmissivePulseFollowsTheClock) {
  CShader* shader = Build({{"EmiMap", 0, {}}});
  auto* emi = static_cast<CEmissiveMapAccessory*>(shader->FindAccessory("EmiMap"));
  ShaderRegisterBlock* block = shader->ownBlock;
  struct Case {
    float t2, expected;
  };
  // Range (1, 0): phase 0 gives the second bound, phase 0.5 the first.
  for (const Case c : {Case{0.0f, 0.0f}, Case{0.5f, 1.0f}, Case{2.25f, 0.5f}}) {
    // The first two terms are zero, so the time is t2 alone. Whole turns drop out: 2.25 has phase
    // 0.25, half way between the bounds, which gives 0.5.
    SetClock(shader, 0.0f, 0.0f, c.t2);
    emi->Apply(shader);
    EXPECT_NEAR(Vec(block, emi->Index(CEmissiveMapAccessory::emScl))[0], c.expected, 1e-4) << c.t2;
  }
}

TEST_F(MaterialAccessoryTest, RimSnowAndTheirOptions) {
  CShader* shader = Build({{"Rim", 0, {{"Target", 1}}}, {"SnowCover", 0, {}}});
  ASSERT_NE(shader, nullptr);
  auto* rim = static_cast<CRimLightingAccessory*>(shader->FindAccessory("Rim"));
  auto* snow = static_cast<CSnowCoverAccessory*>(shader->FindAccessory("SnowCover"));
  ShaderRegisterBlock* block = shader->ownBlock;
  rim->Apply(shader);
  EXPECT_EQ(Vec(block, rim->Index(CRimLightingAccessory::cRim)), (std::vector<float>{2, 2, 2, 2}));
  CShader* targeted = Build({{"Rim", 0, {{"Target", 2}}}});
  auto* other = static_cast<CRimLightingAccessory*>(targeted->FindAccessory("Rim"));
  other->Apply(targeted);
  EXPECT_EQ(Vec(targeted->ownBlock, other->Index(CRimLightingAccessory::cRim)), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(Build({{"Rim", 0, {}}}), nullptr);

  S_SNOW_COVER_SETTINGS& settings = GetSnowCoverSettings();
  // The settings are one object shared by the whole program. They are copied here and put back
  // right after Apply, so later tests see them unchanged.
  const S_SNOW_COVER_SETTINGS saved = settings;
  // The direction is normalized on the way to the shader: a length of 4 along negative y becomes
  // (0, -1, 0).
  settings.direction[1] = -4.0f;
  // Equal fade bounds would make the divisor zero. A small negative number, about -1.19e-5, takes
  // its place, so the first term is about -83886 and not infinite.
  settings.fadeA = settings.fadeB = 0.25f;
  settings.rateScale = -3.0f;
  snow->Apply(shader);
  settings = saved;
  EXPECT_EQ(Vec(block, snow->Index(CSnowCoverAccessory::vSnowDir)), (std::vector<float>{0, -1, 0, 0}));
  const float d = -1.1920929e-05f;
  const std::vector<float> fade = Vec(block, snow->Index(CSnowCoverAccessory::vDirFadeParams));
  EXPECT_FLOAT_EQ(fade[0], 1.0f / d);
  EXPECT_FLOAT_EQ(fade[1], 0.25f / d);
  // The negative rate of -3 is clamped to 0.
  EXPECT_EQ(Vec(block, snow->Index(CSnowCoverAccessory::fRateScale))[0], 0.0f);
  EXPECT_EQ(Vec(block, snow->Index(CSnowCoverAccessory::clSnowSpecular)),
            (std::vector<float>{0.5f, 0.5f, 0.5f, 10.0f}));
}

TEST_F(MaterialAccessoryTest, GBufferKeepsTheFirstRegistrationOfAShaderType) {
  ASSERT_NE(Build({{"GBuffer", 0, {{"ShaderType", 3}, {"DepthInMRT", 1}, {"MRTNum", 2}}}}), nullptr);
  // This declares type 3 again with other values. The shader is still built, but the table keeps 1
  // and 2 from the first declaration, as read back below.
  ASSERT_NE(Build({{"GBuffer", 0, {{"ShaderType", 3}, {"DepthInMRT", 0}, {"MRTNum", 4}}}}), nullptr);
  CShader* plain = Build({{"GBuffer", 0, {}}});  // type 0 is a type of its own
  ASSERT_NE(plain, nullptr);
  CGBufferAccOptions& table = CGBufferAccOptions::Instance();
  EXPECT_EQ(table.UsedCount(), 2u);
  const S_GBUFFER_ACC_OPTION* entry = table.Find(GBufferOptionKey(3));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->depthInMRT, 1u);
  EXPECT_EQ(entry->mrtCount, 2u);
  ASSERT_NE(table.Find(GBufferOptionKey(0)), nullptr);
  EXPECT_EQ(Build({{"GBuffer", 0, {{"ShaderType", 0xFFFFFFFFu}}}}), nullptr);

  // The inverse-transpose of the camera's view matrix, written on change.
  camera_.worldToView[12] = 5.0f;  // a translation of (5, 0, 0)
  auto* gb = static_cast<CGBufferAccessory*>(plain->FindAccessory("GBuffer"));
  ShaderRegisterBlock* block = plain->ownBlock;
  // Cleared by hand so that the bits seen afterwards can only come from the Apply that follows.
  block->dirty = 0;
  gb->Apply(plain);
  EXPECT_NE(block->dirty & (uint64_t{1} << gb->Index(CGBufferAccessory::mITW2V)), 0u);
  EXPECT_EQ(block->Entry(gb->Index(CGBufferAccessory::mITW2V))->data, gb->matrix);
  // The inverse moves by -5, held in element 12, and transposing carries it to element 3.
  EXPECT_FLOAT_EQ(gb->matrix[3], -5.0f);
  block->dirty = 0;
  // The camera has not moved since, so nothing may be marked. A needless mark would send the
  // constants again.
  gb->Apply(plain);
  EXPECT_EQ(block->dirty, 0u);
}

TEST(GBufferAccOptionsTest, AFullTableRefusesANewKey) {
  SystemArena system;
  CGBufferAccOptions& table = CGBufferAccOptions::Instance();
  bool added = false;
  EXPECT_EQ(table.FindOrAdd(1, &added), nullptr);  // before Init
  ASSERT_TRUE(table.Init(2));
  // A second Init reports success without resizing, so a caller cannot read its own capacity out
  // of the return value.
  EXPECT_TRUE(table.Init(8));  // once: the first capacity stays
  EXPECT_EQ(table.Capacity(), 2u);
  EXPECT_NE(table.FindOrAdd(7, &added), nullptr);
  EXPECT_TRUE(added);
  EXPECT_NE(table.FindOrAdd(9, &added), nullptr);
  EXPECT_EQ(table.FindOrAdd(7, &added), table.Find(7));
  EXPECT_FALSE(added);
  // Keys 7 and 9 fill both places. A new key gets null, while a key already present is still
  // found, so callers must handle null.
  EXPECT_EQ(table.FindOrAdd(11, &added), nullptr);
  EXPECT_EQ(table.FindOrAdd(0, &added), nullptr);
  // The table outlives the test because it is a single instance. Destroy empties it, and later
  // users must call Init again.
  table.Destroy();
  EXPECT_EQ(table.Find(7), nullptr);
}

}  // namespace material_accessories_test
}  // namespace hxgl
