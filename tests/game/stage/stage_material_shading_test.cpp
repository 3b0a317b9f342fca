// The stage's material shading: which material entries take the
// environment map and how each kind receives and gives it back, the
// stencil tag's device states, and the texture request of a drawn object.

#include "game/stage/stage_material_shading.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_family.h"
#include "engine/gfx/material_accessories.h"
#include "game/render/accessory/lighting_accessories.h"
#include "game/stage/stage_maps.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_services.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/accessory_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

// A shader without accessories that notes the resources it is handed.
class StageResourceShader final : public hxgl::CShader {
 public:
  ~StageResourceShader() override = default;
  // The tests keep these shaders on the stack, so Destroy must not free them.
  void Destroy() override {}
  // Notes calls in order, null textures included, because a null is how giving a map back shows
  // up.
  void SetResource(uint32_t kind, void* texture, void* context) override {
    seen.push_back({kind, texture});
    (void)context;
  }
  std::vector<std::pair<uint32_t, void*>> seen;
};

class StagePbShader final : public hxgl::CPhysicallyBasedStandardShader {
 public:
  // Runs when the test body ends, before the fixture's TearDown destroys the contexts, so the
  // shader lets go of its maps while those contexts still exist.
  ~StagePbShader() override {
    for (uint32_t i = 0; i < 8; ++i) SetAmbientSpecularMap(i, nullptr, nullptr, 0.0f);
    SetKind26Map(nullptr, nullptr);
  }
  void Destroy() override {}
};

class StageEnvMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    one_ = hxgl::CDX9TexContext::Create(&allocator_, 1);
    three_ = hxgl::CDX9TexContext::Create(&allocator_, 3);
    ASSERT_NE(one_, nullptr);
    ASSERT_NE(three_, nullptr);
    one_->SetSlot(0, &slots_[0]);
    // Texture i of three_ is slots_[i + 1], because slots_[0] belongs to one_. The expected slots
    // in the tests below are shifted by one for this reason.
    for (uint32_t i = 0; i < 3; ++i) three_->SetSlot(i, &slots_[i + 1]);
  }
  void TearDown() override {
    one_->Destroy();
    three_->Destroy();
  }

  TestAllocator allocator_;
  hxgl::S_DX9_GD_TEX_SLOT slots_[4];
  hxgl::CDX9TexContext* one_ = nullptr;
  hxgl::CDX9TexContext* three_ = nullptr;
};

TEST_F(StageEnvMapTest, WhichEntriesUseTheMap) {
  StageResourceShader plain;
  // These kinds are accepted with a null shader: the kind alone decides, and no accessory is
  // looked up.
  for (int32_t kind : {6, 8, 12, 14, 15, 16}) {
    StageShader entry{nullptr, kind};
    EXPECT_TRUE(UsesStageEnvMap(&entry)) << kind;
  }
  for (int32_t kind : {0, 1, 9, 11}) {
    StageShader entry{&plain, kind};
    EXPECT_FALSE(UsesStageEnvMap(&entry)) << kind;  // no "EnvMap" accessory
  }
  EXPECT_FALSE(UsesStageEnvMap(nullptr));
}

TEST_F(StageEnvMapTest, PhysicallyBasedKindsTakeTheSecondTextureOrNone) {
  StagePbShader shader;
  StageShader entry{&shader, kStageShaderPbStandard};
  StageEnvMap map{three_};
  ApplyStageEnvMapFrom(&map, 0, &entry);
  // Index 0 was asked for, but this kind takes the context's second texture, which is slots_[2].
  EXPECT_EQ(shader.maps[0], &slots_[2]);
  EXPECT_FLOAT_EQ(shader.weights[0], 1.0f);
  // DropRef is called here for the count it returns, and the AddRef after it restores the
  // reference. The result falls from 2 to 1 once the map is cleared, which is the shader's
  // reference going away.
  EXPECT_EQ(three_->DropRef(), 2);  // the shader holds the context
  three_->AddRef();

  ClearStageEnvMap(&entry);
  EXPECT_EQ(shader.maps[0], nullptr);
  EXPECT_FLOAT_EQ(shader.weights[0], 0.0f);
  EXPECT_EQ(three_->DropRef(), 1);  // given back
  three_->AddRef();

  // A context of one texture gives no ambient-specular map.
  StageEnvMap single{one_};
  // There is no second texture, and the first does not stand in for it: the map stays null, yet
  // the weight is still set to 1.
  ApplyStageEnvMapFrom(&single, 0, &entry);
  EXPECT_EQ(shader.maps[0], nullptr);
  EXPECT_FLOAT_EQ(shader.weights[0], 1.0f);
}

TEST_F(StageEnvMapTest, OtherKindsTakeTheClampedTextureAndAKindWithoutTheMapIsLeftAlone) {
  StageEnvMap map{three_};
  StageResourceShader stage6;
  StageShader entry{&stage6, kStageShaderKindOcean};
  ApplyStageEnvMapFrom(&map, 7, &entry);  // past the last texture: the last one
  ASSERT_EQ(stage6.seen.size(), 1u);
  EXPECT_EQ(stage6.seen[0].first, 6u);
  // Index 7 is clamped to 2, and texture 2 of three_ is slots_[3].
  EXPECT_EQ(stage6.seen[0].second, &slots_[3]);
  ClearStageEnvMap(&entry);
  ASSERT_EQ(stage6.seen.size(), 2u);
  EXPECT_EQ(stage6.seen[1].second, nullptr);

  StageResourceShader tree;
  StageShader nine{&tree, 9};
  // Kind 9 depends on an accessory this shader lacks, so neither the apply nor the clear may reach
  // SetResource.
  ApplyStageEnvMapFrom(&map, 0, &nine);
  ClearStageEnvMap(&nine);
  EXPECT_TRUE(tree.seen.empty());

  // Without a map nothing is bound.
  StageResourceShader other;
  StageShader eight{&other, kStageShaderKindOcean};
  ApplyStageEnvMapFrom(nullptr, 0, &eight);
  // A map whose context is null counts as no map at all.
  StageEnvMap empty{};
  ApplyStageEnvMapFrom(&empty, 0, &eight);
  EXPECT_TRUE(other.seen.empty());
}

class StageStencilTagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("StageStencilTagTest", 64, 64);
    ASSERT_NE(device_, nullptr);
  }
  // Releases until the global device is gone, so that the next test can make its own. The
  // fixture's members are destroyed only after this, so the arena and the capture still exist
  // while the device is released.
  void TearDown() override {
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
};

// Direct3D render states: stencil enable 52, pass operation 55, reference
// 57, write mask 59.
TEST_F(StageStencilTagTest, EnablingWritesTheTagAndDisablingOnlySwitchesTheTestOff) {
  // Drops the calls made while the device was set up, so the counts below belong to SetStencilTag.
  capture_.ClearCalls();
  SetStencilTag(5, true, device_);
  // This count takes any value of state 57 and the next only the value 5; both being one means the
  // reference was written once, with the tag.
  EXPECT_EQ(capture_.Calls("SetRenderState 57").size(), 1u);
  EXPECT_EQ(capture_.Calls("SetRenderState 57 5").size(), 1u);
  EXPECT_EQ(capture_.Calls("SetRenderState 52 1").size(), 1u);
  EXPECT_EQ(device_->GetCachedStencilEnable(), 1);

  // The same tag again sends nothing.
  capture_.ClearCalls();
  SetStencilTag(5, true, device_);
  // The device remembers the states it last sent and skips a write that would change nothing.
  EXPECT_TRUE(capture_.Calls("SetRenderState").empty());

  capture_.ClearCalls();
  // Tag 6 differs from the stored 5, so a reference write would not be skipped as a repeat and
  // would be seen here.
  SetStencilTag(6, false, device_);
  EXPECT_TRUE(capture_.Calls("SetRenderState 57").empty());
  EXPECT_TRUE(capture_.Calls("SetRenderState 55").empty());
  EXPECT_EQ(capture_.Calls("SetRenderState 52 0").size(), 1u);
  EXPECT_EQ(device_->GetCachedStencilEnable(), 0);
}

std::vector<std::pair<int32_t, int32_t>> g_stageShadingRequests;

TEST(StageObjectShadingTest, TextureRequestsAskForBothKindsInOrderAndNoneForMinusOne) {
  ScopedServices<&GetStageServices, &InstallStageServices> services;
  g_stageShadingRequests.clear();
  services->requestTexture = [](int32_t kind, int32_t id, int32_t slot) {
    // Packs id and slot into one number: id 4 and slot 2 give 402.
    g_stageShadingRequests.push_back({kind, id * 100 + slot});
  };
  CStageModelObject object;
  // A newly made object has no texture request, and the null arguments must be accepted too.
  ShadeStageModelObject(&object, nullptr, nullptr);
  EXPECT_TRUE(g_stageShadingRequests.empty());
  object.textureRequestId = 4;
  object.textureRequestSlot = 2;
  ShadeStageModelObject(&object, nullptr, nullptr);
  // Kind 6 has to come before kind 3, both with the same id and slot.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{6, 402}, {3, 402}};
  EXPECT_EQ(g_stageShadingRequests, expected);

  g_stageShadingRequests.clear();
  CStageClothModelObject cloth;
  ShadeStageClothObject(&cloth, nullptr);
  EXPECT_TRUE(g_stageShadingRequests.empty());
  cloth.textureRequestId = 1;
  cloth.textureRequestSlot = 0;
  ShadeStageClothObject(&cloth, nullptr);
  EXPECT_EQ(g_stageShadingRequests.size(), 2u);
}

// A decorated shader with the stage's accessories: the maps go to their
// accessories, and a drawn object's colour controller and override reach
// the shader and its textures.
class StageShaderAccessoryTest : public hxgl::test::AccessoryFixture {
 protected:
  // The creators must be registered before SetUp builds the shader, since its accessories are
  // named there as strings.
  StageShaderAccessoryTest() { RegisterLightingAccessoryCreators(); }
  void SetUp() override {
    shader_ = Build({{"PatternMap", 0, {{"MapType", 0}}},
                     {"EnvMap", 0, {{"MapType", 0}, {"Reflection", 0}, {"Transform", 0}, {"RGBS", 0}}},
                     {"ColorController", 0, {}}});
    ASSERT_NE(shader_, nullptr);
    textures_ = hxgl::CDX9TexContext::Create(&allocator_, 3);
    model_ = hxgl::CDX9TexContext::Create(&allocator_, 1);
    ASSERT_NE(textures_, nullptr);
    ASSERT_NE(model_, nullptr);
    // Here texture i is slots_[i] with no shift, and slots_[3] is the model's own texture.
    for (uint32_t i = 0; i < 3; ++i) textures_->SetSlot(i, &slots_[i]);
    model_->SetSlot(0, &slots_[3]);
  }
  void TearDown() override {
    // Takes the maps off the shader before their contexts are destroyed. A test that never fills
    // entry_ passes a null shader here, which the call has to accept.
    if (shader_ != nullptr) ClearStageEnvMap(&entry_);
    if (textures_ != nullptr) textures_->Destroy();
    if (model_ != nullptr) model_->Destroy();
  }
  template <typename T>
  T* Accessory(const char* name) {
    // The cast is unchecked, so T must be the class registered under that name.
    return static_cast<T*>(shader_->FindAccessory(name));
  }

  TestAllocator allocator_;
  hxgl::CShader* shader_ = nullptr;
  hxgl::S_DX9_GD_TEX_SLOT slots_[4];
  hxgl::CDX9TexContext* textures_ = nullptr;
  hxgl::CDX9TexContext* model_ = nullptr;
  StageShader entry_{};
};

TEST_F(StageShaderAccessoryTest, TheMapsGoToTheirAccessoriesAndComeBack) {
  // Kind 9 is refused with a plain shader; here the shader's accessory makes the difference.
  entry_ = StageShader{shader_, 9};
  EXPECT_TRUE(UsesStageEnvMap(&entry_)) << "a kind with an environment-map accessory";
  const StageEnvMap env{textures_};
  ApplyStageEnvMapFrom(&env, 1, &entry_);
  EXPECT_EQ(Accessory<hxgl::CEnvMapAccessory>("EnvMap")->Texture().handle, &slots_[1]);

  StagePatternMap pattern;
  pattern.context = textures_;
  pattern.worldToPattern.m[0][0] = 2.0f;
  pattern.worldToPattern.m[3][0] = 7.0f;
  SetPatternMapParams(2.5f, &pattern, 9, shader_);  // past the last texture: the last
  auto* patternAccessory = Accessory<hxgl::CPatternMapAccessory>("PatternMap");
  EXPECT_EQ(patternAccessory->Texture().handle, &slots_[2]);
  EXPECT_EQ(Vec(shader_->ownBlock, patternAccessory->Index(hxgl::CPatternMapAccessory::fPtn))[0], 2.5f);
  EXPECT_EQ(patternAccessory->worldToPattern[0], 2.0f);
  // Element 12 is m[3][0], as 3 * 4 + 0 = 12: the rows are copied in order. A transposed copy
  // would put the 7 at element 3.
  EXPECT_EQ(patternAccessory->worldToPattern[12], 7.0f);

  ClearStageEnvMap(&entry_);
  EXPECT_EQ(Accessory<hxgl::CEnvMapAccessory>("EnvMap")->Texture().handle, nullptr);
  // The one clear call also takes back the pattern map, although SetPatternMapParams bound it
  // separately.
  EXPECT_EQ(patternAccessory->Texture().handle, nullptr);
}

TEST_F(StageShaderAccessoryTest, ADrawnObjectsColourAndOverrideReachTheShader) {
  CStageModelObject object;
  object.textureSet = model_;
  object.controllerColour[0] = 0.25f;
  object.controllerColour[1] = 0.5f;
  object.controllerColour[2] = 0.75f;
  object.overrideList = textures_;
  object.overrideIndex = 2;
  ShadeStageModelObject(&object, nullptr, shader_);
  auto* controller = Accessory<hxgl::CCCRAcc>("ColorController");
  EXPECT_EQ(controller->colour[0], 0.25f);
  EXPECT_EQ(controller->colour[1], 0.5f);
  EXPECT_EQ(controller->colour[2], 0.75f);
  // The replacement is written into the model's own context and outlasts the call, so slots_[3] is
  // put back before the next check.
  EXPECT_EQ(model_->GetSlot(0), &slots_[2]) << "the model's first texture replaced";
  // An index outside the list replaces nothing.
  model_->SetSlot(0, &slots_[3]);
  // The list holds textures 0 to 2, so 3 is the first index outside it; unlike the maps above, it
  // is not clamped.
  object.overrideIndex = 3;
  ShadeStageModelObject(&object, nullptr, shader_);
  EXPECT_EQ(model_->GetSlot(0), &slots_[3]);
  // The fixture destroys model_ in TearDown, so the object lets go of it before its own destructor
  // runs.
  object.textureSet = nullptr;
}

}  // namespace
