#include "engine/gfx/shader_state_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/math/matrix44.h"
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

// A row-vector world matrix goes in as three rows, each a column of it,
// and marks exactly those three rows dirty.
TEST_F(StateManagerTest, LocalToWorldIsWrittenAsThreeColumnRows) {
  Make();
  ClearDirty();
  S_MATRIX44 world = {};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) world.m[r][c] = static_cast<float>(10 * r + c);
  }
  manager_->SetLocalToWorld(world);
  const std::vector<float> rows(manager_->BoneRows(), manager_->BoneRows() + 12);
  EXPECT_EQ(rows, (std::vector<float>{0, 10, 20, 30, 1, 11, 21, 31, 2, 12, 22, 32}));
  const S_SHADER_REG_ENTRY& e = Entry(SHADER_BLOCK_TRANSFORM, SHADER_mL2W);
  EXPECT_EQ(e.dirtyFirst, 0);
  EXPECT_EQ(e.dirtyCount, 3);
  EXPECT_NE(manager_->Block(SHADER_BLOCK_TRANSFORM)->dirty & (uint64_t{1} << SHADER_mL2W), 0u);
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

}  // namespace
}  // namespace hxgl
