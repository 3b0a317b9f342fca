#pragma once
// The re-initialisation that a 3D scene's load runs again over the
// systems SetupSceneCommon made: the residence's set-up job and the
// battle scene's reload for a new view mode share it. Each caller puts its
// own scene hooks between the parts, in its own order; the parts
// themselves never call a scene hook.
//
// Threads: background reader 0 (the load jobs), while the main thread only
// waits for the job; nothing here takes a lock.

// The stage's and the actors' part, in order: every loaded stage set's
// objects back to their loaded state (StageRoot::ResetObjects); the
// loading fade at three quarters; the actor mode chosen again from the
// game-mode state (SelectActorMode) and the actor budgets of that mode
// applied, which restarts the character-resource loader
// (ApplyActorBudgets). The actor manager's pools and blocks stay as the
// scene's set-up built them.
void ResetSceneStageAndActors();

// The battle effects' and the events' part, in order: the battle effects'
// work area made when the per-side records exist and have none; the shared
// battle effect records back to their idle state; the players' screen
// effect slots cleared; the sound tables read into the work area (a missing
// or damaged file leaves the tables as they were); then the event and demo
// systems prepared for the scene (ModeServices::prepareEventSystems).
void PrepareSceneEffectsAndEvents();
