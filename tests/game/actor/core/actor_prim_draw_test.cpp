// The actor kind's per-entry draw on the sample model: which mesh kinds
// reach the engine's mesh draw, the palette a skinned actor mesh takes, and
// the stencil tag an actor render object writes before its mesh.

#include "game/actor/core/actor_prim_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/model_draw.h"
#include "engine/scene/model_object.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/render/frame/render_queue.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/render/frame/render_queue_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

class ActorPrimPlainShader final : public hxgl::CShader {
 public:
  // The fixture lends its manager without adding a reference. Clearing the pointer here, before
  // the base destructor runs, leaves the one release to the fixture.
  ~ActorPrimPlainShader() override { manager = nullptr; }
  void Destroy() override {}
  void CommitChanges() override {}
};

class ActorPrimDrawTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    manager_ = hxgl::CShaderStateManager::GetOrCreate(device_, nullptr);
    ASSERT_NE(manager_, nullptr);
    shader_.manager = manager_;
    model_ = hxgl::test::LoadTestModel(datawriters::FullM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
    // The translations differ so that a palette value tells where it came from: the tests expect
    // 1, the x of the second matrix, and not the 100 of the first.
    bones_ = {hxgl::test::TestTranslation(100, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
              hxgl::test::TestTranslation(4, 0, 0)};
    object_.SetModelData(model_);
    object_.SetBoneMatrices(bones_.data(), 2);
    // Both objects share the model and the bones, so a difference between them in a test comes
    // from the type of the object.
    actorObject_.SetModelData(model_);
    actorObject_.SetBoneMatrices(bones_.data(), 2);
    record_.modelObject = &object_;
    // Read after SetBoneMatrices, so the record points at the matrices the object now uses.
    record_.state.boneMatrices[0] = object_.GetBoneMatrices();
    record_.state.paletteRows = 3;
    mesh_.named = model_->meshGroups->groups[0].meshes;
    // The scene stays open for the whole test, since the draws need one. TearDown closes it.
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  }
  void TearDown() override {
    // The order matters: the scene ends, the device lets go of what is bound, then the objects,
    // the model and the manager are released, and the base fixture with its device comes last.
    device_->EndScene();
    device_->ReleaseBoundObjects();
    object_.ReleaseResources();
    actorObject_.ReleaseResources();
    if (model_ != nullptr) model_->Release();
    if (manager_ != nullptr) manager_->Release();
    GfxDeviceTest::TearDown();
  }

  TestAllocator allocator_;
  hxgl::CShaderStateManager* manager_ = nullptr;
  ActorPrimPlainShader shader_;
  hxgl::CModelData* model_ = nullptr;
  std::vector<hxgl::S_MATRIX44> bones_;
  hxgl::CModelObject object_;
  CActMainModelObject actorObject_;
  PrimDrawRecord record_;
  PrimMesh mesh_;
};

TEST_F(ActorPrimDrawTest, StaticAndSkinnedKindsDrawOthersOnlyRecord) {
  struct Case {
    int16_t kind;
    size_t draws;  // the sample mesh has two parts
  };
  // Kinds 0, 1 and 2 draw both parts of the mesh. Kind 3 and the unknown kind -1 draw nothing.
  const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    mesh_.kind = c.kind;
    const PrimSetEntry entry{&mesh_, &record_};
    hxgl::S_SG_PRIMSET drawState{};
    capture_.ClearCalls();
    // The value -1 marks the row as untouched. A draw overwrites it with 1, while a kind that
    // draws nothing must leave it.
    manager_->BoneRows()[3] = -1.0f;
    DrawActorPrimEntry(&entry, &drawState, device_, &shader_);
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), c.draws);
    // The draw state is filled for the undrawn kinds too, so what comes later in the list finds
    // the current record and object.
    EXPECT_EQ(drawState.drawState, &record_.state);
    EXPECT_EQ(drawState.object, &object_);
    // Drawn meshes take the palette the engine computes from the bones
    // (bone 0's x translation in row 0).
    EXPECT_EQ(manager_->BoneRows()[3], c.draws != 0 ? 1.0f : -1.0f);
  }
}

TEST_F(ActorPrimDrawTest, ActorRenderObjectsWriteTheirStencilTagBeforeTheirMesh) {
  struct Case {
    bool actorObject;
    uint8_t tag;
  };
  // Tag 0 is a real tag and must still switch the stencil on. The engine object with 6 shows that
  // the tag comes from the type of the object.
  const Case cases[] = {{true, 5}, {true, 0}, {false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.actorObject << " " << int{c.tag});
    // Render states stay on the device between cases, so the stencil is switched off before each
    // one.
    device_->SetStencilEnable(false);
    // Without a render queue block 0 is the one drawn.
    actorObject_.stencilTag[0] = c.tag;
    // A different value in the next block shows up as a wrong reference if the draw reads that
    // block.
    actorObject_.stencilTag[1] = 9;
    record_.modelObject = c.actorObject ? static_cast<hxgl::CModelObject*>(&actorObject_) : &object_;
    mesh_.kind = 0;
    const PrimSetEntry entry{&mesh_, &record_};
    hxgl::S_SG_PRIMSET drawState{};
    capture_.ClearCalls();
    DrawActorPrimEntry(&entry, &drawState, device_, &shader_);
    const std::vector<std::string> calls = Calls();
    const auto first = [&](const std::string& line) {
      return std::find(calls.begin(), calls.end(), line) - calls.begin();
    };
    ASSERT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
    hxgl::S_DX9_GD_RENDER_STATE_SET states;
    device_->GetRenderStateSet(&states);
    if (!c.actorObject) {
      // An engine object in an actor list hands nothing over.
      EXPECT_EQ(states.stencilEnable, 0);
      continue;
    }
    EXPECT_EQ(states.stencilEnable, 1);
    EXPECT_EQ(states.stencilRef, c.tag);
    EXPECT_EQ(states.stencilFunc, hxgl::COMPARE_ALWAYS);
    EXPECT_EQ(states.stencilMask, 255u);
    EXPECT_EQ(states.stencilPass, hxgl::STENCIL_OP_REPLACE);
    EXPECT_EQ(states.stencilWriteMask, 255u);
    // The stencil goes on (render state 52) before the first mesh is drawn.
    const auto enable = first("SetRenderState 52 1");
    // A line that is missing from the calls gives the size of the list, so this rules that out
    // before the order is compared.
    ASSERT_LT(enable, static_cast<std::ptrdiff_t>(calls.size()));
    EXPECT_LT(enable, first(Calls("DrawIndexedPrimitive")[0]));
  }
}

// The drawing side of a frame block: an actor object in a list filled with
// palettes into block W, drawn once the block is R, takes that block's
// stencil tag and its copy of the skinned mesh's palette.
class ActorPrimFrameBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = CreateRenderQueue();
    // The queue has to be initialised and its buffers allocated before a test opens a frame block
    // on it.
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    queue_->AllocBuffers();
    device_ = MakeRecordingTestDevice("ActorPrimFrameBlockTest", 320, 240);
    ASSERT_NE(device_, nullptr);
    manager_ = hxgl::CShaderStateManager::GetOrCreate(device_, nullptr);
    ASSERT_NE(manager_, nullptr);
    shader_.manager = manager_;
    model_ = hxgl::test::LoadTestModel(datawriters::FullM1g(), device_, &allocator_);
    ASSERT_NE(model_, nullptr);
    bones_ = {hxgl::test::TestTranslation(100, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
              hxgl::test::TestTranslation(4, 0, 0)};
    object_.SetModelData(model_);
    object_.SetBoneMatrices(bones_.data(), 2);
    // The palette the list's fill copies: one matrix, x translation 42.
    for (int d = 0; d < 4; ++d) palette_[5 * d] = 1.0f;
    // Element 12 holds the x translation here, but it is read back from element 3 of the bone
    // rows: the copy stores three rows per matrix, with the translation at their ends.
    palette_[12] = 42.0f;
    paletteEntry_ = SkinPaletteEntry{palette_, 1};
    tables_ = SkinPaletteTables{{&paletteEntry_, nullptr}, {1, 0}};
    skin_.model = &tables_;
    record_.modelObject = &object_;
    record_.skin = &skin_;
    record_.state.boneMatrices[0] = object_.GetBoneMatrices();
    record_.state.paletteRows = 3;
    mesh_.kind = 1;
    mesh_.named = model_->meshGroups->groups[0].meshes;
    entry_ = PrimSetEntry{&mesh_, &record_};
    // The coordinator is pointed at members of the fixture. TearDown clears both pointers again,
    // so its destructor does not meet memory that it does not own.
    coordinator_.entries = &entry_;
    coordinator_.records = &record_;
    coordinator_.recordCapacity = 1;
    coordinator_.opaqueTotal = 1;
    coordinator_.opaqueMax = 1024;
  }
  void TearDown() override {
    coordinator_.entries = nullptr;
    coordinator_.records = nullptr;
    if (device_ != nullptr) device_->ReleaseBoundObjects();
    object_.ReleaseResources();
    if (model_ != nullptr) model_->Release();
    // The shader gives up the borrowed pointer before the fixture releases the manager behind it.
    shader_.manager = nullptr;
    if (manager_ != nullptr) manager_->Release();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  // Draws the entry and answers the stencil reference it left.
  uint32_t Draw() {
    // Each draw opens and closes a scene of its own. The palette it set stays in the manager's
    // bone rows, where the test reads it after the call.
    hxgl::S_SG_PRIMSET drawState{};
    EXPECT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    DrawActorPrimEntry(&entry_, &drawState, device_, &shader_);
    device_->EndScene();
    hxgl::S_DX9_GD_RENDER_STATE_SET states;
    device_->GetRenderStateSet(&states);
    return states.stencilRef;
  }

  render_frame_test::ProgramHeapWorld world_;
  pf::testkit::GfxCapture capture_;
  RenderQueue* queue_ = nullptr;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  hxgl::CShaderStateManager* manager_ = nullptr;
  ActorPrimPlainShader shader_;
  TestAllocator allocator_;
  hxgl::CModelData* model_ = nullptr;
  std::vector<hxgl::S_MATRIX44> bones_;
  CActMainModelObject object_;
  float palette_[16] = {};
  SkinPaletteEntry paletteEntry_;
  SkinPaletteTables tables_;
  PrimSkinInstance skin_;
  PrimDrawRecord record_;
  PrimMesh mesh_;
  PrimSetEntry entry_{};
  CSceneCoordinatorTemplate coordinator_;
};

TEST_F(ActorPrimFrameBlockTest, TheDrawnBlocksTagAndPaletteCopyAreTheOnesUsed) {
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  // The index is kept while the block is still open, so that the block picked up for drawing can
  // be compared with it.
  const uint32_t built = queue_->GetWriteIndex();
  // The palette is copied into the block during this call, while its x translation is still 42.
  queue_->RegisterDisplayListWithPalettes(0, 0, &coordinator_, false);
  queue_->EndFrameBuffer();
  // The stepping side already writes the next block's values.
  for (uint32_t f = 0; f < kActorFrameBuffers; ++f) object_.stencilTag[f] = static_cast<uint8_t>(10 + f);
  // The block is closed, so this change must not reach it: the draw below has to show 42 and not
  // -1.
  palette_[12] = -1.0f;
  ASSERT_TRUE(queue_->TryAcquirePicture());
  ASSERT_EQ(queue_->GetReadIndex(), built);
  // Clearing the row first makes sure the 42 is written by this draw.
  manager_->BoneRows()[3] = 0.0f;
  // Each block has its own tag, 10 plus its index, so the answer names the block the draw read.
  EXPECT_EQ(Draw(), 10 + built);
  EXPECT_EQ(manager_->BoneRows()[3], 42.0f);
  queue_->ReleasePicture();

  // A block without the palette's copy: the engine's palette from the bones.
  ASSERT_TRUE(queue_->BeginFrameBuffer());
  // Nothing is registered in this block, so it holds no copy of the palette for the record.
  queue_->EndFrameBuffer();
  ASSERT_TRUE(queue_->TryAcquirePicture());
  const uint32_t drawn = queue_->GetReadIndex();
  // A different block means a different tag, so the next check cannot pass with the value of the
  // first draw.
  ASSERT_NE(drawn, built);
  manager_->BoneRows()[3] = 0.0f;
  EXPECT_EQ(Draw(), 10 + drawn);
  // With no copy to use, the row takes the 1 computed from the object's bones.
  EXPECT_EQ(manager_->BoneRows()[3], 1.0f);
  queue_->ReleasePicture();
}

}  // namespace
