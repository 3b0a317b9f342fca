/*
 * Writes a given eye and target into a module's camera before refreshing its angles from them, and
 * keeps a point's height at a minimum over the terrain.
 */
#include "game/render/view/view_module_helpers.h"

#include <algorithm>

#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_services.h"

void SetCameraPose(CViewModuleBase* module, const hxgl::S_VECTOR4& eye, const hxgl::S_VECTOR4& target) {
  if (module == nullptr || module->camera == nullptr) return;
  CView& view = *module->camera;
  view.params.eye = eye;
  view.params.target = target;
  view.viewDirty = 1;
  view.UpdateAnglesFromTarget();
}

void RaiseAboveTerrain(hxgl::S_VECTOR4* eye) {
  eye->y = std::max(eye->y, GetViewServices().terrainHeightAt(eye) + 100.0f);
}
