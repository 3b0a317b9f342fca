// The render system's two set-ups and their teardowns over an archive that
// holds the render shader library: what each form makes, that the library's
// shaders reach the render scene, and that each teardown gives back what
// its form took.

#include "game/app/render_systems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shadow_mapper.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_context.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_passes.h"
#include "game/app/scene_render_systems.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/light/light_manager.h"
#include "game/render/light/light_services.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/scene_draw_mgr.h"
#include "game/render/manager/shadow_views.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/lhsq_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

std::vector<uint8_t> RenderSystemsShaderLibrary() {
  datawriters::LhsqLibrary lib;
  lib.variantSize = 8;
  lib.variants = {datawriters::LhsqWords({0, 0}, 8), datawriters::LhsqWords({1, 0}, 8)};
  lib.passes = {{-1, -1, 0, {}}, {-1, -1, 0, {}}};
  return datawriters::BuildLhsq(lib);
}

class RenderSystemsTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    device_ = MakeRecordingTestDevice("RenderSystemsTest");
    ASSERT_NE(device_, nullptr);
    render_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 320;
      *h = 180;
    };
    datawriters::LinkDataContainerWriter library(0);
    for (int k = 0; k < 3; ++k) library.Add(RenderSystemsShaderLibrary());
    datawriters::LinkDataArchiveWriter writer;
    writer.AddStored(kRenderShaderFile, library.Build());
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
    heapFree_ = Heap().GetFreeBytes();
  }
  void TearDown() override {
    ReleaseModelSceneRenderSystems();
    DestroyDeferredLightingMgr();
    DestroyRenderMgr();
    if (device_ != nullptr) device_->Release();
  }

  int32_t FilledSlots() {
    int32_t filled = 0;
    for (int32_t s = 0; s < kShaderSlotCount; ++s) filled += GetShaderSlotTable().GetShader(s) != nullptr ? 1 : 0;
    return filled;
  }

  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> render_;
  uint32_t heapFree_ = 0;
};

TEST_F(RenderSystemsTest, TheFirstFormMakesTheDrawingSystemsAndItsTeardownKeepsOnlyTheRenderManager) {
  CreateSceneRenderSystems(1);
  RenderMgr* renderMgr = GetRenderMgr();
  ASSERT_NE(renderMgr, nullptr);
  ASSERT_NE(renderMgr->scene, nullptr);
  EXPECT_EQ(renderMgr->splitView, 1);
  EXPECT_EQ(GetShaderSlotTable().scene, renderMgr->scene);
  ASSERT_NE(GetRenderQueue(), nullptr);
  SceneDrawMgr* drawMgr = GetSceneDrawMgr();
  ASSERT_NE(drawMgr, nullptr);
  ASSERT_NE(drawMgr->commandBase, nullptr);
  ASSERT_NE(GetIdleAllocatorRecord(), nullptr);
  EXPECT_NE(GetLightManager(), nullptr);
  // The library's three shaders sit in the slot table and the scene.
  EXPECT_EQ(FilledSlots(), 3);
  EXPECT_NE(renderMgr->scene->nodeObjects[99], nullptr);
  EXPECT_NE(renderMgr->scene->nodeObjects[101], nullptr);
  EXPECT_NE(renderMgr->scene->nodeObjects[103], nullptr);
  EXPECT_EQ(GetPostEffectManager(), nullptr);

  ReleaseSceneRenderSystems();
  EXPECT_EQ(GetLightManager(), nullptr);
  EXPECT_EQ(GetIdleAllocatorRecord(), nullptr);
  EXPECT_EQ(GetSceneDrawMgr(), nullptr);
  EXPECT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetShaderSlotTable().scene, nullptr);
  EXPECT_EQ(FilledSlots(), 0);
  ASSERT_EQ(GetRenderMgr(), renderMgr);
  EXPECT_EQ(renderMgr->scene, nullptr);
  EXPECT_EQ(renderMgr->passArena, nullptr);
  DestroyRenderMgr();
  EXPECT_EQ(Heap().GetFreeBytes(), heapFree_);
}

TEST_F(RenderSystemsTest, TheSecondFormAddsFrameMemoryAndPostEffectsAndItsTeardownTakesTheRenderManager) {
  CreateModelSceneRenderSystems();
  ASSERT_NE(GetRenderMgr(), nullptr);
  EXPECT_EQ(GetRenderMgr()->splitView, 0);
  ASSERT_NE(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetShaderSlotTable().scene, GetRenderMgr()->scene);
  EXPECT_EQ(FilledSlots(), 3);
  EXPECT_NE(GetPostEffectManager(), nullptr);
  EXPECT_NE(GetLightManager(), nullptr);
  // (The deferred lighting's set-up needs its shader files, which this
  // archive does not hold: it leaves no manager.)
  EXPECT_EQ(GetIdleAllocatorRecord(), nullptr);

  ReleaseModelSceneRenderSystems();
  EXPECT_EQ(GetLightManager(), nullptr);
  EXPECT_EQ(GetPostEffectManager(), nullptr);
  EXPECT_EQ(GetSceneDrawMgr(), nullptr);
  EXPECT_EQ(GetRenderQueue(), nullptr);
  EXPECT_EQ(GetRenderMgr(), nullptr);
  EXPECT_EQ(FilledSlots(), 0);
  // The deferred lighting goes with the scene's own release.
  DestroyDeferredLightingMgr();
  EXPECT_EQ(Heap().GetFreeBytes(), heapFree_);
}

TEST_F(RenderSystemsTest, TheScenePassesReachTheProcessWideDrawManager) {
  SceneRenderSystems systems;
  EXPECT_EQ(SceneDrawMgrOf(&systems), nullptr);
  CreateSceneRenderSystems(0);
  ISceneDrawMgr* drawMgr = SceneDrawMgrOf(&systems);
  ASSERT_NE(drawMgr, nullptr);
  SceneDrawMgr* manager = GetSceneDrawMgr();
  const uint32_t r = GetRenderQueue()->GetReadIndex();
  manager->cascadeFar[0][r] = 9000.0f;
  drawMgr->RenderShadowCasters(0);  // no block mapper yet: the range still goes back
  EXPECT_EQ(manager->cascadeFar[0][r], 6000.0f);
  // A scene letting go of its adapter keeps the set-up's manager.
  drawMgr->Release();
  EXPECT_EQ(GetSceneDrawMgr(), manager);
  EXPECT_EQ(FilledSlots(), 3);
  ReleaseSceneRenderSystems();
  EXPECT_EQ(GetSceneDrawMgr(), nullptr);
  EXPECT_EQ(SceneDrawMgrOf(&systems), nullptr);
}

// Without a draw manager of its own a scene's passes still bind the block's
// light set of the view to the renderer's light record (the background
// pass) and derive the render manager's render cameras (the single view).
TEST_F(RenderSystemsTest, ThePassesBindTheLightSetAndDeriveTheRenderCamerasThroughTheProcessWideManager) {
  CreateSceneRenderSystems(0);
  DestroyDeferredLightingMgr();  // its own light pass would bind the set as well
  RenderMgr* renderMgr = GetRenderMgr();
  ASSERT_NE(renderMgr, nullptr);
  hxgl::CSceneContext* record = renderMgr->sceneContext;
  ASSERT_NE(record, nullptr);
  ScopedServices<&GetLightServices, &InstallLightServices> lights;
  lights->rendererLightContext = [] { return GetRenderMgr()->sceneContext; };
  SceneRenderSystems systems;
  systems.actors = nullptr;

  // The passes take the block they are given, which need not be R.
  const uint32_t r = (GetRenderQueue()->GetReadIndex() + 1) % kRenderQueueBlocks;
  GetFrameLightBlock(GetRenderQueue()->GetReadIndex())->directional.count[1] = 0;
  FrameLightBlock* block = GetFrameLightBlock(r);
  block->directional.count[1] = 2;
  block->directional.lights[1][1] = DirectionalLight{{0.0f, -1.0f, 0.0f, 0.0f}, {0.5f, 0.6f, 0.7f, 1.0f}};
  block->ambient[1][0] = 0.125f;
  record->useWord = 0;
  RenderView(1, r, device_, &systems);
  EXPECT_EQ(hxgl::SceneLightCount(record->useWord, 0), 2u);
  EXPECT_EQ(record->Lights(0)[8 + 5], 0.6f);  // the second light's green
  EXPECT_EQ(record->Ambient()[0], 0.125f);

  // The single view may be drawn while the worker steps the scene: the
  // render camera comes from the block's captured camera, never from the
  // live slot the worker may be writing.
  hxgl::CCamera captured;
  captured.Setup({0.0f, 50.0f, 200.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.2f, 0.9f, 10.0f,
                 4000.0f, 1.5f, 0.0f);
  const hxgl::S_MATRIX44 expected = captured.params.viewProjection;
  const hxgl::CCamera* shown[kRenderQueueViews] = {&captured, nullptr};
  GetRenderQueue()->CaptureCameras(r, shown);
  CView& slot = renderMgr->cameraSlots[0];
  slot.Setup({300.0f, -20.0f, 10.0f, 1.0f}, {5.0f, 5.0f, 5.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, 0.0f, 1.2f, 1.0f,
             900.0f, 1.0f, 0.0f);
  RenderSingleView(r, device_, &systems, false);
  const hxgl::S_MATRIX44& got = renderMgr->renderCameras[0].params.viewProjection;
  const hxgl::S_MATRIX44& live = slot.params.viewProjection;
  bool differsFromLive = false;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(got.m[i][j], expected.m[i][j], 1e-4f) << i << j;
      differsFromLive = differsFromLive || std::fabs(got.m[i][j] - live.m[i][j]) > 1e-3f;
    }
  }
  EXPECT_TRUE(differsFromLive);
  ReleaseSceneRenderSystems();
}

// The single view's viewport is the one its block copied with view 0's
// camera, rounded, depths 0 to 1: the live slot may already have moved on
// the stepping thread.
TEST_F(RenderSystemsTest, TheSingleViewSetsTheViewportItsBlockCopiedWithTheCamera) {
  CreateSceneRenderSystems(0);
  DestroyDeferredLightingMgr();
  RenderMgr* renderMgr = GetRenderMgr();
  ASSERT_NE(renderMgr, nullptr);
  RenderQueue* queue = GetRenderQueue();
  ASSERT_NE(queue, nullptr);
  SceneRenderSystems systems;
  systems.actors = nullptr;
  const uint32_t r = queue->GetReadIndex();
  const float copied[4] = {16.4f, 8.5f, 288.0f, 162.6f};
  queue->CaptureCameraViewport(r, 0, copied);
  CView& slot = renderMgr->cameraSlots[0];
  slot.viewport[0] = 1.0f;
  slot.viewport[2] = 100.0f;
  slot.viewport[3] = 50.0f;
  ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  device_->SetViewportRect(0, 0, 4, 4, 0.25f, 0.5f);
  RenderSingleView(r, device_, &systems, false);
  const hxgl::CDX9Surface* back = device_->GetDefaultTargets()->Color(0);
  EXPECT_EQ(back->viewport.x, 16);
  EXPECT_EQ(back->viewport.y, 9);  // halves round away from zero
  EXPECT_EQ(back->viewport.width, 288);
  EXPECT_EQ(back->viewport.height, 163);
  float minDepth = -1.0f, maxDepth = -1.0f;
  device_->GetViewportDepthRange(&minDepth, &maxDepth);
  EXPECT_EQ(minDepth, 0.0f);
  EXPECT_EQ(maxDepth, 1.0f);

  // A block no camera was copied into leaves the device's viewport.
  const float none[4] = {};
  queue->CaptureCameraViewport(r, 0, none);
  device_->SetViewportRect(0, 0, 4, 4, 0.0f, 1.0f);
  RenderSingleView(r, device_, &systems, false);
  EXPECT_EQ(back->viewport.width, 4);
  device_->EndScene();
  ReleaseSceneRenderSystems();
}

// The orders the shell can reach beyond a set-up and its own teardown: the
// second form set up over a live first one, and the render manager
// destroyed (a scene's common release) before the form's teardown. Each
// keeps the library's shaders valid and gives every block back.
TEST_F(RenderSystemsTest, ASetUpOverALiveFormAndAnEarlyRenderManagerReleaseGiveEverythingBack) {
  CreateSceneRenderSystems(0);
  CreateModelSceneRenderSystems();
  RenderMgr* renderMgr = GetRenderMgr();
  ASSERT_NE(renderMgr, nullptr);
  EXPECT_EQ(FilledSlots(), 3);
  EXPECT_NE(renderMgr->scene->nodeObjects[99], nullptr);
  ASSERT_NE(GetSceneDrawMgr(), nullptr);
  EXPECT_NE(GetSceneDrawMgr()->commandBase, nullptr);
  ReleaseModelSceneRenderSystems();
  ReleaseSceneRenderSystems();
  DestroyDeferredLightingMgr();  // it goes with the scene's own release
  EXPECT_EQ(Heap().GetFreeBytes(), heapFree_);

  CreateSceneRenderSystems(0);
  DestroyRenderMgr();
  ReleaseSceneRenderSystems();
  EXPECT_EQ(GetSceneDrawMgr(), nullptr);
  EXPECT_EQ(Heap().GetFreeBytes(), heapFree_);
}

// A scene's render resources attach the shadow-map targets to the blocks'
// mappers through the process-wide draw manager; its unload detaches and
// gives them back, and the next start attaches them anew.
TEST_F(RenderSystemsTest, AScenesUnloadGivesTheShadowTargetsBackAndItsNextStartAttachesThemAgain) {
  struct UnloadScene : CSceneMain {
    void Update() override {}
    void PrepareDraw() override {}
    bool IsDone() override { return false; }
    void Draw() override {}
  };
  // The blocks' mappers live in the queue's arena from the work allocator.
  std::unique_ptr<uint8_t[]> work(new uint8_t[kWorkArenaSize]);
  ASSERT_TRUE(GetProgramHeap().slot.Setup(work.get(), &Heap()));
  struct Systems {
    Systems() {
      *GetSceneRenderSystems() = SceneRenderSystems{};
      CreateSceneRenderSystems(0);
    }
    ~Systems() {
      ReleaseSceneRenderSystems();
      DestroyDeferredLightingMgr();
      DropShadowTargets();
      GetProgramHeap().slot.Release();
    }
  } systems;
  RenderQueue* queue = GetRenderQueue();
  ASSERT_NE(queue, nullptr);
  ASSERT_NE(queue->GetShadowMapper(0), nullptr);
  ShadowTargets& targets = GetShadowTargets();
  auto scene = std::make_unique<UnloadScene>();
  for (int32_t start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    scene->BuildRenderResources();
    hxgl::CDX9Texture* map = targets.maps[0];
    ASSERT_NE(map, nullptr);
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_EQ(queue->GetShadowMapper(b)->shadowTexture, map);
    map->AddRef();  // kept alive to see the unload's drop
    scene->UnloadCommon();
    for (uint32_t b = 0; b < kRenderQueueBlocks; ++b) EXPECT_EQ(queue->GetShadowMapper(b)->shadowTexture, nullptr);
    for (uint32_t c = 0; c < kShadowTargetCascades; ++c) {
      EXPECT_EQ(targets.maps[c], nullptr);
      EXPECT_EQ(targets.depths[c], nullptr);
    }
    // Ours was the last reference left.
    EXPECT_EQ(map->Release(), 0);
  }
}

// Without a draw manager of its own a running scene's view preparation
// reaches the process-wide one, which prepares the view's shadow casters.
TEST_F(RenderSystemsTest, AScenesViewPreparationReachesTheProcessWideDrawManager) {
  struct ViewScene : CSceneMain {
    void Update() override {}
    void PrepareDraw() override {}
    bool IsDone() override { return false; }
    void Draw() override {}
  };
  *GetSceneRenderSystems() = SceneRenderSystems{};
  CreateSceneRenderSystems(0);
  SceneDrawMgr* manager = GetSceneDrawMgr();
  if (manager == nullptr) ReleaseSceneRenderSystems();
  ASSERT_NE(manager, nullptr);
  manager->drawCount = 7;
  manager->scratch[0] = 0x5A;
  auto scene = std::make_unique<ViewScene>();
  scene->PrepareViews();
  EXPECT_EQ(manager->drawCount, 0u);
  EXPECT_EQ(manager->scratch[0], 0);
  scene.reset();
  ReleaseSceneRenderSystems();
  DestroyDeferredLightingMgr();
}

}  // namespace
