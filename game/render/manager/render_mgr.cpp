/*
 * Owns the process-wide render manager with the engine objects and cameras kept in it.
 * CreateRenderMgr makes the object, CreatePassResources then fills it with a scene and scene
 * context that live in one arena, and DestroyRenderMgr undoes both. Functions without a manager
 * argument reach the object through g_renderMgr, which is null before set-up and after release.
 * Camera data starts in the two camera slots, which lens resets, view modules and
 * PlaceCameraBehind change, and reaches the render cameras either straight from the slots or from
 * a frame block of the render queue.
 */
#include "game/render/manager/render_mgr.h"

#include <cmath>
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
  // Binding the held texture again changes nothing, so the slot keeps exactly one reference. For
  // another texture the new reference is taken before the old one is dropped.
  if (texture == texture_) return;
  if (texture != nullptr) texture->AddRef();
  if (texture_ != nullptr) texture_->Release();
  texture_ = texture;
}

const hxgl::S_DX9_GD_TEX_SLOT* RenderShadowSlot::GetShadowTexture(uint32_t i) const {
  // Only index 0 has a texture. The pointer leads into the held texture itself, so it is good only
  // while the slot keeps its reference.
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
  // Built in place on a heap block, so the object must end by an explicit destructor call and a
  // heap free, as DestroyRenderMgr does, and not by delete.
  g_renderMgr = new (block) RenderMgr();
  return g_renderMgr;
}

void DestroyRenderMgr() {
  RenderMgr* manager = g_renderMgr;
  if (manager == nullptr) return;
  // Pass resources go first, because releasing them needs the allocator and shadow slot that the
  // destructor in ReleaseViewAttachments ends.
  ReleasePassResources(manager);
  ReleaseViewAttachments(manager);
  g_renderMgr = nullptr;
  GetProgramHeap().heap.Free(manager);
}

void CreatePassResources(RenderMgr* manager, uint8_t splitView) {
  if (manager == nullptr) return;
  // A repeated call starts from an empty state instead of leaking the earlier arena, scene and
  // context.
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
  // Both objects were made over the pass arena, so they must be released before the allocator is
  // detached and the arena freed. The pointers are cleared so that a second release finds nothing
  // to do.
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
  // The destructor runs but the memory stays allocated, so the object must not be used again; the
  // caller frees the block.
  manager->~RenderMgr();
}

void SetSplitView(RenderMgr* manager, uint8_t on) {
  if (manager == nullptr) return;
  manager->splitView = on;
  CameraLens lens = DefaultCameraLens();
  if (on != 0) {
    // With a lens height of 720, half is 360: slot 0 starts at y 0 and slot 1 at y 360, each 360
    // high. One lens is reused, so y must be set before each reset.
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
  // For angle 0 the direction is (0, 0, 1), so a point at (100, 0, 1000) puts the eye at (100, 0,
  // 500).
  view.params.eye = {point.x - 500.0f * direction.x, point.y - 500.0f * direction.y, point.z - 500.0f * direction.z,
                     point.w};
  view.params.target = point;
  view.viewDirty = 1;
  // The angles come from the eye and target, so both must be stored before this call, and the
  // matrices follow last.
  view.UpdateAnglesFromTarget();
  view.UpdateMatrices(1);
}

bool IsSplitViewActive(int32_t n) {
  const RenderMgr* manager = g_renderMgr;
  return manager != nullptr && n == 1 && IsSecondViewShown(manager->splitView, manager->cameraSlots[0].fullHeight);
}

bool CopyViewFrustum(int32_t slot, float planes[12]) {
  const RenderMgr* manager = g_renderMgr;
  if (manager == nullptr || planes == nullptr || slot < 0 || slot >= kCameraSlotCount) return false;
  const hxgl::S_CAMERA& camera = manager->cameraSlots[slot].params;
  float f[3] = {camera.target.x - camera.eye.x, camera.target.y - camera.eye.y, camera.target.z - camera.eye.z};
  const float up[3] = {camera.up.x, camera.up.y, camera.up.z};
  float r[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  const float fLength = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  const float rLength = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  // A camera without a direction, or looking along its up axis, has no
  // sides to cut by.
  if (!(fLength > 0.0f) || !(rLength > 0.0f)) return false;
  for (int32_t i = 0; i < 3; ++i) {
    f[i] /= fLength;
    r[i] /= rLength;
  }
  // An aspect of zero or less counts as 1. The field of view is vertical, so its half-angle is
  // widened through the tangent: 40 degrees at 16:9 gives atan(0.364 x 1.778), about 32.9 degrees
  // to each side.
  const float aspect = camera.aspect > 0.0f ? camera.aspect : 1.0f;
  const float half = std::atan(std::tan(camera.fieldOfView * 0.5f) * aspect);
  // The edge rays of the view are c * f - s * r and c * f + s * r. The dot product of each with
  // its normal below is s * c - s * c = 0, so the side plane holds that ray.
  const float c = std::cos(half);
  const float s = std::sin(half);
  const float eye[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
  // The two sides through the eye, their normals turned inward, then the
  // near plane facing forward.
  const float normals[3][3] = {{c * r[0] + s * f[0], c * r[1] + s * f[1], c * r[2] + s * f[2]},
                               {-c * r[0] + s * f[0], -c * r[1] + s * f[1], -c * r[2] + s * f[2]},
                               {f[0], f[1], f[2]}};
  for (int32_t p = 0; p < 3; ++p) {
    const float* n = normals[p];
    planes[p * 4 + 0] = n[0];
    planes[p * 4 + 1] = n[1];
    planes[p * 4 + 2] = n[2];
    planes[p * 4 + 3] = -(n[0] * eye[0] + n[1] * eye[1] + n[2] * eye[2]);
  }
  // All three planes pass through the eye until here. Lowering d moves the last one forward: with
  // the eye at the origin, looking along +z and a near distance of 64, d becomes -64 and a point
  // at z 64 gives exactly 0.
  planes[11] -= camera.nearPlane;
  return true;
}

void UpdateCameraViewMatrices(RenderMgr* manager) {
  if (manager == nullptr) return;
  const bool second = IsSecondViewShown(manager->splitView, manager->cameraSlots[0].fullHeight);
  for (int32_t c = 0; c < kCameraSlotCount; ++c) {
    if (c == 1 && !second) break;
    hxgl::CCamera& camera = manager->renderCameras[c];
    // The matrices are derived on the copy, so the live camera slot is not changed here.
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
