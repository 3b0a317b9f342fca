// The light-pass and rain shaders: slots bound by id and their references,
// the reset of validation, the light option words and the technique they
// ask for, the parameters worked out from the scene's camera, the rain's
// scroll and flip-book, and the technique choice of the light pass.

#include "game/render/deferred/light_pass_shaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_accessory.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/nature/grass_shader.h"
#include "engine/scene/nature/ocean_shader.h"
#include "engine/scene/nature/tree_shader.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace {

using datawriters::LhsqWords;

// Technique records: (list word 1..3, shadow word 5, key word 8).
std::vector<uint8_t> LightTechnique(uint32_t list, uint32_t shadow, uint32_t key) {
  std::vector<uint32_t> words(12, 0);
  words[list] = 1;
  words[kTechniqueWordShadow] = shadow;
  words[kTechniqueWordKey] = key;
  return LhsqWords(words, 48);
}

datawriters::LhsqLibrary LightLibrary() {
  datawriters::LhsqLibrary lib;
  lib.groups[0] = {LightTechnique(1, 0, 0), LightTechnique(1, 1, 5), LightTechnique(1, 0, 5), LightTechnique(2, 0, 5),
                   LightTechnique(1, 0, 2), LightTechnique(3, 0, 7)};
  lib.variantSize = 20;
  // Option words 0, 1, 2, 3, 4 of each variant.
  lib.variants = {LhsqWords({0, 0, 0, 0, 0}, 20), LhsqWords({1, 0, 0, 1, 1}, 20), LhsqWords({2, 0, 0, 0, 1}, 20),
                  LhsqWords({2, 0, 0, 0, 0}, 20), LhsqWords({1, 0, 0, 0, 1}, 20)};
  return lib;
}

class LightPassShadersTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // A camera at the origin looking down -z with near 1, far 101 and a
    // projection of half-tangents 2 (x) and 0.5 (y).
    std::memset(&camera_, 0, sizeof(camera_));
    for (int i = 0; i < 4; ++i) camera_.worldToView[i * 5] = 1.0f;
    camera_.worldToView[12] = 3.0f;  // a translation the inverse undoes
    std::memcpy(camera_.worldToProjection, camera_.worldToView, 64);
    camera_.worldToProjection[0] = 0.5f;
    camera_.worldToProjection[5] = 2.0f;
    camera_.worldToProjection[12] = 1.5f;
    camera_.nearDistance = 1.0f;
    camera_.farDistance = 101.0f;
    scene_ = {};
    scene_.camera = &camera_;
  }
  void TearDown() override {
    if (hxgl::CShaderStateManager* manager = hxgl::CShaderStateManager::Current()) {
      manager->SetScene(nullptr);
    }
    GfxDeviceTest::TearDown();
  }

  template <typename X>
  X* Make(datawriters::LhsqLibrary lib) {
    X* shader = hxgl::test::MakeShaderFromLibrary<X>(std::move(lib), device_, &image_);
    if (shader != nullptr && shader->manager != nullptr) shader->manager->SetScene(&scene_);
    return shader;
  }

  hxgl::CDX9Texture* Target() { return device_->CreateSurfaceTexture(4, 4, 1, 1, 0, 0); }

  hxgl::S_SHADER_SCENE_CAMERA camera_;
  hxgl::S_SHADER_SCENE scene_;
  std::vector<uint8_t> image_;
};

TEST_F(LightPassShadersTest, ValidationResetsTheSlotsWordsAndOptionWords) {
  CLightPassShader* s = Make<CLightPassShader>(LightLibrary());
  ASSERT_NE(s, nullptr);
  hxgl::CDX9Texture* depth = Target();
  ASSERT_NE(depth, nullptr);
  const int32_t refs = depth->GetRefCount();
  s->SetResource(128, &depth->slot, depth);
  EXPECT_EQ(depth->GetRefCount(), refs + 1);
  s->SetResource(136, &depth->slot, depth);  // outside the range
  s->SetResource(127, &depth->slot, depth);
  EXPECT_EQ(depth->GetRefCount(), refs + 1);
  s->SetLightKind(2);
  s->SetShadowed(1);
  s->words[1] = 7;
  s->worldView[3] = 9.0f;
  ASSERT_TRUE(s->ValidateMaterial());
  EXPECT_EQ(depth->GetRefCount(), refs);
  EXPECT_EQ(s->slots[0].record, nullptr);
  EXPECT_EQ(s->words[0], 1u);
  EXPECT_EQ(s->words[1], 0u);
  EXPECT_EQ(s->worldView[3], 0.0f);
  EXPECT_EQ(s->worldView[15], 1.0f);
  EXPECT_EQ(s->lightKind, 0u);
  EXPECT_EQ(s->flags[1], 0);
  EXPECT_EQ(s->OptionWord(0), 0u);
  EXPECT_EQ(s->OptionWord(3), 0u);
  s->Release();
  depth->Release();
}

TEST_F(LightPassShadersTest, ANullTextureClearsItsSlotAndDropsTheOldOne) {
  CLightPassShader* s = Make<CLightPassShader>(LightLibrary());
  ASSERT_NE(s, nullptr);
  hxgl::CDX9Texture* geometry = Target();
  const int32_t refs = geometry->GetRefCount();
  s->SetResource(129, &geometry->slot, geometry);
  EXPECT_EQ(s->slots[1].record, &geometry->slot);
  s->SetResource(129, nullptr, nullptr);
  EXPECT_EQ(s->slots[1].record, nullptr);
  EXPECT_EQ(s->slots[1].texture, nullptr);
  EXPECT_EQ(geometry->GetRefCount(), refs);
  // A texture of a context out of its range binds nothing.
  hxgl::CDX9TexContext* context = hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 2);
  ASSERT_NE(context, nullptr);
  context->SetSlot(0, &geometry->slot);
  s->BindContextTexture(135, context, 0);
  EXPECT_EQ(s->slots[7].record, &geometry->slot);
  EXPECT_EQ(s->slots[7].context, context);
  s->BindContextTexture(135, context, 5);
  EXPECT_EQ(s->slots[7].record, nullptr);
  EXPECT_EQ(s->slots[7].context, nullptr);
  s->Release();
  hxgl::HoldTexContext(&context, nullptr);
  geometry->Release();
}

TEST_F(LightPassShadersTest, OptionWordsAskForATechniqueOnlyWhenTheyChange) {
  CLightPassShader* s = Make<CLightPassShader>(LightLibrary());
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  s->stateFlags &= ~hxgl::SHADER_FLAG_VARIANT_REQUESTED;
  s->SetLightKind(0);
  s->SetShadowed(0);
  EXPECT_EQ(s->stateFlags & hxgl::SHADER_FLAG_VARIANT_REQUESTED, 0u);
  s->SetLightKind(1);
  s->SetShadowed(3);
  s->SetIntensityOn(1, 0.7f);
  EXPECT_NE(s->stateFlags & hxgl::SHADER_FLAG_VARIANT_REQUESTED, 0u);
  EXPECT_EQ(s->OptionWord(0), 1u);
  EXPECT_EQ(s->OptionWord(3), 1u);  // the flag as 0 or 1
  EXPECT_EQ(s->flags[1], 3);
  EXPECT_EQ(s->lightKind, 1u);
  EXPECT_FLOAT_EQ(s->intensity, 0.7f);
  s->SetIntensityOn(0, 0.2f);  // cleared: the intensity is kept
  EXPECT_FLOAT_EQ(s->intensity, 0.7f);
  // Technique keys are equal when words 0, 1, 3 and 4 are; word 2 is not
  // compared.
  const uint32_t a[5] = {2, 0, 9, 0, 1}, b[5] = {2, 0, 4, 0, 1}, c[5] = {2, 0, 4, 1, 1};
  EXPECT_TRUE(s->MatchVariant(a, b));
  EXPECT_FALSE(s->MatchVariant(b, c));
  // The next commit resolves the variant the words name (variant 1).
  s->SetIntensityOn(1, 0.7f);
  s->CommitChanges();
  EXPECT_EQ(s->optionIndices[6], 1u);
  s->Release();
}

TEST_F(LightPassShadersTest, TheKindDecidesWhichCameraTermsAreUploaded) {
  CLightPassShader* s = Make<CLightPassShader>(LightLibrary());
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  s->worldView[0] = 4.0f;
  s->projection[5] = 6.0f;
  s->SetLightKind(1);
  s->SetShadowed(1);
  s->SetIntensityOn(1, 0.25f);
  hxgl::ShaderRegisterBlock* object = s->manager->Block(hxgl::SHADER_BLOCK_OBJECT);
  const float timer[4] = {0.5f, 2.0f, 30.0f, 0.0f};  // base, tick length, ticks
  hxgl::SetCachedVec4(object, hxgl::SHADER_vTimer, timer);
  s->CommitChanges();
  // Kind 1: no world-view or projection; the half-tangents written.
  EXPECT_EQ(s->blocks[0][0], 1.0f);
  EXPECT_EQ(s->blocks[1][5], 1.0f);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kProjInfo, 0), 2.0f);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kProjInfo, 1), 0.5f);
  // The inverse view undoes the camera's translation.
  EXPECT_FLOAT_EQ(s->blocks[2][12], -3.0f);
  // Depth terms: far / (near - far), near far / (far - near), then the
  // scale words' ramp (0..1 after reset).
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kDepthInfo, 0), 101.0f / -100.0f);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kDepthInfo, 1), 101.0f / 100.0f);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kDepthInfo, 2), 1.0f);
  // The stage scroll: frac(frac(30 x 0.01) x 2 + 0.5 x 0.01) in both.
  const float u = hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kStageScroll, 0);
  EXPECT_NEAR(u, 0.605f, 1e-5f);
  EXPECT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kStageScroll, 1), u);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kIntensity, 0), 0.25f);

  // Kind 2: the world-view and projection reach their blocks; the
  // half-tangents are left as they were.
  hxgl::SetShaderRegFloat2(s->ownBlock, CLightPassShader::kProjInfo, 0.0f, 0.0f);
  s->SetLightKind(2);
  s->CommitChanges();
  EXPECT_EQ(s->blocks[0][0], 4.0f);
  EXPECT_EQ(s->blocks[1][5], 6.0f);
  EXPECT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CLightPassShader::kProjInfo, 0), 0.0f);
  // The camera's projection and world x view for a volume.
  ASSERT_TRUE(s->CopyCameraProjection());
  EXPECT_FLOAT_EQ(s->projection[0], 0.5f);
  const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  ASSERT_TRUE(s->SetWorldView(world));
  EXPECT_FLOAT_EQ(s->worldView[12], 4.0f);
  s->Release();
}

TEST_F(LightPassShadersTest, TheTechniqueFollowsListKeyShadowAndTheQualityOverride) {
  CLightPassShader* s = Make<CLightPassShader>(LightLibrary());
  ASSERT_NE(s, nullptr);
  struct Case {
    uint32_t list;
    int32_t key;
    bool matchShadow, shadow;
    bool found;
    uint32_t technique;
  };
  const Case cases[] = {
      {1, 5, true, true, true, 1},   {1, 5, true, false, true, 2}, {2, 5, false, false, true, 3},
      {3, 7, false, false, true, 5}, {3, 5, false, false, false, 5},  // no match keeps the current one
      {1, 0, true, false, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectLightTechnique(s, c.list, c.key, c.matchShadow, c.shadow), c.found) << c.list << " " << c.key;
    EXPECT_EQ(s->optionIndices[0], c.technique) << c.list << " " << c.key;
  }
  ASSERT_TRUE(SelectLightTechnique(s, 1, 5, true, false));
  EXPECT_FALSE(SelectTechniqueOverride(s, -1));  // the settings ask for none
  EXPECT_EQ(s->optionIndices[0], 2u);
  EXPECT_TRUE(SelectTechniqueOverride(s, 2));  // same list and shadow word, key 2
  EXPECT_EQ(s->optionIndices[0], 4u);
  EXPECT_FALSE(SelectTechniqueOverride(s, 9));
  EXPECT_EQ(s->optionIndices[0], 4u);
  s->Release();
}

TEST_F(LightPassShadersTest, TheRainResetsItsAreaAndRangesAndWrapsItsScroll) {
  CRainShader* s = Make<CRainShader>({});
  ASSERT_NE(s, nullptr);
  s->colour[0] = 0.2f;
  s->range0 = 1.0f;
  ASSERT_TRUE(s->ValidateMaterial());
  for (int k = 0; k < 4; ++k) {
    const float expected[4] = {10.0f, 10.0f, 32000.0f, 32000.0f};
    EXPECT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CRainShader::kArea, k), expected[k]);
  }
  EXPECT_EQ(s->colour[0], 1.0f);
  EXPECT_FLOAT_EQ(s->speed[1], 0.04f);
  struct Case {
    float before, after;
  };
  s->speed[0] = s->speed[1] = 0.0f;
  for (const Case& c : {Case{5000.5f, 0.5f}, Case{5000.0f, 5000.0f}, Case{12.0f, 12.0f}}) {
    s->scrollU = c.before;
    s->CommitChanges();
    EXPECT_FLOAT_EQ(s->scrollU, c.after) << c.before;
    EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CRainShader::kScroll, 0), c.after);
  }
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CRainShader::kScroll, 2), 1.0f / 3000.0f);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CRainShader::kScroll, 3), 2.0f);
  // The scroll steps by the frame's ticks times its speed.
  ASSERT_TRUE(SetFrameRate(2));
  s->speed[1] = 0.5f;
  s->scrollV = 1.0f;
  s->CommitChanges();
  EXPECT_FLOAT_EQ(s->scrollV, 2.0f);
  // The camera terms.
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CRainShader::kProjInfo, 0), 2.0f);
  EXPECT_FLOAT_EQ(hxgl::test::BlockFloatAt(s->ownBlock, CRainShader::kProjInfo, 2), 101.0f / -100.0f);
  EXPECT_FLOAT_EQ(s->viewToWorld[12], -3.0f);
  ASSERT_TRUE(SetFrameRate(1));
  s->Release();
}

TEST_F(LightPassShadersTest, TheRainBindsItsIdsAndStepsThroughTheFlipBook) {
  datawriters::LhsqLibrary lib;
  // Samplers of kinds 24 and 130 at stages 3 and 9, 131 at stage 5.
  lib.passes = {{-1, -1, 0, {{0, 24, 3, -1, "sA"}, {0, 130, 9, -1, "sB"}, {0, 131, 5, -1, "sC"}}}};
  CRainShader* s = Make<CRainShader>(lib);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->ValidateMaterial());
  s->UpdatePassTable();
  s->BindSamplers(&s->samplerTable);
  EXPECT_EQ(s->slots[3].sampler, 5u);
  hxgl::CDX9Texture* a = Target();
  hxgl::CDX9Texture* b = Target();
  s->SetResource(24, &a->slot, a);
  s->SetResource(130, &b->slot, b);
  EXPECT_EQ(s->stageTextures[3], reinterpret_cast<uintptr_t>(&a->slot));
  EXPECT_EQ(s->stageTextures[9], reinterpret_cast<uintptr_t>(&b->slot));
  EXPECT_EQ(s->slots[2].record, nullptr);  // 130 is not held
  s->SetResource(132, &a->slot, a);        // outside 128..131
  s->SetResource(129, &a->slot, a);
  EXPECT_EQ(s->slots[1].record, &a->slot);

  hxgl::CDX9TexContext* book = hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 3);
  ASSERT_NE(book, nullptr);
  book->SetSlot(0, &a->slot);
  book->SetSlot(1, &b->slot);
  book->SetSlot(2, &a->slot);
  s->SetAnimatedTextures(book);
  hxgl::ShaderRegisterBlock* object = s->manager->Block(hxgl::SHADER_BLOCK_OBJECT);
  struct Case {
    float ticks;
    const hxgl::S_DX9_GD_TEX_SLOT* shown;
  };
  // time = ticks / 60; frame = floor(time x 30) mod 3.
  for (const Case& c : {Case{0.0f, &a->slot}, Case{2.0f, &b->slot}, Case{8.0f, &b->slot}, Case{10.0f, &a->slot}, Case{-2.0f, &a->slot}}) {
    const float timer[4] = {0.0f, 1.0f / 60.0f, c.ticks, 0.0f};
    hxgl::SetCachedVec4(object, hxgl::SHADER_vTimer, timer);
    s->CommitChanges();
    EXPECT_EQ(s->slots[3].record, c.shown) << c.ticks;
    EXPECT_EQ(s->stageTextures[5], reinterpret_cast<uintptr_t>(c.shown)) << c.ticks;
  }
  s->UnbindTextures();
  EXPECT_EQ(s->slots[1].record, nullptr);
  EXPECT_EQ(s->stageTextures[6], 0u);
  s->Release();
  hxgl::HoldTexContext(&book, nullptr);
  a->Release();
  b->Release();
}

// An accessory that logs the binds it is shown.
std::vector<std::pair<uint32_t, void*>> g_stageBindLog;

class StageBindLogAccessory : public hxgl::CShaderAccessory {
 public:
  void SetResource(uint32_t kind, void*, void* resource, hxgl::CShader*) override {
    g_stageBindLog.emplace_back(kind, resource);
  }
};

class StageBindLogCreator : public hxgl::CShaderAccessoryCreator {
 public:
  StageBindLogCreator() : CShaderAccessoryCreator("StageBindLog") {}
  uint32_t GetSize(const hxgl::S_LHSQ_ACCESSORY_DECL*) const override {
    return static_cast<uint32_t>(sizeof(StageBindLogAccessory));
  }
  hxgl::CShaderAccessory* Create(void* memory, const hxgl::S_LHSQ_ACCESSORY_DECL*) const override {
    return new (memory) StageBindLogAccessory();
  }
};

// The stage texture (id 128) is bound as every other id is: the shader's
// accessories see the bind as they see its undoing.
TEST_F(LightPassShadersTest, TheStageTextureBindAndItsUndoingBothReachTheAccessories) {
  const StageBindLogCreator creator;
  for (const bool rain : {false, true}) {
    datawriters::LhsqLibrary lib = rain ? datawriters::LhsqLibrary{} : LightLibrary();
    lib.accessories = {{"StageBindLog", 0, {}}};
    CLightPassShader* light = rain ? nullptr : Make<CLightPassShader>(lib);
    CRainShader* overlay = rain ? Make<CRainShader>(lib) : nullptr;
    hxgl::CShader* shader = rain ? static_cast<hxgl::CShader*>(overlay) : light;
    ASSERT_NE(shader, nullptr) << rain;
    hxgl::CDX9Texture* depth = Target();
    g_stageBindLog.clear();
    if (rain) {
      overlay->BindStageTexture(depth, 6);
      EXPECT_EQ(overlay->slots[0].texture, depth);
    } else {
      light->BindStageTexture(depth, 6);
      EXPECT_EQ(light->slots[0].texture, depth);
    }
    shader->SetResource(128, nullptr, nullptr);
    const std::vector<std::pair<uint32_t, void*>> expected = {{128u, depth}, {128u, nullptr}};
    EXPECT_EQ(g_stageBindLog, expected) << rain;
    shader->Release();
    depth->Release();
  }
}

// The creators of the lighting set under one signature, without their
// update step.
template <hxgl::CShader* (*Create)(const void*, uint32_t, hxgl::CDX9GraphicsDevice*, bool)>
hxgl::CShader* CreatorOnDevice(const void* bytes, uint32_t size, hxgl::CDX9GraphicsDevice* device) {
  return Create(bytes, size, device, false);
}
template <hxgl::CShader* (*Create)(const void*, uint32_t, bool)>
hxgl::CShader* CreatorOffDevice(const void* bytes, uint32_t size, hxgl::CDX9GraphicsDevice*) {
  return Create(bytes, size, false);
}

// Every creator of the lighting set refuses a library blob of another
// magic, and nothing it read or allocated stays behind.
TEST_F(LightPassShadersTest, EveryCreatorRefusesABlobOfAnotherMagic) {
  datawriters::LhsqLibrary lib = LightLibrary();
  lib.accessories = {{"Nowhere", 0, {}}};
  std::vector<uint8_t> image = datawriters::BuildLhsq(lib);
  image[0] = 'X';
  const void* bytes = image.data();
  const uint32_t size = static_cast<uint32_t>(image.size());
  hxgl::CDX9GraphicsDevice* device = device_;
  struct Case {
    const char* name;
    hxgl::CShader* (*create)(const void*, uint32_t, hxgl::CDX9GraphicsDevice*);
  };
  const Case cases[] = {
      {"tree", CreatorOnDevice<hxgl::CreateTreeShader>},
      {"grass", CreatorOnDevice<hxgl::CreateGrassShader>},
      {"pb tree", CreatorOnDevice<hxgl::CreatePhysicallyBasedTreeShader>},
      {"pb grass", CreatorOnDevice<hxgl::CreatePhysicallyBasedGrassShader>},
      {"write depth", CreatorOnDevice<hxgl::CreateWriteDepthShader>},
      {"ocean", CreatorOnDevice<hxgl::CreateOceanShader>},
      {"light pass", CreatorOffDevice<CreateLightPassShader>},
      {"rain", CreatorOffDevice<CreateRainShader>},
  };

  const int32_t blocks = hxgl::GetSystemAllocator()->GetUsedBlockCount();
  for (const Case& c : cases) {
    EXPECT_EQ(c.create(bytes, size, device), nullptr) << c.name;
    EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), blocks) << c.name;
  }
  // The same library with its magic intact makes the light-pass shader.
  image[0] = 'L';
  hxgl::CShader* shader = CreateLightPassShader(bytes, size, false);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->GetRefCount(), 1);
  shader->Release();
}

}  // namespace
