#pragma once
// The process-wide 3D systems of a scene as the scene's picture passes and
// its release reach them: the scene draw manager with the camera view set,
// the stage's per-view draws, the deferred lighting manager, the
// post-effect manager, the game effect root, the picture passes of the edit
// pictures and portraits, the battle's screen overlays, and the actor
// system's per-view draw lists.
//
// Each member is null while its system is not built; the passes then skip
// what that system draws and draw the rest of the picture, and the release
// skips its step. Production installs the actors' per-view draws and, in
// the scenes' common set-up, the stage's (GetStageViewDraws); the effect
// root and the battle overlays wait for their owners' set-up. The deferred lighting, the
// post effects, the picture passes, the scene draw manager and the camera
// slots are the exception: a null member there means the process-wide
// object (GetDeferredLightingMgr, GetPostEffectManager, GetPortraitCamera
// with GetPictureRequests, GetSceneDrawMgr, the render manager's slots),
// reached through SceneLightingOf, ScenePostEffectsOf, ScenePicturesOf,
// SceneDrawMgrOf and SceneCameraSlotsOf, which do nothing while no such
// object exists; tests put recorders in the members instead. The release clears every member after
// its object (a null lighting or post-effect member destroys the
// process-wide manager).
//
// All draws run on the main thread, inside the frame's draw and under the
// render lock; `view` is the view item (0 or 1) and `block` the render
// queue's read block the picture comes from.

#include <cstdint>

#include "game/render/frame/frame_submission.h"

struct StageSetSelector;

namespace hxgl {
class CCamera;
class CDX9Surface;
}  // namespace hxgl

// A view record of the camera view set (or the stand-alone scene view);
// its owner completes the type.
struct SceneViewRecord;

// The scene draw manager and the camera view set: shadow maps, the light
// sets and cameras of a block, the final pass of a view's draw object.
class ISceneDrawMgr {
 public:
  virtual ~ISceneDrawMgr() = default;
  // Prepares the view's camera and light set for `block` and sets the
  // shadow plane of the one or two shadow lights.
  virtual void PrepareViewShadows(int32_t view, uint32_t block) = 0;
  // Renders the shadow-map casters of the view's shadow lights.
  virtual void RenderShadowCasters(int32_t view) = 0;
  // Binds block's light set of the view to the renderer.
  virtual void ApplyLightSetToRenderer(int32_t view, uint32_t block) = 0;
  // The camera view matrices of `block` and the camera viewport of its
  // view 0 (the residence's and the menu model scene's single view).
  virtual void UpdateCameraViewMatrices(uint32_t block) = 0;
  virtual void ApplyCameraViewport(uint32_t block) = 0;
  // The final-pass draw operation of the view's draw object.
  virtual void DrawFinalPass(int32_t view) = 0;
  // The viewport rectangle (x, y, width, height) the menu model scene's
  // one view is drawn in.
  virtual void GetViewportRect(float rect[4]) = 0;
  // The targets of the final pass: up to four colour targets and a depth
  // surface, each part null or 0 when the configuration has none.
  virtual uint32_t GetFinalPassTargets(hxgl::CDX9Surface* colors[4], hxgl::CDX9Surface** depth) = 0;
  // Releases the manager (its object is gone afterwards).
  virtual void Release() = 0;
  // A scene's unload (UnloadCommon): the pass textures (the shadow-map
  // targets the frame blocks' mappers draw into, and the manager's texture
  // sets) detached and released; the next start attaches them again.
  virtual void ReleasePassTextures() = 0;
  // The scene's view preparation (PrepareViews): whether view 1 is
  // prepared too (the second registration pass is on and the first view is
  // not skipped), and the manager's per-view start and finish.
  virtual bool IsSecondViewPrepared() = 0;
  virtual void PrepareView(int32_t view) = 0;
  virtual void FinishView(int32_t view) = 0;
  // The frame's submission (SubmitSceneViewDisplayLists): registers the
  // manager's display lists of the view into the render queue's block W.
  virtual void SubmitViewDisplayLists(int32_t view) = 0;
};

// The render manager's two camera slots and its second-view enable byte,
// as the frame's submission reads them (on the stepping thread, which is
// the only writer of the live slots).
class ISceneCameraSlots {
 public:
  virtual ~ISceneCameraSlots() = default;
  virtual void ReadCameraSlots(FrameCameraSlots* out) = 0;
};

// The stage's per-view draws, its per-step updates and its release.
class IStageViewDraws {
 public:
  virtual ~IStageViewDraws() = default;
  // StageRoot::Update (dt in seconds).
  virtual void Update(float dt) = 0;
  // StageRoot::UpdateObjects, then the height-grid update.
  virtual void UpdateObjects() = 0;
  // StageRoot::ResetObjects and StageRoot::ReleaseObjects: the stage
  // objects' per-scene render resources.
  virtual void ResetObjects() = 0;
  virtual void ReleaseObjects() = 0;
  // Culls and prepares the stage's view record of `block` for the view.
  virtual void PrepareView(int32_t view, uint32_t block) = 0;
  virtual void DrawSkyAndBackground(int32_t view) = 0;
  virtual void DrawShadowCasters(int32_t view) = 0;
  virtual void DrawStandAloneModels(int32_t view) = 0;
  virtual void DrawOpaque(int32_t view) = 0;
  virtual void DrawDepthOffset(int32_t view) = 0;
  virtual void DrawWaterAndTransparent(int32_t view) = 0;
  virtual void DrawDecals(int32_t view) = 0;
  // The object list, under the stage's record lock, which this takes.
  virtual void DrawObjectList(int32_t view) = 0;
  virtual void DrawSkyObjects(int32_t view) = 0;
  virtual void DrawAlphaObjects(int32_t view) = 0;
  virtual void DrawAdditional(int32_t view) = 0;
  // The residence's pass set-ups (pass 0: deferred shadow, pass 1: main).
  virtual void SetUpPass(int32_t pass) = 0;
  // StageRoot::Destroy.
  virtual void Destroy() = 0;
  // StageRoot::AddModelsToScene (the stand-alone model list when the stage
  // has no terrain), run when a scene starts.
  virtual void AddModelsToScene() = 0;
  // The stage worker's registration (ThreadRegisterStg), on that worker:
  // the camera the stage culls with, then the stage's visible objects of
  // registration pass 0 or 1 registered for a view record (null: the
  // stand-alone view).
  virtual void SetCullingCamera(const hxgl::CCamera* camera) = 0;
  virtual void RegisterVisibleObjects(int32_t pass, const SceneViewRecord* view) = 0;
  // The menu model scene's refresh: the loaded stage's display models
  // reset; and the stage object named by the active set's slot-5 record
  // applied again (ReapplyStageObject) unless flag value 8 is set in its
  // description's flag word (nothing when no such object exists).
  virtual void ResetDisplayModels() = 0;
  virtual void ReapplyShownObject() = 0;
  // The active stage set's slot-7 (camera) record reset, before a scene
  // whose cameras have no current one loads its stage (LoadStage).
  virtual void ResetCameraRecord() = 0;
  // A scene's start (StartCommon): the stage's shared texture set
  // refreshed for the scene's targets.
  virtual void RefreshSharedTextures() = 0;
};

// The camera view set of the scene draw manager (its current camera, the
// camera recorded for each render-queue block, the entries' cameras and
// view records) and the stand-alone scene camera and view, as the stage
// worker picks them. Read on the stage worker.
class ISceneCameraViewSet {
 public:
  virtual ~ISceneCameraViewSet() = default;
  // False while no view set exists: the stand-alone camera and view stand
  // in (entry -1).
  virtual bool HasViewSet() = 0;
  // The camera index recorded for render-queue block `block` (0..2); any
  // value outside 0..3 means none was recorded.
  virtual int32_t GetBlockCameraIndex(uint32_t block) = 0;
  virtual int32_t GetCurrentCameraIndex() = 0;
  // Entry 0..3 of the set, or -1 for the stand-alone camera and view; null
  // when there is none.
  virtual const hxgl::CCamera* GetCamera(int32_t entry) = 0;
  virtual const SceneViewRecord* GetView(int32_t entry) = 0;
  // LoadStage's fallback: the set's camera count and angle field, and the
  // current camera chosen.
  virtual int32_t GetCameraCount() = 0;
  virtual int32_t GetAngleField() = 0;
  virtual void SelectCamera(int32_t entry) = 0;
  // A scene's flush (FlushCommon): the view set back to its state before
  // the scene's cameras were made.
  virtual void Reset() = 0;
};

// The deferred lighting manager. Per drawn view: the geometry (shadow)
// pass, the draws into it and the caller's pop, the lighting pass of the
// view, then the pending states before the material pass.
class IDeferredLighting {
 public:
  virtual ~IDeferredLighting() = default;
  // Starts the shadow pass of the view (pushing its targets); false when
  // it does not start.
  virtual bool BeginShadowPass(int32_t view) = 0;
  virtual void EndShadowPass() = 0;
  // The light pass of the view over the light target.
  virtual void LightingPass(int32_t view) = 0;
  virtual void DrawLightVolumes(int32_t view) = 0;
  // The render states the deferred renderer left pending.
  virtual void ApplyPendingRenderStates() = 0;
  // A scene's start binds the stage's materials into the shader set
  // (StartCommon), its unload undoes that (UnloadCommon) and its flush
  // releases the shader set (FlushCommon).
  virtual void BindStageMaterials() = 0;
  virtual void UnbindStageMaterials() = 0;
  virtual void ReleaseShaders() = 0;
  // Its effect textures and shader set read (a residence's second load job
  // reads them before the scene's start binds the stage materials); false
  // when they could not be read, or without a manager.
  virtual bool LoadShaders() = 0;
  // Its release operation, then its deleting destructor.
  virtual void Release() = 0;
};

// The post-effect manager.
class IPostEffects {
 public:
  virtual ~IPostEffects() = default;
  virtual bool IsEnabled() = 0;
  // True when the view now draws into the post-effect target (pushed);
  // the technique runs, and pops, only after a true.
  virtual bool SetupViewPass(int32_t view) = 0;
  virtual void RenderTechnique(int32_t view) = 0;
  // A scene's unload (UnloadCommon): the reference on the shared scene
  // target dropped and cleared; the next set-up takes it again.
  virtual void ReleaseSceneTarget() = 0;
  // PostEffectMgr::Release, then its deleting destructor.
  virtual void Release() = 0;
};

// The game effect root's draws (they take the render lock again).
class IEffectRootDraws {
 public:
  virtual ~IEffectRootDraws() = default;
  virtual void DrawEffects(int32_t view) = 0;
  virtual void DrawSecondEffects(int32_t view) = 0;
  // The queued effect overlays drawn before the battle's 2D overlays.
  virtual void DrawOverlays() = 0;
};

// The picture passes of the edit pictures and the portrait camera, in
// the order the passes run them, for the render queue's read block.
class IScenePicturePasses {
 public:
  virtual ~IScenePicturePasses() = default;
  virtual void RenderPortrait() = 0;
  virtual void ComposeFacePictures() = 0;
  virtual void ComposeFlagCloth() = 0;
};

// The battle's screen overlays.
class IBattleOverlays {
 public:
  virtual ~IBattleOverlays() = default;
  virtual void Draw() = 0;
};

// The actor system's per-view lists; each draw sets the process-wide draw
// phase word for its call and leaves it at -1.
class IActorViewDraws {
 public:
  virtual ~IActorViewDraws() = default;
  // Phase 0 (deferred shadow pass) or 1 (main geometry).
  virtual void DrawOffsetList(int32_t view, int32_t phase) = 0;
  virtual void DrawSubList(int32_t view) = 0;       // phase 2
  virtual void DrawMainList(int32_t view) = 0;      // phase 3
  virtual void DrawDeferredList(int32_t view) = 0;  // phase 4
};

struct SceneRenderSystems {
  ISceneDrawMgr* drawMgr = nullptr;
  IStageViewDraws* stage = nullptr;
  IDeferredLighting* lighting = nullptr;
  IPostEffects* postEffects = nullptr;
  IEffectRootDraws* effects = nullptr;
  IScenePicturePasses* pictures = nullptr;
  IBattleOverlays* battleOverlays = nullptr;
  // The render manager's camera slots; null means the process-wide render
  // manager's (SceneCameraSlotsOf). Without either a frame submits no view
  // (no lists, lighting, viewport or cameras), only its 2D copies and clear
  // record.
  ISceneCameraSlots* cameras = nullptr;
  // The stage root's stage-set selector; without it the frame's views are
  // lit with the default light set.
  const StageSetSelector* stageSets = nullptr;
  // The camera view set and the stand-alone camera the stage worker
  // registers the stage for (and LoadStage's camera fallback); null
  // (nothing registered, no fallback) until the scene draw manager's view
  // set and the scene camera are built.
  ISceneCameraViewSet* viewSet = nullptr;
  // The actor system's draws over the global actor manager (nothing while
  // it does not exist); tests put recorders here.
  IActorViewDraws* actors = GetDefaultActorViewDraws();

  static IActorViewDraws* GetDefaultActorViewDraws();
};

// The lighting and post-effect members, or, when null, the process-wide
// managers' passes (each a no-op, false or not enabled without a manager).
IDeferredLighting* SceneLightingOf(const SceneRenderSystems* systems);
IPostEffects* ScenePostEffectsOf(const SceneRenderSystems* systems);
// The pictures member, or, when null, the passes of the process-wide
// portrait camera and picture requests for the render queue's read block.
IScenePicturePasses* ScenePicturesOf(const SceneRenderSystems* systems);

// The draw manager member, or, when null, an adapter over the process-wide
// scene draw manager (GetSceneDrawMgr); null when neither exists. The
// adapter gives what is built of the manager: RenderShadowCasters draws the
// view's shadow pass (SceneDrawMgrOps::DrawShadowPass);
// ApplyLightSetToRenderer hands the block's light set of the view to the
// renderer's light record; UpdateCameraViewMatrices gives the render
// manager's render cameras the block's captured cameras; the view
// preparation and finish hand each view's shadow casters to the shadow
// channel and collect its cascade lists into the shadow coordinators, and
// the display-list submission fills them into list kinds 9 + c and 11 + c;
// ApplyCameraViewport sets view 0's viewport the block copied with its
// camera; ReleasePassTextures gives back the shadow-map targets and texture
// sets (ReleaseShadowTargets); Release keeps the manager, which the
// render-system set-up owns and tears down. The final pass waits for its
// owners.
ISceneDrawMgr* SceneDrawMgrOf(const SceneRenderSystems* systems);

// The camera slots member, or, when null, an adapter over the process-wide
// render manager's slots (GetRenderMgr: each CView, its full-height byte as
// the solo byte, its viewport, the split-view byte); null when neither
// exists.
ISceneCameraSlots* SceneCameraSlotsOf(const SceneRenderSystems* systems);

// The one record; lives until the process exits.
SceneRenderSystems* GetSceneRenderSystems();

// Releases the record's lighting member and clears it; without one, the
// global deferred lighting manager is destroyed instead (one built without a
// member in the record would otherwise lose its program-heap block and
// targets).
void ReleaseSceneLighting(SceneRenderSystems* systems);
// The same for the post-effect member and the global post-effect manager.
void ReleaseScenePostEffects(SceneRenderSystems* systems);
