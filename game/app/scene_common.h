#pragma once
// The set-up that every 3D scene (battle, event and demo scenes, the
// residence) runs from its SceneSetUp: the process-wide 3D systems the
// scene's release (CSceneMain::ReleaseCommon) tears down again, made in a
// fixed order. CSceneMain::StartCommon and CSceneMain::PrepareViews, the
// shared parts of a scene's start and of its per-step view preparation,
// live in scene_common.cpp too.
//
// Main thread, before the scene's workers start.

class CSceneMain;

// In order: the post-effect manager (made when missing, then set up
// again); the actor system (an earlier one destroyed; the manager, the
// character-resource loader, the actor mode from the game-mode state, the
// manager's pools and blocks, then the budgets of that mode, which size the
// actor resource set and start the loader); the camera view slots (an
// earlier object released) with their storage; the collision world and
// the physics bodies beside it; the stage root with its four sets built (StageRoot::Create; an earlier root
// is kept and its sets built afresh); the battle sound manager; the HUD's
// player effect slots (made when absent); the effect root's scene memory,
// engine system and cameras (Effect::SetUpEffectRoot, which the scene
// release gives back); the demo objects (ModeServices::createDemoObjects);
// the deferred lighting manager released and made again.
//
// The post effects and the lighting follow the scene record
// (SceneRenderSystems): a post-effect member in the record stands and no
// process-wide manager is made; an earlier lighting (the member, else the
// process-wide manager) is released, and the new one is the process-wide
// manager, which the passes reach through the then null member. The scene
// release frees the same objects.
//
// The post effects, the view slots and the lighting are optional: one the
// program heap has no room for is left out and the scene runs without it
// (its passes and steps are skipped). False only when the actor system
// could not be set up: everything the set-up made, and every other system
// a scene release tears down, is released again, so the scene starts from
// nothing.
//
// Not built yet (their systems are not): the game-mode input latch with
// the frame's mode bytes and the battle sound flags, the collision query
// context, the battle effect singletons, the event-scene managers, the
// scene list over the scene's 12,000 elements, and the scene's camera and
// draw managers.
bool SetupSceneCommon(CSceneMain* scene);

// The actor system of a new scene: an earlier one destroyed, then the
// manager, the character-resource loader, the actor mode from the
// game-mode state, the manager's pools and blocks and the budgets of that
// mode. False when a part could not be had (what was made stays for the
// scene's release).
bool SetUpSceneActors();

// The 3D scenes' end-of-frame step, run by their late step before the
// views are prepared (PrepareViews): the actors' draw counters of the
// block being written cleared and their draw objects made ready
// (BeginActorDrawFrame), so each frame's lists start empty; then the
// follow lights stepped (UpdateActorFollowEntries). Nothing without an
// actor system. The finished effects were already reclaimed by the world
// step's effect update, and the frame step's worker is not waited for:
// in the running phase this step runs on that worker.
void ReleaseModeSharedResources();
