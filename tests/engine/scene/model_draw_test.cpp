// Drawing named meshes: which uploads consecutive parts and sets skip, the
// palette cursor and computed palettes, instanced passes, cloth meshes and
// the parameter kinds.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/motion_blur_shader.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/model_draw.h"
#include "engine/scene/model_instance_context.h"
#include "engine/scene/model_object.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace hxgl::test {
namespace {

// Records the option matches, commits (with whether a material arrived
// since the last one) and class-hook parameters a draw makes.
class DrawTraceShader final : public CShader {
 public:
  DrawTraceShader() {
    // Groups 2 and 3 present with several entries, so every change asks
    // for a match.
    optionPresence = (3u << 4) | (3u << 6);
    // A new shader starts with the material flag set; only uploads count.
    stateFlags &= ~SHADER_FLAG_MATERIAL_CHANGED;
  }
  ~DrawTraceShader() override {
    manager = nullptr;
    ownBlock = nullptr;
  }
  void Destroy() override {}
  int32_t MatchOption2(const S_SHADER_OPTION2* req, bool*) override {
    skinning.push_back(*req);
    return 0;
  }
  int32_t MatchOption3(const S_SHADER_OPTION3* req, bool*) override {
    colourWords.push_back(req->word);
    return 0;
  }
  void CommitChanges() override {
    materialAtCommit.push_back((stateFlags & SHADER_FLAG_MATERIAL_CHANGED) != 0);
    stateFlags &= ~SHADER_FLAG_MATERIAL_CHANGED;
  }
  bool ClassHook(void* handle, void* values, void* name) override {
    hooks.push_back({reinterpret_cast<uintptr_t>(handle), values, static_cast<const char*>(name)});
    return true;
  }

  struct Hook {
    uintptr_t handle;
    void* values;
    const char* name;
  };
  std::vector<S_SHADER_OPTION2> skinning;
  std::vector<uint32_t> colourWords;
  std::vector<bool> materialAtCommit;
  std::vector<Hook> hooks;
};

// A motion-blur shader whose own block is wired by hand and whose commit
// does nothing.
class DrawBlurShader final : public CMotionBlurShader {
 public:
  DrawBlurShader() { ownBlock = CreateRegisterBlock(ParameterNames(), nullptr, 0); }
  ~DrawBlurShader() override {
    ReleaseRegisterBlock(ownBlock);
    ownBlock = nullptr;
    manager = nullptr;
  }
  void Destroy() override {}
  void CommitChanges() override {}
};

// The sample model (one mesh "body" of two parts sharing palette 0, state
// record 0 and material 0) on an object with root (100, 0, 0), bone 0 at
// (1, 2, 3) and bone 1 at (4, 0, 0).
class ModelDrawTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    manager_ = CShaderStateManager::GetOrCreate(device_, nullptr);
    ASSERT_NE(manager_, nullptr);
    shader_.manager = manager_;
    datawriters::M1gFile file = datawriters::FullM1g();
    file.geometry->stateRecords[0][7] = 0x1;
    file.geometry->groups[0].meshes[0].clothRef = kClothRefVerletFirst;  // the "VNUN" block, word 1 = 1
    model_ = Load(file);
    ASSERT_NE(model_, nullptr);
    bones_ = {TestTranslation(100, 0, 0), TestTranslation(1, 2, 3), TestTranslation(4, 0, 0)};
    object_.SetModelData(model_);
    object_.SetBoneMatrices(bones_.data(), 2);
    state_.boneMatrices[0] = object_.GetBoneMatrices();
    state_.paletteRows = 3;
    set_.mesh = model_->meshGroups->groups[0].meshes;
    set_.object = &object_;
    set_.drawState = &state_;
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    capture_.ClearCalls();
  }
  void TearDown() override {
    device_->EndScene();
    device_->ReleaseBoundObjects();
    object_.ReleaseResources();
    if (model_ != nullptr) model_->Release();
    if (manager_ != nullptr) manager_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }
  CModelData* Load(const datawriters::M1gFile& file) { return LoadTestModel(file, device_, &allocator_); }
  S_SHADER_REG_ENTRY* BoneEntry() { return manager_->Block(SHADER_BLOCK_TRANSFORM)->Entry(SHADER_mL2W); }

  TestAllocator allocator_;
  CShaderStateManager* manager_ = nullptr;
  DrawTraceShader shader_;
  CModelData* model_ = nullptr;
  std::vector<S_MATRIX44> bones_;
  CModelObject object_;
  S_SG_PRIMSET_DRAW_STATE state_{};
  S_SG_PRIMSET set_{};
};

TEST_F(ModelDrawTest, ConsecutivePartsUploadSharedStateOnce) {
  std::vector<float> palette(2 * 12 * 2, 0.0f);
  state_.paletteBuffer = palette.data();
  DrawModelMeshes(&set_, device_, &shader_);

  // Options are matched for every part; palette, state record and material
  // go up once for the two parts, and the cursor stays at the shared
  // palette.
  ASSERT_EQ(shader_.skinning.size(), 2u);
  EXPECT_EQ(shader_.skinning[0].influences, 2u);
  EXPECT_EQ(shader_.skinning[0].flags, 32u);
  EXPECT_EQ(shader_.colourWords, (std::vector<uint32_t>{1u}));
  EXPECT_EQ(shader_.materialAtCommit, (std::vector<bool>{true, false}));
  EXPECT_EQ(BoneEntry()->data, palette.data());
  EXPECT_EQ(BoneEntry()->dirtyCount, 6u);
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
  EXPECT_EQ(set_.lastShader, &shader_);

  // A second set with the same draw state, palette and shader repeats
  // nothing; a new shader takes the palette, state record and material
  // again.
  BoneEntry()->dirtyCount = 0;
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(BoneEntry()->dirtyCount, 0u);
  EXPECT_EQ(shader_.colourWords.size(), 1u);
  DrawTraceShader other;
  other.manager = manager_;
  DrawModelMeshes(&set_, device_, &other);
  EXPECT_EQ(BoneEntry()->dirtyCount, 6u);
  EXPECT_EQ(other.colourWords, (std::vector<uint32_t>{1u}));
  EXPECT_EQ(other.materialAtCommit, (std::vector<bool>{true, false}));

  // Skinning codes: dual quaternions of three and of six rows.
  state_.skinningMode = SKINNING_MODE_DUAL_QUATERNIONS;
  DrawModelMeshes(&set_, device_, &shader_);
  state_.paletteRows = 6;
  DrawModelMeshes(&set_, device_, &shader_);
  ASSERT_EQ(shader_.skinning.size(), 8u);
  EXPECT_EQ(shader_.skinning[4].flags, 96u);
  EXPECT_EQ(shader_.skinning[6].flags, 160u);

  // A shader taking two-part palettes binds twice the rows.
  shader_.group2[0] = 0x80;
  set_.lastShader = nullptr;
  BoneEntry()->dirtyCount = 0;
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(BoneEntry()->dirtyCount, 12u);
}

// A skinned draw after SetSkinMatrices keeps the uploaded bone rows: the
// parts' skinning options are matched, their palette is not bound again.
TEST_F(ModelDrawTest, SkinnedDrawsKeepThePaletteTheCallerUploaded) {
  std::vector<float> palette(2 * 12 * 2, 0.0f);
  state_.paletteBuffer = palette.data();
  float matrices[32] = {};
  for (int i = 0; i < 32; ++i) matrices[i] = static_cast<float>(i);
  ASSERT_TRUE(shader_.SetSkinMatrices(2, matrices));
  EXPECT_EQ(BoneEntry()->data, manager_->BoneRows());
  EXPECT_EQ(manager_->BoneRows()[1], 4.0f);  // row 0 holds the first column
  EXPECT_EQ(manager_->BoneRows()[12], 16.0f);
  DrawSkinnedModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(shader_.skinning.size(), 2u);
  EXPECT_EQ(BoneEntry()->data, manager_->BoneRows());
  EXPECT_EQ(manager_->BoneRows()[12], 16.0f);
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
  // The plain draw binds the draw state's palette instead.
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(BoneEntry()->data, palette.data());
  EXPECT_FALSE(shader_.SetSkinMatrices(1, nullptr));

  // After a skinned draw of the same record, shader and palette, the
  // plain draw still binds its palette: the bone rows hold the caller's.
  ASSERT_TRUE(shader_.SetSkinMatrices(2, matrices));
  DrawSkinnedModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(set_.lastPalette, nullptr);
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(BoneEntry()->data, palette.data());
}

TEST_F(ModelDrawTest, MotionBlurShadersTakeThePreviousPalette) {
  std::vector<float> palette(4 * 12, 0.0f);
  state_.paletteBuffer = palette.data();
  state_.entriesPerFrame = 2;
  DrawBlurShader blur;
  ASSERT_NE(blur.ownBlock, nullptr);
  blur.manager = manager_;
  struct Case {
    uint8_t motionBlur;
    uint8_t previous;
    const float* expected;
  };
  const Case cases[] = {
      {0, 1, nullptr},
      {1, 0, palette.data()},
      {1, 1, palette.data() + 2 * 12},
  };
  for (const Case& c : cases) {
    BindRegisterBuffer(0, blur.ownBlock, nullptr, 0);
    state_.motionBlur = c.motionBlur;
    state_.previousPalette = c.previous;
    set_.lastShader = nullptr;
    DrawModelMeshes(&set_, device_, &blur);
    EXPECT_EQ(blur.ownBlock->Entry(0)->data, c.expected) << int{c.motionBlur} << int{c.previous};
    EXPECT_EQ(BoneEntry()->data, palette.data());
  }
  // Other shaders ignore the flag.
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(BoneEntry()->data, palette.data());
}

TEST_F(ModelDrawTest, PalettesAreComputedFromBoneMatricesWithoutABuffer) {
  DrawModelMeshes(&set_, device_, &shader_);
  // Entry 0 {bind 0, node 0, node 0}: bone 0's world matrix; entry 1
  // {bind 1, node 1, node 1}: bone 1's. Rows are the transposed columns.
  const float* rows = manager_->BoneRows();
  EXPECT_EQ(BoneEntry()->data, rows);
  EXPECT_EQ(std::vector<float>(rows, rows + 12),
            (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}));
  EXPECT_EQ(rows[12 + 3], 4.0f);

  // Distinct nodes: bind matrix 1 (translation (0, -1, 0)) times node 1's
  // world matrix; a node past the bones reads the root matrix.
  S_BONE_PALETTE_ENTRY* entries = model_->palettes->Get(0)->entries;
  entries[0] = {1, 0, 1};
  entries[1] = {1, 0, 7};
  set_.lastShader = nullptr;
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(std::vector<float>(rows, rows + 12),
            (std::vector<float>{1, 0, 0, 4, 0, 1, 0, -1, 0, 0, 1, 0}));
  EXPECT_EQ(rows[12 + 3], 100.0f);
  EXPECT_EQ(rows[12 + 7], -1.0f);
}

TEST_F(ModelDrawTest, InstancedPassesAndClothMeshes) {
  // An empty pass of an instanced set draws nothing.
  state_.ranges[0] = {3, 0};
  set_.pass = 1;
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_TRUE(Calls("Draw").empty());
  EXPECT_TRUE(shader_.skinning.empty());
  set_.pass = 0;
  state_.ranges[0] = {0, 0};

  // The cloth form passes the cloth block's word 1 as the second value; a
  // reference naming no block draws nothing.
  DrawClothModelMeshes(&set_, device_, &shader_);
  ASSERT_EQ(shader_.skinning.size(), 2u);
  EXPECT_EQ(shader_.skinning[0].streams, 1u);
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
  model_->meshGroups->groups[0].meshes[0].clothRef = kClothRefVerletFirst + 5;
  DrawClothModelMeshes(&set_, device_, &shader_);
  model_->meshGroups->groups[0].meshes[0].clothRef = kClothRefFromBase;  // no parent
  DrawClothModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(shader_.skinning.size(), 2u);
}

TEST_F(ModelDrawTest, BaseStateRecordsComeFromTheParentModel) {
  for (uint32_t p = 0; p < 2; ++p) model_->meshParts->Get(p)->words[MESH_PART_FLAGS] = 0;
  // Without a parent there is no base record to match.
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_TRUE(shader_.colourWords.empty());
  EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);

  datawriters::M1gFile baseFile = datawriters::SampleM1g();
  baseFile.geometry->stateRecords[0][7] = 0x10;
  CModelData* baseModel = Load(baseFile);
  ASSERT_NE(baseModel, nullptr);
  CModelObject parent;
  parent.SetModelData(baseModel);
  object_.SetParent(&parent);
  set_.lastShader = nullptr;
  DrawModelMeshes(&set_, device_, &shader_);
  EXPECT_EQ(shader_.colourWords, (std::vector<uint32_t>{0x10u}));
  object_.SetParent(nullptr);
  parent.ReleaseResources();
  baseModel->Release();
}

TEST_F(ModelDrawTest, ParametersFollowTheirBindingKind) {
  const S_SHADER_REG_NAME names[] = {{"vTint", 1, SHADER_REG_FLOAT4, 0}};
  const S_SHADER_REG_NAME_NODE chain{nullptr, 0, 1, names};
  ShaderRegisterBlock* block = CreateRegisterBlock(&chain, nullptr, 0);
  ASSERT_NE(block, nullptr);
  shader_.ownBlock = block;
  float own[4] = {1, 2, 3, 4};
  const float overrides[4] = {5, 6, 7, 8};
  char tint[] = "vTint";
  char hook[] = "fHook";
  const uint32_t float4 = 1u << 16 | SHADER_REG_FLOAT4;
  S_MODEL_SHADER_PARAM params[] = {
      {16, 6, 0xFFFFu << 16 | MODEL_PARAM_CONSTANTS, float4, tint, reinterpret_cast<uint8_t*>(own)},
      {16, 6, 3u << 16 | MODEL_PARAM_SHADER_SPECIFIC, float4, hook, reinterpret_cast<uint8_t*>(own)},
      {16, 6, 0u << 16 | 7u, float4, hook, reinterpret_cast<uint8_t*>(own)},
  };
  const S_MODEL_PARAM_SET set{3, params};
  ApplyShaderParameters(&set_, &shader_, &set);
  // The unbound handle and the unknown kind leave the block alone.
  EXPECT_EQ(block->dirty, 0u);
  ASSERT_EQ(shader_.hooks.size(), 1u);
  EXPECT_EQ(shader_.hooks[0].handle, 3u);
  EXPECT_EQ(shader_.hooks[0].values, own);
  EXPECT_STREQ(shader_.hooks[0].name, "fHook");

  struct Case {
    uint16_t kind;
    const float* overrides;
    float expected;
  };
  const Case cases[] = {
      {MODEL_PARAM_CONSTANTS, overrides, 1},
      {MODEL_PARAM_OVERRIDABLE, nullptr, 1},
      {MODEL_PARAM_OVERRIDABLE, overrides, 5},
  };
  for (const Case& c : cases) {
    std::memset(block->Entry(0)->value, 0, 16);
    state_.overrides = c.overrides;
    S_MODEL_SHADER_PARAM one = {16, 6, 0u << 16 | c.kind, float4, tint, reinterpret_cast<uint8_t*>(own)};
    const S_MODEL_PARAM_SET single{1, &one};
    ApplyShaderParameters(&set_, &shader_, &single);
    float stored[4];
    std::memcpy(stored, block->Entry(0)->value, 16);
    EXPECT_EQ(stored[0], c.expected) << c.kind;
  }
  shader_.ownBlock = nullptr;
  ReleaseRegisterBlock(block);
}

}  // namespace
}  // namespace hxgl::test
