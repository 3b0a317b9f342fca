#include "game/render/view/camera_view.h"

#include "game/render/frame/render_frame_services.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

void SetVec(float* out, float x, float y, float z, float w) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

}  // namespace

CView::CView() {
  SetIdentity(&inverseView);
  SetIdentity(&screen);
  SetIdentity(&worldToScreen);
  SetIdentity(&referenceScreen);
  SetIdentity(&worldToReferenceScreen);
}

void CView::SetLens(const CameraLens& newLens) {
  lens = newLens;
  resetRequest = 1;
}

CameraLens DefaultCameraLens() {
  const RenderFrameServices& services = GetRenderFrameServices();
  int32_t width = 0;
  int32_t height = 0;
  services.renderSize(&width, &height);
  CameraLens lens;
  lens.fovDegrees = kDefaultLensFovDegrees;
  lens.nearPlane = kDefaultLensNear;
  lens.farPlane = kDefaultLensFar * services.resolutionScale();
  lens.x = 0.0f;
  lens.y = 0.0f;
  lens.width = static_cast<float>(width);
  lens.height = static_cast<float>(height);
  return lens;
}

void ResetCamera(CView* view, const CameraLens* lens) {
  if (view == nullptr) return;
  const CameraLens chosen = lens != nullptr ? *lens : DefaultCameraLens();
  const hxgl::S_VECTOR4 eye{1000.0f, 116.0f, 2000.0f, 1.0f};
  const hxgl::S_VECTOR4 target{0.0f, 116.0f, 0.0f, 1.0f};
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  // A lens of no height (no game picture yet) keeps the aspect finite.
  const float aspect = chosen.height != 0.0f ? chosen.width / chosen.height : 1.0f;
  view->Setup(eye, target, up, 0.0f, chosen.fovDegrees * kDegreesToRadians, chosen.nearPlane, chosen.farPlane,
              aspect, 1.0f);
  SetIdentity(&view->inverseView);
  SetIdentity(&view->screen);
  SetIdentity(&view->worldToScreen);
  SetIdentity(&view->referenceScreen);
  SetIdentity(&view->worldToReferenceScreen);
  SetVec(view->viewport, chosen.x, chosen.y, chosen.width, chosen.height);
  SetVec(view->orientation, 0.0f, 0.0f, 0.0f, 0.0f);
  SetVec(view->upDirection, 0.0f, 1.0f, 0.0f, 0.0f);
  SetVec(view->forwardDirection, 0.0f, 0.0f, 1.0f, 0.0f);
  view->rollCopy = 0.0f;
  view->fieldOfViewDegrees = chosen.fovDegrees;
  view->headingPitch = 0.0f;
  view->headingYaw = 0.0f;
  int32_t width = 0;
  int32_t renderHeight = 0;
  GetRenderFrameServices().renderSize(&width, &renderHeight);
  view->fullHeight = chosen.height == static_cast<float>(renderHeight) ? 1 : 0;
  view->resetRequest = 0;
}

void SetIdentity(hxgl::S_MATRIX44* m) {
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
  }
}
