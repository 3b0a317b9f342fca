// The render manager: its pass arena, engine scene and light record made
// and released, the camera slots' split and full-height bytes, and the
// entry points without an object.

#include "game/render/manager/render_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_context.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/view/view_module_slots.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

int32_t g_renderMgrHeight = 720;

class RenderMgrTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kHeapBytes = 1u << 20;

  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(heap_.ok());
    g_renderMgrHeight = 720;
    services_->renderSize = [](int32_t* w, int32_t* h) {
      *w = 1280;
      *h = g_renderMgrHeight;
    };
    services_->resolutionScale = [] { return 0.5f; };
    heapFree_ = GetProgramHeap().heap.GetFreeBytes();
    savedTicks_ = GetCurrentTicksPerFrame();
  }
  void TearDown() override {
    // The rate is process-wide: a test that changes it puts it back (a rate
    // never set reads 0 and cannot be set again, so it becomes 1).
    if (GetCurrentTicksPerFrame() != savedTicks_) SetCurrentFrameRate(savedTicks_ >= 1 ? savedTicks_ : 1);
    DestroyRenderMgr();
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), heapFree_);
    GfxDeviceTest::TearDown();
  }

  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> services_;
  ScopedProgramHeap heap_{kHeapBytes};
  int32_t savedTicks_ = 0;
  uint32_t heapFree_ = 0;
};

TEST_F(RenderMgrTest, PassResourcesComeFromTheirArenaAndGoBackWhole) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(CreateRenderMgr(), manager);  // one object
  EXPECT_EQ(manager->passArena, nullptr);
  EXPECT_EQ(manager->scene, nullptr);
  EXPECT_EQ(manager->splitView, 0);
  const uint32_t withObject = GetProgramHeap().heap.GetFreeBytes();

  CreatePassResources(manager, 0);
  ASSERT_NE(manager->passArena, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(manager->passArena) % 16, 0u);
  ASSERT_NE(manager->scene, nullptr);
  ASSERT_NE(manager->sceneContext, nullptr);
  EXPECT_EQ(manager->scene->allocator, &manager->passAllocator);
  EXPECT_EQ(manager->sceneContext->capacityWord, kRenderSceneContextFlags);
  EXPECT_EQ(manager->scene->device, hxgl::GetGraphicsDevice());
  EXPECT_EQ(manager->passAllocator.GetUsedBlockCount(), 2);

  // A second set-up releases the first: the arena is taken once.
  const uint32_t afterFirst = GetProgramHeap().heap.GetFreeBytes();
  CreatePassResources(manager, 0);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), afterFirst);

  ReleasePassResources(manager);
  EXPECT_EQ(manager->scene, nullptr);
  EXPECT_EQ(manager->sceneContext, nullptr);
  EXPECT_EQ(manager->passArena, nullptr);
  EXPECT_FALSE(manager->passAllocator.IsSetUp());
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), withObject);
  ReleasePassResources(manager);  // twice is harmless
}

TEST_F(RenderMgrTest, AHeapWithoutRoomLeavesEveryPartNullAndStillSetsTheCameras) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  // Take everything the heap has left.
  CBlockHeap& heap = GetProgramHeap().heap;
  void* hog = heap.AllocAligned(heap.GetFreeBytes() - 64, 16);
  ASSERT_NE(hog, nullptr);
  CreatePassResources(manager, 0);
  EXPECT_EQ(manager->passArena, nullptr);
  EXPECT_EQ(manager->scene, nullptr);
  EXPECT_EQ(manager->sceneContext, nullptr);
  EXPECT_EQ(manager->cameraSlots[0].viewport[2], 1280.0f);
  heap.Free(hog);
}

TEST_F(RenderMgrTest, AViewsFrustumKeepsWhatLiesBetweenItsSidesAndBeyondItsNearPlane) {
  float planes[12] = {};
  EXPECT_FALSE(CopyViewFrustum(0, planes)) << "no manager";
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  // From the origin along +z, 90 degrees wide both ways.
  hxgl::S_CAMERA& camera = manager->cameraSlots[1].params;
  camera.eye = {0.0f, 0.0f, 0.0f, 1.0f};
  camera.target = {0.0f, 0.0f, 1000.0f, 1.0f};
  camera.up = {0.0f, 1.0f, 0.0f, 0.0f};
  camera.fieldOfView = 1.5707964f;
  camera.aspect = 1.0f;
  camera.nearPlane = 64.0f;
  ASSERT_TRUE(CopyViewFrustum(1, planes));
  struct Case {
    float x, y, z;
    bool inside;
  } const cases[] = {
      {0.0f, 0.0f, 500.0f, true},   {450.0f, 300.0f, 500.0f, true}, {-450.0f, 0.0f, 500.0f, true},
      {550.0f, 0.0f, 500.0f, false}, {-550.0f, 0.0f, 500.0f, false}, {0.0f, 0.0f, -100.0f, false},
      {0.0f, 0.0f, 60.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    bool inside = true;
    for (int32_t p = 0; p < 3; ++p) {
      const float* plane = &planes[p * 4];
      if (plane[0] * c.x + plane[1] * c.y + plane[2] * c.z + plane[3] < 0.0f) inside = false;
    }
    EXPECT_EQ(inside, c.inside);
  }
  // No such slot, and a camera without a direction, leave the planes alone.
  planes[0] = 7.0f;
  EXPECT_FALSE(CopyViewFrustum(2, planes));
  EXPECT_FALSE(CopyViewFrustum(-1, planes));
  camera.target = camera.eye;
  EXPECT_FALSE(CopyViewFrustum(1, planes));
  EXPECT_EQ(planes[0], 7.0f);
}

TEST_F(RenderMgrTest, SplitViewHalvesTheRenderHeightAndClearsBothFullHeightBytes) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  CreatePassResources(manager, 1);
  const CView& top = manager->cameraSlots[0];
  const CView& bottom = manager->cameraSlots[1];
  EXPECT_EQ(manager->splitView, 1);
  EXPECT_EQ(top.viewport[0], 0.0f);
  EXPECT_EQ(top.viewport[1], 0.0f);
  EXPECT_EQ(top.viewport[2], 1280.0f);
  EXPECT_EQ(top.viewport[3], 360.0f);
  EXPECT_EQ(bottom.viewport[1], 360.0f);
  EXPECT_EQ(bottom.viewport[3], 360.0f);
  EXPECT_EQ(top.fullHeight, 0);
  EXPECT_EQ(bottom.fullHeight, 0);
  EXPECT_TRUE(IsSplitViewActive(1));
  EXPECT_FALSE(IsSplitViewActive(0));
  EXPECT_FALSE(IsAnyCameraFullHeight());

  SetSplitView(manager, 0);
  EXPECT_EQ(manager->splitView, 0);
  for (const CView& view : manager->cameraSlots) {
    EXPECT_EQ(view.viewport[1], 0.0f);
    EXPECT_EQ(view.viewport[3], 720.0f);
    EXPECT_EQ(view.fullHeight, 1);
  }
  EXPECT_FALSE(IsSplitViewActive(1));
  EXPECT_TRUE(IsAnyCameraFullHeight());
}

TEST_F(RenderMgrTest, SlotZeroCoveringTheHeightHidesTheSecondViewEvenWithSplitViewOn) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  CreatePassResources(manager, 1);
  manager->cameraSlots[0].fullHeight = 1;
  EXPECT_FALSE(IsSplitViewActive(1));
  EXPECT_TRUE(IsAnyCameraFullHeight());
  manager->cameraSlots[0].fullHeight = 0;
  manager->cameraSlots[1].fullHeight = 1;
  EXPECT_TRUE(IsSplitViewActive(1));
  EXPECT_TRUE(IsAnyCameraFullHeight());
}

TEST_F(RenderMgrTest, ResetCameraPlacesTheStartCameraWithTheDefaultLens) {
  CView view;
  EXPECT_EQ(view.inverseView.m[3][3], 1.0f);
  EXPECT_EQ(view.fullHeight, 0);
  view.SetLens(CameraLens{30.0f, 1.0f, 2.0f, 0.0f, 0.0f, 10.0f, 10.0f});
  EXPECT_EQ(view.resetRequest, 1);
  ResetCamera(&view, nullptr);
  EXPECT_EQ(view.resetRequest, 0);
  EXPECT_EQ(view.params.eye.x, 1000.0f);
  EXPECT_EQ(view.params.eye.y, 116.0f);
  EXPECT_EQ(view.params.eye.z, 2000.0f);
  EXPECT_EQ(view.params.target.x, 0.0f);
  EXPECT_EQ(view.params.target.y, 116.0f);
  EXPECT_NEAR(view.params.fieldOfView, 40.0f * 0.017453292f, 1e-6f);
  EXPECT_EQ(view.params.nearPlane, 64.0f);
  EXPECT_EQ(view.params.farPlane, 40000.0f);  // 80,000 x the scale 0.5
  EXPECT_FLOAT_EQ(view.params.aspect, 1280.0f / 720.0f);
  EXPECT_EQ(view.fieldOfViewDegrees, 40.0f);
  EXPECT_EQ(view.upDirection[1], 1.0f);
  EXPECT_EQ(view.forwardDirection[2], 1.0f);
  EXPECT_EQ(view.fullHeight, 1);
  // A lens lower than the render height is not full height.
  g_renderMgrHeight = 1080;
  ResetCamera(&view, nullptr);
  EXPECT_EQ(view.fullHeight, 1);
  CameraLens lens = DefaultCameraLens();
  lens.height = 540.0f;
  ResetCamera(&view, &lens);
  EXPECT_EQ(view.fullHeight, 0);
}

// The render cameras of a synchronous screen follow the live slots' lens
// and placement as a frame block's copy would, the roll included; a hidden
// second view leaves its render camera alone.
TEST_F(RenderMgrTest, TheRenderCamerasAreDerivedFromTheShownSlots) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  CreatePassResources(manager, 0);
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  hxgl::CCamera expected[2];
  expected[0].Setup({10.0f, 200.0f, -300.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f}, up, 0.3f, 0.8f, 64.0f, 9000.0f, 1.5f,
                    0.0f);
  expected[1].Setup({-50.0f, 20.0f, 70.0f, 1.0f}, {5.0f, 0.0f, 5.0f, 1.0f}, up, 0.0f, 1.1f, 10.0f, 5000.0f, 2.0f,
                    0.0f);
  const auto place = [&](int32_t c) {
    // The slot's parameters as the view modules leave them: matrices stale.
    hxgl::S_CAMERA& p = manager->cameraSlots[c].params;
    p = expected[c].params;
    p.view = p.projection = p.viewProjection = hxgl::S_MATRIX44{};
    manager->cameraSlots[c].viewDirty = 1;
    manager->cameraSlots[c].projectionDirty = 1;
  };
  place(0);
  place(1);
  const hxgl::S_MATRIX44 untouched = manager->renderCameras[1].params.view;

  // Split view off: only the first view is drawn.
  UpdateCameraViewMatrices(manager);
  const auto same = [](const hxgl::S_MATRIX44& a, const hxgl::S_MATRIX44& b) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-4f) return false;
      }
    }
    return true;
  };
  const hxgl::CCamera& first = manager->renderCameras[0];
  EXPECT_TRUE(same(first.params.view, expected[0].params.view));
  EXPECT_TRUE(same(first.params.projection, expected[0].params.projection));
  EXPECT_TRUE(same(first.params.viewProjection, expected[0].params.viewProjection));
  EXPECT_FALSE(same(first.params.view, first.params.lookAt));  // the roll is in
  EXPECT_EQ(first.viewDirty, 0);
  EXPECT_EQ(first.projectionDirty, 0);
  EXPECT_TRUE(same(manager->renderCameras[1].params.view, untouched));

  // The second view shown: both; the live slots keep their stale matrices.
  SetSplitView(manager, 1);
  place(0);
  place(1);
  UpdateCameraViewMatrices(manager);
  EXPECT_TRUE(same(manager->renderCameras[1].params.viewProjection, expected[1].params.viewProjection));
  EXPECT_EQ(manager->cameraSlots[1].viewDirty, 1);
  // Slot 0 covering the render height hides the second view again.
  manager->renderCameras[1].params.view = untouched;
  manager->cameraSlots[0].fullHeight = 1;
  UpdateCameraViewMatrices(manager);
  EXPECT_TRUE(same(manager->renderCameras[1].params.view, untouched));
}

// A view drawn from a frame block takes the block's captured cameras, both
// views, whatever the live slots hold (another thread may be writing them).
TEST_F(RenderMgrTest, TheRenderCamerasOfABlockAreItsCapturedCameras) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->Init();
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  hxgl::CCamera captured[2];
  captured[0].Setup({10.0f, 200.0f, -300.0f, 1.0f}, {0.0f, 100.0f, 0.0f, 1.0f}, up, 0.3f, 0.8f, 64.0f, 9000.0f,
                    1.5f, 0.0f);
  captured[1].Setup({-50.0f, 20.0f, 70.0f, 1.0f}, {5.0f, 0.0f, 5.0f, 1.0f}, up, 0.0f, 1.1f, 10.0f, 5000.0f, 2.0f,
                    0.0f);
  const hxgl::CCamera* shown[kRenderQueueViews] = {&captured[0], &captured[1]};
  const uint32_t block = 2;
  queue->CaptureCameras(block, shown);
  for (int32_t c = 0; c < kCameraSlotCount; ++c) {
    manager->cameraSlots[c].Setup({1.0f, 2.0f, 3.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, up, 0.0f, 1.3f, 1.0f, 100.0f,
                                  1.0f, 0.0f);
  }
  UpdateCameraViewMatrices(manager, queue, block);
  for (int32_t c = 0; c < kCameraSlotCount; ++c) {
    SCOPED_TRACE(c);
    const hxgl::S_CAMERA& got = manager->renderCameras[c].params;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(got.view.m[i][j], captured[c].params.view.m[i][j], 1e-4f);
        EXPECT_NEAR(got.viewProjection.m[i][j], captured[c].params.viewProjection.m[i][j], 1e-4f);
      }
    }
    EXPECT_GT(std::fabs(got.viewProjection.m[0][0] - manager->cameraSlots[c].params.viewProjection.m[0][0]) +
                  std::fabs(got.viewProjection.m[3][2] - manager->cameraSlots[c].params.viewProjection.m[3][2]),
              1e-3f);
  }
  UpdateCameraViewMatrices(manager, nullptr, block);  // no queue: nothing
  UpdateCameraViewMatrices(nullptr, queue, block);
  DestroyRenderQueue();
}

// The render context's shadow slot holds its shadow map by reference, hands
// it out as the first shadow texture only, and lets go of it with the pass
// resources.
TEST_F(RenderMgrTest, TheShadowSlotHoldsItsMapUntilThePassResourcesGo) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  CreatePassResources(manager, 0);
  hxgl::CDX9Texture* map = device_->CreateTexture(64, 64, 1);
  ASSERT_NE(map, nullptr);
  const int32_t held = map->GetRefCount();
  BindRenderShadowTexture(map);
  BindRenderShadowTexture(map);  // the same map: one reference
  EXPECT_EQ(map->GetRefCount(), held + 1);
  EXPECT_EQ(manager->shadowSlot.GetShadowTexture(0), &map->slot);
  EXPECT_EQ(manager->shadowSlot.GetShadowTexture(1), nullptr);
  EXPECT_EQ(manager->shadowSlot.GetJitterTexture(), nullptr);
  float nearDistance = 0.0f, farDistance = 0.0f;
  manager->shadowSlot.GetFadeRange(&nearDistance, &farDistance);
  EXPECT_EQ(nearDistance, 2000.0f);
  EXPECT_EQ(farDistance, 6000.0f);
  ReleasePassResources(manager);
  EXPECT_EQ(map->GetRefCount(), held);
  EXPECT_EQ(manager->shadowSlot.Texture(), nullptr);
  BindRenderShadowTexture(map);
  BindRenderShadowTexture(nullptr);
  EXPECT_EQ(map->GetRefCount(), held);
  map->Release();
}

// The module kind the camera-slot tests build: it moves its camera a
// little each update and finishes it by angles.
std::string g_slotModuleTrace;
class PanningModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t keep) override { g_slotModuleTrace += "enter" + std::to_string(keep) + " "; }
  void Leave() override { g_slotModuleTrace += "leave "; }
  void Update() override { camera->orientation[1] += 0.1f; }
  void Apply() override {}
  void Commit() override { camera->UpdateMatrices(1); }
};
static_assert(FitsViewModuleStorage<PanningModule>());
CViewModuleBase* BuildPanningModule(int32_t, void* storage) { return new (storage) PanningModule(); }

TEST_F(RenderMgrTest, TheViewportGoesToTheDeviceRoundedWithTheFullDepthRange) {
  CView view;
  const CameraLens lens{40.0f, 64.0f, 1000.0f, 10.4f, 359.6f, 640.5f, 360.2f};
  ResetCamera(&view, &lens);
  ASSERT_TRUE(device_->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0));
  device_->SetViewportRect(1, 2, 3, 4, 0.25f, 0.5f);
  ApplyCameraViewport(&view, device_);
  const hxgl::CDX9Surface* back = device_->GetDefaultTargets()->Color(0);
  EXPECT_EQ(back->viewport.x, 10);
  EXPECT_EQ(back->viewport.y, 360);
  EXPECT_EQ(back->viewport.width, 641);  // halves round away from zero
  EXPECT_EQ(back->viewport.height, 360);
  float minDepth = -1.0f, maxDepth = -1.0f;
  device_->GetViewportDepthRange(&minDepth, &maxDepth);
  EXPECT_EQ(minDepth, 0.0f);
  EXPECT_EQ(maxDepth, 1.0f);
  ApplyCameraViewport(nullptr, device_);
  ApplyCameraViewport(&view, nullptr);
  EXPECT_EQ(back->viewport.x, 10);
  device_->EndScene();
}

TEST_F(RenderMgrTest, TheSlotsFrameDrivesTheCameraSlotsAndResetsOnlyDrivenOnes) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  SetSplitView(manager, 0);
  // Without the slots object nothing moves.
  UpdateViewModulesFrame();
  SetViewModule();
  UpdateActiveCameras();
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  slots->builder = BuildPanningModule;
  g_slotModuleTrace.clear();

  // The menu scene's order: the request applied now, then the step.
  RequestViewModule(slots, 0, 12, 1);
  SetViewModule();
  EXPECT_EQ(g_slotModuleTrace, "enter1 ");
  ASSERT_NE(slots->active[0], nullptr);
  EXPECT_EQ(slots->active[0]->camera, &manager->cameraSlots[0]);
  ASSERT_TRUE(SetCurrentFrameRate(2));  // 30 frames a second; TearDown restores it
  UpdateViewModulesFrame();
  const CView& slot0 = manager->cameraSlots[0];
  EXPECT_NEAR(slot0.orientation[1], 0.1f, 1e-6f);
  EXPECT_EQ(slots->frameStep[0], 2.0f);
  EXPECT_EQ(slots->frameStep[1], 2.0f);
  // Aimed by its angles: the target keeps the eye's distance.
  EXPECT_NEAR(slot0.GetTargetDistance(), std::sqrt(1000.0f * 1000.0f + 2000.0f * 2000.0f), 0.5f);

  // A lens set on both slots resets only the slot a module drives.
  const CameraLens lens{30.0f, 8.0f, 500.0f, 0.0f, 0.0f, 1280.0f, 360.0f};
  manager->cameraSlots[0].SetLens(lens);
  manager->cameraSlots[1].SetLens(lens);
  UpdateActiveCameras();
  EXPECT_EQ(manager->cameraSlots[0].resetRequest, 0);
  EXPECT_EQ(manager->cameraSlots[0].fieldOfViewDegrees, 30.0f);
  EXPECT_EQ(manager->cameraSlots[0].orientation[1], 0.0f);
  EXPECT_EQ(manager->cameraSlots[1].resetRequest, 1);
  EXPECT_EQ(manager->cameraSlots[1].fieldOfViewDegrees, 40.0f);

  DestroyViewModuleSlots();
  EXPECT_EQ(g_slotModuleTrace, "enter1 leave ");
}

TEST_F(RenderMgrTest, ACameraPlacedBehindAPointLooksAtIt) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  SetSplitView(manager, 0);
  const hxgl::S_VECTOR4 point{100.0f, 50.0f, -20.0f, 1.0f};
  PlaceCameraBehind(0, point, 0.0f);
  const CView& view = manager->cameraSlots[0];
  EXPECT_NEAR(view.params.eye.x, 100.0f, 1e-3f);
  EXPECT_NEAR(view.params.eye.y, 50.0f, 1e-3f);
  EXPECT_NEAR(view.params.eye.z, -520.0f, 1e-3f);
  EXPECT_NEAR(view.params.target.z, -20.0f, 1e-3f);
  EXPECT_NEAR(view.forwardDirection[2], 1.0f, 1e-5f);
  EXPECT_EQ(view.viewDirty, 0);
  // A quarter turn puts the eye 500 units along -x of the point (z turns
  // towards x about y).
  PlaceCameraBehind(1, point, 1.5707964f);
  const CView& second = manager->cameraSlots[1];
  EXPECT_NEAR(second.params.eye.x, -400.0f, 1e-2f);
  EXPECT_NEAR(second.params.eye.z, -20.0f, 1e-2f);
  EXPECT_NEAR(second.params.target.x, 100.0f, 1e-2f);
  PlaceCameraBehind(2, point, 0.0f);  // no such slot
}

TEST_F(RenderMgrTest, AFlyThroughRequestStartsFromCameraSlotZero) {
  RenderMgr* manager = CreateRenderMgr();
  ASSERT_NE(manager, nullptr);
  SetSplitView(manager, 0);
  const hxgl::S_VECTOR4 eye{3000.0f, 500.0f, 1000.0f, 1.0f};
  const hxgl::S_VECTOR4 target{3000.0f, 0.0f, 2000.0f, 1.0f};
  RequestFlyThrough(eye, target, 5, nullptr, nullptr);  // no slots: nothing
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  RequestFlyThrough(eye, target, 5, nullptr, nullptr);
  const FlyThroughPath& path = slots->flyThroughPath[0];
  // The way out starts at slot 0's eye and target (the reset camera's).
  EXPECT_EQ(path.eye[0].x, manager->cameraSlots[0].params.eye.x);
  EXPECT_EQ(path.eye[0].z, manager->cameraSlots[0].params.eye.z);
  EXPECT_EQ(path.target[0].z, manager->cameraSlots[0].params.target.z);
  EXPECT_EQ(path.eye[1].x, 3000.0f);
  EXPECT_EQ(path.eye[1].delay, 5);
  EXPECT_EQ(slots->pendingKind[0], 2);
  DestroyViewModuleSlots();
}

TEST(RenderMgrAbsent, EveryEntryPointToleratesNoObject) {
  ASSERT_EQ(GetRenderMgr(), nullptr);
  EXPECT_FALSE(IsSplitViewActive(1));
  EXPECT_FALSE(IsAnyCameraFullHeight());
  CreatePassResources(nullptr, 1);
  ReleasePassResources(nullptr);
  ReleaseViewAttachments(nullptr);
  SetSplitView(nullptr, 1);
  UpdateCameraViewMatrices(nullptr);
  BindRenderShadowTexture(nullptr);
  UpdateActiveCameras();
  SetViewModule();
  UpdateViewModulesFrame();
  PlaceCameraBehind(0, hxgl::S_VECTOR4{}, 0.0f);
  DestroyRenderMgr();
}

}  // namespace
