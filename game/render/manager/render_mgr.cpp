#include "game/render/manager/render_mgr.h"

#include <new>

#include "engine/core/frame_timer.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_context.h"
#include "game/render/frame/frame_submission.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/view/view_module_slots.h"

namespace {

RenderMgr* g_renderMgr = nullptr;

}  // namespace

RenderMgr* GetRenderMgr() { return g_renderMgr; }

void RenderShadowSlot::Bind(hxgl::CDX9Texture* texture) {
  if (texture == texture_) return;
  if (texture != nullptr) texture->AddRef();
  if (texture_ != nullptr) texture_->Release();
  texture_ = texture;
}

const hxgl::S_DX9_GD_TEX_SLOT* RenderShadowSlot::GetShadowTexture(uint32_t i) const {
  return i == 0 && texture_ != nullptr ? &texture_->slot : nullptr;
}

void RenderShadowSlot::GetFadeRange(float* nearDistance, float* farDistance) const {
  const hxgl::CShaderStateManager* manager = hxgl::CShaderStateManager::Current();
  if (nearDistance != nullptr) *nearDistance = manager != nullptr ? manager->CascadeNear() : 2000.0f;
  if (farDistance != nullptr) *farDistance = manager != nullptr ? manager->CascadeFar() : 6000.0f;
}

void BindRenderShadowTexture(hxgl::CDX9Texture* texture) {
  if (g_renderMgr != nullptr) g_renderMgr->shadowSlot.Bind(texture);
}

RenderMgr* CreateRenderMgr() {
  if (g_renderMgr != nullptr) return g_renderMgr;
  void* block = GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(sizeof(RenderMgr)));
  if (block == nullptr) return nullptr;
  g_renderMgr = new (block) RenderMgr();
  return g_renderMgr;
}

void DestroyRenderMgr() {
  RenderMgr* manager = g_renderMgr;
  if (manager == nullptr) return;
  ReleasePassResources(manager);
  ReleaseViewAttachments(manager);
  g_renderMgr = nullptr;
  GetProgramHeap().heap.Free(manager);
}

void CreatePassResources(RenderMgr* manager, uint8_t splitView) {
  if (manager == nullptr) return;
  ReleasePassResources(manager);
  manager->passArena = GetProgramHeap().heap.AllocAligned(kPassArenaBytes, 16);
  if (manager->passArena != nullptr) manager->passAllocator.InitOver(manager->passArena, kPassAllocatorBytes);
  // Without an arena the allocator is not set up and the engine objects
  // fail to allocate: both stay null.
  if (manager->passAllocator.IsSetUp()) {
    manager->scene = hxgl::CScene::Create(&manager->passAllocator, hxgl::GetGraphicsDevice());
    manager->sceneContext = hxgl::CSceneContext::Create(&manager->passAllocator, kRenderSceneContextFlags);
  }
  SetSplitView(manager, splitView);
}

void ReleasePassResources(RenderMgr* manager) {
  if (manager == nullptr) return;
  // The shadow map goes with the context it was bound to.
  manager->shadowSlot.Bind(nullptr);
  // The slot table's entries live in this scene: a table still pointing
  // at it lets them go first instead of keeping a freed scene.
  ShaderSlotTable& table = GetShaderSlotTable();
  if (manager->scene != nullptr && table.scene == manager->scene) table.Clear();
  if (manager->sceneContext != nullptr) {
    manager->sceneContext->Release();
    manager->sceneContext = nullptr;
  }
  if (manager->scene != nullptr) {
    manager->scene->Release();
    manager->scene = nullptr;
  }
  manager->passAllocator.Detach();
  if (manager->passArena != nullptr) {
    GetProgramHeap().heap.Free(manager->passArena);
    manager->passArena = nullptr;
  }
}

void ReleaseViewAttachments(RenderMgr* manager) {
  if (manager == nullptr) return;
  manager->~RenderMgr();
}

void SetSplitView(RenderMgr* manager, uint8_t on) {
  if (manager == nullptr) return;
  manager->splitView = on;
  CameraLens lens = DefaultCameraLens();
  if (on != 0) {
    const float half = lens.height / 2.0f;
    lens.height = half;
    lens.y = 0.0f;
    ResetCamera(&manager->cameraSlots[0], &lens);
    lens.y = half;
    ResetCamera(&manager->cameraSlots[1], &lens);
    return;
  }
  ResetCamera(&manager->cameraSlots[0], &lens);
  ResetCamera(&manager->cameraSlots[1], &lens);
}

void UpdateActiveCameras() {
  RenderMgr* manager = g_renderMgr;
  const ViewModuleSlots* slots = GetViewModuleSlots();
  if (manager == nullptr || slots == nullptr) return;
  for (int32_t s = 0; s < kCameraSlotCount && s < kViewModuleSlotCount; ++s) {
    if (slots->active[s] != nullptr) UpdateActiveCamera(&manager->cameraSlots[s]);
  }
}

void SetViewModule() {
  RenderMgr* manager = g_renderMgr;
  ViewModuleSlots* slots = GetViewModuleSlots();
  if (manager == nullptr || slots == nullptr) return;
  for (int32_t s = 0; s < kViewModuleSlotCount; ++s) ApplyViewModuleRequest(slots, s, &manager->cameraSlots[s]);
}

void UpdateViewModulesFrame() {
  RenderMgr* manager = g_renderMgr;
  ViewModuleSlots* slots = GetViewModuleSlots();
  if (manager == nullptr || slots == nullptr) return;
  CView* const cameras[kViewModuleSlotCount] = {&manager->cameraSlots[0], &manager->cameraSlots[1]};
  UpdateViewModules(slots, cameras, static_cast<float>(GetCurrentTicksPerFrame()));
}

void RequestFlyThrough(const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target, uint16_t hold,
                       const hxgl::S_VECTOR4* via1, const hxgl::S_VECTOR4* via2) {
  RenderMgr* manager = g_renderMgr;
  if (manager == nullptr) return;
  RequestFlyThrough(GetViewModuleSlots(), &manager->cameraSlots[0], eye, target, hold, via1, via2);
}

void PlaceCameraBehind(int32_t slot, const hxgl::S_VECTOR4& point, float angle) {
  RenderMgr* manager = g_renderMgr;
  if (manager == nullptr || slot < 0 || slot >= kCameraSlotCount) return;
  CView& view = manager->cameraSlots[slot];
  const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 direction;
  RotateVectorAboutY(&direction, &ahead, angle);
  view.params.eye = {point.x - 500.0f * direction.x, point.y - 500.0f * direction.y, point.z - 500.0f * direction.z,
                     point.w};
  view.params.target = point;
  view.viewDirty = 1;
  view.UpdateAnglesFromTarget();
  view.UpdateMatrices(1);
}

bool IsSplitViewActive(int32_t n) {
  const RenderMgr* manager = g_renderMgr;
  return manager != nullptr && n == 1 && IsSecondViewShown(manager->splitView, manager->cameraSlots[0].fullHeight);
}

void UpdateCameraViewMatrices(RenderMgr* manager) {
  if (manager == nullptr) return;
  const bool second = IsSecondViewShown(manager->splitView, manager->cameraSlots[0].fullHeight);
  for (int32_t c = 0; c < kCameraSlotCount; ++c) {
    if (c == 1 && !second) break;
    hxgl::CCamera& camera = manager->renderCameras[c];
    CopyCamera(&camera, &manager->cameraSlots[c]);
    DeriveCapturedCamera(&camera);
  }
}

void UpdateCameraViewMatrices(RenderMgr* manager, const RenderQueue* queue, uint32_t block) {
  if (manager == nullptr || queue == nullptr) return;
  for (int32_t c = 0; c < kCameraSlotCount && c < static_cast<int32_t>(kRenderQueueViews); ++c) {
    manager->renderCameras[c] = queue->GetCamera(block, static_cast<uint32_t>(c));
  }
}

hxgl::CScene* RenderScene() {
  const RenderMgr* manager = g_renderMgr;
  return manager != nullptr ? manager->scene : nullptr;
}

void DropRenderSceneShadowMapper() { hxgl::SetSceneShadowMapper(RenderScene(), nullptr); }

bool IsAnyCameraFullHeight() {
  const RenderMgr* manager = g_renderMgr;
  return manager != nullptr && (manager->cameraSlots[0].fullHeight != 0 || manager->cameraSlots[1].fullHeight != 0);
}
