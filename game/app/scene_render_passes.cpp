#include "game/app/scene_render_passes.h"

// Sections: the pass scope, the view's passes, the queue's items, the
// residence's view, the overlay states, the release.

#include <cstring>

#include "engine/core/memory/render_lock.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_surface.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/frame.h"
#include "game/app/scene_render_systems.h"
#include "game/render/frame/render_queue.h"

namespace {

// ----------------------------------------------------------- the pass scope

// A pass saves the device's current states and applies them again when it
// ends: whatever the draws inside change, the next pass finds the states
// this one found.
class ScenePassScope {
 public:
  explicit ScenePassScope(hxgl::CDX9GraphicsDevice* device) : device_(device) {
    hxgl::InitRenderStateSet(&states_);
    if (device_ != nullptr) device_->GetRenderStateSet(&states_);
  }
  ~ScenePassScope() {
    if (device_ != nullptr) device_->ApplyRenderStateSet(&states_);
  }
  ScenePassScope(const ScenePassScope&) = delete;
  ScenePassScope& operator=(const ScenePassScope&) = delete;

  // The default set applied now (the background draws with it).
  void ApplyDefaults() {
    if (device_ == nullptr) return;
    hxgl::S_DX9_GD_RENDER_STATE_SET defaults;
    hxgl::InitRenderStateSet(&defaults);
    device_->ApplyRenderStateSet(&defaults);
  }

 private:
  hxgl::CDX9GraphicsDevice* device_;
  hxgl::S_DX9_GD_RENDER_STATE_SET states_;
};

// The device can take the final pass's targets: not lost, not resetting.
// A device whose reset failed, or whose reset the pump has not finished yet
// (the resolver's flag), draws no pass.
bool IsDeviceDrawable(const hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr || device->ResetFailed()) return false;
  const CDeviceLostResolver* context = GetDeviceContext();
  return context == nullptr || context->resetPending == 0;
}

void SetFullViewport(hxgl::CDX9GraphicsDevice* device) {
  if (device == nullptr) return;
  hxgl::S_DX9_GD_TARGET_SET* targets = device->GetDefaultTargets();
  hxgl::CDX9Surface* back = targets != nullptr ? targets->FirstColorOrDepth() : nullptr;
  if (back == nullptr) return;
  device->SetViewportRect(0, 0, static_cast<int32_t>(back->width), static_cast<int32_t>(back->height), 0.0f,
                          1.0f);
}

// Pushes the final pass's targets as the configuration has them; false
// when there are none or the push was refused (nothing to pop).
bool PushFinalTargets(hxgl::CDX9GraphicsDevice* device, ISceneDrawMgr* drawMgr) {
  if (drawMgr == nullptr) return false;
  hxgl::CDX9Surface* colors[4] = {};
  hxgl::CDX9Surface* depth = nullptr;
  uint32_t count = drawMgr->GetFinalPassTargets(colors, &depth);
  if (count > 4) count = 4;
  if (count == 0 && depth == nullptr) return false;
  bool pushed = false;
  if (count > 0 && depth != nullptr) {
    pushed = device->PushRenderTargets(colors, depth, count, false);
  } else if (count > 0) {
    pushed = device->PushColorTargets(count, colors, false);
  } else {
    pushed = device->PushDepthStencil(depth, false);
  }
  return device->SettleRefusedPush(pushed);
}

// ------------------------------------------------------- the view's passes

void PassShadowMaps(int32_t view, uint32_t block, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  ISceneDrawMgr* drawMgr = SceneDrawMgrOf(s);
  if (drawMgr == nullptr) return;
  ScenePassScope scope(device);
  drawMgr->PrepareViewShadows(view, block);
  if (!IsCurrentFrameFlag(kFrameFlagNoShadowCasters)) drawMgr->RenderShadowCasters(view);
}

void PassBackground(int32_t view, uint32_t block, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  ScenePassScope scope(device);
  if (s->stage != nullptr) s->stage->PrepareView(view, block);
  scope.ApplyDefaults();
  if (ISceneDrawMgr* drawMgr = SceneDrawMgrOf(s)) drawMgr->ApplyLightSetToRenderer(view, block);
  if (s->stage != nullptr) s->stage->DrawSkyAndBackground(view);
}

void PassDeferredShadow(int32_t view, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  ScenePassScope scope(device);
  if (!SceneLightingOf(s)->BeginShadowPass(view)) return;
  if (s->actors != nullptr) s->actors->DrawOffsetList(view, 0);
  if (s->stage != nullptr) {
    s->stage->DrawShadowCasters(view);
    s->stage->DrawStandAloneModels(view);
  }
  if (device != nullptr) device->PopRenderTargets();
}

void PassLighting(int32_t view, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  ScenePassScope scope(device);
  // Each view runs the light pass over its own part of the shared light
  // target (the first view clears it), so view 1 is not left out or
  // cleared by a second view-0 pass.
  SceneLightingOf(s)->LightingPass(view);
}

// The overlay states (below), with or without the depth test.
void ApplyResetStates(hxgl::CDX9GraphicsDevice* device, bool setDepthTest);

bool PostEffectsOn(SceneRenderSystems* s) { return ScenePostEffectsOf(s)->IsEnabled(); }

// True when the view now draws into the post-effect target: only then has
// the technique anything to pop.
bool PassPostSetUp(int32_t view, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  if (!PostEffectsOn(s)) return false;
  ScenePassScope scope(device);
  return ScenePostEffectsOf(s)->SetupViewPass(view);
}

void PassMain(int32_t view, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  ScenePassScope scope(device);
  SceneLightingOf(s)->ApplyPendingRenderStates();
  if (s->stage != nullptr) {
    s->stage->DrawOpaque(view);
    s->stage->DrawDepthOffset(view);
  }
  if (s->actors != nullptr) s->actors->DrawOffsetList(view, 1);
  if (s->stage != nullptr) {
    s->stage->DrawWaterAndTransparent(view);
    s->stage->DrawDecals(view);
  }
}

void PassTransparent(int32_t view, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  ScenePassScope scope(device);
  if (s->stage != nullptr) s->stage->DrawObjectList(view);
  SceneLightingOf(s)->DrawLightVolumes(view);
  if (s->stage != nullptr) s->stage->DrawSkyObjects(view);
  if (s->actors != nullptr) s->actors->DrawSubList(view);
  if (s->stage != nullptr) s->stage->DrawAlphaObjects(view);
  if (s->actors != nullptr) s->actors->DrawMainList(view);
  if (s->stage != nullptr) s->stage->DrawAdditional(view);
  if (s->effects != nullptr) {
    LockRender();
    s->effects->DrawEffects(view);
    UnlockRender();
  }
}

void PassPostTechnique(int32_t view, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s, bool postSetUp) {
  if (!postSetUp) return;
  ScenePassScope scope(device);
  ScenePostEffectsOf(s)->RenderTechnique(view);
}

void PassFinal(int32_t view, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* s) {
  // A lost or resetting device takes no targets: the pass is skipped whole.
  if (!IsDeviceDrawable(device)) return;
  ScenePassScope scope(device);
  ISceneDrawMgr* drawMgr = SceneDrawMgrOf(s);
  const bool pushed = PushFinalTargets(device, drawMgr);
  if (s->actors != nullptr) s->actors->DrawDeferredList(view);
  if (s->effects != nullptr) {
    LockRender();
    s->effects->DrawSecondEffects(view);
    UnlockRender();
  }
  if (drawMgr != nullptr) drawMgr->DrawFinalPass(view);
  if (pushed) device->PopRenderTargets();
}

}  // namespace

void RenderView(int32_t view, uint32_t block, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems) {
  if (systems == nullptr) return;
  PassShadowMaps(view, block, device, systems);
  PassBackground(view, block, device, systems);
  PassDeferredShadow(view, device, systems);
  PassLighting(view, device, systems);
  const bool postSetUp = PassPostSetUp(view, device, systems);
  PassMain(view, device, systems);
  PassTransparent(view, device, systems);
  PassPostTechnique(view, device, systems, postSetUp);
  PassFinal(view, device, systems);
}

// ------------------------------------------------------- the queue's items

void DrawRenderQueueItems(RenderQueue* queue, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems) {
  if (queue != nullptr) {
    const ViewportRequest& request = queue->GetReadViewports();
    const uint32_t count = request.count < kRenderQueueViews ? request.count : kRenderQueueViews;
    for (uint32_t i = 0; i < count; ++i) {
      queue->ApplyReadViewport(i, device);
      RenderView(static_cast<int32_t>(i), queue->GetReadIndex(), device, systems);
    }
  }
  SetFullViewport(device);
}

void RunPicturePasses(SceneRenderSystems* systems) {
  if (systems == nullptr) return;
  IScenePicturePasses* pictures = ScenePicturesOf(systems);
  pictures->RenderPortrait();
  pictures->ComposeFacePictures();
  pictures->ComposeFlagCloth();
}

void FlushRenderQueueItems(RenderQueue* queue, SceneRenderSystems* systems) {
  if (queue == nullptr) return;
  const uint32_t count = queue->GetReadViewports().count;
  for (uint32_t i = 0; i < count && i < kRenderQueueViews; ++i) RunPicturePasses(systems);
}

// --------------------------------------------------- the residence's view

bool TakeNewestPicture(RenderQueue* queue) {
  // The queue gives back a picture the frame runner already took before it
  // takes the newest one.
  return queue != nullptr && queue->AcquirePicture();
}

void RenderSingleView(uint32_t block, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems,
                      bool stageLoaded) {
  if (systems == nullptr) return;
  SceneRenderSystems* s = systems;
  IStageViewDraws* stage = stageLoaded ? s->stage : nullptr;
  if (ISceneDrawMgr* drawMgr = SceneDrawMgrOf(s)) {
    drawMgr->UpdateCameraViewMatrices(block);
    drawMgr->ApplyCameraViewport(block);
  }
  IDeferredLighting* lighting = SceneLightingOf(s);
  {
    ScenePassScope scope(device);
    if (lighting->BeginShadowPass(0)) {
      if (stage != nullptr) stage->SetUpPass(0);
      if (s->actors != nullptr) s->actors->DrawOffsetList(0, 0);
      if (device != nullptr) device->PopRenderTargets();
      lighting->EndShadowPass();
    }
  }
  bool postSetUp = false;
  if (PostEffectsOn(s)) {
    ScenePassScope scope(device);
    postSetUp = ScenePostEffectsOf(s)->SetupViewPass(0);
  }
  ScenePassScope scope(device);
  // The deferred renderer's pending states are the main pass's own: set
  // inside this pass's scope, so the actors draw with them (the post
  // set-up's scope puts back what it found when it ends).
  lighting->ApplyPendingRenderStates();
  if (stage != nullptr) stage->SetUpPass(1);
  if (s->actors != nullptr) {
    s->actors->DrawOffsetList(0, 1);
    s->actors->DrawSubList(0);
    s->actors->DrawMainList(0);
  }
  if (postSetUp) ScenePostEffectsOf(s)->RenderTechnique(0);
  if (s->actors != nullptr) s->actors->DrawDeferredList(0);
}

void RenderResidenceView(RenderQueue* queue, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems) {
  if (systems == nullptr) return;
  RunPicturePasses(systems);
  if (queue == nullptr) return;
  // The residence takes the newest picture itself, so its view is drawn
  // the same whether the scene steps on the main thread or on the worker.
  if (TakeNewestPicture(queue)) {
    RenderSingleView(queue->GetReadIndex(), device, systems, true);
    queue->ReleasePicture();
  }
  SetFullViewport(device);
  ApplyResetStates(device, false);
}

// ----------------------------------------------------- the overlay states

namespace {

// The 2D states; the residence's reset leaves the depth test as it is.
void ApplyResetStates(hxgl::CDX9GraphicsDevice* device, bool setDepthTest) {
  if (device == nullptr) return;
  hxgl::S_DX9_GD_RENDER_STATE_SET defaults;
  hxgl::InitRenderStateSet(&defaults);
  hxgl::S_DX9_GD_RENDER_STATE_SET current;
  device->GetRenderStateSet(&current);
  hxgl::S_DX9_GD_RENDER_STATE_SET s = current;
  s.alphaBlend[0] = 1;
  s.alphaFunc = defaults.alphaFunc;
  s.alphaRef = defaults.alphaRef;
  s.depthWrite = 1;
  if (setDepthTest) s.depthTest = 1;
  s.stencilEnable = 0;
  s.fill = 3;   // solid
  s.shade = 2;  // Gouraud
  s.cull = 1;   // none
  s.alphaTest = 1;
  s.scissorEnable = 0;
  // The cache sends only what differs; queued primitives are drawn first
  // so they keep the states they were queued under (the cull mode is sent
  // without a batch flush otherwise).
  if (device->BatchPending() && std::memcmp(&current, &s, sizeof(s)) != 0) device->FlushBatch();
  device->ApplyRenderStateSet(&s);
}

}  // namespace

void ApplyOverlayDeviceStates(hxgl::CDX9GraphicsDevice* device) { ApplyResetStates(device, true); }

void ResetBattleDeviceStates(hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems) {
  if (systems != nullptr) {
    if (systems->effects != nullptr) systems->effects->DrawOverlays();
    if (systems->battleOverlays != nullptr) systems->battleOverlays->Draw();
  }
  ApplyOverlayDeviceStates(device);
}

// -------------------------------------------------------------- the release

void ReleaseRenderSystems(SceneRenderSystems* systems) {
  // The scene block, the post-effect holder, the scene coordinators, the
  // light manager and the shared texture set belong to the render manager
  // and go with it; the queue is emptied here and lives on for the next
  // scene.
  if (RenderQueue* queue = GetRenderQueue()) queue->ReleaseAll();
  if (ISceneDrawMgr* drawMgr = SceneDrawMgrOf(systems)) drawMgr->Release();
  if (systems != nullptr) systems->drawMgr = nullptr;
}
