#pragma once
// The passes that turn one render-queue block into a picture: for every
// viewport the block asks for, shadow maps, background, the deferred
// lighting's shadow and lighting passes, post-effect set-up, main
// geometry, transparent geometry and effects, the post-effect technique
// and the final pass. Also the residence's single-view variant, the
// picture passes of the edit pictures, the device state reset before the
// battle's 2D overlays and the teardown of the render systems.
//
// Every pass starts from the default render-state set with the scene's
// material states copied in and applies that set at its end, so a pass
// leaves the device states as it found them. Systems not built (see
// scene_render_systems.h) skip their draws. Main thread, under the render
// lock. The deferred lighting and the post effects are the record's
// members or, without them, the process-wide managers.

#include <cstdint>

class RenderQueue;
struct SceneRenderSystems;
namespace hxgl {
class CDX9GraphicsDevice;
}

// Screen flag: no shadow-map casters are drawn.
inline constexpr uint32_t kFrameFlagNoShadowCasters = 0x40;

// The passes of one view, in order; `block` is the read block.
enum class ScenePass : int32_t {
  kShadowMaps = 1,
  kBackground,
  kDeferredShadow,
  kLighting,
  kPostSetUp,
  kMain,
  kTransparent,
  kPostTechnique,
  kFinal,
};

// The queue's read block drawn view by view: each of its viewports set
// (rectangle and depth range), then RenderView; at the end the viewport
// is the full back buffer again, also when the block asks for none.
void DrawRenderQueueItems(RenderQueue* queue, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems);
// The nine passes of one view.
void RenderView(int32_t view, uint32_t block, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems);
// The residence's one view: the picture passes, the newest picture taken
// under the queue's lock, the view drawn, the picture given back, the
// full viewport and the device states reset (the overlay states but the
// depth test, which stays as it is).
void RenderResidenceView(RenderQueue* queue, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems);
// The newest picture taken for a draw of its own; a picture already held
// (the frame runner's) is given back by the queue so no block stays busy.
// False (nothing held, nothing to draw) when no picture can be taken.
bool TakeNewestPicture(RenderQueue* queue);
// The one view of the residence and the menu model scene from the held
// block: camera, the deferred shadow pass, the view's lights, post set-up,
// then, with the deferred renderer's pending states applied, the stage
// (when loaded) and
// the actor lists in phases 1 to 4 with the post technique (only after a
// set-up that pushed its target) before the last.
void RenderSingleView(uint32_t block, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems,
                      bool stageLoaded);
// The three picture passes (portrait, faces, flag cloth) once per
// viewport of the read block.
void FlushRenderQueueItems(RenderQueue* queue, SceneRenderSystems* systems);
// The three picture passes once.
void RunPicturePasses(SceneRenderSystems* systems);
// Before the battle's 2D overlays: the effect overlays and the battle's
// screen overlays, then the 2D states forced through the state cache
// (pending batches drawn before a state changes).
void ResetBattleDeviceStates(hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems);
// The 2D states themselves: alpha blending, the default alpha function,
// depth write and test on, stencil off, solid fill, Gouraud shading, no
// culling, alpha test on, scissor off. Only changed states are sent.
void ApplyOverlayDeviceStates(hxgl::CDX9GraphicsDevice* device);
// The scene's render systems torn down: the scene draw manager released
// and forgotten; the global render queue is emptied (ReleaseAll) and kept
// for the next scene, which sets it up again.
void ReleaseRenderSystems(SceneRenderSystems* systems);
