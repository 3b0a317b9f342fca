#include "game/app/scene_render_systems.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/portrait_camera.h"
#include "game/render/deferred/deferred_lighting_mgr.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/manager/scene_draw_mgr.h"
#include "game/render/manager/shadow_casters.h"
#include "game/render/manager/shadow_views.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/render/posteffect/post_effect_manager.h"

namespace {

// The actor system's lists of the global manager, drawn with the pass word
// set around each call; nothing while no manager exists.
class ActorManagerViewDraws final : public IActorViewDraws {
 public:
  void DrawOffsetList(int32_t view, int32_t phase) override {
    if (ActorManager* m = GetActorManager()) {
      DrawActorViewOffsetListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice(), phase != 0 ? 1 : 0);
    }
  }
  void DrawSubList(int32_t view) override {
    if (ActorManager* m = GetActorManager()) DrawActorViewSubListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice());
  }
  void DrawMainList(int32_t view) override {
    if (ActorManager* m = GetActorManager()) {
      DrawActorViewMainListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice());
    }
  }
  void DrawDeferredList(int32_t view) override {
    if (ActorManager* m = GetActorManager()) {
      DrawActorViewDeferredListWrapped(&m->drawSet, view, hxgl::GetGraphicsDevice());
    }
  }
};

// The process-wide deferred lighting manager's passes.
class DeferredLightingManagerPasses final : public IDeferredLighting {
 public:
  bool BeginShadowPass(int32_t view) override { return view >= 0 && DeferredBeginGeometryPass(ViewIndex(view)); }
  // The geometry pass ends with the caller's pop; the manager has no step
  // of its own there.
  void EndShadowPass() override {}
  void LightingPass(int32_t view) override {
    if (view >= 0) DeferredDrawLights(ViewIndex(view));
  }
  // The manager's light volumes belong to its lighting pass; it has no
  // draw of its own inside the transparent pass.
  void DrawLightVolumes(int32_t) override {}
  void ApplyPendingRenderStates() override { DeferredResetPendingRenderStates(); }
  void BindStageMaterials() override { DeferredBindStageMaterials(); }
  void UnbindStageMaterials() override { DeferredUnbindStageMaterials(); }
  void ReleaseShaders() override { DeferredReleaseShaders(); }
  bool LoadShaders() override { return DeferredLoadShaders(); }
  void Release() override { DestroyDeferredLightingMgr(); }

 private:
  static uint32_t ViewIndex(int32_t view) { return static_cast<uint32_t>(view); }
};

// The process-wide post-effect manager's per-view passes.
class PostEffectManagerPasses final : public IPostEffects {
 public:
  bool IsEnabled() override {
    const CPostEffectManager* manager = GetPostEffectManager();
    return manager != nullptr && manager->pfx.enabled != 0;
  }
  bool SetupViewPass(int32_t view) override {
    CPostEffectManager* manager = GetPostEffectManager();
    if (manager == nullptr || view < 0 || static_cast<uint32_t>(view) >= kPostEffectViews) return false;
    PostEffectMgr::SetupViewPassIfEnabled(manager, static_cast<uint32_t>(view));
    // Only a pushed scene target gives the technique something to pop.
    return manager->pfx.viewPushed[view] != 0;
  }
  void RenderTechnique(int32_t view) override {
    CPostEffectManager* manager = GetPostEffectManager();
    if (manager == nullptr || view < 0 || static_cast<uint32_t>(view) >= kPostEffectViews) return;
    PostEffectMgr::RenderTechniqueIfEnabled(manager, static_cast<uint32_t>(view));
  }
  void ReleaseSceneTarget() override {
    if (CPostEffectManager* manager = GetPostEffectManager()) manager->pfx.ReleaseSceneTarget();
  }
  void Release() override { DestroyPostEffectManager(); }
};

// The process-wide scene draw manager, as far as it is built.
class SceneDrawManagerPasses final : public ISceneDrawMgr {
 public:
  // The drawing side's shadow preparation of a block: the stepping side
  // prepared the view's shadow camera and casters (PrepareView).
  void PrepareViewShadows(int32_t, uint32_t) override {}
  void RenderShadowCasters(int32_t view) override {
    if (view >= 0) SceneDrawMgrOps::DrawShadowPass(GetSceneDrawMgr(), static_cast<uint32_t>(view));
  }
  // The block's directional lights and ambient colour of the view into the
  // renderer's light record (the render manager's scene context).
  void ApplyLightSetToRenderer(int32_t view, uint32_t block) override {
    if (view >= 0) ::ApplyLightSetToRenderer(static_cast<uint32_t>(view), block);
  }
  // The render manager's render cameras from the block's captured cameras:
  // the scene may be stepped on the worker, which writes the live slots.
  void UpdateCameraViewMatrices(uint32_t block) override {
    ::UpdateCameraViewMatrices(GetRenderMgr(), GetRenderQueue(), block);
  }
  // View 0's viewport as the block copied it with the camera: the live
  // view may be moving on the stepping thread while this draws.
  void ApplyCameraViewport(uint32_t block) override {
    if (const RenderQueue* queue = GetRenderQueue()) {
      ApplyCameraViewportRect(queue->GetCameraViewport(block, 0), hxgl::GetGraphicsDevice());
    }
  }
  void DrawFinalPass(int32_t) override {}
  void GetViewportRect(float rect[4]) override { rect[0] = rect[1] = rect[2] = rect[3] = 0.0f; }
  uint32_t GetFinalPassTargets(hxgl::CDX9Surface* colors[4], hxgl::CDX9Surface** depth) override {
    for (int32_t k = 0; k < 4; ++k) colors[k] = nullptr;
    *depth = nullptr;
    return 0;
  }
  // The process-wide manager belongs to the render-system set-up, which
  // alone tears it down; a scene letting go of its adapter keeps it.
  void Release() override {}
  void ReleasePassTextures() override { ReleaseShadowTargets(GetSceneDrawMgr()); }
  bool IsSecondViewPrepared() override { return false; }
  // The view's shadow camera and casters go to the shadow channel when
  // the view is prepared; the channel's cascade lists are collected into
  // the shadow coordinators when it is finished, and those become block W's
  // caster lists 9 + c and 11 + c with the frame's submission.
  void PrepareView(int32_t view) override {
    if (view >= 0) PrepareShadowView(GetSceneDrawMgr(), static_cast<uint32_t>(view));
  }
  void FinishView(int32_t view) override {
    if (view >= 0) CollectShadowCasters(GetSceneDrawMgr(), static_cast<uint32_t>(view));
  }
  void SubmitViewDisplayLists(int32_t view) override {
    if (view >= 0) FillShadowDisplayLists(static_cast<uint32_t>(view), GetSceneDrawMgr());
  }
};

// The render manager's camera slots: each CView, its full-height byte as
// the solo byte, its viewport; the split-view byte as the second view.
class RenderManagerCameraSlots final : public ISceneCameraSlots {
 public:
  void ReadCameraSlots(FrameCameraSlots* out) override {
    *out = FrameCameraSlots{};
    const RenderMgr* manager = GetRenderMgr();
    if (manager == nullptr) return;
    for (int32_t i = 0; i < kCameraSlotCount && i < static_cast<int32_t>(kRenderQueueViews); ++i) {
      const CView& view = manager->cameraSlots[i];
      FrameCameraSlot& slot = out->slots[i];
      slot.camera = &view;
      slot.solo = view.fullHeight;
      slot.x = view.viewport[0];
      slot.y = view.viewport[1];
      slot.width = view.viewport[2];
      slot.height = view.viewport[3];
      // The view's three light records go into the block with its camera.
      if (LightManager* lights = GetLightManager()) slot.lightRecords = lights->GetViewLightRecord(i, 0);
    }
    out->secondView = manager->splitView;
  }
};

// The process-wide portrait camera's and picture requests' passes for the
// block being drawn; each does nothing while its object does not exist.
class PictureObjectPasses final : public IScenePicturePasses {
 public:
  void RenderPortrait() override { ::RenderPortrait(GetPortraitCamera(), ReadBlock()); }
  void ComposeFacePictures() override { ::ComposeFacePictures(GetPictureRequests(), ReadBlock()); }
  void ComposeFlagCloth() override { ::ComposeFlagCloth(GetPictureRequests(), ReadBlock()); }

 private:
  static uint32_t ReadBlock() {
    const RenderQueue* queue = GetRenderQueue();
    return queue != nullptr ? queue->GetReadIndex() : 0;
  }
};

}  // namespace

ISceneCameraSlots* SceneCameraSlotsOf(const SceneRenderSystems* systems) {
  static RenderManagerCameraSlots slots;
  if (systems != nullptr && systems->cameras != nullptr) return systems->cameras;
  return GetRenderMgr() != nullptr ? &slots : nullptr;
}

ISceneDrawMgr* SceneDrawMgrOf(const SceneRenderSystems* systems) {
  static SceneDrawManagerPasses passes;
  if (systems != nullptr && systems->drawMgr != nullptr) return systems->drawMgr;
  return GetSceneDrawMgr() != nullptr ? &passes : nullptr;
}

IScenePicturePasses* ScenePicturesOf(const SceneRenderSystems* systems) {
  static PictureObjectPasses passes;
  return systems != nullptr && systems->pictures != nullptr ? systems->pictures : &passes;
}

IDeferredLighting* SceneLightingOf(const SceneRenderSystems* systems) {
  static DeferredLightingManagerPasses passes;
  return systems != nullptr && systems->lighting != nullptr ? systems->lighting : &passes;
}

IPostEffects* ScenePostEffectsOf(const SceneRenderSystems* systems) {
  static PostEffectManagerPasses passes;
  return systems != nullptr && systems->postEffects != nullptr ? systems->postEffects : &passes;
}

IActorViewDraws* SceneRenderSystems::GetDefaultActorViewDraws() {
  static ActorManagerViewDraws draws;
  return &draws;
}

SceneRenderSystems* GetSceneRenderSystems() {
  static SceneRenderSystems systems;
  return &systems;
}

void ReleaseSceneLighting(SceneRenderSystems* systems) {
  SceneLightingOf(systems)->Release();
  systems->lighting = nullptr;
}

void ReleaseScenePostEffects(SceneRenderSystems* systems) {
  ScenePostEffectsOf(systems)->Release();
  systems->postEffects = nullptr;
}
