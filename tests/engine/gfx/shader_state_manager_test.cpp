#include "engine/gfx/shader_state_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/math/matrix44.h"
#include "engine/gfx/scene_shadow_object.h"
#include "engine/gfx/shader.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl {
namespace {

std::vector<float> Floats(const S_SHADER_REG_ENTRY& e, uint32_t n) {
  std::vector<float> out(n);
  std::memcpy(out.data(), e.kind == SHADER_REG_KIND_INLINE ? e.value : e.data, 4 * n);
  return out;
}
std::vector<int32_t> Ints(const S_SHADER_REG_ENTRY& e, uint32_t n) {
  std::vector<int32_t> out(n);
  std::memcpy(out.data(), e.value, 4 * n);
  return out;
}

// A shadow object that only reports a fade range.
class FadeRangeShadow final : public ISceneShadowObject {
 public:
  FadeRangeShadow(float nearDistance, float farDistance) : near_(nearDistance), far_(farDistance) {}
  void ConfigureShader(CShader*) override {}
  const S_DX9_GD_TEX_SLOT* GetShadowTexture(uint32_t) const override { return nullptr; }
  const S_DX9_GD_TEX_SLOT* GetJitterTexture() const override { return nullptr; }
  void GetFadeRange(float* nearDistance, float* farDistance) const override {
    *nearDistance = near_;
    *farDistance = far_;
  }

 private:
  float near_, far_;
};

struct VertexBinding {
  uint32_t binding;
  int32_t reg;
  uint32_t count;
};

class StateManagerTest : public test::GfxDeviceTest {
 protected:
  void Make(bool withDevice = false) {
    manager_ = CShaderStateManager::GetOrCreate(withDevice ? MakeDevice() : nullptr, nullptr);
    ASSERT_NE(manager_, nullptr);
    manager_->SetScene(&scene_);
  }
  void TearDown() override {
    if (manager_ != nullptr) manager_->Release();
    EXPECT_EQ(CShaderStateManager::Current(), nullptr);
    test::GfxDeviceTest::TearDown();
  }
  S_SHADER_REG_ENTRY& Entry(SHADER_SYSTEM_BLOCK_ID block, int32_t i) {
    return manager_->Block(block)->Entries()[i];
  }
  void ClearDirty() {
    for (uint32_t b = 0; b < SHADER_SYSTEM_BLOCKS; ++b) manager_->Block(SHADER_SYSTEM_BLOCK_ID(b))->dirty = 0;
  }
  // A vertex pass whose only binding is system entry `binding`, `count`
  // float registers from `reg`, made current.
  void BindOneVertexEntry(uint32_t binding, int32_t reg, uint32_t count) {
    bindings_.assign(40, S_SHADER_PASS_BINDING{nullptr, -1, 0});
    bindings_[binding] = {nullptr, MakeRegisterCode(kShaderRegSetFloat, reg), static_cast<uint16_t>(count)};
    pass_ = {nullptr, nullptr, static_cast<uint32_t>(bindings_.size()), bindings_.data()};
    manager_->SetVertexPassObject(&pass_);
  }

  // A vertex pass binding the listed system entries, made current.
  void BindVertexEntries(std::initializer_list<VertexBinding> list) {
    bindings_.assign(40, S_SHADER_PASS_BINDING{nullptr, -1, 0});
    for (const VertexBinding& b : list) {
      bindings_[b.binding] = {nullptr, MakeRegisterCode(kShaderRegSetFloat, b.reg), static_cast<uint16_t>(b.count)};
    }
    pass_ = {nullptr, nullptr, static_cast<uint32_t>(bindings_.size()), bindings_.data()};
    manager_->SetVertexPassObject(&pass_);
  }

  S_SHADER_SCENE scene_{};
  CShaderStateManager* manager_ = nullptr;
  std::vector<S_SHADER_PASS_BINDING> bindings_;
  S_SHADER_PASS_OBJECT pass_{};
};

TEST_F(StateManagerTest, OneManagerIsSharedByReference) {
  Make();
  CShaderStateManager* again = CShaderStateManager::GetOrCreate(nullptr, nullptr);
  EXPECT_EQ(again, manager_);
  EXPECT_EQ(manager_->GetRefCount(), 2);
  again->Release();
  EXPECT_EQ(manager_->GetRefCount(), 1);
  EXPECT_EQ(CShaderStateManager::Current(), manager_);
  // Defaults.
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_cSpec), 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_OBJECT, SHADER_vTimer), 4), (std::vector<float>{0, 0, 3600, 0}));
  EXPECT_EQ(Entry(SHADER_BLOCK_TRANSFORM, SHADER_mL2W).count, 384);
  EXPECT_EQ(Entry(SHADER_BLOCK_OBJECT, SHADER_vCtrl).kind, SHADER_REG_KIND_EMPTY);
  EXPECT_EQ(Entry(SHADER_BLOCK_OBJECT, SHADER_mWV).kind, SHADER_REG_KIND_BUFFER);
}

TEST_F(StateManagerTest, TheSameShaderTwiceMarksNothing) {
  Make();
  const S_SHADER_REG_NAME names[] = {{"vTint", 3, SHADER_REG_FLOAT4, 0}};
  const S_SHADER_REG_NAME_NODE chain{nullptr, 0, 1, names};
  ShaderRegisterBlock* own = CreateRegisterBlock(&chain, nullptr, 0);
  ASSERT_NE(own, nullptr);
  test::TestShader shader;
  shader.ownBlock = own;
  manager_->SetCurrentShader(&shader);
  EXPECT_EQ(own->dirty, 1u);
  own->dirty = 0;
  ClearDirty();
  manager_->SetCurrentShader(&shader);
  EXPECT_EQ(own->dirty, 0u);
  for (uint32_t b = 0; b < SHADER_SYSTEM_BLOCKS; ++b) {
    EXPECT_EQ(manager_->Block(SHADER_SYSTEM_BLOCK_ID(b))->dirty, 0u) << b;
  }
  manager_->SetCurrentShader(nullptr);
  ReleaseRegisterBlock(own);
}

TEST_F(StateManagerTest, LightsComeFromTheSceneThenTheExtrasAndFillersPadTheRest) {
  Make(true);
  test::TestShader shader;
  manager_->SetCurrentShader(&shader);
  // litDir is vertex binding 4 + 7 + 3 behind transform and material.
  BindOneVertexEntry(14, 20, 24);

  const uint32_t requested[4] = {2, 0, 0, 0};
  capture_.ClearCalls();
  manager_->UploadLights(requested);
  EXPECT_EQ(manager_->UsedLightCounts()[0], 0);
  auto calls = Calls("SetVertexShaderConstantF");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("SetVertexShaderConstantF 20 2 0 1 0 0 0 1 0 0", 0), 0u) << calls[0];

  const float sceneLight[8] = {1, 0, 0, 0, 1, 1, 1, 1};
  const float extra[3 * 8] = {0, 0, 1, 0, 2, 2, 2, 2, 0, -1, 0, 0, 3, 3, 3, 3, 9, 9, 9, 9, 9, 9, 9, 9};
  scene_.lightCounts[0] = 1;
  scene_.lights[0] = sceneLight;
  manager_->SetExtraDirLights(3, extra);
  uint32_t caps[4];
  manager_->FindLightCaps(requested, caps);
  EXPECT_EQ(caps[0], 2u);
  capture_.ClearCalls();
  manager_->UploadLights(requested);
  EXPECT_EQ(manager_->UsedLightCounts()[0], 2);
  calls = Calls("SetVertexShaderConstantF");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("SetVertexShaderConstantF 20 2 1 0 0 0 0 0 1 0", 0), 0u) << calls[0];
  manager_->SetVertexPassObject(nullptr);
  manager_->SetCurrentShader(nullptr);
}

// A shader may shrink the light arrays while it draws; the defaults put
// back give the next shader every light it asks for.
TEST_F(StateManagerTest, LightArraySizesCutUploadsUntilTheDefaultsAreBack) {
  Make(true);
  test::TestShader shader;
  manager_->SetCurrentShader(&shader);
  BindOneVertexEntry(14, 20, 24);
  const uint32_t requested[4] = {3, 0, 0, 0};
  const auto rowsSent = [&] {
    capture_.ClearCalls();
    manager_->UploadLights(requested);
    const auto calls = Calls("SetVertexShaderConstantF 20");
    return calls.size() == 1 ? calls[0].substr(0, calls[0].find(' ', 28)) : std::string("none");
  };
  EXPECT_EQ(rowsSent(), "SetVertexShaderConstantF 20 3");

  // Sized for one directional and one spot light: directions of both, one
  // position, two colours, one attenuation and one cone row.
  const uint32_t capacity[4] = {1, 0, 1, 0};
  manager_->SizeLightArraysFor(capacity);
  const uint32_t sized[CShaderStateManager::kLightArrays] = {2, 1, 2, 2, 1, 1};
  for (uint32_t a = 0; a < CShaderStateManager::kLightArrays; ++a) {
    EXPECT_EQ(manager_->LightArrayRows(a), sized[a]) << a;
  }
  // A resize asks for the arrays to be built again.
  EXPECT_NE(manager_->Block(SHADER_BLOCK_LIGHTING)->dirty & (uint64_t{1} << SHADER_litDir), 0u);
  manager_->SetLightArrayRows(0, 1);
  EXPECT_EQ(rowsSent(), "SetVertexShaderConstantF 20 1");
  manager_->SetLightArrayRows(0, 1000);  // never past the default
  EXPECT_EQ(manager_->LightArrayRows(0), 24u);
  manager_->SetLightArrayRows(0, 2);
  manager_->RestoreLightArraySizes();
  for (uint32_t a = 0; a < CShaderStateManager::kLightArrays; ++a) {
    EXPECT_EQ(manager_->LightArrayRows(a), CShaderStateManager::kLightArrayDefaultRows[a]) << a;
  }
  EXPECT_EQ(rowsSent(), "SetVertexShaderConstantF 20 3");
  manager_->SetVertexPassObject(nullptr);
  manager_->SetCurrentShader(nullptr);
}

// Upload ranges send a technique's entries again though nothing changed
// them; entries its passes do not bind are left out.
TEST_F(StateManagerTest, UploadRangesResendWhatTheTechniqueReads) {
  Make(true);
  test::TestShader shader;
  manager_->SetCurrentShader(&shader);
  // 'vEye' is vertex binding 4 + 7 + 9 behind transform, material and
  // lighting.
  BindOneVertexEntry(20, 30, 1);
  const float eye[4] = {1, 2, 3, 1};
  SetCachedVec4(manager_->Block(SHADER_BLOCK_CAMERA), SHADER_vEye, eye);
  manager_->Commit();
  capture_.ClearCalls();
  manager_->Commit();
  EXPECT_TRUE(Calls("SetVertexShaderConstantF 30").empty());  // nothing changed

  uint64_t masks[SHADER_SYSTEM_BLOCKS] = {};
  masks[SHADER_BLOCK_CAMERA] = (uint64_t{1} << SHADER_vEye) | (uint64_t{1} << SHADER_vCamD);  // vCamD not bound
  manager_->AddUploadRanges(masks);
  capture_.ClearCalls();
  manager_->Commit();
  const auto calls = Calls("SetVertexShaderConstantF");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("SetVertexShaderConstantF 30 1 1 2 3 1", 0), 0u) << calls[0];
  capture_.ClearCalls();
  manager_->Commit();  // added for one commit only
  EXPECT_TRUE(Calls("SetVertexShaderConstantF").empty());
  manager_->SetVertexPassObject(nullptr);
  manager_->SetCurrentShader(nullptr);
}

TEST_F(StateManagerTest, FrameSetUpTakesCameraLightsAndAmbientFromTheScene) {
  Make();
  S_SHADER_SCENE_CAMERA camera{};
  const float eye[4] = {1, 2, 3, 1};
  std::memcpy(camera.eye, eye, 16);
  camera.nearDistance = 1;
  camera.farDistance = 101;
  for (int k = 0; k < 4; ++k) camera.worldToProjection[k * 5] = 2;
  for (int k = 0; k < 4; ++k) camera.worldToView[k * 5] = 1;
  camera.worldToView[12] = 7;  // translation: the transposed source carries it in row 0
  const float lights[2 * 8] = {};
  scene_.lightCounts[0] = 2;
  scene_.lights[0] = lights;
  scene_.ambient[0] = 0.25f;
  scene_.camera = &camera;
  manager_->SetMainLightKind(1);
  ASSERT_TRUE(manager_->SetupFrame());
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_CAMERA, SHADER_vEye), 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_CAMERA, SHADER_vCamD), 4), (std::vector<float>{0.01f, -0.01f, 100, 1}));
  EXPECT_FLOAT_EQ(Floats(Entry(SHADER_BLOCK_LIGHTING, SHADER_ambLit), 1)[0], 0.25f);
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_nDirLit), 1)[0], 1);  // the main light is apart
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_TRANSFORM, SHADER_mW2P), 1)[0], 2.0f);
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_OBJECT, SHADER_mWV), 4), (std::vector<float>{1, 0, 0, 7}));
  EXPECT_EQ(Entry(SHADER_BLOCK_LIGHT_RECORDS, SHADER_DirLit).count, 4);
  EXPECT_EQ(Entry(SHADER_BLOCK_LIGHT_RECORDS, SHADER_DirLit).dirtyCount, 4);
  // Without a main light the count is whole again.
  manager_->SetMainLightKind(0);
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_nDirLit), 1)[0], 2);
  manager_->SetScene(nullptr);
  EXPECT_FALSE(manager_->SetupFrame());
}

TEST_F(StateManagerTest, FogRegistersFollowModeVariantAndKind) {
  Make();
  struct Case {
    uint32_t mode, variant;
    int32_t kind;
    float expected[4];
  } cases[] = {
      {1, 0, 1, {-0.01f, 1.1f, 0, 0}},
      {1, 1, 1, {0.01f, -0.1f, 0, 0}},
      {4, 0, 1, {0.01f, -0.1f, 0, 0}},
      {5, 0, 1, {-0.01f, 1.1f, 0, 1}},
      {1, 0, 0, {0, 1, 0, 0}},  // fog off: the linear register passes everything
      {5, 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    S_SHADER_FOG fog{};
    fog.colour[0] = 0.5f;
    fog.colour[3] = 1.0f;
    fog.kind = c.kind;
    fog.start = 10;
    fog.end = 110;
    manager_->SetFogMode(c.mode, c.variant);
    manager_->SetFog(&fog);
    const std::vector<float> reg = Floats(Entry(SHADER_BLOCK_LIGHTING, SHADER_fog), 4);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(reg[k], c.expected[k]) << c.mode << "/" << c.variant << " " << k;
    EXPECT_FLOAT_EQ(Floats(Entry(SHADER_BLOCK_LIGHTING, SHADER_cFog), 1)[0], 0.5f);
  }
}

TEST_F(StateManagerTest, SkinningShadowFilterAndMatrixIndexSwitches) {
  Make();
  ClearDirty();
  manager_->SetSkinningKind(3);
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_OBJECT, SHADER_wmask), 8), (std::vector<float>{1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_bSkin), 3), (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_nBLoop), 1)[0], 3);
  EXPECT_EQ(Entry(SHADER_BLOCK_OBJECT, SHADER_wmask).dirtyCount, 2);
  ClearDirty();
  manager_->SetSkinningKind(3);
  EXPECT_EQ(manager_->Block(SHADER_BLOCK_OBJECT)->dirty, 0u);

  manager_->SetShadowFilter(5);
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_nSSLoop), 1)[0], 12);
  EXPECT_FLOAT_EQ(Floats(Entry(SHADER_BLOCK_OBJECT, SHADER_jitter), 4)[2], 1.0f / 32.0f);
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_bSM), 3), (std::vector<int32_t>{1, 1, 1}));
  manager_->SetShadowFilter(2);
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_bSM), 3), (std::vector<int32_t>{1, 1, 0}));
  manager_->SetShadowFilter(0);
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_bSM), 3), (std::vector<int32_t>{0, 0, 0}));

  ClearDirty();
  manager_->SetMatrixIndexFlag(true);
  EXPECT_NE(manager_->Block(SHADER_BLOCK_OBJECT)->dirty, 0u);
  ClearDirty();
  manager_->SetMatrixIndexFlag(true);
  EXPECT_EQ(manager_->Block(SHADER_BLOCK_OBJECT)->dirty, 0u);
}

TEST_F(StateManagerTest, ColourSourcesScaleMaterialColoursOnlyOnChange) {
  Make();
  const float scale[4] = {2, 2, 2, 1};
  manager_->SetColourScale(scale);
  const float colours[16] = {0.5f, 0.25f, 1, 1, 0.1f, 0.1f, 0.1f, 1, 1, 1, 1, 1, 0, 0, 0, 0};
  manager_->ApplyColourSources(0x0011, colours);
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_cDiff), 4), (std::vector<float>{1, 0.5f, 2, 1}));
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_vDiffSrc), 4), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_cSpec), 4), (std::vector<float>{0, 0, 0, 0}));
  ClearDirty();
  manager_->ApplyColourSources(0x0011, colours);
  EXPECT_EQ(manager_->Block(SHADER_BLOCK_MATERIAL)->dirty, 0u);
  // Diffuse from the vertex colour: the scale itself.
  manager_->ApplyColourSources(0x0012, colours);
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_cDiff), 4), (std::vector<float>{2, 2, 2, 1}));
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_vDiffSrc), 4), (std::vector<float>{1, 0, 1, 0}));
}

TEST_F(StateManagerTest, CommitSendsDirtyBoundRegistersOnceAndDerivesTheObjectMatrix) {
  Make(true);
  datawriters::LhsqLibrary lib;
  lib.systemMask = 1;  // 'mL2P'
  CShaderFile* file = test::ReadLibrary(datawriters::BuildLhsq(lib));
  ASSERT_NE(file, nullptr);
  test::TestShader shader;
  shader.library = file;
  manager_->SetCurrentShader(&shader);
  // Bindings: 'mW2P' (transform slot 1) at c0, 'mL2P' (first object slot,
  // behind 4 + 7 + 9 + 2 system slots) at c10.
  std::vector<S_SHADER_PASS_BINDING> bindings(24, S_SHADER_PASS_BINDING{nullptr, -1, 0});
  bindings[1] = {nullptr, MakeRegisterCode(kShaderRegSetFloat, 0), 1};
  bindings[22] = {nullptr, MakeRegisterCode(kShaderRegSetFloat, 10), 1};
  S_SHADER_PASS_OBJECT pass{nullptr, nullptr, static_cast<uint32_t>(bindings.size()), bindings.data()};
  manager_->SetVertexPassObject(&pass);
  float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  manager_->SetWorldToProjection(scale);
  // A bone row translation of 5 along x: the local-to-projection matrix
  // carries it scaled in its last row.
  manager_->BoneRows()[3] = 5;
  MarkRegisterRangeDirty(manager_->Block(SHADER_BLOCK_TRANSFORM), SHADER_mL2W, 0, 3);
  capture_.ClearCalls();
  manager_->Commit();
  const auto calls = Calls("SetVertexShaderConstantF");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("SetVertexShaderConstantF 0 4 2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1].rfind("SetVertexShaderConstantF 10 4 2 0 0 10 0 2 0 0 0 0 2 0 0 0 0 1", 0), 0u) << calls[1];
  capture_.ClearCalls();
  manager_->Commit();
  EXPECT_TRUE(Calls("SetVertexShaderConstantF").empty());
  manager_->SetVertexPassObject(nullptr);
  manager_->SetCurrentShader(nullptr);
  file->Release();
}

// A rotation moves every direction and position the light arrays carry,
// the eye standing in for a missing point light included; colours stay.
TEST_F(StateManagerTest, TransformedLightUploadRotatesDirectionsAndPositionsOnly) {
  Make(true);
  test::TestShader shader;
  manager_->SetCurrentShader(&shader);
  // 'litDir', 'litPos', 'litCol' are vertex bindings 14, 15, 16 behind
  // transform (4) and material (7) and the lighting block's first three.
  BindVertexEntries({{14, 20, 24}, {15, 50, 16}, {16, 70, 32}});
  const float directional[8] = {1, 0, 0, 0, 1, 0.5f, 0.25f, 1};
  const float point[16] = {2, 0, 0, 1, 0.5f, 0.5f, 0.5f, 1, 0, 0, 0, 0, 1, 0, 0, 0};
  S_SHADER_SCENE_CAMERA camera{};
  camera.eye[1] = 3;
  camera.eye[3] = 1;
  scene_.camera = &camera;
  scene_.lightCounts[0] = 1;
  scene_.lights[0] = directional;
  scene_.lightCounts[1] = 1;
  scene_.lights[1] = point;
  const uint32_t requested[4] = {1, 2, 0, 0};
  // A quarter turn about z, rows applied to row vectors: x goes to y, y to -x.
  const float quarterTurn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  struct Case {
    const float* rotation;
    const char* direction;
    const char* positions;
  } cases[] = {
      {nullptr, "SetVertexShaderConstantF 20 1 1 0 0 0", "SetVertexShaderConstantF 50 2 2 0 0 1 0 3 0 1"},
      {quarterTurn, "SetVertexShaderConstantF 20 1 0 1 0 0", "SetVertexShaderConstantF 50 2 0 2 0 1 -3 0 0 1"},
  };
  for (const Case& c : cases) {
    capture_.ClearCalls();
    if (c.rotation == nullptr) {
      manager_->UploadLights(requested);
    } else {
      manager_->UploadLightsTransformed(requested, c.rotation);
    }
    const auto direction = Calls("SetVertexShaderConstantF 20");
    const auto positions = Calls("SetVertexShaderConstantF 50");
    const auto colours = Calls("SetVertexShaderConstantF 70");
    ASSERT_EQ(direction.size(), 1u);
    ASSERT_EQ(positions.size(), 1u);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(direction[0].rfind(c.direction, 0), 0u) << direction[0];
    EXPECT_EQ(positions[0].rfind(c.positions, 0), 0u) << positions[0];
    EXPECT_EQ(colours[0].rfind("SetVertexShaderConstantF 70 3 1 0.5 0.25 1 0.5 0.5 0.5 1 0 0 0 0", 0), 0u)
        << colours[0];
  }
  EXPECT_EQ(manager_->UsedLightCounts()[1], 1);
  manager_->SetVertexPassObject(nullptr);
  manager_->SetCurrentShader(nullptr);
}

TEST_F(StateManagerTest, ScatteringRowsComeFromFogSunAndSky) {
  Make();
  // Sun colour in the directional light's second row; the sky is the
  // ambient plus the hemisphere lights' colours.
  const float directional[8] = {0, -1, 0, 0, 1, 2, 0.5f, 1};
  const float hemisphere[12] = {0, 1, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0};
  scene_.lightCounts[0] = 1;
  scene_.lights[0] = directional;
  scene_.lightCounts[3] = 1;
  scene_.lights[3] = hemisphere;
  const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  std::memcpy(scene_.ambient, ambient, 16);
  S_SHADER_FOG fog{};
  fog.colour[3] = 0.75f;
  fog.kind = 1;
  fog.start = 10;
  fog.end = 110;
  fog.skyScale = 2;
  fog.sunIntensity = 4;
  fog.g = 0.5f;
  for (int c = 0; c < 3; ++c) fog.rayleigh[c] = fog.mie[c] = 0.5f;
  // Mode 4 leaves the rows to the next commit.
  manager_->SetFogMode(4, 0);
  manager_->SetFog(&fog);
  manager_->Commit();
  const S_SHADER_REG_ENTRY& scat = Entry(SHADER_BLOCK_OBJECT, SHADER_Scat);
  const std::vector<float> rows = Floats(scat, 16);
  const float inScatterR = 0.119366207f;  // 4 x 0.5 x 3 / (16 pi) a unit of sun
  const float inScatterM = 0.0397887358f;  // 4 x 0.5 x 0.25 / (4 pi)
  const float expected[16] = {-1.44269504f, -1.44269504f, -1.44269504f, 0.75f,
                              1.2f, 1.4f, 1.6f, 1.8f,
                              inScatterR, 2 * inScatterR, 0.5f * inScatterR, -1,
                              inScatterM, 2 * inScatterM, 0.5f * inScatterM, 1.25f};
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(rows[k], expected[k], 1e-6f) << k;
  // Done once: a second commit leaves the rows alone.
  scene_.ambient[0] = 5;
  manager_->Commit();
  EXPECT_FLOAT_EQ(Floats(scat, 16)[4], 1.2f);

  // Without extinction the in-scattering rows vanish rather than divide by
  // zero; without a directional light there is no sun.
  for (int c = 0; c < 3; ++c) fog.rayleigh[c] = fog.mie[c] = 0.0f;
  manager_->SetFog(&fog);
  manager_->SetScattering();
  const std::vector<float> clear = Floats(scat, 16);
  for (int k : {0, 1, 2, 8, 9, 10, 12, 13, 14}) EXPECT_EQ(clear[k], 0.0f) << k;
  scene_.lightCounts[0] = 0;
  for (int c = 0; c < 3; ++c) fog.rayleigh[c] = fog.mie[c] = 0.5f;
  manager_->SetFog(&fog);
  manager_->SetScattering();
  const std::vector<float> dark = Floats(scat, 16);
  for (int k : {8, 9, 10, 12, 13, 14}) EXPECT_EQ(dark[k], 0.0f) << k;
}

TEST_F(StateManagerTest, ShadowPlaneFadesAlongTheViewAxisInViewSpace) {
  Make();
  S_SHADER_SCENE_CAMERA camera{};
  camera.eye[2] = 10;
  camera.eye[3] = 1;
  for (int k = 0; k < 4; ++k) camera.worldToView[k * 5] = 1;
  camera.worldToView[14] = -10;  // the eye at the origin of view space
  scene_.camera = &camera;
  const auto plane = [&] { return Floats(Entry(SHADER_BLOCK_OBJECT, SHADER_sdplane), 4); };
  struct Case {
    float nearDistance, farDistance;
    bool withShadow;
    float expected[4];
  } cases[] = {
      // World plane (0, 0, -1, 10 - 25) / 20, moved by the eye's 10 along z.
      {5, 25, true, {0, 0, -0.05f, -1.25f}},
      {25, 25, true, {0, 0, 0, 1}},  // empty range
      {30, 25, true, {0, 0, 0, 1}},
      {5, 25, false, {0, 0, 0, 1}},  // nothing casts shadows
  };
  for (const Case& c : cases) {
    FadeRangeShadow shadow(c.nearDistance, c.farDistance);
    scene_.shadow = c.withShadow ? &shadow : nullptr;
    manager_->SetShadowPlane();
    const std::vector<float> p = plane();
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(p[k], c.expected[k]) << c.nearDistance << " " << k;
  }

  // A turned camera: the view-space plane meets view-space points as the
  // world plane meets the same points in the world. The view axis is world
  // x here, the eye at x = 4.
  const float view[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, -4, 1};
  std::memcpy(camera.worldToView, view, 64);
  camera.eye[0] = 4, camera.eye[1] = 0, camera.eye[2] = 0;
  FadeRangeShadow shadow(10, 50);
  scene_.shadow = &shadow;
  manager_->SetShadowPlane();
  const std::vector<float> p = plane();
  const float world[4] = {-1.0f / 40, 0, 0, (4.0f - 50.0f) / 40};
  for (const float x : {-8.0f, 0.0f, 30.0f}) {
    const float point[4] = {x, 2, -3, 1};
    float inView[4];
    for (int j = 0; j < 4; ++j) {
      inView[j] = point[0] * view[j] + point[1] * view[4 + j] + point[2] * view[8 + j] + point[3] * view[12 + j];
    }
    const float a = p[0] * inView[0] + p[1] * inView[1] + p[2] * inView[2] + p[3] * inView[3];
    const float b = world[0] * point[0] + world[3];
    EXPECT_NEAR(a, b, 1e-5f) << x;
  }

  // Without a camera there is nothing to place the plane in.
  const S_SHADER_REG_ENTRY before = Entry(SHADER_BLOCK_OBJECT, SHADER_sdplane);
  scene_.camera = nullptr;
  ClearDirty();
  manager_->SetShadowPlane();
  EXPECT_EQ(manager_->Block(SHADER_BLOCK_OBJECT)->dirty, 0u);
  EXPECT_EQ(std::memcmp(before.value, Entry(SHADER_BLOCK_OBJECT, SHADER_sdplane).value, 16), 0);
}

// The scale multiplies the material colours 'cDiff' and 'cAmb' were built
// from, not what they became: a second scale replaces the first.
TEST_F(StateManagerTest, ColourScaleRescalesTheMaterialColoursItWasBuiltFrom) {
  Make();
  ShaderRegisterBlock* material = manager_->Block(SHADER_BLOCK_MATERIAL);
  const float one[4] = {1, 1, 1, 1};
  ClearDirty();
  SetShaderColourScale(manager_, one);  // the initial scale
  EXPECT_EQ(material->dirty, 0u);
  const float colours[16] = {0.5f, 0.25f, 1, 1, 0.1f, 0.2f, 0.4f, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  manager_->ApplyColourSources(0x0011, colours);
  struct Step {
    uint32_t word;
    float scale[4];
    float diffuse[4], ambient[4];
  } steps[] = {
      {0x0011, {2, 2, 2, 1}, {1, 0.5f, 2, 1}, {0.2f, 0.4f, 0.8f, 1}},
      {0x0011, {4, 4, 4, 0.5f}, {2, 1, 4, 0.5f}, {0.4f, 0.8f, 1.6f, 0.5f}},
      // Vertex colours as both sources: the registers carry the scale alone.
      {0x0022, {3, 3, 3, 1}, {3, 3, 3, 1}, {3, 3, 3, 1}},
  };
  for (const Step& s : steps) {
    manager_->ApplyColourSources(s.word, colours);
    ClearDirty();
    SetShaderColourScale(manager_, s.scale);
    EXPECT_EQ(material->dirty, 0x3u) << s.scale[0];
    EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_cDiff), 4),
              std::vector<float>(s.diffuse, s.diffuse + 4)) << s.scale[0];
    EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_cAmb), 4),
              std::vector<float>(s.ambient, s.ambient + 4)) << s.scale[0];
    ClearDirty();
    SetShaderColourScale(manager_, s.scale);
    EXPECT_EQ(material->dirty, 0u) << s.scale[0];
  }
  // Back to material colours under the last scale.
  manager_->ApplyColourSources(0x0011, colours);
  EXPECT_EQ(Floats(Entry(SHADER_BLOCK_MATERIAL, SHADER_cDiff), 4), (std::vector<float>{1.5f, 0.75f, 3, 1}));
  SetShaderColourScale(nullptr, one);
}

// A new filter kind restarts the sample loop count before the kind's own
// registers are written; the same kind writes nothing.
TEST_F(StateManagerTest, ShadowFilterKindWritesTheLoopCountThenTheFilter) {
  Make();
  ShaderRegisterBlock* object = manager_->Block(SHADER_BLOCK_OBJECT);
  ClearDirty();
  SetStateSlot23(manager_, 0);
  EXPECT_EQ(object->dirty, 0u);
  struct Case {
    uint32_t kind;
    int32_t loops;
    std::vector<int32_t> bsm;
  } cases[] = {
      {2, 32, {1, 1, 0}},
      {5, 12, {1, 1, 1}},  // bit 2: the filter sets its own count
      {8, 32, {1, 1, 1}},
      {0, 32, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ClearDirty();
    SetStateSlot23(manager_, c.kind);
    EXPECT_EQ(manager_->ShadowFilterKind(), c.kind);
    EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_nSSLoop), 1)[0], c.loops) << c.kind;
    EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_bSM), 3), c.bsm) << c.kind;
    ClearDirty();
    SetStateSlot23(manager_, c.kind);
    EXPECT_EQ(object->dirty, 0u) << c.kind;
  }
  SetStateSlot23(nullptr, 3);
}

TEST_F(StateManagerTest, ShaderStateAndPaletteGoToTheManagersBlocks) {
  Make();
  test::TestShader shader;
  shader.SetCachedState(SHADER_nSFilter, 3);  // no manager: nothing
  shader.manager = manager_;
  ClearDirty();
  shader.SetCachedState(SHADER_nSFilter, 3);
  EXPECT_EQ(manager_->Block(SHADER_BLOCK_OBJECT)->dirty, uint64_t{1} << SHADER_nSFilter);
  EXPECT_EQ(Ints(Entry(SHADER_BLOCK_OBJECT, SHADER_nSFilter), 1)[0], 3);
  ClearDirty();
  shader.SetCachedState(SHADER_nSFilter, 3);
  EXPECT_EQ(manager_->Block(SHADER_BLOCK_OBJECT)->dirty, 0u);

  // The palette: the manager's 128 bone slots, three rows a bone marked.
  ShaderRegisterBlock* transform = manager_->Block(SHADER_BLOCK_TRANSFORM);
  float elsewhere[12] = {};
  BindRegisterBufferAlt(SHADER_mL2W, transform, elsewhere, sizeof elsewhere);
  ClearDirty();
  CommitShaderPaletteRegisters(&shader, 5);
  const S_SHADER_REG_ENTRY& palette = Entry(SHADER_BLOCK_TRANSFORM, SHADER_mL2W);
  EXPECT_EQ(palette.data, manager_->BoneRows());
  EXPECT_EQ(palette.count, 384);
  EXPECT_EQ(palette.dirtyFirst, 0);
  EXPECT_EQ(palette.dirtyCount, 15);
  EXPECT_EQ(transform->dirty, 1u);
  CommitShaderPaletteRegisters(&shader, 1000);  // never past the 128 bones
  EXPECT_EQ(palette.dirtyCount, 384);
  CommitShaderPaletteRegisters(nullptr, 5);
}

}  // namespace
}  // namespace hxgl
