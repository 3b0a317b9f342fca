/*
 * Runs the stage's share of each view pass: it checks that there is a stage to draw and that the
 * view index is in range, then hands over to the matching draw function. The water and fog steps
 * repeat the view check because they can also be called directly. Settings come from slot 4 of the
 * draw set, and the object and water steps hold their envLock while drawing.
 */
#include "game/stage/draw/stage_view_passes.h"

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/stage/draw/stage_draw_passes.h"
#include "game/stage/draw/stage_draw_runs.h"
#include "game/stage/draw/stage_draw_states.h"
#include "game/stage/stage_env_ctrl.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "game/stage/stage_water_surface.h"

namespace {

bool IsView(int32_t view) { return view >= 0 && view < kStageViewCount; }

}  // namespace

bool HasStageToDraw() {
  if (GetStageRoot() != nullptr) return IsDrawStageSetLoaded();
  return GetPreviewStageTerrain() != nullptr || GetPreviewStageObjectSet() != nullptr;
}

bool DrawStageViewGeometry(int32_t view) {
  if (!HasStageToDraw() || !IsView(view)) return false;
  // Both draws run before their results are combined; calling them inside the || would skip the
  // objects whenever the terrain had drawn.
  const bool terrain = DrawStageTerrainStencil(view);
  const bool objects = DrawStageObjectsPass(view, StageDrawContextFor(hxgl::GetGraphicsDevice()));
  return terrain || objects;
}

bool DrawStageViewOpaque(int32_t view) {
  if (!HasStageToDraw() || !IsView(view)) return false;
  return DrawStageTerrainView(view);
}

bool DrawStageViewWaterAndFog(int32_t view) {
  if (!HasStageToDraw() || !IsView(view)) return false;
  const bool water = SubmitStageWater(view);
  const bool fog = DrawStageHeightFogForView(view);
  return water || fog;
}

bool DrawStageViewObjects(int32_t view) {
  if (!HasStageToDraw() || !IsView(view)) return false;
  StageSettings* settings = GetDrawStageSetSlot4();
  // Objects are drawn even without settings, so the lock pointer may be null here.
  LockOrGlobalScope lock(settings != nullptr ? settings->envLock : nullptr);
  return DrawStageLitObjectsForViewSaved(view, StageDrawContextFor(hxgl::GetGraphicsDevice()));
}

bool DrawStageViewSky(int32_t view) {
  if (!HasStageToDraw() || !IsView(view)) return false;
  return DrawStageSkySaved(view);
}

bool SetUpStageResidencePass(int32_t pass) {
  if (!HasStageToDraw() || (pass != 0 && pass != 1)) return false;
  return DrawStageObjectsView0(pass == 1, StageDrawContextFor(hxgl::GetGraphicsDevice()));
}

bool SubmitStageWater(int32_t view) {
  StageSettings* settings = GetDrawStageSetSlot4();
  if (settings == nullptr || !IsView(view) || GetActiveLayoutHeaderWord(kLayoutWaterWord) == 0) return false;
  // Made before the lock, so on every return below the lock is released first and the states are
  // restored after it.
  StageRenderStateScope scope;
  // The environment step adds to the wave time under the same lock.
  LockOrGlobalScope lock(settings->envLock);
  if (settings->waterPair == nullptr || settings->waterPair->surface == nullptr) return false;
  // The surface can be drawn without a wave time; a null pointer is then passed for it.
  float* pending = settings->water != nullptr ? &settings->water->waveTime : nullptr;
  return DrawStageWater(settings->waterPair, view, pending);
}

bool DrawStageHeightFogForView(int32_t view) {
  const StageSettings* settings = GetDrawStageSetSlot4();
  if (settings == nullptr || !IsView(view)) return false;
  return DrawHeightFog(settings->heightFog[view], view);
}
