// The deferred manager's depth pass: after the material pass has drawn the
// stage, the stage's depth objects and the view's translucent entries write
// their depth into the depth target, which the post effects read as
// "texZ". Only the depth target is written: the scene's entries of the
// drawn kinds are pointed at the write-depth shaders for the pass and
// emptied again afterwards.

#include <cstdint>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_context.h"
#include "pf/gfx.h"
#include "game/actor/core/actor_services.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/frame/display_list.h"
#include "game/render/frame/prim_draw_run.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/render/frame/shader_slot_table.h"
#include "game/render/manager/render_mgr.h"

namespace {

// The view's display lists whose translucent entries write depth, in the
// order they are drawn. List 5 holds stage objects, the others actors.
constexpr uint32_t kDepthPassLists[] = {4, 2, 5, 0, 3, 1};
constexpr uint32_t kDepthPassStageList = 5;
// Alpha-tested texels at or below this stay out of the depth target.
constexpr uint32_t kDepthPassAlphaReference = 100;
constexpr uint32_t kDepthPassShadeGouraud = 2;

void SetDepthPassStates(hxgl::CDX9GraphicsDevice* device) {
  device->SetDepthFunc(hxgl::COMPARE_LESS_EQUAL);
  device->SetStencilFunc(hxgl::COMPARE_ALWAYS, 0, 0xFFFFFFFFu);
  device->SetAlphaBlendEnable(0, false);
  device->SetAlphaTestCached(true);
  device->SetAlphaFunc(hxgl::COMPARE_GREATER, kDepthPassAlphaReference);
  device->SetColorWriteEnable(0, true, true);
  device->SetZWriteEnable(false);
  device->SetScissorEnable(false);
  device->SetStencilEnable(false);
  device->SetZEnable(true);
  device->SetFillMode(pf::gfx::kFillSolid);
  device->SetBlendState(hxgl::kDefaultBlendWord);
  device->SetShadeMode(kDepthPassShadeGouraud);
  device->SetStencilOps(hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP, hxgl::STENCIL_OP_KEEP);
  device->SetStencilWriteMask(0xFFFFFFFFu);
  device->SetCullMode(pf::gfx::kCullClockwise);
}

// The write-depth shader of every kind the depth pass draws, into the
// scene's entry of that kind; with `shaders` null the same entries emptied.
void FillDepthPassEntries(hxgl::CScene* scene, hxgl::CShader* const* shaders) {
  if (scene == nullptr) return;
  for (uint32_t kind = 0; kind < kDeferredMaterialKinds; ++kind) {
    const uint32_t index = DeferredDepthPassShader(kind);
    if (index >= kDeferredShaderCount) continue;
    hxgl::SetSceneNodeObject(scene, shaders != nullptr ? shaders[index] : nullptr, kind);
  }
}

// With the depth target pushed: the render context on the view's camera of
// the block being drawn, the stage's depth objects and the view's
// translucent entries drawn.
void DrawDepthObjects(uint32_t view, hxgl::CDX9GraphicsDevice* device) {
  RenderMgr* renderMgr = GetRenderMgr();
  RenderQueue* queue = GetRenderQueue();
  if (renderMgr == nullptr || renderMgr->scene == nullptr || renderMgr->sceneContext == nullptr ||
      queue == nullptr || view >= kRenderQueueViews) {
    return;
  }
  const uint32_t block = queue->GetReadIndex();
  const hxgl::S_CAMERA& camera = queue->GetCamera(block, view).params;
  if (!hxgl::AttachSceneContext(renderMgr->scene, &camera, nullptr, renderMgr->sceneContext)) return;
  queue->ApplyReadViewport(view, device);
  const RenderFrameServices& services = GetRenderFrameServices();
  services.drawStageDepthObjects(view);
  // Each list's entries are drawn by the runs of their own object kind.
  PrimDrawContext actors;
  actors.device = device;
  actors.shaders = &GetShaderSlotTable();
  GetActorServices().actorDrawRuns(&actors);
  PrimDrawContext stage;
  stage.device = device;
  stage.shaders = actors.shaders;
  stage.stridedRun = &RunStagePrims;
  stage.directRun = &RunStagePrimsDirect;
  for (uint32_t slot : kDepthPassLists) {
    if (const SDisplayList* list = queue->GetDisplayList(view, slot)) {
      list->DrawTranslucentBlended(block, slot == kDepthPassStageList ? stage : actors);
    }
  }
  hxgl::DetachSceneContext(renderMgr->scene);
}

}  // namespace

void CDeferredLightingMgr::DrawDepthPass(uint32_t view) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return;
  hxgl::S_DX9_GD_RENDER_STATE_SET saved;
  hxgl::InitRenderStateSet(&saved);
  device->GetRenderStateSet(&saved);
  SetDepthPassStates(device);

  RenderMgr* renderMgr = GetRenderMgr();
  hxgl::CScene* scene = renderMgr != nullptr ? renderMgr->scene : nullptr;
  FillDepthPassEntries(scene, shaders);
  hxgl::CDX9Surface* surface = depthTarget != nullptr ? depthTarget->LevelSurface(0) : nullptr;
  const bool usable = device->InScene() && !device->ResetFailed() && device->GetD3DDevice() != nullptr;
  if (usable && surface != nullptr && device->PushColorsOverDepth(1, &surface, true)) {
    DrawDepthObjects(view, device);
    device->PopRenderTargets();
  }
  FillDepthPassEntries(scene, nullptr);
  device->ApplyRenderStateSet(&saved);
}
