#pragma once
// The stage's part of one view of the frame block being drawn (block R),
// step by step as the 3D scene's passes call it (the product stage view
// draws of game/app). Each step draws nothing while there is no stage to
// draw (HasStageToDraw).
//
// In a view's picture, in this order:
//   geometry pass of the deferred lighting   DrawStageViewGeometry: the
//       terrain with stencil tag 1, then the objects with the view's light
//       handed to the deferred lighting;
//   main geometry                            DrawStageViewOpaque: the
//       terrain with the view's light;
//   water and transparent set                DrawStageViewWaterAndFog: the
//       water surface (SubmitStageWater), then the view's height fog;
//   object list                              DrawStageViewObjects: the lit
//       objects under the settings' lock;
//   sky objects                              DrawStageViewSky: the view's
//       light set into the renderer's record and the sky.
// The sky is drawn after the geometry: it tests depth less-or-equal without
// writing it, so it fills only what the geometry left at the far plane;
// and it is drawn once a view, because each view-0 draw flips the cloud
// phase.

#include <cstdint>

// A stage whose frame block being drawn can be drawn: with a stage root,
// its set of that block has loaded; without one (preview screens), a
// preview terrain or object set exists.
bool HasStageToDraw();

bool DrawStageViewGeometry(int32_t view);
bool DrawStageViewOpaque(int32_t view);
bool DrawStageViewWaterAndFog(int32_t view);
bool DrawStageViewObjects(int32_t view);
bool DrawStageViewSky(int32_t view);
// The residence's single view: pass 0 (the deferred lighting's geometry
// pass) draws view 0's objects without the shadow camera, pass 1 (main)
// with it.
bool SetUpStageResidencePass(int32_t pass);

// The water of a view between a save and a restore of the render states,
// under the settings' lock: when the active layout has water (header word
// 40) and the settings of the block being drawn hold a water surface,
// DrawStageWater with the time the environment step gathered for it
// (applied and cleared on view 0). False when nothing was drawn.
bool SubmitStageWater(int32_t view);
// The height fog the settings of the block being drawn hold for the view
// (written by the environment's hand-over). False when nothing was drawn.
bool DrawStageHeightFogForView(int32_t view);
