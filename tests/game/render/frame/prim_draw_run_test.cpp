// The shader-grouped draw runs on a recording device: the shader calls of
// groups and passes as a call trace, the cull mode per entry and around a
// run, the per-entry state handed to the shader state manager, and the
// skinning palettes a skinned draw uploads.

#include "game/render/frame/prim_draw_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/model_object.h"
#include "engine/scene/scene.h"
#include "pf/gfx.h"
#include "pf/wnd.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/engine/scene/model_test_support.h"
#include "game/render/frame/render_frame_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

std::vector<std::string>* gPrimRunTrace = nullptr;

void TraceRun(const std::string& line) {
  if (gPrimRunTrace != nullptr) gPrimRunTrace->push_back(line);
}

// A shader whose slots 10-15 only write the trace; begin and pass results
// and the pass count are set by the test.
class RunTraceShader final : public hxgl::CShader {
 public:
  explicit RunTraceShader(std::string shaderName) : name_(std::move(shaderName)) {}
  ~RunTraceShader() override { manager = nullptr; }
  void Destroy() override {}
  bool ApplyRenderStates() override {
    TraceRun(name_ + ".apply");
    // Like the engine's shaders: applying makes it the manager's current.
    if (manager != nullptr) manager->SetCurrentShader(this);
    return applies;
  }
  void ReleaseRenderStates() override { TraceRun(name_ + ".release"); }
  uint32_t Begin() override {
    TraceRun(name_ + ".passes");
    return passes;
  }
  void End() override { TraceRun(name_ + ".end"); }
  bool BeginPass(int32_t pass) override {
    TraceRun(name_ + ".begin" + std::to_string(pass));
    return pass != failingPass;
  }
  void EndPass() override { TraceRun(name_ + ".endpass"); }

  bool applies = true;
  uint32_t passes = 1;
  int32_t failingPass = -1;

 private:
  std::string name_;
};

const PrimSetEntry* gRunEntriesBase = nullptr;
uint32_t gRunCullAtDraw = 0;
hxgl::CDX9GraphicsDevice* gRunDevice = nullptr;

// The per-entry draw of the tests: the entry's number, the cull mode it
// draws with, and the recording of the entry in the draw state.
void TraceDraw(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice*,
               hxgl::CShader*) {
  RecordPrimEntry(entry, drawState);
  if (gRunDevice != nullptr) gRunCullAtDraw = gRunDevice->GetCachedCullMode();
  TraceRun("draw" + std::to_string(entry - gRunEntriesBase));
}

// The work words each draw finds, then leaves set as a mesh draw would.
struct SeenWorkWords {
  const void* lastDrawState;
  const void* lastPalette;
  const void* lastStateRecord;
  const void* lastMaterial;
  const void* lastTextureSet;
  const void* lastShader;
  uint32_t lastTextureOffset;
};
std::vector<SeenWorkWords>* gSeenWorkWords = nullptr;
hxgl::S_MODEL_BONE_PALETTE gWorkPalette{};
hxgl::S_MODEL_RECORD64 gWorkRecord{};
hxgl::S_MODEL_MATERIAL gWorkMaterial{};

void WorkWordsDraw(const PrimSetEntry* entry, hxgl::S_SG_PRIMSET* drawState, hxgl::CDX9GraphicsDevice* device,
                   hxgl::CShader* shader) {
  const hxgl::S_SG_PRIMSET& d = *drawState;
  if (gSeenWorkWords != nullptr) {
    gSeenWorkWords->push_back({d.lastDrawState, d.lastPalette, d.lastStateRecord, d.lastMaterial, d.lastTextureSet,
                               d.lastShader, d.lastTextureOffset});
  }
  TraceDraw(entry, drawState, device, shader);
  drawState->lastDrawState = drawState->drawState;
  drawState->lastPalette = &gWorkPalette;
  drawState->lastStateRecord = &gWorkRecord;
  drawState->lastMaterial = &gWorkMaterial;
  drawState->lastTextureSet = reinterpret_cast<const hxgl::CDX9TexContext*>(&gWorkRecord);
  drawState->lastShader = shader;
  drawState->lastTextureOffset = 7;
}

// One palette of two matrices translating x by 9 and 8.
struct PaletteBankRows {
  float matrices[32] = {};
  SkinPaletteEntry entries[1];
  PaletteBankRows() {
    for (int k = 0; k < 2; ++k) {
      for (int d = 0; d < 4; ++d) matrices[16 * k + 5 * d] = 1.0f;
      matrices[16 * k + 12] = static_cast<float>(9 - k);
    }
    entries[0] = SkinPaletteEntry{matrices, 2};
  }
};

class PrimDrawRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("PrimDrawRunTest", 320, 240);
    ASSERT_NE(device_, nullptr);
    scene_ = hxgl::CScene::Create(nullptr, device_);
    ASSERT_NE(scene_, nullptr);
    manager_ = hxgl::CShaderStateManager::GetOrCreate(device_, nullptr);
    ASSERT_NE(manager_, nullptr);
    scene_->manager = manager_;
    // The shaders are the test's: the scene's rows hold them without
    // references and are emptied before the scene goes.
    scene_->nodeObjects[1] = &a_;
    scene_->nodeObjects[2] = &b_;
    scene_->nodeObjects[5] = &c_;
    for (RunTraceShader* shader : {&a_, &b_, &c_}) shader->manager = manager_;
    device_->SetCullMode(kCullClockwise);
    gPrimRunTrace = &trace_;
    gRunDevice = device_;
  }
  void TearDown() override {
    gPrimRunTrace = nullptr;
    gRunDevice = nullptr;
    if (scene_ != nullptr) {
      for (hxgl::CShader*& shader : scene_->nodeObjects) shader = nullptr;
      scene_->currentShader = nullptr;
      scene_->manager = nullptr;
      scene_->Release();
    }
    if (manager_ != nullptr) {
      manager_->SetCurrentShader(nullptr);
      manager_->Release();
    }
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }

  // Entries over records whose shader base picks the shader: 1 a, 2 b,
  // 5 c, 0 none; -1 a null record.
  void Entries(const std::vector<int>& bases) {
    records_.assign(bases.size(), PrimDrawRecord{});
    entries_.clear();
    for (size_t i = 0; i < bases.size(); ++i) {
      records_[i].shaderBase = static_cast<uint16_t>(bases[i] < 0 ? 0 : bases[i]);
      entries_.push_back(PrimSetEntry{&mesh_, bases[i] < 0 ? nullptr : &records_[i]});
    }
    gRunEntriesBase = entries_.data();
  }
  void Run(uint32_t pass = 0) {
    hxgl::S_SG_PRIMSET drawState{};
    drawState.pass = pass;
    CSceneCoordinatorTemplate::DrawRun(scene_, entries_.data(), static_cast<uint32_t>(entries_.size()), &drawState,
                                       &TraceDraw);
  }

  static constexpr uint32_t kCullNone = 1;
  static constexpr uint32_t kCullClockwise = 2;
  static constexpr uint32_t kCullCounterClockwise = 3;

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  hxgl::CScene* scene_ = nullptr;
  hxgl::CShaderStateManager* manager_ = nullptr;
  RunTraceShader a_{"a"};
  RunTraceShader b_{"b"};
  RunTraceShader c_{"c"};
  PrimMesh mesh_;
  std::vector<PrimDrawRecord> records_;
  std::vector<PrimSetEntry> entries_;
  std::vector<std::string> trace_;
};

using Trace = std::vector<std::string>;

TEST_F(PrimDrawRunTest, EntriesWithoutRecordsCallNoShaderAndLeaveTheCullMode) {
  Entries({-1, -1, -1});
  capture_.ClearCalls();
  Run();
  EXPECT_TRUE(trace_.empty());
  EXPECT_TRUE(capture_.Calls("SetRenderState 22").empty());
  EXPECT_EQ(device_->GetCachedCullMode(), kCullClockwise);
  EXPECT_EQ(scene_->currentShader, nullptr);
}

TEST_F(PrimDrawRunTest, GroupsBeginTheirShaderOnceAndTheNextRunKeepsIt) {
  // Null records inside a group neither split it nor draw; a null shader's
  // group (base 0) is passed over without a call.
  Entries({1, -1, 1, 0, 0, 2});
  Run();
  EXPECT_EQ(trace_, (Trace{"a.apply", "a.passes", "a.begin0", "draw0", "draw2", "a.endpass", "a.end", "a.release",
                           "b.apply", "b.passes", "b.begin0", "draw5", "b.endpass", "b.end"}));
  EXPECT_EQ(scene_->currentShader, &b_);

  // A run starting with the shader the last one left begun goes straight
  // to its passes.
  trace_.clear();
  Entries({2, 1});
  Run();
  EXPECT_EQ(trace_, (Trace{"b.passes", "b.begin0", "draw0", "b.endpass", "b.end", "b.release", "a.apply",
                           "a.passes", "a.begin0", "draw1", "a.endpass", "a.end"}));
  EXPECT_EQ(scene_->currentShader, &a_);
}

TEST_F(PrimDrawRunTest, AShaderAppliedSinceTheLastRunIsBegunAgain) {
  // Terrain, sky or effects applying another shader on the same manager
  // between two runs: the run's first shader is no longer begun.
  Entries({1});
  Run();
  ASSERT_EQ(scene_->currentShader, &a_);
  ASSERT_TRUE(c_.ApplyRenderStates());
  trace_.clear();
  Run();
  EXPECT_EQ(trace_, (Trace{"a.release", "a.apply", "a.passes", "a.begin0", "draw0", "a.endpass", "a.end"}));
  EXPECT_EQ(manager_->CurrentShader(), &a_);
}

TEST_F(PrimDrawRunTest, StridedRunsReadRowsAndDirectRunsTheDirectShaders) {
  // Rows of two with column 1: slot 2 reads row entry 5 (c); a slot whose
  // row lies past the table has no shader, and a negative slot none either.
  scene_->rowStride = 2;
  scene_->rowColumn = 1;
  Entries({2, 200});
  mesh_.materialIndex = 0;
  Run();
  EXPECT_EQ(trace_, (Trace{"c.apply", "c.passes", "c.begin0", "draw0", "c.endpass", "c.end"}));

  trace_.clear();
  // The direct table takes a reference and ends the begun shader (c).
  const int32_t before = b_.GetRefCount();
  hxgl::SetSceneDirectShader(scene_, &b_, 2);
  hxgl::SetSceneDirectShader(scene_, &b_, 256);  // ignored
  EXPECT_EQ(b_.GetRefCount(), before + 1);
  EXPECT_EQ(trace_, (Trace{"c.release"}));
  EXPECT_EQ(scene_->currentShader, nullptr);
  trace_.clear();
  hxgl::S_SG_PRIMSET drawState{};
  Entries({2, 255});
  CSceneCoordinatorTemplate::DrawRunDirect(scene_, entries_.data(), 2, &drawState, &TraceDraw);
  EXPECT_EQ(trace_, (Trace{"b.apply", "b.passes", "b.begin0", "draw0", "b.endpass", "b.end"}));

  trace_.clear();
  mesh_.materialIndex = -3;
  Entries({2});
  CSceneCoordinatorTemplate::DrawRunDirect(scene_, entries_.data(), 1, &drawState, &TraceDraw);
  EXPECT_TRUE(trace_.empty());
  mesh_.materialIndex = 0;
  hxgl::SetSceneDirectShader(scene_, nullptr, 2);
  EXPECT_EQ(b_.GetRefCount(), before);
  EXPECT_EQ(scene_->directShaders[2], nullptr);

  // A scene going away releases its direct shaders.
  hxgl::CScene* other = hxgl::CScene::Create(nullptr, device_);
  ASSERT_NE(other, nullptr);
  hxgl::SetSceneDirectShader(other, &b_, 4);
  EXPECT_EQ(b_.GetRefCount(), before + 1);
  other->Release();
  EXPECT_EQ(b_.GetRefCount(), before);
}

TEST_F(PrimDrawRunTest, AShaderThatCannotBeginIsCurrentAndItsGroupDrawsNothing) {
  b_.applies = false;
  Entries({2, 2, 1});
  Run();
  EXPECT_EQ(trace_, (Trace{"b.apply", "b.release", "a.apply", "a.passes", "a.begin0", "draw2", "a.endpass",
                           "a.end"}));

  trace_.clear();
  Entries({2, 2});
  Run();
  EXPECT_EQ(trace_, (Trace{"a.release", "b.apply"}));
  EXPECT_EQ(scene_->currentShader, &b_);
}

TEST_F(PrimDrawRunTest, PassOrderFollowsTheShadersFlag) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint32_t passes;
    int32_t failingPass;
    Trace expected;
  };
  const Case cases[] = {
      {"pass by pass", 0, 2, -1,
       {"c.passes", "c.begin0", "draw0", "draw2", "c.endpass", "c.begin1", "draw0", "draw2", "c.endpass", "c.end"}},
      {"entry by entry", kShaderPerEntryPasses, 2, -1,
       {"c.passes", "c.begin0", "draw0", "c.endpass", "c.begin1", "draw0", "c.endpass", "c.end", "c.begin0", "draw2",
        "c.endpass", "c.begin1", "draw2", "c.endpass", "c.end"}},
      {"pass 1 fails, pass by pass", 0, 3, 1,
       {"c.passes", "c.begin0", "draw0", "draw2", "c.endpass", "c.begin1", "c.end"}},
      {"pass 0 fails, pass by pass", 0, 2, 0, {"c.passes", "c.begin0", "c.end"}},
      {"pass 1 fails, entry by entry", kShaderPerEntryPasses, 2, 1,
       {"c.passes", "c.begin0", "draw0", "c.endpass", "c.begin1", "c.end", "c.begin0", "draw2", "c.endpass",
        "c.begin1", "c.end"}},
      {"no passes", 0, 0, -1, {"c.passes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c_.stateFlags = c.flags;
    c_.passes = c.passes;
    c_.failingPass = c.failingPass;
    scene_->currentShader = &c_;
    manager_->SetCurrentShader(&c_);
    trace_.clear();
    Entries({5, -1, 5});
    Run();
    EXPECT_EQ(trace_, c.expected);
  }
}

TEST_F(PrimDrawRunTest, CullModePerEntryAndRestoredAfterTheRun) {
  struct Case {
    uint16_t flags;
    uint8_t meshCull;
    uint32_t pass;
    uint32_t expected;
  };
  const Case cases[] = {
      {kPrimTwoSidedTranslucent, kCullCounterClockwise, 1, kCullNone},
      {kPrimTwoSidedOpaque, kCullCounterClockwise, 1, kCullCounterClockwise},
      {kPrimTwoSidedOpaque, kCullCounterClockwise, 0, kCullNone},
      {kPrimTwoSidedTranslucent, kCullCounterClockwise, 0, kCullCounterClockwise},
      {0, 0, 0, kCullClockwise},  // the run's starting cull mode
      {kPrimTwoSidedOpaque | kPrimTwoSidedTranslucent, 0, 1, kCullNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " pass " << c.pass);
    Entries({1});
    records_[0].flags = c.flags;
    mesh_.cullMode = c.meshCull;
    gRunCullAtDraw = 0;
    Run(c.pass);
    EXPECT_EQ(gRunCullAtDraw, c.expected);
    EXPECT_EQ(device_->GetCachedCullMode(), kCullClockwise);
  }
}

TEST_F(PrimDrawRunTest, EntryStateGoesToTheShaderStateUnlessOverridden) {
  auto* ownSet = reinterpret_cast<hxgl::CDX9TexContext*>(&records_);
  auto* defaultSet = reinterpret_cast<hxgl::CDX9TexContext*>(&entries_);
  scene_->defaultMaterialSet = defaultSet;
  hxgl::CModelObject object;
  Entries({1});
  PrimSetEntry& entry = entries_[0];
  hxgl::S_SG_PRIMSET drawState{};

  // No model object: the default set; flag 0x10 switches the option off;
  // the low four bits are the blend mode.
  records_[0].flags = kPrimNoMeshOption | 0x3;
  manager_->SetMeshOption(1);
  ApplyPrimEntryState(scene_, &entry, &drawState);
  EXPECT_EQ(scene_->currentMaterialSet, defaultSet);
  EXPECT_EQ(manager_->MeshOption(), 0);
  EXPECT_EQ(manager_->BlendMode(), 3u);

  // The model object's own set; the option on unless the scene's enable
  // is clear.
  object.textureSet = ownSet;
  records_[0].modelObject = &object;
  records_[0].flags = 0x5;
  ApplyPrimEntryState(scene_, &entry, &drawState);
  EXPECT_EQ(scene_->currentMaterialSet, ownSet);
  EXPECT_EQ(manager_->MeshOption(), 1);
  EXPECT_EQ(manager_->BlendMode(), 5u);
  scene_->optionEnable = 0;
  ApplyPrimEntryState(scene_, &entry, &drawState);
  EXPECT_EQ(manager_->MeshOption(), 0);

  // Overrides keep the set, the option and the blend mode as they are.
  scene_->optionEnable = 1;
  scene_->materialOverride = 1;
  scene_->stateOverride = 1;
  records_[0].modelObject = nullptr;
  records_[0].flags = 0x9;
  ApplyPrimEntryState(scene_, &entry, &drawState);
  EXPECT_EQ(scene_->currentMaterialSet, ownSet);
  EXPECT_EQ(manager_->MeshOption(), 0);
  EXPECT_EQ(manager_->BlendMode(), 5u);
  object.textureSet = nullptr;
}

TEST_F(PrimDrawRunTest, GroupsStartWithNothingSentAndPassesResendTheMaterial) {
  std::vector<SeenWorkWords> seen;
  gSeenWorkWords = &seen;
  a_.passes = 2;
  Entries({1, 1, 2});
  hxgl::S_SG_PRIMSET drawState{};
  // Left over from an earlier run: the first group starts clean anyway.
  drawState.lastPalette = &gWorkPalette;
  drawState.lastMaterial = &gWorkMaterial;
  drawState.lastShader = &c_;
  drawState.lastTextureOffset = 3;
  CSceneCoordinatorTemplate::DrawRun(scene_, entries_.data(), 3, &drawState, &WorkWordsDraw);
  gSeenWorkWords = nullptr;
  ASSERT_EQ(trace_, (Trace{"a.apply", "a.passes", "a.begin0", "draw0", "draw1", "a.endpass", "a.begin1", "draw0",
                           "draw1", "a.endpass", "a.end", "a.release", "b.apply", "b.passes", "b.begin0", "draw2",
                           "b.endpass", "b.end"}));
  ASSERT_EQ(seen.size(), 5u);
  for (size_t g : {size_t{0}, size_t{4}}) {
    SCOPED_TRACE(g);
    EXPECT_EQ(seen[g].lastDrawState, nullptr);
    EXPECT_EQ(seen[g].lastPalette, nullptr);
    EXPECT_EQ(seen[g].lastStateRecord, nullptr);
    EXPECT_EQ(seen[g].lastMaterial, nullptr);
    EXPECT_EQ(seen[g].lastTextureSet, nullptr);
    EXPECT_EQ(seen[g].lastShader, nullptr);
    EXPECT_EQ(seen[g].lastTextureOffset, 0xFFFFFFFFu);
  }
  // Inside a pass the draws keep what the last one sent; pass 1 starts
  // without a material and keeps the rest.
  EXPECT_EQ(seen[1].lastMaterial, &gWorkMaterial);
  EXPECT_EQ(seen[2].lastMaterial, nullptr);
  EXPECT_EQ(seen[2].lastPalette, &gWorkPalette);
  EXPECT_EQ(seen[2].lastStateRecord, &gWorkRecord);
  EXPECT_EQ(seen[2].lastShader, &a_);
  EXPECT_EQ(seen[2].lastTextureOffset, 7u);
  EXPECT_EQ(seen[3].lastMaterial, &gWorkMaterial);

  // Entry by entry: each entry's pass 0 starts without a material too.
  seen.clear();
  gSeenWorkWords = &seen;
  a_.stateFlags = kShaderPerEntryPasses;
  Entries({1, 1});
  CSceneCoordinatorTemplate::DrawRun(scene_, entries_.data(), 2, &drawState, &WorkWordsDraw);
  gSeenWorkWords = nullptr;
  ASSERT_EQ(seen.size(), 4u);
  for (const SeenWorkWords& w : seen) EXPECT_EQ(w.lastMaterial, nullptr);
  EXPECT_EQ(seen[2].lastPalette, &gWorkPalette);
  a_.stateFlags = 0;
}

TEST_F(PrimDrawRunTest, ColourMultiplierUnlessOverridden) {
  const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  Entries({1});
  hxgl::S_SG_PRIMSET drawState{};
  auto scale = [&] {
    const float* c = manager_->ColourScale();
    return std::vector<float>(c, c + 4);
  };
  records_[0].colour = red;
  ApplyPrimEntryState(scene_, &entries_[0], &drawState);
  EXPECT_EQ(scale(), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.5f}));
  // No colour: back to no change.
  records_[0].colour = nullptr;
  ApplyPrimEntryState(scene_, &entries_[0], &drawState);
  EXPECT_EQ(scale(), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  // The override keeps the scale someone else set.
  scene_->colourOverride = 1;
  records_[0].colour = red;
  ApplyPrimEntryState(scene_, &entries_[0], &drawState);
  EXPECT_EQ(scale(), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  scene_->colourOverride = 0;
}

// A cloth entry on the sample model (mesh "body", two parts on palette 0,
// bone 0 at (1, 2, 3)): a skinned mesh with a palette of its own binds it
// and draws without replacing the bone rows; without one the engine's
// palette is computed from the object's bones.
TEST_F(PrimDrawRunTest, SkinnedClothEntriesBindTheirPaletteOrFallBackToTheBones) {
  TestAllocator allocator;
  hxgl::CModelData* model = hxgl::test::LoadTestModel(datawriters::FullM1g(), device_, &allocator);
  ASSERT_NE(model, nullptr);
  std::vector<hxgl::S_MATRIX44> bones = {hxgl::test::TestTranslation(100, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
                                         hxgl::test::TestTranslation(4, 0, 0)};
  hxgl::CModelObject object;
  object.SetModelData(model);
  object.SetBoneMatrices(bones.data(), 2);
  Entries({1});
  records_[0].modelObject = &object;
  records_[0].state.boneMatrices[0] = object.GetBoneMatrices();
  records_[0].state.paletteRows = 3;
  mesh_.kind = 1;
  mesh_.named = model->meshGroups->groups[0].meshes;
  PaletteBankRows bank;
  const SkinPaletteTables tables{{bank.entries, nullptr}, {1, 0}};
  PrimSkinInstance skin{&tables, nullptr, nullptr};
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  struct Case {
    const char* name;
    const PrimSkinInstance* skin;
    float row0Translation;  // rows[3]: the first bone's x translation
    void (*draw)(const PrimSetEntry*, hxgl::S_SG_PRIMSET*, hxgl::CDX9GraphicsDevice*, hxgl::CShader*);
  };
  // A list filled with palette copies (the shadow casters) never takes the
  // live palette: with no copy in block R (here no queue at all) the rows
  // stay as the last upload left them, and the mesh still draws skinned.
  const Case cases[] = {{"own palette", &skin, 9.0f, &DrawClothPrimEntry},
                        {"no palette: the bones", nullptr, 1.0f, &DrawClothPrimEntry},
                        {"copies only, none made: no upload", &skin, -1.0f, &DrawClothSnapshotPrimEntry}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    records_[0].skin = c.skin;
    manager_->BoneRows()[3] = -1.0f;
    capture_.ClearCalls();
    hxgl::S_SG_PRIMSET drawState{};
    c.draw(&entries_[0], &drawState, device_, &a_);
    EXPECT_EQ(manager_->BoneRows()[3], c.row0Translation);
    EXPECT_EQ(capture_.Calls("DrawIndexedPrimitive").size(), 2u);
  }
  device_->EndScene();
  device_->ReleaseBoundObjects();
  mesh_ = PrimMesh{};
  object.ReleaseResources();
  model->Release();
}

int gStageShaderValues = 0;
const PrimDrawRecord* gStageValuesRecord = nullptr;

// Stage objects: static meshes take the stage object's shader values first,
// skinned ones their model's palette (or the bones without one).
TEST_F(PrimDrawRunTest, StageEntriesTakeTheirShaderValuesOrTheirModelsPalette) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services;
  services->applyStageObjectShaderValues = [](const PrimDrawRecord* record, hxgl::CShader*) {
    ++gStageShaderValues;
    gStageValuesRecord = record;
  };
  TestAllocator allocator;
  hxgl::CModelData* model = hxgl::test::LoadTestModel(datawriters::FullM1g(), device_, &allocator);
  ASSERT_NE(model, nullptr);
  std::vector<hxgl::S_MATRIX44> bones = {hxgl::test::TestTranslation(100, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
                                         hxgl::test::TestTranslation(4, 0, 0)};
  hxgl::CModelObject object;
  object.SetModelData(model);
  object.SetBoneMatrices(bones.data(), 2);
  Entries({1});
  records_[0].modelObject = &object;
  records_[0].state.boneMatrices[0] = object.GetBoneMatrices();
  records_[0].state.paletteRows = 3;
  mesh_.named = model->meshGroups->groups[0].meshes;
  PaletteBankRows bank;
  const SkinPaletteTables tables{{bank.entries, nullptr}, {1, 0}};
  PrimSkinInstance skin{&tables, nullptr, nullptr};
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  struct Case {
    const char* name;
    int16_t kind;
    const PrimSkinInstance* skin;
    int shaderValues;
    float row0Translation;  // rows[3] after the draw; -1: untouched
  };
  const Case cases[] = {{"static", 0, &skin, 1, -1.0f},
                        {"static, kind 2", 2, nullptr, 1, -1.0f},
                        {"skinned with its palette", 1, &skin, 0, 9.0f},
                        {"skinned without one: the bones", 1, nullptr, 0, 1.0f},
                        {"another kind draws nothing", 3, &skin, 0, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mesh_.kind = c.kind;
    records_[0].skin = c.skin;
    manager_->BoneRows()[3] = -1.0f;
    gStageShaderValues = 0;
    gStageValuesRecord = nullptr;
    capture_.ClearCalls();
    hxgl::S_SG_PRIMSET drawState{};
    DrawStagePrimEntry(&entries_[0], &drawState, device_, &a_);
    EXPECT_EQ(gStageShaderValues, c.shaderValues);
    EXPECT_EQ(gStageValuesRecord, c.shaderValues != 0 ? &records_[0] : nullptr);
    if (c.kind == 1) {
      EXPECT_EQ(manager_->BoneRows()[3], c.row0Translation);
    }
    EXPECT_EQ(capture_.Calls("DrawIndexedPrimitive").size(), c.kind == 3 ? 0u : 2u);
  }
  DrawStagePrimEntry(nullptr, nullptr, device_, &a_);
  device_->EndScene();
  device_->ReleaseBoundObjects();
  mesh_ = PrimMesh{};
  object.ReleaseResources();
  model->Release();
}

int gStageClothValues = 0;

// Stage cloth: the cloth object's shader values before every mesh it draws,
// then the cloth draw.
TEST_F(PrimDrawRunTest, StageClothEntriesTakeTheirShaderValuesBeforeEachDraw) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services;
  services->applyStageClothShaderValues = [](const PrimDrawRecord*, hxgl::CShader*) { ++gStageClothValues; };
  TestAllocator allocator;
  hxgl::CModelData* model = hxgl::test::LoadTestModel(datawriters::FullM1g(), device_, &allocator);
  ASSERT_NE(model, nullptr);
  std::vector<hxgl::S_MATRIX44> bones = {hxgl::test::TestTranslation(0, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
                                         hxgl::test::TestTranslation(4, 0, 0)};
  hxgl::CModelObject object;
  object.SetModelData(model);
  object.SetBoneMatrices(bones.data(), 2);
  Entries({1});
  records_[0].modelObject = &object;
  records_[0].state.boneMatrices[0] = object.GetBoneMatrices();
  records_[0].state.paletteRows = 3;
  mesh_.named = model->meshGroups->groups[0].meshes;
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  for (int16_t kind : {0, 1, 2}) {
    mesh_.kind = kind;
    gStageClothValues = 0;
    capture_.ClearCalls();
    hxgl::S_SG_PRIMSET drawState{};
    DrawStageClothPrimEntry(&entries_[0], &drawState, device_, &a_);
    EXPECT_EQ(gStageClothValues, 1) << kind;
    EXPECT_EQ(capture_.Calls("DrawIndexedPrimitive").size(), 2u) << kind;
  }
  gStageClothValues = 0;
  hxgl::S_SG_PRIMSET drawState{};
  DrawStageClothPrimEntry(nullptr, &drawState, device_, &a_);
  Entries({-1});
  DrawStageClothPrimEntry(&entries_[0], &drawState, device_, &a_);
  EXPECT_EQ(gStageClothValues, 0);
  device_->EndScene();
  device_->ReleaseBoundObjects();
  mesh_ = PrimMesh{};
  object.ReleaseResources();
  model->Release();
}

TEST_F(PrimDrawRunTest, AChangedSceneEntryEndsTheBegunShader) {
  Entries({1});
  Run();
  ASSERT_EQ(scene_->currentShader, &a_);
  trace_.clear();
  scene_->nodeObjects[1] = nullptr;  // the test's shaders carry no scene reference
  hxgl::SetSceneNodeObject(scene_, nullptr, 1);
  EXPECT_EQ(trace_, (Trace{"a.release"}));
  EXPECT_EQ(scene_->currentShader, nullptr);
}

TEST_F(PrimDrawRunTest, EachDrawRecordsItsEntryAndKeepsThePreviousRecord) {
  Entries({1, 1});
  hxgl::CModelObject first, second;
  records_[0].modelObject = &first;
  records_[1].modelObject = &second;
  hxgl::S_NAMED_MESH named{};
  mesh_.named = &named;
  hxgl::S_SG_PRIMSET drawState{};
  DrawClothPrimEntry(&entries_[0], &drawState, device_, &a_);
  DrawClothPrimEntry(&entries_[1], &drawState, device_, &a_);
  EXPECT_EQ(drawState.drawState, &records_[1].state);
  EXPECT_EQ(drawState.lastDrawState, &records_[0].state);
  EXPECT_EQ(drawState.object, &second);
  EXPECT_EQ(drawState.mesh, &named);
  mesh_.named = nullptr;
}

// The mesh draws skip a palette upload while draw state, palette and
// shader repeat the last upload. Record X uploads palette P; a palette-less
// mesh of record Y follows, then a mesh of Y with P: Y must upload its own
// bones, so the new record forgets the palette.
TEST_F(PrimDrawRunTest, ANewRecordForgetsThePaletteTheLastOneUploaded) {
  Entries({1, 1});
  hxgl::S_MODEL_BONE_PALETTE palette{};
  hxgl::S_SG_PRIMSET drawState{};
  RecordPrimEntry(&entries_[0], &drawState);
  // What the engine's upload for X leaves behind.
  drawState.lastDrawState = &records_[0].state;
  drawState.lastPalette = &palette;
  drawState.lastShader = &a_;
  RecordPrimEntry(&entries_[1], &drawState);  // the palette-less mesh of Y
  RecordPrimEntry(&entries_[1], &drawState);  // Y's mesh with P
  const bool skipsUpload = drawState.lastDrawState == drawState.drawState && drawState.lastPalette == &palette &&
                           drawState.lastShader == &a_;
  EXPECT_FALSE(skipsUpload);
  EXPECT_EQ(drawState.lastPalette, nullptr);

  // Draws of one record keep the palette: its parts share one upload.
  drawState.lastDrawState = &records_[1].state;
  drawState.lastPalette = &palette;
  RecordPrimEntry(&entries_[1], &drawState);
  EXPECT_EQ(drawState.lastPalette, &palette);
}

// ------------------------------------------------------------- skin palettes

// Palette p of a bank starting at `first` holds two matrices; matrix k
// has (first + p) * 100 + k in its first column and (first + p) * 100
// elsewhere.
struct PaletteBank {
  std::vector<std::vector<float>> matrices;
  std::vector<SkinPaletteEntry> entries;
  PaletteBank(int first, int count) {
    matrices.resize(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
      std::vector<float>& m = matrices[static_cast<size_t>(p)];
      m.assign(32, static_cast<float>((first + p) * 100));
      for (int k = 0; k < 2; ++k) {
        for (int r = 0; r < 4; ++r) m[static_cast<size_t>(16 * k + 4 * r)] = static_cast<float>((first + p) * 100 + k);
      }
    }
    for (auto& m : matrices) entries.push_back(SkinPaletteEntry{m.data(), 2});
  }
};

TEST_F(PrimDrawRunTest, PalettesComeFromTheTableTheIndexAndBit15Choose) {
  PaletteBank own0(0, 3), own1(10, 2), parent0(20, 3), parent1(30, 2), over0(40, 3), over1(50, 2);
  const SkinPaletteTables ownTables{{own0.entries.data(), own1.entries.data()}, {3, 2}};
  const SkinPaletteTables parentTables{{parent0.entries.data(), parent1.entries.data()}, {3, 2}};
  const SkinPaletteTables overrideTables{{over0.entries.data(), over1.entries.data()}, {3, 2}};
  PrimSkinInstance parent{&parentTables, nullptr, nullptr};
  PrimSkinInstance instance{&ownTables, nullptr, &parent};
  struct Case {
    int32_t paletteWord;
    bool cloth;
    bool withOverride;
    float expected;  // the first bone's first element; -1: nothing uploaded
  };
  const Case cases[] = {
      {1, false, false, 100},
      {10000, false, false, 1000},
      {10001, false, false, 1100},
      {kSkinPaletteFromParent | 2, false, false, 2200},
      {kSkinPaletteFromParent | 10001, false, false, 3100},
      {3, false, false, -1},      // past the first table
      {10002, false, false, -1},  // past the second table
      {2, true, false, 200},      // no override set: the model's
      {2, true, true, 4200},
      {10001, true, true, 5100},
      {kSkinPaletteFromParent | 1, true, true, 2100},  // the parent has no override set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "palette word " << c.paletteWord << (c.cloth ? " cloth" : ""));
    instance.overrides = c.withOverride ? &overrideTables : nullptr;
    PrimMesh mesh;
    mesh.kind = 1;
    mesh.paletteWord = c.paletteWord;
    float* rows = manager_->BoneRows();
    rows[0] = -1.0f;
    const bool bound = c.cloth ? BindClothSkinPalette(&a_, &instance, &mesh) : BindModelSkinPalette(&a_, &instance, &mesh);
    EXPECT_EQ(bound, c.expected >= 0);
    EXPECT_EQ(rows[0], c.expected);
    if (c.expected >= 0) {
      // Bone rows hold the matrix's columns: the first row is its first
      // column, the second bone follows 12 floats on.
      EXPECT_EQ(rows[1], c.expected);
      EXPECT_EQ(rows[12], c.expected + 1);
    }
  }
  PrimSkinInstance orphan{&ownTables, nullptr, nullptr};
  PrimMesh fromParent;
  fromParent.paletteWord = kSkinPaletteFromParent;
  EXPECT_FALSE(BindModelSkinPalette(&a_, &orphan, &fromParent));
  EXPECT_FALSE(BindModelSkinPalette(&a_, nullptr, &fromParent));
}

TEST(PrimDrawRunPalettes, FindKeyPairEntryWalksTheChain) {
  int x = 0, y = 0, z = 0;
  SkinPaletteRecord third{nullptr, 0, &y, &y, nullptr};
  SkinPaletteRecord second{nullptr, 0, &x, &y, &third};
  SkinPaletteRecord head{nullptr, 0, &x, &x, &second};
  EXPECT_EQ(FindKeyPairEntry(&head, &x, &x), &head);
  EXPECT_EQ(FindKeyPairEntry(&head, &x, &y), &second);
  EXPECT_EQ(FindKeyPairEntry(&head, &y, &y), &third);
  EXPECT_EQ(FindKeyPairEntry(&head, &y, &x), nullptr);
  EXPECT_EQ(FindKeyPairEntry(&head, &z, &z), nullptr);
  EXPECT_EQ(FindKeyPairEntry(nullptr, &x, &x), nullptr);
}

}  // namespace
