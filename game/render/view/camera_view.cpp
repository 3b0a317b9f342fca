/*
 * Turns the eye, target, angles and lens of a camera into the directions, headings and matrices
 * the renderer reads, and sets the device viewport from its rectangle. A pose is written first and
 * UpdateMatrices then derives the rest in a fixed order, since later steps read what earlier ones
 * wrote. A new lens takes another path: SetLens only stores it and raises a request, and
 * UpdateActiveCamera later carries it out through ResetCamera, which lowers the request again.
 */
#include "game/render/view/camera_view.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix_product.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"

namespace {

// The reference screen the view modules lay out their 2D marks on.
constexpr float kReferenceScreenWidth = 1280.0f;
constexpr float kReferenceScreenHeight = 720.0f;

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// diag(sx, -sy, 1, 1) with the offset row (sx, sy, 0, 1).
void SetScreenMatrix(hxgl::S_MATRIX44* m, float sx, float sy) {
  // With sx 640 and sy 360, clip (-1, 1) lands on (0, 0) and (1, -1) on (1280, 720); y is flipped
  // because pixels count downwards. The offset row is multiplied by w, so a transformed point
  // still has to be divided by its w.
  SetIdentity(m);
  m->m[0][0] = sx;
  m->m[1][1] = -sy;
  m->m[3][0] = sx;
  m->m[3][1] = sy;
}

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

void CView::UpdateDirections() {
  static const hxgl::S_VECTOR4 kAxisX{1.0f, 0.0f, 0.0f, 0.0f};
  static const hxgl::S_VECTOR4 kAxisY{0.0f, 1.0f, 0.0f, 0.0f};
  static const hxgl::S_VECTOR4 kAxisZ{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_MATRIX44 yaw;
  hxgl::S_MATRIX44 pitch;
  hxgl::S_MATRIX44 roll;
  RotateMatrixAboutAxis(&yaw, kAxisY, orientation[1]);
  RotateMatrixAboutAxis(&pitch, kAxisX, orientation[0]);
  RotateMatrixAboutAxis(&roll, kAxisZ, orientation[2]);
  hxgl::S_MATRIX44 pitchYaw;
  hxgl::S_MATRIX44 turn;
  // Row vectors meet the left factor first: roll, then pitch, then yaw. Roll turns about z, so it
  // tilts up but leaves forward unchanged.
  hxgl::MatrixProduct(&pitchYaw, &pitch, &yaw);
  hxgl::MatrixProduct(&turn, &roll, &pitchYaw);
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const hxgl::S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 out;
  hxgl::Vec4Transform(&out, &turn, &up);
  SetVec(upDirection, out.x, out.y, out.z, out.w);
  hxgl::Vec4Transform(&out, &turn, &forward);
  SetVec(forwardDirection, out.x, out.y, out.z, out.w);
}

void CView::UpdateAnglesFromTarget() {
  const hxgl::S_VECTOR4& eye = params.eye;
  const hxgl::S_VECTOR4& target = params.target;
  const float dx = target.x - eye.x;
  const float dz = target.z - eye.z;
  // The horizontal distance keeps pitch within a quarter turn either way. From the origin, a
  // target at (100, 0, 100) gives pitch 0 and yaw -pi/4, negative because a positive yaw faces -x.
  // A target straight above gives yaw 0, whatever it was before.
  orientation[0] = std::atan2(target.y - eye.y, std::sqrt(dx * dx + dz * dz));
  orientation[1] = -std::atan2(dx, dz);
}

void CView::UpdateHeading() {
  const float dx = params.eye.x - params.target.x;
  const float dy = params.eye.y - params.target.y;
  const float dz = params.eye.z - params.target.z;
  const float length = Length3(dx, dy, dz);
  // An eye on its target has no heading: the last one stays.
  if (length == 0.0f) return;
  const float n = 1.0f / length;
  // Rounding can carry dy * n just past 1, where asin gives NaN, hence the clamp. The start pose
  // of ResetCamera would give pitch 0 and yaw atan2(1000, 2000), about 0.46.
  headingPitch = std::asin(std::fmin(1.0f, std::fmax(-1.0f, dy * n)));
  headingYaw = std::atan2(dx * n, dz * n);
}

void CView::AimTargetAt(float distance) {
  UpdateDirections();
  const float fx = forwardDirection[0];
  const float fy = forwardDirection[1];
  const float fz = forwardDirection[2];
  const float length = Length3(fx, fy, fz);
  const float scale = length != 0.0f ? distance / length : 0.0f;
  params.target = {params.eye.x + fx * scale, params.eye.y + fy * scale, params.eye.z + fz * scale, 1.0f};
}

// The distance is measured before AimTargetAt overwrites the target, which is what keeps it
// unchanged.
void CView::AimTargetByAngles() { AimTargetAt(GetTargetDistance()); }

void CView::GetRightAxis(hxgl::S_VECTOR4* out) const {
  const float* f = forwardDirection;
  const float* u = upDirection;
  // Forward (0, 0, 1) and up (0, 1, 0) give (-1, 0, 0). Both come from the last UpdateDirections,
  // so angles changed since then do not count yet.
  const float x = f[1] * u[2] - f[2] * u[1];
  const float y = f[2] * u[0] - f[0] * u[2];
  const float z = f[0] * u[1] - f[1] * u[0];
  const float length = Length3(x, y, z);
  const float n = length != 0.0f ? 1.0f / length : 0.0f;
  *out = {x * n, y * n, z * n, 0.0f};
}

float CView::GetTargetDistance() const {
  return Length3(params.eye.x - params.target.x, params.eye.y - params.target.y, params.eye.z - params.target.z);
}

void CView::UpdateMatrices(uint8_t aimByAngles) {
  if (aimByAngles != 0) {
    AimTargetByAngles();
  } else {
    UpdateDirections();
  }
  // Needs the final target, so it comes after the aiming above.
  UpdateHeading();
  // The degrees are the source: a value written straight to params.fieldOfView is overwritten
  // here, before the projection is derived.
  params.fieldOfView = fieldOfViewDegrees * hxgl::kDegToRad;
  DeriveCapturedCamera(this);
  // The view is a rigid turn and a translation, so the affine inverse is
  // its whole inverse.
  if (hxgl::MatrixInverseAffine(&params.view, &inverseView) == nullptr) SetIdentity(&inverseView);
  const float width = viewport[2];
  const float height = viewport[3];
  SetScreenMatrix(&screen, width / 2.0f, height / 2.0f);
  hxgl::MatrixProduct(&worldToScreen, &params.viewProjection, &screen);
  int32_t screenWidth = 0;
  int32_t renderHeight = 0;
  GetRenderFrameServices().renderSize(&screenWidth, &renderHeight);
  // Without a game picture there is nothing to scale to: the reference
  // matrix maps everything onto its origin instead of dividing by zero.
  const float toReferenceX = screenWidth > 0 ? kReferenceScreenWidth / static_cast<float>(screenWidth) : 0.0f;
  const float toReferenceY = renderHeight > 0 ? kReferenceScreenHeight / static_cast<float>(renderHeight) : 0.0f;
  // At a render size of 1920 x 1080, a view of 960 x 1080 gets factors of 2/3 and the arguments
  // 320 and 360, so it covers 640 x 720 of the reference screen.
  SetScreenMatrix(&referenceScreen, toReferenceX * width / 2.0f, height * toReferenceY / 2.0f);
  hxgl::MatrixProduct(&worldToReferenceScreen, &params.viewProjection, &referenceScreen);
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
  view->Setup(eye, target, up, 0.0f, chosen.fovDegrees * hxgl::kDegToRad, chosen.nearPlane, chosen.farPlane,
              aspect, 1.0f);
  SetIdentity(&view->inverseView);
  SetIdentity(&view->screen);
  SetIdentity(&view->worldToScreen);
  SetIdentity(&view->referenceScreen);
  SetIdentity(&view->worldToReferenceScreen);
  SetVec(view->viewport, chosen.x, chosen.y, chosen.width, chosen.height);
  // Neutral values, not angles worked out from the eye and target set above. UpdateMatrices(1)
  // would therefore move the target to about 2236 units along +z from the eye; UpdateMatrices(0)
  // leaves it in place.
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
  // Left set, it would make UpdateActiveCamera reset the camera at every call.
  view->resetRequest = 0;
}

void RotateMatrixAboutAxis(hxgl::S_MATRIX44* out, const hxgl::S_VECTOR4& axis, float angle) {
  // Gives a unit quaternion only for a unit axis, which the three axes in UpdateDirections are.
  const float s = -std::sin(angle * 0.5f);
  const hxgl::S_VECTOR4 q{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
  hxgl::QuatToMatrix(out, &q);
}

namespace {

void SetRoundedViewport(const float viewport[4], hxgl::CDX9GraphicsDevice* device) {
  const auto round = [](float v) { return static_cast<int32_t>(std::lround(v)); };
  device->SetViewportRect(round(viewport[0]), round(viewport[1]), round(viewport[2]), round(viewport[3]), 0.0f,
                          1.0f);
}

}  // namespace

void ApplyCameraViewport(const CView* view, hxgl::CDX9GraphicsDevice* device) {
  if (view == nullptr || device == nullptr) return;
  SetRoundedViewport(view->viewport, device);
}

// The size test is written as not above 0, so a NaN width or height is refused as well.
void ApplyCameraViewportRect(const float viewport[4], hxgl::CDX9GraphicsDevice* device) {
  if (viewport == nullptr || device == nullptr) return;
  // A block whose camera was never copied keeps a zero rectangle: the
  // device keeps the viewport it has rather than draw into nothing.
  if (!(viewport[2] > 0.0f) || !(viewport[3] > 0.0f)) return;
  SetRoundedViewport(viewport, device);
}

bool UpdateActiveCamera(CView* view) {
  if (view == nullptr || view->resetRequest == 0) return false;
  const CameraLens lens = view->lens;
  ResetCamera(view, &lens);
  return true;
}

void SetIdentity(hxgl::S_MATRIX44* m) {
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
  }
}
