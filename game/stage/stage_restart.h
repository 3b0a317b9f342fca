#pragma once
// The stage's object sets taken back to their loaded state across every
// loaded set, and the battle restart's stage step.
//
// A set takes part when it is built and holds a stage 0..179 (as in the
// stage root's object reset). Without a root nothing happens.

// Every such set's object set back to its loaded state
// (ResetStageObjectSet: the active gimmick set started again, then the
// level-of-detail pass at once).
void ResetStageObjectSets();
// Every such set's level-of-detail pass (each runs once its timer has run
// out).
void UpdateStageObjectSetsLevelOfDetail();
// Once after a scene's load: every such set's parts classed in the player
// views by their distance to the cameras, then its level-of-detail pass
// (UpdateStageObjectViews), so the first frame the scene shows draws and
// collides with the near objects only. Not held back by a pause: the
// scene is not running yet.
void CullStageObjectSets();
// Every such set's drawing distances, list sizes and part states set again
// (ResetObjectSetDefaults). True when each of them succeeded (a set
// without an object set record fails); true without a root or sets.
bool ResetObjectSetsDefaults();
// A battle started again on the loaded stage: every object set reset and
// every area effect stopped and cleared (their definitions kept: the
// stage's tables stay loaded). Re-applying the battle request's
// environment row waits for the layout's environment row step.
void RestartStage();
