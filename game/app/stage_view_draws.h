#pragma once
// The stage's side of a 3D scene (IStageViewDraws) in the product: the
// stage root's steps, reset and destruction, the stage-wide shaders put
// back into their scene entries (StageRoot::AddModelsToScene), and the
// stage worker's culling camera and visible-object registration, which the
// stage object submission answers (game/stage/stage_object_submit.h); and
// the stage's steps of a view's picture (game/stage/draw/stage_view_passes.h):
// the terrain and objects in the deferred lighting's geometry pass, the
// terrain in the main geometry, the water and height fog, the lit objects
// as the object list, the sky as the sky objects, and the residence's two
// pass set-ups. The view preparation, the stand-alone models, the depth-
// offset (grass and trees), decal, alpha and additional lists, the model
// sets' hand-over to the scene, the display-model reset, the shown
// object's re-apply, the camera record's reset and the shared texture set
// wait for their owners and do nothing.

#include "game/app/scene_render_systems.h"

// The process-wide object; it holds no state of its own.
IStageViewDraws* GetStageViewDraws();
