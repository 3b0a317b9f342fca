#include "game/render/view/view_module_helpers.h"

#include <algorithm>
#include <cmath>

#include "game/render/view/camera_view.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_services.h"

void BuildPerpendicularAxes(const hxgl::S_VECTOR4& v, hxgl::S_VECTOR4* out1, hxgl::S_VECTOR4* out2) {
  const float x = v.x;
  const float y = v.y;
  const float z = v.z;
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const float az = std::fabs(z);
  if (ay > ax && ax <= az) {
    const float d = y * y + z * z;
    const float s = std::sqrt(d);
    const float t = std::sqrt(d * (d + x * x));
    *out1 = {0.0f, z / s, -y / s, 0.0f};
    *out2 = {-d / t, x * y / t, x * z / t, 0.0f};
  } else if (ay <= ax && ay < az) {
    const float d = z * z + x * x;
    const float s = std::sqrt(d);
    const float t = std::sqrt(d * (d + y * y));
    *out1 = {-z / s, 0.0f, x / s, 0.0f};
    *out2 = {x * y / t, -d / t, z * y / t, 0.0f};
  } else {
    const float d = x * x + y * y;
    const float s = std::sqrt(d);
    const float t = std::sqrt(d * (d + z * z));
    *out1 = {y / s, -x / s, 0.0f, 0.0f};
    *out2 = {z * x / t, z * y / t, -d / t, 0.0f};
  }
}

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
