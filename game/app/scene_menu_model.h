#pragma once
// The menu model scene: the live 3D model behind the menus of the edit,
// gallery, free battle, online lobby and realm menu screens. These are
// ordinary screens stepped on the main thread; within one step the update
// opens a render-queue block and steps the actors and the stage, the
// prepare step registers the actors' lists, adds the one view and closes
// the block, and the draw step draws it at once with the scene passes.
//
// The scene's state lives in the one CModelDispMgr record, made once from
// the program heap. Main thread only.
//
// Not built yet (their owners are not): in the release, the deferred
// lighting's stage-set resources and the stand-alone scene block. The
// update's picture request and portrait camera steps, the refresh's viewer
// and model display, and the release's battle effects are ModeServices
// members that do nothing until their owners install them (the battle
// scene installs the release's battle work).

#include <cstdint>

struct SceneRenderSystems;
namespace hxgl {
class CDX9GraphicsDevice;
}

inline constexpr int32_t kMenuStageLoaded = 1;
// The camera mode that freezes the shown model.
inline constexpr int32_t kMenuCameraHold = 2;

struct CModelDispMgr {
  // The 3D part runs only while set.
  uint8_t active = 0;
  // Set by the update that filled a block; cleared once it is drawn.
  uint8_t picturePending = 0;
  int32_t stageState = 0;  // kMenuStageLoaded: the stage is stepped and lit
  int32_t cameraMode = 0;
};

// The record, or null before it was made (or when the heap had no room).
CModelDispMgr* GetModelDispMgr();
// Makes the record once (16-byte aligned, program heap; null when the heap
// is too small); a newly made record sets up the scene's render queue with
// its buffers, also one a 3D scene's release left without them.
CModelDispMgr* CreateModelDispMgr();
// First, with or without a record, the front end's picture request and
// portrait camera steps for the block being written (nothing without a
// render queue). While active: actor phases 1 and 2 around the opening of a block, the
// stage stepped by 1/60 s when loaded, phase 3, the collision world marked
// updating, phase 5, the stage objects,
// phase 6, the freeze of a held camera, the picture pending.
void UpdateMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems);
// While active: the actors' view 0 lists drawn; into the block the step's
// update opened, the lists registered, the stage lighting of stage record 0
// (when a stage is loaded), the one view item (the draw manager's
// viewport, depth 0..1), the cameras (with the render manager's slots),
// and the block closed; then the actor resources' release queue and loader
// stepped. Without an open block nothing goes into the queue.
void PrepareMenuModelSceneDraw(CModelDispMgr* record, SceneRenderSystems* systems);
// With a picture pending: the newest block taken under the queue's lock,
// the picture passes, the one view, the block given back; pending cleared.
void DrawMenuModelScene(CModelDispMgr* record, hxgl::CDX9GraphicsDevice* device, SceneRenderSystems* systems);
// The shown models changed (the edit mode's flag selection): in order the
// viewer model refreshed; the shown state reset (the picture requests
// cleared, the loaded stage's display models reset); with a stage loaded,
// the stage object of the active set's slot-5 record applied again and the
// stage's models added to the scene; the
// model display updated; a viewer of kind 4 or 12 in the first view slot
// put back to its preset angles (degrees x 0.017453292), its hold off and
// its distance the preset's, unconverted. Nothing without a record.
void RefreshMenuModelScene(CModelDispMgr* record, SceneRenderSystems* systems);
// Every 3D system the scene used torn down in order: the device's bound
// objects, the battle effect objects (their owner's), the collision world,
// the view module slots, the actor system (flushed, reset and destroyed;
// its view and work buffers go with the manager), the stage's objects then
// the stage, the battle work (its owner's),
// the deferred lighting, the post effects (each manager also when it has
// no member in the record), the scene draw manager and the render queue; then the record
// goes back to the heap (the next screen's enter makes it again).
void ReleaseMenuModelScene(SceneRenderSystems* systems);
