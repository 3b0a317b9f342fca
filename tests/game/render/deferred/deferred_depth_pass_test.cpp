// The deferred manager's depth pass on the recording device: the scene's
// entries of the depth-writing kinds hold the write-depth shaders while
// the stage draws its depth objects into the depth target alone, with the
// render context on the view's camera, and everything is put back after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene.h"
#include "game/actor/core/actor_services.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/display_list.h"
#include "game/render/frame/prim_draw_run.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/manager/render_mgr.h"
#include "game/ui/screen_render_textures.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/shader_pack_writer.h"

namespace {

// What the scene and device held while the stage drew its depth objects.
struct DepthDrawSeen {
  std::vector<uint32_t> views;
  std::vector<hxgl::CShader*> entries;  // the scene's entries of kEntryKinds
  hxgl::CDX9Surface* target = nullptr;
  uint32_t colourTargets = 0;
  bool attached = false;
  uint8_t zWrite = 1;
  uint8_t zTest = 0;
  uint32_t cull = 0;
};
DepthDrawSeen* g_seen = nullptr;

// Kinds drawn with 104 (0, 26, 136), with 105 (36, 115), and kinds the
// pass leaves alone (27..35 lie between, 112, 137).
constexpr uint32_t kEntryKinds[] = {0, 26, 136, 36, 115, 30, 112, 137};

class DepthPassTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    device_->SetDefaultStates();
    ASSERT_TRUE(heap_.ok());
    services_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 320;
      *h = 180;
    };
    services_->drawStageDepthObjects = [](uint32_t view) {
      hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
      RenderMgr* renderMgr = GetRenderMgr();
      g_seen->views.push_back(view);
      g_seen->entries.clear();
      for (uint32_t kind : kEntryKinds) g_seen->entries.push_back(renderMgr->scene->nodeObjects[kind]);
      g_seen->colourTargets = device->GetTopTargets()->colorCount;
      g_seen->target = device->GetTopTargets()->Color(0);
      g_seen->attached = renderMgr->scene->attached != nullptr;
      g_seen->zWrite = device->GetCachedZWriteEnable();
      g_seen->zTest = device->GetCachedZEnable();
      g_seen->cull = device->GetCachedCullMode();
    };
    g_seen = &seen_;
    ASSERT_TRUE(CreateScreenRenderTextures(320, 180, false));
    manager_ = CreateAndSetupDeferredLightingMgr();
    ASSERT_NE(manager_, nullptr);
    const std::vector<uint8_t> file =
        datawriters::BuildShaderPack(std::vector<std::vector<uint8_t>>(kDeferredShaderCount, datawriters::BuildLhsq({})));
    ASSERT_TRUE(manager_->LoadShadersFromFile(file.data(), static_cast<uint32_t>(file.size())));
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    ASSERT_TRUE(queue_->BeginFrameBuffer());
    queue_->AppendViewport(0, 0.0f, 0.0f, 160.0f, 180.0f, 0.0f, 1.0f);
    queue_->AppendViewport(1, 160.0f, 0.0f, 160.0f, 180.0f, 0.0f, 1.0f);
    camera_.Setup({60.0f, 40.0f, 100.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.4f, 1.0f, 1.0f,
                  1000.0f, 16.0f / 9.0f, 0.0f);
    const hxgl::CCamera* cameras[kRenderQueueViews] = {&camera_, &camera_};
    queue_->CaptureCameras(queue_->GetWriteIndex(), cameras);
    queue_->EndFrameBuffer();
    ASSERT_TRUE(queue_->TryAcquirePicture());
    renderMgr_ = CreateRenderMgr();
    ASSERT_NE(renderMgr_, nullptr);
    CreatePassResources(renderMgr_, 0);
    ASSERT_NE(renderMgr_->scene, nullptr);
  }
  void TearDown() override {
    g_seen = nullptr;
    DestroyRenderMgr();
    DestroyRenderQueue();
    DestroyDeferredLightingMgr();
    DestroyScreenRenderTextures();
    GfxDeviceTest::TearDown();
  }

  ScopedProgramHeap heap_{4u << 20};
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
  DepthDrawSeen seen_;
  CDeferredLightingMgr* manager_ = nullptr;
  RenderQueue* queue_ = nullptr;
  RenderMgr* renderMgr_ = nullptr;
  hxgl::CCamera camera_;
};

TEST_F(DepthPassTest, TheStageDrawsIntoTheDepthTargetWithTheWriteDepthShadersInPlace) {
  hxgl::CShader* const kept = manager_->shaders[47];
  hxgl::SetSceneNodeObject(renderMgr_->scene, kept, 112);  // a kind the pass leaves alone
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  device_->SetZWriteEnable(true);
  device_->SetCullMode(1);
  const uint32_t depth = device_->GetTargetStackDepth();
  for (uint32_t view : {0u, 1u}) {
    SCOPED_TRACE(view);
    manager_->DrawDepthPass(view);
    ASSERT_EQ(seen_.views.size(), view + 1);
    EXPECT_EQ(seen_.views.back(), view);
    hxgl::CShader* const a = manager_->shaders[104];
    hxgl::CShader* const b = manager_->shaders[105];
    EXPECT_EQ(seen_.entries, (std::vector<hxgl::CShader*>{a, a, a, b, b, nullptr, kept, nullptr}));
    EXPECT_EQ(seen_.colourTargets, 1u);
    EXPECT_EQ(seen_.target, manager_->depthTarget->LevelSurface(0));
    EXPECT_TRUE(seen_.attached);
    EXPECT_EQ(seen_.zWrite, 0);
    EXPECT_EQ(seen_.zTest, 1);
    EXPECT_EQ(seen_.cull, 2u);
    // Afterwards: the pass's entries empty, the others untouched, the
    // target popped, the context detached and the states put back.
    for (uint32_t kind : {0u, 26u, 36u, 115u, 136u}) EXPECT_EQ(renderMgr_->scene->nodeObjects[kind], nullptr) << kind;
    EXPECT_EQ(renderMgr_->scene->nodeObjects[112], kept);
    EXPECT_EQ(renderMgr_->scene->attached, nullptr);
    EXPECT_EQ(device_->GetTargetStackDepth(), depth);
    EXPECT_EQ(device_->GetCachedZWriteEnable(), 1);
    EXPECT_EQ(device_->GetCachedCullMode(), 1u);
  }
  device_->EndScene();
  hxgl::SetSceneNodeObject(renderMgr_->scene, nullptr, 112);
}

TEST_F(DepthPassTest, OutsideASceneNothingIsDrawnAndTheEntriesAreEmptiedAgain) {
  manager_->DrawDepthPass(0);
  EXPECT_TRUE(seen_.views.empty());
  for (uint32_t kind : kEntryKinds) EXPECT_EQ(renderMgr_->scene->nodeObjects[kind], nullptr) << kind;
  // The process-wide entry point forwards to the manager.
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  DeferredDrawDepthPass(1);
  EXPECT_EQ(seen_.views, (std::vector<uint32_t>{1}));
  device_->EndScene();
}

// A shader that applies and draws one pass, so a run reaches its entries.
class OnePassShader final : public hxgl::CShader {
 public:
  void Destroy() override {}
  bool ApplyRenderStates() override { return true; }
  void ReleaseRenderStates() override {}
  uint32_t Begin() override { return 1; }
  void End() override {}
  bool BeginPass(int32_t) override { return true; }
  void EndPass() override {}
};

// The lists the pass's runs drew, in order: the actors' runs by the entry
// window handed to them, the stage objects' by the record whose shader
// values they applied.
std::vector<std::string>* g_listsDrawn = nullptr;
const PrimSetEntry* g_listEntries = nullptr;
const PrimDrawRecord* g_stageRecord = nullptr;

// The view's translucent entries follow the stage's depth objects, list by
// list in the order 4, 2, 5, 0, 3, 1, each from the block being drawn;
// lists 6 and up are not the pass's. List 5 holds stage objects and is
// drawn with the stage objects' runs, the others with the actors'.
TEST_F(DepthPassTest, TheViewsTranslucentListsWriteDepthInTheirOrder) {
  std::vector<std::string> drawn;
  g_listsDrawn = &drawn;
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices;
  actorServices->actorDrawRuns = [](PrimDrawContext* context) {
    context->stridedRun = [](const PrimDrawContext*, const PrimSetEntry* entries, uint32_t, uint32_t) {
      g_listsDrawn->push_back("actors " + std::to_string(entries - g_listEntries));
    };
  };
  services_->applyStageObjectShaderValues = [](const PrimDrawRecord* record, hxgl::CShader*) {
    if (record == g_stageRecord) g_listsDrawn->push_back("stage 5");
  };
  // The stage entry's shader lies at a kind the pass leaves alone.
  GetShaderSlotTable().Init(renderMgr_->scene);
  OnePassShader stageShader;
  hxgl::SetSceneNodeObject(renderMgr_->scene, &stageShader, 30);
  PrimMesh stageMesh;
  stageMesh.materialIndex = 30;
  PrimDrawRecord stageRecord;
  g_stageRecord = &stageRecord;
  PrimSetEntry entries[kRenderQueueListSlots] = {};
  entries[5] = {&stageMesh, &stageRecord};
  g_listEntries = entries;
  const uint32_t block = queue_->GetReadIndex();
  for (uint32_t slot = 0; slot < 7; ++slot) {
    SDisplayList* list = queue_->GetDisplayList(1, slot);
    ASSERT_NE(list, nullptr);
    list->translucentEntries[block] = &entries[slot];
    list->translucentCount[block] = 1;
    // The other blocks' windows and the opaque ones are not drawn.
    list->opaqueEntries[block] = &entries[slot];
    list->opaqueCount[block] = 1;
  }
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  manager_->DrawDepthPass(1);
  device_->EndScene();
  EXPECT_EQ(seen_.views, (std::vector<uint32_t>{1}));
  EXPECT_EQ(drawn, (std::vector<std::string>{"actors 4", "actors 2", "stage 5", "actors 0", "actors 3", "actors 1"}));
  for (uint32_t slot = 0; slot < 7; ++slot) queue_->GetDisplayList(1, slot)->ClearAll();
  hxgl::SetSceneNodeObject(renderMgr_->scene, nullptr, 30);
  GetShaderSlotTable().Clear();
  g_listsDrawn = nullptr;
  g_listEntries = nullptr;
  g_stageRecord = nullptr;
}

}  // namespace
