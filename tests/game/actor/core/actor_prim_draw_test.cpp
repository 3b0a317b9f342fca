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
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/model_test_support.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

class ActorPrimPlainShader final : public hxgl::CShader {
 public:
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
    bones_ = {hxgl::test::TestTranslation(100, 0, 0), hxgl::test::TestTranslation(1, 2, 3),
              hxgl::test::TestTranslation(4, 0, 0)};
    object_.SetModelData(model_);
    object_.SetBoneMatrices(bones_.data(), 2);
    actorObject_.SetModelData(model_);
    actorObject_.SetBoneMatrices(bones_.data(), 2);
    record_.modelObject = &object_;
    record_.state.boneMatrices[0] = object_.GetBoneMatrices();
    record_.state.paletteRows = 3;
    mesh_.named = model_->meshGroups->groups[0].meshes;
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  }
  void TearDown() override {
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
  const Case cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    mesh_.kind = c.kind;
    const PrimSetEntry entry{&mesh_, &record_};
    hxgl::S_SG_PRIMSET drawState{};
    capture_.ClearCalls();
    manager_->BoneRows()[3] = -1.0f;
    DrawActorPrimEntry(&entry, &drawState, device_, &shader_);
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), c.draws);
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
  const Case cases[] = {{true, 5}, {true, 0}, {false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.actorObject << " " << int{c.tag});
    device_->SetStencilEnable(false);
    // Without a render queue block 0 is the one drawn.
    actorObject_.stencilTag[0] = c.tag;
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
    ASSERT_LT(enable, static_cast<std::ptrdiff_t>(calls.size()));
    EXPECT_LT(enable, first(Calls("DrawIndexedPrimitive")[0]));
  }
}

}  // namespace
